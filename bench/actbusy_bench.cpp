// Act-busy with the server linked in-process: finding a busy animation among
// 200 records by name, and one busy-node search among 500 busy hint nodes.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_actbusy_anims.h"
#include "server/ai_behaviors/ai_behavior_actbusy.h"
#include "server/ai_behaviors/ai_behaviorhost.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"

namespace
{
// Records named "busy_0" to "busy_199"; the one looked for is the last.
void BM_FindBusyAnimAmong200Records(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	BenchHost();
	std::string text = "\"ActBusy.txt\" {\n";
	for (int i = 0; i < 200; ++i)
		text += "\"busy_" + std::to_string(i) + "\" { \"busy_sequence\" \"idle\" }\n";
	text += "}\n";
	g_ActBusyAnimDataSystem.LoadFromBuffer("bench_actbusy.txt", text.c_str());
	for (auto _ : state)
		benchmark::DoNotOptimize(g_ActBusyAnimDataSystem.FindBusyAnim(-1, "busy_199"));
	g_ActBusyAnimDataSystem.Clear();
}
BENCHMARK(BM_FindBusyAnimAmong200Records)->Unit(benchmark::kMicrosecond);

// 500 busy nodes in a 25 by 20 grid 40 units apart around an NPC whose act-busy behavior runs: the search
// its schedule selection makes (its hint group, a random pick among the valid nodes, each tested clear).
void BM_BusyNodeSearchAmong500Hints(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/actbusy_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	std::vector<CBaseEntity*> spawned;
	for (int i = 0; i < 500; ++i)
	{
		HintNodeData data;
		data.nHintType = static_cast<int16_t>(CAI_ActBusyBehavior::HINT_WORLD_WORK_POSITION);
		data.vecPosition = Vector(-500.0f + 40.0f * static_cast<float>(i % 25), -400.0f + 40.0f * static_cast<float>(i / 25), 0);
		data.iszActivityName = AllocPooledString("busy_0");
		spawned.push_back(CAI_HintManager::CreateHint(&data));
	}
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_behavior_sample"));
	npc->SetAbsOrigin(Vector(0, 0, 0));
	DispatchSpawn(npc);
	spawned.push_back(npc);
	CAI_ActBusyBehavior* busy = FindActBusyBehavior(npc);
	static_cast<CAI_BehaviorHost<CAI_BaseNPC>*>(npc)->ChangeBehaviorTo(busy);
	CAI_Hint* found = nullptr;
	for (auto _ : state)
	{
		found = CAI_HintManager::FindHint(npc, CAI_ActBusyBehavior::HINT_WORLD_WORK_POSITION,
										  bits_HINT_NODE_USE_GROUP | bits_HINT_NODE_RANDOM, 1024.0f);
		benchmark::DoNotOptimize(found);
	}
	if (!found)
		state.SkipWithError("no busy node found");
	for (CBaseEntity* entity : spawned)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_BusyNodeSearchAmong500Hints)->Unit(benchmark::kMicrosecond);
} // namespace

