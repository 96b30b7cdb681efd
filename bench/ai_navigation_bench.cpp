// NPC navigation with the server linked in-process: one 200-unit ground test over a world of 200 boxes, the best
// path across a 1,500-node grid, a cover search over that grid, building a 400-node graph, one tick of 50
// walking NPCs' moves; and the navigation mesh: finding the area under a point among 2,000, loading a
// 2,000-area file, and generating the sample office floor's mesh.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkbuild.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "shared/animation/activities.h"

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
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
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

constexpr int kWide = 50, kTall = 30;

// kWide x kTall nodes 64 units apart from the origin, each linked for walking to its right and upper neighbours.
void LinkedGrid(CAI_Network* network)
{
	for (int y = 0; y < kTall; ++y)
		for (int x = 0; x < kWide; ++x)
			network->AddNode(Vector(static_cast<float>(x) * 64.0f, static_cast<float>(y) * 64.0f, 0.0f), 0.0f);
	for (int y = 0; y < kTall; ++y)
		for (int x = 0; x < kWide; ++x)
		{
			const int id = y * kWide + x;
			if (x + 1 < kWide)
				network->CreateLink(id, id + 1)->m_iAcceptedMoveTypes[HULL_HUMAN] = bits_CAP_MOVE_GROUND_BIT;
			if (y + 1 < kTall)
				network->CreateLink(id, id + kWide)->m_iAcceptedMoveTypes[HULL_HUMAN] = bits_CAP_MOVE_GROUND_BIT;
		}
}

// Argument: 0 has the host's traces scan every world box instead of looking them up in its grid.
void BM_GroundTest200UnitsOver200Boxes(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/nav_bench.world", PillarWorld().c_str());
	host.EngineTrace().SetWorldGridEnabled(state.range(0) != 0);
	CAI_BaseNPC* npc = MakeNPC(Vector(0, 0, 0));
	host.RunTicks(2);
	AIMoveTrace_t trace;
	for (auto _ : state)
	{
		npc->GetMoveProbe()->TestMoveByNavType(NAV_GROUND, Vector(0, 0, 0), Vector(200, 0, 0), HITS_NPCSOLID_NAV,
											   nullptr, 100.0f, 0, &trace);
		benchmark::DoNotOptimize(trace.status);
	}
	host.EngineTrace().SetWorldGridEnabled(true);
	Cleanup({npc});
}
BENCHMARK(BM_GroundTest200UnitsOver200Boxes)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_FindBestPathAcross1500NodeGrid(benchmark::State& state)
{
	BenchTarget(state, "time < 2 ms");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/nav_bench.world", "-8192 -8192 -16  8192 8192 0  1\n");
	CAI_BaseNPC* npc = MakeNPC(Vector(0, 0, 0));
	host.RunTicks(2);
	CAI_Network network;
	LinkedGrid(&network);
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

// The threat stands west of the grid and only a wall near its far east end hides anything, so the search
// walks most of the 1,500 nodes and traces every one inside its window before it finds cover.
void BM_FindCoverNodeOver1500Nodes(benchmark::State& state)
{
	// A squad of eight taking cover in one tick stays within a quarter of it.
	BenchTarget(state, "time < 500 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/nav_bench.world",
								 "-8192 -8192 -16  8192 8192 0  1\n2900 -100 0  2910 2100 300  1\n");
	CAI_BaseNPC* npc = MakeNPC(Vector(0, 0, 0));
	host.RunTicks(2);
	CAI_Network network;
	LinkedGrid(&network);
	npc->GetPathfinder()->Init(&network);
	npc->GetNavigator()->Init(&network);
	npc->GetTacticalServices()->AttachNetwork(&network);
	const Vector threat(-400, 960, 0), threatEyes(-400, 960, 64);
	double found = 0.0;
	for (auto _ : state)
	{
		// The node found last time is locked for a second: let it go.
		g_engineGlobals->curtime += 2.0f;
		const int node = npc->GetTacticalServices()->FindCoverNode(threat, threatEyes, 0.0f, 4000.0f);
		found += node >= 0 ? 1.0 : 0.0;
		benchmark::DoNotOptimize(node);
	}
	state.counters["nodes"] = network.NumNodes();
	state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
	npc->GetPathfinder()->Init(g_pBigAINet);
	npc->GetNavigator()->Init(g_pBigAINet);
	npc->GetTacticalServices()->AttachNetwork(g_pBigAINet);
	Cleanup({npc});
}
BENCHMARK(BM_FindCoverNodeOver1500Nodes)->Unit(benchmark::kMicrosecond);

// A 20 x 20 grid of nodes 128 units apart round the pillars of the pillar world: heights for nine hulls,
// neighbours, pruning, the nine-hull connection tests and zones.
void BM_Build400NodeGrid(benchmark::State& state)
{
	// Built while a level loads whose graph is out of date: half a second of the load at most.
	BenchTarget(state, "time < 500 ms");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/nav_bench.world", PillarWorld().c_str());
	double links = 0.0;
	for (auto _ : state)
	{
		CAI_Network network;
		for (int y = 0; y < 20; ++y)
			for (int x = 0; x < 20; ++x)
				network.AddNode(
					Vector(-1960.0f + static_cast<float>(x) * 128.0f, 50.0f + static_cast<float>(y) * 128.0f, 0.0f),
					0.0f);
		g_AINetworkBuilder.Build(&network);
		links = 0.0;
		for (int i = 0; i < network.NumNodes(); ++i)
			links += network.GetNode(i)->NumLinks();
	}
	state.counters["nodes"] = 400;
	state.counters["links"] = links / 2.0;
}
BENCHMARK(BM_Build400NodeGrid)->Unit(benchmark::kMillisecond)->Iterations(3);

// Arguments: 1 runs the probe's ground steps against the trace list ("ai_moveprobe_usetracelist");
// then 0 has the host's traces scan every world box instead of looking them up in its grid.
// Five lanes of ten NPCs, each pacing 300 units of its own stretch, so every one walks rather than
// waiting for or failing on the NPC ahead; the counters say how many goals were set and failed a tick.
void BM_OneTickOf50WalkingNPCs(benchmark::State& state)
{
	BenchTarget(state, "time < 1 ms");
	CQvHost& host = *BenchHost();
	ConVar* useList = cvar->FindVar("ai_moveprobe_usetracelist");
	useList->SetValueString(state.range(0) ? "1" : "0");
	host.EngineTrace().LoadWorld("maps/nav_bench.world", PillarWorld().c_str());
	host.EngineTrace().SetWorldGridEnabled(state.range(1) != 0);
	std::vector<CAI_BaseNPC*> npcs;
	std::vector<float> homes;
	for (int lane = 0; lane < 5; ++lane)
		for (int i = 0; i < 10; ++i)
		{
			homes.push_back(-1950.0f + static_cast<float>(i) * 400.0f);
			npcs.push_back(
				MakeNPC(Vector(homes.back(), lane == 0 ? 0.0f : 20.0f + 200.0f * static_cast<float>(lane), 0.0f)));
		}
	host.RunTicks(2);
	// Back and forth: a new goal whenever one is reached.
	auto goalFor = [&](size_t n)
	{
		const Vector at = npcs[n]->GetAbsOrigin();
		const float x = at.x < homes[n] + 150.0f ? homes[n] + 300.0f : homes[n];
		return AI_NavGoal_t(GOALTYPE_LOCATION, Vector(x, at.y, 0.0f), ACT_WALK, 1.0f);
	};
	double goals = 0.0, failed = 0.0;
	for (size_t n = 0; n < npcs.size(); ++n)
		npcs[n]->GetNavigator()->SetGoal(goalFor(n));
	host.EngineTrace().GetStatByIndex(0, true);
	for (auto _ : state)
	{
		g_engineGlobals->curtime += 0.1f;
		for (size_t n = 0; n < npcs.size(); ++n)
		{
			CAI_Navigator* navigator = npcs[n]->GetNavigator();
			if (!navigator->IsGoalActive())
			{
				++goals;
				failed += navigator->SetGoal(goalFor(n)) ? 0.0 : 1.0;
			}
			navigator->Move(0.1f);
		}
	}
	state.counters["npcs"] = static_cast<double>(npcs.size());
	state.counters["traces"] = benchmark::Counter(static_cast<double>(host.EngineTrace().GetStatByIndex(0, true)),
												  benchmark::Counter::kAvgIterations);
	state.counters["goals"] = benchmark::Counter(goals, benchmark::Counter::kAvgIterations);
	state.counters["failed"] = benchmark::Counter(failed, benchmark::Counter::kAvgIterations);
	useList->SetValueString("0");
	host.EngineTrace().SetWorldGridEnabled(true);
	Cleanup(npcs);
}
BENCHMARK(BM_OneTickOf50WalkingNPCs)
	->Args({0, 1})
	->Args({1, 1})
	->Args({0, 0})
	->Args({1, 0})
	->Unit(benchmark::kMicrosecond);

// 2,000 areas of 50 x 50 units in a 50 x 40 block, each linked to its east and south neighbours both ways.
void BuildAreaBlock(CNavMesh& mesh)
{
	mesh.Reset();
	constexpr int kColumns = 50, kRows = 40;
	mesh.CreateGrid(0, kColumns * 50.0f, 0, kRows * 50.0f);
	std::vector<CNavArea*> areas;
	for (int row = 0; row < kRows; ++row)
		for (int column = 0; column < kColumns; ++column)
		{
			const float x = column * 50.0f, y = row * 50.0f;
			CNavArea* area = new CNavArea(Vector(x, y, 0), Vector(x + 50, y + 50, 0));
			mesh.AddArea(area);
			areas.push_back(area);
		}
	for (int row = 0; row < kRows; ++row)
		for (int column = 0; column < kColumns; ++column)
		{
			CNavArea* area = areas[static_cast<size_t>(row * kColumns + column)];
			if (column + 1 < kColumns)
			{
				area->AddConnection(areas[static_cast<size_t>(row * kColumns + column + 1)], NAV_EAST);
				areas[static_cast<size_t>(row * kColumns + column + 1)]->AddConnection(area, NAV_WEST);
			}
			if (row + 1 < kRows)
			{
				area->AddConnection(areas[static_cast<size_t>((row + 1) * kColumns + column)], NAV_SOUTH);
				areas[static_cast<size_t>((row + 1) * kColumns + column)]->AddConnection(area, NAV_NORTH);
			}
		}
}

void BM_NavGetAreaAtAmong2000Areas(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	BenchHost();
	CNavMesh& mesh = *NavMeshInstance;
	BuildAreaBlock(mesh);
	std::vector<Vector> points;
	for (int i = 0; i < 1024; ++i)
		points.emplace_back(static_cast<float>((i * 397) % 2500), static_cast<float>((i * 211) % 2000), 10.0f);
	size_t next = 0;
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(mesh.GetAreaAt(points[next]));
		next = (next + 1) & 1023;
	}
	state.counters["areas"] = static_cast<double>(AllNavAreas().size());
	mesh.Reset();
}
BENCHMARK(BM_NavGetAreaAtAmong2000Areas)->Unit(benchmark::kNanosecond);

void BM_NavLoad2000AreaFile(benchmark::State& state)
{
	BenchTarget(state, "time < 20 ms");
	BenchHost();
	CNavMesh& mesh = *NavMeshInstance;
	BuildAreaBlock(mesh);
	std::vector<uint8_t> bytes;
	mesh.SaveToBytes(0, &bytes);
	for (auto _ : state)
		benchmark::DoNotOptimize(mesh.LoadFromBytes(bytes.data(), bytes.size(), "maps/bench.nav"));
	state.counters["bytes"] = static_cast<double>(bytes.size());
	state.counters["areas"] = static_cast<double>(AllNavAreas().size());
	mesh.Reset();
}
BENCHMARK(BM_NavLoad2000AreaFile)->Unit(benchmark::kMillisecond);

void BM_NavGenerateSampleFloor(benchmark::State& state)
{
	// A command someone runs in the editor and waits for.
	BenchTarget(state, "time < 1 s", {}, "the sample office floor, every phase, ending with the save");
	CQvHost& host = *BenchHost();
	host.EndLevel();
	host.StartLevel("nav_demo");
	CNavMesh& mesh = *NavMeshInstance;
	for (auto _ : state)
	{
		mesh.StartGeneration();
		while (mesh.AdvanceGeneration(1.0e9))
		{
		}
	}
	state.counters["areas"] = static_cast<double>(AllNavAreas().size());
	mesh.Reset();
	host.EndLevel();
	host.StartLevel("office1");
}
BENCHMARK(BM_NavGenerateSampleFloor)->Unit(benchmark::kMillisecond)->Iterations(3);
} // namespace
