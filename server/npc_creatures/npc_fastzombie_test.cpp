// The fast zombie under the in-process host: when it may leap, how hard it
// launches, its scream, falling apart to a blast, and that it never counts
// among the angry zombies.
#include "server/npc_creatures/npc_fastzombie.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "shared/animation/activities.h"
#include "server/ai/ai_test_util.h"
#include "server/npc_creatures/creature_test_util.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/world/world.h"

namespace
{
float FastTestNow() { return g_engineGlobals->curtime; }

// Fixture shared by the tests that need entities. It sets sv_gravity to 600, so launch speeds can
// be worked out by hand, and zeroes the angry count on both sides of a test because that count
// outlives a single zombie.
class FastZombieTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		gravity = std::make_unique<ConVarValue>("sv_gravity", "600");
		SetZombieAngryCount(0);
	}
	void TearDown() override
	{
		// Released before the base tears the level down, the reverse of the order in SetUp; the
		// pointer exists so the override can end here and not with the fixture object.
		gravity.reset();
		SetZombieAngryCount(0);
		EntityLevelTest::TearDown();
	}
	CFastZombie* MakeFastZombie(const Vector& origin) { return SpawnCreature<CFastZombie>("npc_fastzombie", origin); }

	std::unique_ptr<ConVarValue> gravity;
};
} // namespace

TEST(FastZombieLeap, LaunchHeightAndSpeedAreCapped)
{
	const Vector from(0, 0, 0);
	const struct
	{
		const char* what;
		Vector target;
		float gravity;
		float up;	   // expected vertical speed before the speed cap
		// In capped rows the expected rise is not compared, because scaling the launch to 1000
		// shrinks its vertical part too.
		bool capped; // the whole launch is scaled to 1000
	} cases[] = {
		{"level, 100 ahead: rises 16", Vector(100, 0, 0), 600.0f, std::sqrt(2.0f * 600.0f * 16.0f), false},
		{"level, 250 ahead: over 1000, capped", Vector(250, 0, 0), 600.0f, 0.0f, true},
		{"1000 above: rises 120", Vector(0, 0, 1000), 600.0f, std::sqrt(2.0f * 600.0f * 120.0f), false},
		{"far ahead: capped at 1000", Vector(2000, 0, 60), 600.0f, std::sqrt(2.0f * 600.0f * 60.0f), true},
		{"gravity 0 is taken as 1", Vector(10, 0, 0), 0.0f, std::sqrt(2.0f * 16.0f), false},
	};
	for (const auto& c : cases)
	{
		const Vector v = FastZombieLeapVelocity(from, c.target, c.gravity);
		EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.z)) << c.what;
		if (c.capped)
		{
			EXPECT_NEAR(v.Length(), 1000.0f, 0.5f) << c.what;
		}
		else
		{
			EXPECT_NEAR(v.z, c.up, 0.05f) << c.what;
			// The time to the top of the arc: the horizontal speed is chosen so that the zombie is
			// over the target at that moment. The gravity gets the same floor of 1, so the row
			// with gravity 0 divides by 1.
			const float time = c.up / std::max(c.gravity, 1.0f);
			EXPECT_NEAR(v.x, c.target.x / time, 0.05f) << c.what;
		}
	}
}

TEST_F(FastZombieTest, LeapsOnlyFromTheRightDistanceWhileRunningInView)
{
	CFastZombie* zombie = MakeFastZombie(Vector(-400, -300, 0));
	ASSERT_NE(zombie, nullptr);
	zombie->SetAbsAngles(QAngle(0, 0, 0));
	CAI_BaseNPC* enemy = SpawnGenericNPC(nullptr, zombie->GetAbsOrigin() + Vector(250, 0, 0));
	enemy->SetAbsAngles(QAngle(0, 180, 0));
	zombie->SetEnemy(enemy);
	// The leap conditions are met one by one first: on the ground, no attack delay pending and a
	// run under way. The rows below can then differ in position and facing alone.
	zombie->AddFlag(FL_ONGROUND);
	zombie->m_flNextAttack = 0.0f;
	ASSERT_TRUE(zombie->GetNavigator()->SetGoal(
		AI_NavGoal_t(GOALTYPE_LOCATION, zombie->GetAbsOrigin() + Vector(120, 60, 0), ACT_RUN, 0.1f)));
	ASSERT_TRUE(zombie->IsMoving());

	const struct
	{
		const char* what;
		Vector offset;
		float dot;
		int condition;
	} cases[] = {
		{"250 ahead", Vector(250, 0, 0), 0.9f, COND_CAN_RANGE_ATTACK1},
		{"310 ahead", Vector(310, 0, 0), 0.9f, COND_TOO_FAR_TO_ATTACK},
		{"250 ahead, 140 higher", Vector(250, 0, 140), 0.9f, COND_TOO_FAR_TO_ATTACK},
		{"150 ahead", Vector(150, 0, 0), 0.9f, 0},
		{"250 ahead, not facing", Vector(250, 0, 0), 0.7f, 0},
	};
	// The facing value is passed in by hand and the zombie itself never turns. The distance is the
	// full 3D length, so the row 140 higher hands in about 286.5 and not 250.
	for (const auto& c : cases)
	{
		enemy->SetAbsOrigin(zombie->GetAbsOrigin() + c.offset);
		EXPECT_EQ(zombie->RangeAttack1Conditions(c.dot, c.offset.Length()), c.condition) << c.what;
	}

	// The enemy looking away does not see the leap coming.
	enemy->SetAbsOrigin(zombie->GetAbsOrigin() + Vector(250, 0, 0));
	enemy->SetAbsAngles(QAngle(0, 0, 0));
	EXPECT_EQ(zombie->RangeAttack1Conditions(0.9f, 250.0f), 0);
	// Facing the zombie again restores the case that succeeded above, which leaves the attack time
	// as the one reason to refuse.
	enemy->SetAbsAngles(QAngle(0, 180, 0));
	zombie->m_flNextAttack = FastTestNow() + 1.0f;
	EXPECT_EQ(zombie->RangeAttack1Conditions(0.9f, 250.0f), 0) << "not before the next attack time";
}

TEST_F(FastZombieTest, LeapEventLaunchesAtTheEnemyAndScreamsOncePerFight)
{
	CFastZombie* zombie = MakeFastZombie(Vector(-400, -300, 0));
	ASSERT_NE(zombie, nullptr);
	// Straight above, so the launch has no horizontal part, and so high that the rise is held to
	// 120: sqrt(2 * 600 * 120) = 379.5 upwards.
	CAI_BaseNPC* enemy = SpawnGenericNPC(nullptr, zombie->GetAbsOrigin() + Vector(0, 0, 1000));
	zombie->SetEnemy(enemy);
	zombie->LeapAttack();
	const Vector expected =
		FastZombieLeapVelocity(zombie->GetAbsOrigin(), enemy->WorldSpaceCenter(), 600.0f);
	EXPECT_NEAR(zombie->GetAbsVelocity().z, expected.z, 0.5f);
	EXPECT_NEAR(zombie->GetAbsVelocity().z, std::sqrt(2.0f * 600.0f * 120.0f), 0.5f);
	EXPECT_TRUE(zombie->m_fJustJumped);

	EXPECT_FALSE(zombie->m_fHasScreamed);
	// Translating the schedule has a side effect: it is this call that sets the scream flag, as
	// the checks on both sides of it show.
	EXPECT_EQ(zombie->TranslateSchedule(SCHED_RANGE_ATTACK1), CFastZombie::SCHED_FASTZOMBIE_RANGE_ATTACK1);
	EXPECT_TRUE(zombie->m_fHasScreamed);
	ASSERT_NE(zombie->m_pMoanSound, nullptr) << "the voice patches start with the zombie";
	zombie->OnStateChange(NPC_STATE_COMBAT, NPC_STATE_IDLE);
	EXPECT_FALSE(zombie->m_fHasScreamed) << "back at rest, the next fight screams again";
}

// With 60 tries at one in three, about 20 zombies should fall apart. The accepted band of 11 to 29
// leaves room for chance yet still rules out "never", "always" and one in two.
TEST_F(FastZombieTest, BlastDeathFallsApartOneTimeInThreeAndNeverAsTorso)
{
	int apart = 0;
	constexpr int kTries = 60;
	CBaseEntity* world = GetWorldEntity();
	for (int i = 0; i < kTries; ++i)
	{
		CFastZombie* zombie = MakeFastZombie(Vector(-400.0f + 12.0f * (i % 60), -300, 0));
		ASSERT_NE(zombie, nullptr);
		// Gibs are counted as a difference, so pieces left by earlier tries do not add to this
		// one.
		const int gibs = CountEntitiesOfClass("raggib");
		qv::LogCapture quiet;
		zombie->TakeDamage(CTakeDamageInfo(world, world, 100.0f, DMG_BLAST));
		EXPECT_FALSE(zombie->IsTorso());
		// A blast always flings the crab; falling apart adds legs and torso.
		const int made = CountEntitiesOfClass("raggib") - gibs;
		apart += made >= 3 ? 1 : 0;
		UTIL_Remove(zombie);
		RunTicks(1);
	}
	EXPECT_GT(apart, kTries / 6);
	EXPECT_LT(apart, kTries / 2);
}

TEST_F(FastZombieTest, FightingDoesNotChangeTheAngryCount)
{
	CFastZombie* zombie = MakeFastZombie(Vector(-400, -300, 0));
	ASSERT_NE(zombie, nullptr);
	// The gag is set before the zombie enters combat, so the check below shows that the state
	// change leaves it in place.
	zombie->m_spawnflags |= SF_NPC_GAG;
	zombie->OnStateChange(NPC_STATE_ALERT, NPC_STATE_COMBAT);
	EXPECT_EQ(ZombieAngryCount(), 0);
	EXPECT_TRUE(zombie->m_spawnflags & SF_NPC_GAG) << "it keeps its gag";
	EXPECT_FALSE(zombie->CanSwatPhysicsObjects());
	EXPECT_FALSE(zombie->FindNearestPhysicsObject(60));
}

TEST_F(FastZombieTest, LeapScheduleLaunchesOnItsAnimationEventAndLands)
{
	CFastZombie* zombie = MakeFastZombie(Vector(-400, -300, 0));
	ASSERT_NE(zombie, nullptr);
	CAI_BaseNPC* enemy = SpawnGenericNPC(nullptr, zombie->GetAbsOrigin() + Vector(250, 0, 0));
	zombie->SetEnemy(enemy);
	ASSERT_TRUE(zombie->SetSchedule(CFastZombie::SCHED_FASTZOMBIE_RANGE_ATTACK1));
	// Judged as the schedule loop judges a new schedule: the leap listens for no other enemy.
	zombie->IsScheduleValid();
	// Both loops measure from this moment: the leap must start within 3 seconds, and the schedule
	// must end within 6 seconds in all.
	const float start = FastTestNow();
	bool launched = false;
	while (FastTestNow() < start + 3.0f && !launched)
	{
		RunTicks(1);
		launched = zombie->m_fJustJumped;
	}
	EXPECT_TRUE(launched) << "the wind-up's event leaps";
	while (FastTestNow() < start + 6.0f && zombie->IsCurSchedule(CFastZombie::SCHED_FASTZOMBIE_RANGE_ATTACK1))
		RunTicks(1);
	EXPECT_FALSE(zombie->IsCurSchedule(CFastZombie::SCHED_FASTZOMBIE_RANGE_ATTACK1)) << "it lands and recovers";
	// The enemy stands 250 units along +x, so more than 50 units gained on that axis shows a real
	// leap towards it and not a hop on the spot.
	EXPECT_GT(zombie->GetAbsOrigin().x, -400.0f + 50.0f) << "towards the enemy";
}

TEST_F(FastZombieTest, AFailedScriptedMoveIsReportedAndFailsWithoutAJumpToRetry)
{
	ConVarValue developer("developer", "2");
	CFastZombie* zombie = MakeFastZombie(Vector(0, 0, 0));
	ASSERT_NE(zombie, nullptr);
	EXPECT_TRUE(zombie->ShouldFailNav(true)) << "outside a script a failed move fails";
	EXPECT_TRUE(zombie->ShouldFailNav(false));

	ASSERT_TRUE(zombie->SetSchedule(SCHED_SCRIPTED_WALK));
	// The qualified call skips the fast zombie's override, to show that the two answers differ for
	// the same scripted schedule.
	EXPECT_FALSE(zombie->CAI_BaseNPC::ShouldFailNav(true)) << "the NPC base holds on to a scripted move";
	qv::LogCapture log;
	EXPECT_TRUE(zombie->ShouldFailNav(true)) << "no jump waypoint to find a new route over";
	// The text is matched up to the first coordinate, which is 0 because the zombie was spawned
	// there; the rest of the position is left open.
	EXPECT_TRUE(log.Contains("Fast zombie in scripted sequence probably hit bad node configuration at (0.000000, "))
		<< log.Text();
	EXPECT_TRUE(log.Contains("Fast zombie failed to get to scripted sequence\n")) << log.Text();
}
