// Energy effects on the client: midpoint noise for one beam (128 entries), one
// draw of an energy ball in flight, and one pulse-rifle ball explosion effect, on
// the energy-core courtyard.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/clientsideeffects.h"
#include "client/gameplay/c_prop_combine_ball.h"
#include "client/view/midpointnoise.h"
#include "client/view/viewrender_state.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"
#include "shared/effects/effect_data.h"

namespace
{
CQvHost* EnergyHost()
{
	static CQvHost* host = []
	{
		CQvHost* made = ClientBenchHostOn("energycore_demo", 10);
		EndLevelAtExit(made);
		return made;
	}();
	return host;
}

void BM_MidpointNoise128(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	if (!EnergyHost())
	{
		state.SkipWithError("no host");
		return;
	}
	float noise[129] = {};
	for (auto _ : state)
	{
		FillMidpointNoise(noise, 128, 1.0f);
		benchmark::DoNotOptimize(noise);
	}
}
BENCHMARK(BM_MidpointNoise128)->Unit(benchmark::kMicrosecond);

void BM_OneEnergyBallDraw(benchmark::State& state)
{
	BenchTarget(state, "time < 3 us");
	if (!EnergyHost())
	{
		state.SkipWithError("no host");
		return;
	}
	auto* ball = new C_PropCombineBall;
	ball->InitializeAsClientEntity(nullptr, 0);
	ball->SetAbsOrigin(Vector(200, 0, 64));
	ball->m_bEmit = true;
	ball->m_bLaunched = true;
	ball->m_flRadius = 8.0f;
	ball->OnDataChanged(UPDATE_KIND_CREATED);
	BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 64), QAngle(0, 0, 0));
	CHostMaterialSystem& materials = EnergyHost()->Materials();
	int frame = materials.Frame();
	float x = 200.0f;
	for (auto _ : state)
	{
		materials.BeginFrame(++frame); // the record of draws starts over each frame, as in a run
		// Moving 10 units a draw: the whole blur trail is drawn.
		x += 10.0f;
		ball->SetAbsOrigin(Vector(x, 0, 64));
		benchmark::DoNotOptimize(ball->DrawModel(1));
	}
	EndCurrentView();
	ball->Release();
}
BENCHMARK(BM_OneEnergyBallDraw)->Unit(benchmark::kMicrosecond);

void BM_OneAR2ExplosionCallback(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	if (!EnergyHost())
	{
		state.SkipWithError("no host");
		return;
	}
	CEffectData data;
	data.m_vOrigin = Vector(0, 0, 1);
	data.m_vNormal = Vector(0, 0, 1);
	data.m_flRadius = 64.0f;
	for (auto _ : state)
	{
		DispatchEffectToCallback("AR2Explosion", data);
		state.PauseTiming();
		g_pEffectsList->Flush();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_OneAR2ExplosionCallback)->Unit(benchmark::kMicrosecond);
} // namespace
