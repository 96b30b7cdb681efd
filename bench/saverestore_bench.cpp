// Saving and loading a level of 1,000 entities with names, outputs, parents and
// pending events, as the host does it: the library's save steps into memory, and
// a load that starts the level from the saved state.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/host_savefile.h"
#include "server/entity/eventqueue.h"
#include "server/entity/variant.h"
#include "server/entry/server_game.h"
#include "server/entry/mapentities.h"

namespace saverestore_bench
{
constexpr int kEntities = 1000;

std::string MapText()
{
	std::string text;
	for (int i = 0; i < kEntities; ++i)
	{
		std::string name = "ent" + std::to_string(i);
		text += "{\n\"classname\" \"handle_dummy\"\n\"targetname\" \"" + name + "\"\n\"origin\" \"" +
				std::to_string(i) + " 0 0\"\n\"OnUser1\" \"ent" + std::to_string(i + 1) + ",FireUser1,,0.5\"\n";
		if (i % 4)
			text += "\"parentname\" \"ent" + std::to_string(i - i % 4) + "\"\n";
		text += "}\n";
	}
	return text;
}

// The bench level with its 1,000 entities, a few ticks into a chain of outputs.
HostSaveFile& Saved()
{
	static HostSaveFile save = []
	{
		CQvHost& host = *BenchHost();
		SetDeveloperLevel(0);
		MapEntity_ParseAllEntities(MapText().c_str());
		g_EventQueue.AddEvent("ent0", "FireUser1", variant_t(), 0.0f, nullptr, nullptr, 0);
		host.RunTicks(40);
		HostSaveFile captured;
		host.CaptureSave(captured);
		return captured;
	}();
	return save;
}

void BM_Save1000Entities(benchmark::State& state)
{
	BenchTarget(state, "time < 5 ms");
	CQvHost& host = *BenchHost();
	size_t bytes = Saved().buffer.size();
	for (auto _ : state)
	{
		HostSaveFile save;
		host.CaptureSave(save);
		benchmark::DoNotOptimize(save.buffer.data());
	}
	state.counters["buffer_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Save1000Entities)->Unit(benchmark::kMillisecond);

void BM_Load1000Entities(benchmark::State& state)
{
	BenchTarget(state, "time < 15 ms");
	CQvHost& host = *BenchHost();
	std::vector<uint8_t> bytes = WriteHostSaveFile(Saved());
	for (auto _ : state)
	{
		state.PauseTiming();
		host.EndLevel();
		state.ResumeTiming();
		host.LoadGameFrom(bytes, "bench");
		CServerGameDLL::EndRestoreEntities();
	}
}
BENCHMARK(BM_Load1000Entities)->Unit(benchmark::kMillisecond);
} // namespace saverestore_bench
