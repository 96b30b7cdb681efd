// The staged behaviors with the server linked in-process: an NPC choosing and
// claiming the best of 50 rally points of one name, and a standoff testing a
// position against 8 battle lines.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_behavior_assault.h"
#include "server/ai_behaviors/ai_behavior_standoff.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

namespace
{
CBaseEntity* SpawnNamed(const char* className, const char* name, const Vector& origin,
						const std::vector<std::pair<const char*, std::string>>& keys)
{
	CBaseEntity* entity = CreateEntityByName(className);
	entity->KeyValue("targetname", name);
	for (const auto& key : keys)
		entity->KeyValue(key.first, key.second.c_str());
	entity->SetAbsOrigin(origin);
	DispatchSpawn(entity);
	return entity;
}

// Each round the NPC claims a point, then gives it back so the next round chooses among all 50 again.
void BM_SetParametersAmong50RallyPoints(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/ai_behaviors_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	std::vector<CBaseEntity*> spawned;
	spawned.push_back(SpawnNamed("assault_assaultpoint", "bench_ap", Vector(1000, 0, 0), {}));
	for (int i = 0; i < 50; ++i)
		spawned.push_back(SpawnNamed("assault_rallypoint", "bench_rally",
									 Vector(static_cast<float>(i % 10) * 64.0f, static_cast<float>(i / 10) * 64.0f, 0.0f),
									 {{"priority", std::to_string(i % 3)}, {"assaultpoint", "bench_ap"}}));
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_behavior_sample"));
	npc->SetAbsOrigin(Vector(-64, -64, 0));
	DispatchSpawn(npc);
	spawned.push_back(npc);
	CAI_AssaultBehavior* assault = FindAssaultBehavior(npc);
	for (auto _ : state)
	{
		assault->SetParameters("bench_rally", CUE_ENTITY_INPUT);
		assault->GetRallyPoint()->Unlock(npc);
	}
	for (CBaseEntity* entity : spawned)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_SetParametersAmong50RallyPoints)->Unit(benchmark::kMicrosecond);

// The fronts are built once per game time, so the rounds measure the test itself against 8 of them.
void BM_IsBehindBattleLinesWith8Fronts(benchmark::State& state)
{
	BenchTarget(state, "time < 0.5 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/ai_behaviors_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	std::vector<CBaseEntity*> spawned;
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_behavior_sample"));
	npc->KeyValue("targetname", "bench_holder");
	DispatchSpawn(npc);
	spawned.push_back(npc);
	for (int i = 0; i < 8; ++i)
		spawned.push_back(SpawnNamed("ai_battle_line", "bench_line", Vector(200.0f + 10.0f * static_cast<float>(i), 0, 0),
									 {{"Actor", "bench_holder"}, {"Active", "1"}}));
	CAI_StandoffBehavior* standoff = FindStandoffBehavior(npc);
	const Vector position(50, 30, 0);
	standoff->IsBehindBattleLines(position);
	for (auto _ : state)
		benchmark::DoNotOptimize(standoff->IsBehindBattleLines(position));
	for (CBaseEntity* entity : spawned)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_IsBehindBattleLinesWith8Fronts);
} // namespace
