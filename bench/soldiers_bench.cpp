// Soldiers with the server linked in-process: one soldier's schedule choice in
// combat within a squad of 8 whose two attack slots are already held, so the
// choice runs past the attack and grenade tests to cover.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_squad.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/npc/npc_combine.h"

namespace
{
// The shared squad name puts every soldier made here into one squad, which the slot setup in the
// benchmark relies on; the key values are set before DispatchSpawn so that spawning sees them.
CNPC_Combine* SpawnSoldier(const Vector& origin)
{
	auto* soldier = static_cast<CNPC_Combine*>(CreateEntityByName("npc_combine_s"));
	soldier->KeyValue("model", "models/combine_soldier.mdl");
	soldier->KeyValue("squadname", "bench_alpha");
	soldier->KeyValue("NumGrenades", "0");
	soldier->SetAbsOrigin(origin);
	DispatchSpawn(soldier);
	soldier->Activate();
	return soldier;
}

void BM_SoldierCombatScheduleChoiceInASquadOf8(benchmark::State& state)
{
	BenchTarget(state, "time < 10 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/soldiers_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	std::vector<CNPC_Combine*> squad;
	// Two rows of four, 64 units apart: soldier 5 stands at (64, 64, 0).
	for (int i = 0; i < 8; ++i)
		squad.push_back(SpawnSoldier(Vector(static_cast<float>(i % 4) * 64.0f, static_cast<float>(i / 4) * 64.0f, 0)));
	auto* enemy = static_cast<CBaseEntity*>(CreateEntityByName("npc_bullseye"));
	enemy->SetAbsOrigin(Vector(600, 0, 32));
	DispatchSpawn(enemy);
	host.RunTicks(2);
	for (CNPC_Combine* soldier : squad)
	{
		soldier->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
		soldier->SetEnemy(enemy);
		soldier->SetState(NPC_STATE_COMBAT);
	}
	// Each call takes one slot out of the range, so two different soldiers are needed to fill
	// both; the chooser, squad[7], must not be one of them.
	squad[0]->OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2);
	squad[1]->OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2);
	CNPC_Combine* chooser = squad[7];
	int sum = 0;
	for (auto _ : state)
	{
		// No tick runs inside the loop to gather conditions, so both are set by hand before each
		// choice, and every pass starts with them present even if the last one changed them.
		chooser->SetCondition(COND_SEE_ENEMY);
		chooser->SetCondition(COND_CAN_RANGE_ATTACK1);
		sum += chooser->TranslateSchedule(chooser->SelectSchedule());
		benchmark::DoNotOptimize(sum);
	}
	// The sum of the translated ids doubles as the check: it stays 0 if every pass gave 0.
	if (sum == 0)
		state.SkipWithError("no schedule chosen");
	// UTIL_Remove only marks an entity; CleanupDeleteList frees it, so no soldier is left for a
	// later benchmark.
	for (CNPC_Combine* soldier : squad)
		UTIL_Remove(soldier);
	UTIL_Remove(enemy);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_SoldierCombatScheduleChoiceInASquadOf8)->Unit(benchmark::kNanosecond);
} // namespace
