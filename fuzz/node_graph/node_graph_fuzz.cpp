// A node-graph file as a level loads it: whatever the text, it loads whole or is
// told apart as damaged or old; a loaded graph names only its own nodes, writes
// back to text that loads the same, and NPCs of the level can search it.
#include <string>
#include <vector>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/qvhost.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_network_file.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/entry/createentity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	CQvHost& host = qvfuzz::StandingLevel("office1");
	QV_FUZZ_CHECK(g_pBigAINet && g_pBigAINet->NumNodes() == 0);
	// Each input's graph is read into a network of its own, which the level holds while the
	// input runs, as a level start would give it an empty one.
	CAI_Network* const levelNetwork = g_pBigAINet;
	CAI_Network network;
	g_pBigAINet = &network;

	const char* text = reinterpret_cast<const char*>(data);
	std::vector<int32_t> editorIds;
	const NodeGraphReadResult result = AI_ReadNodeGraph(text, size, g_pBigAINet, &editorIds);
	const int count = g_pBigAINet->NumNodes();
	QV_FUZZ_CHECK(count >= 0 && count <= MAX_NODES);
	if (result == NodeGraphReadResult::Loaded)
	{
		QV_FUZZ_CHECK(editorIds.size() == static_cast<size_t>(count > 0 ? count : 1));
		for (int i = 0; i < count; ++i)
		{
			CAI_Node* node = g_pBigAINet->GetNode(i);
			QV_FUZZ_CHECK(node && node->GetType() >= NODE_ANY && node->GetType() <= NODE_CLIMB);
			QV_FUZZ_CHECK(node->NumLinks() <= AI_MAX_NODE_LINKS);
			for (int l = 0; l < node->NumLinks(); ++l)
			{
				const CAI_Link* link = node->GetLinkByIndex(l);
				QV_FUZZ_CHECK(link->m_iSrcID != link->m_iDestID);
				QV_FUZZ_CHECK(g_pBigAINet->GetNode(link->OtherEnd(i)) != nullptr);
			}
		}
		std::string written;
		AI_WriteNodeGraph(*g_pBigAINet, editorIds, &written);
		CAI_Network again;
		std::vector<int32_t> againIds;
		QV_FUZZ_CHECK(AI_ReadNodeGraph(written.data(), written.size(), &again, &againIds) ==
					  NodeGraphReadResult::Loaded);
		std::string rewritten;
		AI_WriteNodeGraph(again, againIds, &rewritten);
		QV_FUZZ_CHECK(rewritten == written);
		AI_InitNetworkZones(g_pBigAINet);

		// An NPC of the level searches the graph it was given.
		auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
		QV_FUZZ_CHECK(npc != nullptr);
		npc->KeyValue("model", "models/npc_sample.mdl");
		DispatchSpawn(npc);
		const int nearest = npc->GetPathfinder()->GetNearestNodeToNPC();
		QV_FUZZ_CHECK(nearest >= -1 && nearest < count);
		Vector cover;
		npc->GetTacticalServices()->FindCoverPos(Vector(0, 0, 0), Vector(0, 0, 64), 0, 0, &cover);
		npc->GetTacticalServices()->FindBackAwayPos(Vector(100, 0, 0), &cover);
		host.RunTicks(2);
	}
	g_pBigAINet = levelNetwork;
	qvfuzz::ResetStandingLevel(false);
	return 0;
}
