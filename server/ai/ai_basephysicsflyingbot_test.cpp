// The physics-driven flying NPC base: its motion callback, avoidance, tasks and a
// bot held in the air by its controller in the host's physics.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/engine/physics_engine.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_savefile.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basephysicsflyingbot.h"
#include "server/ai/ai_test_util.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"

namespace
{
// A flyer that records where it was told to fly and keeps the clearance it is given.
class CTestFlyingBot : public CAI_BasePhysicsFlyingBot
{
public:
	QV_CLASS(CTestFlyingBot, CAI_BasePhysicsFlyingBot);
	void Spawn() override
	{
		PrecacheModel("models/tests/flyer.mdl");
		SetModel("models/tests/flyer.mdl");
		UTIL_SetSize(this, Vector(-8, -8, -8), Vector(8, 8, 8));
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_STEP);
		SetHealth(10);
		AddFlag(FL_FLY);
		CapabilitiesAdd(bits_CAP_MOVE_FLY);
		InitializeNPC();
	}
	float GetGroundClearance() override { return m_clearance; }
	void MoveToTarget(float interval, const Vector& position) override
	{
		++m_moves;
		m_lastTarget = position;
	}
	float m_clearance = 0.0f;
	int m_moves = 0;
	Vector m_lastTarget;
};
QV_ENTITY_FACTORY(test_flying_bot, CTestFlyingBot);

class FlyingBotTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		AddAITestGameFolder();
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		bot = static_cast<CTestFlyingBot*>(CreateEntityByName("test_flying_bot"));
		bot->SetAbsOrigin(Vector(0, 0, 100));
		bot->KeyValue("targetname", "flyer");
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(bot);
	}
	// One call of the motion callback with the body at rest unless given a velocity.
	simresult_e Step(float dt, Vector* linear, Vector* angular, const Vector& velocity = Vector(0, 0, 0))
	{
		IPhysicsObject* body = bot->VPhysicsGetObject();
		const Vector none(0, 0, 0);
		body->SetVelocity(&velocity, &none);
		return bot->Simulate(bot->GetMotionController(), body, dt, *linear, *angular);
	}
	CTestFlyingBot* bot = nullptr;
};
} // namespace

TEST_F(FlyingBotTest, TheBodyIsAPhysicsObjectOnAController)
{
	ASSERT_NE(bot->VPhysicsGetObject(), nullptr);
	ASSERT_NE(bot->GetMotionController(), nullptr);
	EXPECT_EQ(bot->GetMoveType(), MOVETYPE_VPHYSICS);
	IPhysicsObject* attached = nullptr;
	ASSERT_EQ(bot->GetMotionController()->CountObjects(), 1);
	bot->GetMotionController()->GetObjects(&attached);
	EXPECT_EQ(attached, bot->VPhysicsGetObject());
	bot->m_fHeadYaw = 30.0f;
	EXPECT_EQ(bot->BodyAngles(), QAngle(0, 30, 0)) << "no pitch or roll";
}

TEST_F(FlyingBotTest, SteeringReachesTheWantedMotionWithinAStepAndIsClamped)
{
	struct Case
	{
		Vector wanted, actual;
		float dt;
		Vector linear; // expected
		simresult_e result;
	};
	const Case cases[] = {
		{{0, 0, 5000}, {0, 0, 0}, 0.015f, {0, 0, 3800}, SIM_GLOBAL_ACCELERATION},    // clamped, then lifted
		{{0, 0, 0}, {0, 0, 0}, 0.015f, {0, 0, 800}, SIM_GLOBAL_ACCELERATION},        // hovering still
		{{10, -20, 0}, {0, 0, 0}, 0.1f, {100, -200, 800}, SIM_GLOBAL_ACCELERATION},  // (wanted - actual) / dt
		{{0, 0, 0}, {-5000, 0, 0}, 0.015f, {3000, 0, 800}, SIM_GLOBAL_ACCELERATION}, // braking, clamped
		{{0, 0, 5000}, {0, 0, 0}, 0.0f, {0, 0, 0}, SIM_NOTHING},                     // no time: nothing
		{{0, 0, 5000}, {0, 0, 0}, -0.015f, {0, 0, 0}, SIM_NOTHING},
	};
	for (const Case& c : cases)
	{
		bot->m_vCurrentVelocity = c.wanted;
		Vector linear, angular;
		EXPECT_EQ(Step(c.dt, &linear, &angular, c.actual), c.result) << c.dt;
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(linear[i], c.linear[i], 0.5f) << "axis " << i << " dt " << c.dt;
		EXPECT_TRUE(std::isfinite(angular.x) && std::isfinite(angular.y) && std::isfinite(angular.z));
	}

	// The yaw turns toward the wanted head yaw within the step; banking likewise.
	bot->m_vCurrentVelocity.Init(0, 0, 0);
	bot->m_fHeadYaw = 10.0f;
	bot->m_vCurrentBanking.Init(5, 0, -4);
	Vector linear, angular;
	Step(0.1f, &linear, &angular);
	EXPECT_NEAR(angular.z, 100.0f, 0.5f);
	EXPECT_NEAR(angular.y, 50.0f, 0.5f) << "pitch";
	EXPECT_NEAR(angular.x, -40.0f, 0.5f) << "roll";
}

TEST_F(FlyingBotTest, AvoidanceKeepsTheGroundClearanceAndTurnsFromWalls)
{
	struct Case
	{
		float clearance;
		float height; // of the bot's origin above the floor (its box reaches 8 down)
		float expectedUp;
	};
	const Case cases[] = {
		{100.0f, 20.0f, 250.0f}, // the floor at 20 % of the clearance
		{100.0f, 9.0f, 500.0f},  // closer than 10 %: the push stops growing
		{100.0f, 150.0f, 0.0f},  // out of reach
		{0.0f, 9.0f, 0.0f},      // the base keeps no clearance
	};
	bot->m_vCurrentVelocity.Init(0, 0, 0);
	for (const Case& c : cases)
	{
		bot->m_clearance = c.clearance;
		bot->SetAbsOrigin(Vector(0, 0, c.height));
		const Vector push = bot->ComputeAvoidanceVelocity(0.1f);
		EXPECT_NEAR(push.z, c.expectedUp, 1.0f) << c.clearance << " at " << c.height;
		EXPECT_EQ(push.x, 0.0f);
	}

	// Flying at a wall: half its normal, scaled by the speed.
	TestHost().EngineTrace().AddWorldBox(Vector(40, -64, 0), Vector(60, 64, 200), 1);
	bot->SetAbsOrigin(Vector(0, 0, 100));
	bot->m_vCurrentVelocity.Init(400, 0, 0);
	const Vector away = bot->ComputeAvoidanceVelocity(0.1f);
	EXPECT_NEAR(away.x, -200.0f, 1.0f);
}

TEST_F(FlyingBotTest, FlyingTasks)
{
	auto start = [this](int taskId, float data = 0.0f)
	{
		ScheduleTask task;
		task.iTask = taskId;
		task.flTaskData = data;
		bot->StartTask(&task);
	};
	start(TASK_FACE_ENEMY);
	EXPECT_TRUE(bot->TaskIsComplete()) << "without even an enemy";

	start(TASK_SCRIPT_WALK_TO_TARGET);
	EXPECT_EQ(bot->ScheduleState().taskFailureCode, FAIL_NO_TARGET);

	start(TASK_RUN_PATH);
	EXPECT_TRUE(bot->TaskIsComplete());
}

TEST_F(FlyingBotTest, TheControllerHoldsTheBotInTheAir)
{
	const float startHeight = bot->GetAbsOrigin().z;
	RunTicks(66);
	EXPECT_NEAR(bot->GetAbsOrigin().z, startHeight, 16.0f) << "a second later it still hovers";

	bot->m_vCurrentVelocity.Init(100, 0, 0);
	RunTicks(33);
	EXPECT_GT(bot->GetAbsOrigin().x, 30.0f) << "and flies where it is told";

	const float height = bot->GetAbsOrigin().z;
	bot->GetMotionController()->DetachObject(bot->VPhysicsGetObject());
	RunTicks(20);
	EXPECT_LT(bot->GetAbsOrigin().z, height - 20.0f) << "let go, it falls";
}

TEST_F(FlyingBotTest, ASavedGameBringsBackTheWishesAndAControllerHoldingTheBody)
{
	bot->m_vCurrentVelocity.Init(0, 30, 0);
	bot->m_vCurrentBanking.Init(5, 0, -5);
	bot->m_fHeadYaw = 45.0f;
	bot->m_vLastPatrolDir.Init(0, 1, 0);
	HostSaveFile save;
	ASSERT_TRUE(TestHost().CaptureSave(save)) << TestHost().LastError();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().LoadGameFrom(WriteHostSaveFile(save), "test")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	auto* restored = dynamic_cast<CTestFlyingBot*>(gEntList.FindEntityByName(nullptr, "flyer"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->m_vCurrentVelocity, Vector(0, 30, 0));
	EXPECT_EQ(restored->m_vCurrentBanking, Vector(5, 0, -5));
	EXPECT_EQ(restored->m_fHeadYaw, 45.0f);
	EXPECT_EQ(restored->m_vLastPatrolDir, Vector(0, 1, 0));
	ASSERT_NE(restored->VPhysicsGetObject(), nullptr);
	ASSERT_NE(restored->GetMotionController(), nullptr);
	IPhysicsObject* attached = nullptr;
	ASSERT_EQ(restored->GetMotionController()->CountObjects(), 1);
	restored->GetMotionController()->GetObjects(&attached);
	EXPECT_EQ(attached, restored->VPhysicsGetObject());

	restored->m_vCurrentVelocity.Init(0, 0, 0);
	const float height = restored->GetAbsOrigin().z;
	RunTicks(33);
	EXPECT_NEAR(restored->GetAbsOrigin().z, height, 16.0f) << "still held up";
}

// The navigator judges the flight: the goal counts as reached within its own tolerance, never less than 12
// units, whatever tolerance the flying class passes for its waypoints.
TEST_F(FlyingBotTest, TheFlightPathFliesWaypointByWaypointAndEndsAtTheGoal)
{
	const unsigned int mask = 0x202402B;
	EXPECT_LT(bot->AdvanceFlightPath(0.1f, nullptr, mask, 0, 64.0f), 0) << "no route, nothing to fly to";
	EXPECT_EQ(bot->m_moves, 0);

	const Vector goal(300, 0, 100);
	ASSERT_TRUE(bot->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, goal, -1, 1.0f)));
	EXPECT_EQ(bot->AdvanceFlightPath(0.1f, nullptr, mask, 0, 64.0f), 0);
	EXPECT_EQ(bot->m_moves, 1);
	EXPECT_TRUE((bot->m_lastTarget - goal).Length() < 1.0f) << "toward the only waypoint, the goal";

	const Vector near = goal - Vector(40, 0, 0);
	bot->Teleport(&near, nullptr, nullptr);
	EXPECT_EQ(bot->AdvanceFlightPath(0.1f, nullptr, mask, 0, 64.0f), 0) << "40 units is not within 12";
	EXPECT_EQ(bot->m_moves, 2);
	const Vector arrived = goal - Vector(10, 0, 0);
	bot->Teleport(&arrived, nullptr, nullptr);
	EXPECT_EQ(bot->AdvanceFlightPath(0.1f, nullptr, mask, 0, 64.0f), 2);
	EXPECT_EQ(bot->m_moves, 2) << "no more flying";
	EXPECT_FALSE(bot->GetNavigator()->IsGoalActive());
}
