/*
 * Runs a chain of target points that pass an NPC along. While a target is on, ScriptThink looks
 * for a user whenever it holds no living one, and FindEntity offers the target to a candidate
 * through the shared interaction id. The user then polls NextScriptedTarget, which holds it for
 * the pause, fires the outputs and gives it to the next target or lets it go. The id must be drawn
 * before an offer can succeed, so both Spawn and OnRestore draw it.
 */
#include "server/ai/ai_scriptedtarget.h"

#include <algorithm>
#include <cstdio>
#include <strings.h>

#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "shared/entity/entity_consts.h"

int g_interactionScriptedTarget = 0;

namespace
{
// A think due at tick 0 never runs: at level start the first tick is the soonest.
float Soonest() { return g_engineGlobals ? std::max(Now(), g_engineGlobals->interval_per_tick) : 0.0f; }
constexpr float kThinkInterval = 0.1f;
constexpr float kFarthestUser = 16384.0f;
constexpr unsigned int kHandOverMask = 0x46004003;
constexpr int kNPCFlag = 0x2000;

bool IsValidUser(CBaseEntity* user) { return user && user->GetLifeState() == LIFESTATE_ALIVE; }

// Whether the NPC takes the target as its own.
bool Accepts(CBaseEntity* npc, CScriptedTarget* target)
{
	CBaseCombatCharacter* character = npc ? npc->GetCombatCharacter() : nullptr;
	// An id of 0 means that none has been drawn yet, so nothing is offered. The target itself
	// travels as the source; a null source tells the user to let go.
	return character && g_interactionScriptedTarget > 0 &&
		   character->HandleInteraction(g_interactionScriptedTarget, nullptr, target);
}
} // namespace

void CScriptedTarget::DrawInteractionId()
{
	if (g_interactionScriptedTarget == 0)
		g_interactionScriptedTarget = CBaseCombatCharacter::NewInteractionId();
}

void CScriptedTarget::Spawn()
{
	// Drawn even by a target that starts disabled, since another target may turn it on later.
	DrawInteractionId();
	SetSolid(SHAPE_NONE);
	m_vLastPosition = GetAbsOrigin();
	if (m_iDisabled == 0)
		TurnOn();
}

// A game loaded in a fresh process spawns no target: the first one restored draws the interaction.
void CScriptedTarget::OnRestore()
{
	BaseClass::OnRestore();
	DrawInteractionId();
}

int CScriptedTarget::ObjectCaps() { return BaseClass::ObjectCaps() & ~0x2; }

void CScriptedTarget::TurnOn()
{
	m_vLastPosition = GetAbsOrigin();
	SetThink(&CScriptedTarget::ScriptThink);
	SetNextThink(Soonest());
	m_iDisabled = 0;
}

void CScriptedTarget::TurnOff()
{
	// The user is told to let go but stays in the target's handle, so turning the target on again
	// resumes with the same user without a new offer. Callers that want it forgotten must also
	// call SetTarget(nullptr).
	SetThink(nullptr);
	m_iDisabled = 1;
	CBaseCombatCharacter* user = GetUser() ? GetUser()->GetCombatCharacter() : nullptr;
	if (user && g_interactionScriptedTarget > 0)
		user->HandleInteraction(g_interactionScriptedTarget, nullptr, nullptr);
}

void CScriptedTarget::InputEnable(InputData&) { TurnOn(); }
void CScriptedTarget::InputDisable(InputData&) { TurnOff(); }

void CScriptedTarget::ScriptThink()
{
	if (!IsValidUser(GetUser()))
	{
		// A pause begun with a lost user must not count for the next one; 0 makes the next arrival
		// start afresh.
		m_flPauseDoneTime = 0.0f;
		SetTarget(FindEntity());
	}
	SetNextThink(Now() + kThinkInterval);
}

CBaseEntity* CScriptedTarget::FindEntity()
{
	const char* name = m_iszEntity != STRING_NONE ? STRING(m_iszEntity) : "";
	if (!*name)
		return nullptr;
	// A name match is tried first and is not bound by the radius. If it is missing, not flagged as
	// an NPC or refuses, the same string is tried as a class name.
	CBaseEntity* named = gEntList.FindEntityByName(nullptr, name);
	if (named && (named->GetFlags() & kNPCFlag) && Accepts(named, this))
		return named;

	CBaseEntity* nearest = nullptr;
	float nearestDistance = kFarthestUser;
	for (CEntitySphereQuery query(GetAbsOrigin(), m_flRadius, kNPCFlag); CBaseEntity* entity = query.GetCurrentEntity();
		 query.NextEntity())
	{
		if (strcasecmp(entity->GetClassname(), name) != 0)
			continue;
		const float distance = (entity->GetAbsOrigin() - GetAbsOrigin()).Length();
		if (distance < nearestDistance)
		{
			nearest = entity;
			nearestDistance = distance;
		}
	}
	// Just the nearest match is asked. If it refuses, the search ends empty and the next think
	// tries again.
	return nearest && Accepts(nearest, this) ? nearest : nullptr;
}

CBaseEntity* CScriptedTarget::NextScriptedTarget()
{
	CBaseEntity* user = GetUser();
	// Zero stands for "no pause running", so the first call after arrival sets the end time and
	// fires AtTarget once. With a duration of 1 at time 10, calls before 11 return this target.
	if (m_flPauseDoneTime == 0.0f)
	{
		m_flPauseDoneTime = Now() + m_flPauseDuration;
		m_AtTarget.FireOutput(user, this);
	}
	if (Now() < m_flPauseDoneTime)
		return this;

	m_flPauseDoneTime = 0.0f;
	m_LeaveTarget.FireOutput(user, this);
	auto* next = dynamic_cast<CScriptedTarget*>(GetNextTarget());
	if (next)
	{
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin(), next->GetAbsOrigin(), kHandOverMask, this, 0, &trace);
		// Occlusion is only reported; the handover goes on regardless.
		if (trace.fraction != 1.0f)
			Warning("WARNING: Scripted Target from (%s) to (%s) is occluded!\n", GetDebugName(), next->GetDebugName());
		next->TurnOn();
		// The user is set directly, without an interaction, so it gets no second offer. It learns
		// of the new target from the return value.
		next->SetTarget(user);
		// Cleared before TurnOff so that the user, now held by the next target, is not told to let
		// go.
		SetTarget(nullptr);
		TurnOff();
		return next;
	}
	// The reverse order of the handover: at the chain's end the user must still be held when
	// TurnOff tells it to let go.
	TurnOff();
	SetTarget(nullptr);
	return nullptr;
}

void CScriptedTarget::DrawDebugGeometryOverlays()
{
	if (m_debugOverlays & (0x4 | 0x20))
	{
		const Vector origin = GetAbsOrigin();
		if (!IsOn())
			DebugOverlay_Box(origin, Vector(-5, -5, -5), Vector(5, 5, 5), 200, 100, 100, 0, 0.0f);
		else
		{
			// m_vLastPosition is where the target was last turned on, so the line to it shows how
			// far it has moved since.
			DebugOverlay_Box(m_vLastPosition, Vector(-8, -8, 0), Vector(8, 8, 0), 255, 0, 0, 0, 0.1f);
			DebugOverlay_Box(origin, Vector(-5, -5, -5), Vector(5, 5, 5), 255, 0, 0, 0, 0.0f);
			DebugOverlay_Line(origin, m_vLastPosition, 255, 0, 0, true, 0.0f);
		}
		if (CBaseEntity* next = GetNextTarget())
			DebugOverlay_Line(origin, next->GetAbsOrigin(), 200, 100, 100, true, 0.0f);
		if (CBaseEntity* user = GetUser())
			DebugOverlay_Line(origin, user->EyePosition(), 0, 255, 0, true, 0.0f);
	}
	BaseClass::DrawDebugGeometryOverlays();
}

int CScriptedTarget::DrawDebugTextOverlays()
{
	int line = BaseClass::DrawDebugTextOverlays();
	if (!(m_debugOverlays & 0x1))
		return line;
	char text[256];
	snprintf(text, sizeof(text), "State: %s", IsOn() ? "On" : "Off");
	EntityText(line++, text, 0);
	CBaseEntity* next = GetNextTarget();
	snprintf(text, sizeof(text), "Next: %s", next ? next->GetDebugName() : "-NONE-");
	EntityText(line++, text, 0);
	CBaseEntity* user = GetUser();
	snprintf(text, sizeof(text), "User: %s", user ? user->GetDebugName() : (IsOn() ? "-LOOKING-" : "-NONE-"));
	EntityText(line++, text, 0);
	return line;
}

// StartDisabled is stored in m_iDisabled, which is also the running on/off state: Spawn reads it
// once and TurnOn and TurnOff overwrite it.
DATA_BEGIN(CScriptedTarget)
DATA_FIELD(m_vLastPosition, FIELD_POSITION_VECTOR)
DATA_KEYFIELD(m_iDisabled, FIELD_INTEGER, "StartDisabled")
DATA_KEYFIELD(m_iszEntity, FIELD_STRING, "m_iszEntity")
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "m_flRadius")
DATA_KEYFIELD(m_nMoveSpeed, FIELD_INTEGER, "MoveSpeed")
DATA_KEYFIELD(m_flPauseDuration, FIELD_FLOAT, "PauseDuration")
DATA_FIELD(m_flPauseDoneTime, FIELD_TIME)
DATA_KEYFIELD(m_flEffectDuration, FIELD_FLOAT, "EffectDuration")
DATA_THINKFUNC(ScriptThink)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_OUTPUT(m_AtTarget, "AtTarget")
DATA_OUTPUT(m_LeaveTarget, "LeaveTarget")
DATA_END()

QV_ENTITY_FACTORY(scripted_target, CScriptedTarget);
