// The citizens' remarks on the fight: who makes them, how often, and how long a request waits.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/npc_allies/citizen_response_system.h"
#include "server/npc_allies/npc_citizen_test_util.h"

namespace
{
class ResponseSystemTest : public PlayerSquadTest
{
protected:
	CCitizenResponseSystem* MakeSystem()
	{
		CBaseEntity* entity = CreateEntityByName("ai_citizen_response_system");
		DispatchSpawn(entity);
		return dynamic_cast<CCitizenResponseSystem*>(entity);
	}
	static bool Spoke(CNPC_Citizen* citizen, const char* concept)
	{
		return citizen->GetExpresser() && citizen->GetExpresser()->HasSpokenConcept(concept);
	}

	void SetUp() override
	{
		PlayerSquadTest::SetUp();
		m_noAuto = std::make_unique<ConVarValue>("npc_citizen_auto_player_squad", "0");
		m_developer = std::make_unique<DeveloperLevel>(1);
	}
	void TearDown() override
	{
		m_developer.reset();
		m_noAuto.reset();
		PlayerSquadTest::TearDown();
	}

	std::unique_ptr<ConVarValue> m_noAuto;
	std::unique_ptr<DeveloperLevel> m_developer;
};

TEST_F(ResponseSystemTest, TheNearestCitizenWithinRangeRemarksAtMostEveryFifteenSeconds)
{
	// The system's own fifteen seconds, apart from the allies' speech delays (a remark, a concept their table
	// does not know, holds back their idle lines for 10 to 20 seconds, and so a greeting and the next remark).
	ConVarValue noTalkDelay("ai_no_talk_delay", "1");
	CNPC_Citizen* near = Townsman("near", Vector(300, 0, 0), {});
	CNPC_Citizen* far = Townsman("far", Vector(0, 600, 0), {});
	CCitizenResponseSystem* system = MakeSystem();
	ASSERT_NE(system, nullptr);
	EXPECT_EQ(FindCitizenResponseSystem(), system);
	RunTicks(60);

	system->QueueResponse(CCitizenResponseSystem::RESPONSE_SHOT_GUNSHIP);
	RunTicks(8); // the next think, 0.1 s later
	EXPECT_TRUE(Spoke(near, "TLK_CITIZEN_RESPONSE_SHOT_GUNSHIP"));
	EXPECT_FALSE(Spoke(far, "TLK_CITIZEN_RESPONSE_SHOT_GUNSHIP"));

	// Five seconds later a vital character dies: too soon to remark, and the request is gone before it may.
	RunTicks(333);
	system->AcceptInput("ResponseVitalNPC", nullptr, nullptr, variant_t(), 0);
	RunTicks(1000);
	EXPECT_FALSE(Spoke(near, "TLK_VITALNPC_DIED"));
	EXPECT_FALSE(Spoke(far, "TLK_VITALNPC_DIED"));
	EXPECT_EQ(system->m_flResponseAddedTime[CCitizenResponseSystem::RESPONSE_VITAL_NPC_DIED], 0.0f);

	// Past the fifteen seconds a new request is answered.
	system->AcceptInput("ResponseVitalNPC", nullptr, nullptr, variant_t(), 0);
	RunTicks(8);
	EXPECT_TRUE(Spoke(near, "TLK_VITALNPC_DIED"));
}

TEST_F(ResponseSystemTest, ACitizenExactlyAtTheRangeSaysNothing)
{
	CNPC_Citizen* edge = Townsman("edge", Vector(768, 0, 0), {});
	CCitizenResponseSystem* system = MakeSystem();
	RunTicks(60);
	system->QueueResponse(CCitizenResponseSystem::RESPONSE_KILLED_GUNSHIP);
	RunTicks(8);
	EXPECT_FALSE(Spoke(edge, "TLK_CITIZEN_RESPONSE_KILLED_GUNSHIP"));
	edge->SetAbsOrigin(kCentre + Vector(767, 0, 0));
	system->QueueResponse(CCitizenResponseSystem::RESPONSE_KILLED_GUNSHIP);
	RunTicks(8);
	EXPECT_TRUE(Spoke(edge, "TLK_CITIZEN_RESPONSE_KILLED_GUNSHIP"));
}

TEST_F(ResponseSystemTest, ASecondSystemWarnsAndRemovesItself)
{
	CCitizenResponseSystem* first = MakeSystem();
	qv::LogCapture log;
	MakeSystem();
	RunTicks(1);
	EXPECT_NE(log.Text().find("Multiple citizen response systems in level.\n"), std::string::npos) << log.Text();
	EXPECT_EQ(CountEntitiesOfClass("ai_citizen_response_system"), 1);
	EXPECT_EQ(FindCitizenResponseSystem(), first);
}
} // namespace
