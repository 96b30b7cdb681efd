// Map logic costs with the server linked in-process: parsing and spawning a
// map's entity text, and delivering queued entity events.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entry/createentity.h"
#include "server/entry/mapentities.h"
#include "server/entry/util.h"

namespace maplogic_bench
{
// The engine has 2,048 edicts (the world and the player take two): 2,000 is the largest round
// size whose entities all get one. A larger map makes the rest without an edict, each with a
// warning, and the console's lines were then most of what was timed.
constexpr int kMapEntities = 2000;
constexpr int kEvents = 100000;

CQvHost& Host() { return *BenchHost(); }

std::string MapText()
{
	std::string text;
	for (int i = 0; i < kMapEntities; ++i)
	{
		std::string name = "ent" + std::to_string(i);
		text += "{\n\"classname\" \"handle_dummy\"\n\"targetname\" \"" + name + "\"\n\"origin\" \"" +
				std::to_string(i) + " 0 0\"\n\"OnUser1\" \"ent" + std::to_string(i + 1) + ",FireUser1,,0.1\"\n";
		if (i % 4)
			text += "\"parentname\" \"ent" + std::to_string(i - i % 4) + "\"\n";
		text += "}\n";
	}
	return text;
}

void RemoveAll()
{
	for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
	{
		if (e->ClassMatches("handle_dummy"))
			UTIL_Remove(e);
	}
	gEntList.CleanupDeleteList();
}

void BM_ParseAndSpawnMap(benchmark::State& state)
{
	// 5 us an entity, as before at twice the size.
	BenchTarget(state, "time < 10 ms");
	Host();
	std::string text = MapText();
	SetDeveloperLevel(0);
	for (auto _ : state)
	{
		MapEntity_ParseAllEntities(text.c_str());
		state.PauseTiming();
		RemoveAll();
		state.ResumeTiming();
	}
	state.counters["entities_per_s"] =
		benchmark::Counter(static_cast<double>(state.iterations()) * kMapEntities, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ParseAndSpawnMap)->Unit(benchmark::kMillisecond);

void BM_Fire100000QueuedEvents(benchmark::State& state)
{
	// A busy tick's thousand map events within half a millisecond.
	BenchTarget(state, "events_per_s >= 2e6");
	Host();
	CBaseEntity* sink = CreateEntityByName("handle_dummy");
	sink->KeyValue("targetname", "sink");
	DispatchSpawn(sink);
	variant_t value;
	for (auto _ : state)
	{
		for (int i = 0; i < kEvents; ++i)
			g_EventQueue.AddEvent("sink", "Use", value, 0.0f, nullptr, nullptr);
		g_EventQueue.Service();
	}
	state.counters["events_per_s"] =
		benchmark::Counter(static_cast<double>(state.iterations()) * kEvents, benchmark::Counter::kIsRate);
	UTIL_Remove(sink);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_Fire100000QueuedEvents)->Unit(benchmark::kMillisecond);

// A whole server frame while a map's entities keep firing each other: the
// queue's per-frame cap of chained events is reached every frame.
void RunFrames(benchmark::State& state, const std::string& entities, const char* first, int warmUpFrames)
{
	Host();
	SetDeveloperLevel(0);
	MapEntity_ParseAllEntities(entities.c_str());
	g_EventQueue.AddEvent(first, "FireUser1", variant_t(), 0.0f, nullptr, nullptr);
	Host().RunTicks(warmUpFrames);
	for (auto _ : state)
		Host().RunTicks(1);
	state.counters["queued"] = g_EventQueue.NumEvents();
	g_EventQueue.Clear();
	RemoveAll();
}

// 2,000 entities in a ring, each firing the next with no delay; every
// delivery looks its target up by name.
void BM_TwoThousandEntityChainFrame(benchmark::State& state)
{
	BenchTarget(state, "time < 10 ms");
	std::string text;
	for (int i = 0; i < 2000; ++i)
	{
		text += "{\n\"classname\" \"handle_dummy\"\n\"targetname\" \"chain" + std::to_string(i) +
				"\"\n\"OnUser1\" \"chain" + std::to_string((i + 1) % 2000) + ",FireUser1,,0,-1\"\n}\n";
	}
	RunFrames(state, text, "chain0", 2);
}
BENCHMARK(BM_TwoThousandEntityChainFrame)->Unit(benchmark::kMillisecond);

// One entity that fires itself at once and again half a second later: past
// the first half second every frame delivers the cap plus the events now due.
void BM_SelfFiringRelayFrame(benchmark::State& state)
{
	// As the chain above: a map that fires itself without end still leaves a third of the tick.
	BenchTarget(state, "time < 10 ms");
	const std::string relay = "{\n\"classname\" \"handle_dummy\"\n\"targetname\" \"relay\"\n"
							  "\"OnUser1\" \"relay,FireUser1,,0,-1\"\n\"OnUser1#2\" \"relay,FireUser2,,0.5,-1\"\n}\n";
	int halfSecond = static_cast<int>(0.5f / Host().Globals().interval_per_tick) + 2;
	RunFrames(state, relay, "relay", halfSecond);
}
BENCHMARK(BM_SelfFiringRelayFrame)->Unit(benchmark::kMillisecond);
} // namespace maplogic_bench
