// Creatures with the server linked in-process: one zombie think that searches
// 100 loose props for one to swat at its enemy, and the headcrab's leap velocity.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/npc_creatures/npc_headcrab.h"
#include "server/npc_creatures/npc_zombie.h"

namespace
{
// Open ground far from the office.
const Vector kGround(6000, 0, 0);

CBaseEntity* Spawned(const char* className, const Vector& origin, const char* model = nullptr)
{
	CBaseEntity* entity = CreateEntityByName(className);
	if (model)
		entity->KeyValue("model", model);
	entity->SetAbsOrigin(origin);
	DispatchSpawn(entity);
	entity->Activate();
	return entity;
}

// The zombie faces its enemy 200 units away across a field of 100 crates in a 10 x 10 grid; each think
// runs its condition gathering with a fresh swat search.
void BM_ZombieThinkWithSwatSearchAmong100Props(benchmark::State& state)
{
	BenchTarget(state, "time < 30 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().AddWorldBox(kGround - Vector(1024, 1024, 16), kGround + Vector(1024, 1024, 0), 1);
	std::vector<CBaseEntity*> made;
	for (int i = 0; i < 100; ++i)
		made.push_back(Spawned("prop_physics", kGround + Vector(40.0f + 36.0f * (i % 10), -180.0f + 36.0f * (i / 10), 0),
							   "models/props/crate.mdl"));
	auto* zombie = static_cast<CZombie*>(Spawned("npc_zombie", kGround));
	CBaseEntity* enemy = Spawned("monster_generic", kGround + Vector(200, 0, 0), "models/npc_sample.mdl");
	made.push_back(zombie);
	made.push_back(enemy);
	host.RunTicks(2);
	zombie->SetEnemy(enemy);
	zombie->SetState(NPC_STATE_COMBAT);
	for (auto _ : state)
	{
		zombie->m_hPhysicsEnt = nullptr;
		zombie->m_flNextSwatScan = 0.0f;
		zombie->GatherConditions();
		benchmark::DoNotOptimize(zombie->m_hPhysicsEnt.Get());
	}
	state.counters["found"] = zombie->m_hPhysicsEnt.Get() ? 1 : 0;
	for (CBaseEntity* entity : made)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_ZombieThinkWithSwatSearchAmong100Props)->Unit(benchmark::kMicrosecond);

void BM_HeadcrabJumpAttackVelocity(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	Vector target(100.0f, 20.0f, 10.0f);
	for (auto _ : state)
	{
		target.x += 0.001f;
		benchmark::DoNotOptimize(HeadcrabLeapVelocity(Vector(0, 0, 0), target, 600.0f, false));
	}
}
BENCHMARK(BM_HeadcrabJumpAttackVelocity)->Unit(benchmark::kNanosecond);
} // namespace
