// Whom an NPC picks: the enemy choice among 50 remembered enemies of three
// priorities spread over the floor, with every candidate valid.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/brodel0/dbg.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"

namespace
{
// Name, model and origin are set before DispatchSpawn so that they are already in place when the
// NPC's spawn code runs.
CAI_BaseNPC* SpawnNPC(const std::string& name, const Vector& origin)
{
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	npc->KeyValue("targetname", name.c_str());
	npc->KeyValue("model", "models/npc_sample.mdl");
	npc->SetAbsOrigin(origin);
	DispatchSpawn(npc);
	return npc;
}

// UTIL_Remove only queues an entity, so CleanupDeleteList has to follow to free them; the vector
// is then emptied because its pointers dangle.
void RemoveAll(std::vector<CAI_BaseNPC*>& npcs)
{
	for (CAI_BaseNPC* npc : npcs)
		UTIL_Remove(npc);
	gEntList.CleanupDeleteList();
	npcs.clear();
}

void BM_BestEnemyOver50Records(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost* host = BenchHost();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	SetDeveloperLevel(0);
	std::vector<CAI_BaseNPC*> npcs;
	CAI_BaseNPC* chooser = SpawnNPC("chooser", Vector(-400, 0, 0));
	npcs.push_back(chooser);
	host->RunTicks(2);
	// No host tick runs from here on, so the enemies stay where they are placed and every round
	// chooses from the same memory.
	chooser->SetNextThink(-1.0f);
	for (int i = 0; i < 50; ++i)
	{
		const std::string name = "enemy" + std::to_string(i);
		// Ten to a row: i = 49 lands at x = -300 + 9 * 64 = 276, y = -300 + 4 * 120 = 180.
		CAI_BaseNPC* enemy =
			SpawnNPC(name, Vector(-300.0f + 64.0f * static_cast<float>(i % 10), -300.0f + 120.0f * static_cast<float>(i / 10), 0.0f));
		npcs.push_back(enemy);
		// Priorities cycle 0, 1, 2, so 16 enemies share the top one and priority alone cannot
		// settle the choice.
		chooser->AddRelationship((name + " D_HT " + std::to_string(i % 3)).c_str(), nullptr);
		chooser->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
	}
	CBaseEntity* best = nullptr;
	for (auto _ : state)
	{
		best = chooser->BestEnemy();
		benchmark::DoNotOptimize(best);
	}
	// Read before RemoveAll, which deletes the chooser too.
	state.counters["records"] = chooser->GetEnemies()->NumEnemies();
	RemoveAll(npcs);
}
BENCHMARK(BM_BestEnemyOver50Records)->Unit(benchmark::kMicrosecond);
} // namespace
