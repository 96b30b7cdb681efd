// The move solver's slots, the motor's yaw and stopping arithmetic, facing targets, and the navigator's goal
// tolerances and local moves.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_movesolver.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "shared/animation/activities.h"

TEST(MoveSolverTest, SlotsPickTheBestYaw)
{
	CAI_MoveSolver solver;
	float yaw = -1.0f;
	// One wish to go somewhere is taken as it is.
	const AI_MoveSuggestion_t go(AIMST_MOVE, 1.0f, 47.5f, 90.0f);
	ASSERT_TRUE(solver.Solve(&go, 1, &yaw));
	EXPECT_EQ(yaw, 47.5f);
	// Only something to avoid leaves no direction.
	const AI_MoveSuggestion_t avoid(AIMST_AVOID_WORLD, 1.0f, 10.0f, 60.0f);
	EXPECT_FALSE(solver.Solve(&avoid, 1, &yaw));
	// Two pulls whose arcs overlap between 60 and 90 degrees: the answer lies there, on a slot.
	const AI_MoveSuggestion_t two[] = {AI_MoveSuggestion_t(AIMST_MOVE, 1.0f, 30.0f, 120.0f),
									   AI_MoveSuggestion_t(AIMST_MOVE, 1.0f, 120.0f, 120.0f)};
	ASSERT_TRUE(solver.Solve(two, 2, &yaw));
	EXPECT_GE(yaw, 60.0f);
	EXPECT_LE(yaw, 90.0f);
	EXPECT_EQ(std::fmod(yaw, 3.0f), 0.0f);
	// A standing regulation that blocks the goal's side pushes the answer away from it.
	solver.AddRegulation(AI_MoveSuggestion_t(AIMST_NO_KNOWLEDGE, 1.0f, 0.0f, 60.0f));
	const AI_MoveSuggestion_t wide(AIMST_MOVE, 1.0f, 0.0f, 180.0f);
	ASSERT_TRUE(solver.Solve(&wide, 1, &yaw));
	EXPECT_TRUE(yaw > 30.0f && yaw < 330.0f) << yaw;
	EXPECT_TRUE(yaw <= 90.0f || yaw >= 270.0f) << yaw;
}

TEST(MotorMathTest, YawClampAndStoppingDistances)
{
	struct Case
	{
		float speed, current, target, time, expected;
	};
	const Case cases[] = {
		{90.0f, 10.0f, 10.0f, 1.0f, 10.0f},	 {90.0f, 0.0f, 45.0f, 1.0f, 45.0f},	 {90.0f, 0.0f, 180.0f, 1.0f, 270.0f},
		{90.0f, 350.0f, 20.0f, 0.1f, 359.0f}, {90.0f, 20.0f, 350.0f, 1.0f, 350.0f}, {450.0f, 0.0f, 270.0f, 0.1f, 315.0f},
	};
	for (const Case& c : cases)
		EXPECT_NEAR(AI_ClampYaw(c.speed, c.current, c.target, c.time), c.expected, 0.01f)
			<< c.current << " -> " << c.target;
	// No acceleration answers 0 rather than dividing by it.
	EXPECT_EQ(CAI_Motor::CalcDistanceToChangeSpeed(0.0f, 100.0f, 0.0f), 0.0f);
	EXPECT_EQ(CAI_Motor::CalcDistanceToChangeSpeed(0.0f, 100.0f, -5.0f), 0.0f);
	EXPECT_FLOAT_EQ(CAI_Motor::CalcDistanceToChangeSpeed(0.0f, 100.0f, 50.0f), 100.0f);
}

namespace
{
class MotorTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(1000, -1000, -16), Vector(3000, 1000, 0), 1);
		npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->SetAbsOrigin(Vector(2000, 0, 0));
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		RunTicks(2);
	}
	CAI_BaseNPC* npc = nullptr;
};
} // namespace

// A climber with a dismount climbs at what its sequence does at the moment (never below 30 a second), and
// takes up its dismount where that sequence has covered the part of the way still left.
TEST_F(MotorTest, AClimberMovesAtItsSequencesSpeedNowAndDismountsWhereTheWayIsLeft)
{
	static bool added = false;
	if (!added)
	{
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/ai_navigation/testdata/game").c_str(), "GAME",
									   true);
		added = true;
	}
	auto* climber = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	climber->KeyValue("model", "models/tests/climber.mdl");
	climber->SetAbsOrigin(Vector(2100, 0, 0));
	{
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(climber);
	}
	RunTicks(2);
	CAI_Motor* motor = climber->GetMotor();
	const Vector up(0, 0, 1);
	const Vector top = climber->GetAbsOrigin() + Vector(0, 0, 200);
	motor->MoveClimbStart(top, up, 200.0f, 0.0f);
	ASSERT_EQ(climber->GetActivity(), ACT_CLIMB_UP);
	climber->SetCycle(0.0f);
	motor->SetMoveInterval(0.1f);
	EXPECT_EQ(motor->MoveClimbExecute(top, up, 200.0f, 0.0f), MOVE_STATUS_OK);
	EXPECT_NEAR(climber->GetAbsVelocity().Length(), 30.0f, 0.5f) << "20 a second at the start, raised to 30";
	climber->SetCycle(0.75f);
	motor->SetMoveInterval(0.1f);
	motor->MoveClimbExecute(top, up, 200.0f, 0.0f);
	EXPECT_NEAR(climber->GetAbsVelocity().Length(), 50.0f, 0.5f) << "three quarters through the speed-up";

	// 36 units from the top: the dismount has 12 of its 48 behind it, a quarter of the way at half its time.
	motor->SetMoveInterval(0.1f);
	motor->MoveClimbExecute(top, up, 36.0f, 0.0f);
	ASSERT_EQ(climber->GetActivity(), ACT_CLIMB_DISMOUNT);
	EXPECT_NEAR(climber->GetCycle(), 0.5f, 0.02f);
	motor->MoveClimbStop();
}

TEST_F(MotorTest, FacingTargetsRampTheirInterest)
{
	CAI_Motor* motor = npc->GetMotor();
	Vector direction;
	EXPECT_EQ(motor->GetFacingDirection(&direction), 0.0f);
	EXPECT_EQ(direction, Vector());

	// Interest 1, no ramp: exactly toward it.
	motor->AddFacingTarget(npc->GetAbsOrigin() + Vector(0, 100, 0), 1.0f, 2.0f);
	EXPECT_FLOAT_EQ(motor->GetFacingDirection(&direction), 1.0f);
	EXPECT_NEAR(direction.y, 1.0f, 1e-5f);

	// A target given no time holds no interest and is gone at the next clean-up.
	motor->AddFacingTarget(npc->GetAbsOrigin() + Vector(100, 0, 0), 1.0f, 0.0f, 0.5f);
	EXPECT_EQ(motor->FacingTargetCount(), 2);
	EXPECT_FLOAT_EQ(motor->GetFacingDirection(&direction), 1.0f);
	EXPECT_EQ(motor->FacingTargetCount(), 1);
	EXPECT_FALSE(std::isnan(direction.x));

	// A ramp of 1 s over 4 s: rises from 0, full in the middle, falls to the end.
	CAI_InterestTarget_t ramped;
	ramped.m_flStartTime = g_engineGlobals->curtime;
	ramped.m_flEndTime = g_engineGlobals->curtime + 4.0f;
	ramped.m_flRamp = 0.25f;
	ramped.m_flInterest = 2.0f;
	struct Step
	{
		float after, low, high;
	};
	const Step steps[] = {{0.0f, 0.0f, 0.01f}, {0.5f, 1.0f, 1.7f}, {2.9f, 1.9f, 2.0f}, {3.5f, 0.9f, 1.1f}, {4.5f, 0.0f, 0.0f}};
	const float start = g_engineGlobals->curtime;
	for (const Step& s : steps)
	{
		g_engineGlobals->curtime = start + s.after;
		const float interest = ramped.Interest();
		EXPECT_GE(interest, s.low) << s.after;
		EXPECT_LE(interest, s.high) << s.after;
	}
	g_engineGlobals->curtime = start;
}

// Turning toward a point turns at once, at the speed asked for (-2 keeps the one set last); setting the ideal
// yaw with noise only sets it. A speed of zero holds the NPC where it faces: nothing works out another one.
TEST_F(MotorTest, TurningTowardAPointTurnsAtOnceAtTheSpeedAsked)
{
	CAI_Motor* motor = npc->GetMotor();
	const Vector north = npc->GetAbsOrigin() + Vector(0, 100, 0);
	QAngle angles(0, 0, 0);
	npc->SetLocalAngles(angles);
	npc->SetLastThink(-1, g_engineGlobals->curtime - 0.1f);

	motor->SetIdealYawToTargetWithNoise(north, 0.0f);
	EXPECT_FLOAT_EQ(motor->GetIdealYaw(), 90.0f);
	EXPECT_FLOAT_EQ(npc->GetLocalAngles().y, 0.0f) << "only the ideal yaw";

	motor->SetYawSpeed(20.0f); // 200 degrees a second
	motor->SetIdealYawToTarget(north);
	const float elapsed = g_engineGlobals->curtime - npc->GetLastThink(); // a tenth of a second, to the tick
	EXPECT_NEAR(npc->GetLocalAngles().y, 200.0f * elapsed, 0.01f) << "the time since it last thought, at the speed kept";

	npc->SetLocalAngles(angles);
	motor->SetIdealYawToTarget(north, 0.0f);
	EXPECT_FLOAT_EQ(motor->GetYawSpeed(), 0.0f);
	EXPECT_FLOAT_EQ(npc->GetLocalAngles().y, 0.0f);
	motor->UpdateYaw(-1.0f);
	EXPECT_FLOAT_EQ(motor->GetYawSpeed(), 0.0f) << "no speed of its own making";
	EXPECT_FLOAT_EQ(npc->GetLocalAngles().y, 0.0f);

	motor->SetIdealYawToTarget(north, -1.0f);
	EXPECT_GT(motor->GetYawSpeed(), 0.0f) << "worked out from the movement sinks";
	EXPECT_GT(npc->GetLocalAngles().y, 0.0f);
}

TEST_F(MotorTest, GoalTolerancesFollowTheHull)
{
	CAI_Navigator* navigator = npc->GetNavigator();
	const float length = AI_HullLength(npc->GetHullType());
	const Vector ahead = npc->GetAbsOrigin() + Vector(200, 0, 0);
	ASSERT_TRUE(navigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, ahead, ACT_WALK, -1.0f)));
	EXPECT_FLOAT_EQ(navigator->GetGoalTolerance(), 2.0f * length) << "a fresh path: twice the hull length";
	navigator->SetGoalTolerance(30.0f);
	ASSERT_TRUE(navigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, ahead, ACT_WALK, -1.0f)));
	EXPECT_FLOAT_EQ(navigator->GetGoalTolerance(), 30.0f) << "-1 keeps what the path has";
	ASSERT_TRUE(navigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, ahead, ACT_WALK, -2.0f)));
	EXPECT_FLOAT_EQ(navigator->GetGoalTolerance(), length);
	qv::LogCapture log;
	ASSERT_TRUE(navigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, ahead, ACT_WALK, 0.05f)));
	EXPECT_FLOAT_EQ(navigator->GetGoalTolerance(), 0.05f);
	EXPECT_FALSE(log.Contains("Suspicious")) << "the NPC's debug message, for a selected NPC only";
	npc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	ASSERT_TRUE(navigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, ahead, ACT_WALK, 0.05f)));
	npc->m_debugOverlays &= ~OVERLAY_NPC_SELECTED_BIT;
	EXPECT_TRUE(log.Contains("Suspicious navigation goal tolerance specified (")) << log.Text();
	EXPECT_FLOAT_EQ(navigator->GetPath()->GetWaypointTolerance(), length * 0.5f);
}

TEST_F(MotorTest, ALocalMoveWithoutSpeedIsIllegalWithoutAProbe)
{
	AILocalMoveGoal_t goal;
	goal.vecTarget = npc->GetAbsOrigin() + Vector(100, 0, 0);
	goal.vecDir = Vector(1, 0, 0);
	goal.flMaxDist = 100.0f;
	goal.flSpeed = 0.0f;
	EXPECT_EQ(npc->GetLocalNavigator()->MoveCalc(&goal), MOVE_STATUS_ILLEGAL);
	EXPECT_FALSE(goal.bHasTraced);

	// With speed, a clear goal is probed once in full and then only over the think for a quarter second.
	goal.flSpeed = 60.0f;
	npc->GetMotor()->SetMoveInterval(0.1f);
	EXPECT_EQ(npc->GetLocalNavigator()->MoveCalc(&goal), MOVE_STATUS_OK);
	EXPECT_TRUE(goal.bHasTraced);
	EXPECT_GT(npc->GetLocalNavigator()->FullDirectTimeout(), g_engineGlobals->curtime);
}

TEST_F(MotorTest, TheShotRegulatorFiresBurstsAndRests)
{
	CAI_ShotRegulator regulator;
	regulator.SetBurstShotCountRange(3, 3);
	regulator.SetRestInterval(1.0f, 1.0f);
	regulator.SetBurstInterval(0.1f, 0.2f);
	regulator.Reset(true);
	EXPECT_TRUE(regulator.ShouldShoot());
	EXPECT_FALSE(regulator.IsInRestInterval());
	const float start = g_engineGlobals->curtime;
	float previous = regulator.NextShotTime();
	for (int shot = 1; shot <= 3; ++shot)
	{
		g_engineGlobals->curtime = regulator.NextShotTime();
		ASSERT_TRUE(regulator.ShouldShoot()) << shot;
		regulator.OnFiredWeapon();
		if (shot < 3)
		{
			EXPECT_FALSE(regulator.IsInRestInterval());
			const float gap = regulator.NextShotTime() - previous;
			EXPECT_GE(gap, 0.1f - 1e-4f) << shot;
			EXPECT_LE(gap, 0.2f + 1e-4f) << shot;
			previous = regulator.NextShotTime();
		}
	}
	EXPECT_TRUE(regulator.IsInRestInterval()) << "a rest after the third shot";
	EXPECT_NEAR(regulator.NextShotTime(), g_engineGlobals->curtime + 1.0f, 1e-4f);
	EXPECT_EQ(regulator.GetBurstShotsRemaining(), 3);
	// An earlier time changes nothing; a later one holds the next shot back.
	const float next = regulator.NextShotTime();
	regulator.FireNoEarlierThan(next - 0.5f);
	EXPECT_EQ(regulator.NextShotTime(), next);
	regulator.FireNoEarlierThan(next + 0.5f);
	EXPECT_EQ(regulator.NextShotTime(), next + 0.5f);
	g_engineGlobals->curtime = start;
}

TEST(AccelDecayTest, MovesTowardTheTargetAndStopsOnIt)
{
	CAI_AccelDecay decay;
	decay.SetParameters(1.0f, 20.0f, 0.3f, 0.5f);
	EXPECT_EQ(decay.Update(5.004f, 5.0f, 0.1f), 5.0f) << "within 0.01 the target itself";
	float value = 0.0f;
	for (int i = 0; i < 200; ++i)
		value = decay.Update(value, 10.0f, 0.1f);
	EXPECT_NEAR(value, 10.0f, 0.011f);
	float previous = value;
	for (int i = 0; i < 5; ++i)
	{
		value = decay.Update(value, 0.0f, 0.1f);
		EXPECT_LT(value, previous) << "heads back down";
		previous = value;
	}
}
