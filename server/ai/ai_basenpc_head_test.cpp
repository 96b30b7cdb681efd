// Head and eye control of the NPC base, on the sample model's two head controllers.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/engine_interfaces.h"

namespace
{
class HeadControlTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		npc = SpawnGenericNPC("looker", Vector(0, 0, 0));
		npc->CapabilitiesAdd(bits_CAP_TURN_HEAD_CONTROLLERS);
		RunTicks(1);
		npc->SetAbsAngles(QAngle(0, 0, 0));
	}
	static bool Near(const Vector& a, const Vector& b, float tolerance = 0.5f)
	{
		return (a - b).Length() <= tolerance;
	}
	CAI_BaseNPC* npc = nullptr;
};
} // namespace

TEST_F(HeadControlTest, TheHeadEasesTowardAPointWithinTheModelsLimits)
{
	const Vector eye = npc->EyePosition();
	struct Case
	{
		Vector point;
		float interval;
		float yaw, pitch;     // the head's values after the turn
		float controllerYaw; // what the model shows
	};
	const Case cases[] = {
		{eye + Vector(0, 100, 0), 0.1f, 18.0f, 0.0f, 18.0f},             // 90 to the left: a fifth of it
		{eye + Vector(0, 100, 0), 0.25f, 43.92f, 0.0f, 43.92f},          // three steps: a part counts whole
		{eye + Vector(0, 100, 0), 2.0f, 60.0f, 0.0f, 60.0f},             // held at the controller's end
		{eye + Vector(100, 0, 100), 0.1f, 0.0f, -9.0f, 0.0f},            // 45 up: -0.2 x 45 a step
	};
	for (const Case& c : cases)
	{
		npc->SetHeadControllers(0.0f, 0.0f);
		npc->TurnHeadToward(c.point, c.interval);
		EXPECT_NEAR(npc->GetHeadYaw(), c.yaw, 0.05f) << c.interval;
		EXPECT_NEAR(npc->GetHeadPitch(), c.pitch, 0.05f) << c.interval;
		EXPECT_NEAR(npc->GetBoneController(0), c.controllerYaw, 0.5f) << c.interval;
	}

	// An interval of 0 only puts the stored values back on the model.
	npc->SetHeadControllers(25.0f, -5.0f);
	npc->SetBoneController(0, 0.0f);
	npc->TurnHeadToward(eye + Vector(0, -100, 0), 0.0f);
	EXPECT_FLOAT_EQ(npc->GetHeadYaw(), 25.0f);
	EXPECT_FLOAT_EQ(npc->GetHeadPitch(), -5.0f);
	EXPECT_NEAR(npc->GetBoneController(0), 25.0f, 0.5f);
	EXPECT_NEAR(npc->GetBoneController(1), -5.0f, 0.5f);
}

TEST_F(HeadControlTest, WithoutHeadTurningOnlyTheEyesFollow)
{
	npc->CapabilitiesRemove(bits_CAP_TURN_HEAD_CONTROLLERS);
	npc->SetHeadControllers(0.0f, 0.0f);
	npc->UpdateHeadControl(0.1f);
	EXPECT_EQ(npc->GetHeadYaw(), 0.0f);
	EXPECT_EQ(npc->GetHeadPitch(), 0.0f);
	// The idle look 500 units ahead; the eyes go 95 % of the way in a tenth of a second.
	const Vector ahead = npc->EyePosition() + Vector(500, 0, 0);
	EXPECT_TRUE(Near(npc->GetEyeLookTarget(), ahead)) << npc->GetEyeLookTarget().x;
	EXPECT_TRUE(Near(npc->GetViewtarget(), npc->GetEyeLookTarget() * 0.95f, 1.0f)) << npc->GetViewtarget().x;
}

TEST_F(HeadControlTest, AnEnemyInFrontIsLookedAtOneBehindIsNot)
{
	CAI_BaseNPC* enemy = SpawnGenericNPC("intruder", Vector(300, 50, 0));
	npc->SetEnemy(enemy);
	npc->UpdateHeadControl(0.1f);
	EXPECT_TRUE(Near(npc->GetViewtarget(), enemy->EyePosition())) << "the eyes are on it at once";
	EXPECT_GT(npc->GetHeadYaw(), 0.0f) << "and the head turns toward it";

	enemy->SetAbsOrigin(Vector(-300, 0, 0));
	npc->SetHeadControllers(0.0f, 0.0f);
	npc->UpdateHeadControl(0.1f);
	EXPECT_FALSE(Near(npc->GetViewtarget(), enemy->EyePosition(), 100.0f));
	EXPECT_GT(npc->GetViewtarget().x, npc->GetAbsOrigin().x) << "the idle look ahead takes over";
	EXPECT_NEAR(npc->GetHeadYaw(), 0.0f, 0.01f);
}
