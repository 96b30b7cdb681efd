// The base game's creatures on the client: the strider's think over a model of
// twenty hitboxes, one draw of the gunship's charged cannon, and the start of a
// pulse-rifle explosion among 128 faces of the world.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "client/effects/particlemgr.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_ar2explosion.h"
#include "client/gameplay/c_combinegunship.h"
#include "client/gameplay/c_strider.h"
#include "client/view/viewrender_state.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"

namespace
{
CQvHost* CreaturesHost()
{
	static CQvHost* host = []
	{
		CQvHost* made = ClientBenchHostOn("tempents_demo", 10);
		if (made)
		{
			HostFileSystem().AddSearchPath(
				(std::string(QV_DEFAULT_SOURCE_DIR) + "/client/gameplay/testdata/game").c_str(), "GAME", true);
			EndLevelAtExit(made);
		}
		return made;
	}();
	return host;
}

// Each think is a new frame: the bones are stale, and the clock moves on a tick, so the hitbox
// bone cache (good for 0.1 s) is refreshed every seventh think, as at 66 frames a second.
void BM_StriderThinkWith20Hitboxes(benchmark::State& state)
{
	BenchTarget(state, "time < 10 us");
	CQvHost* host = CreaturesHost();
	if (!host)
	{
		state.SkipWithError("no host");
		return;
	}
	host->Engine().PrecacheModel("models/tests/strider20.mdl", true);
	auto* strider = new C_Strider;
	strider->InitializeAsClientEntity(nullptr, 0);
	if (!strider->SetModel("models/tests/strider20.mdl"))
	{
		state.SkipWithError("no strider20 model");
		strider->Release();
		return;
	}
	strider->SetAbsOrigin(Vector(0, 0, 300));
	strider->SetSequence(0);
	const float start = g_engineGlobals->curtime;
	for (auto _ : state)
	{
		g_engineGlobals->curtime += 0.015f;
		strider->InvalidateBoneCache();
		strider->ClientThink();
		benchmark::DoNotOptimize(strider->m_vecRenderMaxs);
	}
	g_engineGlobals->curtime = start;
	state.counters["height"] = strider->m_vecRenderMaxs.z - strider->m_vecRenderMins.z;
	strider->Release();
}
BENCHMARK(BM_StriderThinkWith20Hitboxes)->Unit(benchmark::kMicrosecond);

// The cannon held at full charge (3.0 s): the beam, the flash and the light each draw.
void BM_OneGunshipCannonDraw(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost* host = CreaturesHost();
	if (!host)
	{
		state.SkipWithError("no host");
		return;
	}
	auto* gunship = new C_CombineGunship;
	gunship->InitializeAsClientEntity(nullptr, 0);
	uint8_t bytes[32];
	CBitBufferWriter out(bytes, sizeof(bytes));
	out.WriteByte(2);
	out.WriteBitVec3Coord(Vector(150, 0, 64));
	CBitBufferReader in(bytes, out.GetNumBytesWritten());
	gunship->ReceiveMessage(gunship->GetClientClass()->m_ClassID, in);
	C_GunshipFX& fx = gunship->m_cannonFX;
	fx.m_vecTargetPosition = Vector(150, 100, 0);
	fx.SetTime(3.0f);
	const float savedFrameTime = g_engineGlobals->frametime;
	g_engineGlobals->frametime = 0.015f;
	int frame = 0;
	BeginCurrentView(VIEW_ID_MAIN, Vector(0, 0, 64), QAngle(0, 0, 0));
	for (auto _ : state)
	{
		// The host's material system keeps the frame's draws: a new frame each draw.
		host->Materials().BeginFrame(++frame);
		benchmark::DoNotOptimize(fx.DrawModel(0));
	}
	EndCurrentView();
	g_engineGlobals->frametime = savedFrameTime;
	state.counters["active"] = fx.m_bActive ? 1 : 0;
	gunship->Release();
}
BENCHMARK(BM_OneGunshipCannonDraw)->Unit(benchmark::kMicrosecond);

// Twenty-two crates in a ring 150 units around the blast, high above the level: 132 faces
// reach into its sphere, of which the engine answers 128.
void BM_AR2ExplosionStartAmong128Surfaces(benchmark::State& state)
{
	BenchTarget(state, "time < 2 ms");
	CQvHost* host = CreaturesHost();
	if (!host)
	{
		state.SkipWithError("no host");
		return;
	}
	const Vector centre(0, 0, 4000);
	for (int i = 0; i < 22; ++i)
	{
		const float angle = 6.2831853f * static_cast<float>(i) / 22.0f;
		const Vector at = centre + Vector(150.0f * std::cos(angle), 150.0f * std::sin(angle), 0.0f);
		AddWorldBoxOnce(host->EngineTrace(), at - Vector(12, 12, 12), at + Vector(12, 12, 12), 1);
	}
	WorldSurfaceInfo faces[128];
	state.counters["surfaces"] = engine->GetIntersectingSurfaces(centre, 240.0f, true, faces, 128);
	int surfaceParticles = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		auto* blast = new C_AR2Explosion;
		blast->InitializeAsClientEntity(nullptr, 0);
		blast->SetAbsOrigin(centre);
		state.ResumeTiming();
		blast->Start(&g_ParticleMgr, nullptr);
		state.PauseTiming();
		surfaceParticles = blast->m_nSurfaceParticles;
		blast->Release();
		state.ResumeTiming();
	}
	state.counters["surface_puffs"] = surfaceParticles;
}
BENCHMARK(BM_AR2ExplosionStartAmong128Surfaces)->Unit(benchmark::kMicrosecond);
} // namespace
