// Effects by name and streaks on the client: 1,000 dispatches by name (half of
// them to a name nobody registered, the whole registry walked), and one frame's
// flight and drawing of 500 live spark streaks into the host's material system.
#include <benchmark/benchmark.h>

#include "bench/bench_random.h"
#include "bench/bench_target.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_sparks.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/random.h"
#include "platform/host/host_materials.h"

namespace
{
int g_quietCalls = 0;
void BenchQuietCallback(const CEffectData&) { ++g_quietCalls; }
QV_CLIENT_EFFECT("BenchQuiet", BenchQuietCallback);

void BM_1000NamedDispatches(benchmark::State& state)
{
	const char* const names[4] = {"BenchQuiet", "benchquiet", "NoSuchEffect", "BENCHQUIET"};
	CEffectData data;
	for (auto _ : state)
	{
		for (int i = 0; i < 1000; ++i)
			DispatchEffectToCallback(names[i % 4], data);
	}
	benchmark::DoNotOptimize(g_quietCalls);
	int registered = 0;
	for (const ClientEffectEntry* e = g_ClientEffectList; e; e = e->m_pNext)
		++registered;
	state.counters["registered"] = registered;
	BenchTarget(state, "time < 1 ms");
}
BENCHMARK(BM_1000NamedDispatches)->Unit(benchmark::kMicrosecond);

void BM_500LiveStreaksFlownAndDrawn(benchmark::State& state)
{
	CHostMaterialSystem hostMaterials;
	BenchRandom random;
	ClientGlobals globals;
	materials = &hostMaterials;
	enginerandom = &random;
	g_engineGlobals = &globals;
	globals.frametime = 1.0f / 60.0f;
	g_ParticleMgr.Init(MAX_TOTAL_PARTICLES, materials);
	// The view at the origin looking down -z: every streak is ahead.
	const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
	hostMaterials.MatrixMode(MATERIAL_VIEW);
	hostMaterials.LoadMatrix(identity);
	{
		CSmartPtr<CTrailParticles> sparks = CTrailParticles::Create("bench");
		sparks->SetFlag(TRAILFLAG_DAMPEN_VELOCITY | TRAILFLAG_FADE_OUT);
		PMaterialHandle look = sparks->GetPMaterial("effects/spark");
		for (int i = 0; i < 500; ++i)
		{
			TrailParticle* p = sparks->AddTrailParticle(
				look, Vector(random.RandomFloat(-200, 200), random.RandomFloat(-100, 100), random.RandomFloat(-500, -100)));
			p->m_vecVelocity = Vector(random.RandomFloat(-64, 64), random.RandomFloat(-64, 64), random.RandomFloat(-8, 8));
			p->m_flDieTime = 1e6f;
			p->m_flStreakTime = 0.05f;
			p->m_flMaxWidth = 3.0f;
		}
		int frame = 0;
		for (auto _ : state)
		{
			g_ParticleMgr.Simulate(globals.frametime);
			g_ParticleMgr.IncrementFrameCode();
			hostMaterials.BeginFrame(++frame);
			sparks->GetBinding().DrawModel(1);
			g_ParticleMgr.SimulateUndrawnEffects();
		}
		state.counters["streaks"] = sparks->GetBinding().GetNumActiveParticles();
	}
	g_ParticleMgr.RemoveAllEffects();
	g_ParticleMgr.Term();
	materials = nullptr;
	enginerandom = nullptr;
	g_engineGlobals = nullptr;
	BenchTarget(state, "time < 0.5 ms");
}
BENCHMARK(BM_500LiveStreaksFlownAndDrawn)->Unit(benchmark::kMicrosecond);
} // namespace

BENCHMARK_MAIN();
