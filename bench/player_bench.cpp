// The player's cost: one command's movement through a world of 200 boxes, and
// one server tick with 32 connected players.
#include <benchmark/benchmark.h>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/baseentity.h"
#include "server/player/movehelper_server.h"
#include "server/player/player.h"
#include "server/player/player_move.h"
#include "shared/movement/gamemovement.h"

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
	BenchNoTarget(state, "players: " + std::to_string(host->Clients().ConnectedCount()));
}
BENCHMARK(BM_TickWith32Players);
} // namespace
