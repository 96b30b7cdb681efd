// Effects by name and streaks on the client: 1,000 dispatches by name (half of
// them to a name nobody registered, the whole registry walked), one frame's
// flight and drawing of 500 live spark streaks into the host's material system,
// and one frame of 500 live local objects of the temporary-entity manager.
#include <benchmark/benchmark.h>

#include "bench/bench_model_info.h"
#include "bench/bench_random.h"
#include "bench/bench_target.h"
#include "client/effects/c_localtempentity.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/effects/fx_sparks.h"
#include "client/effects/tempentsmgr.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/host/host_studiomodel.h"
#include "platform/engine/random.h"
#include "platform/host/host_materials.h"

namespace
{
// Raised by the callback and handed to DoNotOptimize after the timed loop, so the count of calls
// stays an observable result.
int g_quietCalls = 0;
// The effect data is ignored, so the time measured is that of finding and calling the callback,
// not of any effect work.
void BenchQuietCallback(const CEffectData&) { ++g_quietCalls; }
QV_CLIENT_EFFECT("BenchQuiet", BenchQuietCallback);

void BM_1000NamedDispatches(benchmark::State& state)
{
	// The index i % 4 cycles these names: of 1,000 dispatches, 250 use the registered spelling,
	// 500 differ from it only in case and 250 ask for NoSuchEffect.
	const char* const names[4] = {"BenchQuiet", "benchquiet", "NoSuchEffect", "BENCHQUIET"};
	CEffectData data;
	for (auto _ : state)
	{
		for (int i = 0; i < 1000; ++i)
			DispatchEffectToCallback(names[i % 4], data);
	}
	benchmark::DoNotOptimize(g_quietCalls);
	int registered = 0;
	// Walks the linked registry once, outside the timed loop, so the reported time can be read
	// against the list's length.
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
	// The globals point at this function's locals, so they must be cleared before it returns. The
	// material system is set first because Init is given that pointer.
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
		// The inner scope drops this reference to the effect before the manager removes its
		// effects and shuts down.
		CSmartPtr<CTrailParticles> sparks = CTrailParticles::Create("bench");
		sparks->SetFlag(TRAILFLAG_DAMPEN_VELOCITY | TRAILFLAG_FADE_OUT);
		PMaterialHandle look = sparks->GetPMaterial("effects/spark");
		for (int i = 0; i < 500; ++i)
		{
			TrailParticle* p = sparks->AddTrailParticle(
				look, Vector(random.RandomFloat(-200, 200), random.RandomFloat(-100, 100), random.RandomFloat(-500, -100)));
			p->m_vecVelocity = Vector(random.RandomFloat(-64, 64), random.RandomFloat(-64, 64), random.RandomFloat(-8, 8));
			// At 1/60 s a frame, 1e6 seconds is 60 million frames, so streaks should not expire
			// mid-run and shrink the work per iteration.
			p->m_flDieTime = 1e6f;
			p->m_flStreakTime = 0.05f;
			p->m_flMaxWidth = 3.0f;
		}
		int frame = 0;
		for (auto _ : state)
		{
			g_ParticleMgr.Simulate(globals.frametime);
			g_ParticleMgr.IncrementFrameCode();
			// Incremented before use, so frame numbers start at 1 and differ on each iteration.
			hostMaterials.BeginFrame(++frame);
			sparks->GetBinding().DrawModel(1);
			// Comes after the draw, since which effects went undrawn is settled only then.
			g_ParticleMgr.SimulateUndrawnEffects();
		}
		state.counters["streaks"] = sparks->GetBinding().GetNumActiveParticles();
	}
	// Teardown runs in reverse: effects go first, then the manager, and only then the material
	// system it was initialised with.
	g_ParticleMgr.RemoveAllEffects();
	g_ParticleMgr.Term();
	materials = nullptr;
	enginerandom = nullptr;
	g_engineGlobals = nullptr;
	BenchTarget(state, "time < 0.5 ms");
}
BENCHMARK(BM_500LiveStreaksFlownAndDrawn)->Unit(benchmark::kMicrosecond);
// Counts the studio models it is asked to draw.
class CCountingModelRender final : public IModelRender
{
public:
	// The comma operator counts the call, then returns 1 for every draw.
	int DrawModel(const ModelDrawInfo&) override { return ++drawn, 1; }
	unsigned char ComputeViewScreenFade(const Vector&, float, float) override { return 255; }
	unsigned char ComputeLevelScreenFade(const Vector&, float, float) override { return 255; }
	// Every caller gets the same value, the largest an unsigned short holds; no instance is kept,
	// so DestroyInstance has nothing to release.
	unsigned short CreateInstance(IClientRenderable*) override { return 0xFFFF; }
	void DestroyInstance(unsigned short) override {}
	bool ChangeInstance(unsigned short, IClientRenderable*) override { return false; }
	void AddDecal(unsigned short, const Ray&, const Vector&, int, int) override {}
	void RemoveAllDecals(unsigned short) override {}
	// Never reset, so it sums the draws of all iterations.
	int drawn = 0;
};


// Gibs spinning and falling through the air, fading out, each drawn once: the manager's frame.
void BM_500LiveLocalObjectsSimulatedAndDrawn(benchmark::State& state)
{
	// Static, so the model is built once even when the library calls this function several times
	// to settle its iteration count.
	static CBenchModelInfo info("models/bench/shell.mdl", BenchOneBoneModel("models/bench/shell.mdl"));
	CCountingModelRender render;
	BenchRandom random;
	ClientGlobals globals;
	modelinfo = &info;
	modelrender = &render;
	enginerandom = &random;
	g_engineGlobals = &globals;
	globals.curtime = 1.0f;
	globals.frametime = 1.0f / 60.0f;
	{
		// Scoped so that the manager is destroyed while the global interfaces are still set.
		CTempEnts manager;
		for (int i = 0; i < MAX_LIVE_TEMPENTS; ++i)
			manager.SpawnTempModel(CBenchModelInfo::Model(),
								   Vector(random.RandomFloat(-200, 200), random.RandomFloat(-200, 200), 1000.0f),
								   QAngle(0, 0, 0), Vector(random.RandomFloat(-64, 64), 0, 200), 1e6f,
								   TEMPENT_GRAVITY | TEMPENT_ROTATE | TEMPENT_FADEOUT);
		for (auto _ : state)
		{
			// The clock moves before Update, so each update sees a time 1/60 s later than the
			// last.
			globals.curtime += globals.frametime;
			manager.Update();
			manager.ForEachLive([](C_LocalTempEntity* temp) { temp->DrawModel(1); });
		}
		state.counters["live"] = manager.LiveCount();
		// Divides the run's total by its iterations: 5,000 draws over 10 iterations would give
		// 500.
		state.counters["drawn per frame"] = double(render.drawn) / double(state.iterations());
	}
	modelinfo = nullptr;
	modelrender = nullptr;
	enginerandom = nullptr;
	g_engineGlobals = nullptr;
	BenchTarget(state, "time < 0.5 ms");
}
BENCHMARK(BM_500LiveLocalObjectsSimulatedAndDrawn)->Unit(benchmark::kMicrosecond);
} // namespace
