// Antlions with the server linked in-process: one antlion's decisions (its
// conditions, the think hook with its jump test, the schedule choice) while
// it has an enemy, eight squad mates and four repellants about, and the spawner's
// test of one spawn spot on sand.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/npc_creatures/antlion_template_maker.h"
#include "server/npc_creatures/npc_antlion.h"
#include "server/physics/physics_hook.h"

namespace
{
CBaseEntity* Spawn(const char* className, const Vector& origin, std::initializer_list<std::pair<const char*, const char*>> keys = {})
{
	CBaseEntity* entity = CreateEntityByName(className);
	for (const auto& key : keys)
		entity->KeyValue(key.first, key.second);
	entity->SetAbsOrigin(origin);
	DispatchSpawn(entity);
	entity->Activate();
	return entity;
}

void BM_AntlionThinkWithSquadAndRepellants(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/creatures_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	std::vector<CBaseEntity*> made;
	auto* antlion = static_cast<CNPC_Antlion*>(Spawn("npc_antlion", Vector(0, 0, 0), {{"squadname", "bugs"}}));
	made.push_back(antlion);
	for (int i = 0; i < 8; ++i)
		made.push_back(Spawn("npc_antlion", Vector(-200.0f - 80.0f * i, 300, 0), {{"squadname", "bugs"}}));
	for (int i = 0; i < 4; ++i)
		made.push_back(Spawn("point_antlion_repellant", Vector(1500, -1500.0f + 1000.0f * i, 0), {{"repelradius", "300"}}));
	CBaseEntity* enemy = Spawn("npc_bullseye", Vector(700, 0, 32), {{"health", "1000"}});
	made.push_back(enemy);
	host.RunTicks(2);
	antlion->AddEntityRelationship(enemy, 1, 99); // hated, so it stays the enemy
	antlion->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	antlion->SetEnemy(enemy);
	antlion->SetState(NPC_STATE_COMBAT);
	// Argument 1: every think weighs a fresh jump (the move probe's arc), the costliest case;
	// 0: the thinks between two jump tests, which come 1 to 6 s apart.
	const bool freshJump = state.range(0) != 0;
	antlion->m_flJumpTime = freshJump ? 0.0f : 1e9f;
	int jumps = 0;
	for (auto _ : state)
	{
		if (freshJump)
		{
			antlion->m_flJumpTime = 0.0f;
			antlion->m_vecLastJumpAttempt = Vector(-9999, -9999, 0);
		}
		antlion->GatherConditions();
		// The bench's bullseye is never seen, so the gathering forgets it: it is handed back.
		antlion->SetEnemy(enemy, false);
		antlion->PrescheduleThink();
		benchmark::DoNotOptimize(antlion->SelectSchedule());
		// Weighed: either accepted (a new landing point) or put off (a new wait).
		jumps += (antlion->m_flJumpTime != 0.0f || antlion->m_vecLastJumpAttempt.x != -9999.0f) ? 1 : 0;
		benchmark::DoNotOptimize(jumps);
	}
	if (freshJump && jumps == 0)
		state.SkipWithError("the jump was never weighed");
	for (CBaseEntity* entity : made)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_AntlionThinkWithSquadAndRepellants)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_IsSpawnSpotUsable(benchmark::State& state)
{
	BenchTarget(state, "time < 10 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().ClearWorld();
	host.EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1,
								   physprops ? physprops->GetSurfaceIndex("sand") : 0);
	auto* maker = static_cast<CAntlionTemplateMaker*>(CreateEntityByName("npc_antlion_template_maker"));
	int usable = 0;
	for (auto _ : state)
	{
		Vector spot(100, 50, 96);
		usable += maker->IsSpawnSpotUsable(spot, nullptr) ? 1 : 0;
		benchmark::DoNotOptimize(spot);
	}
	if (usable == 0)
		state.SkipWithError("the spot was never usable");
	UTIL_RemoveImmediate(maker);
}
BENCHMARK(BM_IsSpawnSpotUsable)->Unit(benchmark::kNanosecond);
} // namespace
