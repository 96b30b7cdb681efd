// The client's movement: one command through the library's movement on a
// world of 200 boxes (prediction runs up to 90 a frame), and one command's
// steering around NPCs plus the push away from props among 1,000 client entities, and one
// predicted ladder step among 20 ladders.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/client_util.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/gameplay/c_func_ladder.h"
#include "shared/movement/kr2_gamemovement.h"
#include "client/player/c_ai_basenpc.h"
#include "client/player/movehelper_client.h"
#include "platform/engine/engine_client.h"
#include "platform/host/world/host_partition.h"
#include "platform/host/world/host_trace.h"
#include "shared/entry/usercmd.h"
#include "shared/movement/gamemovement.h"
#include "shared/movement/player_consts.h"

namespace
{
constexpr float kTick = 0.015f;

void BM_ClientProcessMovement(benchmark::State& state)
{
	BenchTarget(state, "time < 15 us");
	CQvHost* host = ClientBenchHost();
	if (!host)
	{
		state.SkipWithError("no host");
		return;
	}
	host->RunTicks(2);
	// A floor and 199 pillars in a grid, the player walking down a clear lane between them.
	BuildPillarWorld(host->EngineTrace());
	C_BasePlayer* player = new C_BasePlayer;
	player->m_nEntityIndex = 1;
	player->SetMoveType(MOVETYPE_WALK);
	player->m_iHealth = 100;
	player->SetViewOffset(Vector(0, 0, 64));
	g_engineGlobals->frametime = kTick;
	CUserCmd command;
	command.forwardMove = 320.0f;
	PlayerMoveData move;
	Vector origin(-3000, 0, 0.03125f), velocity;
	int number = 0;
	for (auto _ : state)
	{
		command.commandNumber = ++number;
		player->SetCurrentCommand(&command);
		move.m_nButtons = command.buttons;
		move.m_angCmdView = command.viewAngles;
		move.m_flForwardMove = command.forwardMove;
		move.m_nOldButtons = player->m_Local.m_nOldButtons;
		move.m_vecAbsOrigin = origin;
		move.m_vecVelocity = velocity;
		GameMovement()->ProcessMovement(player, &move);
		origin = move.m_vecAbsOrigin.x > 3000.0f ? Vector(-3000, 0, 0.03125f) : move.m_vecAbsOrigin;
		velocity = move.m_vecVelocity;
		player->m_Local.m_nOldButtons = move.m_nButtons;
	}
	player->SetCurrentCommand(nullptr);
	delete player;
}
BENCHMARK(BM_ClientProcessMovement)->Unit(benchmark::kMicrosecond);

// A prop of full mass the player is pushed away from.
class PushProp : public C_BaseEntity
{
public:
	PushProp() { InitializeAsClientEntity(nullptr, 0); }
};

void BM_AvoidNPCsAndPushAway(benchmark::State& state)
{
	BenchTarget(state, "time < 30 us");
	CQvHost* host = ClientBenchHost();
	if (!host || !C_BasePlayer::GetLocalPlayer())
	{
		state.SkipWithError("no host or local player");
		return;
	}
	const Vector centre = C_BasePlayer::GetLocalPlayer()->GetAbsOrigin();
	CHostSpatialPartition ownPartition;
	ISpatialPartition* enginePartition = partition;
	partition = &ownPartition;
	C_BaseKRPlayer* player = new C_BaseKRPlayer;
	player->InitializeAsClientEntity(nullptr, 0);
	player->SetMoveType(MOVETYPE_WALK);
	player->SetAbsOrigin(centre);
	player->CollisionProp()->m_vecMins.Init(-16, -16, 0);
	player->CollisionProp()->m_vecMaxs.Init(16, 16, 72);
	// 1,000 entities over a 2,000-unit square: NPCs and props, a handful near the player.
	std::vector<C_BaseEntity*> entities;
	for (int i = 0; i < 1000; ++i)
	{
		C_BaseEntity* entity;
		if (i % 2)
		{
			auto* npc = new C_AI_BaseNPC;
			npc->InitializeAsClientEntity(nullptr, 0);
			npc->m_bIsMoving = 1;
			npc->m_bPerformAvoidance = 1;
			entity = npc;
		}
		else
		{
			entity = new PushProp;
			entity->m_CollisionGroup = COLGROUP_PUSHAWAY;
		}
		const float angle = static_cast<float>(i) * 2.39996f;
		const float distance = i < 10 ? 20.0f : 60.0f + static_cast<float>(i);
		const Vector at = centre + Vector(std::cos(angle) * distance, std::sin(angle) * distance, 0);
		entity->SetAbsOrigin(at);
		entity->CollisionProp()->m_vecMins.Init(-13, -13, 0);
		entity->CollisionProp()->m_vecMaxs.Init(13, 13, 72);
		const PartitionHandle handle = ownPartition.CreateHandle(entity);
		ownPartition.Insert(SPATIAL_CLIENT_SOLID_EDICTS, handle);
		ownPartition.ElementMoved(handle, at + Vector(-13, -13, 0), at + Vector(13, 13, 72));
		entities.push_back(entity);
	}
	for (auto _ : state)
	{
		CUserCmd command;
		command.forwardMove = 200.0f;
		player->AvoidNPCs(kTick, &command);
		AvoidPushawayProps(player, &command);
		benchmark::DoNotOptimize(command.sideMove);
	}
	for (C_BaseEntity* entity : entities)
		entity->Release();
	player->Release();
	partition = enginePartition;
}
BENCHMARK(BM_AvoidNPCsAndPushAway)->Unit(benchmark::kMicrosecond);

// One predicted ladder step with 20 ladders in the list: the search for the nearest reachable
// one (three within reach, each traced) and the mount tests, for a player standing beside
// them without mounting.
void BM_PredictedLadderMoveAmongTwentyLadders(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost* host = ClientBenchHost();
	if (!host)
	{
		state.SkipWithError("no host");
		return;
	}
	host->RunTicks(2);
	BuildPillarWorld(host->EngineTrace());
	std::vector<C_FuncLadder*> ladders;
	for (int i = 0; i < 20; ++i)
	{
		auto* ladder = static_cast<C_FuncLadder*>(GetClassMap().CreateEntity("func_useableladder"));
		ladder->InitializeAsClientEntity(nullptr, 0);
		ladder->m_vecPlayerMountPositionBottom.Init(-3000.0f + 40.0f * static_cast<float>(i), 60.0f, 0.0f);
		ladder->m_vecPlayerMountPositionTop = ladder->m_vecPlayerMountPositionBottom + Vector(0, 0, 160);
		ladders.push_back(ladder);
	}
	C_BaseKRPlayer* player = new C_BaseKRPlayer;
	player->InitializeAsClientEntity(nullptr, 0);
	player->m_nEntityIndex = 1;
	player->SetMoveType(MOVETYPE_WALK);
	player->m_iHealth = 100;
	player->m_flMaxspeed = 320.0f;
	player->SetViewOffset(Vector(0, 0, 64));
	g_engineGlobals->frametime = kTick;
	// Standing between the 8th and 9th ladders, facing away: nothing mounts.
	CUserCmd command;
	command.viewAngles.Init(0, -90, 0);
	command.commandNumber = 1;
	player->SetCurrentCommand(&command);
	PlayerMoveData move;
	move.m_angCmdView = command.viewAngles;
	move.m_vecAbsOrigin.Init(-2700.0f, 20.0f, 0.03125f);
	auto* movement = static_cast<CKR2GameMovement*>(GameMovement());
	movement->ProcessMovement(player, &move);
	for (auto _ : state)
		benchmark::DoNotOptimize(movement->LadderMove());
	player->SetCurrentCommand(nullptr);
	player->Release();
	for (C_FuncLadder* ladder : ladders)
		ladder->Release();
}
BENCHMARK(BM_PredictedLadderMoveAmongTwentyLadders)->Unit(benchmark::kMicrosecond);
} // namespace
