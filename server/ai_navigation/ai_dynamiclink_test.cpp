// Dynamic links in the node sample's level: links named by editor ids switch their graph links on and off,
// hull flags create a link, unknown ids remove the entity, and a controller makes a link for every graph link
// crossing its volume.
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/ifilesystem.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_dynamiclink.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/server_game.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

namespace
{
constexpr const char* kSampleGraphFile = "maps/graphs/nodes_demo.ain";

class DynamicLinkTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		TestHost();
		filesystem->RemoveFile(kSampleGraphFile, "MOD");
		ASSERT_TRUE(TestHost().StartLevel("nodes_demo")) << TestHost().LastError();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		filesystem->RemoveFile(kSampleGraphFile, "MOD");
	}
	// The sample's node with editor id N is node N - 1.
	static CAI_DynamicLink* Link(const char* name, int from, int to, const char* more = nullptr,
								 const char* value = nullptr)
	{
		CBaseEntity* entity = CreateEntityByName("info_node_link");
		entity->KeyValue("targetname", name);
		entity->KeyValue("startnode", std::to_string(from).c_str());
		entity->KeyValue("endnode", std::to_string(to).c_str());
		if (more)
			entity->KeyValue(more, value);
		DispatchSpawn(entity);
		return static_cast<CAI_DynamicLink*>(entity);
	}
	// The input queued as the map's outputs queue it, delivered by the next tick.
	static void Fire(const char* target, const char* input)
	{
		g_EventQueue.AddEvent(target, input, variant_t(), 0.0f, nullptr, nullptr, 0);
		TestHost().RunTicks(1);
	}
	static CAI_Link* GraphLink(int a, int b) { return g_pBigAINet->GetNode(a)->FindLink(b); }
	static bool IsOff(int a, int b) { return GraphLink(a, b) && (GraphLink(a, b)->m_LinkInfo & bits_LINK_OFF); }
};
} // namespace

TEST_F(DynamicLinkTest, LinksSwitchTheirGraphLinksByState)
{
	// Editor ids 1-2, 2-3 and 7-8 are neighbours on the grid; 3-4 lie either side of the wall.
	Link("off_by_default", 1, 2, "AllowUse", "walker");
	Link("state_two", 2, 3, "initialstate", "2");
	Link("plain_on", 7, 8, "initialstate", "1");
	Link("through_wall", 3, 4, "spawnflags", "3");
	Link("unknown", 999, 1);
	// Nodes 1 and 3 lie in line with node 2 between them: only the dynamic link makes them neighbours.
	Link("forced", 1, 3, "initialstate", "1");
	qv::LogCapture log;
	TestHost().RunTicks(100);
	EXPECT_TRUE(log.Contains("ERROR: Dynamic link source ED node 999 not found\n")) << log.Text();
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "unknown"), nullptr) << "removed";

	EXPECT_TRUE(IsOff(0, 1)) << "no initialstate means off";
	EXPECT_FALSE(IsOff(1, 2));
	EXPECT_FALSE(IsOff(6, 7));
	ASSERT_NE(GraphLink(0, 2), nullptr) << "the builder kept the dynamic link's ends as neighbours";
	EXPECT_EQ(GraphLink(0, 2)->m_pDynamicLink, gEntList.FindEntityByName(nullptr, "forced"));
	EXPECT_EQ(GraphLink(1, 3), nullptr) << "nor does pruning stop elsewhere";
	// Hull flags 3 made the link through the wall walkable for hulls 0 and 1 only (the others keep what the
	// builder's tests of the forced neighbours found: a jump over the wall at most).
	CAI_Link* made = GraphLink(2, 3);
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->m_iAcceptedMoveTypes[0], bits_CAP_MOVE_GROUND_BIT);
	EXPECT_EQ(made->m_iAcceptedMoveTypes[1], bits_CAP_MOVE_GROUND_BIT);
	for (int hull = 2; hull < NUM_HULLS; ++hull)
		EXPECT_FALSE(made->m_iAcceptedMoveTypes[hull] & bits_CAP_MOVE_GROUND_BIT) << hull;

	// Off: only the NPC the link allows routes over it.
	auto* walker = static_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "walker"));
	auto* mouse = static_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "mouse"));
	ASSERT_TRUE(walker && mouse);
	EXPECT_TRUE(walker->GetPathfinder()->IsLinkUsable(GraphLink(0, 1), 0));
	EXPECT_FALSE(mouse->GetPathfinder()->IsLinkUsable(GraphLink(0, 1), 0));

	Fire("state_two", "TurnOff");
	EXPECT_FALSE(IsOff(1, 2)) << "TurnOff acts only on state 1";
	Fire("plain_on", "TurnOff");
	EXPECT_TRUE(IsOff(6, 7));
	Fire("plain_on", "TurnOn");
	EXPECT_FALSE(IsOff(6, 7));
	Fire("off_by_default", "TurnOn");
	EXPECT_FALSE(IsOff(0, 1));
	EXPECT_TRUE(mouse->GetPathfinder()->IsLinkUsable(GraphLink(0, 1), 0));
}

TEST_F(DynamicLinkTest, ARestoredNPCFindsTheSavedLinkStatesAlreadyInPlace)
{
	Link("plain_on", 7, 8, "initialstate", "1");
	TestHost().RunTicks(100);
	Fire("plain_on", "TurnOff");
	ASSERT_TRUE(IsOff(6, 7));
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("dynamic_links")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("dynamic_links")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Before any think of the network manager: the NPCs' restore bound the links.
	EXPECT_TRUE(IsOff(6, 7));
	EXPECT_EQ(GraphLink(6, 7)->m_pDynamicLink, gEntList.FindEntityByName(nullptr, "plain_on"));
}

TEST_F(DynamicLinkTest, AControllerMakesALinkForEveryCrossingLink)
{
	// Across the gap north of the wall.
	CBaseEntity* controller = CreateEntityByName("info_node_link_controller");
	controller->KeyValue("targetname", "gap");
	controller->KeyValue("initialstate", "1");
	controller->SetAbsOrigin(Vector(0, 320, 0));
	DispatchSpawn(controller);
	UTIL_SetSize(controller, Vector(-10, -60, 0), Vector(10, 170, 100));
	{
		qv::LogCapture quiet;
		TestHost().RunTicks(100);
	}
	int made = 0;
	for (CAI_DynamicLink* link = CAI_DynamicLink::First(); link; link = link->Next())
	{
		++made;
		EXPECT_EQ(link->m_nLinkState, 1);
		EXPECT_FALSE(IsOff(link->m_nSrcID, link->m_nDestID));
		EXPECT_TRUE(link->ObjectCaps() & CAPS_DONT_SAVE);
		const float westX = g_pBigAINet->GetNode(link->m_nSrcID)->GetOrigin().x;
		const float eastX = g_pBigAINet->GetNode(link->m_nDestID)->GetOrigin().x;
		EXPECT_LE(westX * eastX, 0.0f) << "the link meets x = 0";
	}
	EXPECT_GE(made, 2);
	Fire("gap", "TurnOff");
	for (CAI_DynamicLink* link = CAI_DynamicLink::First(); link; link = link->Next())
	{
		EXPECT_EQ(link->m_nLinkState, 0);
		EXPECT_TRUE(IsOff(link->m_nSrcID, link->m_nDestID));
	}
}
