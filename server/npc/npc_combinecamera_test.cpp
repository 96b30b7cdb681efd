// The security camera under the in-process host: its radii, the angry alarm
// with its four photographs, the greeting of a friend, switching it off, and the
// damage it takes closed.
#include "server/npc/npc_combinecamera.h"

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/sprite.h"
#include "server/entity/variant.h"
#include "server/entry/entityfactory.h"
#include "server/npc/defences_test_util.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "shared/animation/activitylist.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// Each test gets a floor whose top lies at z = 0 and may connect one player. m_connected records
// that player, so TearDown disconnects only what was really connected.
class CombineCameraTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	}
	void TearDown() override
	{
		// The player leaves before the base TearDown, while the level is still there.
		if (m_connected)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	CNPC_CombineCamera* MakeCamera(int flags, NPCKeys keys = {})
	{
		auto* camera = static_cast<CNPC_CombineCamera*>(CreateEntityByName("npc_combine_camera"));
		// Origin, spawn flags and keys all go in before DispatchSpawn, so that spawning already
		// works with them.
		camera->SetAbsOrigin(Vector(0, 0, 120));
		camera->KeyValue("spawnflags", std::to_string(flags).c_str());
		for (const auto& key : keys)
			camera->KeyValue(key.first, key.second);
		// Holds the log until the function returns, which covers both the spawn and the
		// activation.
		qv::LogCapture quiet;
		DispatchSpawn(camera);
		camera->Activate();
		return camera;
	}
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		// EXPECT rather than ASSERT: a fatal gtest assertion returns without a value and won't
		// compile in a function that returns a pointer.
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Visitor"));
		m_connected = true;
		CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
		player->SetAbsOrigin(origin);
		// Keeps the player where the test put it, so its distance to the camera doesn't change as
		// ticks run.
		player->SetMoveType(MOVETYPE_NONE);
		return player;
	}
	static bool Input(CBaseEntity* entity, const char* name)
	{
		variant_t none;
		return entity->AcceptInput(name, nullptr, nullptr, none, 0);
	}
	bool m_connected = false;
};
} // namespace

// The rows fit a fallback of 450 for an inner and 300 for an outer radius that isn't positive,
// applied before the swap. "0" and "0" give 450 and 300, then 300 and 450; "-5" and "700" give 450
// and 700, already in order.
TEST_F(CombineCameraTest, RadiiTakeTheirDefaultsAndAreSwappedWhenReversed)
{
	struct Case
	{
		const char* inner;
		const char* outer;
		int expectedInner, expectedOuter;
	} cases[] = {
		{"0", "0", 300, 450},
		{"100", "500", 100, 500},
		{"600", "200", 200, 600},
		{"-5", "700", 450, 700},
		{"200", "-1", 200, 300},
	};
	for (const Case& c : cases)
	{
		CNPC_CombineCamera* camera = MakeCamera(0, {{"innerradius", c.inner}, {"outerradius", c.outer}});
		EXPECT_EQ(camera->InnerRadius(), c.expectedInner) << c.inner << " " << c.outer;
		EXPECT_EQ(camera->OuterRadius(), c.expectedOuter) << c.inner << " " << c.outer;
		UTIL_Remove(camera);
	}
}

TEST_F(CombineCameraTest, APlayerInsideTheInnerRadiusMakesItAngryWithFourFlashesHalfASecondApart)
{
	CDefenceTally* tally = MakeDefenceTally();
	CNPC_CombineCamera* camera = MakeCamera(SF_COMBINE_CAMERA_BECOMEANGRY);
	NoteOutput(camera, "OnFoundPlayer");
	NoteOutput(camera, "OnFoundEnemy");
	// The camera hangs at z = 120, so the origins are about 233 units apart (the root of 200² +
	// 120²), inside the default inner radius of 300.
	CBasePlayer* player = ConnectPlayer(Vector(200, 0, 0));
	camera->AddEntityRelationship(player, D_HT, 0);
	ASSERT_TRUE(RunTicksUntil([&] { return camera->IsAngry(); }, 2.0f));
	const float angered = TestNow();
	EXPECT_EQ(camera->EnemyTarget(), player);
	EXPECT_EQ(SoundsPlayed("combinecamera/angry"), 1);
	ASSERT_NE(camera->EyeGlow(), nullptr);
	EXPECT_EQ(camera->EyeGlow()->m_clrRender.r, 255);
	EXPECT_EQ(camera->EyeGlow()->m_clrRender.g, 0);

	std::vector<float> clicks;
	// The count starts from what has been heard so far, so an earlier click isn't taken for a
	// photograph. The loop looks once a tick, and two clicks in one tick would be noted as one.
	int heard = SoundsPlayed("combinecamera/click");
	while (TestNow() < angered + 3.0f)
	{
		RunTicks(1);
		if (SoundsPlayed("combinecamera/click") > heard)
		{
			heard = SoundsPlayed("combinecamera/click");
			clicks.push_back(TestNow() - angered);
		}
	}
	// Four clicks end about 1.9 seconds after the alarm (0.4 + 3 × 0.5). A fifth would come at
	// 2.4, still inside the three seconds watched, and would fail here.
	ASSERT_EQ(clicks.size(), 4u);
	// The tolerance leaves room for one tenth of a second and a little rounding.
	EXPECT_NEAR(clicks[0], 0.4f, 0.11f);
	for (size_t i = 1; i < clicks.size(); ++i)
		EXPECT_NEAR(clicks[i] - clicks[i - 1], 0.5f, 0.11f) << i;
	EXPECT_EQ(tally->Count("OnFoundPlayer"), 1);
	EXPECT_EQ(tally->Count("OnFoundEnemy"), 1);
}

TEST_F(CombineCameraTest, AFriendIsGreetedOnceAndThenLeftAlone)
{
	CDefenceTally* tally = MakeDefenceTally();
	CNPC_CombineCamera* camera = MakeCamera(0);
	NoteOutput(camera, "OnFoundEnemy");
	CAI_BaseNPC* visitor = SpawnGenericNPC("visitor", Vector(200, 0, 0));
	// The visitor starts out hated, so the neutral disposition checked below must come from the
	// camera itself.
	camera->AddEntityRelationship(visitor, D_HT, 0);
	ASSERT_TRUE(RunTicksUntil([&] { return camera->EyeHappyTime() > 0.0f; }, 2.0f));
	EXPECT_NEAR(camera->EyeHappyTime(), TestNow() + 2.0f, 0.11f);
	EXPECT_EQ(camera->EyeGlow()->m_clrRender.g, 255);
	EXPECT_EQ(camera->GetRelationshipDisposition(visitor), D_NU);
	EXPECT_EQ(camera->EnemyTarget(), nullptr) << "not a player: not held";
	// A long run with the visitor still in place gives a second greeting every chance to show up.
	RunTicks(200);
	EXPECT_EQ(tally->Count("OnFoundEnemy"), 1) << "greeted once";
	EXPECT_FALSE(camera->IsAngry());
}

TEST_F(CombineCameraTest, DisableClosesItWithinATenthAndEnableReopensIt)
{
	CNPC_CombineCamera* camera = MakeCamera(0);
	RunTicks(20);
	ASSERT_EQ(camera->Classify(), CLASS_MILITARY);
	Input(camera, "Disable");
	const float disabled = TestNow();
	// No tick has run since the input, so the class has to change in the input itself and not at
	// the next think.
	EXPECT_EQ(camera->Classify(), CLASS_NONE);
	// The activity is looked up by name because its number is given out at run time.
	const int closedIdle = ActivityList_IndexForName("ACT_COMBINE_CAMERA_CLOSED_IDLE");
	ASSERT_TRUE(RunTicksUntil([&] { return camera->GetIdealActivity() == closedIdle; }, 0.5f));
	EXPECT_LE(TestNow() - disabled, 0.11f);
	Input(camera, "Enable");
	ASSERT_TRUE(RunTicksUntil([&] { return camera->GetThink() == static_cast<BASEPTR>(&CNPC_CombineCamera::SearchThink); },
							  0.5f));
	EXPECT_EQ(camera->Classify(), CLASS_MILITARY);
}

// Both cases start from 50 health: 20 damage leaves 30 on an open camera, but only a tenth of it,
// 2, reaches a closed one and leaves 48.
TEST_F(CombineCameraTest, ClosedItTakesATenthOfTheDamage)
{
	struct Case
	{
		int flags;
		int healthAfter;
	} cases[] = {{0, 30}, {SF_COMBINE_CAMERA_STARTINACTIVE, 48}};
	for (const Case& c : cases)
	{
		CNPC_CombineCamera* camera = MakeCamera(c.flags);
		CTakeDamageInfo hit(nullptr, nullptr, 20.0f, 0x2);
		camera->OnTakeDamage(hit);
		EXPECT_EQ(camera->GetHealth(), c.healthAfter) << c.flags;
	}
	CNPC_CombineCamera* camera = MakeCamera(0);
	CTakeDamageInfo kill(nullptr, nullptr, 500.0f, 0x40);
	camera->OnTakeDamage(kill);
	EXPECT_EQ(camera->GetTakeDamage(), DAMAGEABLE_NO);
	// The cleared think marks the end of the dying sequence, so the life state is read only after
	// it.
	ASSERT_TRUE(RunTicksUntil([&] { return camera->GetThink() == nullptr; }, 3.0f));
	EXPECT_EQ(camera->GetLifeState(), LIFESTATE_DEAD);
}
