// The wind: one tick's step of the simulation both libraries run, gusts and
// calms coming and going as time runs on.
#include <benchmark/benchmark.h>

#include "bench/bench_target.h"
#include "shared/effects/env_wind_shared.h"

namespace
{
CEnvWindShared BenchWind()
{
	CEnvWindShared wind;
	wind.SetMinWind(20);
	wind.SetMaxWind(60);
	wind.SetMinGust(100);
	wind.SetMaxGust(250);
	wind.SetMinGustDelay(3.0f);
	wind.SetMaxGustDelay(5.0f);
	wind.SetGustDirChange(30);
	wind.Init(1, 5, 0.0f, 45, 0.0f);
	return wind;
}

void BM_WindStep(benchmark::State& state)
{
	BenchTarget(state, "time < 200 ns");
	CEnvWindShared wind = BenchWind();
	float time = 0.0f;
	for (auto _ : state)
	{
		time += 0.015f;
		// Starts over before float time grows coarse.
		if (time > 1000.0f)
		{
			state.PauseTiming();
			time = 0.015f;
			wind = BenchWind();
			state.ResumeTiming();
		}
		benchmark::DoNotOptimize(wind.WindThinkAt(time, time));
	}
}
BENCHMARK(BM_WindStep)->Unit(benchmark::kNanosecond);
} // namespace
