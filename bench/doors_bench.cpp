// Doors with the server linked in-process: one glass support pass over a whole
// 16 x 16 pane grid with a hole shot in its middle, and one model door's
// clearance sweep of both sides with loose objects in its room.
#include <benchmark/benchmark.h>

#include "bench/bench_target.h"
#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/physics/props_door.h"
#include "server/world/glass.h"

namespace
{
// A 192 x 192 pane in the plane x = 0: 16 panes of 12 units a side. Fragility 0
// lets nothing give way, so every pass does the same work.
void BM_BreakThinkOverAFull16By16Grid(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/doors_bench.world", "*1 -1 -96 0  1 96 192  1\n");
	CBaseEntity* entity = CreateEntityByName("func_breakable_surf");
	for (const auto& key : {std::pair<const char*, const char*>{"model", "*1"},
							{"health", "5"},
							{"fragility", "0"},
							{"lowerleft", "0 96 0"},
							{"lowerright", "0 -96 0"},
							{"upperleft", "0 96 192"},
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

// The office door of the sample with four light crates in its swept room (the
// filter lets them pass) and a wall beside it: the sweep finds and tests them all.
void BM_PropDoorClearanceSweep(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/doors_bench.world", "-512 -512 -16   512 512 0   1\n60 -64 0  68 64 128  1\n");
	auto* door = static_cast<CPropDoorRotating*>(
		BenchSpawn("prop_door_rotating", {{"model", "models/props/door.mdl"}, {"hardware", "1"}, {"targetname", "door"}}));
	std::vector<CBaseEntity*> crates;
	for (const char* origin : {"20 20 0", "-20 20 0", "20 40 0", "-30 30 0"})
		crates.push_back(BenchSpawn("prop_physics", {{"model", "models/props/crate.mdl"}, {"origin", origin}}));
	bool clear = false;
	for (auto _ : state)
	{
		clear = door->CheckDoorClear(CPropDoorRotating::DOOR_CHECK_FULL);
		benchmark::DoNotOptimize(clear);
	}
	state.counters["clear"] = clear ? 1 : 0;
	for (CBaseEntity* crate : crates)
		UTIL_Remove(crate);
	UTIL_Remove(door);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_PropDoorClearanceSweep)->Unit(benchmark::kMicrosecond);
} // namespace
