// The level's world on the client with the client linked in-process: a frame of
// 100 ten-node ropes simulated and drawn in one batch, and a switch between two
// soundscapes of 20 loops each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "brodel1/keyvalues/keyvalues.h"
#include "client/entities/c_rope.h"
#include "client/entities/c_soundscape.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_materials.h"
#include "platform/host/host_services.h"

namespace client_world_bench
{
CQvHost* Host()
{
	static CQvHost* host = []
	{
		CQvHost* h = ClientBenchHost();
		if (h)
		{
			h->EndLevel();
			if (!h->StartLevel("office1"))
				return static_cast<CQvHost*>(nullptr);
		}
		return h;
	}();
	return host;
}

// 100 ropes of ten nodes, all awake (shaken every frame), simulated and drawn in one batch.
void HundredRopesFrame(benchmark::State& state, int32_t flags)
{
	if (!Host())
	{
		state.SkipWithError("no host");
		return;
	}
	std::vector<C_BaseEntity*> entities;
	std::vector<C_RopeKeyframe*> ropes;
	for (int i = 0; i < 100; ++i)
	{
		C_BaseEntity* ends[2];
		for (int e = 0; e < 2; ++e)
		{
			ends[e] = new C_BaseEntity;
			ends[e]->InitializeAsClientEntity(nullptr, 0);
			ends[e]->SetLocalOrigin(Vector(-200.0f + 400.0f * static_cast<float>(e), 40.0f * static_cast<float>(i % 10),
										   100.0f + 4.0f * static_cast<float>(i / 10)));
			entities.push_back(ends[e]);
		}
		C_RopeKeyframe* rope =
			C_RopeKeyframe::CreateClientRope(ends[0], ends[1], 0, 0, 2.0f, "cable/rope", 10, flags);
		rope->m_RopeLength = 500;
		rope->m_Subdiv = 2;
		rope->RecomputeSpringLength();
		rope->PrepareSimulation();
		ropes.push_back(rope);
	}
	SetMainViewOrigin(Vector(0, -300, 100));
	SetMainViewAngles(QAngle(0, 90, 0));
	CHostMaterialSystem& materials = Host()->Materials();
	g_engineGlobals->frametime = 1.0f / 60.0f;
	int frame = 0;
	for (auto _ : state)
	{
		g_engineGlobals->curtime += g_engineGlobals->frametime;
		materials.BeginFrame(++frame);
		// Shaken each frame, so no rope rests.
		for (C_RopeKeyframe* rope : ropes)
		{
			rope->m_vShakeImpulse = Vector(0, 0, 5);
			rope->m_bNetworkUpdated = true;
			rope->ClientThink();
		}
		RopeManager()->ResetRenderCache();
		for (C_RopeKeyframe* rope : ropes)
			rope->DrawModel(1);
		RopeManager()->DrawRenderCache();
	}
	state.counters["draws"] = static_cast<double>(materials.Draws().size());
	for (C_RopeKeyframe* rope : ropes)
		rope->Release();
	for (C_BaseEntity* entity : entities)
		entity->Release();
}

// The server's ropes do not collide unless the map asks.
void BM_HundredRopesFrame(benchmark::State& state)
{
	HundredRopesFrame(state, ROPE_SIMULATE);
	BenchTarget(state, "time < 1 ms");
}
BENCHMARK(BM_HundredRopesFrame)->Unit(benchmark::kMicrosecond);

// Each node of each rope traces the world after every spring pass.
void BM_HundredCollidingRopesFrame(benchmark::State& state)
{
	HundredRopesFrame(state, ROPE_SIMULATE | ROPE_COLLIDE);
	// Twice the plain frame's millisecond: a level lets few ropes collide, a hundred is the worst case.
	BenchTarget(state, "time < 2 ms", {}, "every rope collides with the world");
}
BENCHMARK(BM_HundredCollidingRopesFrame)->Unit(benchmark::kMicrosecond);

// Two soundscapes of 20 ambient loops each, half of them shared.
KeyValues* Soundscape(const char* name, int first)
{
	std::string text = std::string("\"") + name + "\" {";
	for (int i = 0; i < 20; ++i)
	{
		char loop[160];
		snprintf(loop, sizeof(loop), " \"playlooping\" { \"volume\" \"0.5\" \"wave\" \"bench/loop%02d.wav\" }", first + i);
		text += loop;
	}
	text += " }";
	KeyValues* soundscape = new KeyValues(name);
	soundscape->LoadFromBuffer(name, text.c_str());
	return soundscape;
}

void BM_SoundscapeSwitchTwentyLoops(benchmark::State& state)
{
	if (!Host())
	{
		state.SkipWithError("no host");
		return;
	}
	KeyValues* a = Soundscape("Bench.A", 0);
	KeyValues* b = Soundscape("Bench.B", 10);
	CHostEngineSound& sound = Host()->ClientEngineSound();
	const bool recording = sound.m_record;
	sound.m_record = false;
	C_SoundscapeSystem* system = ClientSoundscapeSystem();
	bool toA = true;
	for (auto _ : state)
	{
		system->StartNewSoundscape(toA ? a : b);
		// Each switch also settles: the loops only in the old one are stopped and dropped.
		system->Update(10.0f);
		toA = !toA;
	}
	state.counters["loops"] = static_cast<double>(system->Loops().size());
	system->StartNewSoundscape(nullptr);
	system->Update(0.0f);
	sound.m_record = recording;
	sound.m_log.clear();
	a->deleteThis();
	b->deleteThis();
	BenchTarget(state, "time < 100 us");
}
BENCHMARK(BM_SoundscapeSwitchTwentyLoops)->Unit(benchmark::kMicrosecond);
} // namespace client_world_bench
