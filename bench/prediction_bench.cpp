// Prediction of the local player: one update's restore of the received state
// and re-prediction of 10 commands on a world of 200 boxes (at lag this runs
// every frame), and saving or comparing the player's prediction fields.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/prediction_fields.h"
#include "client/player/c_baseplayer.h"
#include "client/player/prediction.h"
#include "platform/engine/engine_client.h"
#include "platform/host/cvar/host_cvar.h"
#include "shared/entry/usercmd.h"
#include "shared/movement/imovehelper.h"
#include "shared/movement/player_consts.h"

namespace
{
// The level's local player, predicted, in a floor with 199 pillars.
C_BasePlayer* PredictedPlayer(CQvHost* host)
{
	// A one-slot game starts with prediction off; the benchmark predicts.
	if (ConVar* predict = HostCvar().FindVar("cl_predict"))
		predict->SetValueInt(1);
	// The setting has to be in place before these ticks run, and the player is looked up only
	// after them.
	host->RunTicks(2);
	BuildPillarWorld(host->EngineTrace());
	C_BasePlayer* player = C_BasePlayer::GetLocalPlayer();
	if (!player)
		return nullptr;
	// Google Benchmark may call a function several times while it settles the iteration count, so
	// this setup can meet a player that is already predictable.
	if (!player->GetPredictable())
		player->InitPredictable();
	player->SetMoveType(MOVETYPE_WALK);
	// The received origin and the local origin are the same point, 1/32 unit above z = 0, so the
	// walk starts just clear of the floor plane.
	player->m_vecNetworkOrigin.Init(-3000, 0, 0.03125f);
	player->SetLocalOrigin(player->m_vecNetworkOrigin);
	// Slot -1 is the state that the restore benchmark goes back to. It must be saved after the
	// move type and origin are set, or each restore would bring back older values.
	player->SaveData("bench", -1, PC_EVERYTHING);
	return player;
}

void BM_RestoreAndRepredictTenCommands(benchmark::State& state)
{
	BenchTarget(state, "time < 250 us");
	CQvHost* host = ClientBenchHost();
	C_BasePlayer* player = host ? PredictedPlayer(host) : nullptr;
	if (!player)
	{
		state.SkipWithError("no host or local player");
		return;
	}
	std::vector<CUserCmd> commands(10);
	for (size_t i = 0; i < commands.size(); ++i)
	{
		// Command numbers start at 1 but the result slots at 0, so command 1 is stored in slot 0
		// and command 10 in slot 9.
		commands[i].commandNumber = static_cast<int>(i) + 1;
		commands[i].forwardMove = 320.0f;
	}
	for (auto _ : state)
	{
		// Puts the player back at the start before each batch. Without it every iteration would
		// walk on from where the last one ended and meet different pillars.
		player->RestoreData("RestoreOriginalEntityState", -1, PC_EVERYTHING);
		for (size_t i = 0; i < commands.size(); ++i)
		{
			prediction->RunCommand(player, &commands[i], MoveHelper());
			// Saving after every command is part of the timed cost: ten saves to one restore.
			player->SaveData("StorePredictionResults", static_cast<int>(i), PC_EVERYTHING);
		}
	}
}
BENCHMARK(BM_RestoreAndRepredictTenCommands)->Unit(benchmark::kMicrosecond);

void BM_SavePlayerPrediction(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	CQvHost* host = ClientBenchHost();
	C_BasePlayer* player = host ? PredictedPlayer(host) : nullptr;
	if (!player)
	{
		state.SkipWithError("no host or local player");
		return;
	}
	// The slot cycles from 0 to 89 and then returns to 0, so successive saves go to different
	// slots.
	int slot = 0;
	for (auto _ : state)
		benchmark::DoNotOptimize(player->SaveData("bench", slot++ % 90, PC_EVERYTHING));
}
BENCHMARK(BM_SavePlayerPrediction)->Unit(benchmark::kMicrosecond);

void BM_ComparePlayerPrediction(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	CQvHost* host = ClientBenchHost();
	C_BasePlayer* player = host ? PredictedPlayer(host) : nullptr;
	if (!player)
	{
		state.SkipWithError("no host or local player");
		return;
	}
	// Filled once, outside the timing. The loop runs no command, so the player does not move
	// between comparisons.
	player->SaveData("bench", 0, PC_EVERYTHING);
	for (auto _ : state)
		benchmark::DoNotOptimize(player->PostNetworkDataReceived(1));
}
BENCHMARK(BM_ComparePlayerPrediction)->Unit(benchmark::kMicrosecond);
} // namespace
