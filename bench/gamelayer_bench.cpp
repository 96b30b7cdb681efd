// The game layer on the server: one "QV_EndMinigame" heard by every minigame
// trigger of a level, each comparing the event's name with its own; and one
// player command that throws a dart while 21 props exist (a prop and its
// physics object made, the oldest prop removed).
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_gameevents.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/game_layer/qv_player.h"
#include "server/physics/physics_hook.h"
#include "server/player/movehelper_server.h"
#include "shared/entry/usercmd.h"

namespace
{
constexpr int kTriggers = 200;

void BM_EndMinigameTo200Triggers(benchmark::State& state)
{
	// One event of a tick, heard by every trigger: under 1 % of the tick.
	BenchTarget(state, "time < 100 us");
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

void BM_DartThrowWith21Props(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	CQvHost* host = BenchHost();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	SetDeveloperLevel(0);
	host->Clients().Connect(1, "Player");
	host->RunTicks(2); // the player's first frames: spawned, animating
	QVplayer* player = ToQVPlayer(UTIL_GetLocalPlayer());
	if (!player)
	{
		state.SkipWithError("no game player");
		return;
	}
	CUserCmd command;
	auto Throw = [&](int i)
	{
		// The run may change the command it is given: each is made afresh.
		command.Reset();
		command.buttons = BUTTON_DART_THROW;
		command.throwStrength = 150.0f;
		command.viewAngles.Init(0, 90, 0);
		command.commandNumber = i;
		command.throwOrigin.Init(static_cast<float>(i % 40) * 10.0f - 200.0f, 0.0f, 64.0f);
		MoveHelperServer()->SetHost(player);
		player->PlayerRunCommand(&command, MoveHelperServer());
		MoveHelperServer()->SetHost(nullptr);
		// The removed prop is freed, with its physics object, as at the end of a frame.
		gEntList.CleanupDeleteList();
		PhysOnCleanupDeleteList();
	};
	int i = 0;
	while (static_cast<int>(player->GetMinigameProps().size()) < QVplayer::kMaxMinigameProps)
		Throw(++i);
	for (auto _ : state)
		Throw(++i);
	state.counters["props"] = static_cast<double>(player->GetMinigameProps().size());
	host->Clients().Disconnect(1, "done");
}
BENCHMARK(BM_DartThrowWith21Props)->Unit(benchmark::kMicrosecond);
} // namespace
