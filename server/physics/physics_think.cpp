// The per-tick heartbeat: every entity that moves or thinks is simulated once
// (a move parent before its children), and its due thinks run.
#include "server/physics/physics_think.h"

#include <alloca.h>

#include <map>
#include <typeinfo>

#include "brodel1/containers/utlvector.h"
#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/platform.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "shared/effects/predictionsystem.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/player/player_frame.h"

bool g_bTestStepSimulation = true;

extern ConVar think_limit;

namespace
{
ConVar sv_teststepsimulation("sv_teststepsimulation", "1", 0);
ConVar sv_thinktimecheck("sv_thinktimecheck", "0", 0, "Check for thinktimes all on same timestamp.");

// Reports, one tick later, which entities thought at the very same time:
// many thinks on one timestamp are a level's stampede.
class CThinkTimeCheck
{
public:
	void EntityThinking(int tick, CBaseEntity* entity, float thinkTime)
	{
		if (tick != m_lastTick)
		{
			if (m_bCollecting)
			{
				Report();
				m_buckets.clear();
			}
			// Remembered also when collecting starts, or the next think of the
			// same tick would report (and so split) that tick.
			m_lastTick = tick;
			m_bCollecting = sv_thinktimecheck.GetBool();
		}
		if (!m_bCollecting)
			return;
		CUtlVector<CHandleBase>& handles = m_buckets[thinkTime];
		handles.AddToTail(entity ? entity->GetRefHandle() : CHandleBase());
	}

	void Report()
	{
		if (m_buckets.empty())
			return;
		Msg("-----------------\nThink report frame %i\n", CurrentTick());
		for (const auto& bucket : m_buckets)
		{
			const CUtlVector<CHandleBase>& handles = bucket.second;
			if (handles.Count() == 0)
				continue;
			Msg("thinktime %f, %i entities\n", bucket.first, handles.Count());
			for (int i = 0; i < handles.Count(); ++i)
			{
				CBaseEntity* entity = EHANDLE(handles[i]).Get();
				Msg("  %p : %30s (last %5i/next %5i)\n", static_cast<void*>(entity),
					entity ? entity->GetClassname() : "NULL", entity ? entity->m_nLastThinkTick : 0,
					entity ? entity->m_nNextThinkTick : 0);
			}
		}
	}

private:
	int m_lastTick = -1;
	bool m_bCollecting = false;
	std::map<float, CUtlVector<CHandleBase>> m_buckets;
};
CThinkTimeCheck g_ThinkChecker;
} // namespace

void Physics_RunEntity(CBaseEntity* entity)
{
	if (!entity->edict())
	{
		entity->PhysicsRunThinks(0);
		return;
	}
	if (entity->IsPlayerSimulated())
	{
		// The player's own commands move it, unless they stopped coming.
		CBaseEntity* player = entity->GetSimulatingPlayer();
		if (player && PlayerCommandTimeBase(player) > Now() - 1.0f)
			return;
		entity->StopPlayerSimulation();
	}

	CEngineCacheLock lock;
	CBaseEntity* owner = entity->GetOwnerEntity();
	if (entity->m_PredictableID.IsActive() && owner && owner->IsPlayer())
	{
		// What the player who made it predicts himself is not sent to him again.
		CBaseEntity* creator = UTIL_PlayerByIndex(entity->m_PredictableID.GetPlayer() + 1);
		if (creator == owner && PlayerPredictsWeapons(owner))
			IPredictionSystem::SuppressHostEvents(owner);
		{
			QV_PROFILE("pEntity->PhysicsSimulate");
			entity->PhysicsSimulate();
		}
		IPredictionSystem::SuppressHostEvents(nullptr);
		return;
	}
	QV_PROFILE("pEntity->PhysicsSimulate");
	entity->PhysicsSimulate();
}

void Physics_RunThinkFunctions(bool simulating)
{
	QV_PROFILE_BUDGET("Physics_RunThinkFunctions", QV_BUDGET_OTHER);
	g_bTestStepSimulation = sv_teststepsimulation.GetBool();
	float startTime = Now();
	gEntList.CleanupDeleteList();

	if (simulating)
	{
		// Deletion is put off to the end of the run, so every pointer copied here stays valid.
		UTIL_DisableRemoveImmediate();
		int capacity = gEntList.SimThink_ListCount();
		if (capacity < 1)
			capacity = 1;
		CBaseEntity** list = static_cast<CBaseEntity**>(alloca(sizeof(CBaseEntity*) * capacity));
		int count = gEntList.SimThink_ListCopy(list, capacity);
		for (int i = 0; i < count; ++i)
		{
			if (!list[i])
				continue;
			if (g_engineGlobals)
				g_engineGlobals->curtime = startTime;
			Physics_RunEntity(list[i]);
		}
		UTIL_EnableRemoveImmediate();
	}
	else
	{
		// The world stands still, but players keep running their commands.
		int clients = g_engineGlobals ? g_engineGlobals->maxClients : 0;
		for (int i = 1; i <= clients; ++i)
		{
			CBaseEntity* player = UTIL_PlayerByIndex(i);
			if (!player)
				continue;
			if (g_engineGlobals)
				g_engineGlobals->curtime = startTime;
			Physics_RunEntity(player);
		}
	}
	if (g_engineGlobals)
		g_engineGlobals->curtime = startTime;
}

bool CBaseEntity::PhysicsRunThinks(int thinkMethod)
{
	if (IsEFlagSet(EFLAG_NO_THINK_FUNCTION))
		return true;
	bool alive = true;
	if (thinkMethod != 2)
	{
		alive = PhysicsRunOneThink(-1, &CBaseEntity::Think);
		if (!alive || thinkMethod == 1)
			return alive;
	}
	// The count is read each step: contexts a think adds run in the same pass.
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
	int tick = CurrentTick();
	int nextTick = GetNextThinkTick(contextIndex);
	if (nextTick <= 0 || nextTick > tick)
		return true;
	float thinkTime = static_cast<float>(nextTick) * TickInterval();
	if (thinkTime < Now())
		thinkTime = Now();
	g_ThinkChecker.EntityThinking(tick, this, thinkTime);

	// Cleared first: a think that schedules itself again sets it anew.
	SetNextThink(contextIndex, -1.0f);
	PhysicsDispatchThink(func);
	SetLastThink(contextIndex, Now());
	return !IsMarkedForDeletion();
}

void CBaseEntity::PhysicsDispatchThink(BASEPTR func)
{
	QV_PROFILE("CBaseEntity::PhysicsDispatchThink");
	// Timing would make recorded or replayed games diverge.
	float limit = think_limit.GetFloat();
	if (g_pVCR && g_pVCR->GetMode() != RECPLAY_OFF)
		limit = 0.0f;
	if (IsDormant())
		Warning("Dormant entity %s (%s) is thinking!!\n", GetClassname(), GetDebugName());
	float start = limit != 0.0f && engine ? engine->Time() : 0.0f;
	if (func)
	{
		CEngineCacheLock lock;
		(this->*func)();
	}
	if (limit != 0.0f && engine)
	{
		// NPCs report their over-limit thinks themselves, with the phase that was slow.
		float elapsed = (engine->Time() - start) * 1000.0f;
		if (elapsed > limit && !ReportOverThinkLimit(elapsed))
			Msg("%s(%s) thinking for %.02f ms!!!\n", GetClassname(), typeid(this).name(), elapsed);
	}
}
