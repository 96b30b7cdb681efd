/*
 * Polls a set of tests on an actor, the player and a target, and fires one of two outputs. Spawn()
 * prepares the distance testers and the hold timer, and Enable() finds the entities by name, picks
 * a time-out and starts the think. Each think first gives up on a lost actor or a spent time-out,
 * then runs the tests in a fixed order up to the first failure. A failure restarts the hold timer;
 * when the tests pass and that timer has run out, the entity disables itself and fires. It stays
 * off until Enable() runs again.
 */
#include "server/ai/ai_script_conditions.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/physics/contents.h"

ConVar ai_debugscriptconditions("ai_debugscriptconditions", "0");

namespace
{
// Conditions are sampled four times a second, so a lapse that begins and ends between two thinks
// goes unnoticed.
constexpr float kEvaluationInterval = 0.25f;

// Only the calm-to-fighting states have a place in a state range.
int StateOrder(int state)
{
	switch (state)
	{
	case NPC_STATE_IDLE:
		return 0;
	case NPC_STATE_ALERT:
		return 1;
	case NPC_STATE_COMBAT:
		return 2;
	default:
		return -1;
	}
}

Vector Unit(const Vector& v)
{
	const float length = v.Length();
	// A zero vector stays zero instead of dividing by zero.
	return length > 0.0f ? v * (1.0f / length) : Vector(0, 0, 0);
}

// Whether the player sees the entity within a full view angle; a negative or all-round angle always passes.
bool InPlayerView(CBaseEntity* player, CBaseEntity* entity, float angle, bool trueCone)
{
	if (angle < 0.0f || angle >= 360.0f || !player)
		return true;
	CBaseCombatCharacter* viewer = player->GetCombatCharacter();
	if (!viewer)
		return true;
	Vector facing = trueCone ? viewer->EyeDirection3D() : viewer->EyeDirection2D();
	Vector toEntity = entity->EyePosition() - viewer->EyePosition();
	// Without the true cone only the heading counts, so height is removed from both vectors and a
	// target far above or below can still be in view.
	if (!trueCone)
	{
		facing.z = 0.0f;
		toEntity.z = 0.0f;
	}
	// The full angle is halved because it spreads to both sides of the facing. For 90 degrees the
	// limit is cos 45, about 0.71: an entity 40 degrees off gives 0.77 and passes, one 50 degrees
	// off gives 0.64 and fails.
	return std::cos(angle * 0.5f * static_cast<float>(M_PI) / 180.0f) <= DotProduct(Unit(facing), Unit(toEntity));
}

// 0 wants no line of sight, 1 wants one, 2 does not care.
bool LineOfSightPasses(int wanted, CBaseEntity* from, CBaseEntity* player)
{
	// A missing entity or player passes even when a line of sight is demanded.
	if (wanted == 2 || !from || !player || !player->GetCombatCharacter())
		return true;
	return from->FVisible(player, HITS_OPAQUE) == (wanted == 1);
}
} // namespace

bool CAI_ProxTester::Check(CBaseEntity* a, CBaseEntity* b) const
{
	if (m_distSq == 0.0f)
		return true;
	if (!a || !b)
		return true;
	// Compares squares to avoid a root. With a distance of -256, Init() stores 65536 and outside:
	// at 300 units 90000 is not less, so it passes; at 200 units 40000 is less, so it fails.
	return ((a->GetAbsOrigin() - b->GetAbsOrigin()).LengthSqr() < m_distSq) == m_fInside;
}

void CAI_ScriptConditions::Spawn()
{
	m_PlayerActorProxTester.Init(m_flPlayerActorProximity);
	m_ActorTargetProxTester.Init(m_flActorTargetProximity);
	m_PlayerTargetProxTester.Init(m_flPlayerTargetProximity);
	m_Timer.SetInterval(m_flRequiredTime);
	// Puts the due time in the past. Enable() resets this timer only when a hold time is set.
	m_Timer.m_next = -1.0f;
}

void CAI_ScriptConditions::Activate()
{
	BaseClass::Activate();
	// Enabling waits until here because Enable() looks up other entities by name, and they may not
	// exist yet during Spawn().
	if (!m_fDisabled)
		Enable();
}

void CAI_ScriptConditions::Enable()
{
	m_hActor = gEntList.FindEntityByName(nullptr, m_Actor);
	m_hTarget = gEntList.FindEntityByName(nullptr, m_target);
	// Only a named actor that cannot be found stops the start. With no actor name the actor's
	// tests are skipped, and a target that is not found likewise drops its own tests.
	if (m_Actor != STRING_NONE && !m_hActor)
	{
		DevMsg("Warning: Spawning AI script conditions (%s) associated with an non-existant NPC\n", GetDebugName());
		Disable();
		return;
	}
	// The later casts to CAI_BaseNPC rely on this check.
	if (m_hActor && !m_hActor->IsNPC())
	{
		Warning("Script condition warning: warning actor is not an NPC\n");
		Disable();
		return;
	}
	SetThink(&CAI_ScriptConditions::EvaluationThink);
	SetNextThink(g_engineGlobals->curtime + kEvaluationInterval);

	// With 5 and 10 the time-out is a random time between them; with no maximum it is exactly the
	// minimum.
	const float timeout =
		m_flMaxTimeout > 0.0f ? enginerandom->RandomFloat(m_flMinTimeout, m_flMaxTimeout) : m_flMinTimeout;
	m_Timeout.SetInterval(timeout);
	m_Timeout.Reset();
	if (m_flRequiredTime > 0.0f)
		m_Timer.Reset();
	m_fDisabled = false;
}

void CAI_ScriptConditions::Disable()
{
	SetThink(nullptr);
	m_fDisabled = true;
}

bool CAI_ScriptConditions::StatePasses(CBaseEntity* actor)
{
	CAI_BaseNPC* npc = static_cast<CAI_BaseNPC*>(actor);
	const int state = npc->GetState();
	const int order = StateOrder(state);
	if (order >= 0)
	{
		// Bounds in the wrong order switch the whole entity off, so this test has a side effect.
		// With alert (1) to combat (2), an idle actor at 0 fails and the other two pass.
		if (StateOrder(m_fMinState) > StateOrder(m_fMaxState))
		{
			DevMsg("Script condition warning: Invalid setting for Maximum/Minimum state\n");
			Disable();
			return false;
		}
		if (order >= StateOrder(m_fMinState) && order <= StateOrder(m_fMaxState))
			return true;
	}
	// Scripted actors lie outside the range and pass when the status is 1 or more. Other states
	// without an order, such as dead, fail here.
	return state == NPC_STATE_SCRIPT && m_fScriptStatus >= 1;
}

const char* CAI_ScriptConditions::FirstFailure(const Actors& who)
{
	CBaseEntity* actor = who.actor;
	CBaseEntity* target = who.target;
	CAI_BaseNPC* npc = actor ? static_cast<CAI_BaseNPC*>(actor) : nullptr;

	// Throughout the tests, 2 means the answer does not matter. This one reads the condition the
	// NPC already holds instead of tracing a new line.
	if (m_fActorSeePlayer != 2 && npc && npc->HasCondition(COND_SEE_PLAYER) != (m_fActorSeePlayer == 1))
		return "ActorSeePlayer";
	if (npc && !StatePasses(npc))
		return "State";
	if (actor && !m_PlayerActorProxTester.Check(who.player, actor))
		return "PlayerActorProximity";
	if (target && !m_PlayerTargetProxTester.Check(who.player, target))
		return "PlayerTargetProximity";
	if (target && !m_ActorTargetProxTester.Check(actor, target))
		return "ActorTargetProximity";
	// Whether the player stands in the actor's way is not known to anyone, so asking for it never passes.
	if (m_fPlayerBlockingActor == 1)
		return "PlayerBlockingActor";
	if (actor && !InPlayerView(who.player, actor, m_flPlayerActorFOV, m_bPlayerActorFOVTrueCone))
		return "PlayerActorLook";
	if (target && !InPlayerView(who.player, target, m_flPlayerTargetFOV, m_bPlayerTargetFOVTrueCone))
		return "PlayerTargetLook";
	if (m_fActorSeeTarget != 2 && target && npc)
	{
		// Seeing needs both the view cone and a clear line, so a wanted value of 0 passes as soon
		// as either is missing.
		const bool sees = npc->FInViewConeEntity(target) && npc->FVisible(target, HITS_OPAQUE);
		if (sees != (m_fActorSeeTarget == 1))
			return "ActorSeeTarget";
	}
	if (!LineOfSightPasses(m_fPlayerActorLOS, actor, who.player))
		return "PlayerActorLOS";
	if (!LineOfSightPasses(m_fPlayerTargetLOS, target, who.player))
		return "PlayerTargetLOS";
	return nullptr;
}

void CAI_ScriptConditions::EvaluationThink()
{
	const bool debugging = ai_debugscriptconditions.GetBool();
	const char* name = STRING(GetEntityName());
	// Losing a named actor ends the watch without firing either output.
	if (m_Actor != STRING_NONE && !m_hActor)
	{
		DevMsg("Warning: Active AI script conditions associated with an non-existant or destroyed NPC\n");
		Disable();
		return;
	}
	// A minimum of 0 means no time-out, whatever the maximum is.
	if (m_flMinTimeout > 0.0f && m_Timeout.Expired())
	{
		if (debugging)
			DevMsg("%s firing output OnConditionsTimeout (%f seconds)\n", name, m_Timeout.GetInterval());
		// Disabling comes before firing, so that an output leading back to Enable is not undone
		// afterwards.
		Disable();
		m_OnConditionsTimeout.FireOutput(this, this);
		return;
	}

	const Actors who{m_hActor.Get(), UTIL_GetLocalPlayer(), m_hTarget.Get()};
	if (const char* failed = FirstFailure(who))
	{
		// The hold must be unbroken: with a required time of 1, a failure at 10.0 puts the
		// earliest firing at 11.0.
		m_Timer.Reset();
		if (debugging)
			DevMsg("%s failed on: %s\n", name, failed);
	}
	else
	{
		if (debugging)
			DevMsg("%s waiting... %f\n", name, m_Timer.Delay());
		if (m_Timer.Expired())
		{
			if (debugging)
				DevMsg("%s firing output OnConditionsSatisfied\n", name);
			Disable();
			m_OnConditionsSatisfied.FireOutput(this, this);
		}
	}
	// Also reached after Disable(), which has cleared the think function, so this time alone does
	// not restart the polling.
	SetNextThink(g_engineGlobals->curtime + kEvaluationInterval);
}

// The testers' results are saved as well as the distances, because only Spawn() works them out.
DATA_BEGIN_PLAIN(CAI_ProxTester)
DATA_FIELD(m_distSq, FIELD_FLOAT)
DATA_FIELD(m_fInside, FIELD_BOOLEAN)
DATA_END()

DATA_BEGIN(CAI_ScriptConditions)
DATA_KEYFIELD(m_fDisabled, FIELD_BOOLEAN, "StartDisabled")
DATA_KEYFIELD(m_Actor, FIELD_STRING, "Actor")
DATA_KEYFIELD(m_flRequiredTime, FIELD_FLOAT, "RequiredTime")
DATA_KEYFIELD(m_fMinState, FIELD_INTEGER, "MinimumState")
DATA_KEYFIELD(m_fMaxState, FIELD_INTEGER, "MaximumState")
DATA_KEYFIELD(m_fScriptStatus, FIELD_INTEGER, "ScriptStatus")
DATA_KEYFIELD(m_fActorSeePlayer, FIELD_INTEGER, "ActorSeePlayer")
DATA_KEYFIELD(m_flPlayerActorProximity, FIELD_FLOAT, "PlayerActorProximity")
DATA_KEYFIELD(m_flPlayerActorFOV, FIELD_FLOAT, "PlayerActorFOV")
DATA_KEYFIELD(m_bPlayerActorFOVTrueCone, FIELD_BOOLEAN, "PlayerActorFOVTrueCone")
DATA_KEYFIELD(m_fPlayerActorLOS, FIELD_INTEGER, "PlayerActorLOS")
DATA_KEYFIELD(m_fActorSeeTarget, FIELD_INTEGER, "ActorSeeTarget")
DATA_KEYFIELD(m_flActorTargetProximity, FIELD_FLOAT, "ActorTargetProximity")
DATA_KEYFIELD(m_flPlayerTargetProximity, FIELD_FLOAT, "PlayerTargetProximity")
DATA_KEYFIELD(m_flPlayerTargetFOV, FIELD_FLOAT, "PlayerTargetFOV")
DATA_KEYFIELD(m_bPlayerTargetFOVTrueCone, FIELD_BOOLEAN, "PlayerTargetFOVTrueCone")
DATA_KEYFIELD(m_fPlayerTargetLOS, FIELD_INTEGER, "PlayerTargetLOS")
DATA_KEYFIELD(m_fPlayerBlockingActor, FIELD_INTEGER, "PlayerBlockingActor")
DATA_KEYFIELD(m_flMinTimeout, FIELD_FLOAT, "MinTimeout")
DATA_KEYFIELD(m_flMaxTimeout, FIELD_FLOAT, "MaxTimeout")
DATA_FIELD(m_hActor, FIELD_EHANDLE)
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_EMBEDDED(m_Timer)
DATA_EMBEDDED(m_Timeout)
DATA_EMBEDDED(m_PlayerActorProxTester)
DATA_EMBEDDED(m_ActorTargetProxTester)
DATA_EMBEDDED(m_PlayerTargetProxTester)
DATA_THINKFUNC(EvaluationThink)
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_OUTPUT(m_OnConditionsSatisfied, "OnConditionsSatisfied")
DATA_OUTPUT(m_OnConditionsTimeout, "OnConditionsTimeout")
DATA_END()

QV_ENTITY_FACTORY(ai_script_conditions, CAI_ScriptConditions);
