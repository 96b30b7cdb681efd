// Gunfire effects on the client: one frame's hundred bullet impacts on a concrete
// wall (chips, dust and the surface's colour each), and one whole explosion effect
// (sound, fireball, sparks and dirt), on the impacts demo's level.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "brodel1/math/collision.h"
#include "client/effects/fx_explosion_effects.h"
#include "client/effects/fx_impact.h"
#include "client/effects/particles_simple.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "platform/host/host_services.h"

namespace
{
CQvHost* ImpactsHost()
{
	static CQvHost* host = []
	{
		CQvHost* made = ClientBenchHostOn("impacts_demo", 10);
		EndLevelAtExit(made);
		return made;
	}();
	return host;
}

// Every effect goes, as at a level's end, so each round starts with an empty pool.
void ClearEffects()
{
	CEZParticleInit::LevelShutdownPreEntity();
	g_ParticleMgr.RemoveAllEffects();
	CEZParticleInit::LevelInitPreEntity();
}

void BM_100ConcreteImpactsInOneFrame(benchmark::State& state)
{
	BenchTarget(state, "time < 2 ms");
	CQvHost* host = ImpactsHost();
	if (!host)
	{
		state.SkipWithError("no host");
		return;
	}
	TraceResult trace;
	trace.startpos = Vector(0, 0, 64);
	trace.endpos = Vector(512, 0, 64);
	trace.fraction = 0.5f;
	trace.plane.normal = Vector(-1, 0, 0);
	trace.m_pEnt = ClientEntityList().GetBaseEntity(0);
	for (auto _ : state)
	{
		for (int i = 0; i < 100; ++i)
			PerformImpactEffects(trace.endpos, trace, Vector(1, 0, 0), 'C', 1);
		state.PauseTiming();
		ClearEffects();
		state.ResumeTiming();
	}
}
BENCHMARK(BM_100ConcreteImpactsInOneFrame)->Unit(benchmark::kMicrosecond);

void BM_OneFullExplosionEffect(benchmark::State& state)
{
	BenchTarget(state, "time < 300 us");
	CQvHost* host = ImpactsHost();
	if (!host)
	{
		state.SkipWithError("no host");
		return;
	}
	host->ClientEngineSound().m_record = false;
	for (auto _ : state)
	{
		SharedExplosionEffect().Emit(Vector(-200, 0, 128), 100.0f, 1.0f, 0);
		state.PauseTiming();
		ClearEffects();
		state.ResumeTiming();
	}
	host->ClientEngineSound().m_record = true;
}
BENCHMARK(BM_OneFullExplosionEffect)->Unit(benchmark::kMicrosecond);
} // namespace
