// Glass with the server linked in-process: one support pass over a whole
// 16 x 16 pane grid with a hole shot in its middle.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/world/glass.h"

namespace
{
// A 192 x 192 pane in the plane x = 0: 16 panes of 12 units a side. Fragility 0
// lets nothing give way, so every pass does the same work.
void BM_BreakThinkOverAFull16By16Grid(benchmark::State& state)
{
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/doors_bench.world", "*1 -1 -96 0  1 96 192  1\n");
	CBaseEntity* entity = CreateEntityByName("func_breakable_surf");
	for (const auto& key : {std::pair<const char*, const char*>{"model", "*1"}, {"health", "5"}, {"fragility", "0"},
							{"lowerleft", "0 96 0"}, {"lowerright", "0 -96 0"}, {"upperleft", "0 96 192"},
							{"upperright", "0 -96 192"}})
		entity->KeyValue(key.first, key.second);
	DispatchSpawn(entity);
	auto* surface = static_cast<CBreakableSurface*>(entity);
	variant_t hole;
	hole.SetString(AllocPooledString("0.5 0.5 20"));
	surface->AcceptInput("Shatter", surface, surface, hole, 0);
	for (auto _ : state)
		surface->BreakThink();
	state.counters["panes"] = surface->m_nNumWide * surface->m_nNumHigh;
	UTIL_Remove(surface);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_BreakThinkOverAFull16By16Grid)->Unit(benchmark::kMicrosecond);
} // namespace
