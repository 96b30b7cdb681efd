// Math and collision hot paths: items per second is the figure to read.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bench/bench_target.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"

namespace
{
constexpr int kCount = 1024;

struct Inputs
{
	std::vector<Vector> points, deltas, mins, maxs;
	std::vector<Quaternion> quats;
	std::vector<QAngle> angles;
	Inputs()
	{
		std::mt19937 rng(7);
		std::uniform_real_distribution<float> u(-10.0f, 10.0f);
		for (int i = 0; i < kCount; ++i)
		{
			points.emplace_back(u(rng), u(rng), u(rng));
			deltas.emplace_back(u(rng) * 2, u(rng) * 2, u(rng) * 2);
			Vector lo(u(rng), u(rng), u(rng));
			mins.push_back(lo);
			maxs.push_back(lo + Vector(std::abs(u(rng)), std::abs(u(rng)), std::abs(u(rng))) * 0.3f);
			QAngle a(u(rng) * 8, u(rng) * 18, u(rng) * 18);
			angles.push_back(a);
			Quaternion q;
			AnglesToQuaternion(a, q);
			quats.push_back(q);
		}
	}
};

const Inputs& Data()
{
	static Inputs inputs;
	return inputs;
}

// Targets per item: what a tick or frame asks of each in the thousands.
void BM_TransformPoint3x4(benchmark::State& state)
{
	// 10 ns a point: a frame's 100,000 bone and vertex points within a millisecond.
	BenchTarget(state, "items_per_second >= 1e8");
	const Inputs& d = Data();
	Matrix3x4 m;
	AnglesToMatrixWithPosition(QAngle(10, 20, 30), Vector(1, 2, 3), m);
	Vector out;
	for (auto _ : state)
	{
		for (int i = 0; i < kCount; ++i)
		{
			MatrixTransformPoint(d.points[i], m, out);
			benchmark::DoNotOptimize(out);
		}
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TransformPoint3x4);

void BM_QuaternionSlerp(benchmark::State& state)
{
	// 40 ns: the whole budget of one bone of one layer when fifteen layers blend in 40 us.
	BenchTarget(state, "items_per_second >= 2.5e7");
	const Inputs& d = Data();
	Quaternion out;
	for (auto _ : state)
	{
		for (int i = 0; i < kCount; ++i)
		{
			QuaternionSlerp(d.quats[i], d.quats[(i + 1) & (kCount - 1)], 0.3f, out);
			benchmark::DoNotOptimize(out);
		}
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_QuaternionSlerp);

void BM_RayBox(benchmark::State& state)
{
	// 10 ns: a tick's 100,000 candidate boxes of its traces within a millisecond.
	BenchTarget(state, "items_per_second >= 1e8");
	const Inputs& d = Data();
	int hits = 0;
	for (auto _ : state)
	{
		for (int i = 0; i < kCount; ++i)
			hits += IsBoxHitBySegment(d.mins[i], d.maxs[i], d.points[i], d.deltas[i], 0.0f);
		benchmark::DoNotOptimize(hits);
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_RayBox);

void BM_TraceSegmentAgainstBox(benchmark::State& state)
{
	// 20 ns: the clip that follows a hit, for a tick's tens of thousands.
	BenchTarget(state, "items_per_second >= 5e7");
	const Inputs& d = Data();
	TraceResult tr;
	for (auto _ : state)
	{
		for (int i = 0; i < kCount; ++i)
		{
			TraceSegmentAgainstBox(d.points[i], d.deltas[i], d.mins[i], d.maxs[i], 0.0f, tr);
			benchmark::DoNotOptimize(tr);
		}
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_TraceSegmentAgainstBox);

void BM_BoxBoxAxisAligned(benchmark::State& state)
{
	// 5 ns: a broad phase's pair tests of 2,000 bodies (about 100,000) within half a millisecond.
	BenchTarget(state, "items_per_second >= 2e8");
	const Inputs& d = Data();
	int hits = 0;
	for (auto _ : state)
	{
		for (int i = 0; i < kCount; ++i)
		{
			int j = (i + 1) & (kCount - 1);
			hits += BoxesOverlap(d.mins[i], d.maxs[i], d.mins[j], d.maxs[j]);
		}
		benchmark::DoNotOptimize(hits);
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BoxBoxAxisAligned);

void BM_BoxBoxOriented(benchmark::State& state)
{
	// 500 ns: the 2,000 pairs that pass the broad phase within a millisecond.
	BenchTarget(state, "items_per_second >= 2e6");
	const Inputs& d = Data();
	int hits = 0;
	for (auto _ : state)
	{
		for (int i = 0; i < kCount; ++i)
		{
			int j = (i + 1) & (kCount - 1);
			hits += OBBsOverlap(d.points[i], d.angles[i], d.mins[i] - d.points[i],
								d.maxs[i] - d.points[i] + Vector(1, 1, 1), d.points[j], d.angles[j],
								d.mins[j] - d.points[j], d.maxs[j] - d.points[j] + Vector(1, 1, 1), 0.0f);
		}
		benchmark::DoNotOptimize(hits);
	}
	state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_BoxBoxOriented);
} // namespace
