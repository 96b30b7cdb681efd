// NPC navigation with the server linked in-process: one 200-unit ground test over a world of 200 boxes, the best
// path across a 1,500-node grid, and one tick of 50 walking NPCs' moves.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/icvar.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/activities.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

namespace
{
// A floor and 200 pillars in rows, leaving lanes along x at y = 0 and between the rows.
std::string PillarWorld()
{
	std::string text = "-4096 -4096 -16  4096 4096 0  1\n";
	for (int i = 0; i < 199; ++i)
	{
		const int x = -2000 + (i % 20) * 200;
		const int y = 100 + (i / 20) * 200;
		text += std::to_string(x) + " " + std::to_string(y) + " 0  " + std::to_string(x + 40) + " " +
				std::to_string(y + 40) + " 100  1\n";
	}
	return text;
}

CAI_BaseNPC* MakeNPC(const Vector& origin)
{
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("monster_generic"));
	npc->KeyValue("model", "models/npc_sample.mdl");
	npc->SetAbsOrigin(origin);
	DispatchSpawn(npc);
	return npc;
}

void Cleanup(const std::vector<CAI_BaseNPC*>& npcs)
{
	for (CAI_BaseNPC* npc : npcs)
		UTIL_Remove(npc);
	gEntList.CleanupDeleteList();
}

void BM_GroundTest200UnitsOver200Boxes(benchmark::State& state)
{
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/nav_bench.world", PillarWorld().c_str());
	CAI_BaseNPC* npc = MakeNPC(Vector(0, 0, 0));
	host.RunTicks(2);
	AIMoveTrace_t trace;
	for (auto _ : state)
	{
		npc->GetMoveProbe()->TestMoveByNavType(NAV_GROUND, Vector(0, 0, 0), Vector(200, 0, 0), MASK_NPCSOLID_NAV,
											   nullptr, 100.0f, 0, &trace);
		benchmark::DoNotOptimize(trace.status);
	}
	Cleanup({npc});
}
BENCHMARK(BM_GroundTest200UnitsOver200Boxes)->Unit(benchmark::kMicrosecond);

void BM_FindBestPathAcross1500NodeGrid(benchmark::State& state)
{
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/nav_bench.world", "-8192 -8192 -16  8192 8192 0  1\n");
	CAI_BaseNPC* npc = MakeNPC(Vector(0, 0, 0));
	host.RunTicks(2);
	CAI_Network network;
	constexpr int kWide = 50, kTall = 30;
	for (int y = 0; y < kTall; ++y)
		for (int x = 0; x < kWide; ++x)
			network.AddNode(Vector(static_cast<float>(x) * 64.0f, static_cast<float>(y) * 64.0f, 0.0f), 0.0f);
	for (int y = 0; y < kTall; ++y)
		for (int x = 0; x < kWide; ++x)
		{
			const int id = y * kWide + x;
			if (x + 1 < kWide)
				network.CreateLink(id, id + 1)->m_iAcceptedMoveTypes[HULL_HUMAN] = bits_CAP_MOVE_GROUND_BIT;
			if (y + 1 < kTall)
				network.CreateLink(id, id + kWide)->m_iAcceptedMoveTypes[HULL_HUMAN] = bits_CAP_MOVE_GROUND_BIT;
		}
	AI_InitNetworkZones(&network);
	npc->GetPathfinder()->Init(&network);
	npc->GetNavigator()->Init(&network);
	for (auto _ : state)
	{
		AI_Waypoint_t* route = npc->GetPathfinder()->FindBestPath(0, kWide * kTall - 1);
		benchmark::DoNotOptimize(route);
		DeleteAllWaypoints(route);
	}
	state.counters["nodes"] = network.NumNodes();
	npc->GetPathfinder()->Init(g_pBigAINet);
	npc->GetNavigator()->Init(g_pBigAINet);
	Cleanup({npc});
}
BENCHMARK(BM_FindBestPathAcross1500NodeGrid)->Unit(benchmark::kMicrosecond);

// Argument: 1 runs the probe's ground steps against the trace list ("ai_moveprobe_usetracelist").
void BM_OneTickOf50WalkingNPCs(benchmark::State& state)
{
	CQvHost& host = *BenchHost();
	ConVar* useList = cvar->FindVar("ai_moveprobe_usetracelist");
	useList->SetValueString(state.range(0) ? "1" : "0");
	host.EngineTrace().LoadWorld("maps/nav_bench.world", PillarWorld().c_str());
	std::vector<CAI_BaseNPC*> npcs;
	for (int i = 0; i < 50; ++i)
		npcs.push_back(MakeNPC(Vector(-2000.0f + static_cast<float>(i) * 80.0f, 0.0f, 0.0f)));
	host.RunTicks(2);
	// Back and forth along the lane: a new goal whenever one is reached.
	auto goalFor = [](CAI_BaseNPC* npc) {
		const float x = npc->GetAbsOrigin().x;
		return AI_NavGoal_t(GOALTYPE_LOCATION, Vector(x < 0.0f ? x + 500.0f : x - 500.0f, 0.0f, 0.0f), ACT_WALK, 1.0f);
	};
	for (CAI_BaseNPC* npc : npcs)
		npc->GetNavigator()->SetGoal(goalFor(npc));
	for (auto _ : state)
	{
		gpGlobals->curtime += 0.1f;
		for (CAI_BaseNPC* npc : npcs)
		{
			if (!npc->GetNavigator()->IsGoalActive())
				npc->GetNavigator()->SetGoal(goalFor(npc));
			npc->GetNavigator()->Move(0.1f);
		}
	}
	state.counters["npcs"] = static_cast<double>(npcs.size());
	useList->SetValueString("0");
	Cleanup(npcs);
}
BENCHMARK(BM_OneTickOf50WalkingNPCs)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
} // namespace
