// Citizens with the server linked in-process: one evaluation of the player's
// squad with 20 citizens in view of the player, and the schedule choice of a
// citizen in combat.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_default_ids.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_citizen.h"
#include "server/player/player.h"

namespace citizens_bench
{
// Open ground far from the office, where the citizens stand around the player.
const Vector kGround(6000, 0, 0);

CNPC_Citizen* Citizen(const Vector& origin)
{
	auto* citizen = static_cast<CNPC_Citizen*>(CreateEntityByName("npc_citizen"));
	citizen->KeyValue("citizentype", "4");
	citizen->KeyValue("model", "models/npc_sample.mdl");
	citizen->SetAbsOrigin(origin);
	DispatchSpawn(citizen);
	citizen->AddRelationship("player D_LI 0", nullptr);
	return citizen;
}

// Every round asks for a fresh evaluation: 16 citizens outside the squad are tested again (sight; the routes
// are walked in the run's first round only, their answers holding for the tick) and four members keep their
// places.
void BM_PlayerSquadEvaluationWith20CitizensInView(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	CQvHost& host = *BenchHost();
	AddWorldBoxOnce(host.EngineTrace(), kGround - Vector(1024, 1024, 16), kGround + Vector(1024, 1024, 0), 1);
	host.Clients().Connect(1, "Player");
	CBasePlayer* player = UTIL_GetLocalPlayer();
	player->SetAbsOrigin(kGround);
	std::vector<CNPC_Citizen*> citizens;
	for (int i = 0; i < 20; ++i)
	{
		const float angle = 6.2831853f * static_cast<float>(i) / 20.0f;
		citizens.push_back(Citizen(kGround + Vector(std::cos(angle) * 300.0f, std::sin(angle) * 300.0f, 0)));
	}
	for (CNPC_Citizen* citizen : citizens)
		citizen->SetCondition(COND_SEE_PLAYER);
	for (auto _ : state)
	{
		CNPC_Citizen::ForcePlayerSquadCheck();
		citizens[0]->EvaluatePlayerSquad();
	}
	BenchRemoveAll(citizens);
	host.Clients().Disconnect(1, "done");
	// The squad keeps the route answers of the tick it runs in, and no frame runs between two runs
	// of this function: without a tick here the next run's citizens would find this run's answers
	// still listed and walk past them on every lookup.
	host.RunTicks(1);
}
BENCHMARK(BM_PlayerSquadEvaluationWith20CitizensInView)->Unit(benchmark::kMicrosecond);

void BM_CitizenSelectScheduleInCombat(benchmark::State& state)
{
	BenchTarget(state, "time < 10 us");
	BenchHost();
	std::vector<CNPC_Citizen*> citizens = {Citizen(kGround)};
	CNPC_Citizen* citizen = citizens[0];
	citizen->SetState(NPC_STATE_COMBAT);
	citizen->SetCondition(COND_LOW_PRIMARY_AMMO);
	for (auto _ : state)
		benchmark::DoNotOptimize(citizen->SelectSchedule());
	BenchRemoveAll(citizens);
	// The citizen's choice starts a spoken scene, still running when the round ends.
	BenchRemoveEveryOfClass("instanced_scripted_scene");
}
BENCHMARK(BM_CitizenSelectScheduleInCombat)->Unit(benchmark::kMicrosecond);
} // namespace citizens_bench
