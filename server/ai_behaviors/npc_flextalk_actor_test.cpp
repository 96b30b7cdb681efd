// The flex-talk actor's face bench: presets, named controllers, the list, and
// numbered sentences.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host_services.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/ai/ai_default_ids.h"
#include "server/animation/baseflex.h"
#include "server/entity/collisionproperty.h"

namespace
{
// Spawns a talking actor with a face model. The tests steer it through console variables and then
// call ProcessSceneEvents themselves, so no game ticks are needed between a change and its check.
class FlexTalkTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("cycler_actor"));
		npc->KeyValue("targetname", "bench");
		npc->KeyValue("model", "models/face.mdl");
		npc->KeyValue("Sentence", "FACE_");
		{
			// The inner scope ends this capture right after the spawn, so what loading the model
			// logs stays apart from the logs the tests examine.
			qv::LogCapture lateModelPrecache;
			DispatchSpawn(npc);
		}
		actor = npc;
	}
	// An unknown controller gives -1 and not 0, so a misspelt or missing name fails even where a
	// weight of 0 is expected.
	float Weight(const char* controller)
	{
		const int index = actor->FindFlexController(controller);
		return index >= 0 ? actor->m_flexWeight[index] : -1.0f;
	}
	// Enough thinks for every weight to settle on its target.
	void Settle()
	{
		for (int i = 0; i < 200; ++i)
			actor->ProcessSceneEvents();
	}
	CAI_BaseNPC* actor = nullptr;
};
} // namespace

TEST_F(FlexTalkTest, PresetsNamedControllersAndTheList)
{
	{
		ConVarValue expression("flex_expression", "+2");
		Settle();
		EXPECT_NEAR(Weight("right_cheek_raiser"), 0.7f, 0.01f);
		EXPECT_NEAR(Weight("jaw_drop"), 0.0f, 0.01f);
		EXPECT_NEAR(Weight("chin_raiser"), 0.2f, 0.01f);
		EXPECT_NEAR(Weight("ah"), 0.0f, 0.01f) << "a controller outside the table stays at 0";
	}
	{
		// The weights live on the actor and outlast the block above: right_cheek_raiser is not
		// named here and keeps the 0.7 that preset 2 gave it.
		ConVarValue expression("flex_expression", "jaw_drop+right_puckerer+wrinkler");
		Settle();
		EXPECT_NEAR(Weight("jaw_drop"), 1.0f, 0.01f);
		EXPECT_NEAR(Weight("wrinkler"), 1.0f, 0.01f);
		EXPECT_NEAR(Weight("right_cheek_raiser"), 0.7f, 0.01f) << "named controllers add to what was there";
	}
	{
		ConVarValue expression("flex_expression", "-");
		Settle();
		EXPECT_NEAR(Weight("jaw_drop"), 0.0f, 0.01f);
	}
	ConVarValue expression("flex_expression", "?");
	qv::LogCapture log;
	// A single think is enough, as the list is printed and the variable emptied at once, with no
	// weights to settle.
	actor->ProcessSceneEvents();
	EXPECT_TRUE(log.Contains("\"right_lid_raiser\" ")) << log.Text();
	EXPECT_STREQ(cvar->FindVar("flex_expression")->GetString(), "") << "the list is printed once";
}

TEST_F(FlexTalkTest, NumberedSentencesStartAgainAfterTheLastKnownOne)
{
	ConVarValue expression("flex_expression", "-");
	std::vector<std::string> said;
	for (int i = 0; i < 5; ++i)
	{
		// A fresh capture for each pass, so the text holds just the sentence of that pass.
		qv::LogCapture log;
		// Set again every time, because the actor puts the variable back to 0 once it has spoken.
		ConVarValue talk("flex_talk", "-1");
		actor->ProcessSceneEvents();
		EXPECT_STREQ(cvar->FindVar("flex_talk")->GetString(), "0");
		const std::string& text = log.Text();
		// The sentence name runs from behind " : " to the end of the line; the 3 skips the
		// separator. A pass that logs no separator is recorded as an empty string.
		const size_t at = text.find(" : ");
		said.push_back(at == std::string::npos ? "" : text.substr(at + 3, text.find('\n', at) - at - 3));
	}
	// FACE_0 to FACE_2 exist; FACE_3 does not, so the numbering starts again.
	EXPECT_EQ(said, (std::vector<std::string>{"FACE_0", "FACE_1", "FACE_2", "", "FACE_0"}));
}

namespace
{
// Adds nothing to the level fixture; it gives the furniture test a suite of its own without the
// face actor.
class FurnitureTest : public EntityLevelTest
{
};
} // namespace

TEST_F(FurnitureTest, FurnitureWaitsForAScriptAndRefusesAStateItCannotBeIn)
{
	auto* furniture = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_furniture"));
	furniture->KeyValue("model", "models/npc_sample.mdl");
	{
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(furniture);
	}
	EXPECT_EQ(furniture->GetHealth(), 80000);
	EXPECT_TRUE(furniture->GetSolidFlags() & SOLIDF_NOT_SOLID);
	const struct
	{
		NPC_STATE state;
		int schedule;
	} cases[] = {{NPC_STATE_IDLE, SCHED_WAIT_FOR_SCRIPT},
				 {NPC_STATE_COMBAT, SCHED_WAIT_FOR_SCRIPT},
				 {NPC_STATE_DEAD, SCHED_WAIT_FOR_SCRIPT},
				 {NPC_STATE_PLAYDEAD, SCHED_FAIL}};
	for (const auto& c : cases)
	{
		// Developer messages are turned up so that the invalid state warning can reach the
		// capture.
		DeveloperLevel developer(2);
		qv::LogCapture log;
		furniture->SetState(c.state);
		EXPECT_EQ(furniture->SelectSchedule(), c.schedule) << c.state;
		// Checked both ways: the warning must appear for the refused state and stay away for the
		// accepted ones.
		EXPECT_EQ(log.Contains("Invalid State for SelectSchedule!"), c.schedule == SCHED_FAIL) << c.state;
	}
}
