// The game layer's client events on the server: one "QV_EndMinigame" heard by
// every minigame trigger of a level, each comparing the event's name with its own.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_host.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/host_gameevents.h"
#include "server/entity/baseentity.h"
#include "server/entry/createentity.h"

namespace
{
constexpr int kTriggers = 200;

void BM_EndMinigameTo200Triggers(benchmark::State& state)
{
	CQvHost* host = BenchHost();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	SetDeveloperLevel(0);
	for (int i = 0; i < kTriggers; ++i)
	{
		CBaseEntity* trigger = CreateEntityByName("QV_MinigameTrigger");
		trigger->KeyValue("targetname", ("minigame" + std::to_string(i)).c_str());
		DispatchSpawn(trigger);
		trigger->Activate();
	}
	CHostGameEventManager& events = host->GameEvents();
	for (auto _ : state)
	{
		// A name no trigger has: every trigger hears it and none fires an output.
		IGameEvent* event = events.CreateEvent("QV_EndMinigame", false);
		event->SetString("TriggerName", "nobody");
		event->SetInt("ExitCode", 2);
		events.FireEvent(event, false);
		if (events.m_firedLog.size() > 4096) // the test log would grow for the whole run
			events.m_firedLog.clear();
	}
	state.counters["events_per_s"] =
		benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_EndMinigameTo200Triggers)->Unit(benchmark::kMicrosecond);
} // namespace
