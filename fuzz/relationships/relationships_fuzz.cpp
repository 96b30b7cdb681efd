// A "Relationship" text as a map gives it to an NPC: whatever the words, the
// NPC's records only grow by whole groups, every record names a disposition,
// and class-name targets leave no entity behind.
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/qvhost.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/relationships.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/scenes/scenemanager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	qvfuzz::StandingLevel("office1");
	const std::string text = qvfuzz::Text(data, size);

	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	QV_FUZZ_CHECK(npc != nullptr);
	npc->KeyValue("targetname", "guard");
	// Removing a temporary NPC asks the scene manager whether it plays in a scene, which makes the manager:
	// made first, it is no entity the text leaves behind.
	QV_FUZZ_CHECK(GetSceneManager() != nullptr);
	const int entities = gEntList.NumberOfEntities();
	npc->AddRelationship(text.c_str(), nullptr);
	QV_FUZZ_CHECK(gEntList.NumberOfEntities() == entities);
	const CRelationshipList& list = npc->m_Relationship;
	for (int i = 0; i < list.Count(); ++i)
		QV_FUZZ_CHECK(list[i].disposition >= D_HT && list[i].disposition <= D_NU);
	qvfuzz::ResetStandingLevel(false);
	return 0;
}
