// Particles on the client: one frame's simulation and drawing of 2,048 simple
// particles in one binding, and of 200 effects of 10 particles each, into the
// host's material system (which records every draw as it would for --draws).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/bench_random.h"
#include "bench/bench_target.h"
#include "client/effects/particles_simple.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/random.h"
#include "platform/host/host_materials.h"

namespace
{
struct ParticleWorld
{
	ParticleWorld()
	{
		materials = &m_materials;
		enginerandom = &m_random;
		g_engineGlobals = &m_globals;
		m_globals.frametime = 1.0f / 60.0f;
		g_ParticleMgr.Init(MAX_TOTAL_PARTICLES, materials);
		// The view: at the origin looking down -z, so every particle is ahead.
		const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
		m_materials.MatrixMode(MATERIAL_VIEW);
		m_materials.LoadMatrix(identity);
	}
	~ParticleWorld()
	{
		m_emitters.clear();
		g_ParticleMgr.RemoveAllEffects();
		g_ParticleMgr.Term();
		materials = nullptr;
		enginerandom = nullptr;
		g_engineGlobals = nullptr;
	}
	// Particles that live far longer than the benchmark, spread in front of the view.
	void AddEmitters(int effects, int particlesEach)
	{
		for (int e = 0; e < effects; ++e)
		{
			CSmartPtr<CSimpleEmitter> emitter = CSimpleEmitter::Create("bench");
			const PMaterialHandle material = emitter->GetPMaterial(e % 2 ? "particle/smoke1" : "particle/smoke2");
			for (int i = 0; i < particlesEach; ++i)
			{
				const float x = m_random.RandomFloat(-200.0f, 200.0f);
				const float z = m_random.RandomFloat(-500.0f, -100.0f);
				SimpleParticle* p = emitter->AddSimpleParticle(material, Vector(x, 0.0f, z), 1e6f, 8);
				p->m_vecVelocity = Vector(m_random.RandomFloat(-4, 4), 4.0f, 0.0f);
				p->m_uchColor[0] = p->m_uchColor[1] = p->m_uchColor[2] = 128;
				p->m_uchEndAlpha = 0;
				p->m_flRollDelta = 1.0f;
			}
			m_emitters.push_back(emitter);
		}
	}
	// One client frame of the particles: the pass at render start, then the view's draw.
	void Frame()
	{
		g_ParticleMgr.Simulate(m_globals.frametime);
		g_ParticleMgr.IncrementFrameCode();
		m_materials.BeginFrame(++m_frame);
		for (CSmartPtr<CSimpleEmitter>& emitter : m_emitters)
			emitter->GetBinding().DrawModel(1);
		g_ParticleMgr.SimulateUndrawnEffects();
	}

	CHostMaterialSystem m_materials;
	BenchRandom m_random;
	ClientGlobals m_globals;
	std::vector<CSmartPtr<CSimpleEmitter>> m_emitters;
	int m_frame = 0;
};

void RunFrames(benchmark::State& state, int effects, int particlesEach)
{
	ParticleWorld world;
	world.AddEmitters(effects, particlesEach);
	world.Frame();
	for (auto _ : state)
		world.Frame();
	state.counters["particles"] = static_cast<double>(effects * particlesEach);
	state.counters["draws"] = static_cast<double>(world.m_materials.Draws().size());
}

void BM_Simulate2048ParticlesInOneBinding(benchmark::State& state)
{
	BenchTarget(state, "time < 1 ms");
	RunFrames(state, 1, MAX_TOTAL_PARTICLES);
}
BENCHMARK(BM_Simulate2048ParticlesInOneBinding)->Unit(benchmark::kMicrosecond);

void BM_Simulate200EffectsOfTenParticles(benchmark::State& state)
{
	BenchTarget(state, "time < 1.5 ms");
	RunFrames(state, 200, 10);
}
BENCHMARK(BM_Simulate200EffectsOfTenParticles)->Unit(benchmark::kMicrosecond);
} // namespace
