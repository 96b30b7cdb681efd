// What the level's look and sound cost a tick: modulated ambient sounds ramping
// and wobbling, and switchable lights fading, with the server linked in-process.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/host_services.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/world/ambient_generic.h"
#include "server/world/lights.h"

namespace presentation_bench
{
CQvHost& Host() { return *BenchHost(); }

// 100 looping sounds that spin up, fade in and wobble (presets 10, 19, 25 and 27 in
// turn): one tick runs every sound's modulation think once.
void BM_RampThink100AmbientSounds(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	Host();
	SetDeveloperLevel(0);
	const char* presets[] = {"10", "19", "25", "27"};
	std::vector<CBaseEntity*> sounds;
	for (int i = 0; i < 100; ++i)
		sounds.push_back(BenchSpawn("ambient_generic", {{"message", "Office.MachineHum"},
												   {"preset", presets[i % 4]},
												   {"health", "10"},
												   {"radius", "800"}}));
	CHostEngineServer& engine = Host().Engine();
	for (auto _ : state)
	{
		for (CBaseEntity* sound : sounds)
			static_cast<CAmbientGeneric*>(sound)->RampThink();
		state.PauseTiming();
		engine.m_ambientMessages.clear();
		Host().EngineSound().m_log.clear();
		// Keeps every sound modulating: a finished ramp starts again.
		for (CBaseEntity* sound : sounds)
		{
			auto* ambient = static_cast<CAmbientGeneric*>(sound);
			if (!ambient->Modulation().spinup && !ambient->Modulation().lfotype)
				ambient->InitModulationParms();
		}
		state.ResumeTiming();
	}
	state.counters["sounds_per_s"] =
		benchmark::Counter(static_cast<double>(state.iterations()) * 100.0, benchmark::Counter::kIsRate);
	BenchRemoveAll(sounds);
}
BENCHMARK(BM_RampThink100AmbientSounds)->Unit(benchmark::kMicrosecond);

// 64 lights on styles 32..95 fading from "a" to "z" at once: one tick steps every fade.
void BM_SixtyFourLightsFading(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	Host();
	SetDeveloperLevel(0);
	std::vector<CBaseEntity*> lights;
	for (int i = 0; i < 64; ++i)
	{
		const std::string style = std::to_string(32 + i);
		const std::string name = "lamp" + std::to_string(i);
		lights.push_back(BenchSpawn("light", {{"targetname", name.c_str()}, {"style", style.c_str()}, {"pattern", "a"}}));
	}
	CHostEngineServer& engine = Host().Engine();
	variant_t target;
	target.SetString(AllocPooledString("zzyzxy"));
	auto restart = [&]
	{
		for (CBaseEntity* light : lights)
		{
			static_cast<CLight*>(light)->KeyValue("pattern", "a");
			light->AcceptInput("FadeToPattern", nullptr, nullptr, target, 0);
		}
	};
	restart();
	int steps = 0;
	for (auto _ : state)
	{
		for (CBaseEntity* light : lights)
			static_cast<CLight*>(light)->FadeThink();
		if (++steps == 25)
		{
			state.PauseTiming();
			engine.m_lightStyleLog.clear();
			restart();
			steps = 0;
			state.ResumeTiming();
		}
	}
	state.counters["lights_per_s"] =
		benchmark::Counter(static_cast<double>(state.iterations()) * 64.0, benchmark::Counter::kIsRate);
	BenchRemoveAll(lights);
}
BENCHMARK(BM_SixtyFourLightsFading)->Unit(benchmark::kMicrosecond);
} // namespace presentation_bench


