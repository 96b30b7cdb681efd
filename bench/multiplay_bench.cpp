// A full server's per-command and per-update work of deathmatch: rewinding 31
// other players through a second of history for one command and putting them
// back, and the voice relay's mask update for 32 clients.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/host_clients.h"
#include "server/entry/util.h"
#include "server/player/lagcompensation.h"
#include "server/player/player.h"
#include "server/player/voice_gamemgr.h"
#include "shared/entry/usercmd.h"

namespace multiplay_bench
{
const int kPlayers = 32;

CQvHost* FullServer()
{
	static CQvHost* host = StartBenchHost("dm_demo", true, kPlayers);
	return host;
}

CBasePlayer* Player(int index) { return ToBasePlayer(UTIL_PlayerByIndex(index)); }

// One second of history: every player a little further along each tick, turning as it goes.
bool FillHistory(CQvHost* host)
{
	ServerGlobals& globals = host->Globals();
	LagCompensationManager().ClearHistory();
	const int ticks = static_cast<int>(1.0f / globals.interval_per_tick) + 1;
	for (int tick = 1; tick <= ticks; ++tick)
	{
		globals.tickcount = tick;
		globals.curtime = static_cast<float>(tick) * globals.interval_per_tick;
		for (int i = 1; i <= kPlayers; ++i)
		{
			CBasePlayer* player = Player(i);
			if (!player)
				return false;
			player->m_flSimulationTime = globals.curtime;
			player->SetLocalOrigin(Vector(20.0f * i, static_cast<float>(tick), 100.0f));
			player->SetLocalAngles(QAngle(0, static_cast<float>(tick), 0));
		}
		LagCompensationManager().FrameUpdatePostEntityThink();
	}
	return true;
}

void BM_LagCompensationOneCommand(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	CQvHost* host = FullServer();
	if (!host || !FillHistory(host))
		return state.SkipWithError("host");
	CBasePlayer* shooter = Player(1);
	shooter->m_bLagCompensation = true;
	shooter->m_fLerpTime = 0.1f;
	CUserCmd command;
	// Half a second back: each rewind interpolates between two records mid-track.
	command.tickCount = host->Globals().tickcount - 27;
	for (auto _ : state)
	{
		lagcompensation->StartLagCompensation(shooter, &command);
		lagcompensation->FinishLagCompensation(shooter);
	}
	state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * (kPlayers - 1));
}
BENCHMARK(BM_LagCompensationOneCommand);

void BM_VoiceUpdateMasks32Clients(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	CQvHost* host = FullServer();
	if (!host)
		return state.SkipWithError("host");
	CVoiceGameMgr* voice = GetVoiceGameMgr();
	voice->Init(voice->GetHelper(), kPlayers);
	// Every client talks and mutes one other player: each pair is asked of the rules.
	for (int i = 1; i <= kPlayers; ++i)
	{
		host->Clients().RunClientCommand(i, "VModEnable 1");
		host->Clients().RunClientCommand(i, i % 2 ? "vban 1" : "vban 2");
	}
	for (auto _ : state)
		voice->UpdateMasks();
}
BENCHMARK(BM_VoiceUpdateMasks32Clients);
} // namespace multiplay_bench
