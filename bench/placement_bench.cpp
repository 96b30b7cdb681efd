// Placement costs with the server linked in-process: absolute reads down a
// hierarchy after its root moved, and moving entities through the spatial
// partition's lazy refresh.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/engine/spatial_partition.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

namespace placement_bench
{
class CPlacementBenchEntity : public CBaseEntity
{
public:
	QV_CLASS(CPlacementBenchEntity, CBaseEntity);
};

constexpr int kEntities = 1000;

CQvHost& Host() { return *BenchHost(); }

CBaseEntity* Box(const Vector& origin)
{
	CBaseEntity* e = CreateEntityByName("placement_bench_entity");
	e->SetSolid(SHAPE_BBOX);
	e->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
	e->SetAbsOrigin(origin);
	return e;
}

struct NullEnumerator : IPartitionEnumerator
{
	IterationReply EnumElement(IHandleEntity*) override { return ITERATION_STOP; }
};

// Move the root of a 4-deep chain, then read the leaf's absolute origin.
void BM_LeafAbsOriginAfterRootMove(benchmark::State& state)
{
	// Every carried or attached entity does this each tick: a thousand within 0.5 ms.
	BenchTarget(state, "time < 500 ns");
	Host();
	CBaseEntity* chain[4];
	for (int i = 0; i < 4; ++i)
	{
		chain[i] = Box(Vector(10.0f * i, 0, 0));
		if (i > 0)
			chain[i]->SetParent(chain[i - 1]);
	}
	float x = 0.0f;
	for (auto _ : state)
	{
		x += 1.0f;
		chain[0]->SetAbsOrigin(Vector(x, 0, 0));
		benchmark::DoNotOptimize(chain[3]->GetAbsOrigin());
	}
	for (int i = 3; i >= 0; --i)
		UTIL_Remove(chain[i]);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_LeafAbsOriginAfterRootMove);

// Move 1,000 solid entities, then one partition query refreshes all their entries.
void BM_Move1000AndRefreshPartition(benchmark::State& state)
{
	// A thousand movers in one tick: their entries refreshed within 200 us.
	BenchTarget(state, "time < 200 us");
	Host();
	std::vector<CBaseEntity*> entities(kEntities);
	for (int i = 0; i < kEntities; ++i)
		entities[i] = Box(Vector(float(i % 40) * 32.0f, float(i / 40) * 32.0f, 0));
	NullEnumerator enumerator;
	partition->EnumerateElementsAtPoint(SPATIAL_SERVER_SOLID_EDICTS, Vector(0, 0, 0), false, &enumerator);
	float dz = 0.0f;
	for (auto _ : state)
	{
		dz = dz > 100.0f ? 0.0f : dz + 1.0f;
		for (int i = 0; i < kEntities; ++i)
			entities[i]->SetAbsOrigin(Vector(float(i % 40) * 32.0f, float(i / 40) * 32.0f, dz));
		partition->EnumerateElementsAtPoint(SPATIAL_SERVER_SOLID_EDICTS, Vector(0, 0, 0), false, &enumerator);
	}
	state.counters["us_per_entity"] = benchmark::Counter(static_cast<double>(state.iterations()) * kEntities * 1e-6,
														 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	for (CBaseEntity* e : entities)
		UTIL_Remove(e);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_Move1000AndRefreshPartition)->Unit(benchmark::kMicrosecond);
} // namespace placement_bench

QV_ENTITY_FACTORY(placement_bench_entity, placement_bench::CPlacementBenchEntity);
