// Live node editing on the node sample's level run in edit mode, with a level
// editor that records each command and answers as the test says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/platform.h"
#include "platform/engine/ifilesystem.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai_navigation/ai_dynamiclink.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_networkdisplay.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/ai_navigation/ai_nodeedit.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/editor_link.h"
#include "server/entry/util.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"

namespace
{
std::vector<std::string> g_sent;
// Commands starting with this are refused; the editor takes every other.
std::string g_refused;

int RecordingEditor(const char* command)
{
	g_sent.push_back(command);
	return !g_refused.empty() && std::string(command).rfind(g_refused, 0) == 0 ? 0 : 1;
}

class NodeEditTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		TestHost();
		filesystem->RemoveFile("maps/graphs/nodes_demo.ain", "MOD");
		g_sent.clear();
		g_refused.clear();
		m_previous = Plat_SetEditorMessageHandler(RecordingEditor);
		TestHost().Engine().m_editMode = true;
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("nodes_demo")) << TestHost().LastError();
		TestHost().RunTicks(100);
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Designer"));
		player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		ASSERT_NE(player, nullptr);
		player->SetMoveType(MOVETYPE_NONE);
		editor = CAI_NetworkManager::Current()->GetEditorData();
		NodeEdit_ResetState();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().Clients().Disconnect(1, "done");
		TestHost().EndLevel();
		TestHost().Engine().m_editMode = false;
		Plat_SetEditorMessageHandler(m_previous);
		NodeEdit_ResetState();
		filesystem->RemoveFile("maps/graphs/nodes_demo.ain", "MOD");
	}
	// Stands the player at a point of the floor and aims the eyes.
	void Aim(const Vector& feet, const QAngle& eyes)
	{
		player->SetAbsOrigin(feet);
		player->SnapEyeAngles(eyes);
	}
	void Command(const char* text)
	{
		TestHost().Clients().RunClientCommand(1, text);
		TestHost().RunTicks(1);
	}
	bool SentStartingWith(const char* prefix) const
	{
		for (const std::string& line : g_sent)
			if (line.rfind(prefix, 0) == 0)
				return true;
		return false;
	}
	CBasePlayer* player = nullptr;
	CAI_NodeEditorData* editor = nullptr;
	EditorMessageHandler_t m_previous = nullptr;
};
} // namespace

TEST_F(NodeEditTest, TheSessionBeginsWithTheLevelAndEndsWithIt)
{
	ASSERT_FALSE(g_sent.empty());
	EXPECT_EQ(g_sent.front(), "session_begin nodes_demo 0");
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
	EXPECT_EQ(g_sent.back(), "session_end");
	qv::LogCapture quiet;
	ASSERT_TRUE(TestHost().StartLevel("nodes_demo"));
	TestHost().RunTicks(100);
	EXPECT_TRUE(SentStartingWith("session_begin nodes_demo 1")) << "each session raises the map's version";
}

TEST_F(NodeEditTest, CreatingANodeWhereThePlayerLooksTellsTheEditorFirst)
{
	const int before = g_pBigAINet->NumNodes();
	// Standing in the open west half, looking down at the floor ahead.
	Aim(Vector(-300, -200, 0), QAngle(30, 0, 0));
	g_sent.clear();
	Command("yk_create");
	ASSERT_EQ(g_sent.size(), 2u) << (g_sent.empty() ? "" : g_sent.back());
	EXPECT_EQ(g_sent[0].rfind("map_check_version nodes_demo ", 0), 0u) << g_sent[0];
	EXPECT_EQ(g_sent[1].rfind("node_create info_node ", 0), 0u) << g_sent[1];
	ASSERT_EQ(g_pBigAINet->NumNodes(), before + 1);
	const CAI_Node* made = g_pBigAINet->GetNode(before);
	EXPECT_TRUE(made->GetInfo() & bits_NODE_EDITOR_CHANGED);
	EXPECT_TRUE(editor->m_overlayBits & bits_OVERLAY_NEEDS_REBUILD);
	EXPECT_FALSE(player->GetSolidFlags() & SOLIDF_NOT_SOLID) << "the player is solid again";

	// Link editing waits for the rebuild.
	Command("yk_link_edit");
	EXPECT_FALSE(CAI_NodeDisplay::s_linkEdit);
	{
		qv::LogCapture quiet;
		CAI_NetworkManager::Current()->RebuildThink();
	}
	EXPECT_GT(made->NumLinks(), 0) << "the new node is linked by the rebuild";
	Command("yk_link_edit");
	EXPECT_TRUE(CAI_NodeDisplay::s_linkEdit);

	// A refused creation changes nothing; looking at the open sky finds no place at all.
	Command("yk_link_edit");
	g_refused = "node_create";
	{
		qv::LogCapture log;
		// The client's own view comes back with each tick's commands: aim again.
		Aim(Vector(-300, -200, 0), QAngle(30, 0, 0));
		Command("yk_create");
		EXPECT_TRUE(log.Contains("Calvandrem failed on creation...\n")) << log.Text();
	}
	EXPECT_EQ(g_pBigAINet->NumNodes(), before + 1);
	g_refused.clear();
	g_sent.clear();
	Aim(Vector(-300, -200, 0), QAngle(-89, 0, 0));
	Command("yk_create");
	EXPECT_EQ(g_pBigAINet->NumNodes(), before + 1);
	EXPECT_FALSE(SentStartingWith("node_create")) << "nothing is sent for no place";
}

TEST_F(NodeEditTest, DestroyingAndUndoingANodeAndCommandsOutsideEditMode)
{
	// Node 0 of the sample stands at (-400, -400); look down at it from beside it.
	CAI_Node* node = g_pBigAINet->GetNode(0);
	const Vector at = node->GetOrigin();
	Aim(at + Vector(-60, 0, 0), QAngle(45, 0, 0));
	g_sent.clear();
	g_refused = "node_delete";
	{
		qv::LogCapture log;
		Command("yk_destroy");
		EXPECT_TRUE(log.Contains("Calvandrem failed on deletion...\n")) << log.Text();
	}
	EXPECT_EQ(node->GetType(), NODE_GROUND) << "refused: the node stays";
	g_refused.clear();
	Command("yk_destroy");
	EXPECT_TRUE(SentStartingWith("node_delete ")) << g_sent.back();
	EXPECT_EQ(node->GetType(), NODE_DELETED);
	// The rebuild a display would schedule takes the deleted node's links away.
	CAI_NetworkManager::Current()->RebuildNow();
	EXPECT_EQ(node->NumLinks(), 0);
	Command("yk_destroy_undo");
	EXPECT_EQ(g_sent.back().rfind("node_create info_node ", 0), 0u) << g_sent.back();
	EXPECT_EQ(node->GetType(), NODE_GROUND);
	EXPECT_GT(node->NumLinks(), 0) << "the undone node is linked again at once";
	EXPECT_FALSE(node->GetInfo() & bits_NODE_EDITOR_CHANGED);

	// The air point lies the air distance away measured flat; looking straight down it is that far below the eye.
	Aim(Vector(0, 0, 0), QAngle(30, 0, 0));
	const Vector eye = player->EyePosition();
	Vector point = NodeEdit_AirNodePoint();
	EXPECT_NEAR(point.x - eye.x, 300.0f, 0.01f);
	Aim(Vector(0, 0, 0), QAngle(90, 0, 0));
	point = NodeEdit_AirNodePoint();
	EXPECT_NEAR(point.z - eye.z, -300.0f, 0.01f);
	EXPECT_NEAR(point.x - eye.x, 0.0f, 0.01f);

	// The air distance moves by ten a press in air mode only, with no floor to stop it.
	Command("yk_air_edit_nearer");
	EXPECT_FLOAT_EQ(NodeEdit_AirEditDistance(), 300.0f) << "ground mode";
	Command("yk_air_node_edit");
	for (int i = 0; i < 31; ++i)
		TestHost().Clients().RunClientCommand(1, "yk_air_edit_nearer");
	EXPECT_FLOAT_EQ(NodeEdit_AirEditDistance(), -10.0f);

	// Outside edit mode the commands do nothing at all.
	TestHost().Engine().m_editMode = false;
	g_sent.clear();
	Command("yk_air_node_edit");
	Command("yk_create");
	Command("yk_destroy");
	EXPECT_TRUE(g_sent.empty());
	EXPECT_TRUE(CAI_NodeDisplay::s_airEdit);
}

TEST_F(NodeEditTest, TheAirCursorMeasuresTheRoomAroundThePointOrTurnsPinkOutOfSight)
{
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	Aim(Vector(-300, 350, 0), QAngle(0, 0, 0));
	Command("yk_destroy_undo"); // nothing to undo; the issuer becomes the editing player
	Command("yk_air_node_edit");
	ASSERT_TRUE(CAI_NodeDisplay::s_airEdit);
	log.clear();
	DrawAirNodeCursor(300.0f);
	auto drew = [&](const std::string& text)
	{ return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }); };
	// Where the cursor box stands, and in which colour.
	auto box = [&](Vector& at, std::string& colour)
	{
		char rest[64] = {};
		const bool read = !log.empty() && sscanf(log.back().c_str(), "box (%f %f %f) (-2 -2 -2) (2 2 2) (0 0 0) rgba %63[0-9 ]",
												 &at.x, &at.y, &at.z, rest) == 4;
		colour = rest;
		return read;
	};
	Vector at;
	std::string colour;
	ASSERT_TRUE(box(at, colour)) << log.back();
	EXPECT_NEAR(at.x, 0.0f, 0.01f);
	EXPECT_NEAR(at.y, 350.0f, 0.01f);
	EXPECT_NEAR(at.z, 0.0f, 0.1f) << "on the floor below the point";
	EXPECT_EQ(colour, "255 255 255 0 0");
	// Red lines ahead and straight up, 400 long with nothing in the way, every fifth tick numbered.
	EXPECT_TRUE(drew("(400 350 0.03125) rgb 255 0 0 depth 0"));
	EXPECT_TRUE(drew(" 350 400.031) rgb 255 0 0 depth 0"));
	EXPECT_TRUE(drew("(96 350 8.03125) 4"));
	EXPECT_TRUE(drew("(216 350 0.03125) rgb 255 255 255 depth 0"));

	// Behind the dividing wall the eye cannot reach the point: a pink box alone.
	Aim(Vector(-300, -200, 0), QAngle(0, 0, 0));
	log.clear();
	DrawAirNodeCursor(400.0f);
	ASSERT_EQ(log.size(), 1u);
	ASSERT_TRUE(box(at, colour)) << log.back();
	EXPECT_NEAR(at.x, 100.0f, 0.01f);
	EXPECT_EQ(colour, "255 100 100 0 0");

	// Out of air mode the overlay step draws no air cursor.
	Command("yk_air_node_edit");
	log.clear();
	NodeEdit_DrawCursor();
	EXPECT_FALSE(drew("(-2 -2 -2) (2 2 2)"));
}

TEST_F(NodeEditTest, TheOverlayStepMarksTheNodeOrLinkInView)
{
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	auto drew = [&](const std::string& text)
	{ return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; }); };
	CAI_Node* node = g_pBigAINet->GetNode(0);
	const Vector at = node->GetPosition(CAI_NodeDisplay::SelectedHull());
	Aim(Vector(at.x - 100, at.y, 0), QAngle(0, 0, 0));
	QAngle toNode;
	VectorToAngles(at - player->EyePosition(), toNode);
	player->SnapEyeAngles(toNode);
	log.clear();
	NodeEdit_DrawCursor();
	EXPECT_TRUE(log.empty()) << "no editing player yet";

	Command("yk_destroy_undo"); // nothing to undo, but the issuer becomes the editing player
	log.clear();
	NodeEdit_DrawCursor();
	char text[128];
	snprintf(text, sizeof(text), "box (%g %g %g) (-8 -8 -8) (8 8 8) (0 0 0) rgba 255 0 0 40 0", at.x, at.y, at.z);
	EXPECT_TRUE(drew(text)) << (log.empty() ? "nothing drawn" : log.front());

	// In link editing the link in view is drawn instead: red while open, green once blocked.
	CAI_Link* link = node->GetLinkByIndex(0);
	const Vector middle = (node->GetOrigin() + g_pBigAINet->GetNode(link->OtherEnd(0))->GetOrigin()) * 0.5f;
	Command("yk_link_edit");
	Aim(Vector(middle.x, middle.y, 0), QAngle(89.9f, 0, 0));
	log.clear();
	NodeEdit_DrawCursor();
	ASSERT_EQ(log.size(), 1u);
	EXPECT_NE(log.front().find("(0 -1 -1) ("), std::string::npos) << log.front();
	EXPECT_NE(log.front().find("rgba 255 0 0 40 0"), std::string::npos) << log.front();
	Command("yk_destroy");
	ASSERT_TRUE(link->m_LinkInfo & bits_LINK_OFF);
	Aim(Vector(middle.x, middle.y, 0), QAngle(89.9f, 0, 0));
	log.clear();
	NodeEdit_DrawCursor();
	ASSERT_EQ(log.size(), 1u);
	EXPECT_NE(log.front().find("rgba 0 255 0 40 0"), std::string::npos) << log.front();
}

TEST_F(NodeEditTest, AnEditorHoldingAnotherVersionOfTheMapEndsTheEdit)
{
	g_refused = "map_check_version";
	Aim(Vector(-300, -200, 0), QAngle(30, 0, 0));
	const int before = g_pBigAINet->NumNodes();
	qv::LogCapture log;
	Command("yk_create");
	EXPECT_TRUE(log.Contains("\nAborting map_edit\nYK/Engine map versions different...\n\n")) << log.Text();
	EXPECT_FALSE(SentStartingWith("node_create"));
	EXPECT_EQ(g_pBigAINet->NumNodes(), before);

	// The check comes first in every node operation, before there is anything to act on.
	Command("yk_link_edit");
	for (const char* command : {"yk_destroy_undo", "yk_create", "yk_destroy"})
	{
		SCOPED_TRACE(command);
		log.Clear();
		Aim(Vector(5000, 5000, 0), QAngle(-89, 0, 0)); // no link in view
		Command(command);
		EXPECT_TRUE(log.Contains("YK/Engine map versions different")) << log.Text();
	}
}

TEST_F(NodeEditTest, BlockingAndRestoringTheLinkInViewAndUpdatingAMovedProp)
{
	CAI_Node* node = g_pBigAINet->GetNode(0);
	ASSERT_GT(node->NumLinks(), 0);
	CAI_Link* link = node->GetLinkByIndex(0);
	const Vector middle = (node->GetOrigin() + g_pBigAINet->GetNode(link->OtherEnd(0))->GetOrigin()) * 0.5f;
	Command("yk_link_edit");
	ASSERT_TRUE(CAI_NodeDisplay::s_linkEdit);

	// Looking straight down at the link's middle: "yk_destroy" blocks it, "yk_create" opens it again.
	Aim(Vector(middle.x, middle.y, 0), QAngle(89.9f, 0, 0));
	Command("yk_destroy");
	ASSERT_EQ(g_sent.back().rfind("nodelink_create ", 0), 0u) << g_sent.back();
	ASSERT_NE(link->m_pDynamicLink, nullptr);
	EXPECT_TRUE(link->m_LinkInfo & bits_LINK_OFF);
	Aim(Vector(middle.x, middle.y, 0), QAngle(89.9f, 0, 0));
	Command("yk_create");
	EXPECT_EQ(g_sent.back().rfind("nodelink_delete ", 0), 0u) << g_sent.back();
	EXPECT_EQ(link->m_pDynamicLink, nullptr);
	EXPECT_FALSE(link->m_LinkInfo & bits_LINK_OFF);

	// A link the map's own link entity holds open is not blocked: "yk_create" leaves it and its entity be.
	auto* open = static_cast<CAI_DynamicLink*>(CreateEntityByName("info_node_link"));
	ASSERT_NE(open, nullptr);
	open->m_nSrcID = link->m_iSrcID;
	open->m_nDestID = link->m_iDestID;
	open->m_bIdsResolved = true;
	open->m_nLinkState = 1;
	DispatchSpawn(open);
	open->SetLinkState();
	ASSERT_EQ(link->m_pDynamicLink, open);
	g_sent.clear();
	Aim(Vector(middle.x, middle.y, 0), QAngle(89.9f, 0, 0));
	Command("yk_create");
	EXPECT_FALSE(SentStartingWith("nodelink_delete")) << (g_sent.empty() ? "" : g_sent.back());
	EXPECT_EQ(link->m_pDynamicLink, open);
	EXPECT_FALSE(open->IsMarkedForDeletion());
	UTIL_Remove(open);
	link->m_pDynamicLink = nullptr;

	// A prop the editor knows is found by where it was, and then knows where it is.
	CBaseEntity* prop = CreateEntityByName("prop_physics");
	ASSERT_NE(prop, nullptr);
	prop->KeyValue("model", "models/crate.mdl");
	prop->SetAbsOrigin(Vector(-300, 300, 20));
	DispatchSpawn(prop);
	NodeEdit_RememberEntity(prop);
	prop->SetAbsOrigin(Vector(-280, 300, 20));
	g_sent.clear();
	g_refused = "entity_set_keyvalue prop_physics -300.000000 300.000000 20.000000 \"origin\"";
	NodeEdit_UpdateEntity(prop);
	ASSERT_EQ(g_sent.size(), 2u);
	EXPECT_EQ(g_sent[0].rfind("entity_set_keyvalue prop_physics -300.000000 300.000000 20.000000 \"angles\"", 0), 0u)
		<< g_sent[0];
	g_refused.clear();
	g_sent.clear();
	NodeEdit_UpdateEntity(prop);
	ASSERT_EQ(g_sent.size(), 2u) << "refused before: still known by the old place";
	EXPECT_EQ(g_sent[1].rfind("entity_set_keyvalue prop_physics -300.000000 300.000000 20.000000 \"origin\" \"-280", 0),
			  0u)
		<< g_sent[1];
	g_sent.clear();
	NodeEdit_UpdateEntity(prop);
	ASSERT_EQ(g_sent.size(), 2u);
	EXPECT_NE(g_sent[0].find(" -280.000000 300.000000 20.000000 \"angles\""), std::string::npos) << g_sent[0];
	UTIL_Remove(prop);
}
