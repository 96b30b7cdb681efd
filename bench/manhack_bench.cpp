// Drones with the server linked in-process: one manhack's think of flight (the
// navigator's movement hook with the flight update and the blade sweep) while it
// hovers near an enemy, charging and bouncing as the think goes; and a scanner's
// search for the person to inspect among 50 NPCs.
#include <benchmark/benchmark.h>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/npc/npc_manhack.h"
#include "server/npc/npc_scanner.h"
#include "server/player/kr2_classes.h"

#include <cmath>
#include <vector>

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
	// Each move a tenth of a second after the last, its sounds for the NPCs let go as the world would.
	CBenchSoundClock clock(8);
	for (auto _ : state)
	{
		clock.Next();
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

// Fifty citizens in a ring round the scanner, each of them in sight: every one is weighed and looked at,
// and the nearest wins.
void BM_ScannerBestInspectTargetAmong50NPCs(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/manhack_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	// Citizens count as the people scanners watch only while the world keeps them passive.
	GlobalEntity_Add("citizens_passive", "bench", GLOBAL_ON);
	auto* scanner = static_cast<CNPC_CScanner*>(CreateEntityByName("npc_cscanner"));
	scanner->SetAbsOrigin(Vector(0, 0, 200));
	DispatchSpawn(scanner);
	scanner->Activate();
	std::vector<CBaseEntity*> crowd;
	for (int i = 0; i < 50; ++i)
	{
		const float angle = 6.2831853f * static_cast<float>(i) / 50.0f;
		CBaseEntity* npc = CreateEntityByName("npc_citizen");
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->SetAbsOrigin(Vector(std::cos(angle) * 600.0f, std::sin(angle) * 600.0f, 0));
		DispatchSpawn(npc);
		crowd.push_back(npc);
	}
	host.RunTicks(2);
	int found = 0;
	for (auto _ : state)
		found += scanner->BestInspectTarget() ? 1 : 0;
	if (found == 0)
		state.SkipWithError("nobody to inspect");
	UTIL_Remove(scanner);
	for (CBaseEntity* npc : crowd)
		UTIL_Remove(npc);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_ScannerBestInspectTargetAmong50NPCs)->Unit(benchmark::kMicrosecond);
} // namespace
