// The client's own simulation: one tick of 500 tossed client entities falling,
// bouncing and resting on the floor, each with its untouch check; and one
// twelve-pellet client shot among 50 client entities.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/effects/clientsideeffects.h"
#include "client/effects/particles_simple.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/c_shot_effects.h"
#include "client/entry/engine_interfaces.h"
#include "shared/entity/bulletinfo.h"
#include "shared/gameplay/ammodef.h"
#include "platform/engine/engine_client.h"
#include "platform/host/world/host_trace.h"

namespace
{
class CTossed : public C_BaseEntity
{
public:
	CTossed() { InitializeAsClientEntity(nullptr, 0); }
};

void BM_ClientTossTick500(benchmark::State& state)
{
	BenchTarget(state, "time < 1000 us");
	CQvHost* host = ClientBenchHost();
	if (!host)
	{
		state.SkipWithError("no host");
		return;
	}
	host->RunTicks(2);
	BuildPillarWorld(host->EngineTrace());
	std::vector<CTossed*> entities;
	for (int i = 0; i < 500; ++i)
	{
		CTossed* entity = new CTossed;
		entity->CollisionProp()->SetSolid(SHAPE_BBOX);
		entity->CollisionProp()->m_vecMins = Vector(-4, -4, 0);
		entity->CollisionProp()->m_vecMaxs = Vector(4, 4, 8);
		entity->SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
		entity->m_flElasticity = 0.7f;
		entities.push_back(entity);
	}
	g_engineGlobals->frametime = 0.015f;
	int tick = 0;
	for (auto _ : state)
	{
		// Every 200 ticks all are thrown up again from a grid along the clear lane.
		if (tick % 200 == 0)
		{
			for (size_t i = 0; i < entities.size(); ++i)
			{
				entities[i]->SetAbsOrigin(Vector(-2900.0f + 11.0f * static_cast<float>(i), 0, 40));
				entities[i]->SetAbsVelocity(Vector(0, 0, 200));
			}
		}
		++tick;
		++g_engineGlobals->tickcount;
		for (CTossed* entity : entities)
		{
			entity->SetCheckUntouch(true);
			entity->PhysicsSimulate();
			if (entity->NeedsUntouchCheck())
				entity->PhysicsCheckUntouch();
		}
	}
	for (CTossed* entity : entities)
		entity->Release();
}
BENCHMARK(BM_ClientTossTick500)->Unit(benchmark::kMicrosecond);

void BM_ClientTwelvePelletShot(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	CQvHost* host = ClientBenchHost();
	if (!host)
	{
		state.SkipWithError("no host");
		return;
	}
	BuildPillarWorld(host->EngineTrace());
	std::vector<CTossed*> entities;
	for (int i = 0; i < 50; ++i)
	{
		CTossed* entity = new CTossed;
		entity->CollisionProp()->SetSolid(SHAPE_BBOX);
		entity->CollisionProp()->m_vecMaxs = Vector(16, 16, 72);
		entity->SetAbsOrigin(Vector(-2000.0f + 40.0f * static_cast<float>(i), 0, 0));
		entities.push_back(entity);
	}
	CAmmoDef* ammo = GetAmmoDef();
	if (ammo->Index("bench_buckshot") < 0)
		ammo->AddAmmoTypeByValue("bench_buckshot", 0x2, 1, 0, 0, 100, 100.0f, 0);
	BulletFireInfo_t info;
	info.m_iShots = 12;
	info.m_vecSrc = Vector(-2900, 0, 36);
	info.m_vecDirShooting = Vector(1, 0, 0);
	info.m_vecSpread = Vector(0.1f, 0.05f, 0);
	info.m_iAmmoType = ammo->Index("bench_buckshot");
	info.m_iDamage = 4;
	info.m_iTracerFreq = 4;
	int shots = 0;
	for (auto _ : state)
	{
		entities[0]->FireBullets(info);
		ShotEffectsLog().clear();
		if (++shots % 64 == 0)
		{
			// The client's frames would have let the impacts and tracers go long since; kept,
			// they pile up past what the leaf system can hold.
			state.PauseTiming();
			CEZParticleInit::LevelShutdownPreEntity();
			g_ParticleMgr.RemoveAllEffects();
			CEZParticleInit::LevelInitPreEntity();
			if (g_pEffectsList)
				g_pEffectsList->Flush();
			state.ResumeTiming();
		}
	}
	for (CTossed* entity : entities)
		entity->Release();
}
BENCHMARK(BM_ClientTwelvePelletShot)->Unit(benchmark::kMicrosecond);
} // namespace
