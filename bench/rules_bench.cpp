// Questions every fighting entity asks many times a frame: a disposition with
// a character's overrides in place, whether two collision groups collide, and
// an ammunition type by name.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "shared/gameplay/ammodef.h"
#include "server/animation/relationships.h"
#include "server/entity/baseentity.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/player/gamerules.h"

namespace
{
class CBenchClassified : public CBaseEntity
{
public:
	QV_CLASS(CBenchClassified, CBaseEntity);
	int Classify() override { return m_class; }
	int m_class = 0;
};

CBenchClassified* Create(int classType)
{
	CBenchClassified* entity = static_cast<CBenchClassified*>(CreateEntityByName("bench_classified"));
	entity->m_class = classType;
	return entity;
}

// The worst case: 20 per-entity overrides, none for the target, whose class has
// no override either, so both walks run to the end before the default table.
void BM_DispositionWith20Overrides(benchmark::State& state)
{
	BenchTarget(state, "time < 200 ns");
	if (!BenchHost())
		return state.SkipWithError("host");
	CRelationshipList list;
	std::vector<CBaseEntity*> made;
	for (int i = 0; i < 20; ++i)
	{
		made.push_back(Create(9));
		list.AddEntityRelationship(made.back(), D_HT, i);
	}
	CBenchClassified* target = Create(4);
	made.push_back(target);
	for (auto _ : state)
		benchmark::DoNotOptimize(list.GetRelationshipDisposition(1, target));
	// Each run makes its own 21: the earlier runs' go.
	BenchRemoveAll(made);
}
BENCHMARK(BM_DispositionWith20Overrides);

// Every pair of the first 32 groups, per iteration.
void BM_ShouldCollideAllPairs(benchmark::State& state)
{
	// Asked for every pair of touching bodies: 20 ns a pair.
	BenchTarget(state, "items_per_second >= 5e7");
	if (!BenchHost() || !g_gameRules)
		return state.SkipWithError("host");
	for (auto _ : state)
	{
		int count = 0;
		for (int a = 0; a < 32; ++a)
		{
			for (int b = 0; b < 32; ++b)
				count += g_gameRules->ShouldCollide(a, b);
		}
		benchmark::DoNotOptimize(count);
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 1024);
}
BENCHMARK(BM_ShouldCollideAllPairs);

void BM_AmmoIndexByName(benchmark::State& state)
{
	if (!BenchHost())
		return state.SkipWithError("host");
	const char* names[] = {"AR2", "smg1", "Grenade", "AR2AltFire", "NoSuchAmmo"};
	const char* name = names[state.range(0)];
	CAmmoDef* ammo = GetAmmoDef();
	for (auto _ : state)
		benchmark::DoNotOptimize(ammo->Index(name));
	// Asked by name on shots and pickups: a tick's thousand lookups within 0.2 ms, even of a name
	// no entry has.
	BenchTarget(state, "time < 200 ns", {}, name);
}
BENCHMARK(BM_AmmoIndexByName)->DenseRange(0, 4);
} // namespace

QV_ENTITY_FACTORY(bench_classified, CBenchClassified);
