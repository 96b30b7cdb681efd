// Weather on the client with the client linked in-process, on the weather sample's
// courtyard: one frame of rain at full density around the player, simulated and drawn.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "brodel1/convar/convar.h"
#include "client/effects/c_precipitation.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_materials.h"

extern ConVar r_raindensity;
extern ConVar cl_windspeed;

namespace client_weather_bench
{
CQvHost* Host()
{
	static CQvHost* host = []
	{
		CQvHost* h = ClientBenchHostOn("weather_demo", 1);
		EndLevelAtExit(h);
		return h;
	}();
	return host;
}

enum RainPart
{
	SIMULATE_AND_DRAW,
	SIMULATE_ONLY,
};

// The courtyard's rain at the most drops a square unit the client allows (0.01 a second), run at
// 60 frames a second until as many drops land as start; then each iteration is one frame: the
// new drops, every drop's step and the whole batch of streaks drawn into the main view.
void RainFrame(benchmark::State& state, RainPart part)
{
	if (!Host())
	{
		state.SkipWithError("no host");
		return;
	}
	const std::string density = r_raindensity.GetString(), wind = cl_windspeed.GetString();
	r_raindensity.SetValueString("0.01");
	cl_windspeed.SetValueString("40");
	auto* rain = new CClient_Precipitation;
	rain->CollisionProp()->m_vecMins = Vector(-1024, -1024, 0);
	rain->CollisionProp()->m_vecMaxs = Vector(1024, 1024, 512);
	CHostMaterialSystem& materials = Host()->Materials();
	const float dt = 1.0f / 60.0f;
	g_engineGlobals->frametime = dt;
	const Vector eye(0, 0, 64);
	SetMainViewOrigin(eye);
	BeginCurrentView(VIEW_ID_MAIN, eye, QAngle(0, 0, 0));
	for (int frame = 0; frame < 120; ++frame)
	{
		g_engineGlobals->curtime += dt;
		rain->Simulate(dt);
	}
	int frame = 0;
	for (auto _ : state)
	{
		g_engineGlobals->curtime += dt;
		materials.BeginFrame(++frame);
		rain->Simulate(dt);
		if (part != SIMULATE_ONLY)
			rain->Render();
	}
	state.counters["drops"] = static_cast<double>(rain->DropCount());
	EndCurrentView();
	delete rain;
	r_raindensity.SetValueString(density.c_str());
	cl_windspeed.SetValueString(wind.c_str());
}

void BM_RainFullDensityFrame(benchmark::State& state)
{
	RainFrame(state, SIMULATE_AND_DRAW);
	BenchTarget(state, "time < 1 ms");
}
BENCHMARK(BM_RainFullDensityFrame)->Unit(benchmark::kMicrosecond);

// The same frame without the draw: the new drops and every drop's step.
void BM_RainFullDensitySimulate(benchmark::State& state)
{
	RainFrame(state, SIMULATE_ONLY);
	// Half of the whole frame's millisecond; the draw has the other half.
	BenchTarget(state, "time < 0.5 ms", {}, "the frame without its draw");
}
BENCHMARK(BM_RainFullDensitySimulate)->Unit(benchmark::kMicrosecond);
} // namespace client_weather_bench
