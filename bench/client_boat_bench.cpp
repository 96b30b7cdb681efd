// The seats and the boat on the client: the driver's view during an enter blend,
// and one draw of the airboat's water (spray along both floats, a splash stream
// and a full wake strip), on the jeep sample's road.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/effects/particles_simple.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_prop_airboat.h"
#include "client/gameplay/vehicle_view.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"

namespace
{
CQvHost* BoatHost()
{
	static CQvHost* host = []
	{
		CQvHost* made = ClientBenchHostOn("jeep_demo", 10);
		EndLevelAtExit(made);
		return made;
	}();
	return host;
}

C_PropAirboat* NewBoat()
{
	BoatHost()->Engine().PrecacheModel("models/airboat.mdl", true);
	auto* boat = new C_PropAirboat;
	boat->InitializeAsClientEntity(nullptr, 0);
	boat->SetModel("models/airboat.mdl");
	boat->SetAbsOrigin(Vector(0, 0, 40));
	boat->SetAbsAngles(QAngle(0, 90, 0));
	return boat;
}

void BM_DriverViewDuringEnterBlend(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	if (!BoatHost())
	{
		state.SkipWithError("no host");
		return;
	}
	C_PropAirboat* boat = NewBoat();
	ViewSmoothingData_t& data = boat->m_ViewSmoothingData;
	const float savedFrame = g_engineGlobals->frametime;
	g_engineGlobals->frametime = 0.001f; // a hundred frames a blend of the 0.1 s enter sequence
	int blends = 0;
	for (auto _ : state)
	{
		if (!data.bRunningEnterExit)
		{
			data.bWasRunningAnim = false; // the next call starts the blend over
			++blends;
		}
		QAngle eyes(0, 90, 0);
		Vector origin;
		ComputeVehicleDriverView(nullptr, &origin, &eyes, true, false, Vector(), data, nullptr);
		benchmark::DoNotOptimize(origin);
		benchmark::DoNotOptimize(eyes);
	}
	state.counters["blends"] = static_cast<double>(blends);
	g_engineGlobals->frametime = savedFrame;
	boat->Release();
}
BENCHMARK(BM_DriverViewDuringEnterBlend)->Unit(benchmark::kMicrosecond);

void BM_OneAirboatWaterDraw(benchmark::State& state)
{
	BenchTarget(state, "time < 30 us");
	CQvHost* host = BoatHost();
	C_BasePlayer* driver = host ? C_BasePlayer::GetLocalPlayer() : nullptr;
	if (!driver)
	{
		state.SkipWithError("no host");
		return;
	}
	C_PropAirboat* boat = NewBoat();
	boat->m_hPlayer = driver->GetRefEHandle();
	boat->SetWaterLevel(1);
	boat->m_nExactWaterLevel = 10;
	boat->m_vecPhysVelocity = Vector(-120, 400, 0); // fast and sliding: spray, splashes and a wide wake
	boat->m_nWakeCount = C_PropAirboat::kMaxWakePoints;
	const float now = g_engineGlobals->curtime;
	for (int i = 0; i < C_PropAirboat::kMaxWakePoints; ++i)
		boat->m_WakePoints[i] = {Vector(0, -300.0f + 18.0f * static_cast<float>(i), 12), now + 0.03f * static_cast<float>(i),
								 0.1f * static_cast<float>(i), 4.0f};
	const float savedFrame = g_engineGlobals->frametime;
	g_engineGlobals->frametime = 1.0f / 60.0f; // one splash a draw
	CHostMaterialSystem& materials = host->Materials();
	int frame = materials.Frame();
	int draws = 0;
	for (auto _ : state)
	{
		materials.BeginFrame(++frame); // the record of draws starts over each frame, as in a run
		boat->DrawWaterEffects();
		benchmark::ClobberMemory();
		if (++draws % 256 == 0)
		{
			// The particle system would have let the splashes go long since.
			state.PauseTiming();
			CEZParticleInit::LevelShutdownPreEntity();
			g_ParticleMgr.RemoveAllEffects();
			CEZParticleInit::LevelInitPreEntity();
			state.ResumeTiming();
		}
	}
	state.counters["draws"] = static_cast<double>(materials.Draws().size());
	g_engineGlobals->frametime = savedFrame;
	boat->m_hPlayer.Term();
	boat->Release();
}
BENCHMARK(BM_OneAirboatWaterDraw)->Unit(benchmark::kMicrosecond);
} // namespace
