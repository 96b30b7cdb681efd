// Allies with the server linked in-process: the follow goals of 16 followers of
// one entity, as each tick recomputes them, and an ally asking whether it may
// speak each of the 44 concepts of the shared speech table; the dog's search for
// a prop to fetch.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/host_clients.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_dog.h"
#include "server/player/player.h"

namespace
{
void BM_FollowGoalsOf16Followers(benchmark::State& state)
{
	BenchTarget(state, "time < 10 us");
	BenchHost();
	CBaseEntity* leader = CreateEntityByName("info_target");
	DispatchSpawn(leader);
	leader->SetAbsOrigin(Vector(100, 50, 0));
	std::vector<AI_FollowerEntry_t*> entries;
	for (int i = 0; i < 16; ++i)
		entries.push_back(CAI_FollowerRegistry::RegisterFollower(leader, nullptr, 0));
	AI_FollowNavInfo_t goal;
	for (auto _ : state)
	{
		for (AI_FollowerEntry_t* entry : entries)
			benchmark::DoNotOptimize(CAI_FollowerRegistry::ComputeFollowGoal(entry, &goal));
	}
	for (AI_FollowerEntry_t* entry : entries)
		CAI_FollowerRegistry::UnregisterFollower(entry);
	UTIL_Remove(leader);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_FollowGoalsOf16Followers)->Unit(benchmark::kMicrosecond);

// The dog's search for the prop to fetch among 500 crates spread over a 1500 x 1200 field around it, in a
// scrambled order, so that a good share of them beat the best so far and are traced to.
void BM_DogFindPhysicsObjectAmong500Props(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	BenchHost();
	auto* dog = static_cast<CNPC_Dog*>(CreateEntityByName("npc_dog"));
	DispatchSpawn(dog);
	dog->Activate();
	std::vector<CBaseEntity*> props;
	unsigned seed = 91;
	for (int i = 0; i < 500; ++i)
	{
		seed = seed * 1103515245u + 12345u;
		const int cell = static_cast<int>((seed >> 8) % 500u);
		CBaseEntity* prop = CreateEntityByName("prop_physics");
		prop->KeyValue("model", "models/props/crate.mdl");
		prop->SetAbsOrigin(dog->GetAbsOrigin() + Vector(-750.0f + 60.0f * (cell % 25), -600.0f + 60.0f * (cell / 25), 0));
		DispatchSpawn(prop);
		prop->Activate();
		props.push_back(prop);
	}
	for (auto _ : state)
		benchmark::DoNotOptimize(dog->FindPhysicsObject(nullptr));
	for (CBaseEntity* prop : props)
		UTIL_Remove(prop);
	UTIL_Remove(dog);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_DogFindPhysicsObjectAmong500Props)->Unit(benchmark::kMicrosecond);

// One concept per round, the rounds walking the whole table, with the player near so every test is made.
void BM_MaySpeakConceptOver44Rows(benchmark::State& state)
{
	BenchTarget(state, "time < 0.5 us");
	CQvHost& host = *BenchHost();
	host.Clients().Connect(1, "Player");
	auto* ally = static_cast<CAI_PlayerAlly*>(CreateEntityByName("npc_behavior_sample"));
	DispatchSpawn(ally);
	if (CBasePlayer* player = UTIL_GetLocalPlayer())
		ally->SetAbsOrigin(player->GetAbsOrigin() + Vector(100, 0, 0));
	const int rows = CAI_AllySpeechManager::NumConceptRows();
	int row = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(ally->MaySpeakConcept(CAI_AllySpeechManager::ConceptRow(row).concept));
		row = row + 1 < rows ? row + 1 : 0;
	}
	UTIL_Remove(ally);
	gEntList.CleanupDeleteList();
	host.Clients().Disconnect(1, "done");
}
BENCHMARK(BM_MaySpeakConceptOver44Rows);
} // namespace
