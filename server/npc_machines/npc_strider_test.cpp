// The strider's body under the in-process host: where it stands, its heights
// and the inputs that set them, its schedule rules, the stomp's reach, being
// carried by a dropship and the sparks of a badly hurt one.
#include "server/npc_machines/npc_strider_test_util.h"

#include <cmath>

#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/entry/util.h"
#include "server/npc/npc_bullseye.h"
#include "server/player/kr2_classes.h"

namespace
{
// A carrier for the tests: the strider only asks its owner's class name.
CBaseEntity* MakeDropship()
{
	// The entity is created but not spawned; it serves only as an owner or parent whose class name
	// can be read.
	CBaseEntity* dropship = CreateEntityByName("test_entity");
	dropship->SetClassname("npc_combinedropship");
	return dropship;
}
} // namespace

TEST_F(StriderTest, StandsItsHubAboveTheGroundAndKeepsAFocus)
{
	// MakeStrider starts the strider 64 above the given ground point, so a height of 506 shows
	// that it was dropped first. Raising it without the drop would give 64 + 490 = 554.
	CNPC_Strider* strider = MakeStrider(Vector(100, 0, 0));
	EXPECT_NEAR(strider->GetAbsOrigin().z, kStriderStandingZ, 0.05f) << "dropped to the ground, then raised by the hub height";
	EXPECT_FLOAT_EQ(strider->GetHeight(), 490.0f);
	EXPECT_FLOAT_EQ(strider->GetIdealHeight(), 490.0f);
	EXPECT_EQ(strider->GetHealth(), 350);
	EXPECT_EQ(strider->GetMaxHealth(), 500);
	EXPECT_EQ(strider->Classify(), CLASS_COMBINE);
	EXPECT_FALSE(strider->NetworkClassDeclared());
	ASSERT_NE(strider->FocusBullseye(), nullptr);
	EXPECT_TRUE(strider->m_hFocus->ClassMatches("bullseye_strider_focus"));
	// Comparing with the whole mask requires both bits; a plain non-zero test would pass with one
	// of them.
	EXPECT_EQ(strider->m_hFocus->m_spawnflags & 0x30000, 0x30000);
	EXPECT_NE(strider->m_BodyTargetBone, -1) << "the neck bone is the target others aim at";
	EXPECT_GT(CNPC_Strider::s_eyeHeightOffset, -100.0f);
	EXPECT_LT(CNPC_Strider::s_eyeHeightOffset, 0.0f) << "measured once on a posed strider";
	EXPECT_GT(CNPC_Strider::s_walkHalfWidth, 0.0f);
	EXPECT_EQ(STRING(strider->m_strTrackName), std::string("null"));
	RunTicks(1);
	EXPECT_EQ(CountEntitiesOfClass("npc_strider"), 1) << "the measuring strider is gone";

	// The hub sinks with the body; the origin stays.
	strider->ApplyBodyHeight(300.0f);
	// At body height 300 the hub hangs 200 below the origin, at 506 - 200 = 306. The drop is
	// therefore not counted from the standing height of 490, which would give 190.
	EXPECT_NEAR(strider->GetAdjustedOrigin().z, kStriderStandingZ - 200.0f, 0.05f);
	EXPECT_NEAR(strider->EyePosition().z, kStriderStandingZ - 200.0f + CNPC_Strider::s_eyeHeightOffset, 0.05f);

	// The handle is copied out first because m_hFocus belongs to the strider and must not be read
	// once it is deleted.
	const EHANDLE focus = strider->m_hFocus;
	UTIL_Remove(strider);
	RunTicks(1);
	EXPECT_NE(focus.Get(), nullptr) << "removing the strider leaves its focus where it was";
}

TEST_F(StriderTest, HeightInputsClampAndTextsGiveTheLowest)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	struct Case
	{
		const char* argument;
		float ideal;
	} cases[] = {{"1000", 490.0f}, {"100", 200.0f}, {"300", 300.0f}, {"tall", 200.0f}};
	for (const Case& c : cases)
	{
		// Every case starts from 400, which none of them expects, so an input that did nothing
		// could not pass on the result of the case before.
		strider->SetTargetBodyHeight(400.0f);
		Input(strider, "SetHeight", c.argument);
		EXPECT_FLOAT_EQ(strider->GetIdealHeight(), c.ideal) << c.argument;
	}
	Input(strider, "SetMinigunTime", "soon");
	EXPECT_FLOAT_EQ(strider->m_miniGunShootDuration, 0.0f);
	Input(strider, "SetMinigunTime", "3");
	EXPECT_FLOAT_EQ(strider->m_miniGunShootDuration, 3.0f);
}

TEST_F(StriderTest, CrouchLocksAndASecondCrouchOnlyLocks)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	Input(strider, "Crouch");
	EXPECT_TRUE(strider->HasCondition(CNPC_Strider::COND_STRIDER_SHOULD_CROUCH));
	EXPECT_TRUE(strider->m_bCrouchLocked);

	// The first input left this condition set. It has to be cleared, or the check after the second
	// input could not tell whether that input raised it again.
	strider->ClearCondition(CNPC_Strider::COND_STRIDER_SHOULD_CROUCH);
	// This is an assert because the rest depends on the crouch schedule really being the current
	// one.
	ASSERT_TRUE(strider->SetSchedule(CNPC_Strider::SCHED_STRIDER_CROUCH));
	Input(strider, "Crouch");
	EXPECT_FALSE(strider->HasCondition(CNPC_Strider::COND_STRIDER_SHOULD_CROUCH)) << "already crouching";
	EXPECT_TRUE(strider->m_bCrouchLocked);

	Input(strider, "Stand");
	EXPECT_TRUE(strider->HasCondition(CNPC_Strider::COND_STRIDER_SHOULD_STAND));
	EXPECT_FALSE(strider->m_bCrouchLocked);
}

TEST_F(StriderTest, BodyFollowsTheIdealHeightButIgnoresAHundredth)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	// ApplyBodyHeight sets the height the body has now, SetTargetBodyHeight the one it should
	// reach, and UpdateBodyHeight moves the first towards the second over the given time.
	strider->ApplyBodyHeight(200.0f);
	// Speed left over from spawning would carry into the next update, so it is zeroed before the
	// small steps are measured.
	strider->m_HeightVelocity = 0.0f;
	strider->SetTargetBodyHeight(200.01f);
	strider->UpdateBodyHeight(0.1f);
	EXPECT_FLOAT_EQ(strider->GetHeight(), 200.0f) << "a hundredth away the body stays";
	strider->SetTargetBodyHeight(200.02f);
	strider->UpdateBodyHeight(0.1f);
	EXPECT_GT(strider->GetHeight(), 200.0f);
	EXPECT_LE(strider->GetHeight(), 200.0201f) << "close in, it lands on the ideal height, never past it";

	// From far off it accelerates and lands on the ideal height without overshooting.
	strider->ApplyBodyHeight(490.0f);
	strider->m_HeightVelocity = 0.0f;
	strider->SetTargetBodyHeight(200.0f);
	float previous = 490.0f;
	// A hundred steps of 0.1 s give the body 10 s for the 290 units down. Checking each step
	// against the one before and against 200 catches a bounce that the final height alone would
	// hide.
	for (int step = 0; step < 100; ++step)
	{
		strider->UpdateBodyHeight(0.1f);
		EXPECT_LE(strider->GetHeight(), previous);
		EXPECT_GE(strider->GetHeight(), 200.0f);
		previous = strider->GetHeight();
	}
	// The tolerance is wider than a hundredth because the body may stop that far from its ideal
	// height.
	EXPECT_NEAR(strider->GetHeight(), 200.0f, 0.02f);
}

TEST_F(StriderTest, EachMoveStepCountsItsTurnAndAStandingTurnPastHalfACirclePlaysAGesture)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	strider->m_prevYaw = 0.0f;
	strider->m_doLeft = strider->m_doRight = strider->m_doTurn = 0.0f;
	// A time in the past lets the gesture play as soon as the turn is large enough; a time still
	// ahead could hold it back.
	strider->m_flNextTurnAct = StriderNow() - 1.0f;
	strider->SetAbsAngles(QAngle(0, 100, 0));
	strider->OverrideNavigatorMove(0.1f);
	EXPECT_FLOAT_EQ(strider->m_prevYaw, 100.0f) << "the move step takes the yaw it turned through";
	EXPECT_FLOAT_EQ(strider->m_doLeft, 100.0f);
	EXPECT_FLOAT_EQ(strider->m_doTurn, 100.0f);

	// The second step turns from 100 to 200, so the sum is 100 + 100 = 200 and passes 180, though
	// neither step does so alone. Playing the gesture clears the sum and moves the next allowed
	// time ahead.
	strider->SetAbsAngles(QAngle(0, 200, 0));
	strider->OverrideNavigatorMove(0.1f);
	EXPECT_TRUE(strider->HasActivityLayer(ACT_GESTURE_TURN_LEFT)) << "a left turn past 180 degrees";
	EXPECT_FLOAT_EQ(strider->m_doTurn, 0.0f);
	EXPECT_GT(strider->m_flNextTurnAct, StriderNow());
}

TEST_F(StriderTest, StandsUpWhenTheEnemyIsLongUnseenAndHonoursTheTestHeight)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	CAI_BaseNPC* enemy = SpawnGenericNPC("mark", Vector(600, 0, 0));
	strider->SetEnemy(enemy);
	// The memory record is refreshed by hand so that the enemy counts as seen at the current time,
	// without relying on the strider's own senses.
	strider->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
	strider->SetTargetBodyHeight(300.0f);
	strider->OverrideNavigatorMove(0.1f);
	EXPECT_FLOAT_EQ(strider->GetIdealHeight(), 300.0f) << "seen just now";

	// The wait is given in seconds and turned into ticks, so it holds for any tick length. The
	// cast drops less than one tick, and the half second beyond 7 covers that.
	RunTicks(static_cast<int>(7.5f / g_engineGlobals->interval_per_tick));
	// The strider has been thinking during the wait and may have changed its enemy or ideal
	// height, so both are set again before the move step.
	strider->SetEnemy(enemy);
	strider->SetTargetBodyHeight(300.0f);
	strider->OverrideNavigatorMove(0.1f);
	EXPECT_FLOAT_EQ(strider->GetIdealHeight(), 490.0f) << "unseen for more than 7 s";

	strider->SetTargetBodyHeight(300.0f);
	strider->m_bCrouchLocked = true;
	strider->OverrideNavigatorMove(0.1f);
	EXPECT_FLOAT_EQ(strider->GetIdealHeight(), 300.0f) << "a crouch lock holds it";

	// The crouch lock is still on here, so this also shows that the test height takes precedence
	// over it.
	ConVarValue test("strider_test_height", "250");
	strider->OverrideNavigatorMove(0.1f);
	EXPECT_FLOAT_EQ(strider->GetIdealHeight(), 250.0f);
}

TEST_F(StriderTest, ScheduleRulesByHeightStateAndConditions)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	strider->ApplyBodyHeight(300.0f);
	// The condition stays set for both checks below, so the state alone makes the difference
	// between standing and crouching.
	strider->SetCondition(CNPC_Strider::COND_STRIDER_SHOULD_CROUCH);
	strider->SetState(NPC_STATE_IDLE);
	EXPECT_EQ(strider->SelectSchedule(), SCHED_IDLE_STAND) << "300 - 200 is not above 145: no crouch by the height rule";
	strider->SetState(NPC_STATE_COMBAT);
	EXPECT_EQ(strider->SelectSchedule(), CNPC_Strider::SCHED_STRIDER_CROUCH) << "in combat it crouches anyway";

	strider->ClearCondition(CNPC_Strider::COND_STRIDER_SHOULD_CROUCH);
	strider->ApplyBodyHeight(490.0f);
	strider->SetCondition(COND_CAN_RANGE_ATTACK2);
	EXPECT_EQ(strider->SelectSchedule(), CNPC_Strider::SCHED_STRIDER_RANGE_ATTACK2);
	strider->ClearCondition(COND_CAN_RANGE_ATTACK2);

	{
		ConVarValue idle("strider_idle_test", "1");
		// The gun is turned away from zero first, so that the check below can see it being brought
		// back.
		strider->Minigun().m_yaw.current = 30.0f;
		EXPECT_EQ(strider->SelectSchedule(), SCHED_IDLE_STAND);
		EXPECT_FALSE(strider->Minigun().IsEnabled());
		EXPECT_FLOAT_EQ(strider->Minigun().m_yaw.current, 0.0f) << "the idle gun points straight ahead";
	}
	// Called for its effect on the gun: with the convar's scope closed, choosing a schedule
	// switches the gun on again.
	strider->SelectSchedule();
	EXPECT_TRUE(strider->Minigun().IsEnabled());

	struct Translation
	{
		int from, to;
	} translations[] = {
		{SCHED_COMBAT_FACE, CNPC_Strider::SCHED_STRIDER_COMBAT_FACE},
		{SCHED_MELEE_ATTACK1, CNPC_Strider::SCHED_STRIDER_STOMPL},
		{SCHED_MELEE_ATTACK2, CNPC_Strider::SCHED_STRIDER_STOMPR},
		{SCHED_RANGE_ATTACK1, CNPC_Strider::SCHED_STRIDER_RANGE_ATTACK1},
		{SCHED_RANGE_ATTACK2, CNPC_Strider::SCHED_STRIDER_RANGE_ATTACK2},
		{SCHED_CHASE_ENEMY, CNPC_Strider::SCHED_STRIDER_CHASE_ENEMY},
	};
	for (const Translation& t : translations)
		EXPECT_EQ(strider->TranslateSchedule(t.from), t.to) << t.from;

	// The stand schedule asks for 500, which the clamp makes 490.
	strider->SetTargetBodyHeight(250.0f);
	// The task is started directly, with no schedule around it. The empty braces zero its fields,
	// so only the two set here matter.
	ScheduleTask setHeight{};
	setHeight.iTask = CNPC_Strider::TASK_STRIDER_SET_HEIGHT;
	setHeight.flTaskData = 500.0f;
	strider->StartTask(&setHeight);
	EXPECT_FLOAT_EQ(strider->GetIdealHeight(), 490.0f);
}

TEST_F(StriderTest, EverySchedulesTextLoads)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	EXPECT_TRUE(strider->AreClassSchedulesLoaded());
	// The number is fixed on purpose of the check: adding or removing a schedule text means
	// changing it here too.
	EXPECT_EQ(CNPC_Strider::ScheduleTextCount(), 16);
	// The loop relies on the schedule ids being consecutive between these two; an id placed
	// outside them is not visited.
	for (int local = CNPC_Strider::SCHED_STRIDER_RANGE_ATTACK1; local <= CNPC_Strider::SCHED_STRIDER_FALL_TO_GROUND;
		 ++local)
		EXPECT_NE(strider->GetSchedule(local), nullptr) << local;
}

TEST_F(StriderTest, StompReachesOnlyCloseEnemiesOnItsLeft)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	ASSERT_NE(player, nullptr);
	struct Case
	{
		// Sideways distance from the strider's forward line, positive to its right and negative to
		// its left.
		float right;
		int spawnFlags;
		bool stomps;
	} cases[] = {
		{80.0f, SF_STRIDER_CAN_STOMP_PLAYER, false},
		{50.0f, SF_STRIDER_CAN_STOMP_PLAYER, true},
		{-120.0f, SF_STRIDER_CAN_STOMP_PLAYER, true},
		{50.0f, 0, false},
	};
	for (const Case& c : cases)
	{
		CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0), nullptr, c.spawnFlags);
		strider->SetAbsAngles(QAngle(0, 0, 0));
		Vector right;
		AnglesToVectors(strider->GetAbsAngles(), nullptr, &right, nullptr);
		// The player stands 60 ahead and c.right to the side. At 120 to the left it is about 134
		// away and is stomped, while at 80 to the right it is 100 away and is not, so distance
		// alone does not decide.
		player->SetAbsOrigin(Vector(60, 0, 0) + right * c.right);
		strider->SetEnemy(player);
		// Set by hand because no sensing runs between placing the player and asking for the
		// attack.
		strider->SetCondition(COND_SEE_ENEMY);
		EXPECT_EQ(strider->MeleeAttack1Conditions(0, 0), c.stomps ? COND_CAN_MELEE_ATTACK1 : COND_NONE)
			<< "right " << c.right << " flags " << c.spawnFlags;
		UTIL_Remove(strider);
	}
}

TEST_F(StriderTest, CarriedItOnlyAnimatesUntilItsDropshipLetsGo)
{
	CBaseEntity* dropship = MakeDropship();
	auto* strider = static_cast<CNPC_Strider*>(CreateEntityByName("npc_strider"));
	strider->SetAbsOrigin(Vector(0, 0, 800));
	// The owner is set before spawning, so the strider is already carried when it spawns.
	// MakeStrider cannot be used here because it spawns the strider without an owner.
	strider->SetOwnerEntity(dropship);
	{
		qv::LogCapture quiet;
		DispatchSpawn(strider);
		strider->Activate();
	}
	RunTicks(5);
	EXPECT_EQ(strider->Classify(), CLASS_NONE);
	EXPECT_EQ(strider->GetMoveType(), MOVETYPE_NONE);
	EXPECT_EQ(strider->GetActivity(), CNPC_Strider::ACT_STRIDER_CARRIED);
	EXPECT_EQ(strider->GetCurSchedule(), nullptr) << "no schedule runs while carried";
	EXPECT_FALSE(strider->Minigun().IsShooting());

	strider->SetOwnerEntity(nullptr);
	// This holds before any tick has run, whereas the solid box and the schedule are checked only
	// after the strider has had time to think.
	EXPECT_EQ(strider->Classify(), CLASS_COMBINE);
	const float released = StriderNow();
	// Rounding up and adding a tick makes sure that at least 0.1 s passes. With a tick of 0.015 s,
	// 6.67 becomes 7, and one more makes 8.
	RunTicks(static_cast<int>(std::ceil(0.1f / g_engineGlobals->interval_per_tick)) + 1);
	EXPECT_EQ(strider->GetSolid(), SHAPE_BBOX);
	EXPECT_NE(strider->GetCurSchedule(), nullptr) << "thinking as an NPC since " << released;

	// Parented but not owned: not carried.
	CBaseEntity* other = MakeDropship();
	CNPC_Strider* hanging = MakeStrider(Vector(300, 0, 0));
	hanging->SetParent(other);
	EXPECT_EQ(hanging->Classify(), CLASS_COMBINE);
}

TEST_F(StriderTest, SparkTrailsBurstTwentyOneTimesAndNeedAnOwner)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	auto* orphan = CreateEntityByName("sparktrail");
	// A handle reads as null once its entity is deleted, where the raw pointer would dangle.
	const EHANDLE orphanHandle(orphan);
	DispatchSpawn(orphan);
	RunTicks(1);
	EXPECT_EQ(orphanHandle.Get(), nullptr) << "a trail without an owner goes at once";

	auto* trail = static_cast<CSparkTrail*>(CreateEntityByName("sparktrail"));
	trail->SetOwnerEntity(strider);
	DispatchSpawn(trail);
	const EHANDLE handle(trail);
	trail->SetHealth(20);
	int bursts = 0;
	for (int step = 0; step < 40 && !trail->IsMarkedForDeletion(); ++step)
	{
		// The think is called directly, so each pass is one burst whatever the game time. The call
		// that marks the trail for deletion is counted too, which is how a health of 20 gives 21.
		// The limit of 40 ends the loop if the trail never goes.
		trail->SparkThink();
		++bursts;
	}
	EXPECT_EQ(bursts, 21);
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
}

// Its eyes ride on the hub at every height; above a node it reckons with its default eyes whatever its height.
TEST_F(StriderTest, ItsEyesRideOnTheHubAtEveryHeight)
{
	CNPC_Strider* strider = MakeStrider(Vector(0, 0, 0));
	// The pointer's type matters: GetViewOffset through the base class gives the offset that
	// follows the hub, while the same call on a CNPC_Strider gives the default eye offset.
	// Changing the type of either would change what is checked.
	const CBaseEntity* entity = strider;
	for (float height : {490.0f, 300.0f, 130.0f})
	{
		// The height is applied directly, so 130 can be tried although the SetHeight input goes no
		// lower than 200.
		strider->ApplyBodyHeight(height);
		const Vector eyes = strider->GetAbsOrigin() + entity->GetViewOffset();
		EXPECT_NEAR((eyes - strider->EyePosition()).Length(), 0.0f, 0.01f) << height;
		EXPECT_NEAR(entity->GetViewOffset().z, strider->EyePosition().z - strider->GetAbsOrigin().z, 0.01f);
		EXPECT_EQ(strider->GetViewOffset(), strider->GetDefaultEyeOffset()) << height;
	}
}

