// The node sample's level under the host, twice: the first start finds no graph file, builds the graph from
// the map's node entities and writes it; the second loads that file and builds nothing. The walker then goes
// round the dividing wall over the nodes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/brodel0/platform.h"
#include "platform/engine/ifilesystem.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_dynamiclink.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_network_file.h"
#include "server/ai_navigation/ai_networkdisplay.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "brodel1/containers/stringindexmap.h"
#include "platform/host/host_console.h"
#include "server/ai_navigation/ai_eventnames.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"

// Set to 1, it keeps the level from building the graph. The fixture puts it back to 0 after each
// test.
extern ConVar ai_norebuildgraph;

namespace
{
constexpr const char* kGraphFile = "maps/graphs/nodes_demo.ain";
// The map's own nodes take ids 0 to 36, so a node entity spawned after them during a first run
// gets id 37 or higher.
constexpr int kPlacedNodes = 37;

// Each test begins and ends with no graph file on disk. The first RunLevel of a test therefore
// builds the graph, unless the test has written a file itself, and a later one in the same test
// finds what the first one wrote.
class NodeGraphLevelTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		TestHost();
		filesystem->RemoveFile(kGraphFile, "MOD");
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		// The level ends before the file is removed, so nothing of this test is left for the next
		// one to load.
		TestHost().EndLevel();
		filesystem->RemoveFile(kGraphFile, "MOD");
		// The variable outlives the level. Left at 1, it would leave the graphs of later tests
		// without links.
		ai_norebuildgraph.SetValueInt(0);
	}
	// Starts the level and runs it past the manager's delayed start; the graph's text as a file would hold it.
	std::string RunLevel()
	{
		// An EXPECT, because a fatal ASSERT can only be used in a function returning void. A
		// failed start is recorded and the function carries on.
		EXPECT_TRUE(TestHost().StartLevel("nodes_demo")) << TestHost().LastError();
		TestHost().RunTicks(100);
		std::string text;
		// Without a network the text stays empty. The second argument is empty in both runs, so
		// two texts can differ only by what the graph itself holds.
		if (g_pBigAINet)
			AI_WriteNodeGraph(*g_pBigAINet, {}, &text);
		return text;
	}
	// A link is listed by both of its end nodes, so the sum counts it twice. Three nodes in a row
	// with two links give 1 + 2 + 1 = 4, halved to 2. The network must exist when this is called.
	static int CountLinks()
	{
		int links = 0;
		for (int i = 0; i < g_pBigAINet->NumNodes(); ++i)
			links += g_pBigAINet->GetNode(i)->NumLinks();
		return links / 2;
	}
};
} // namespace

TEST_F(NodeGraphLevelTest, TheFirstRunBuildsAndWritesTheSecondLoads)
{
	// Declared outside the block so that the text outlives the log capture and can be compared
	// with the second run's.
	std::string built;
	{
		qv::LogCapture log;
		built = RunLevel();
		EXPECT_TRUE(log.Contains("Node Graph out of Date. Rebuilding...\n")) << log.Text();
		EXPECT_TRUE(log.Contains("Building AI node graph...\n")) << log.Text();
	}
	ASSERT_NE(g_pBigAINet, nullptr);
	ASSERT_NE(CAI_NetworkManager::Current(), nullptr);
	EXPECT_NE(CAI_NetworkManager::Current()->edict(), nullptr) << "a point entity of the level, with its slot";
	EXPECT_EQ(g_pBigAINet->NumNodes(), kPlacedNodes);
	// Joining 37 nodes in a single chain takes only 36 links, so a count above 37 means the nodes
	// have more than one way round.
	EXPECT_GT(CountLinks(), kPlacedNodes);
	EXPECT_TRUE(filesystem->FileExists(kGraphFile, "MOD"));
	// Both sides of the wall are one zone: the gap at its north end joins them.
	const int westSouth = g_pBigAINet->FindNearestNode(Vector(-100, -400, 0), false);
	const int eastSouth = g_pBigAINet->FindNearestNode(Vector(100, -400, 0), false);
	ASSERT_NE(westSouth, -1);
	// Being in one zone and being directly linked are separate things: this pair shares a zone
	// through the nodes round the gap, while the next check wants no link between the two.
	EXPECT_EQ(g_pBigAINet->GetNode(westSouth)->GetZone(), g_pBigAINet->GetNode(eastSouth)->GetZone());
	EXPECT_EQ(g_pBigAINet->GetNode(westSouth)->FindLink(eastSouth), nullptr) << "never through the wall";
	{
		qv::LogCapture quiet;
		// Ending the level drops the graph and the mark that its file is current, so the second
		// start has to read the graph from disk.
		TestHost().EndLevel();
	}

	qv::LogCapture log;
	DeveloperLevel developer(2);
	const std::string loaded = RunLevel();
	EXPECT_FALSE(log.Contains("Rebuilding")) << log.Text();
	EXPECT_FALSE(log.Contains("Building AI node graph")) << log.Text();
	EXPECT_EQ(loaded, built) << "the same nodes, heights, zones and links";
	EXPECT_TRUE(CAI_NetworkManager::IsGraphFromFile());

	// Ticks run one at a time and stop once the output has been logged, with 4000 as the limit.
	// The capture was opened before RunLevel, so an arrival within its 100 ticks counts too.
	for (int tick = 0; tick < 4000 && !log.Contains("(walker_arrived,Trigger)"); ++tick)
		TestHost().RunTicks(1);
	CBaseEntity* walker = gEntList.FindEntityByName(nullptr, "walker");
	ASSERT_NE(walker, nullptr);
	EXPECT_TRUE(log.Contains("(walker_arrived,Trigger)"))
		<< "round the wall to the corner behind it; the walker stands at " << walker->GetAbsOrigin().x << " "
		<< walker->GetAbsOrigin().y;
}

TEST_F(NodeGraphLevelTest, NoRebuildKeepsTheNodesUnlinkedAndWritesNothing)
{
	// Set before the level starts, because the choice between building and leaving the graph alone
	// is made during the start. With no file to load, the nodes still come from the map's entities
	// but nothing links them.
	ai_norebuildgraph.SetValueInt(1);
	qv::LogCapture log;
	RunLevel();
	EXPECT_FALSE(log.Contains("Rebuilding")) << log.Text();
	ASSERT_NE(g_pBigAINet, nullptr);
	EXPECT_EQ(g_pBigAINet->NumNodes(), kPlacedNodes);
	EXPECT_EQ(CountLinks(), 0);
	EXPECT_FALSE(filesystem->FileExists(kGraphFile, "MOD"));
}

TEST_F(NodeGraphLevelTest, ADamagedOrOldFileIsBuiltAgain)
{
	// The cases fall into two kinds. Version 27 with a bad body is corrupt: one promises 1501
	// nodes and gives none, another promises two and breaks off within the first. A version that
	// does not read as 27, whether 26 or the garbled 2x7, is out of date, whatever follows it.
	const char* damaged[] = {"Version\t27\nNumNodes:         1501\n", "Version\t26\nNumNodes:         0\n",
							 "Version\t27\nNumNodes:         2\n1,2,3 0 x", "Version\t2x7\n"};
	const char* messages[] = {"AI node graph maps/graphs/nodes_demo.ain is corrupt\n",
							  "AI node graph maps/graphs/nodes_demo.ain is out of date\n",
							  "AI node graph maps/graphs/nodes_demo.ain is corrupt\n",
							  "AI node graph maps/graphs/nodes_demo.ain is out of date\n"};
	for (int i = 0; i < 4; ++i)
	{
		// The fixture removed the file and no level has run yet in the first pass, so the
		// directory may not exist.
		filesystem->CreateDirHierarchy("maps/graphs", "MOD");
		// Opening for writing truncates, which also replaces the good file that the previous
		// pass's rebuild wrote.
		FileRef file = filesystem->Open(kGraphFile, "wb", "MOD");
		ASSERT_NE(file, FILESYSTEM_INVALID_HANDLE);
		filesystem->Write(damaged[i], static_cast<int>(strlen(damaged[i])), file);
		filesystem->Close(file);
		qv::LogCapture log;
		// Static, because a lambda that captures nothing is needed to convert to a plain function
		// pointer, and such a lambda can still reach a static. The initialiser runs only once,
		// hence the reset on the next line for each pass.
		static int editorMessages = 0;
		editorMessages = 0;
		const EditorMessageHandler_t previous = Plat_SetEditorMessageHandler([](const char*) {
			++editorMessages;
			return -1;
		});
		RunLevel();
		// The handler is put back before the checks, so a failed ASSERT added below could not
		// leave it installed.
		Plat_SetEditorMessageHandler(previous);
		EXPECT_EQ(editorMessages, 0) << "no editing session was begun, so none is ended";
		EXPECT_TRUE(log.Contains(messages[i])) << log.Text();
		EXPECT_TRUE(log.Contains("Building AI node graph...\n")) << log.Text();
		EXPECT_EQ(g_pBigAINet->NumNodes(), kPlacedNodes) << i;
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
}

TEST_F(NodeGraphLevelTest, NodeEntitiesAddTheirNodesOrPairWithLoadedOnes)
{
	// RunLevel would run the ticks straight away. Here the extra entities have to spawn first, so
	// that the delayed build takes them in together with the map's own.
	ASSERT_TRUE(TestHost().StartLevel("nodes_demo")) << TestHost().LastError();
	struct
	{
		const char* className;
		const char* spawnflags;
		NodeType type;
		int info;
	} placed[] = {
		{"info_node", "3", NODE_GROUND, 0x60},		  // hulls 0 and 1 fit without a test
		{"info_node", "512", NODE_GROUND, 0x4000},	  // heights kept at 0
		{"info_node_air", "0", NODE_AIR, 0},
		{"info_node_air_hint", "0", NODE_AIR, 0},
		{"info_node_hint", "0", NODE_GROUND, 0}, // no hint type, group or name: a plain node
	};
	float x = -450.0f;
	for (const auto& p : placed)
	{
		CBaseEntity* entity = CreateEntityByName(p.className);
		ASSERT_NE(entity, nullptr) << p.className;
		// The step is added before the value is used, so the five stand at x -430, -410, -390,
		// -370 and -350. They start at height 40 to give a ground node some way to settle.
		entity->KeyValue("origin", (std::to_string(x += 20.0f) + " -450 40").c_str());
		entity->KeyValue("spawnflags", p.spawnflags);
		DispatchSpawn(entity);
	}
	{
		qv::LogCapture quiet;
		TestHost().RunTicks(100);
	}
	ASSERT_EQ(g_pBigAINet->NumNodes(), kPlacedNodes + 5);
	for (int i = 0; i < 5; ++i)
	{
		// Ids follow spawn order: the five entities become nodes 37 to 41, in the order of the
		// table.
		const CAI_Node* node = g_pBigAINet->GetNode(kPlacedNodes + i);
		EXPECT_EQ(node->GetType(), placed[i].type) << i;
		// The mask covers bits 5 to 14, where the spawnflags appear shifted up by five: 3 becomes
		// 0x60 and 512 (0x200) becomes 0x4000.
		EXPECT_EQ(node->GetInfo() & 0x7fe0, placed[i].info) << i;
	}
	// Node 38 is the table's second entry, the one with spawnflags 512. Node 37, checked after it,
	// has no such flag and drops by more than 30 from its height of 40.
	for (int hull = 0; hull < NUM_HULLS; ++hull)
		EXPECT_EQ(g_pBigAINet->GetNode(kPlacedNodes + 1)->GetHeightOffset(hull), 0.0f) << hull;
	EXPECT_LT(g_pBigAINet->GetNode(kPlacedNodes)->GetHeightOffset(HULL_HUMAN), -30.0f) << "settled to the floor";
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}

	// The written file has the 42 nodes: the map's 37 node entities and five more pair with them, a sixth finds
	// none.
	ASSERT_TRUE(TestHost().StartLevel("nodes_demo")) << TestHost().LastError();
	// No tick has run since the start, so all 42 nodes can only have come from the file.
	ASSERT_EQ(g_pBigAINet->NumNodes(), kPlacedNodes + 5);
	qv::LogCapture log;
	for (int i = 0; i < 6; ++i)
	{
		CBaseEntity* extra = CreateEntityByName("info_node");
		// The position matches none of the five added nodes, which shows that pairing goes by
		// spawn order and not by place.
		extra->KeyValue("origin", "0 0 0");
		DispatchSpawn(extra);
		// The map's entities used indexes 0 to 36. The first five extras take 37 to 41, which are
		// stored; the sixth takes 42, one past the last node, and brings the message. The log
		// accumulates, so this also shows that none of the earlier five logged it.
		EXPECT_EQ(log.Contains("AI node graph corrupt\n"), i == 5) << i;
	}
	EXPECT_EQ(g_pBigAINet->NumNodes(), kPlacedNodes + 5) << "the stored nodes keep their data";
}

TEST_F(NodeGraphLevelTest, DuplicateEditorIdsAreNamedOnLoad)
{
	{
		qv::LogCapture quiet;
		RunLevel();
		TestHost().EndLevel();
	}
	// The built file again, with editor ids 7, 7, 7 and 3, 3 at its start.
	FileRef file = filesystem->Open(kGraphFile, "rb", "MOD");
	ASSERT_NE(file, FILESYSTEM_INVALID_HANDLE);
	std::string text(filesystem->Size(file), '\0');
	filesystem->Read(&text[0], static_cast<int>(text.size()), file);
	filesystem->Close(file);
	// The editor ids are the last tokens, one a node, each followed by a space.
	size_t ids = text.size() - 1;
	// The search starts from the space that ends the file, and each step moves back over one id.
	// After 37 steps the cut below keeps everything ahead of the first id.
	for (int i = 0; i < kPlacedNodes; ++i)
		ids = text.rfind(' ', ids - 1);
	// Nodes 0, 1 and 3 get id 7, nodes 2 and 4 get id 3. The message is expected to name each
	// repeated id once, although 7 occurs three times.
	std::string edited = text.substr(0, ids + 1) + "7 7 3 7 3 ";
	// The other nodes get 105 to 136, all different, so no further id can turn up in the message.
	for (int i = 5; i < kPlacedNodes; ++i)
		edited += std::to_string(100 + i) + " ";
	file = filesystem->Open(kGraphFile, "wb", "MOD");
	filesystem->Write(edited.data(), static_cast<int>(edited.size()), file);
	filesystem->Close(file);

	qv::LogCapture log;
	RunLevel();
	EXPECT_TRUE(log.Contains("** Duplicate Anvelle Node IDs: 7, 3, \n** Should run \"Check For Problems\" on the ZDX "
							 "then verify dynamic links\n"))
		<< log.Text();
	// Repeated editor ids are reported but do not make the file unusable: the graph is still
	// loaded from it.
	EXPECT_FALSE(log.Contains("Rebuilding")) << log.Text();
}

TEST_F(NodeGraphLevelTest, TheDisplayCyclesItsOverlaysAndDrawsTwentyNodesAFrame)
{
	{
		qv::LogCapture quiet;
		RunLevel();
	}
	CAI_NodeEditorData* editor = CAI_NetworkManager::Current()->GetEditorData();
	const int expectedBits[] = {0x1, 0x3, 0x0};
	for (int expected : expectedBits)
	{
		// AddText only queues the command; Execute runs it, so the bits can be read on the next
		// line.
		HostConsole().AddText("ai_nodes\n");
		HostConsole().Execute();
		EXPECT_EQ(editor->m_overlayBits, expected);
	}
	HostConsole().AddText("ai_show_connect\n");
	HostConsole().Execute();
	// The cycle above ended at 0, so the connection bit stands alone.
	EXPECT_EQ(editor->m_overlayBits, 0x8);

	// 37 nodes: 0-19, then 20-36, then 0-19 again.
	std::vector<int> starts;
	for (int frame = 0; frame < 4; ++frame)
	{
		starts.push_back(CAI_NodeDisplay::BatchStart());
		TestHost().RunTicks(1);
	}
	// Either batch may be next when the loop begins, so both orders pass. What matters is that the
	// start alternates between 0 and 20 and wraps after the second batch.
	EXPECT_TRUE(starts == (std::vector<int>{0, 20, 0, 20}) || starts == (std::vector<int>{20, 0, 20, 0}));
	EXPECT_FLOAT_EQ(CAI_NodeDisplay::OverlayDuration(45), 0.22f);
	EXPECT_FLOAT_EQ(CAI_NodeDisplay::OverlayDuration(1), 0.1f);

	// The selected hull is shared by all tests. Stepping NUM_HULLS times goes once round and
	// leaves it as it was found.
	const int hull = CAI_NodeDisplay::SelectedHull();
	for (int i = 0; i < NUM_HULLS; ++i)
	{
		HostConsole().AddText("ai_next_hull\n");
		HostConsole().Execute();
	}
	EXPECT_EQ(CAI_NodeDisplay::SelectedHull(), hull) << "after the last hull comes the first";

	qv::LogCapture log;
	HostConsole().AddText("ai_debug_node_connect 3 4\n");
	HostConsole().Execute();
	EXPECT_TRUE(log.Contains("ai_debug_node_connect: debugging enbabled for 3 <--> 4\n")) << log.Text();
	// The pair was set as 3 and 4 and is asked for as 4 and 3, so the order of the two ids must
	// not matter.
	EXPECT_TRUE(CAI_NodeDisplay::DebugNodeConnect(4, 3));
	// The pair is static too and would otherwise still be set in the next test.
	CAI_NodeDisplay::SetDebugPair(-1, -1);
}

TEST_F(NodeGraphLevelTest, TheDisplayPicksWhatTheEyeLooksAtAndShowsWhatConnects)
{
	{
		qv::LogCapture quiet;
		RunLevel();
	}
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	CAI_NodeEditorData* editor = CAI_NetworkManager::Current()->GetEditorData();
	const int hull = CAI_NodeDisplay::SelectedHull();
	const CAI_Node* node = g_pBigAINet->GetNode(0);
	ASSERT_NE(node, nullptr);
	ASSERT_GT(node->NumLinks(), 0);

	// Looking down at a node from above picks it; looking down at a link's middle picks the link.
	const Vector at = node->GetPosition(hull);
	// From 48 units straight above, the direction to the node is exactly the downward view, a dot
	// product of 1, well over the 0.9 asked for.
	const Vector above = at + Vector(0, 0, 48);
	EXPECT_EQ(editor->FindNodeInView(above, Vector(0, 0, -1), 0.9f, 0), node);
	EXPECT_EQ(editor->FindNodeInView(above, Vector(0, 0, -1), 0.9f, NODE_AIR), nullptr) << "only the type asked";
	EXPECT_EQ(editor->FindNodeInView(above, Vector(0, 0, 1), 0.9f, 0), nullptr) << "looking away";
	CAI_Link* link = node->GetLinkByIndex(0);
	// OtherEnd takes the id of one end, here node 0, and gives the other, so this is the point
	// halfway between the two.
	const Vector middle = (at + g_pBigAINet->GetNode(link->OtherEnd(0))->GetPosition(hull)) * 0.5f;
	EXPECT_EQ(editor->FindLinkInView(middle + Vector(0, 0, 48), Vector(0, 0, -1), 0.9f), link);
	EXPECT_EQ(editor->FindLinkInView(middle + Vector(0, 0, 48), Vector(0, 0, 1), 0.9f), nullptr);

	// Connections from node 0: a magenta line to each node it reaches, boxes blue for those, red for the rest.
	std::vector<std::string>& overlay = TestHost().DebugOverlay().m_log;
	CAI_NodeDisplay::s_graphConnectNode = 0;
	editor->m_overlayBits = bits_OVERLAY_GRAPH_CONNECT | bits_OVERLAY_NODES | bits_OVERLAY_HULLS;
	overlay.clear();
	// Rounded up to whole batches of twenty: (37 + 19) / 20 = 2 frames show each node once.
	const int frames = (kPlacedNodes + 19) / 20;
	// Called directly instead of through ticks, so the number of frames drawn into the log is
	// exact.
	for (int frame = 0; frame < frames; ++frame)
		editor->DrawOverlays();
	int reached = 0;
	for (int i = 1; i < g_pBigAINet->NumNodes(); ++i)
		reached += g_pBigAINet->IsConnected(0, i) ? 1 : 0;
	int magenta = 0, blue = 0, red = 0, hullBoxes = 0;
	for (const std::string& line : overlay)
	{
		if (line.rfind("line ", 0) == 0 && line.find("rgb 255 0 255") != std::string::npos)
			++magenta;
		if (line.rfind("box ", 0) == 0 && line.find("rgba 0 0 255 0") != std::string::npos)
			++blue;
		if (line.rfind("box ", 0) == 0 && line.find("rgba 255 0 0 0") != std::string::npos)
			++red;
		if (line.rfind("box ", 0) == 0 && line.find(" 20 ") != std::string::npos)
			++hullBoxes;
	}
	// The lines are drawn anew in each frame, but a node's box only in the frame whose batch holds
	// it. If node 0 reached all 36 others, two frames would give 72 magenta lines, 37 blue boxes
	// and no red one.
	EXPECT_EQ(magenta, reached * frames) << "each frame draws every connection";
	EXPECT_EQ(blue, reached + 1) << "the chosen node reaches itself";
	EXPECT_EQ(red, g_pBigAINet->NumNodes() - reached - 1);
	EXPECT_EQ(hullBoxes, CountLinks()) << "one box a link, from its higher end";

	// "ai_show_node" marks a node by its index; an index past the graph marks nothing.
	overlay.clear();
	HostConsole().AddText("ai_show_node 1\nai_show_node 9999\nai_show_node -1\n");
	HostConsole().Execute();
	EXPECT_EQ(overlay.size(), 3u) << "three lines through node 1 only";

	// A stale link is usable again after "ai_clear_bad_links".
	link->m_LinkInfo |= bits_LINK_STALE_SUGGESTED;
	HostConsole().AddText("ai_clear_bad_links\n");
	HostConsole().Execute();
	EXPECT_EQ(link->m_LinkInfo & bits_LINK_STALE_SUGGESTED, 0);

	// A live edit holds back what needs links until the rebuild; finishing it shows links again.
	editor->MarkNeedsRebuild();
	// The graph-connect and hull bits set earlier are dropped, since both depend on links. The
	// plain node display stays on.
	EXPECT_EQ(editor->m_overlayBits, bits_OVERLAY_NODES | bits_OVERLAY_NEEDS_REBUILD);
	editor->FinishRebuild();
	// The connection bits were not on before the edit: finishing the rebuild turns them on by
	// itself.
	EXPECT_EQ(editor->m_overlayBits & bits_OVERLAY_CONNECTIONS, bits_OVERLAY_CONNECTIONS);
	editor->m_overlayBits = 0;
	CAI_NodeDisplay::s_graphConnectNode = -1;
}

TEST_F(NodeGraphLevelTest, ALiveRebuildRelinksTheChangedNodesOnceAndDropsDynamicLinksLeftWithoutALink)
{
	{
		qv::LogCapture quiet;
		RunLevel();
	}
	CAI_NetworkManager* manager = CAI_NetworkManager::Current();
	CAI_NodeEditorData* editor = manager->GetEditorData();
	const int links = CountLinks();
	ASSERT_GT(links, 0);
	CAI_Node* changed = g_pBigAINet->GetNode(3);
	// The bit tells the rebuild where to work: this node and those around it are linked anew.
	changed->SetInfo(changed->GetInfo() | bits_NODE_EDITOR_CHANGED);

	// A dynamic link between two nodes the graph does not link goes with the rebuild.
	int unlinked = -1;
	// Starts at 1 because node 0 is the one being compared, and stops at the first node it has no
	// link to.
	for (int i = 1; i < g_pBigAINet->NumNodes() && unlinked < 0; ++i)
		if (!g_pBigAINet->GetNode(0)->FindLink(i))
			unlinked = i;
	ASSERT_GE(unlinked, 0);
	// The entity is created but not spawned. Its ends are given as node indexes and marked
	// resolved, so the rebuild can look up the pair as it stands.
	auto* orphan = static_cast<CAI_DynamicLink*>(CreateEntityByName("info_node_link"));
	ASSERT_NE(orphan, nullptr);
	orphan->m_nSrcID = 0;
	orphan->m_nDestID = unlinked;
	orphan->m_bIdsResolved = true;
	// The rebuild deletes the entity, after which the raw pointer must not be used. The handle
	// reads as null instead.
	const EHANDLE orphanHandle(orphan);

	// The display asks for the rebuild when it would show links; the think runs it.
	editor->MarkNeedsRebuild();
	// Has to follow MarkNeedsRebuild, which clears the connection bits. With both set, drawing
	// schedules the rebuild, and the ticks below carry it past its 0.1 s delay.
	editor->m_overlayBits |= bits_OVERLAY_CONNECTIONS;
	editor->DrawOverlays();
	{
		qv::LogCapture quiet;
		TestHost().RunTicks(10);
	}
	EXPECT_EQ(editor->m_overlayBits & bits_OVERLAY_NEEDS_REBUILD, 0);
	EXPECT_EQ(CountLinks(), links) << "the same graph again, no pair linked twice";
	for (int i = 0; i < g_pBigAINet->NumNodes(); ++i)
	{
		const CAI_Node* node = g_pBigAINet->GetNode(i);
		EXPECT_EQ(node->GetInfo() & (bits_NODE_EDITOR_CHANGED | bits_NODE_NEEDS_REBUILD), 0) << i;
		for (int l = 0; l < node->NumLinks(); ++l)
		{
			const CAI_Link* link = node->GetLinkByIndex(l);
			// FindLink returns one link for a neighbour. If a pair were linked twice, one of the
			// two entries would not be the link found, and this would fail.
			EXPECT_EQ(node->FindLink(link->OtherEnd(i)), link) << i << " lists one link a neighbour";
			EXPECT_EQ(g_pBigAINet->GetNode(link->OtherEnd(i))->FindLink(i), link) << "both ends hold it";
		}
	}
	EXPECT_EQ(changed->GetZone(), AI_NODE_ZONE_UNIVERSAL) << "zones wait for the next full build";
	EXPECT_EQ(orphanHandle.Get(), nullptr);
	editor->m_overlayBits = 0;
}

TEST(AIEventNames, ANameRegisteredTwiceIsHeldTwice)
{
	// Compared with the count beforehand, because the table may already hold other names.
	const int before = AI_EventNames().Count();
	EventList_RegisterPrivateEvent("AE_TEST_TWICE", 5);
	EventList_RegisterPrivateEvent("AE_TEST_TWICE", 6);
	EXPECT_EQ(AI_EventNames().Count(), before + 2);
}

TEST_F(NodeGraphLevelTest, AFileOlderThanTheMapIsBuiltAgainUnlessTheUserSaysNo)
{
	{
		qv::LogCapture quiet;
		RunLevel();
		TestHost().EndLevel();
	}
	// Make the written file a day older than the map's entity text.
	const std::filesystem::path graph = qv::OwnBinDir() + "/mod/" + kGraphFile;
	const std::filesystem::path map = qv::SourceDir() + "/game/maps/nodes_demo.ent";
	ASSERT_TRUE(std::filesystem::exists(graph));
	// The time is taken from the map's own file, so the graph is older by 24 hours whenever the
	// map was last changed.
	auto age = [&] {
		std::filesystem::last_write_time(graph, std::filesystem::last_write_time(map) - std::chrono::hours(24));
	};
	age();
	{
		DeveloperLevel developer(2);
		qv::LogCapture log;
		RunLevel();
		EXPECT_TRUE(log.Contains(".AIN File will be updated\n")) << log.Text();
		EXPECT_TRUE(log.Contains("Building AI node graph...\n")) << log.Text();
		TestHost().EndLevel();
	}
	// The run above wrote a new file, so it has to be aged again before the second case.
	age();
	ai_norebuildgraph.SetValueInt(1);
	DeveloperLevel developer(2);
	qv::LogCapture log;
	RunLevel();
	EXPECT_TRUE(log.Contains(".AIN File will *NOT* be updated. User Override.\n")) << log.Text();
	EXPECT_TRUE(log.Contains("\n*****Node Graph Rebuild OVERRIDDEN by user*****\n")) << log.Text();
	EXPECT_FALSE(log.Contains("Building AI node graph")) << log.Text();
	EXPECT_TRUE(CAI_NetworkManager::IsGraphFromFile());
	// Unlike a start with no file at all, where forbidding the rebuild leaves the nodes without
	// links.
	EXPECT_GT(CountLinks(), kPlacedNodes) << "the old file's links are loaded";
}

TEST_F(NodeGraphLevelTest, HintEntitiesMakeHintsOnTheirNodesBuiltOrLoaded)
{
	// Finds the map's own hint by its type, 100, or gives null if the list has none.
	auto mapHint = []() -> CAI_Hint* {
		for (CAI_Hint* hint = CAI_HintManager::First(); hint; hint = hint->NextHint())
			if (hint->HintType() == 100)
				return hint;
		return nullptr;
	};
	// The first pass builds the graph and the second loads it; the hint must end up on the same
	// node either way. Only the first pass ends its level, since the stand-alone hints below need
	// one running.
	for (int run = 0; run < 2; ++run)
	{
		{
			qv::LogCapture quiet;
			RunLevel();
		}
		CAI_Hint* hint = mapHint();
		ASSERT_NE(hint, nullptr) << run;
		const CAI_Node* node = hint->GetNode();
		ASSERT_NE(node, nullptr) << run;
		EXPECT_EQ(node->GetHint(), hint) << run;
		EXPECT_EQ(hint->m_NodeData.nEDNodeID, 12) << run;
		EXPECT_FLOAT_EQ(node->GetOrigin().x, 400.0f) << run;
		qv::LogCapture log;
		CAI_HintManager::DumpHints();
		EXPECT_TRUE(log.Contains("-- Node ID: " + std::to_string(node->GetId()) + "; ED id 12; type 100\n"))
			<< log.Text();
		if (run == 0)
		{
			qv::LogCapture quiet;
			TestHost().EndLevel();
		}
	}

	// A stand-alone hint has no node; without a hint type it makes nothing.
	qv::LogCapture log;
	CBaseEntity* typed = CreateEntityByName("info_hint");
	typed->KeyValue("origin", "10 20 0");
	typed->KeyValue("hinttype", "7");
	// The 0 given here is expected to read back as 3 below.
	typed->KeyValue("MaximumState", "0");
	DispatchSpawn(typed);
	CBaseEntity* untyped = CreateEntityByName("info_hint");
	untyped->KeyValue("nodeid", "44");
	DispatchSpawn(untyped);
	EXPECT_TRUE(log.Contains("WARNING: Hint node (AnvelleID: 44) with no hint type!\n")) << log.Text();
	// New hints go to the front of the list. The typed one is first and the map's comes right
	// after it, so the untyped entity, spawned last, added nothing.
	CAI_Hint* made = CAI_HintManager::First();
	ASSERT_NE(made, nullptr);
	EXPECT_EQ(made->HintType(), 7);
	EXPECT_EQ(made->GetNode(), nullptr);
	EXPECT_EQ(made->m_NodeData.maxState, 3);
	EXPECT_EQ(made->GetAbsOrigin(), Vector(10, 20, 0));
	EXPECT_EQ(made->NextHint(), mapHint()) << "the untyped one made none";
}

TEST_F(NodeGraphLevelTest, ASavedHintKeepsItsStateAndComesBackOnItsNode)
{
	{
		qv::LogCapture quiet;
		RunLevel();
	}
	auto mapHint = []() -> CAI_Hint* {
		for (CAI_Hint* hint = CAI_HintManager::First(); hint; hint = hint->NextHint())
			if (hint->HintType() == 100)
				return hint;
		return nullptr;
	};
	CAI_Hint* hint = mapHint();
	ASSERT_NE(hint, nullptr);
	const int nodeId = hint->GetNodeId();
	// Both values are changed after the start, so finding them again after the reload proves they
	// came from the save and not from the map.
	hint->m_NodeData.iDisabled = 1;
	hint->m_flNextUseTime = g_engineGlobals->curtime + 50.0f;
	const float nextUse = hint->m_flNextUseTime;
	qv::LogCapture log;
	// A fatal failure inside the helper returns only from the helper. The wrapper ends this test
	// as well, before it reads a level that was not restored.
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// Looked up again, because the old pointer belongs to the level before the reload. That is
	// also why the node id and the time were copied out first.
	CAI_Hint* restored = mapHint();
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->m_NodeData.iDisabled, 1);
	EXPECT_FLOAT_EQ(restored->m_flNextUseTime, nextUse);
	EXPECT_EQ(restored->m_NodeData.nEDNodeID, 12);
	EXPECT_EQ(restored->GetNodeId(), nodeId);
	ASSERT_NE(restored->GetNode(), nullptr);
	EXPECT_EQ(restored->GetNode()->GetHint(), restored);
	EXPECT_FALSE(log.Contains("Warning: AI hint has incorrect or no AI node")) << log.Text();
}
