// What a client entity's simulation step does that the server's does not: the
// movers of the move-type table that only think, thinks with the client's
// think-time report, and the water level from the client's point contents.
// The step itself and the fly, custom and sweep moves are shared.
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_clock.h"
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

constexpr int kContentsLiquid = 0x4030; // water, slime, moveable water

int PointContents(const Vector& point) { return enginetrace ? enginetrace->GetPointContents(point, nullptr) : 0; }
} // namespace

// The client's movers of the shared dispatch: it steps, pushes and noclips
// nothing itself, so those only think; no conveyor carries a client entity.
void C_BaseEntity::PhysicsNone() { RunThinkFunctions(0); }

void C_BaseEntity::PhysicsStepMove()
{
	if (RunThinkFunctions(2))
		RunThinkFunctions(1);
}

void C_BaseEntity::PhysicsPusher() { RunThinkFunctions(0); }

void C_BaseEntity::PhysicsNoclip() { RunThinkFunctions(0); }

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

	DispatchThink(think);
	SetLastThinkTick(context, ClientCurTime());
	return !IsMarkedForDeletion();
}

void C_BaseEntity::DispatchThink(BASEPTR think)
{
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
}

void C_BaseEntity::UpdateWaterState()
{
	m_nWaterLevel = 0;
	m_nWaterType = 0;
	// The box's own bottom centre and centre, turned with it when it turns with the entity.
	const Vector feet = m_Collision.NormalizedToWorldSpace(Vector(0.5f, 0.5f, 0.0f));
	int contents = PointContents(feet);
	if (!(contents & kContentsLiquid))
		return;
	m_nWaterType = contents;
	m_nWaterLevel = 1;
	// A point entity (a box of radius 0) is only ever in to its feet.
	if (m_Collision.m_vecMins == m_Collision.m_vecMaxs)
		return;
	const Vector centre = m_Collision.NormalizedToWorldSpace(Vector(0.5f, 0.5f, 0.5f));
	if (!(PointContents(centre) & kContentsLiquid))
		return;
	m_nWaterLevel = 2;
	if (PointContents(EyePosition()) & kContentsLiquid)
		m_nWaterLevel = 3;
}

void SharedEmitSound(C_BaseEntity* entity, const char* soundName) { entity->EmitSound(soundName); }
