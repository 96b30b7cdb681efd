#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "brodel1/containers/utlmap.h"
#include "brodel1/containers/utlsymbol.h"
#include "brodel1/containers/utlvector.h"

namespace
{
bool IntLess(const int& a, const int& b) { return a < b; }

// The figures are per call: a tick makes thousands of these (entity lists, lookups by key and
// by name), so each must keep a few thousand within a small part of a millisecond.
void BM_VectorAddToTail(benchmark::State& state)
{
	// 10 ns an add.
	BenchTarget(state, "items_per_second >= 1e8");
	const int n = int(state.range(0));
	for (auto _ : state)
	{
		CUtlVector<int> v;
		for (int i = 0; i < n; ++i)
			v.AddToTail(i);
		benchmark::DoNotOptimize(v.Base());
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_VectorAddToTail)->Arg(1000)->Arg(60000);

// Keys in a scrambled but repeatable order, so the tree really rebalances.
std::vector<int> ScrambledKeys(int n)
{
	std::vector<int> keys(n);
	for (int i = 0; i < n; ++i)
		keys[i] = int((unsigned(i) * 2654435761u) % 1000003u);
	return keys;
}

void BM_MapInsert(benchmark::State& state)
{
	// 200 ns an insert, into a tree of 60,000 too.
	BenchTarget(state, "items_per_second >= 5e6");
	const std::vector<int> keys = ScrambledKeys(int(state.range(0)));
	for (auto _ : state)
	{
		CUtlMap<int, int> m(IntLess);
		for (int k : keys)
			m.Insert(k, k);
		benchmark::DoNotOptimize(m.Count());
	}
	state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(BM_MapInsert)->Arg(1000)->Arg(60000);

void BM_MapFind(benchmark::State& state)
{
	BenchTarget(state, "items_per_second >= 5e6");
	const std::vector<int> keys = ScrambledKeys(int(state.range(0)));
	CUtlMap<int, int> m(IntLess);
	for (int k : keys)
		m.Insert(k, k);
	for (auto _ : state)
	{
		for (int k : keys)
			benchmark::DoNotOptimize(m.Find(k));
	}
	state.SetItemsProcessed(state.iterations() * int64_t(keys.size()));
}
BENCHMARK(BM_MapFind)->Arg(1000)->Arg(60000);

void BM_SymbolFind(benchmark::State& state)
{
	// 500 ns a name among 20,000: a tick's thousand lookups within half a millisecond.
	BenchTarget(state, "items_per_second >= 2e6");
	const int n = int(state.range(0));
	CUtlSymbolTable table(0, 32, true);
	std::vector<std::string> names;
	for (int i = 0; i < n; ++i)
	{
		char name[32];
		snprintf(name, sizeof(name), "npc_entity_%05d", (i * 7919) % n);
		names.push_back(name);
		table.AddString(name);
	}
	for (auto _ : state)
	{
		for (const auto& name : names)
			benchmark::DoNotOptimize(table.Find(name.c_str()));
	}
	state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SymbolFind)->Arg(1000)->Arg(20000);
} // namespace
