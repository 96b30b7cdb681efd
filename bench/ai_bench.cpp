// The AI core with the server linked in-process: one tick's thinks of 100 idle
// NPCs, each making its decision, one schedule step of each of 100 idle NPCs, an
// activity translated through an NPC and its weapon for five passes, and
// compiling the 78 base schedule texts.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "shared/animation/activities.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/weapons/weapon_smg1.h"

namespace ai_bench
{
// An NPC that turns two activities into each other, so every translation takes all five passes, each
// looking through its weapon's table too.
class CChasingNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CChasingNPC, CAI_BaseNPC);
	void Spawn() override
	{
		PrecacheModel("models/npc_sample.mdl");
		SetModel("models/npc_sample.mdl");
		UTIL_SetSize(this, Vector(-16, -16, 0), Vector(16, 16, 72));
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_STEP);
		SetHealth(100);
		InitializeNPC();
	}
	int Classify() override { return 0; }
	int NPC_TranslateActivity(int activity) override
	{
		return activity == ACT_COVER ? ACT_COVER_LOW : activity == ACT_COVER_LOW ? ACT_COVER : activity;
	}
};

class CChasingGun : public CWeaponSMG1
{
public:
	QV_CLASS(CChasingGun, CWeaponSMG1);
	const acttable_t* ActivityList() override
	{
		static const acttable_t table[] = {{ACT_IDLE, ACT_IDLE_ANGRY, true}, {ACT_RANGE_ATTACK1, ACT_RANGE_ATTACK_SMG1, true}};
		return table;
	}
	int ActivityListCount() override { return 2; }
};
} // namespace ai_bench
QV_ENTITY_FACTORY(bench_chasing_npc, ai_bench::CChasingNPC);
QV_ENTITY_FACTORY(bench_chasing_gun, ai_bench::CChasingGun);

namespace ai_bench
{
std::vector<CAI_BaseNPC*> SpawnIdleNPCs(CQvHost& host, int count)
{
	host.EngineTrace().LoadWorld("maps/ai_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	std::vector<CAI_BaseNPC*> npcs;
	for (int i = 0; i < count; ++i)
	{
		auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->SetAbsOrigin(Vector(static_cast<float>(i % 10) * 64.0f, static_cast<float>(i / 10) * 64.0f, 0.0f));
		DispatchSpawn(npc);
		npcs.push_back(npc);
	}
	host.RunTicks(20);
	return npcs;
}

void BM_CallNPCThinkOver100IdleNPCs(benchmark::State& state)
{
	BenchTarget(state, "time < 1 ms");
	CQvHost& host = *BenchHost();
	const std::vector<CAI_BaseNPC*> npcs = SpawnIdleNPCs(host, 100);
	// Each round is a new frame 0.1 s later, so every NPC's decision is due and its frame budget starts afresh.
	for (auto _ : state)
	{
		g_engineGlobals->curtime += 0.1f;
		g_engineGlobals->tickcount += 7;
		++g_engineGlobals->framecount;
		for (CAI_BaseNPC* npc : npcs)
			npc->CallNPCThink();
	}
	state.counters["npcs"] = static_cast<double>(npcs.size());
	BenchRemoveAll(npcs);
}
BENCHMARK(BM_CallNPCThinkOver100IdleNPCs)->Unit(benchmark::kMicrosecond);

// The schedule step alone, as one tick runs it for 100 NPCs standing idle (the target: within 1 ms).
void BM_MaintainScheduleOver100IdleNPCs(benchmark::State& state)
{
	BenchTarget(state, "time < 1 ms");
	CQvHost& host = *BenchHost();
	const std::vector<CAI_BaseNPC*> npcs = SpawnIdleNPCs(host, 100);
	for (auto _ : state)
	{
		g_engineGlobals->curtime += 0.1f;
		for (CAI_BaseNPC* npc : npcs)
			npc->MaintainSchedule();
	}
	state.counters["npcs"] = static_cast<double>(npcs.size());
	BenchRemoveAll(npcs);
}
BENCHMARK(BM_MaintainScheduleOver100IdleNPCs)->Unit(benchmark::kMicrosecond);

// One translation through all five passes with an armed NPC (the target: under 1 us).
void BM_TranslateActivityWithAWeaponInFivePasses(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/ai_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("bench_chasing_npc"));
	DispatchSpawn(npc);
	auto* gun = static_cast<CBaseCombatWeapon*>(CreateEntityByName("bench_chasing_gun"));
	DispatchSpawn(gun);
	npc->Weapon_Equip(gun);
	int weaponActivity = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(npc->TranslateActivity(ACT_COVER, &weaponActivity));
	UTIL_Remove(npc);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_TranslateActivityWithAWeaponInFivePasses)->Unit(benchmark::kNanosecond);

void BM_CompileTheBaseScheduleTexts(benchmark::State& state)
{
	BenchTarget(state, "time < 2 ms");
	BenchHost();
	for (auto _ : state)
	{
		g_AI_SchedulesManager.DeleteAllSchedules();
		g_AI_SchedulesManager.LoadAllSchedules();
	}
	state.counters["schedules"] = g_AI_SchedulesManager.NumSchedules();
}
BENCHMARK(BM_CompileTheBaseScheduleTexts)->Unit(benchmark::kMicrosecond);
} // namespace ai_bench

