// Steering round what blocks a straight move: the plane solver's answers for a
// walker on open ground beside walls and other walkers, the local navigator's
// probes, their reuse, the stopping cut and the facing limit, and how the motor
// reports a move and steps up.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "platform/host/host_console.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_planesolver.h"
#include "server/ai_navigation/nav_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "shared/animation/activities.h"
#include "shared/physics/entity_links.h"

QV_ENTITY_FACTORY(test_steer_walker, CNavTestNPC);

namespace
{
// Open ground of the test's own, away from the office the level brings.
const Vector kSpot(3000, 0, 0);

class SteeringTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
		TestHost().EngineTrace().AddWorldBox(Vector(2000, -1000, -16), Vector(4000, 1000, 0), 1);
		walker = Walker(kSpot);
		RunTicks(2);
		walker->GetMotor()->SetMoveInterval(0.1f);
	}
	void TearDown() override
	{
		CAI_BaseNPC::m_nDebugBits = 0;
		EntityLevelTest::TearDown();
	}
	static CAI_BaseNPC* Walker(const Vector& at)
	{
		auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("test_steer_walker"));
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->SetAbsOrigin(at);
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		return npc;
	}
	// A wall of the world from mins to maxs, relative to the walker's spot.
	static void Wall(const Vector& mins, const Vector& maxs)
	{
		TestHost().EngineTrace().AddWorldBox(kSpot + mins, kSpot + maxs, 1);
	}
	// A walk of 100 units a second toward a target 400 units along yaw.
	AILocalMoveGoal_t Goal(float yaw, float speed = 100.0f) const
	{
		const float radians = yaw * 0.017453292f;
		AILocalMoveGoal_t goal;
		goal.vecDir = Vector(std::cos(radians), std::sin(radians), 0.0f);
		goal.vecFacing = goal.vecDir;
		goal.vecTarget = walker->GetAbsOrigin() + goal.vecDir * 400.0f;
		goal.flSpeed = speed;
		goal.flMaxDist = 400.0f;
		goal.flCurExpectedDist = speed * 0.1f;
		return goal;
	}
	CAI_SteerSolver* Solver() const { return walker->GetLocalNavigator()->GetSteerSolver(); }
	static float YawOf(const Vector& v) { return std::atan2(v.y, v.x) * 57.29578f; }

	CAI_BaseNPC* walker = nullptr;
};
} // namespace

TEST_F(SteeringTest, AWallAheadTurnsTheWalkerAsideAndAStillGoalIsNotProbed)
{
	Wall(Vector(40, -200, 0), Vector(60, 200, 100));
	AILocalMoveGoal_t goal = Goal(0.0f);
	Vector answer;
	ASSERT_TRUE(Solver()->Solve(goal, 20.0f, &answer));
	EXPECT_GT(std::fabs(YawOf(answer)), 45.0f) << "round the wall, not into it";
	EXPECT_LT(std::fabs(YawOf(answer)), 135.0f) << "and not back the way it came";
	const int suggestions = Solver()->MoveSolver().NumRegulations();
	EXPECT_GT(suggestions, 0);

	// No speed: no answer, and the fan is not probed again (its suggestions stay as they were).
	goal.flSpeed = 0.0f;
	EXPECT_FALSE(Solver()->Solve(goal, 20.0f, &answer));
	EXPECT_EQ(Solver()->MoveSolver().NumRegulations(), suggestions);
}

TEST_F(SteeringTest, TheSteeringDisplayDrawsWhatIsAvoidedAndBothDirections)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	Wall(Vector(40, -200, 0), Vector(60, 200, 100));
	std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
	auto count = [&](const std::string& head, const std::string& tail) {
		int n = 0;
		for (const std::string& line : log)
			n += line.compare(0, head.size(), head) == 0 && line.find(tail) != std::string::npos;
		return n;
	};
	Vector answer;
	log.clear();
	ASSERT_TRUE(Solver()->Solve(Goal(0.0f), 20.0f, &answer));
	EXPECT_EQ(count("triangle", ""), 0) << "nothing drawn unless asked";
	EXPECT_EQ(count("line", ""), 0);

	HostConsole().AddText("npc_steering_all\n");
	HostConsole().Execute();
	ASSERT_TRUE(walker->m_debugOverlays & 0x4000000);
	Solver()->Reset();
	log.clear();
	ASSERT_TRUE(Solver()->Solve(Goal(0.0f), 20.0f, &answer));
	EXPECT_GE(count("triangle", "rgba 255 0 0 48 depth 0.1"), 2) << "each avoided arc as two red fans";
	EXPECT_EQ(count("line", "rgb 255 255 255 depth 0.1"), 1) << "the goal's way";
	EXPECT_EQ(count("line", "rgb 255 255 0 depth 0.1"), 1) << "the way chosen";
}

TEST_F(SteeringTest, ATargetNotClosedOnFor0_75SecondsGetsNoAnswerUntilItChanges)
{
	Wall(Vector(40, -200, 0), Vector(60, 200, 100));
	const AILocalMoveGoal_t goal = Goal(0.0f);
	Vector answer;
	ASSERT_TRUE(Solver()->Solve(goal, 20.0f, &answer));
	RunTicks(static_cast<int>(0.5f / g_engineGlobals->interval_per_tick));
	EXPECT_TRUE(Solver()->Solve(goal, 20.0f, &answer)) << "half a second without progress is still patience";
	RunTicks(static_cast<int>(0.4f / g_engineGlobals->interval_per_tick));
	EXPECT_FALSE(Solver()->Solve(goal, 20.0f, &answer));
	EXPECT_TRUE(Solver()->IsStalled());
	EXPECT_FALSE(Solver()->Solve(goal, 20.0f, &answer)) << "stalled stays stalled for that target";

	AILocalMoveGoal_t other = goal;
	other.vecTarget += Vector(0, 50, 0);
	EXPECT_TRUE(Solver()->Solve(other, 20.0f, &answer)) << "a new target is tried afresh";
	EXPECT_FALSE(Solver()->IsStalled());
}

TEST_F(SteeringTest, WhatBlocksCountsByWhoItIsAndWhereItGoes)
{
	// A crate in the way: avoided, unless it is what the walker walks to.
	CBaseEntity* crate = CreateTestEntity();
	crate->SetSolid(SHAPE_BBOX);
	UTIL_SetSize(crate, Vector(-10, -60, 0), Vector(10, 60, 60));
	UTIL_SetOrigin(crate, kSpot + Vector(50, 0, 0));
	AILocalMoveGoal_t goal = Goal(0.0f);
	Vector answer;
	ASSERT_TRUE(Solver()->Solve(goal, 20.0f, &answer));
	EXPECT_GT(std::fabs(YawOf(answer)), 20.0f) << "a crate in the way is steered round";

	walker->GetLocalNavigator()->ResetMoveCalculations();
	goal.pMoveTarget = crate;
	ASSERT_TRUE(Solver()->Solve(goal, 20.0f, &answer));
	EXPECT_NEAR(YawOf(answer), 0.0f, 1.5f) << "the move target weighs nothing: straight on to it";
	UTIL_Remove(crate);
	RunTicks(1);

	// Another walker ahead: avoided while it stands, not while it walks the same way as fast.
	CAI_BaseNPC* ahead = Walker(kSpot + Vector(60, 0, 0));
	RunTicks(2);
	walker->GetMotor()->SetMoveInterval(0.1f);
	const struct
	{
		Vector velocity;
		bool avoided;
	} cases[] = {{Vector(0, 0, 0), true}, {Vector(100, 0, 0), false}};
	for (const auto& c : cases)
	{
		walker->GetLocalNavigator()->ResetMoveCalculations();
		walker->GetMotor()->SetMoveVel(Vector(100, 0, 0));
		ahead->GetMotor()->SetMoveVel(c.velocity);
		goal = Goal(0.0f);
		ASSERT_TRUE(Solver()->Solve(goal, 20.0f, &answer)) << c.velocity.x;
		if (c.avoided)
			EXPECT_GT(std::fabs(YawOf(answer)), 10.0f) << "a standing walker is stepped round";
		else
			EXPECT_NEAR(YawOf(answer), 0.0f, 1.5f) << "one going the same way is followed";
	}
}

TEST_F(SteeringTest, AWalkerBoxedInOnEverySideFindsNoWay)
{
	Wall(Vector(21, -60, 0), Vector(40, 60, 100));
	Wall(Vector(-40, -60, 0), Vector(-21, 60, 100));
	Wall(Vector(-40, 21, 0), Vector(40, 40, 100));
	Wall(Vector(-40, -40, 0), Vector(40, -21, 100));
	Vector answer;
	EXPECT_FALSE(Solver()->Solve(Goal(0.0f), 20.0f, &answer));
	// Every probe of the fan blocked (three arcs each) and the back arc closed.
	EXPECT_GE(Solver()->MoveSolver().NumRegulations(), 5 * 3 + 1);
}

TEST_F(SteeringTest, AnAnswerAlmostOppositeTheLastForTheSameTargetIsRefused)
{
	Wall(Vector(40, -200, 0), Vector(60, 200, 100));
	AILocalMoveGoal_t goal = Goal(0.0f);
	Vector answer;
	ASSERT_TRUE(Solver()->Solve(goal, 20.0f, &answer));
	const float first = Solver()->SolvedYaw();

	// The same target, now asked for the way straight back from the last answer, with nothing guarding
	// against the reversal in the move solver itself (no clear distance at all).
	const float back = first + 180.0f;
	goal.vecDir = Vector(std::cos(back * 0.017453292f), std::sin(back * 0.017453292f), 0.0f);
	EXPECT_FALSE(Solver()->Solve(goal, 0.0f, &answer));

	// Asked for a new target, the same way is fine.
	goal.vecTarget += Vector(0, 10, 0);
	ASSERT_TRUE(Solver()->Solve(goal, 0.0f, &answer));
	EXPECT_NEAR(std::fabs(AngleDifference(YawOf(answer), first)), 180.0f, 30.0f);
}

namespace
{
// The local navigator's probe lines and messages for the selected walker.
class LocalNavigatorTest : public SteeringTest
{
protected:
	void SetUp() override
	{
		SteeringTest::SetUp();
		// Moving at 100 units a second: each think's own move is 5 units.
		walker->GetMotor()->SetMoveVel(Vector(100, 0, 0));
	}
	int Calc(AILocalMoveGoal_t* goal)
	{
		TestHost().DebugOverlay().m_log.clear();
		qv::LogCapture log;
		const int status = walker->GetLocalNavigator()->MoveCalc(goal);
		messages = log.Text();
		return status;
	}
	// The debug lines drawn in the colour given ("rgb R G B").
	static int Lines(const char* colour)
	{
		int count = 0;
		for (const std::string& line : TestHost().DebugOverlay().m_log)
			count += line.rfind("line ", 0) == 0 && line.find(colour) != std::string::npos;
		return count;
	}
	std::string messages;
};
} // namespace

TEST_F(LocalNavigatorTest, TheDirectProbesAreDrawnAndSaidForTheSelectedWalker)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	ConVarValue probes("ai_debug_directnavprobe", "1");
	ConVarValue noSteer("ai_no_steer", "1");
	DeveloperLevel developer(1);
	walker->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;

	AILocalMoveGoal_t goal = Goal(0.0f);
	EXPECT_EQ(Calc(&goal), MOVE_STATUS_OK);
	EXPECT_NE(messages.find("No obstruction\n"), std::string::npos) << messages;
	EXPECT_EQ(Lines("rgb 0 255 0"), 2) << "the think's probe and the full one, both clear";

	// Within a quarter second the same goal is probed over the think only...
	goal = Goal(0.0f);
	Calc(&goal);
	EXPECT_NE(messages.find("No obstruction (Near probe only)\n"), std::string::npos) << messages;
	EXPECT_EQ(Lines("rgb 0 255 0"), 1);
	// ...but a target moved by more than 0.1 cancels the reuse and the full probe runs again.
	goal = Goal(0.0f);
	goal.vecTarget.y += 0.2f;
	Calc(&goal);
	EXPECT_EQ(messages.find("(Near probe only)"), std::string::npos) << messages;
	EXPECT_EQ(Lines("rgb 0 255 0"), 2);

	// A wall 24 units ahead of the walker's front: the full probe is blocked there.
	walker->GetLocalNavigator()->ResetMoveCalculations();
	Wall(Vector(40, -200, 0), Vector(60, 200, 100));
	goal = Goal(0.0f);
	Calc(&goal);
	EXPECT_NE(messages.find("Obstruction "), std::string::npos) << messages;
	EXPECT_EQ(Lines("rgb 255 0 0"), 1) << "the full probe, red";
	EXPECT_EQ(Lines("rgb 0 255 0"), 1) << "the think's own probe is clear";

	// Not selected: nothing drawn, nothing said.
	walker->m_debugOverlays &= ~OVERLAY_NPC_SELECTED_BIT;
	goal = Goal(0.0f);
	Calc(&goal);
	EXPECT_EQ(messages.find("bstruction"), std::string::npos) << messages;
	EXPECT_TRUE(TestHost().DebugOverlay().m_log.empty());
}

TEST_F(LocalNavigatorTest, ACloseObstructionIsMarkedAndStopsTheWalkShortOfIt)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	ConVarValue probes("ai_debug_directnavprobe", "1");
	ConVarValue noSteer("ai_no_steer", "1");
	DeveloperLevel developer(1);
	walker->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	// 3 units in front of the walker's box: inside even this think's own move.
	Wall(Vector(19, -200, 0), Vector(40, 200, 100));
	AILocalMoveGoal_t goal = Goal(0.0f);
	EXPECT_EQ(Calc(&goal), MOVE_STATUS_OK);
	EXPECT_NE(messages.find("Close obstruction "), std::string::npos) << messages;
	EXPECT_EQ(Lines("rgb 255 0 0"), 1);
	EXPECT_EQ(Lines("rgb 255 0 255"), 1) << "a line to what is in the way";
	EXPECT_NEAR(goal.flMaxDist, 3.0f, 0.5f) << "cut to the clear distance: less than it needs to stop";
	EXPECT_EQ(goal.vecDir, Vector(1, 0, 0)) << "no steering";
}

TEST_F(LocalNavigatorTest, SteeringIsOffOnlyWhenAsked)
{
	Wall(Vector(40, -200, 0), Vector(60, 200, 100));
	// With steering the goal turns aside; without, it keeps its way.
	for (const char* off : {"1", "0"})
	{
		ConVarValue noSteer("ai_no_steer", off);
		walker->GetLocalNavigator()->ResetMoveCalculations();
		AILocalMoveGoal_t goal = Goal(0.0f);
		EXPECT_EQ(Calc(&goal), MOVE_STATUS_OK) << off;
		if (*off == '1')
			EXPECT_EQ(goal.vecDir, Vector(1, 0, 0));
		else
			EXPECT_GT(std::fabs(YawOf(goal.vecDir)), 20.0f);
	}
}

TEST_F(LocalNavigatorTest, AFacingFarFromTheWalkersOwnTurnsOnlySoFarInOneThink)
{
	const struct
	{
		float facing, expected;
	} cases[] = {
		{10.0f, 10.0f}, // within 15 degrees: as asked
		{90.0f, 36.0f}, // 4 x 90 degrees a second for a tenth of a second
		{-60.0f, -24.0f},
	};
	for (const auto& c : cases)
	{
		walker->GetLocalNavigator()->ResetMoveCalculations();
		AILocalMoveGoal_t goal = Goal(0.0f);
		const float radians = c.facing * 0.017453292f;
		goal.vecFacing = Vector(std::cos(radians), std::sin(radians), 0.0f);
		EXPECT_EQ(Calc(&goal), MOVE_STATUS_OK);
		EXPECT_NEAR(YawOf(goal.vecFacing), c.expected, 0.1f) << c.facing;
	}
}

TEST_F(SteeringTest, AGroundMoveReportsHowItEndedAndWhatIsLeftOfTheInterval)
{
	CAI_Motor* motor = walker->GetMotor();
	enum Blocker
	{
		NOTHING,
		WALL
	};
	const struct
	{
		Blocker blocker;
		unsigned int flags;
		int status;
		bool intervalLeft;
	} cases[] = {
		{NOTHING, 0, MOVE_STATUS_OK, true},
		{NOTHING, MOVE_GOAL_CONSUME_INTERVAL, MOVE_STATUS_OK, false},
		{WALL, 0, MOVE_STATUS_BLOCKED_WORLD, false},
	};
	for (const auto& c : cases)
	{
		const int which = static_cast<int>(&c - cases);
		const Vector start = kSpot + Vector(0, -300.0f + 100.0f * which, 0);
		UTIL_SetOrigin(walker, start);
		if (c.blocker == WALL)
			Wall(start - kSpot + Vector(16.5f, -40, 0), start - kSpot + Vector(40, 40, 100));
		motor->SetMoveInterval(0.1f);
		motor->SetMoveVel(Vector(100, 0, 0));
		const float step = motor->CalcIntervalMove();
		ASSERT_GT(step, 1.0f);
		AILocalMoveGoal_t goal = Goal(0.0f);
		goal.flMaxDist = step * 0.5f;
		goal.flags = c.flags;
		EXPECT_EQ(motor->MoveExecute(goal), c.status) << which;
		if (c.intervalLeft)
		{
			EXPECT_NEAR(motor->GetMoveInterval(), 0.05f, 1e-4f) << "the half not needed to reach the waypoint";
			EXPECT_NEAR((walker->GetAbsOrigin() - start).Length(), step * 0.5f, 0.01f) << "exactly at the waypoint";
		}
		else
		{
			EXPECT_EQ(motor->GetMoveInterval(), 0.0f) << which;
		}
	}
}

TEST_F(SteeringTest, AStepUpLiftsThePhysicsShadowAndALandingRefreshesTheSmoothing)
{
	IPhysicsObject* shadow = walker->VPhysicsGetObject();
	ASSERT_NE(shadow, nullptr);
	Vector before;
	QAngle angles;
	shadow->UpdateShadow(walker->GetAbsOrigin(), QAngle(0, 0, 0), false, 0.0f);
	ASSERT_TRUE(shadow->GetShadowPosition(&before, &angles));
	Wall(Vector(17, -40, 0), Vector(200, 40, 10));
	CAI_Motor* motor = walker->GetMotor();
	AIMoveTrace_t trace;
	motor->MoveGroundStep(walker->GetAbsOrigin() + Vector(8, 0, 0), nullptr, -1.0f, true, false, &trace);
	ASSERT_GT(trace.flStepUpDistance, 0.1f);
	Vector after;
	shadow->GetShadowPosition(&after, &angles);
	EXPECT_NEAR(after.z - before.z, trace.flStepUpDistance, 0.01f) << "lifted by the step at once";

	// A jump that glides to its end: the clients' smoothing starts again from where it landed.
	StepSimulationData* step = walker->GetStepSimulationData();
	ASSERT_NE(step, nullptr) << "the walker's moves are smoothed";
	step->m_Discontinuity.nTickCount = -1;
	walker->SetActivity(ACT_GLIDE);
	motor->MoveJumpStop();
	EXPECT_EQ(step->m_Discontinuity.nTickCount, g_engineGlobals->tickcount);
	EXPECT_EQ(step->m_Discontinuity.vecOrigin, walker->GetAbsOrigin());
}
