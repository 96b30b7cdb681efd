// Entity core costs with the server linked in-process: creating and removing
// entities through the factory and the delete list, and one tick of thinkers.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

namespace entity_bench
{
class CBenchEntity : public CBaseEntity
{
public:
	QV_CLASS(CBenchEntity, CBaseEntity);
	void TrivialThink() { SetNextThink(g_engineGlobals->curtime + g_engineGlobals->interval_per_tick); }
};

constexpr int kEntities = 1000;

CQvHost& Host() { return *BenchHost(); }

void ReportPerEntity(benchmark::State& state)
{
	state.counters["us_per_entity"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEntities * 1e-6,
														 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_CreateAndRemove1000(benchmark::State& state)
{
	// A level's thousand entities made and let go in a millisecond of its load.
	BenchTarget(state, "time < 1 ms");
	Host();
	std::vector<CBaseEntity*> entities(kEntities);
	for (auto _ : state)
	{
		for (int i = 0; i < kEntities; ++i)
			entities[i] = CreateEntityByName("bench_entity");
		for (int i = 0; i < kEntities; ++i)
			UTIL_Remove(entities[i]);
		gEntList.CleanupDeleteList();
	}
	ReportPerEntity(state);
}
BENCHMARK(BM_CreateAndRemove1000)->Unit(benchmark::kMicrosecond);

void BM_ThinkTick1000(benchmark::State& state)
{
	// Running a thousand thinks, each doing nothing, takes at most 1 % of the 15 ms tick.
	BenchTarget(state, "time < 150 us");
	CQvHost& host = Host();
	std::vector<CBaseEntity*> entities(kEntities);
	for (int i = 0; i < kEntities; ++i)
	{
		CBenchEntity* entity = static_cast<CBenchEntity*>(CreateEntityByName("bench_entity"));
		entity->SetThink(&CBenchEntity::TrivialThink);
		entity->SetNextThink(g_engineGlobals->curtime + g_engineGlobals->interval_per_tick);
		entities[i] = entity;
	}
	for (auto _ : state)
		host.RunTicks(1);
	ReportPerEntity(state);
	for (CBaseEntity* entity : entities)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_ThinkTick1000)->Unit(benchmark::kMicrosecond);
} // namespace entity_bench

QV_ENTITY_FACTORY(bench_entity, entity_bench::CBenchEntity);
