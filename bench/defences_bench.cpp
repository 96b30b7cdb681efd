// The fixed defences with the server linked in-process: one ceiling turret's
// engaging think (look up its enemy, aim step, fire when on target) and one step
// of a sniper bullet that passes through two thin walls.
#include <benchmark/benchmark.h>

#include <chrono>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/npc/npc_sniper.h"
#include "server/npc/npc_turret_ceiling.h"

namespace
{
void BM_CeilingTurretActiveThink(benchmark::State& state)
{
	BenchTarget(state, "time < 3 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/defences_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	auto* turret = static_cast<CNPC_CeilingTurret*>(CreateEntityByName("npc_turret_ceiling"));
	turret->SetAbsOrigin(Vector(0, 0, 200));
	turret->KeyValue("spawnflags", "32");
	DispatchSpawn(turret);
	turret->Activate();
	auto* enemy = static_cast<CBaseEntity*>(CreateEntityByName("npc_bullseye"));
	enemy->SetAbsOrigin(Vector(400, 100, 32));
	DispatchSpawn(enemy);
	turret->AddEntityRelationship(enemy, D_HT, 0);
	// Opened at once, and run until it engages.
	turret->TurnOn();
	for (int tick = 0; tick < 400 && turret->GetThink() != static_cast<BASEPTR>(&CNPC_CeilingTurret::ActiveThink);
		 ++tick)
		host.RunTicks(1);
	int engaged = 0;
	for (auto _ : state)
	{
		turret->SetEnemy(enemy);
		turret->ActiveThink();
		engaged += turret->GetEnemy() ? 1 : 0;
		benchmark::DoNotOptimize(turret->GoalAngles());
	}
	if (engaged == 0)
		state.SkipWithError("the turret never engaged");
	UTIL_Remove(turret);
	UTIL_Remove(enemy);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_CeilingTurretActiveThink)->Unit(benchmark::kNanosecond);

void BM_SniperBulletStepThroughTwoWalls(benchmark::State& state)
{
	BenchTarget(state, "time < 10 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/defences_bench.world", "-2048 -2048 -16  2048 2048 0  1\n"
															  "100 -100 0  103 100 200  1\n"
															  "200 -100 0  203 100 200  1\n");
	auto* owner = static_cast<CBaseEntity*>(CreateEntityByName("npc_bullseye"));
	owner->SetAbsOrigin(Vector(0, -400, 32));
	DispatchSpawn(owner);
	host.RunTicks(2);
	int passed = 0;
	// A bullet a tenth of a second after the last, the impacts' sounds let go as the world would.
	CBenchSoundClock clock;
	// The two thinks alone are timed by hand: pausing the library's clocks twice an iteration costs
	// a good part of what is measured.
	for (auto _ : state)
	{
		clock.Next();
		auto* bullet = static_cast<CSniperBullet*>(
			CBaseEntity::Create("sniperbullet", Vector(0, 0, 50), QAngle(0, 0, 0), owner));
		bullet->Launch(Vector(0, 0, 50), Vector(1000, 0, 50), owner);
		// One think's travel reaches past both walls.
		bullet->m_flLastThink -= 0.05f;
		const auto start = std::chrono::steady_clock::now();
		bullet->BulletThink();
		bullet->m_flLastThink -= 0.05f;
		bullet->BulletThink();
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
		passed += bullet->Impacts();
		UTIL_Remove(bullet);
		gEntList.CleanupDeleteList();
	}
	if (passed == 0)
		state.SkipWithError("the bullet hit nothing");
	UTIL_Remove(owner);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_SniperBulletStepThroughTwoWalls)->UseManualTime()->Unit(benchmark::kNanosecond);
} // namespace
