// One explosion's area damage: 100 entities inside the radius, among the 200
// boxes of a world that block some of the lines to them.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "shared/physics/contents.h"

namespace
{
class CRadiusBenchEntity : public CBaseEntity
{
public:
	QV_CLASS(CRadiusBenchEntity, CBaseEntity);
};

// Hurt by every blast without ever dying: the damage only counts as an event.
CBaseEntity* Target(const Vector& origin)
{
	CBaseEntity* e = CreateEntityByName("radius_bench_entity");
	e->SetSolid(SHAPE_BBOX);
	e->SetCollisionBounds(Vector(-8, -8, 0), Vector(8, 8, 32));
	e->SetAbsOrigin(origin);
	e->SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	e->AddEFlags(EFLAG_NO_DAMAGE_FORCES);
	return e;
}

void BM_RadiusDamage100EntitiesOn200Boxes(benchmark::State& state)
{
	BenchTarget(state, "time < 200 us");
	CQvHost* host = BenchHost();
	if (!host || !g_gameRules)
		return state.SkipWithError("host");
	CHostEngineTrace& trace = host->EngineTrace();
	trace.ClearWorld();
	// A floor, then pillars on a grid across and beyond the blast.
	trace.AddWorldBox(Vector(-2000, -2000, -16), Vector(2000, 2000, 0), CONTAINS_SOLID);
	for (int i = 0; i < 199; ++i)
	{
		Vector corner(-1000.0f + (i % 15) * 140.0f + 60.0f, -1000.0f + (i / 15) * 150.0f + 70.0f, 0.0f);
		trace.AddWorldBox(corner, corner + Vector(12, 12, 96), CONTAINS_SOLID);
	}
	std::vector<CBaseEntity*> targets;
	for (int i = 0; i < 100; ++i)
		targets.push_back(Target(Vector(-225.0f + (i % 10) * 50.0f, -225.0f + (i / 10) * 50.0f, 0.0f)));
	CTakeDamageInfo info(targets[0], targets[0], 200.0f, DMG_BLAST);
	for (auto _ : state)
	{
		g_gameRules->RadiusDamage(info, Vector(0, 0, 16), 400.0f, 0, nullptr);
	}
	for (CBaseEntity* e : targets)
		UTIL_Remove(e);
	gEntList.CleanupDeleteList();
	trace.ClearWorld();
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 100);
}
BENCHMARK(BM_RadiusDamage100EntitiesOn200Boxes)->Unit(benchmark::kMicrosecond);
} // namespace

QV_ENTITY_FACTORY(radius_bench_entity, CRadiusBenchEntity);
