// Beams and visibility on the client under the host: a frame's update and draw
// of a full pool of 128 noisy beams, and 256 sources asking how much of them
// one view sees (the requests, the view's proxies and the scene's end).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/effects/pixelvisibility.h"
#include "client/effects/viewrenderbeams.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"

namespace
{
// High above the office, where nothing of its world stands.
const Vector kEye(0.0f, 0.0f, 6000.0f);

// Moves the clock and the frame count on before BeginFrame, which needs the new number. The host's
// record of draws starts over there, so it holds one frame's draws at a time.
void NextFrame(CQvHost& host, float dt)
{
	g_engineGlobals->curtime += dt;
	g_engineGlobals->frametime = dt;
	++g_engineGlobals->framecount;
	host.Materials().BeginFrame(g_engineGlobals->framecount);
}

void BM_UpdateAndDraw128NoisyBeams(benchmark::State& state)
{
	CQvHost* host = ClientBenchHost();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	// Beams left from an earlier run would take up places in the pool that the 128 below are meant
	// to fill.
	beams->ClearBeams();
	const int model = host->Engine().PrecacheModel("sprites/laserbeam.vmt", false);
	std::vector<Beam_t*> pool;
	for (int i = 0; i < 128; ++i)
	{
		BeamInfo_t info;
		info.modelIndex = model;
		info.renderable = false;
		// Upright beams 200 units long, 400 in front of the eye and 5 apart: y runs from -320 for
		// the first to 315 for the last.
		info.start = kEye + Vector(400.0f, -320.0f + 5.0f * static_cast<float>(i), -100.0f);
		info.end = info.start + Vector(0.0f, 0.0f, 200.0f);
		info.amplitude = 2.0f;
		info.width = info.endWidth = 2.0f;
		info.brightness = 255.0f;
		info.red = info.green = info.blue = 200.0f;
		// The clock advances on every pass while the loop keeps raw beam pointers, so no beam may
		// run out of life during the run.
		info.flags = FBEAM_FOREVER;
		pool.push_back(beams->CreateBeamPoints(info));
	}
	BeginCurrentView(VIEW_ID_MAIN, kEye, QAngle());
	for (auto _ : state)
	{
		NextFrame(*host, 1.0f / 60.0f);
		beams->UpdateTempEntBeams();
		for (Beam_t* beam : pool)
			beams->DrawBeam(beam);
	}
	EndCurrentView();
	// Counts the draws of the last frame only, not of the whole run.
	state.counters["draws"] = static_cast<double>(host->Materials().Draws().size());
	beams->ClearBeams();
	BenchTarget(state, "time < 1 ms");
}
BENCHMARK(BM_UpdateAndDraw128NoisyBeams)->Unit(benchmark::kMicrosecond);

void BM_256VisibilityRequestsInOneView(benchmark::State& state)
{
	CQvHost* host = ClientBenchHost();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	// Handles start at 0 and outlive the passes, so each source comes back with its own handle in
	// the next frame.
	std::vector<PixelVisHandle> handles(256, 0);
	std::vector<PixelVisQueryParams> params(256);
	// A 16 by 16 grid facing the eye: the remainder picks the column and the quotient the row, so
	// source 17 sits at y -280, z -140 from the eye.
	for (int i = 0; i < 256; ++i)
		params[static_cast<size_t>(i)].Init(
			kEye + Vector(500.0f, -320.0f + 40.0f * static_cast<float>(i % 16), -160.0f + 20.0f * static_cast<float>(i / 16)),
			4.0f);
	float seen = 0.0f;
	for (auto _ : state)
	{
		NextFrame(*host, 1.0f / 60.0f);
		BeginCurrentView(VIEW_ID_MAIN, kEye, QAngle());
		for (size_t i = 0; i < params.size(); ++i)
			seen += PixelVis_FractionVisible(params[i], &handles[i]);
		// The requests are closed while their view is still current; the scene ends last, after
		// the view.
		PixelVis_EndView();
		EndCurrentView();
		PixelVis_EndScene();
	}
	benchmark::DoNotOptimize(seen);
	BenchTarget(state, "time < 200 us");
}
BENCHMARK(BM_256VisibilityRequestsInOneView)->Unit(benchmark::kMicrosecond);
} // namespace

