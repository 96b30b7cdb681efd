// Blade drones with the server linked in-process: one manhack's think of flight
// (the navigator's movement hook with the flight update and the blade sweep)
// while it hovers near an enemy, charging and bouncing as the think goes.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/npc/npc_manhack.h"

namespace
{
void BM_ManhackFlightThink(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/manhack_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	auto* hack = static_cast<CNPC_Manhack*>(CreateEntityByName("npc_manhack"));
	hack->SetAbsOrigin(Vector(0, 0, 48));
	DispatchSpawn(hack);
	hack->Activate();
	auto* enemy = static_cast<CBaseEntity*>(CreateEntityByName("npc_bullseye"));
	enemy->SetAbsOrigin(Vector(120, 0, 32));
	DispatchSpawn(enemy);
	host.RunTicks(2);
	hack->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	hack->SetEnemy(enemy);
	int moves = 0;
	for (auto _ : state)
	{
		hack->m_vCurrentVelocity.Init(200, 0, 0);
		moves += hack->OverrideNavigatorMove(0.1f) ? 1 : 0;
		benchmark::DoNotOptimize(hack->m_vCurrentVelocity);
	}
	if (moves == 0)
		state.SkipWithError("no flight update");
	UTIL_Remove(hack);
	UTIL_Remove(enemy);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_ManhackFlightThink)->Unit(benchmark::kNanosecond);
} // namespace
