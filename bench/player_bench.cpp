// The player's cost: one command's movement through a world of 200 boxes, one
// server tick with 32 connected players, and the ladder steps of the movement.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/baseentity.h"
#include "server/entry/createentity.h"
#include "server/player/kr2_player.h"
#include "server/player/movehelper_server.h"
#include "server/player/player.h"
#include "server/player/player_move.h"
#include "server/world/ladders.h"
#include "shared/entry/usercmd.h"
#include "shared/movement/gamemovement.h"
#include "shared/movement/kr2_gamemovement.h"
#include "shared/movement/player_consts.h"

namespace
{
// The movement sample with 32 connected players and boxes added beside its
// lanes until the world holds 200 (one host per process).
CQvHost* MovementHost()
{
	static CQvHost* host = []() -> CQvHost*
	{
		CQvHost* h = StartBenchHost("movement_demo", true, 32);
		if (!h)
			return nullptr;
		CHostEngineTrace& trace = h->EngineTrace();
		for (int i = static_cast<int>(trace.World().size()); i < 200; ++i)
		{
			// A grid of pillars beside the lanes: in the world, not in the way.
			const float x = -900.0f + 60.0f * static_cast<float>(i % 20);
			const float y = 1000.0f + 40.0f * static_cast<float>(i / 20);
			trace.AddWorldBox(Vector(x, y, 0), Vector(x + 16, y + 16, 64), 1);
		}
		h->RunTicks(1);
		return h;
	}();
	return host;
}

void BM_ProcessMovementWalk(benchmark::State& state)
{
	CQvHost* host = MovementHost();
	CBasePlayer* player = host ? ToBasePlayer(CBaseEntity::FromEdictIndex(1)) : nullptr;
	if (!player)
		return state.SkipWithError("host");
	CUserCmd command;
	command.forwardMove = 320.0f;
	command.viewAngles = QAngle(0, 0, 0);
	IMoveHelperServer* helper = MoveHelperServer();
	helper->SetHost(player);
	const Vector start(0, -400, 1);
	for (auto _ : state)
	{
		player->SetAbsOrigin(start);
		player->SetAbsVelocity(Vector(200, 0, 0));
		PlayerMoveData& move = g_PlayerMoveData;
		GetPlayerMove()->SetupMove(player, &command, helper, &move);
		GameMovement()->ProcessMovement(player, &move);
		benchmark::DoNotOptimize(move.m_vecAbsOrigin);
	}
	BenchTarget(state, "time < 15 us", {}, "world boxes: " + std::to_string(host->EngineTrace().World().size()));
}
BENCHMARK(BM_ProcessMovementWalk);

void BM_TickWith32Players(benchmark::State& state)
{
	CQvHost* host = MovementHost();
	if (!host)
		return state.SkipWithError("host");
	for (auto _ : state)
		host->RunTicks(1);
	// A full server's tick within a third of the 15 ms.
	BenchTarget(state, "time < 5 ms", {}, "players: " + std::to_string(host->Clients().ConnectedCount()));
}
BENCHMARK(BM_TickWith32Players);
} // namespace

namespace
{
// 20 ladders in a row beside the walking lane (a few within the 64-unit search
// radius of the player, none he walks into) and the movement object they are for.
CKR2GameMovement* LadderMovement(CQvHost* host)
{
	static bool built = [host]()
	{
		for (int i = 0; i < 20; ++i)
		{
			const float x = -400.0f + 40.0f * static_cast<float>(i);
			char bottom[64], top[64];
			std::snprintf(bottom, sizeof(bottom), "%g -450 0", x);
			std::snprintf(top, sizeof(top), "%g -450 200", x);
			CBaseEntity* ladder = CreateEntityByName("func_useableladder");
			if (!ladder)
				return false;
			ladder->KeyValue("origin", bottom);
			ladder->KeyValue("point0", bottom);
			ladder->KeyValue("point1", top);
			DispatchSpawn(ladder);
			ladder->Activate();
		}
		host->RunTicks(1);
		return true;
	}();
	return built ? static_cast<CKR2GameMovement*>(GameMovement()) : nullptr;
}

struct LadderBench
{
	CKR2GameMovement* movement = nullptr;
	CKR2_Player* player = nullptr;
};

// The movement host with its ladders, and its first player walking the lane with the
// forward key: the movement record filled as a command fills it and run once through
// the whole step, so the movement holds this player and record.
LadderBench WalkingPlayer()
{
	LadderBench bench;
	CQvHost* host = MovementHost();
	CKR2GameMovement* movement = host ? LadderMovement(host) : nullptr;
	auto* player = movement ? dynamic_cast<CKR2_Player*>(ToBasePlayer(CBaseEntity::FromEdictIndex(1))) : nullptr;
	if (!player)
		return bench;
	static CUserCmd command;
	command.forwardMove = 320.0f;
	command.buttons = BUTTON_FORWARD;
	IMoveHelperServer* helper = MoveHelperServer();
	helper->SetHost(player);
	player->SetAbsOrigin(Vector(0, -400, 1));
	player->SetAbsVelocity(Vector(200, 0, 0));
	GetPlayerMove()->SetupMove(player, &command, helper, &g_PlayerMoveData);
	GameMovement()->ProcessMovement(player, &g_PlayerMoveData);
	bench.movement = movement;
	bench.player = player;
	return bench;
}

void BM_LadderMoveWith20Ladders(benchmark::State& state)
{
	const LadderBench bench = WalkingPlayer();
	if (!bench.player)
		return state.SkipWithError("host");
	bool mounted = false;
	for (auto _ : state)
	{
		g_PlayerMoveData.m_vecAbsOrigin = Vector(0, -400, 1);
		mounted |= bench.movement->LadderMove();
	}
	if (mounted)
		return state.SkipWithError("the player mounted a ladder");
	BenchTarget(state, "time < 5 us", {}, "ladders: " + std::to_string(CFuncLadder::GetLadderCount()));
}
BENCHMARK(BM_LadderMoveWith20Ladders);

void BM_FullLadderMove(benchmark::State& state)
{
	const LadderBench bench = WalkingPlayer();
	CFuncLadder* ladder = CFuncLadder::GetLadder(CFuncLadder::GetLadderCount() - 1);
	if (!bench.player || !ladder)
		return state.SkipWithError("host");
	CKR2_Player* player = bench.player;
	PlayerMoveData& move = g_PlayerMoveData;
	// Halfway up the last ladder, climbing.
	const Vector middle = (ladder->GetTopPosition() + ladder->GetBottomPosition()) * 0.5f;
	player->SetLadder(ladder);
	player->SetMoveType(MOVETYPE_LADDER);
	for (auto _ : state)
	{
		move.m_vecAbsOrigin = middle;
		move.m_vecVelocity = Vector(0, 0, 200);
		bench.movement->FullLadderMove();
		benchmark::DoNotOptimize(move.m_vecAbsOrigin);
	}
	const bool stillOn = player->m_KR2Local.m_hLadder.Get() == ladder;
	player->SetLadder(nullptr);
	player->SetMoveType(MOVETYPE_WALK);
	if (!stillOn)
		return state.SkipWithError("the player left the ladder");
	BenchTarget(state, "time < 3 us");
}
BENCHMARK(BM_FullLadderMove);
} // namespace
