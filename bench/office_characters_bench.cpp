// The office characters on the server: one tick of 20 guards in a ring watching
// a player who walks about inside it (their senses, schedules and head
// direction), beside the same of 20 plain characters, and one client speak request to a character whose scene text
// is already cached (the previous scene cancelled, the new one started).
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_gameevents.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/game_layer/qv_npc.h"
#include "server/game_layer/qv_player.h"

namespace
{
constexpr int kGuards = 20;

CBaseEntity* Spawn(const char* className, const char* name, const Vector& at, float yaw)
{
	CBaseEntity* entity = CreateEntityByName(className);
	entity->KeyValue("targetname", name);
	entity->KeyValue("viewDistance", "512");
	entity->KeyValue("dialogFile", "Guard.txt");
	entity->SetAbsOrigin(at);
	entity->SetAbsAngles(QAngle(0.0f, yaw, 0.0f));
	DispatchSpawn(entity);
	entity->Activate();
	return entity;
}

QVplayer* ConnectedPlayer(CQvHost& host)
{
	host.Clients().Connect(1, "Player");
	host.RunTicks(2);
	return ToQVPlayer(UTIL_GetLocalPlayer());
}

// A ring of 600 units' radius, every character facing the middle, where the player walks a
// circle of 300 units; each round is one tick in which every character thinks.
void RunRingOfTwenty(benchmark::State& state, const char* className)
{
	CQvHost* host = BenchHost();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	SetDeveloperLevel(0);
	host->EngineTrace().LoadWorld("maps/office_characters_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	QVplayer* player = ConnectedPlayer(*host);
	if (!player)
	{
		state.SkipWithError("no game player");
		return;
	}
	std::vector<CBaseEntity*> ring;
	for (int i = 0; i < kGuards; ++i)
	{
		const float angle = 2.0f * static_cast<float>(M_PI) * static_cast<float>(i) / kGuards;
		const Vector at(600.0f * std::cos(angle), 600.0f * std::sin(angle), 0.0f);
		ring.push_back(Spawn(className, ("watcher" + std::to_string(i)).c_str(), at,
							 angle * 180.0f / static_cast<float>(M_PI) + 180.0f));
	}
	host->RunTicks(5);
	int tick = 0;
	for (auto _ : state)
	{
		const float angle = static_cast<float>(tick++) * 0.01f;
		player->SetAbsOrigin(Vector(300.0f * std::cos(angle), 300.0f * std::sin(angle), 0.0f));
		g_bPlayerCaught = false; // nobody holds him: every guard keeps looking
		g_engineGlobals->curtime += g_engineGlobals->interval_per_tick;
		++g_engineGlobals->tickcount;
		++g_engineGlobals->framecount;
		for (CBaseEntity* character : ring)
			static_cast<QVNpc*>(character)->CallNPCThink();
	}
	state.counters["characters"] = kGuards;
	BenchRemoveAll(ring);
}

void BM_TwentyGuardsWatchAMovingPlayer(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us", "BM_TwentyCharactersBesideAMovingPlayer");
	RunRingOfTwenty(state, "qv_guard");
}
BENCHMARK(BM_TwentyGuardsWatchAMovingPlayer)->Unit(benchmark::kMicrosecond);

// The same thinks of plain characters, who never look for the player: what the guards' sight adds.
void BM_TwentyCharactersBesideAMovingPlayer(benchmark::State& state)
{
	// The guards' budget: plain characters cost no more than guards who look.
	BenchTarget(state, "time < 50 us", {}, "peer of the guards");
	RunRingOfTwenty(state, "qv_npc");
}
BENCHMARK(BM_TwentyCharactersBesideAMovingPlayer)->Unit(benchmark::kMicrosecond);

void BM_SpeakDialogWithACachedScene(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	CQvHost* host = BenchHost();
	if (!host)
	{
		state.SkipWithError("the host did not start");
		return;
	}
	SetDeveloperLevel(0);
	if (!ConnectedPlayer(*host))
	{
		state.SkipWithError("no game player");
		return;
	}
	auto* npc = static_cast<QVNpc*>(Spawn("qv_npc", "Receptionist", Vector(100, 0, 0), 180.0f));
	IGameEvent* event = host->GameEvents().CreateEvent("QV_SpeakDialog", false);
	event->SetString("speaker", "Receptionist");
	event->SetString("chorFile", "scenes/office/receptionist_greet.vcd");
	npc->FireGameEvent(event); // reads and caches the scene's text
	int requests = 0;
	for (auto _ : state)
	{
		npc->FireGameEvent(event);
		// A cancelled scene removes itself at its next step: a tick lets the replaced ones go.
		if (++requests % 64 == 0)
		{
			state.PauseTiming();
			host->RunTicks(1);
			state.ResumeTiming();
		}
	}
	host->GameEvents().FreeEvent(event);
	npc->SpeakDialog("cancel");
	BenchRemoveAll({npc});
}
BENCHMARK(BM_SpeakDialogWithACachedScene)->Unit(benchmark::kMicrosecond);
} // namespace

