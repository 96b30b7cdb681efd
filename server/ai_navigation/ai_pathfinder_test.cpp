// Routes from the pathfinder: straight moves, detours round a crate, routes over in-memory node graphs, random walks,
// arcs and the links an NPC may use.
#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"

#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"

namespace
{
// Owns a route for one check.
struct Route
{
	explicit Route(AI_Waypoint_t* first) : first(first) {}
	~Route() { DeleteAllWaypoints(first); }
	Route(const Route&) = delete;
	Route& operator=(const Route&) = delete;
	int Count() const
	{
		int n = 0;
		for (AI_Waypoint_t* w = first; w; w = w->pNext)
			++n;
		return n;
	}
	std::vector<int> Nodes() const
	{
		std::vector<int> nodes;
		for (AI_Waypoint_t* w = first; w; w = w->pNext)
			nodes.push_back(w->iNode);
		return nodes;
	}
	AI_Waypoint_t* first;
};

class PathfinderTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
		npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->KeyValue("targetname", "walker");
		npc->SetAbsOrigin(P(0, 0, 0));
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		RunTicks(2);
		npc->GetNavigator()->Init(&network);
		npc->GetPathfinder()->Init(&network);
	}
	// Away from the office the level brings: a point of the tests' own open ground.
	static Vector P(float x, float y, float z) { return Vector(x + 2000.0f, y, z); }
	CAI_Pathfinder* Pathfinder() const { return npc->GetPathfinder(); }
	// Nodes at the given positions, linked for the human hull by the given kinds of move.
	void Nodes(const std::vector<Vector>& positions)
	{
		for (const Vector& p : positions)
			network.AddNode(p, 0.0f);
	}
	CAI_Link* Link(int a, int b, int moves = bits_CAP_MOVE_GROUND_BIT)
	{
		CAI_Link* link = network.CreateLink(a, b);
		link->m_iAcceptedMoveTypes[HULL_HUMAN] = moves;
		return link;
	}
	void Console(const char* text)
	{
		HostConsole().AddText(text);
		HostConsole().Execute();
	}

	CAI_Network network;
	CAI_BaseNPC* npc = nullptr;
};
} // namespace

TEST_F(PathfinderTest, LocalRoutesGoStraightOrRoundACrate)
{
	// Start and end this close make a route without any test, even inside a wall.
	TestHost().EngineTrace().AddWorldBox(P(900, -20, 0), P(940, 20, 80), 1);
	Route inside(Pathfinder()->BuildRoute(P(920, 0, 0), P(920.05f, 0, 0), nullptr, 0.0f));
	ASSERT_EQ(inside.Count(), 1);
	EXPECT_TRUE(inside.first->Flags() & bits_WP_TO_GOAL);

	Route open(Pathfinder()->BuildRoute(P(0, 0, 0), P(0, -300, 0), nullptr, 0.0f));
	ASSERT_EQ(open.Count(), 1);
	EXPECT_EQ(open.first->NavType(), NAV_GROUND);

	// A crate across the way: one detour point beside it, then the goal.
	TestHost().EngineTrace().AddWorldBox(P(150, -10, 0), P(170, 10, 40), 1);
	Route round(Pathfinder()->BuildRoute(P(0, 0, 0), P(350, 0, 0), nullptr, 0.0f));
	ASSERT_EQ(round.Count(), 2);
	EXPECT_TRUE(round.first->Flags() & bits_WP_TO_DETOUR);
	EXPECT_GT(std::fabs(round.first->vecLocation.y), 10.0f + 16.0f) << "the detour clears the crate";
	EXPECT_TRUE(round.first->pNext->Flags() & bits_WP_TO_GOAL);

	// Beyond 600 units no local route is tried, and without a graph there is no route at all.
	EXPECT_EQ(Pathfinder()->BuildLocalRoute(P(0, 0, 0), P(0, 601, 0), nullptr, bits_WP_TO_GOAL, -1,
											BuildGround, 0.0f),
			  nullptr);
	EXPECT_EQ(Pathfinder()->BuildRoute(P(0, 0, 0), P(0, 601, 0), nullptr, 0.0f), nullptr);
}

TEST_F(PathfinderTest, TheBypassDisplayShowsEveryDetourLegTried)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	auto lines = [&](const char* colour) {
		int n = 0;
		for (const std::string& line : log)
			n += line.compare(0, 5, "line ") == 0 && line.find(colour) != std::string::npos;
		return n;
	};
	TestHost().EngineTrace().AddWorldBox(P(150, -10, 0), P(170, 10, 40), 1);
	Route unwatched(Pathfinder()->BuildRoute(P(0, 0, 0), P(350, 0, 0), nullptr, 0.0f));
	log.clear();
	npc->DrawDebugGeometryOverlays();
	EXPECT_EQ(lines("rgb"), 0) << "no lines are kept while nobody watches";

	Console("npc_bipass walker\n");
	ASSERT_TRUE(npc->m_debugOverlays & 0x8000);
	Route watched(Pathfinder()->BuildRoute(P(0, 0, 0), P(350, 0, 0), nullptr, 0.0f));
	ASSERT_EQ(watched.Count(), 2);
	log.clear();
	npc->DrawDebugGeometryOverlays();
	EXPECT_GE(lines("rgb 0 255 0"), 2) << "the winning detour's two legs in green";
	const int first = lines("rgb");

	// A second search dims what the first drew.
	Route again(Pathfinder()->BuildRoute(P(0, 0, 0), P(350, 0, 0), nullptr, 0.0f));
	log.clear();
	npc->DrawDebugGeometryOverlays();
	EXPECT_GE(lines("rgb 0 127 0"), 2);
	EXPECT_GT(lines("rgb"), first);

	Console("npc_bipass walker\n");
	npc->DrawDebugGeometryOverlays();
	Console("npc_bipass walker\n");
	log.clear();
	npc->DrawDebugGeometryOverlays();
	EXPECT_EQ(lines("rgb"), 0) << "turning the display off dropped the lines";
}

TEST_F(PathfinderTest, LongRoutesGoOverTheGraph)
{
	Nodes({P(0, 100, 0), P(0, 400, 0), P(0, 700, 0), P(0, 1000, 0), P(2000, 0, 0)});
	Link(0, 1);
	Link(1, 2);
	Link(2, 3);
	AI_InitNetworkZones(&network);
	const int pooled = AI_Waypoint_t::PoolCount();
	{
		Route route(Pathfinder()->BuildRoute(P(0, 0, 0), P(0, 1100, 0), nullptr, 0.0f));
		// start -> node 0 ... node 3 -> end; the start's local route ends on node 0, merged with the graph's.
		ASSERT_EQ(route.Count(), 5);
		EXPECT_EQ(route.Nodes(), (std::vector<int>{0, 1, 2, 3, -1}));
		EXPECT_TRUE(GetLastWaypoint(route.first)->Flags() & bits_WP_TO_GOAL);
	}
	{
		// Both ends nearest one node: it is passed once.
		Route route(Pathfinder()->BuildNodeRoute(P(0, 0, 0), P(0, 150, 0), 0.0f));
		EXPECT_EQ(route.Nodes(), (std::vector<int>{0, -1}));
	}
	// A node in another zone: refused without a search.
	DeveloperLevel developer(1);
	npc->m_debugOverlays |= 0x1000;
	Console("ai_debug_nav 1\n");
	{
		qv::LogCapture log;
		EXPECT_EQ(Pathfinder()->BuildNodeRoute(P(0, 0, 0), P(2000, 100, 0), 0.0f), nullptr);
		EXPECT_FALSE(log.Contains("no route between")) << log.Text();
	}
	Console("ai_debug_nav 0\n");
	EXPECT_EQ(AI_Waypoint_t::PoolCount(), pooled) << "failed routes give their waypoints back";
}

TEST_F(PathfinderTest, BestPathSearch)
{
	//      1 (0,300)
	//    /          \.
	//  0 (0,0) --- 3 (600,0)      2 (300,-1) on the straight line, reached only through the long way
	Nodes({P(0, 0, 0), P(300, 300, 0), P(300, -10, 0), P(600, 0, 0), P(300, 600, 0)});
	Link(0, 1);
	Link(1, 3);
	Link(0, 2);
	Link(2, 3);
	Link(0, 4);
	Link(4, 3);
	AI_InitNetworkZones(&network);
	{
		Route route(Pathfinder()->FindBestPath(0, 3));
		EXPECT_EQ(route.Nodes(), (std::vector<int>{0, 2, 3}));
		EXPECT_EQ(route.first->Flags(), bits_WP_TO_NODE);
		EXPECT_EQ(route.first->NavType(), NAV_GROUND);
	}
	// Two equal ways: the lower node id is taken.
	CAI_Network twin;
	npc->GetPathfinder()->Init(&twin);
	npc->GetNavigator()->Init(&twin);
	twin.AddNode(P(0, 0, 0), 0);
	twin.AddNode(P(100, 100, 0), 0);
	twin.AddNode(P(100, -100, 0), 0);
	twin.AddNode(P(200, 0, 0), 0);
	for (auto pair : {std::pair<int, int>{0, 2}, {0, 1}, {2, 3}, {1, 3}})
		twin.CreateLink(pair.first, pair.second)->m_iAcceptedMoveTypes[HULL_HUMAN] = bits_CAP_MOVE_GROUND_BIT;
	{
		Route route(Pathfinder()->FindBestPath(0, 3));
		EXPECT_EQ(route.Nodes(), (std::vector<int>{0, 1, 3}));
	}
	// A link the hull may not use, or one only a jumper could, is no way.
	twin.GetNode(1)->FindLink(3)->m_iAcceptedMoveTypes[HULL_HUMAN] = 0;
	twin.GetNode(2)->FindLink(3)->m_iAcceptedMoveTypes[HULL_HUMAN] = bits_CAP_MOVE_JUMP_BIT;
	EXPECT_EQ(Pathfinder()->FindBestPath(0, 3), nullptr);
	// ... unless it is a jump down between two jump hints.
	CTestHint high(901, P(100, -100, 50)), low(901, P(200, 0, 0));
	twin.GetNode(2)->SetHint(&high);
	twin.GetNode(3)->SetHint(&low);
	{
		Route route(Pathfinder()->FindBestPath(0, 3));
		ASSERT_EQ(route.Nodes(), (std::vector<int>{0, 2, 3}));
		EXPECT_EQ(GetLastWaypoint(route.first)->NavType(), NAV_JUMP);
	}
	twin.GetNode(2)->SetHint(nullptr);
	twin.GetNode(3)->SetHint(nullptr);
	npc->GetPathfinder()->Init(&network);
	npc->GetNavigator()->Init(&network);
}

TEST_F(PathfinderTest, StaleLinksAreRetestedOnceAndThenTrustedForASecond)
{
	Nodes({P(0, 0, 0), P(200, 0, 0)});
	CAI_Link* link = Link(0, 1);
	link->m_LinkInfo |= bits_LINK_STALE_SUGGESTED;
	link->m_timeStaleExpires = g_engineGlobals->curtime + 4.0f;
	EXPECT_FALSE(Pathfinder()->IsLinkUsable(link, 0)) << "trusted while stale";
	Pathfinder()->SetIgnoreStaleLinks(true);
	EXPECT_TRUE(Pathfinder()->IsLinkUsable(link, 0));
	Pathfinder()->SetIgnoreStaleLinks(false);

	// Still blocked when it is retested: trusted as stale for another second.
	TestHost().EngineTrace().AddWorldBox(P(80, -500, 0), P(120, 500, 200), 1);
	link->m_timeStaleExpires = g_engineGlobals->curtime - 0.1f;
	EXPECT_FALSE(Pathfinder()->IsLinkUsable(link, 0));
	EXPECT_NEAR(link->m_timeStaleExpires, g_engineGlobals->curtime + 1.0f, 1e-3f);
	EXPECT_TRUE(link->m_LinkInfo & bits_LINK_STALE_SUGGESTED);
}

TEST_F(PathfinderTest, AStaleLinkThatPassesIsClearedButOnlyOneRetestPerTime)
{
	Nodes({P(0, 0, 0), P(200, 0, 0), P(0, 200, 0)});
	CAI_Link* first = Link(0, 1);
	CAI_Link* second = Link(0, 2);
	first->m_LinkInfo |= bits_LINK_STALE_SUGGESTED;
	second->m_LinkInfo |= bits_LINK_STALE_SUGGESTED;
	EXPECT_TRUE(Pathfinder()->IsLinkUsable(first, 0));
	EXPECT_FALSE(first->m_LinkInfo & bits_LINK_STALE_SUGGESTED);
	EXPECT_FALSE(Pathfinder()->IsLinkUsable(second, 0)) << "one retest per time value";
	RunTicks(1);
	EXPECT_TRUE(Pathfinder()->IsLinkUsable(second, 0));
}

TEST_F(PathfinderTest, RandomWalksStopAtTwentyOneNodesButNotOnAClimbNode)
{
	std::vector<Vector> chain;
	for (int i = 0; i < 30; ++i)
		chain.push_back(P(static_cast<float>(i) * 50.0f, 0, 0));
	Nodes(chain);
	for (int i = 0; i + 1 < 30; ++i)
		Link(i, i + 1);
	{
		Route walk(Pathfinder()->FindShortRandomPath(0, 1e6f));
		EXPECT_EQ(walk.Count(), 21);
	}
	{
		Route walk(Pathfinder()->FindShortRandomPath(0, 120.0f));
		EXPECT_EQ(walk.Count(), 4) << "three steps of 50 reach 120";
	}
	network.GetNode(20)->SetType(NODE_CLIMB);
	network.GetNode(21)->SetType(NODE_CLIMB);
	{
		Route walk(Pathfinder()->FindShortRandomPath(0, 1e6f));
		EXPECT_EQ(walk.Count(), 23);
		EXPECT_EQ(GetLastWaypoint(walk.first)->iNode, 22);
	}
	// A dead end on a climb node is no walk.
	network.GetNode(29)->SetType(NODE_CLIMB);
	EXPECT_EQ(Pathfinder()->FindShortRandomPath(25, 1e6f, Vector(-1, 0, 0)), nullptr)
		<< "heading away from 0 leads to the climbing dead end";

	// A walk that cannot leave its ground start, or that needs no step, is the start alone.
	{
		Route still(Pathfinder()->FindShortRandomPath(0, 0.0f));
		ASSERT_EQ(still.Count(), 1) << "the minimum is met where it stands";
		EXPECT_EQ(still.first->iNode, 0);
	}
	network.GetNode(0)->FindLink(1)->m_LinkInfo |= bits_LINK_OFF;
	{
		Route stuck(Pathfinder()->FindShortRandomPath(0, 120.0f));
		ASSERT_EQ(stuck.Count(), 1) << "its only link is off";
		EXPECT_EQ(stuck.first->iNode, 0);
	}
}

// A random goal takes the walk as its route and keeps the movement the NPC was given; a goal set over
// another gives the old route's waypoints back to the pool.
TEST_F(PathfinderTest, ARandomGoalKeepsTheGivenMovementAndNewGoalsFreeTheOldRoute)
{
	Nodes({P(0, 0, 0), P(100, 0, 0), P(200, 0, 0), P(300, 0, 0)});
	Link(0, 1);
	Link(1, 2);
	Link(2, 3);
	CAI_Navigator* navigator = npc->GetNavigator();
	const auto waypoints = [navigator] {
		int n = 0;
		for (AI_Waypoint_t* w = navigator->GetCurWaypoint(); w; w = w->GetNext())
			++n;
		return n;
	};
	const int pooled = AI_Waypoint_t::PoolCount();
	ASSERT_TRUE(navigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(300, 0, 0), ACT_RUN, 1.0f)));
	ASSERT_TRUE(navigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(200, 0, 0), ACT_RUN, 1.0f)));
	EXPECT_EQ(AI_Waypoint_t::PoolCount(), pooled + waypoints()) << "only the new route is held";

	ASSERT_TRUE(navigator->SetRandomGoal(150.0f, Vector(0, 0, 0)));
	EXPECT_EQ(navigator->GetMovementActivity(), ACT_RUN) << "kept from the goal before";
	EXPECT_EQ(AI_Waypoint_t::PoolCount(), pooled + waypoints()) << "the route it replaced went back";
	navigator->ClearGoal();
}

// A walker blocked by a big, heavy crate standing on a node gives up every link of that node for a while,
// not only the one it came along, so its new route keeps away from the node.
TEST_F(PathfinderTest, AHeavyCrateOnANodeMakesEveryLinkOfTheNodeStale)
{
	// 0 start, 1 under the crate, 2 the goal; 4 a side way into 1, 3 a long way round.
	Nodes({P(0, 0, 0), P(400, 0, 0), P(800, 0, 0), P(400, 800, 0), P(400, -400, 0)});
	for (const auto& link : std::vector<std::pair<int, int>>{{0, 1}, {1, 2}, {0, 4}, {4, 1}, {0, 3}, {3, 2}})
		Link(link.first, link.second);
	CBaseEntity* crate = CreateEntityByName("prop_physics");
	crate->KeyValue("model", "models/props/metal_crate.mdl");
	crate->SetAbsOrigin(P(400, 0, 0));
	{
		qv::LogCapture latePrecache;
		DispatchSpawn(crate);
	}
	ASSERT_NE(crate->VPhysicsGetObject(), nullptr);
	crate->VPhysicsGetObject()->EnableMotion(false); // it stays where it stands
	npc->SetSchedule(SCHED_IDLE_WALK);
	ASSERT_TRUE(npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, P(800, 0, 0), ACT_WALK, 8.0f)));
	const auto routeNodes = [this] {
		std::vector<int> nodes;
		for (AI_Waypoint_t* w = npc->GetNavigator()->GetCurWaypoint(); w; w = w->GetNext())
			nodes.push_back(w->iNode);
		return nodes;
	};
	const std::vector<int> first = routeNodes();
	ASSERT_NE(std::find(first.begin(), first.end(), 1), first.end()) << "straight through node 1 at first";
	CAI_Node* held = network.GetNode(1);
	const auto staleLinks = [held] {
		int stale = 0;
		for (int i = 0; i < held->NumLinks(); ++i)
			stale += (held->GetLinkByIndex(i)->m_LinkInfo & bits_LINK_STALE_SUGGESTED) ? 1 : 0;
		return stale;
	};
	for (int i = 0; i < 600 && staleLinks() == 0; ++i)
		RunTicks(1);
	EXPECT_EQ(staleLinks(), held->NumLinks()) << "all three ways through the crate's node";
	const std::vector<int> after = routeNodes();
	EXPECT_EQ(std::find(after.begin(), after.end(), 1), after.end()) << "the new route keeps away from it";
	npc->GetNavigator()->ClearGoal();
}

TEST_F(PathfinderTest, RadialRoutesFollowTheArc)
{
	Route arc(Pathfinder()->BuildRadialRoute(P(100, 0, 0), P(0, 0, 0), 100.0f, 90.0f, 30.0f, false, 0.0f,
											 false));
	ASSERT_GT(arc.Count(), 2);
	for (AI_Waypoint_t* w = arc.first; w; w = w->pNext)
	{
		EXPECT_NEAR((w->vecLocation - P(0, 0, 0)).Length2D(), 100.0f, 0.01f);
		EXPECT_GE(w->vecLocation.y, 0.0f) << "counter-clockwise from +x";
	}
	AI_Waypoint_t* last = GetLastWaypoint(arc.first);
	EXPECT_TRUE(last->Flags() & bits_WP_TO_GOAL);
	EXPECT_TRUE(last->Flags() & bits_WP_DONT_SIMPLIFY);
	EXPECT_LE(std::atan2(last->vecLocation.y, last->vecLocation.x - 2000.0f), 1.5708f + 1e-4f);
}
