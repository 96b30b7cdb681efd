// The node graph: its limits, zones, node positions per hull and the nearest-node search with its cache.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"

TEST(AINetworkTest, TheGraphKeepsItsLimits)
{
	DeveloperLevel developer(1);
	CAI_Network network;
	for (int i = 0; i < MAX_NODES; ++i)
		network.AddNode(Vector(static_cast<float>(i), 0, 0), 0.0f);
	// The capture starts after the graph is full, so the message it finds belongs to the one node
	// too many.
	qv::LogCapture log;
	CAI_Node* extra = network.AddNode(Vector(-5, -5, 0), 0.0f);
	EXPECT_TRUE(log.Contains("ERROR: too many nodes in map, deleting last node.\n"));
	EXPECT_EQ(network.NumNodes(), MAX_NODES);
	// The extra node takes over the last id, so ids stay below MAX_NODES and the count does not
	// grow.
	EXPECT_EQ(extra->GetId(), MAX_NODES - 1);
	EXPECT_EQ(network.GetNode(MAX_NODES - 1), extra);

	// Fills node 0 to its limit with nodes 1 and up. Nodes 100 and 101 must lie beyond that range,
	// as they are expected to have no links below.
	for (int i = 1; i <= AI_MAX_NODE_LINKS; ++i)
		ASSERT_NE(network.CreateLink(0, i), nullptr);
	log.Clear();
	// The full node is tried as the source and then as the destination; either way the link is
	// refused.
	EXPECT_EQ(network.CreateLink(0, 100), nullptr);
	EXPECT_EQ(network.CreateLink(101, 0), nullptr);
	EXPECT_TRUE(log.Contains("Node 0 has too many links\n"));
	EXPECT_EQ(network.GetNode(100)->NumLinks(), 0) << "the other side is left as it was";
	EXPECT_EQ(network.GetNode(101)->NumLinks(), 0);
	EXPECT_EQ(network.CreateLink(7, 7), nullptr);
	EXPECT_EQ(network.CreateLink(7, MAX_NODES), nullptr);
	EXPECT_TRUE(log.Contains("Attempted to link a node to itself\n"));
	EXPECT_TRUE(log.Contains("Attempted to create link to node that doesn't exist\n"));
	// The link was made from node 0, yet node 3 finds it too: one link serves both ends, and
	// OtherEnd tells each of them who is opposite.
	EXPECT_EQ(network.GetNode(3)->FindLink(0)->OtherEnd(3), 0);
}

TEST(AINetworkTest, ZonesSayWhatIsConnected)
{
	DeveloperLevel developer(1);
	CAI_Network network;
	// The ids run from 0 to 6, so 7 is the first invalid one in the cases below.
	for (int i = 0; i < 7; ++i)
		network.AddNode(Vector(static_cast<float>(i) * 100, 0, 0), 0.0f);
	network.CreateLink(0, 1);
	network.CreateLink(1, 2);
	network.CreateLink(3, 4);
	AI_InitNetworkZones(&network); // 0-1-2, 3-4, 5 and 6 alone
	network.GetNode(6)->SetZone(AI_NODE_ZONE_UNIVERSAL);
	struct Case
	{
		int a, b;
		bool connected;
	};
	// The universal node 6 is connected to node 0 but not to the solo node 5, while a solo node is
	// still connected to itself.
	const Case cases[] = {{0, 2, true}, {2, 3, false}, {3, 4, true}, {5, 5, true}, {5, 0, false},
						  {6, 0, true}, {6, 5, false}, {0, 7, false}, {-1, 0, false}};
	for (const Case& c : cases)
		EXPECT_EQ(network.IsConnected(c.a, c.b), c.connected) << c.a << "," << c.b;
	// Groups are numbered from AI_NODE_FIRST_ZONE in the order of their lowest node; a node
	// without links gets the solo zone instead of a number.
	EXPECT_EQ(network.GetNode(0)->GetZone(), AI_NODE_FIRST_ZONE);
	EXPECT_EQ(network.GetNode(3)->GetZone(), AI_NODE_FIRST_ZONE + 1);
	EXPECT_EQ(network.GetNode(5)->GetZone(), AI_NODE_ZONE_SOLO);
	qv::LogCapture log;
	network.IsConnected(0, 7);
	EXPECT_TRUE(log.Contains("IsConnected called with invalid node IDs!\n"));
}

TEST(AINetworkTest, ClimbNodesStandOffTheirSurface)
{
	CAI_Network network;
	struct Case
	{
		int info;
		Vector offset;
	};
	// With yaw 0 the node faces along x, so 21 is the distance along its facing and 42 the
	// distance to the side. The 5 in z is the height offset set below.
	const Case cases[] = {
		{bits_NODE_CLIMB_EXIT_FORWARD, Vector(21, 0, 5)},
		{bits_NODE_CLIMB_EXIT_LEFT, Vector(-21, 42, 5)},
		{bits_NODE_CLIMB_EXIT_RIGHT, Vector(-21, -42, 5)},
		{bits_NODE_CLIMB_ON, Vector(-21, 0, 5)},
	};
	for (const Case& c : cases)
	{
		CAI_Node* node = network.AddNode(Vector(100, 100, 0), 0.0f);
		node->SetType(NODE_CLIMB);
		node->SetInfo(c.info);
		node->SetHeightOffset(HULL_HUMAN, 5.0f);
		const Vector p = node->GetPosition(HULL_HUMAN) - Vector(100, 100, 0);
		EXPECT_NEAR(p.x, c.offset.x, 1e-4f) << c.info;
		EXPECT_NEAR(p.y, c.offset.y, 1e-4f) << c.info;
		EXPECT_NEAR(p.z, c.offset.z, 1e-4f) << c.info;
	}
	// An air node stays at its origin: the offset of 50 must not show in its position.
	CAI_Node* air = network.AddNode(Vector(1, 2, 3), 0.0f);
	air->SetType(NODE_AIR);
	air->SetHeightOffset(HULL_HUMAN, 50.0f);
	EXPECT_EQ(air->GetPosition(HULL_HUMAN), Vector(1, 2, 3));
	// No node has the id 999, and the answer is a default Vector instead of a failure.
	EXPECT_EQ(network.NodePosition(HULL_HUMAN, 999), Vector());
}

TEST(AINetworkTest, LowestMemberKeepsTheFirstOfATie)
{
	// The set holds 64 members per word, so member 70 is bit 6 of the second word and 90 is bit
	// 26.
	std::vector<uint64_t> set(2, 0);
	const float values[100] = {};
	std::vector<float> v(values, values + 100);
	v[3] = 5.0f;
	v[70] = 2.0f;
	v[90] = 2.0f;
	set[0] |= 1ull << 3;
	set[1] |= (1ull << (70 - 64)) | (1ull << (90 - 64));
	// Values that are not in the set are 0 and thus lower, but must not count. Among the members,
	// 70 and 90 tie at 2.0 and the lower index wins.
	EXPECT_EQ(CAI_Network::FindLowestMember(set, v.data(), 100), 70);
	EXPECT_EQ(CAI_Network::FindLowestMember(std::vector<uint64_t>(2, 0), v.data(), 100), -1);
}

namespace
{
// A floor with its top at z 0, five nodes 200 units apart from x 0 to 800, and an NPC off to the
// side whose navigator uses this network.
class NearestNodeTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		for (int i = 0; i < 5; ++i)
			network.AddNode(Vector(static_cast<float>(i) * 200.0f, 0, 0), 0.0f);
		npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->SetAbsOrigin(Vector(-300, -300, 0));
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		RunTicks(2);
		npc->GetNavigator()->Init(&network);
	}
	void Console(const char* text)
	{
		// The text is executed at once, so a changed setting holds as soon as this returns.
		HostConsole().AddText(text);
		HostConsole().Execute();
	}
	CAI_Network network;
	CAI_BaseNPC* npc = nullptr;
};
} // namespace

TEST_F(NearestNodeTest, TheNearestNodeIsRememberedNearbyForTenSeconds)
{
	// Node 2 at x 400 is the nearest to x 390. The search without an NPC is remembered under
	// HULL_NONE, which the lookups below must name.
	EXPECT_EQ(network.FindNearestNode(nullptr, Vector(390, 10, 40), true), 2);
	int slot = -1;
	EXPECT_EQ(network.LookupNearestCache(Vector(390, 30, 40), HULL_NONE, &slot), 2);
	EXPECT_GE(slot, 0);
	// Only within 24 units, for the same hull.
	EXPECT_EQ(network.LookupNearestCache(Vector(390, 34.1f, 40), HULL_NONE, &slot), -2);
	EXPECT_EQ(network.LookupNearestCache(Vector(390, 10, 40), HULL_HUMAN, &slot), -2);

	// A node moved away is still answered from the cache until the entry expires.
	const float start = g_engineGlobals->curtime;
	RunTicks(static_cast<int>(9.0f / g_engineGlobals->interval_per_tick));
	EXPECT_EQ(network.LookupNearestCache(Vector(390, 10, 40), HULL_NONE, &slot), 2);
	// This makes about 10.5 seconds in all. The lookup at 9 seconds must not have prolonged the
	// entry.
	RunTicks(static_cast<int>(1.5f / g_engineGlobals->interval_per_tick));
	ASSERT_GT(g_engineGlobals->curtime - start, 10.0f);
	EXPECT_EQ(network.LookupNearestCache(Vector(390, 10, 40), HULL_NONE, &slot), -2);

	Console("ai_no_node_cache 1\n");
	// Without the cache the search still finds node 3 at x 600 but stores nothing.
	EXPECT_EQ(network.FindNearestNode(nullptr, Vector(610, 0, 40), true), 3);
	EXPECT_EQ(network.LookupNearestCache(Vector(610, 0, 40), HULL_NONE, &slot), -2);
	// Set back so that later tests have the cache again.
	Console("ai_no_node_cache 0\n");
}

TEST_F(NearestNodeTest, NodesBehindWallsOrTooFarAreNotNearest)
{
	// A wall between the point and node 1 leaves node 0 the nearest that can be seen.
	TestHost().EngineTrace().AddWorldBox(Vector(150, -100, 0), Vector(160, 100, 200), 1);
	// Node 1 is 60 units away but behind the wall, node 0 is 140 away in plain view. From x 165,
	// past the wall, node 1 can be seen.
	EXPECT_EQ(network.FindNearestNode(npc, Vector(140, 0, 10), true), 0);
	EXPECT_EQ(network.FindNearestNode(npc, Vector(165, 0, 10), true), 1);
	// Beyond the 720-unit box nothing is found, and that answer is remembered too.
	EXPECT_EQ(network.FindNearestNode(npc, Vector(-900, 0, 10), false), -1);
	int slot = -1;
	// The answer is -1 and not -2: the failed search was stored, under the NPC's own hull.
	EXPECT_EQ(network.LookupNearestCache(Vector(-900, 0, 10), npc->GetHullType(), &slot), -1);
}
