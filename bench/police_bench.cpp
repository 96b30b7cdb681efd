// Metro police with the server linked in-process: the aim of one shot of a
// stitch burst walking its line toward the enemy, and the pre-criminal
// proximity rules of 16 officers around a player in one tick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_default_ids.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/npc/npc_metropolice.h"
#include "server/player/player.h"

namespace
{
// Both benchmarks load a one-box world into the bench host, spawn armed officers through one
// helper, and run two ticks before timing. The first then sets up an enemy by hand and times
// single shot trajectories. The second turns on a global state and times two proximity calls per
// officer, with no ticks in the loop. Each removes its entities at the end, since the host is not
// torn down here.
CNPC_MetroPolice* SpawnOfficer(const Vector& origin, const char* weapon)
{
	auto* cop = static_cast<CNPC_MetroPolice*>(CreateEntityByName("npc_metropolice"));
	cop->KeyValue("additionalequipment", weapon);
	cop->SetAbsOrigin(origin);
	DispatchSpawn(cop);
	cop->Activate();
	return cop;
}

void BM_PoliceStitchShotAim(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/police_bench.world", "-4096 -4096 -16  4096 4096 0  1\n");
	CNPC_MetroPolice* cop = SpawnOfficer(Vector(0, 0, 0), "weapon_smg1");
	auto* enemy = static_cast<CBaseEntity*>(CreateEntityByName("npc_bullseye"));
	enemy->SetAbsOrigin(Vector(900, 200, 32));
	DispatchSpawn(enemy);
	host.RunTicks(2);
	cop->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	cop->SetEnemy(enemy);
	cop->SetState(NPC_STATE_COMBAT);
	// Taken once, so the loop doesn't pay for finding the muzzle.
	const Vector muzzle = cop->Weapon_ShootPosition();
	float sum = 0.0f;
	int shots = 0;
	for (auto _ : state)
	{
		// A fresh line every 40 shots, as a new burst would lay one.
		if (shots++ % 40 == 0)
		{
			state.PauseTiming();
			cop->SetBurstMode(true);
			cop->AimBurstAtEnemy(1.4f);
			state.ResumeTiming();
		}
		sum += cop->GetActualShootTrajectory(muzzle).x;
		benchmark::DoNotOptimize(sum);
	}
	UTIL_Remove(cop);
	UTIL_Remove(enemy);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_PoliceStitchShotAim)->Unit(benchmark::kNanosecond);

void BM_PolicePrecriminalProximityOf16Officers(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/police_bench.world", "-4096 -4096 -16  4096 4096 0  1\n");
	host.Clients().Connect(1, "Player");
	// A negative index means the global isn't registered yet. On a later run it exists, left off
	// by the end of this function, so the state is set on either way.
	int global = GlobalEntity_GetIndex("tamber_precriminal");
	if (global < 0)
		global = GlobalEntity_Add("tamber_precriminal", "bench", GLOBAL_ON);
	GlobalEntity_SetState(global, GLOBAL_ON);
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (player)
		player->SetAbsOrigin(Vector(0, 0, 0));
	std::vector<CNPC_MetroPolice*> beat;
	for (int i = 0; i < 16; ++i)
	{
		// A ring around the player: some too close, some near, most farther out.
		const float radius = 30.0f + 20.0f * static_cast<float>(i);
		// Officer 0 stands 30 units out and officer 15 stands 330 out; 16 steps of 0.39 radians
		// come to 6.24, just short of a full circle.
		const float angle = 0.39f * static_cast<float>(i);
		beat.push_back(SpawnOfficer(Vector(radius * std::cos(angle), radius * std::sin(angle), 0), "weapon_stunstick"));
	}
	host.RunTicks(2);
	for (auto _ : state)
	{
		for (CNPC_MetroPolice* cop : beat)
		{
			cop->GatherPlayerProximity();
			cop->PreschedulePlayerNearness();
		}
		benchmark::DoNotOptimize(beat.front()->HasCondition(CNPC_MetroPolice::COND_METROPOLICE_PLAYER_TOO_CLOSE));
	}
	// Reported without returning, so the cleanup below still runs.
	if (!player)
		state.SkipWithError("no player");
	for (CNPC_MetroPolice* cop : beat)
		UTIL_Remove(cop);
	gEntList.CleanupDeleteList();
	GlobalEntity_SetState(global, GLOBAL_OFF);
	host.Clients().Disconnect(1, "done");
}
BENCHMARK(BM_PolicePrecriminalProximityOf16Officers)->Unit(benchmark::kMicrosecond);
} // namespace
