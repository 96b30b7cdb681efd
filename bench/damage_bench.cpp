// Damage costs with the server linked in-process: one trace filter's answer
// for one candidate (asked for every entity of every trace), and a six-pellet
// shot among 1,000 entities; one shot filled by hand against the positional
// shortcut.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "shared/gameplay/ammodef.h"
#include "server/entity/baseentity.h"
#include "shared/entity/bulletinfo.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"

namespace
{
class CDamageBenchEntity : public CBaseEntity
{
public:
	QV_CLASS(CDamageBenchEntity, CBaseEntity);
};

CBaseEntity* Box(const Vector& origin)
{
	CBaseEntity* e = CreateEntityByName("damage_bench_entity");
	e->SetSolid(SHAPE_BBOX);
	e->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 16));
	e->SetAbsOrigin(origin);
	e->SetTakeDamage(DAMAGEABLE_YES);
	e->SetMaxHealth(1 << 30);
	e->SetHealth(1 << 30);
	return e;
}

// The simple filter against an entity it may hit: standard rules, the pass
// entity's ownership pair, the entity's own test and the rules' groups.
void BM_TraceFilterSimpleShouldHitEntity(benchmark::State& state)
{
	BenchTarget(state, "time < 20 ns");
	BenchHost();
	CBaseEntity* shooter = Box(Vector(0, 0, 0));
	CBaseEntity* target = Box(Vector(100, 0, 0));
	CTraceFilterSimple filter(shooter, 0);
	for (auto _ : state)
		benchmark::DoNotOptimize(filter.ShouldHitEntity(target, HITS_SHOT));
	UTIL_Remove(shooter);
	UTIL_Remove(target);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_TraceFilterSimpleShouldHitEntity);

// Six pellets from one shooter into a field of 1,000 boxes, their damage summed per target.
void BM_SixPelletShotAmong1000Entities(benchmark::State& state)
{
	// Ten such blasts in one tick of a firefight within 2 ms.
	BenchTarget(state, "time < 200 us");
	BenchHost();
	CAmmoDef* ammo = GetAmmoDef();
	if (ammo->Index("bench_buckshot") < 0)
		ammo->AddAmmoTypeByValue("bench_buckshot", DMG_BULLET | DMG_BUCKSHOT, 0, 0, 0, 100, 200.0f, 0);
	std::vector<CBaseEntity*> field;
	for (int i = 0; i < 1000; ++i)
		field.push_back(Box(Vector(-400.0f + (i % 40) * 20.0f, -400.0f + (i / 40) * 32.0f, 0.0f)));
	CBaseEntity* shooter = Box(Vector(-480, 0, 0));
	BulletFireInfo_t info;
	info.m_iShots = 6;
	info.m_vecSrc = Vector(-460, 0, 8);
	info.m_vecDirShooting = Vector(1, 0, 0);
	info.m_vecSpread = Vector(0.08f, 0.08f, 0);
	info.m_iAmmoType = ammo->Index("bench_buckshot");
	info.m_iDamage = 1;
	info.m_iTracerFreq = 0;
	CBenchSoundClock clock;
	for (auto _ : state)
	{
		clock.Next();
		shooter->FireBullets(info);
	}
	for (CBaseEntity* e : field)
		UTIL_Remove(e);
	UTIL_Remove(shooter);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_SixPelletShotAmong1000Entities)->Unit(benchmark::kMicrosecond);

// One straight shot at one box: the record filled by hand, and the same shot
// through the positional shortcut, which should cost no more than filling it.
struct OneShotScene
{
	OneShotScene()
	{
		BenchHost();
		CAmmoDef* ammo = GetAmmoDef();
		if (ammo->Index("bench_round") < 0)
			ammo->AddAmmoTypeByValue("bench_round", DMG_BULLET, 0, 0, 0, 100, 200.0f, 0);
		ammoType = ammo->Index("bench_round");
		shooter = Box(Vector(-200, 0, 0));
		target = Box(Vector(100, 0, 0));
	}
	~OneShotScene()
	{
		UTIL_Remove(shooter);
		UTIL_Remove(target);
		gEntList.CleanupDeleteList();
	}
	int ammoType = -1;
	CBaseEntity* shooter = nullptr;
	CBaseEntity* target = nullptr;
};

void BM_OneShotFireBullets(benchmark::State& state)
{
	// Fifty shots a tick within a millisecond.
	BenchTarget(state, "time < 20 us", {}, "the peer of BM_OneShotFireBulletsFromArgs");
	OneShotScene scene;
	CBenchSoundClock clock(4);
	for (auto _ : state)
	{
		clock.Next();
		BulletFireInfo_t info;
		info.m_vecSrc = Vector(-180, 0, 8);
		info.m_vecDirShooting = Vector(1, 0, 0);
		info.m_flDistance = 8192.0f;
		info.m_iAmmoType = scene.ammoType;
		info.m_iDamage = 1;
		info.m_iTracerFreq = 0;
		scene.shooter->FireBullets(info);
	}
}
BENCHMARK(BM_OneShotFireBullets)->Unit(benchmark::kMicrosecond);

void BM_OneShotFireBulletsFromArgs(benchmark::State& state)
{
	BenchTarget(state, "ratio >= 0.95", "BM_OneShotFireBullets");
	OneShotScene scene;
	CBenchSoundClock clock(4);
	for (auto _ : state)
	{
		clock.Next();
		scene.shooter->FireBulletsFromArgs(1, Vector(-180, 0, 8), Vector(1, 0, 0), vec3_origin, 8192.0f,
										   scene.ammoType, 0, 0, 0, 1, nullptr, false);
	}
}
BENCHMARK(BM_OneShotFireBulletsFromArgs)->Unit(benchmark::kMicrosecond);
} // namespace

QV_ENTITY_FACTORY(damage_bench_entity, CDamageBenchEntity);


