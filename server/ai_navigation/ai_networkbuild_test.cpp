// Building the node graph under the host: heights per hull, fallen and duplicate nodes, the neighbour distance,
// redundant neighbours, walls, zones and the nodes a designer keeps at floor height.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkbuild.h"
#include "server/ai_navigation/ai_networkdisplay.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/debugoverlay.h"

namespace
{
class GraphBuildTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
	}
	// Away from the office the level brings: a point of the tests' own open ground.
	static Vector P(float x, float y, float z) { return Vector(x + 2000.0f, y, z); }
	static void Wall(const Vector& mins, const Vector& maxs) { TestHost().EngineTrace().AddWorldBox(mins, maxs, 1); }
	void Build(const std::vector<Vector>& positions)
	{
		for (const Vector& p : positions)
			network.AddNode(p, 0.0f);
		qv::LogCapture messages;
		g_AINetworkBuilder.Build(&network);
		log = messages.Text();
		warnings = messages.Warnings();
	}
	bool Linked(int a, int b) const { return network.GetNode(a)->FindLink(b) != nullptr; }

	CAI_Network network;
	std::string log;
	std::string warnings;
};
} // namespace

TEST_F(GraphBuildTest, NeighboursWithinReachLinkForEveryHullThatWalks)
{
	// 0-1 exactly 720 apart, 1-2 a hair over; 3 and 4 in line beyond 0, 4 hidden behind 3 in the same direction.
	Build({P(0, 0, 0), P(720, 0, 0), P(1440.01f, 0, 0), P(0, 300, 0), P(0, 600, 0)});
	EXPECT_NE(log.find("Building AI node graph...\n"), std::string::npos) << log;
	EXPECT_NE(log.find("...done building AI node graph, "), std::string::npos) << log;
	EXPECT_TRUE(Linked(0, 1)) << "exactly 720 apart";
	EXPECT_FALSE(Linked(1, 2)) << "over 720 apart";
	EXPECT_TRUE(Linked(0, 3));
	EXPECT_TRUE(Linked(3, 4));
	EXPECT_FALSE(Linked(0, 4)) << "the nearer node 3 lies the same way";
	const CAI_Link* link = network.GetNode(0)->FindLink(1);
	ASSERT_NE(link, nullptr);
	EXPECT_EQ(link->m_iSrcID, 0);
	EXPECT_EQ(link->m_iAcceptedMoveTypes[HULL_HUMAN], bits_CAP_MOVE_GROUND_BIT);
	// Zones: the linked nodes share zone 4, the node out of reach is alone.
	EXPECT_EQ(network.GetNode(0)->GetZone(), AI_NODE_FIRST_ZONE);
	EXPECT_EQ(network.GetNode(4)->GetZone(), AI_NODE_FIRST_ZONE);
	EXPECT_EQ(network.GetNode(2)->GetZone(), AI_NODE_ZONE_SOLO);
	// Standing on the floor: every hull's box bottom is just above it.
	for (int hull = 0; hull < NUM_HULLS; ++hull)
		EXPECT_NEAR(network.GetNode(0)->GetPosition(hull).z + AI_HullMins(hull).z, 0.1f, 0.1f) << hull;
}

TEST_F(GraphBuildTest, WallsFallenAndDuplicateNodesGetNoLinks)
{
	Wall(P(100, -200, 0), P(110, 200, 300));
	Build({P(0, 0, 0), P(200, 0, 0), P(0, 0, 0), P(0, 300, 150), P(0, -300, 0)});
	EXPECT_FALSE(Linked(0, 1)) << "a wall between";
	EXPECT_EQ(network.GetNode(2)->GetType(), NODE_DELETED) << "the later of two nodes at one spot";
	EXPECT_EQ(network.GetNode(2)->NumLinks(), 0);
	EXPECT_TRUE(network.GetNode(3)->GetInfo() & bits_NODE_FALLEN) << "floating 150 units up";
	EXPECT_EQ(network.GetNode(3)->NumLinks(), 0);
	EXPECT_NE(warnings.find("ERROR: Node 2000 300 150, ED ID# -1, is either too low (fell through floor) or too high"),
			  std::string::npos)
		<< "a warning: " << log;
	EXPECT_TRUE(Linked(0, 4));
	EXPECT_EQ(network.GetNode(1)->GetZone(), AI_NODE_ZONE_SOLO);
}

// A live rebuild empties only the rebuilt nodes' own link lists: a link to a node that is not rebuilt stays
// with that node and is shared again untested, while links among rebuilt nodes are tested anew.
TEST_F(GraphBuildTest, ALiveRebuildSharesLinksWithUnchangedNodesWithoutTestingThemAgain)
{
	// 0 is changed; 1 lies within reach of it and is rebuilt with it; 2 lies beyond and keeps its list.
	Build({P(0, 0, 0), P(600, 0, 0), P(1200, 0, 0)});
	ASSERT_TRUE(Linked(0, 1));
	ASSERT_TRUE(Linked(1, 2));
	const int pooledLinks = network.GetNode(1)->NumLinks();
	Wall(P(880, -200, 0), P(920, 200, 300));
	Wall(P(280, -200, 0), P(320, 200, 300));
	network.GetNode(0)->SetInfo(network.GetNode(0)->GetInfo() | bits_NODE_EDITOR_CHANGED);
	{
		qv::LogCapture quiet;
		g_AINetworkBuilder.Rebuild(&network);
	}
	EXPECT_TRUE(Linked(1, 2)) << "shared again from 2's list, though a wall now stands between";
	EXPECT_TRUE(Linked(2, 1));
	EXPECT_FALSE(Linked(0, 1)) << "both rebuilt: tested again, and the new wall parts them";
	EXPECT_EQ(network.GetNode(1)->NumLinks(), pooledLinks - 1);
}

// A climb node of a graph that came from its file (or was already built and written) keeps the exits it has:
// its setup adds no more exit nodes.
TEST_F(GraphBuildTest, AClimbNodeOfACurrentGraphGetsNoNewExits)
{
	ASSERT_TRUE(CAI_NetworkManager::IsGraphFromFile()) << "the level's graph came from its file";
	// A ledge 100 up just ahead of a climb node hanging 100 up: its forward exit would stand on it.
	Wall(P(20, -100, 0), P(200, 100, 100));
	network.AddNode(P(0, 0, 100), 0.0f)->SetType(NODE_CLIMB);
	qv::LogCapture messages;
	g_AINetworkBuilder.Build(&network);
	EXPECT_EQ(network.NumNodes(), 1) << messages.Text();
	EXPECT_EQ(messages.Text().find("has no way off"), std::string::npos);
}

TEST_F(GraphBuildTest, OfTwoRedundantNeighboursAtOneDistanceTheLaterGoes)
{
	// 1 and 2 lie the same distance from 0, eleven degrees apart: 2, met later, stops being 0's neighbour.
	Build({P(0, 0, 0), P(100, 10, 0), P(100, -10, 0)});
	EXPECT_TRUE(Linked(0, 1));
	EXPECT_FALSE(Linked(0, 2));
}

TEST_F(GraphBuildTest, VisualizedTracesShowEachHullsFloorSweep)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	std::vector<std::string>& overlays = TestHost().DebugOverlay().m_log;
	ConVarValue visualize("r_visualizetraces", "1");
	overlays.clear();
	Build({P(0, 0, 0)});
	int sweeps = 0;
	for (const std::string& line : overlays)
		sweeps += line.compare(0, 5, "line ") == 0 && line.find("rgb 255 255 0 depth -1") != std::string::npos;
	EXPECT_EQ(sweeps, NUM_HULLS);
}

TEST_F(GraphBuildTest, KeptHeightsAndAirNodes)
{
	network.AddNode(P(0, 0, 40), 0.0f)->SetInfo(0x4000);
	network.AddNode(P(0, 0, 500), 0.0f)->SetType(NODE_AIR);
	network.AddNode(P(0, 1200, 500), 0.0f)->SetType(NODE_AIR);
	Build({});
	for (int hull = 0; hull < NUM_HULLS; ++hull)
		EXPECT_EQ(network.GetNode(0)->GetHeightOffset(hull), 0.0f) << hull;
	EXPECT_TRUE(Linked(1, 2)) << "air nodes reach 1440";
	EXPECT_EQ(network.GetNode(1)->FindLink(2)->m_iAcceptedMoveTypes[HULL_HUMAN], bits_CAP_MOVE_FLY_BIT);
	EXPECT_FALSE(Linked(0, 1)) << "air and ground never link";
}

TEST_F(GraphBuildTest, TheChosenPairIsTracedAndNoOtherOne)
{
	CAI_NodeDisplay::SetDebugPair(1, 0);
	Build({P(0, 0, 0), P(200, 0, 0), P(0, 200, 0)});
	CAI_NodeDisplay::SetDebugPair(-1, -1);
	EXPECT_NE(log.find("Testing connection between 0 and 1:\n   Testing for hull"), std::string::npos) << log;
	EXPECT_NE(log.find("   Added link\n"), std::string::npos) << log;
	EXPECT_EQ(log.find("Testing connection between 0 and 2"), std::string::npos) << log;
}

TEST_F(GraphBuildTest, FloorsBelowAndClearingTheOverlays)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	Wall(P(0, 0, 0), P(40, 40, 30));
	EXPECT_NEAR(FindFloorBelow(P(100, 100, 1500)), 0.0f, 0.1f);
	EXPECT_NEAR(FindFloorBelow(P(20, 20, 500)), 30.0f, 0.1f) << "the crate's top";
	EXPECT_NEAR(FindFloorBelow(P(100, 100, 3000)), 3000.0f - 2048.0f, 0.1f) << "nothing within 2048 units";

	CBaseEntity* world = CBaseEntity::FromEdictIndex(0);
	ASSERT_NE(world, nullptr);
	world->m_debugOverlays = 0x7;
	AddPersistentDebugLine(P(0, 0, 10), P(0, 100, 10), true, false);
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	log.clear();
	HostConsole().AddText("clear_debug_overlays\n");
	HostConsole().Execute();
	EXPECT_EQ(world->m_debugOverlays, 0);
	ASSERT_FALSE(log.empty());
	EXPECT_EQ(log.front(), "clear");
	log.clear();
	DrawPersistentDebugLines();
	EXPECT_FALSE(log.empty()) << "the persistent lines stay";
}

TEST_F(GraphBuildTest, TheChosenPairSaysHowEachHullConnectsOrWhyNot)
{
	// A crate too tall to step onto and a low beam that only the small hulls pass under.
	Wall(P(380, -40, 0), P(460, 40, 60));
	Wall(P(-40, 560, 50), P(40, 640, 400));
	const struct
	{
		int a, b;
		std::vector<const char*> says;
	} cases[] = {
		{0, 1, {"   Testing for hull", "      Connect by flying\n", "   Added link\n"}},
		{2, 3, {"      Nodes connect for ground movement\n", "   Nodes already connected\n"}},
		{3, 4, {"      Failed to walk between nodes\n", "      Nodes connect for jumping\n"}},
		{2, 5, {"      Cannot fit at node 5\n"}},
		{2, 7, {"      Revoking neighbor status to to closer redundant link 6\n"}},
	};
	for (const auto& c : cases)
	{
		CAI_NodeDisplay::SetDebugPair(c.a, c.b);
		CAI_Network graph;
		graph.AddNode(P(0, 0, 500), 0.0f)->SetType(NODE_AIR);
		graph.AddNode(P(0, 300, 500), 0.0f)->SetType(NODE_AIR);
		for (const Vector& p : {P(0, 0, 0), P(200, 0, 0), P(420, 0, 60), P(0, 600, 0), P(0, -200, 0), P(0, -400, 0)})
			graph.AddNode(p, 0.0f);
		qv::LogCapture messages;
		g_AINetworkBuilder.Build(&graph);
		const std::string text = messages.Text();
		for (const char* line : c.says)
			EXPECT_NE(text.find(line), std::string::npos) << c.a << "-" << c.b << ": " << line << "\n" << text;
	}
	CAI_NodeDisplay::SetDebugPair(-1, -1);
}

TEST_F(GraphBuildTest, TheBuildIsCountedUnderItsOwnBudgetGroupForTheReport)
{
	Build({P(0, 0, 0), P(200, 0, 0)});
	qv::LogCapture only;
	HostConsole().AddText("ainet_generate_report_only\n");
	HostConsole().Execute();
	EXPECT_EQ(only.Text().find("Budget group \"AINet\""), 0u) << only.Text();
	EXPECT_NE(only.Text().find("  AINet "), std::string::npos) << only.Text();
	EXPECT_EQ(only.Text().find("Budget group \"NPCs\""), std::string::npos) << "that group only";

	qv::LogCapture all;
	HostConsole().AddText("ainet_generate_report\n");
	HostConsole().Execute();
	EXPECT_EQ(all.Text().find("Budget group \"AINet\""), 0u) << "the AINet group first";
	EXPECT_NE(all.Text().find("Budget group \"Unaccounted\""), std::string::npos) << all.Text();
}
