// The headcrab canister's flight: the closed-form path evaluated at 10,000
// times across both phases, as the client does for each drawn frame's trail.
#include <benchmark/benchmark.h>

#include "bench/bench_target.h"
#include "brodel1/math/mathlib.h"
#include "shared/gameplay/env_headcrabcanister_shared.h"

namespace
{
void BM_CanisterPathAt10000Times(benchmark::State& state)
{
	BenchTarget(state, "time < 1 ms");
	CEnvHeadcrabCanisterShared flight;
	flight.m_flFlightSpeed = 500.0f;
	flight.m_flFlightTime = 8.0f;
	flight.m_flLaunchHeight = 2000.0f;
	Vector direction(3.0f, 1.0f, -1.0f);
	NormalizeVector(direction);
	const Vector impact(100.0f, 50.0f, 0.0f);
	flight.InitInSkybox(0.0f, impact - direction * 1500.0f, QAngle(18.0f, 18.0f, 0.0f), direction, impact,
						Vector(-3000.0f, 200.0f, 500.0f), 16.0f);
	for (auto _ : state)
	{
		Vector position;
		QAngle angles;
		for (int i = 0; i < 10000; ++i)
		{
			const float t = i * (8.0f / 10000.0f);
			// The world phase takes over at its entry time, as the entity does.
			flight.m_bInSkybox = t < flight.GetEnterWorldTime();
			flight.GetPositionAtTime(t, position, angles);
			benchmark::DoNotOptimize(position);
			benchmark::DoNotOptimize(angles);
		}
	}
}
BENCHMARK(BM_CanisterPathAt10000Times)->Unit(benchmark::kMicrosecond);
} // namespace
