// The base game's hand in building the node graph: the strider's nodes are
// lifted to its hub height while the graph is built, so the links tested
// between them are the ones a walker standing that tall can use.
#include "server/ai_navigation/ai_networkbuild.h"
#include "server/entry/entityfactory.h"
#include "server/npc_machines/npc_strider.h"

namespace
{
class CKR2NetworkBuildHelper : public CAI_NetworkBuildHelper
{
public:
	QV_CLASS(CKR2NetworkBuildHelper, CAI_NetworkBuildHelper);
	// Nodes without a strider hint are left as they are.
	void PostInitNodePosition(CAI_Network*, CAI_Node* node) override { CNPC_Strider::AdjustGraphNode(node, nullptr); }
};
} // namespace

QV_ENTITY_FACTORY(ai_network_build_helper, CKR2NetworkBuildHelper);
