// Relationship texts from the map key and the "SetRelationship" input, and the
// ally and enemy questions built on the stored dispositions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/animation/relationships.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/scenes/scenemanager.h"

namespace
{
// Three NPCs stand at the origin. "guard" is the one whose records are read, and two others share
// the name "clerk", so one group naming clerk has to reach both and shows up as two equal records.
class NPCRelationshipTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		npc = Spawn("guard");
		clerk = Spawn("clerk");
		clerk2 = Spawn("clerk");
	}
	void TearDown() override
	{
		// Only a test that connected the player has one to disconnect, and it must go while the
		// level still stands, so this comes before the base class's teardown.
		if (connected)
			TestHost().Clients().Disconnect(1, "done");
		g_engineGlobals->maxClients = 1;
		EntityLevelTest::TearDown();
	}
	CAI_BaseNPC* Spawn(const char* name) { return SpawnGenericNPC(name, vec3_origin); }
	// Each stored record as "name:disposition:priority" or "class N:disposition:priority".
	std::vector<std::string> Records() const
	{
		std::vector<std::string> out;
		const CRelationshipList& list = npc->m_Relationship;
		for (int i = 0; i < list.Count(); ++i)
		{
			const Relationship_t& r = list[i];
			// A record holds either an entity or a class. One whose entity handle no longer
			// resolves is printed by its class number too.
			std::string who = r.entity.Get() ? STRING(r.entity.Get()->GetEntityName())
											 : "class " + std::to_string(r.classType);
			out.push_back(who + ":" + std::to_string(r.disposition) + ":" + std::to_string(r.priority));
		}
		return out;
	}
	CAI_BaseNPC* npc = nullptr;
	CAI_BaseNPC* clerk = nullptr;
	CAI_BaseNPC* clerk2 = nullptr;
	bool connected = false;
};
} // namespace

TEST_F(NPCRelationshipTest, TextsApplyGroupsInOrderAndStopAtTheFirstMalformedOne)
{
	using V = std::vector<std::string>;
	struct Case
	{
		const char* text;
		V records;
		const char* warning; // empty: nothing printed
	};
	// The expected numbers show D_HT as 1, D_FR as 2, D_LI as 3 and D_NU as 4. A priority left
	// out, or one that is no number such as "seven", is stored as 0. Only the last group can leave
	// its priority out, because the word after a disposition is always taken as the priority. A
	// malformed group ends the text but keeps the groups before it, while an unknown target only
	// skips its own group.
	const Case cases[] = {
		{"", {}, ""},
		{"    ", {}, ""},
		{"clerk D_HT 99  player D_LI", {"clerk:1:99", "clerk:1:99", "class 1:3:0"}, ""},
		{"clerk d_fr 5", {"clerk:2:5", "clerk:2:5"}, ""},
		{"!PLAYER D_nu seven", {"class 1:4:0"}, ""},
		{"player D_HT 3 clerk", {"class 1:1:3"}, "Can't parse relationship info (player D_HT 3 clerk)"},
		{"player D_HT 3 clerk D_XX 4 player D_LI 1", {"class 1:1:3"},
		 "Bad relationship type (D_XX) to unknown entity (clerk)!"},
		{"nobody D_HT 1 player D_FR 2", {"class 1:2:2"},
		 "Couldn't set relationship to unknown entity or class (nobody)!"},
		{"npc_sample D_HT 4", {"class 0:1:4"}, ""},
		{"worldspawn D_HT 4 player D_HT 1", {"class 1:1:1"},
		 "Couldn't set relationship to unknown entity or class (worldspawn)!"},
	};
	for (const Case& c : cases)
	{
		// Records left by one case would be updated by the next instead of added, so each case
		// starts from an empty list.
		npc->m_Relationship.RemoveAll();
		DeveloperLevel developer(1);
		qv::LogCapture log;
		npc->AddRelationship(c.text, nullptr);
		EXPECT_EQ(Records(), c.records) << c.text;
		if (c.warning[0])
			EXPECT_TRUE(log.Contains(c.warning)) << c.text << "\n" << log.Text();
		else
			EXPECT_TRUE(log.Text().empty()) << c.text << "\n" << log.Text();
	}
}

TEST_F(NPCRelationshipTest, AnEntityNamedPlayerTakesPrecedenceOverThePlayerClass)
{
	// Entity names are searched before the word "player" is tried as a class, so this NPC takes
	// the record and class 1 gets none.
	Spawn("player");
	npc->AddRelationship("player D_FR 2", nullptr);
	EXPECT_EQ(Records(), std::vector<std::string>{"player:2:2"});
}

TEST_F(NPCRelationshipTest, AClassTargetLeavesNoEntityBehindAndTheWorldIsNeverMade)
{
	// Removing a temporary NPC asks the scene manager about its scenes, which makes the manager: made first.
	ASSERT_NE(GetSceneManager(), nullptr);
	const int before = gEntList.NumberOfEntities();
	CBaseEntity* world = UTIL_EntityByIndex(0);
	npc->AddRelationship("npc_sample D_HT 1 info_target D_LI 2 worldspawn D_FR 3", nullptr);
	EXPECT_EQ(gEntList.NumberOfEntities(), before);
	// The same world entity in slot 0 shows that "worldspawn" was turned down before anything was
	// created for it.
	EXPECT_EQ(UTIL_EntityByIndex(0), world);
	EXPECT_EQ(Records(), std::vector<std::string>{"class 0:3:2"}) << "both classes answer 0: one record, updated";
}

TEST_F(NPCRelationshipTest, LongTextsAreCutAtTheBuffer)
{
	std::string text = "clerk D_HT 1";
	text += std::string(985, ' '); // the next group starts past the 1000-character buffer
	text += "player D_LI 1";
	qv::LogCapture log;
	// The first group's 12 characters and 985 blanks make 997. The buffer keeps 999 and a
	// terminator, so "pl" is all that remains of the second group: a target without a disposition.
	// The first group was already applied when that is found.
	npc->AddRelationship(text.c_str(), nullptr);
	EXPECT_TRUE(log.Contains("Can't parse relationship info")) << "the cut leaves a lone target word";
	EXPECT_EQ(Records(), (std::vector<std::string>{"clerk:1:1", "clerk:1:1"}));
}

TEST_F(NPCRelationshipTest, TheKeyAppliesAtStartUpAndTheInputAppliesItsText)
{
	// Made by hand rather than through Spawn, because the key has to be set before the NPC spawns.
	CAI_BaseNPC* keyed = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	keyed->KeyValue("Relationship", "clerk D_LI 6");
	keyed->KeyValue("model", "models/npc_sample.mdl");
	{
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(keyed);
	}
	RunTicks(2);
	EXPECT_EQ(keyed->GetRelationshipDisposition(clerk), D_LI);
	EXPECT_EQ(keyed->GetRelationshipPriority(clerk2), 6);

	variant_t value;
	value.SetString(AllocPooledString("clerk D_FR 8"));
	npc->AcceptInput("SetRelationship", nullptr, nullptr, value, 0);
	EXPECT_EQ(npc->GetRelationshipDisposition(clerk), D_FR);
	// An empty input is a text without groups: it prints no warning and leaves the earlier D_FR in
	// place.
	variant_t empty;
	empty.SetString(STRING_NONE);
	qv::LogCapture log;
	npc->AcceptInput("SetRelationship", nullptr, nullptr, empty, 0);
	EXPECT_TRUE(log.Text().empty()) << log.Text();
	EXPECT_EQ(npc->GetRelationshipDisposition(clerk), D_FR);
}

TEST_F(NPCRelationshipTest, PlayerAllyAndValidEnemy)
{
	EXPECT_TRUE(npc->IsPlayerAlly()) << "no local player";
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Walker"));
	// Set as soon as the connection holds, so that TearDown disconnects the player however the
	// test ends.
	connected = true;
	EXPECT_FALSE(npc->IsPlayerAlly());
	npc->AddRelationship("player D_LI 0", nullptr);
	EXPECT_TRUE(npc->IsPlayerAlly());
	EXPECT_TRUE(npc->IsPlayerAlly(UTIL_GetLocalPlayer()));
	// With more than one client slot the answer is false before any player is looked up, even
	// though the D_LI record is still stored.
	g_engineGlobals->maxClients = 2;
	EXPECT_FALSE(npc->IsPlayerAlly()) << "no implied player in a multi-player game";
	g_engineGlobals->maxClients = 1;

	// A player is not an NPC, so nothing is asked of it and it passes. The clerk is asked through
	// CanBeAnEnemyOf, where its sleep state counts.
	EXPECT_TRUE(npc->IsValidEnemy(UTIL_GetLocalPlayer()));
	EXPECT_TRUE(npc->IsValidEnemy(clerk));
	clerk->SetSleepState(AISS_WAITING_FOR_PVS);
	EXPECT_FALSE(npc->IsValidEnemy(clerk)) << "a sleeping NPC is no enemy";
	clerk->SetSleepState(AISS_AWAKE);
}
