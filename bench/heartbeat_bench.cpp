// The entity heartbeat with the server linked in-process: one whole tick of
// 1,000 tossed boxes bouncing on a floor, and the untouch check over 500 live
// touch links.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "brodel1/math/collision.h"
#include "platform/host/host_services.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "shared/physics/entity_links.h"

namespace heartbeat_bench
{
class CHeartbeatBenchEntity : public CBaseEntity
{
public:
	QV_CLASS(CHeartbeatBenchEntity, CBaseEntity);
};

CQvHost& Host() { return *BenchHost(); }

CBaseEntity* Box(const Vector& origin)
{
	CBaseEntity* e = CreateEntityByName("heartbeat_bench_entity");
	e->SetSolid(SHAPE_BBOX);
	e->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 8));
	e->SetAbsOrigin(origin);
	return e;
}

void RemoveAll(std::vector<CBaseEntity*>& entities)
{
	for (CBaseEntity* e : entities)
		UTIL_Remove(e);
	gEntList.CleanupDeleteList();
	entities.clear();
}

// Tossed boxes on a grid above a floor box, each 32 units from the next; the
// ones that came to rest are thrown up again between the measured ticks.
void BM_TickOf1000BouncingTossers(benchmark::State& state)
{
	BenchTarget(state, "time < 2 ms");
	CQvHost& host = Host();
	host.EngineTrace().ClearWorld();
	host.EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
	std::vector<CBaseEntity*> tossers;
	for (int i = 0; i < 1000; ++i)
	{
		CBaseEntity* e =
			Box(Vector(float(i % 40) * 32.0f - 640.0f, float(i / 40) * 32.0f - 400.0f, 20.0f + (i % 7) * 10.0f));
		e->SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
		e->m_flElasticity = 3.6f; // 0.9 with the default surface
		tossers.push_back(e);
	}
	for (auto _ : state)
	{
		host.RunTicks(1);
		state.PauseTiming();
		for (CBaseEntity* e : tossers)
		{
			if (e->GetFlags() & FL_ONGROUND)
				e->SetAbsVelocity(Vector(0, 0, 300));
		}
		state.ResumeTiming();
	}
	RemoveAll(tossers);
	host.EngineTrace().ClearWorld();
}
BENCHMARK(BM_TickOf1000BouncingTossers)->Unit(benchmark::kMicrosecond);

// 250 touching pairs: 500 links, all current, checked as after a frame's thinking.
void BM_UntouchCheckOver500Links(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	Host();
	std::vector<CBaseEntity*> entities;
	for (int i = 0; i < 250; ++i)
	{
		CBaseEntity* a = Box(Vector(float(i) * 64.0f, 0, 0));
		CBaseEntity* b = Box(Vector(float(i) * 64.0f, 0, 0));
		a->PhysicsTouchPair(b, TraceResult());
		entities.push_back(a);
		entities.push_back(b);
	}
	if (TouchLinksInUse() != 500)
		state.SkipWithError("the links were not made");
	for (auto _ : state)
	{
		for (CBaseEntity* e : entities)
			e->PhysicsCheckUntouch();
	}
	state.counters["links"] = TouchLinksInUse();
	RemoveAll(entities);
}
BENCHMARK(BM_UntouchCheckOver500Links)->Unit(benchmark::kMicrosecond);
} // namespace heartbeat_bench

QV_ENTITY_FACTORY(heartbeat_bench_entity, heartbeat_bench::CHeartbeatBenchEntity);
