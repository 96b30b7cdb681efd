// Effect entities with the server linked in-process: whom a spline beam with
// ten attached entities goes to, asked for 32 clients, one tick's animation
// step of 500 sprites, one fire's burn step among 50 neighbours, and a decal
// chosen by weight from a group of 16, and a pool of 30 fish thinking.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_entities.h"
#include "server/effects/beam.h"
#include "server/effects/fish.h"
#include "server/effects/fire.h"
#include "server/effects/sprite.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "shared/effects/decal_emitter.h"

namespace effect_entities_bench
{
CQvHost& Host() { return *BenchHost(); }

constexpr int kClients = 32;

void BM_BeamTransmitWithTenAttachedFor32Clients(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	Host();
	std::vector<CBaseEntity*> attached;
	CBaseEntity::PrecacheModel("models/crate.mdl");
	for (int i = 0; i < kMaxBeamEnts; ++i)
	{
		CBaseEntity* entity = CreateEntityByName("info_target");
		DispatchSpawn(entity);
		UTIL_SetModel(entity, "models/crate.mdl");
		entity->SetAbsOrigin(Vector(10.0f * i, 0, 0));
		attached.push_back(entity);
	}
	CBeam* beam = CBeam::BeamCreate("sprites/laserbeam.vmt", 4.0f);
	beam->SplineInit(kMaxBeamEnts, attached.data(), nullptr);
	// On a sprite: decided per client, and every client gets it with what it is attached to.
	CSprite* carrier = CSprite::SpriteCreate("sprites/blink.vmt", Vector(0, 0, 0), true);
	beam->SetParent(carrier);

	std::vector<std::unique_ptr<TransmitCheck>> infos;
	std::vector<CEdictBitSet> sets(kClients);
	for (int i = 0; i < kClients; ++i)
	{
		infos.emplace_back(new TransmitCheck);
		infos.back()->m_pTransmitEdict = &sets[i];
	}
	// Only the decision is timed: each client's set is cleared of what it marked, not wiped whole.
	std::vector<int> marked = {beam->entindex(), carrier->entindex()};
	for (CBaseEntity* entity : attached)
		marked.push_back(entity->entindex());
	for (auto _ : state)
	{
		for (int i = 0; i < kClients; ++i)
		{
			if (beam->ShouldTransmit(infos[i].get()) & FL_EDICT_ALWAYS)
				beam->SetTransmit(infos[i].get(), true);
		}
		benchmark::DoNotOptimize(sets.data());
		for (CEdictBitSet& set : sets)
		{
			for (int index : marked)
				set.Clear(index);
		}
	}
	UTIL_RemoveImmediate(beam);
	UTIL_RemoveImmediate(carrier);
	for (CBaseEntity* entity : attached)
		UTIL_RemoveImmediate(entity);
}
BENCHMARK(BM_BeamTransmitWithTenAttachedFor32Clients)->Unit(benchmark::kMicrosecond);

void BM_AnimateThinkOf500Sprites(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	Host();
	std::vector<CSprite*> sprites;
	for (int i = 0; i < 500; ++i)
	{
		CSprite* sprite = CSprite::SpriteCreate("sprites/blink.vmt", Vector(static_cast<float>(i), 0, 0), false);
		sprite->SetFrameRate(10.0f);
		sprite->TurnOn();
		sprites.push_back(sprite);
	}
	for (auto _ : state)
	{
		// One tick later for every sprite.
		for (CSprite* sprite : sprites)
		{
			sprite->m_flLastTime -= 0.015f;
			sprite->AnimateThink();
		}
	}
	for (CSprite* sprite : sprites)
		UTIL_RemoveImmediate(sprite);
}
BENCHMARK(BM_AnimateThinkOf500Sprites)->Unit(benchmark::kMicrosecond);

void BM_BurnThinkAmong50NeighbouringFires(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	Host();
	std::vector<CFire*> fires;
	for (int i = 0; i < 50; ++i)
	{
		auto* fire = static_cast<CFire*>(CreateEntityByName("env_fire"));
		fire->KeyValue("firesize", "128");
		fire->KeyValue("spawnflags", "20"); // lit at once, where it is put
		fire->SetAbsOrigin(Vector(5000.0f + 8.0f * static_cast<float>(i % 7), 5000.0f + 8.0f * static_cast<float>(i / 7), 0));
		DispatchSpawn(fire);
		fire->Activate();
		fires.push_back(fire);
	}
	size_t next = 0;
	for (auto _ : state)
	{
		fires[next]->BurnThink();
		next = (next + 1) % fires.size();
	}
	for (CFire* fire : fires)
		UTIL_RemoveImmediate(fire);
}
BENCHMARK(BM_BurnThinkAmong50NeighbouringFires)->Unit(benchmark::kMicrosecond);

void BM_DecalIndexFromAGroupOf16(benchmark::State& state)
{
	BenchTarget(state, "time < 200 ns");
	Host();
	std::string script = "\"Impact.Bench\" {";
	for (int i = 0; i < 16; ++i)
		script += " \"decals/bench" + std::to_string(i) + "\" \"" + std::to_string(1 + i % 3) + "\"";
	script += " }\n\"TranslationData\" { \"W\" \"Impact.Bench\" }\n";
	CDecalEmitterSystem system;
	system.Shutdown();
	system.LoadDecalsFromText("bench", script.c_str());
	system.LevelInitPreEntity();
	for (auto _ : state)
		benchmark::DoNotOptimize(system.GetDecalIndexForGroup("impact.bench"));
}
BENCHMARK(BM_DecalIndexFromAGroupOf16)->Unit(benchmark::kNanosecond);

// One think of a pool of 30 fish: steering every fish, and each half second
// the sight traces between every pair.
void BM_FishPoolThinkOf30(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	Host();
	auto* pool = static_cast<CFishPool*>(CreateEntityByName("func_fish_pool"));
	pool->KeyValue("fish_count", "30");
	pool->KeyValue("max_range", "200");
	pool->SetAbsOrigin(Vector(-5000.0f, -5000.0f, 0.0f));
	DispatchSpawn(pool);
	pool->Activate();
	int think = 0;
	for (auto _ : state)
	{
		// Every fifth think also runs the sight traces, as the pool's half-second timer would.
		if (think++ % 5 == 0)
			pool->m_visTimer = CountdownTimer();
		else
			pool->m_visTimer.Start(1.0f);
		pool->Update();
	}
	for (CFish* fish : pool->m_fishes)
		UTIL_RemoveImmediate(fish);
	UTIL_RemoveImmediate(pool);
}
BENCHMARK(BM_FishPoolThinkOf30)->Unit(benchmark::kMicrosecond);
} // namespace effect_entities_bench
