// The per-tick pass over the entities that simulate or think. Movement by
// move type arrives with the movement code; every entity runs its due thinks.
#include "server/physics/physics_think.h"

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/platform.h"
#include "platform/brodel0/vprof.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"

bool g_bTestStepSimulation = true;

extern ConVar think_limit;

namespace
{
ConVar sv_teststepsimulation("sv_teststepsimulation", "1", 0);
} // namespace

void Physics_RunEntity(CBaseEntity* entity)
{
	if (!entity->edict())
	{
		entity->PhysicsRunThinks(0);
		return;
	}
	CEngineCacheLock lock;
	VPROF("pEntity->PhysicsSimulate");
	entity->PhysicsSimulate();
}

void Physics_RunThinkFunctions(bool simulating)
{
	VPROF_BUDGET("Physics_RunThinkFunctions", VPROF_BUDGETGROUP_OTHER_UNACCOUNTED);
	g_bTestStepSimulation = sv_teststepsimulation.GetBool();
	float startTime = gpGlobals ? gpGlobals->curtime : 0.0f;
	gEntList.CleanupDeleteList();

	if (simulating)
	{
		UTIL_DisableRemoveImmediate();
		int count = gEntList.SimThink_ListCount();
		CBaseEntity** list = new CBaseEntity*[count > 0 ? count : 1];
		count = gEntList.SimThink_ListCopy(list, count);
		for (int i = 0; i < count; ++i)
		{
			if (!list[i])
				continue;
			if (gpGlobals)
				gpGlobals->curtime = startTime;
			Physics_RunEntity(list[i]);
		}
		delete[] list;
		UTIL_EnableRemoveImmediate();
	}
	else
	{
		int clients = gpGlobals ? gpGlobals->maxClients : 0;
		for (int i = 1; i <= clients; ++i)
		{
			CBaseEntity* player = UTIL_PlayerByIndex(i);
			if (!player)
				continue;
			if (gpGlobals)
				gpGlobals->curtime = startTime;
			Physics_RunEntity(player);
		}
	}
	if (gpGlobals)
		gpGlobals->curtime = startTime;
}

void CBaseEntity::PhysicsSimulate()
{
	VPROF("CBaseEntity::PhysicsSimulate");
	int tick = gpGlobals ? gpGlobals->tickcount : 0;
	if (m_nSimulationTick == tick)
		return;
	m_nSimulationTick = tick;
	PhysicsNone();
}

void CBaseEntity::PhysicsNone()
{
	VPROF("CBaseEntity::PhysicsNone");
	PhysicsRunThinks(0);
}

bool CBaseEntity::PhysicsRunThinks(int thinkMethod)
{
	if (IsEFlagSet(EFL_NO_THINK_FUNCTION))
		return true;
	bool alive = true;
	if (thinkMethod != 2)
	{
		alive = PhysicsRunOneThink(-1, &CBaseEntity::Think);
		if (!alive || thinkMethod == 1)
			return alive;
	}
	// Contexts registered by a think run in the same pass.
	for (int i = 0; i < m_aThinkFunctions.Count(); ++i)
	{
		alive = PhysicsRunOneThink(i, m_aThinkFunctions[i].m_pfnThink);
		if (!alive)
			return false;
	}
	return alive;
}

bool CBaseEntity::PhysicsRunOneThink(int contextIndex, BASEPTR func)
{
	int tick = gpGlobals ? gpGlobals->tickcount : 0;
	int nextTick = GetNextThinkTick(contextIndex);
	if (nextTick <= 0 || nextTick > tick)
		return true;
	SetNextThink(contextIndex, -1.0f);
	PhysicsDispatchThink(func);
	SetLastThink(contextIndex, gpGlobals ? gpGlobals->curtime : 0.0f);
	return !IsMarkedForDeletion();
}

void CBaseEntity::PhysicsDispatchThink(BASEPTR func)
{
	VPROF("CBaseEntity::PhysicsDispatchThink");
	float limit = think_limit.GetFloat();
	if (IsDormant())
		Warning("Dormant entity %s (%s) is thinking!!\n", GetClassname(), GetDebugName());
	double start = limit != 0.0f ? Plat_FloatTime() : 0.0;
	if (func)
	{
		CEngineCacheLock lock;
		(this->*func)();
	}
	if (limit != 0.0f)
	{
		float elapsed = static_cast<float>((Plat_FloatTime() - start) * 1000.0);
		if (elapsed > limit)
			Msg("%s(%s) thinking for %.02f ms!!!\n", GetClassname(), "CBaseEntity", elapsed);
	}
}
