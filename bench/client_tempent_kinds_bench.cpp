// The temporary-entity kinds on the client: one event of every kind performed in a
// frame through the client's temporary-entity system (the same code a received
// event runs), and one frame's flight of a large funnel's worth of classic
// particles (2,048, the whole pool) in the temporary-entity particle renderer.
#include <benchmark/benchmark.h>

#include "bench/bench_model_info.h"
#include "bench/bench_random.h"
#include "bench/bench_target.h"
#include "client/effects/c_te_kinds.h"
#include "client/effects/c_te_particlesystem.h"
#include "client/effects/c_tempentssystem.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/tempentsmgr.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/irecipientfilter.h"
#include "platform/engine/random.h"
#include "platform/host/host_materials.h"
#include "shared/effects/effect_data.h"

namespace
{
// The local player alone.
class CBenchFilter final : public IRecipientFilter
{
public:
	bool IsReliable() const override { return false; }
	bool IsInitMessage() const override { return false; }
	int GetRecipientCount() const override { return 1; }
	// Slot 0 holds player index 1; any other slot gives -1.
	int GetRecipientIndex(int slot) const override { return slot == 0 ? 1 : -1; }
};

// Every model an event names is model 1, so each event makes what it makes rather than
// stopping at a missing model (and a warning a frame).
struct BenchServices
{
	// Points the client's global services at this object's members, which are already built when
	// the body runs although they are declared further down. The particle manager comes last
	// because it is handed the material system set above it. Only one BenchServices may live at a
	// time, since the globals are shared and the destructor nulls them.
	BenchServices()
	{
		modelinfo = &models;
		materials = &hostMaterials;
		enginerandom = &random;
		g_engineGlobals = &globals;
		globals.curtime = 1.0f;
		globals.frametime = 1.0f / 60.0f;
		g_ParticleMgr.Init(MAX_TOTAL_PARTICLES, materials);
	}
	~BenchServices()
	{
		// As a level's end: the lines and quads still shining let their materials go.
		g_pEffectsList->Flush();
		// Effects go before Term, and Term before the pointers are nulled, so whatever is let go
		// here still finds its services. The members themselves are destroyed only after this body
		// ends.
		g_ParticleMgr.RemoveAllEffects();
		g_ParticleMgr.Term();
		modelinfo = nullptr;
		materials = nullptr;
		enginerandom = nullptr;
		g_engineGlobals = nullptr;
	}
	CBenchModelInfo models{"models/bench/piece.mdl", BenchOneBoneModel("models/bench/piece.mdl")};
	CHostMaterialSystem hostMaterials;
	BenchRandom random;
	ClientGlobals globals;
};

// Performs each event once through the given system, for the filter's recipients. The arguments
// are small fixed values, so every iteration asks for the same work; random choices inside the
// events can still differ.
void OneOfEachKind(ITempEntsSystem& te, IRecipientFilter& f)
{
	// Shared by all the calls. The maxs vector is a box corner for the bubbles and also the vector
	// after the angles in BreakModel, while up serves as a normal, a direction or a velocity.
	const Vector at(64, 0, 40), end(64, 64, 40), up(0, 0, 1), mins(0, 0, 0), maxs(16, 16, 16);
	const QAngle angles(0, 90, 0);
	te.ArmorRicochet(f, 0, &at, &up);
	te.BeamEntPoint(f, 0, 1, &at, 0, &end, 1, 0, 0, 10, 1, 2, 2, 0, 0, 255, 255, 255, 255, 0);
	te.BeamEnts(f, 0, 1, 2, 1, 0, 0, 10, 1, 2, 2, 0, 0, 255, 255, 255, 255, 0);
	te.BeamFollow(f, 0, 1, 1, 0, 1, 2, 2, 0, 255, 255, 255, 255);
	te.BeamPoints(f, 0, &at, &end, 1, 0, 0, 10, 1, 2, 2, 0, 0, 255, 255, 255, 255, 0);
	te.BeamLaser(f, 0, 1, 2, 1, 0, 0, 10, 1, 2, 2, 0, 0, 255, 255, 255, 255, 0);
	te.BeamRing(f, 0, 1, 2, 1, 0, 0, 10, 1, 2, 2, 0, 255, 255, 255, 255, 0);
	te.BeamRingPoint(f, 0, at, 8, 64, 1, 0, 0, 10, 1, 2, 2, 0, 255, 255, 255, 255, 0);
	te.BeamSpline(f, 0, 2, &at);
	te.BloodStream(f, 0, &at, &up, 200, 0, 0, 255, 20);
	te.BloodSprite(f, 0, &at, &up, 200, 0, 0, 255, 8);
	te.BreakModel(f, 0, at, angles, maxs, up, 1, 10, 4, 2, 0);
	te.BSPDecal(f, 0, &at, 0, 1);
	te.ProjectDecal(f, 0, &at, &angles, 64, 1);
	te.Bubbles(f, 0, &mins, &maxs, 64, 1, 8, 8);
	te.BubbleTrail(f, 0, &mins, &maxs, 64, 1, 8, 8);
	te.Decal(f, 0, &at, &end, 0, 0, 1);
	te.DynamicLight(f, 0, &at, 255, 255, 255, 2, 100, 1, 0);
	te.Explosion(f, 0, &at, 1, 1, 15, 0, 0, 0);
	te.ShatterSurface(f, 0, &at, &angles, &up, &at, 16, 16, 4, 0, 255, 255, 255, 255, 255, 255);
	te.GlowSprite(f, 0, &at, 1, 1, 1, 255);
	te.FootprintDecal(f, 0, &at, &up, 0, 1, 'C');
	te.Fizz(f, 0, nullptr, 1, 10, 10);
	te.KillPlayerAttachments(f, 0, 1);
	te.LargeFunnel(f, 0, &at, 1, 0);
	te.MetalSparks(f, 0, &at, &up);
	te.EnergySplash(f, 0, &at, &up, false);
	te.PlayerDecal(f, 0, &at, 1, 0);
	te.ShowLine(f, 0, &at, &end);
	te.Smoke(f, 0, &at, 1, 1, 10);
	te.Sparks(f, 0, &at, 1, 1, &up);
	te.Sprite(f, 0, &at, 1, 1, 255);
	te.SpriteSpray(f, 0, &at, &up, 1, 40, 0.5f, 8);
	te.WorldDecal(f, 0, &at, 1);
	te.MuzzleFlash(f, 0, at, angles, 1, 1);
	te.Dust(f, 0, at, up, 16, 50);
	te.GaussExplosion(f, 0, at, up, 0);
	// A name that should match no effect, so this covers the dispatch and its failed lookup rather
	// than an effect's own work.
	te.DispatchEffect(f, 0, at, "NoSuchBenchEffect", CEffectData());
	te.PhysicsProp(f, 0, 1, at, angles, up, 0);
}

void BM_OneEventOfEveryKindInAFrame(benchmark::State& state)
{
	// Must outlive the loop, since the events reach models, materials and particles through the
	// globals it sets.
	BenchServices services;
	CBenchFilter everyone;
	for (auto _ : state)
	{
		OneOfEachKind(*g_pTempEntsSystem, everyone);
		state.PauseTiming();
		// Clears the particles and temporary entities off the clock. Left in place they would add
		// up from one iteration to the next until the pools ran out, and later iterations would
		// then measure refused requests.
		g_ParticleMgr.RemoveAllEffects();
		g_pTempEnts->Clear();
		state.ResumeTiming();
	}
	BenchTarget(state, "time < 2 ms");
}
BENCHMARK(BM_OneEventOfEveryKindInAFrame)->Unit(benchmark::kMicrosecond);

void BM_2048ClassicParticlesSimulatedAFrame(benchmark::State& state)
{
	BenchServices services;
	{
		// The renderer's pointer is let go at the end of this block, before services shuts the
		// particle manager down.
		CSmartPtr<CTEParticleRenderer> renderer = CTEParticleRenderer::Create("bench", Vector(0, 0, 0));
		// Asks for as many particles as the whole pool holds and stops early if AddParticle
		// returns null; the counter below shows how many were really made.
		for (int i = 0; i < MAX_TOTAL_PARTICLES; ++i)
		{
			ClassicParticle* p = renderer->AddParticle();
			if (!p)
				break;
			// Far longer than any run lasts at a sixtieth of a second an iteration, so particles
			// do not die of age and the load stays even.
			p->m_flLife = 1e9f;
			// Types cycle through 0 to 9 by index, with 3, 4 and 5 replaced by pt_blob: particle
			// 17 gets type 7, particle 13 gets pt_blob.
			p->m_nType = static_cast<uint8_t>(i % 10 == 3 || i % 10 == 4 || i % 10 == 5 ? pt_blob : i % 10);
			// All rise at 100, with a random sideways drift of up to 64 on each axis.
			p->m_vecVelocity = Vector(services.random.RandomFloat(-64, 64), services.random.RandomFloat(-64, 64), 100);
		}
		// Read before the loop, so it gives the number of particles the timing starts with.
		state.counters["particles"] = renderer->GetBinding().GetNumActiveParticles();
		for (auto _ : state)
			g_ParticleMgr.Simulate(services.globals.frametime);
	}
	BenchTarget(state, "time < 0.5 ms");
}
BENCHMARK(BM_2048ClassicParticlesSimulatedAFrame)->Unit(benchmark::kMicrosecond);
} // namespace
