// A smoke grenade's cloud at full size on the client under the host: one frame's
// update (puffs swapping places, the dynamic lights gathered), simulation, the
// fog it lays on the view and its draw of 216 puffs.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/effects/c_smoke_grenade.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/material_system.h"
#include "platform/host/host_materials.h"

namespace
{
void BM_SmokeGrenadeCloudAtFullSize(benchmark::State& state)
{
	CQvHost* host = ClientBenchHost();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	EndLevelAtExit(host);
	C_ParticleSmokeGrenade* cloud = new C_ParticleSmokeGrenade;
	cloud->InitializeAsClientEntity(nullptr, 0);
	// Far below the office's floor, clear of its boxes, seen from the origin down the -z axis
	// (the identity view): every grid point holds a puff and every puff draws at full strength.
	cloud->SetAbsOrigin(Vector(0.0f, 0.0f, -1000.0f));
	materials->MatrixMode(MATERIAL_VIEW);
	materials->LoadIdentity();
	cloud->m_flSpawnTime = g_engineGlobals->curtime;
	cloud->m_FadeStartTime = 1e6f;
	cloud->m_FadeEndTime = 2e6f;
	cloud->ReceiveStage(1);
	cloud->OnDataChanged(UPDATE_KIND_CREATED);
	for (int second = 0; second < 7; ++second)
		cloud->Update(1.0f);
	CParticleEffectBinding& binding = cloud->ParticleBinding();
	const float dt = 1.0f / 60.0f;
	for (auto _ : state)
	{
		g_engineGlobals->curtime += dt;
		g_engineGlobals->frametime = dt;
		++g_engineGlobals->framecount;
		host->Materials().BeginFrame(g_engineGlobals->framecount);
		cloud->Update(dt);
		binding.SimulateParticles(dt);
		cloud->ClientThink();
		binding.DrawModel(1);
	}
	size_t vertices = 0;
	for (const HostMeshDraw& draw : host->Materials().Draws())
		vertices += draw.vertices.size();
	state.counters["puffs"] = static_cast<double>(binding.GetNumActiveParticles());
	state.counters["quads"] = static_cast<double>(vertices / 4);
	state.counters["radius"] = cloud->m_flCurrentRadius;
	cloud->Release();
	BenchTarget(state, "time < 0.5 ms");
}
BENCHMARK(BM_SmokeGrenadeCloudAtFullSize)->Unit(benchmark::kMicrosecond);
} // namespace
