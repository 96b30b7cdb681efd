// The host's spatial partition under a tick's worth of moving entities.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_target.h"
#include "platform/host/world/host_partition.h"

namespace
{
constexpr int kElements = 1000;

struct Crowd
{
	CHostSpatialPartition partition;
	std::vector<PartitionHandle> handles;
	std::vector<Vector> origins;
	char entities[kElements];

	Crowd()
	{
		uint32_t seed = 7;
		for (int i = 0; i < kElements; ++i)
		{
			seed = seed * 1664525u + 1013904223u;
			float x = static_cast<float>(seed % 8192) - 4096.0f;
			seed = seed * 1664525u + 1013904223u;
			float y = static_cast<float>(seed % 8192) - 4096.0f;
			origins.emplace_back(x, y, 0.0f);
			handles.push_back(partition.CreateHandle(reinterpret_cast<IHandleEntity*>(&entities[i])));
		}
	}
	void MoveAll(float step)
	{
		const Vector mins(-16, -16, 0), maxs(16, 16, 72);
		for (int i = 0; i < kElements; ++i)
		{
			origins[i].x += (i & 1) ? step : -step;
			if (origins[i].x > 4096.0f || origins[i].x < -4096.0f)
				origins[i].x = 0.0f;
			PartitionHandle h = handles[i];
			partition.Remove(h);
			partition.Insert(SPATIAL_SERVER_SOLID_EDICTS | SPATIAL_SERVER_NON_STATIC_EDICTS, h);
			partition.ElementMoved(h, origins[i] + mins, origins[i] + maxs);
		}
	}
};

// Walking speed: most entities stay in the cells they held.
void BM_PartitionMoveWalking(benchmark::State& state)
{
	// A tick's moves of a thousand walkers within 100 us.
	BenchTarget(state, "time < 100 us");
	Crowd crowd;
	for (auto _ : state)
		crowd.MoveAll(4.0f);
	// Time per iteration / 1000 is the cost of one element.
	state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_PartitionMoveWalking)->Unit(benchmark::kMicrosecond);

// Fast movers: every element changes cells every tick.
void BM_PartitionMoveJumping(benchmark::State& state)
{
	// Every entity changing cells: twice the walkers' budget.
	BenchTarget(state, "time < 200 us");
	Crowd crowd;
	for (auto _ : state)
		crowd.MoveAll(300.0f);
	state.SetItemsProcessed(state.iterations() * kElements);
}
BENCHMARK(BM_PartitionMoveJumping)->Unit(benchmark::kMicrosecond);

// A tick's queries after the moves: a 256-unit box around each of 100 entities.
void BM_PartitionBoxQueries(benchmark::State& state)
{
	// Half a microsecond a query.
	BenchTarget(state, "time < 50 us");
	Crowd crowd;
	crowd.MoveAll(0.0f);
	struct Count final : IPartitionEnumerator
	{
		IterationReply EnumElement(IHandleEntity*) override
		{
			++n;
			return ITERATION_CONTINUE;
		}
		int n = 0;
	} count;
	for (auto _ : state)
	{
		for (int i = 0; i < kElements; i += 10)
		{
			Vector o = crowd.origins[i];
			crowd.partition.EnumerateElementsInBox(SPATIAL_SERVER_SOLID_EDICTS, o - Vector(128, 128, 128),
												   o + Vector(128, 128, 128), false, &count);
		}
	}
	benchmark::DoNotOptimize(count.n);
	state.SetItemsProcessed(state.iterations() * (kElements / 10));
}
BENCHMARK(BM_PartitionBoxQueries)->Unit(benchmark::kMicrosecond);
} // namespace
