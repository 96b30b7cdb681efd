// The per-think aim step, facing tests and the developer reports.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/brodel0/platform.h"
#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_basenpc_timing.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"

namespace
{
class NPCStepTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
		npc->KeyValue("targetname", "aimer");
		npc->KeyValue("model", "models/npc_sample.mdl");
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
	}
	float Pose(const char* name) { return npc->GetPoseParameterByName(name); }
	CAI_BaseNPC* npc = nullptr;
};
} // namespace

TEST_F(NPCStepTest, TheAimConeIsNarrowOnlyForNPCsThatAimTheirWeapon)
{
	struct
	{
		float degrees;
		bool aims;
		bool inCone;
	} cases[] = {{45, false, false}, {45, true, false}, {20, false, true}, {20, true, false}, {3, true, true}};
	for (const auto& c : cases)
	{
		npc->CapabilitiesRemove(bits_CAP_AIM_GUN);
		if (c.aims)
			npc->CapabilitiesAdd(bits_CAP_AIM_GUN);
		const float radians = c.degrees * static_cast<float>(M_PI / 180.0);
		const Vector point = npc->GetAbsOrigin() + Vector(std::cos(radians), std::sin(radians), 0) * 100.0f;
		EXPECT_EQ(npc->FInAimCone(point), c.inCone) << c.degrees << (c.aims ? " aiming" : "");
	}
}

TEST_F(NPCStepTest, AimPosesEaseTowardTheDirectionAndBackToRest)
{
	npc->SetPoseParameterByName("aim_pitch", 10.0f);
	npc->SetPoseParameterByName("aim_yaw", 10.0f);
	npc->RelaxAim();
	EXPECT_NEAR(Pose("aim_pitch"), 7.0f, 0.05f);
	EXPECT_NEAR(Pose("aim_yaw"), 8.0f, 0.05f);

	// Without an enemy both steps are scaled by 0.6; pitch moves at most 20 degrees a call before that.
	npc->SetPoseParameterByName("aim_pitch", 30.0f);
	npc->SetPoseParameterByName("aim_yaw", -40.0f);
	npc->SetAimDirection(Vector(1, 0, 0)); // pitch 0, yaw 0 relative to a body at yaw 0
	EXPECT_NEAR(Pose("aim_pitch"), 30.0f - 0.6f * 20.0f, 0.05f);
	EXPECT_NEAR(Pose("aim_yaw"), -40.0f + 0.6f * 40.0f, 0.05f);
}

TEST_F(NPCStepTest, ReportsNameTheSlowPhaseAndTheStateThatHasAName)
{
	// The phases are processor ticks, compared in milliseconds at the platform's clock speed: here one a tick.
	Plat_SetMSPerCPUTick(true, 1.0);
	AI_PhaseTimes equal;
	equal.gather = equal.preSchedule = equal.maintain = equal.postRun = equal.move = 2;
	float ms = 0.0f;
	EXPECT_STREQ(AI_SlowestPhase(equal, &ms), "Conditions");
	EXPECT_FLOAT_EQ(ms, 2.0f);
	AI_PhaseTimes slowMove = equal;
	slowMove.move = 3;
	EXPECT_STREQ(AI_SlowestPhase(slowMove, &ms), "Move");
	EXPECT_FLOAT_EQ(ms, 3.0f);
	// A gather time not above -1 starts the search from "unknown" at -1; the later phases still compete.
	AI_PhaseTimes untimed;
	untimed.gather = -2;
	EXPECT_STREQ(AI_SlowestPhase(untimed, &ms), "Pre-think");
	EXPECT_FLOAT_EQ(ms, 0.0f);
	untimed.preSchedule = untimed.maintain = untimed.postRun = untimed.move = -3;
	EXPECT_STREQ(AI_SlowestPhase(untimed), "unknown");
	Plat_SetMSPerCPUTick(false, 0.0);

	DeveloperLevel developer(1);
	{
		qv::LogCapture log;
		npc->SetState(NPC_STATE_PRONE);
		npc->ReportAIState();
		EXPECT_EQ(log.Text().find("State:"), std::string::npos) << log.Text();
		EXPECT_TRUE(log.Contains("No Schedule, No enemy "));
		EXPECT_TRUE(log.Contains("Groundent:"));
	}
	{
		qv::LogCapture log;
		npc->SetState(NPC_STATE_DEAD);
		npc->ReportAIState();
		EXPECT_TRUE(log.Contains("npc_sample: State: Dead, ")) << log.Text();
	}
	{
		DeveloperLevel quiet(0); // the lines are printed, not developer messages
		qv::LogCapture log;
		npc->DebugNPCMsg(0, "hidden\n");
		npc->DebugNPCMsg(1, "shown\n");
		EXPECT_FALSE(log.Contains("hidden"));
		char expected[128];
		snprintf(expected, sizeof(expected), "shown (npc_sample: %d/aimer) [%d]\n", npc->entindex(),
				 g_engineGlobals->tickcount);
		EXPECT_EQ(log.Text(), expected);
	}
}
