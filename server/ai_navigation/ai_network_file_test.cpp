// The node-graph file: what is written reads back the same, and damaged files are told apart from old ones.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/qv_testing.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_network_file.h"

namespace
{
// Three nodes of every kind of field, two links, one editor id missing.
void FillSample(CAI_Network* network, std::vector<int32_t>* editorIds)
{
	// Two coordinates have more decimals than the file keeps: 10.126 is written as 10.13 and
	// -1000.004 as -1000.00. The yaws are written with six decimals and come back unchanged.
	CAI_Node* a = network->AddNode(Vector(10.126f, -20.5f, 3.0f), 90.0f);
	CAI_Node* b = network->AddNode(Vector(-1000.004f, 0.0f, 64.25f), 359.5f);
	CAI_Node* c = network->AddNode(Vector(0.0f, 512.0f, -8.0f), 0.125f);
	for (int hull = 0; hull < NUM_HULLS; ++hull)
		b->SetHeightOffset(hull, 0.5f * static_cast<float>(hull));
	a->SetType(NODE_GROUND);
	b->SetType(NODE_CLIMB);
	c->SetType(NODE_AIR);
	b->SetInfo(static_cast<int>(bits_NODE_CLIMB_BOTTOM | bits_NODE_FALLEN));
	a->SetZone(4);
	b->SetZone(4);
	c->SetZone(AI_NODE_ZONE_SOLO);
	CAI_Link* ab = network->CreateLink(0, 1);
	ab->m_iAcceptedMoveTypes[HULL_HUMAN] = bits_CAP_MOVE_GROUND_BIT | bits_CAP_MOVE_CLIMB_BIT;
	ab->m_iAcceptedMoveTypes[NUM_HULLS - 1] = bits_CAP_MOVE_JUMP_BIT;
	// Here the source has the higher id, so a writer that went by the lower id instead of m_iSrcID
	// would be caught. Node 1 is the destination of both links and lists two without being the
	// source of either.
	CAI_Link* cb = network->CreateLink(2, 1);
	cb->m_iAcceptedMoveTypes[0] = bits_CAP_MOVE_FLY_BIT;
	*editorIds = {7, 12, -1};
}

std::string Written(const CAI_Network& network, const std::vector<int32_t>& editorIds)
{
	std::string text;
	AI_WriteNodeGraph(network, editorIds, &text);
	return text;
}

NodeGraphReadResult Read(const std::string& text, CAI_Network* network, std::vector<int32_t>* editorIds)
{
	// The size goes along with the data, so a zero byte inside the text reaches the reader.
	return AI_ReadNodeGraph(text.data(), text.size(), network, editorIds);
}
} // namespace

TEST(NodeGraphFile, WrittenGraphReadsBackTheSame)
{
	CAI_Network original;
	std::vector<int32_t> ids;
	FillSample(&original, &ids);
	const std::string text = Written(original, ids);
	// rfind with position 0 looks at the start of the text only, so this compares a prefix.
	EXPECT_EQ(text.rfind("Version\t27\nNumNodes:         3\n10.13,-20.50,3.00 90.000000 ", 0), 0u) << text;
	EXPECT_NE(text.find("TotalNumLinks      2\n"), std::string::npos) << text;
	EXPECT_NE(text.back(), '\n') << "no final line feed";

	CAI_Network loaded;
	std::vector<int32_t> loadedIds;
	ASSERT_EQ(Read(text, &loaded, &loadedIds), NodeGraphReadResult::Loaded);
	ASSERT_EQ(loaded.NumNodes(), 3);
	EXPECT_EQ(loadedIds, ids);
	// Loaded positions are compared with the rounded values, since the sample's own are not in the
	// file.
	const Vector rounded[] = {Vector(10.13f, -20.5f, 3.0f), Vector(-1000.0f, 0.0f, 64.25f), Vector(0, 512, -8)};
	for (int i = 0; i < 3; ++i)
	{
		const CAI_Node* was = original.GetNode(i);
		const CAI_Node* now = loaded.GetNode(i);
		EXPECT_NEAR(now->GetOrigin().DistTo(rounded[i]), 0.0f, 1e-3f) << i;
		EXPECT_FLOAT_EQ(now->GetYaw(), was->GetYaw()) << i;
		EXPECT_EQ(now->GetType(), was->GetType()) << i;
		EXPECT_EQ(now->GetInfo(), was->GetInfo()) << i;
		EXPECT_EQ(now->GetZone(), was->GetZone()) << i;
		// The reader ignores the link count in the node record, so this shows that CreateLink
		// listed each link at both ends again.
		EXPECT_EQ(now->NumLinks(), was->NumLinks()) << i;
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			EXPECT_FLOAT_EQ(now->GetHeightOffset(hull), was->GetHeightOffset(hull)) << i;
	}
	for (auto pair : {std::make_pair(0, 1), std::make_pair(2, 1)})
	{
		const CAI_Link* was = original.GetNode(pair.first)->FindLink(pair.second);
		const CAI_Link* now = loaded.GetNode(pair.first)->FindLink(pair.second);
		ASSERT_NE(now, nullptr);
		EXPECT_EQ(now->m_iSrcID, pair.first);
		for (int hull = 0; hull < NUM_HULLS; ++hull)
			EXPECT_EQ(now->m_iAcceptedMoveTypes[hull], was->m_iAcceptedMoveTypes[hull]) << hull;
	}
	// The first write did all the rounding, so the loaded values print exactly as they were read.
	EXPECT_EQ(Written(loaded, loadedIds), text) << "a second write gives the same text";

	CAI_Network empty;
	std::vector<int32_t> emptyIds;
	// With no nodes there are no ids to read, and the table is just the single -1 it was filled
	// with.
	ASSERT_EQ(Read(Written(empty, {}), &empty, &emptyIds), NodeGraphReadResult::Loaded);
	EXPECT_EQ(emptyIds, std::vector<int32_t>{-1}) << "the id table keeps at least one entry";
}

TEST(NodeGraphFile, DamagedFilesAreCorruptAndOtherVersionsOutOfDate)
{
	CAI_Network sample;
	std::vector<int32_t> ids;
	FillSample(&sample, &ids);
	const std::string good = Written(sample, ids);
	// Changes the first place where the given text occurs. The check that it occurs at all keeps a
	// case from quietly testing the undamaged text.
	auto replaced = [&](const std::string& from, const std::string& to) {
		std::string text = good;
		const size_t at = text.find(from);
		EXPECT_NE(at, std::string::npos) << from;
		return at == std::string::npos ? text : text.replace(at, from.size(), to);
	};
	// Some cases rest on the order of reading. With a link total of 3 the reader takes the editor
	// ids 7 and 12 as a link's ends and -1 as its first move, then runs out of words. Cutting
	// three characters removes "-1 ", the whole last id. The zero byte is built with an explicit
	// length, as a plain C string would end before it.
	struct
	{
		const char* what;
		std::string text;
		NodeGraphReadResult expected;
		// Compared only in the cases that load.
		int nodes; // after loading
	} cases[] = {
		{"version 26", replaced("Version\t27", "Version\t26"), NodeGraphReadResult::OutOfDate, 0},
		{"version 28", replaced("Version\t27", "Version\t28"), NodeGraphReadResult::OutOfDate, 0},
		{"version not a number", replaced("Version\t27", "Version\t2x7"), NodeGraphReadResult::OutOfDate, 0},
		{"empty", "", NodeGraphReadResult::OutOfDate, 0},
		{"count 1501", replaced("NumNodes:         3", "NumNodes:         1501"), NodeGraphReadResult::Corrupt, 0},
		{"count -1", replaced("NumNodes:         3", "NumNodes:         -1"), NodeGraphReadResult::Corrupt, 0},
		{"count too big for a number", replaced("NumNodes:         3", "NumNodes:         99999999999"),
		 NodeGraphReadResult::Corrupt, 0},
		{"bad origin", replaced("10.13,-20.50,3.00", "10.13,-20.50"), NodeGraphReadResult::Corrupt, 0},
		{"origin not finite", replaced("10.13,-20.50,3.00", "10.13,nan,3.00"), NodeGraphReadResult::Corrupt, 0},
		{"bad yaw", replaced("90.000000", "90.0q"), NodeGraphReadResult::Corrupt, 0},
		{"node type 5", replaced(" 2 0 4 1 ", " 5 0 4 1 "), NodeGraphReadResult::Corrupt, 0},
		{"node type -1", replaced(" 2 0 4 1 ", " -1 0 4 1 "), NodeGraphReadResult::Corrupt, 0},
		{"links naming missing nodes are refused", replaced("TotalNumLinks      2\n0 1 ", "TotalNumLinks      2\n0 9 "),
		 NodeGraphReadResult::Loaded, 3},
		{"link to itself refused", replaced("TotalNumLinks      2\n0 1 ", "TotalNumLinks      2\n1 1 "),
		 NodeGraphReadResult::Loaded, 3},
		{"more links than written", replaced("TotalNumLinks      2", "TotalNumLinks      3"),
		 NodeGraphReadResult::Corrupt, 0},
		{"editor ids cut short", good.substr(0, good.size() - 3), NodeGraphReadResult::Corrupt, 0},
		{"a zero byte ends the text", replaced("TotalNumLinks", std::string("\0", 1) + "TotalNumLinks"),
		 NodeGraphReadResult::Corrupt, 0},
	};
	qv::LogCapture refusals;
	for (const auto& c : cases)
	{
		// Each case needs a new network: the reader adds to what is there, and a corrupt text may
		// leave nodes behind.
		CAI_Network network;
		std::vector<int32_t> readIds;
		EXPECT_EQ(Read(c.text, &network, &readIds), c.expected) << c.what;
		if (c.expected == NodeGraphReadResult::Loaded)
		{
			EXPECT_EQ(network.NumNodes(), c.nodes) << c.what;
			// The damaged record, now 0 to 9 or 1 to 1, held node 0's only link. The record after
			// it must still be read from its proper start.
			EXPECT_EQ(network.GetNode(0)->NumLinks(), 0) << c.what;
			EXPECT_NE(network.GetNode(2)->FindLink(1), nullptr) << "the other link stays: " << c.what;
			EXPECT_EQ(readIds, ids) << c.what;
		}
	}
	// A cut text never loads (only the last editor id's trailing space may go), never reads past its end.
	for (size_t cut = 0; cut < good.size(); ++cut)
	{
		CAI_Network network;
		std::vector<int32_t> readIds;
		// The bytes after the cut are still real text in memory, so reading past the given length
		// would change the result.
		const NodeGraphReadResult result = AI_ReadNodeGraph(good.data(), cut, &network, &readIds);
		// With one character gone the last word is still "-1"; with two gone it is "-", which is
		// no number. A last id of 12 cut to 1 would still load, so the sample's final -1 matters
		// here.
		EXPECT_EQ(result == NodeGraphReadResult::Loaded, cut == good.size() - 1) << cut;
	}
}

TEST(NodeGraphFile, DuplicateEditorIdsAreNamedOnceEach)
{
	// The second 7 comes before the second 3, which sets the order of the result. The third 7 adds
	// nothing, 5 is used once, and the repeated -1 stands for no id.
	EXPECT_EQ(AI_DuplicateEditorIds({7, 3, 7, -1, -1, 7, 3, 5}), (std::vector<int32_t>{7, 3}));
	EXPECT_TRUE(AI_DuplicateEditorIds({-1, -1, 1, 2}).empty());
}
