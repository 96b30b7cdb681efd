// One simulation step of a client entity: the entities the client moves
// itself (predicted ones, client-side props) think and fly here, once a tick.
// The fly, custom and sweep moves are the shared ones; what differs is the
// table of move types: the client steps, pushes and noclips nothing itself.
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/entry/c_baseentity.h"
#include "physics_binding.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/enginetrace.h"

ConVar think_limit("think_limit", "10", 0x2000,
				   "Maximum think time in milliseconds, warning is printed if this is exceeded.");

namespace
{
int CurrentTick() { return g_engineGlobals ? g_engineGlobals->tickcount : 0; }
float CurrentTime() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
float FrameTime() { return g_engineGlobals ? g_engineGlobals->frametime : 0.0f; }

constexpr int kContentsLiquid = 0x4030; // water, slime, moveable water

int PointContents(const Vector& point) { return enginetrace ? enginetrace->GetPointContents(point, nullptr) : 0; }
} // namespace

void C_BaseEntity::PhysicsSimulate()
{
	QV_PROFILE("CBaseEntity::PhysicsSimulate");
	int tick = CurrentTick();
	// A child already ran its parent this tick; nobody moves twice.
	if (m_nSimulationTick == tick)
		return;
	m_nSimulationTick = tick;

	C_BaseEntity* moveParent = GetMoveParent();
	if ((m_MoveType == MOVETYPE_NONE && !moveParent) || m_MoveType == MOVETYPE_VPHYSICS)
	{
		RunThinkFunctions(0);
		return;
	}
	if (!GetGroundEntity())
		RemoveFlag(FL_ONGROUND);

	if (moveParent)
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MoveParent");
		moveParent->PhysicsSimulate();
	}
	else
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-BaseVelocity");
		if (!(m_fFlags & FL_BASEVELOCITY) && m_vecBaseVelocity != Vector(0, 0, 0))
		{
			// The base velocity is taken over once, with half a frame's worth extra.
			SetAbsVelocity(GetAbsVelocity() + m_vecBaseVelocity * (1.0f + FrameTime() * 0.5f));
			SetBaseVelocity(Vector(0, 0, 0));
		}
		RemoveFlag(FL_BASEVELOCITY);
	}

	switch (m_MoveType)
	{
	case MOVETYPE_NONE:
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_NONE");
		PhysicsRigidChild();
		break;
	}
	case MOVETYPE_STEP:
	{
		// The client does not step entities: their contexts think, then the main think.
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_STEP");
		if (RunThinkFunctions(2))
			RunThinkFunctions(1);
		break;
	}
	case MOVETYPE_FLY:
	case MOVETYPE_FLYGRAVITY:
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_FLY");
		PhysicsFlyMove();
		break;
	}
	case MOVETYPE_PUSH:
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_PUSH");
		RunThinkFunctions(0);
		break;
	}
	case MOVETYPE_NOCLIP:
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_NOCLIP");
		RunThinkFunctions(0);
		break;
	}
	case MOVETYPE_CUSTOM:
	{
		QV_PROFILE("CBaseEntity::PhysicsSimulate-MOVETYPE_CUSTOM");
		PhysicsCustom();
		break;
	}
	default:
		Warning("PhysicsSimulate: %s bad movetype %d", GetClassname(), m_MoveType);
		break;
	}
}

void C_BaseEntity::PhysicsRigidChild()
{
	QV_PROFILE("CBaseEntity::PhysicsRigidChild");
	GetAbsOrigin();
	if (!RunThinkFunctions(0))
		return;
	QV_PROFILE("CBaseEntity::PhysicsRigidChild-2");
}

bool C_BaseEntity::RunThinkFunctions(int mode)
{
	if (IsEFlagSet(EFLAG_NO_THINK_FUNCTION))
		return true;
	if (mode != 2 && !RunOneThink(-1, &C_BaseEntity::Think))
		return false;
	if (mode == 1)
		return true;
	// The count is read each step: a context a think adds runs in the same pass.
	for (int i = 0; i < m_aThinkContexts.Count(); ++i)
	{
		if (!RunOneThink(i, m_aThinkContexts[i].m_pfnThink))
			return false;
	}
	return true;
}

bool C_BaseEntity::RunOneThink(int context, BASEPTR think)
{
	int nextTick = GetNextThinkTick(context);
	if (nextTick <= 0 || nextTick > CurrentTick())
		return true;
	// Cleared first: a think that wants to run again schedules itself anew.
	SetNextThink(context, -1.0f);

	const float limit = think_limit.GetFloat();
	const bool measure = limit != 0.0f && engine;
	const float start = measure ? engine->Time() : 0.0f;
	if (think)
		(this->*think)();
	if (measure)
	{
		float elapsed = (engine->Time() - start) * 1000.0f;
		if (elapsed > limit)
			Msg("CLIENT:  %s(%s) thinking for %.02f ms!!!\n", GetClassname(), "C_BaseEntity*", elapsed);
	}
	SetLastThinkTick(context, CurrentTime());
	return !IsMarkedForDeletion();
}

void C_BaseEntity::UpdateWaterState()
{
	m_nWaterLevel = 0;
	m_nWaterType = 0;
	Vector mins = m_Collision.m_vecMins;
	Vector maxs = m_Collision.m_vecMaxs;
	const Vector& origin = GetAbsOrigin();
	Vector feet = origin + Vector((mins.x + maxs.x) * 0.5f, (mins.y + maxs.y) * 0.5f, mins.z);
	int contents = PointContents(feet);
	if (!(contents & kContentsLiquid))
		return;
	m_nWaterType = contents;
	m_nWaterLevel = 1;
	// A point entity is only ever in to its feet.
	if (mins == maxs)
		return;
	Vector centre = origin + (mins + maxs) * 0.5f;
	if (!(PointContents(centre) & kContentsLiquid))
		return;
	m_nWaterLevel = 2;
	if (PointContents(EyePosition()) & kContentsLiquid)
		m_nWaterLevel = 3;
}

// Until client entities play script sounds, a water sound is a developer line.
// Stand-in: waits for C_BaseEntity::EmitSound.
void SharedEmitSound(C_BaseEntity* entity, const char* soundName)
{
	DevMsg(2, "CLIENT: %s plays %s\n", entity->GetClassname(), soundName ? soundName : "");
}
