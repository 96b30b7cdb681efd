// The base tasks one at a time: what each asks of the navigator and the motor,
// and how it ends when no route, enemy, sound or hint is there.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/entry/gamestringpool.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/soundent.h"
#include "server/effects/soundent.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/scenes/scenes_test_util.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Runs one task at a time outside any schedule.
class CTaskNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CTaskNPC, CAI_BaseNPC);
	void Spawn() override
	{
		Precache();
		SetModel("models/npc_sample.mdl");
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_STEP);
		InitializeNPC();
		// With no think the AI does not pick schedules between the test's calls, so what a test
		// sees comes from the task it started. Tests that need time to pass set RunThink
		// themselves.
		SetThink(nullptr);
	}
	void Precache() override
	{
		BaseClass::Precache();
		PrecacheModel("models/npc_sample.mdl");
	}
	void Start(int task, float argument = 0.0f)
	{
		// A fresh schedule state wipes the failure code, failure text and interrupt count of the
		// task before, and the failed condition is cleared for the same reason. One NPC can thus
		// go through a table of tasks in a single test. What lives outside that state, such as the
		// navigator's goal, the target or the save position, carries over and is reset by the
		// tests that care.
		m_ScheduleState = AIScheduleState_t();
		m_ScheduleState.fTaskStatus = TASKSTATUS_RUN_MOVE_AND_TASK;
		ClearCondition(COND_TASK_FAILED);
		// Kept in a member so that Run hands RunTask the same task and argument that were started.
		m_task = {task, argument};
		StartTask(&m_task);
	}
	void Run() { RunTask(&m_task); }
	// The current task as if it had been started that long ago.
	void StartedAgo(float seconds) { m_ScheduleState.timeCurTaskStarted = g_engineGlobals->curtime - seconds; }
	// Runs the task from the NPC's own think, ten times a second, as the AI would.
	void RunThink()
	{
		// Thinks are one-shot, so the next one is booked on each call; without that the task would
		// run once and stop.
		Run();
		SetNextThink(g_engineGlobals->curtime + 0.1f);
	}
	bool Failed() const { return HasCondition(COND_TASK_FAILED); }
	// Stands in for an animation playing to its end, which RunTask's attack and sequence cases
	// wait for.
	void EndSequence() { m_bSequenceFinished = true; }
	int FailCode() const { return m_ScheduleState.taskFailureCode; }
	std::string FailText() const { return m_ScheduleState.taskFailureText ? m_ScheduleState.taskFailureText : ""; }
	int InterruptPass() const { return m_ScheduleState.iTaskInterrupt; }
	int Memory() const { return m_afMemory; }
	// Hears combat and smells carcasses.
	int GetSoundInterests() override { return soundInterests; }
	// Lateral cover where the test puts it, noting what it was asked; else the NPC's own search.
	bool FindLateralCover(const Vector& threatEyePos, float minDistance, Vector* result) override
	{
		// Noted before the decision, so a test can read what was asked even when cover is refused.
		lateralAskedFrom = threatEyePos;
		lateralMinDistance = minDistance;
		if (!hasLateralCover)
			return !refuseLateralCover && BaseClass::FindLateralCover(threatEyePos, minDistance, result);
		*result = lateralCover;
		return true;
	}
	int soundInterests = 0x2017;
	Vector& SavePosition() { return m_vSavePosition; }
	bool hasLateralCover = false;
	// The office's own walls hide some spots: a test that wants no cover at all says so.
	bool refuseLateralCover = false;
	Vector lateralCover;
	Vector lateralAskedFrom;
	float lateralMinDistance = -1.0f;
	// Holds the started task between Start and Run.
	ScheduleTask m_task = {0, 0.0f};
};
} // namespace
// Registers the class under the name the fixture and the tests pass to CreateEntityByName; their
// static_cast to CTaskNPC relies on it.
QV_ENTITY_FACTORY(test_task_npc, CTaskNPC);

namespace
{
// Gives each test a spawned NPC on the test level with no enemy, target, hint or route of its own.
// Tests add what their task needs.
class TaskTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// Takes in the messages about models precached after the level has loaded, for the length
		// of SetUp only.
		qv::LogCapture lateModelPrecache;
		npc = static_cast<CTaskNPC*>(CreateEntityByName("test_task_npc"));
		npc->KeyValue("targetname", "tasker");
		DispatchSpawn(npc);
	}
	void TearDown() override
	{
		// One test raises the client count to 2. Putting it back here covers a test that ends
		// before its own reset.
		g_engineGlobals->maxClients = 1;
		EntityLevelTest::TearDown();
	}
	CTaskNPC* npc = nullptr;
};
} // namespace

// The tasks are started but not run, so each failure has to come from the start. A row with a text
// checks the text as well as the custom code.
TEST_F(TaskTest, TasksWithNothingToWorkOnFailWithTheirCodes)
{
	struct
	{
		int task;
		float argument;
		int code; // FAIL_CUSTOM_TEXT: failed with the text
		const char* text;
	} cases[] = {
		{TASK_FACE_PATH, 0, FAIL_NO_ROUTE, nullptr},
		{TASK_STORE_ENEMY_POSITION_IN_SAVEPOSITION, 0, FAIL_NO_ENEMY, nullptr},
		{TASK_STORE_BESTSOUND_IN_SAVEPOSITION, 0, FAIL_CUSTOM_TEXT, "No Sound!"},
		{TASK_FACE_TARGET, 0, FAIL_NO_TARGET, nullptr},
		{TASK_SET_GOAL, 0 /* ENEMY */, FAIL_NO_ENEMY, nullptr},
		{TASK_SET_GOAL, 1 /* TARGET */, FAIL_NO_TARGET, nullptr},
		{TASK_GET_PATH_TO_ENEMY, 0, FAIL_NO_ENEMY, nullptr},
		{TASK_GET_CHASE_PATH_TO_ENEMY, 300, FAIL_NO_ROUTE, nullptr},
		{TASK_GET_PATH_TO_ENEMY_LOS, 0, FAIL_NO_ENEMY, nullptr},
		{TASK_GET_PATH_TO_TARGET, 0, FAIL_NO_TARGET, nullptr},
		{TASK_GET_PATH_TO_HINTNODE, 0, FAIL_NO_HINT_NODE, nullptr},
		{TASK_GET_PATH_TO_RANDOM_NODE, 200, FAIL_NO_REACHABLE_NODE, nullptr},
		{TASK_GET_PATH_TO_BESTSOUND, 0, FAIL_NO_SOUND, nullptr},
		{TASK_GET_PATH_TO_BESTSCENT, 0, FAIL_NO_SCENT, nullptr},
		{TASK_FIND_COVER_FROM_ENEMY, 0, FAIL_NO_COVER, nullptr},
		{TASK_FIND_BACKAWAY_FROM_SAVEPOSITION, 0, FAIL_NO_ENEMY, nullptr},
		{TASK_FIND_HINTNODE, 0, FAIL_NO_HINT_NODE, nullptr},
		{TASK_WEAPON_FIND, 0, FAIL_ITEM_NO_FIND, nullptr},
		{TASK_WEAPON_PICKUP, 0, FAIL_CUSTOM_TEXT, "Weapon went away!\n"},
		{TASK_WAIT_FOR_SCRIPT, 0, FAIL_SCHEDULE_NOT_FOUND, nullptr},
		{TASK_GET_PATH_TO_GOAL, 1 /* LOS */, FAIL_NO_SHOOT, nullptr},
		{TASK_GET_PATH_TO_GOAL, 2 /* COVER */, FAIL_NO_ROUTE, nullptr},
	};
	qv::LogCapture log;
	// Level 2 is needed because the missing-route message is a DevWarning of that level.
	DeveloperLevel developer(2);
	for (const auto& c : cases)
	{
		npc->Start(c.task, c.argument);
		const std::string what = npc->TaskName(c.task);
		EXPECT_TRUE(npc->Failed()) << what;
		EXPECT_EQ(npc->FailCode(), c.code) << what;
		if (c.text)
		{
			EXPECT_EQ(npc->FailText(), c.text) << what;
		}
	}
	EXPECT_TRUE(log.Contains("No route to face!\n"));
	EXPECT_TRUE(log.Contains("Scripted sequence destroyed while in use\n"));
}

TEST_F(TaskTest, AFailedRouteToTheEnemyMarksItUnreachableForThreeSeconds)
{
	CBaseEntity* enemy = CreateEntityByName("info_target");
	DispatchSpawn(enemy);
	// No floor or nodes were added for this NPC, so the enemy is known and placed but no route to
	// it can be built.
	enemy->SetAbsOrigin(Vector(300, 0, 0));
	npc->SetEnemy(enemy);
	qv::LogCapture log;
	DeveloperLevel developer(2);
	npc->Start(TASK_GET_PATH_TO_ENEMY);
	EXPECT_EQ(npc->FailCode(), FAIL_NO_ROUTE);
	EXPECT_TRUE(log.Contains("GetPathToEnemy failed!!\n"));
	EXPECT_TRUE(npc->IsUnreachable(enemy));
	// The cast drops a fraction of a tick; the extra 0.1 second keeps the wait past the
	// three-second mark all the same.
	TestHost().RunTicks(static_cast<int>(3.1f / g_engineGlobals->interval_per_tick));
	EXPECT_FALSE(npc->IsUnreachable(enemy)) << "forgotten after three seconds";
}

// The motor's ideal yaw is 100, so the first direction asked for is its opposite, 280. The first
// two runs leave the interrupt count at 1 and 2, and the third gives up. The four requests are
// those of the start and the three runs together.
TEST_F(TaskTest, MoveAwayTriesItsYawsPassByPass)
{
	npc->GetMotor()->SetIdealYaw(100.0f);
	// Drops requests recorded earlier, so that index 0 is this task's first.
	npc->GetNavigator()->ClearVectorGoalRequests();
	npc->Start(TASK_MOVE_AWAY_PATH, 120.0f);
	npc->Run();
	EXPECT_EQ(npc->InterruptPass(), 1);
	npc->Run();
	EXPECT_EQ(npc->InterruptPass(), 2);
	npc->Run();
	EXPECT_EQ(npc->FailCode(), FAIL_NO_ROUTE) << "no cover either";
	const auto& asked = npc->GetNavigator()->VectorGoalRequests();
	ASSERT_EQ(asked.size(), 4u);
	const float yaws[] = {280.0f, 191.0f, 11.0f, 270.0f};
	const float tolerances[] = {36.0f, 24.0f, 24.0f, 6.0f};
	const bool flags[] = {true, true, true, false};
	for (size_t i = 0; i < 4; ++i)
	{
		const float yaw = UTIL_VecToYaw(asked[i].direction);
		// Brings the measured yaw into 0 to 360 before comparing: -80 is the same direction as
		// 280.
		EXPECT_NEAR(std::fmod(yaw + 360.0f, 360.0f), yaws[i], 0.01f) << i;
		EXPECT_EQ(asked[i].distance, 120.0f) << i;
		EXPECT_EQ(asked[i].minTolerance, tolerances[i]) << i;
		EXPECT_EQ(asked[i].fromCurrentGoal, flags[i]) << i;
	}
}

TEST_F(TaskTest, StartOnlyTasksSetWhatTheyNameAndComplete)
{
	// The memory bit is the highest of 32. As a power of two it survives the trip through the
	// float argument exactly, and the check reads it as unsigned because the stored int is
	// negative.
	npc->Start(TASK_REMEMBER, static_cast<float>(CAI_SchedulesManager::GetMemoryID("CUSTOM1")));
	EXPECT_TRUE(npc->TaskIsComplete());
	EXPECT_EQ(static_cast<uint32_t>(npc->Memory()) & 0x80000000u, 0x80000000u);

	qv::LogCapture log;
	{
		DeveloperLevel developer(1);
		// An unknown schedule id is not a failure of the task: SetSchedule reports it and takes
		// the idle schedule instead, so StartTask's failing branch is not entered.
		npc->Start(TASK_SET_SCHEDULE, 999.0f);
	}
	EXPECT_FALSE(npc->Failed());
	EXPECT_TRUE(log.Contains("GetScheduleOfType(): No CASE for Schedule Type 999!\n")) << log.Text();
	EXPECT_TRUE(npc->IsCurSchedule(SCHED_IDLE_STAND, false)) << "an id the class lacks falls back to idle";

	g_engineGlobals->maxClients = 2;
	npc->Start(TASK_FACE_PLAYER, 1.0f);
	// The start only sets the wait; the player is looked for in RunTask, so the failure needs a
	// run.
	npc->Run();
	EXPECT_EQ(npc->FailCode(), FAIL_NO_PLAYER) << "no local player in a game of two";
	g_engineGlobals->maxClients = 1;

	// The goal is 50 units away and the task asks for 100, so the path is too short, which is
	// reported as text.
	npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, npc->GetAbsOrigin() + Vector(50, 0, 0)));
	npc->Start(TASK_RUN_PATH_FLEE, 100.0f);
	EXPECT_EQ(npc->FailText(), "Flee path shorter than task parameter");

	// A turn of 90 falls in the band for ACT_90_LEFT. This model has no such sequence, so
	// TurnInPlace goes on to the general left turn.
	npc->Start(TASK_TURN_LEFT, 90.0f);
	EXPECT_NEAR(npc->GetMotor()->DeltaIdealYaw(), 90.0f, 0.01f);
	EXPECT_EQ(npc->GetIdealActivity(), ACT_TURN_LEFT) << "a turn of 90 with no 90-degree animation";
	// As the NPC's think would: the turning activity starts, and with it the motor's speed for it; the motor
	// turns by the time since the NPC last thought.
	npc->MaintainActivity();
	npc->SetThink(static_cast<BASEPTR>(&CTaskNPC::RunThink));
	npc->SetNextThink(g_engineGlobals->curtime + 0.1f);
	// The 40 rounds are a limit: a motor that does not turn ends the loop and fails the check
	// below instead of hanging the test.
	for (int i = 0; i < 40 && !npc->TaskIsComplete(); ++i)
		TestHost().RunTicks(7);
	npc->SetThink(nullptr);
	EXPECT_TRUE(npc->TaskIsComplete()) << "the motor turns at 45 degrees a second " << npc->GetLocalAngles().y << " " << npc->GetMotor()->DeltaIdealYaw() << " " << npc->GetMotor()->GetYawSpeed() << " " << npc->GetLastThink() << " " << g_engineGlobals->curtime;
}

// A reload ends with its animation and starts the shots afresh; the other attacks leave the regulator as it is.
TEST_F(TaskTest, AReloadEndsWithItsAnimationAndStartsTheShotsAfresh)
{
	CAI_ShotRegulator& regulator = npc->GetShotRegulator();
	// Equal limits take the chance out of a reset: it has to give exactly 4, which cannot be
	// confused with the 1 set before each task.
	regulator.SetBurstShotCountRange(4, 4);
	for (int task : {TASK_RANGE_ATTACK1, TASK_RELOAD})
	{
		regulator.SetBurstShotsRemaining(1);
		npc->Start(task);
		// RunAttackTask completes only on a finished sequence, so its end is set before the single
		// run.
		npc->EndSequence();
		npc->Run();
		EXPECT_TRUE(npc->TaskIsComplete()) << task;
		EXPECT_EQ(regulator.GetBurstShotsRemaining(), task == TASK_RELOAD ? 4 : 1) << task;
	}
}

TEST_F(TaskTest, TheBestSoundIsStoredAsTheSavePosition)
{
	CBaseEntity* source = CreateEntityByName("info_target");
	DispatchSpawn(source);
	source->SetAbsOrigin(Vector(300, 50, 0));
	source->SetAbsVelocity(Vector(10, 0, 0));
	RunTicks(2);
	// Heard where it lands, made by a source that moves on and is reacted to.
	CSoundEnt::InsertSound(SOUND_COMBAT | SOUND_CONTEXT_REACT_TO_SOURCE, Vector(100, 0, 0), 500, 5.0f, source);
	npc->GetSenses()->Listen();
	// Two positions can come out of this one sound. Its own origin plus two seconds of the owner's
	// motion gives 100 + 2 * 10 = 120 on x; the origin it is reacted to is where the source
	// stands, 300, 50.
	ASSERT_NE(npc->GetBestSound(), nullptr);
	struct
	{
		int task;
		Vector saved;
	} cases[] = {
		{TASK_STORE_BESTSOUND_IN_SAVEPOSITION, Vector(120, 0, 0)},		   // where the source will be in two seconds
		{TASK_STORE_BESTSOUND_REACTORIGIN_IN_SAVEPOSITION, Vector(300, 50, 0)}, // the source itself
	};
	for (const auto& c : cases)
	{
		// Cleared so that the result of the row before cannot pass for this one's.
		npc->SavePosition() = vec3_origin;
		npc->Start(c.task);
		EXPECT_TRUE(npc->TaskIsComplete()) << c.task;
		EXPECT_FALSE(npc->Failed()) << c.task;
		EXPECT_EQ(npc->SavePosition(), c.saved) << c.task;
	}
}

TEST_F(TaskTest, EndingAMoveToEventStopsTheWalkOnlyWhenCutShortOrStoppingShort)
{
	std::unique_ptr<CChoreoScene> scene = scenetest::Parse(R"(actor "tasker"
{
  channel "walks"
  {
    event moveto "to the mark"
    {
      time 0.000000 2.000000
      param "mark"
    }
    event moveto "near the mark"
    {
      time 0.000000 2.000000
      param "mark"
      distancetotarget 48.00
    }
  }
}
)");
	ASSERT_NE(scene, nullptr);
	// A walker on open ground east of the office.
	TestHost().EngineTrace().AddWorldBox(Vector(1000, -1000, -16), Vector(3000, 1000, 0), 1);
	CAI_BaseNPC* walker = SpawnGenericNPC("walker", Vector(2000, 0, 0));
	RunTicks(2);
	CBaseEntity* mark = CreateEntityByName("info_target");
	DispatchSpawn(mark);
	mark->SetAbsOrigin(walker->GetAbsOrigin() + Vector(200, 0, 0));
	// Finds an event by the name in the scene text; a name that is not there gives null, which the
	// loop asserts against.
	auto event = [&](const char* name) -> CChoreoEvent*
	{
		for (int i = 0; i < scene->GetNumEvents(); ++i)
			if (strcmp(scene->GetEvent(i)->GetName(), name) == 0)
				return scene->GetEvent(i);
		return nullptr;
	};
	// An event that runs its time leaves the walk going, unless it has a distance to stop short
	// at, as the 48 units of the second event. Canceling the scene stops the walk in the case
	// without that distance.
	struct
	{
		const char* event;
		bool canceled; // the whole scene stops; otherwise the event ends in its time
		bool stops;
	} cases[] = {
		{"to the mark", false, false},
		{"to the mark", true, true},
		{"near the mark", false, true},
	};
	for (const auto& c : cases)
	{
		ASSERT_NE(event(c.event), nullptr);
		walker->AddSceneEvent(scene.get(), event(c.event), mark);
		ASSERT_EQ(walker->GetSceneEventCount(), 1) << c.event;
		// The test sets a goal itself, so the walker is surely moving when the event is taken
		// away.
		ASSERT_TRUE(walker->GetNavigator()->SetGoal(
			AI_NavGoal_t(GOALTYPE_LOCATION, walker->GetAbsOrigin() + Vector(100, 0, 0))));
		ASSERT_TRUE(walker->IsMoving()) << c.event;
		if (c.canceled)
			walker->ClearSceneEvents(scene.get(), true);
		else
			walker->RemoveSceneEvent(scene.get(), event(c.event), false);
		EXPECT_EQ(walker->GetSceneEventCount(), 0) << c.event;
		EXPECT_EQ(walker->IsMoving(), !c.stops) << c.event << (c.canceled ? ", canceled" : "");
		// The first row leaves the walker on its way; the next row needs a clean start.
		walker->GetNavigator()->ClearGoal();
	}
}

TEST_F(TaskTest, AMoveToEventHoldsItsNPCInTheSceneEveryFrame)
{
	std::unique_ptr<CChoreoScene> scene = scenetest::Parse(R"(actor "tasker"
{
  channel "walks"
  {
    event moveto "to the mark"
    {
      time 0.000000 5.000000
      param "mark"
    }
  }
}
)");
	ASSERT_NE(scene, nullptr);
	CBaseEntity* mark = CreateEntityByName("info_target");
	DispatchSpawn(mark);
	mark->SetAbsOrigin(npc->GetAbsOrigin() + Vector(200, 0, 0));
	npc->AddSceneEvent(scene.get(), scene->GetEvent(0), mark);
	ASSERT_EQ(npc->GetSceneEventCount(), 1);
	// After 2.5 seconds the first hold has run out, while the event, 5 seconds long, is still
	// going. The NPC therefore counts as free until the events are processed once more.
	RunTicks(static_cast<int>(2.5f / g_engineGlobals->interval_per_tick)); // past the start's hold of 2 s
	ASSERT_FALSE(npc->IsInScriptOrScene());
	npc->ProcessSceneEvents();
	EXPECT_TRUE(npc->IsInScriptOrScene()) << "each frame of the walk holds the NPC again";
	// The scene is destroyed when the test returns, so its events are taken off the NPC first.
	npc->ClearSceneEvents(scene.get(), true);
}

TEST_F(TaskTest, AFacingTargetGoesToTheMotorsQueue)
{
	CBaseEntity* mark = CreateEntityByName("info_target");
	DispatchSpawn(mark);
	// Straight along +y from the NPC, so the facing direction should be close to (0, 1, 0).
	mark->SetAbsOrigin(npc->GetAbsOrigin() + Vector(0, 100, 0));
	Vector direction;
	// A result of 0 means that nothing is queued to face.
	EXPECT_EQ(npc->GetMotor()->GetFacingDirection(&direction), 0.0f);
	npc->AddFacingTargetEntity(mark, 1.0f, 0.5f);
	EXPECT_GT(npc->GetMotor()->GetFacingDirection(&direction), 0.0f);
	EXPECT_NEAR(direction.y, 1.0f, 0.01f) << "toward the target";
}

TEST_F(TaskTest, RouteTasksWithoutARunCompleteOnTheirFirstRun)
{
	qv::LogCapture log;
	DeveloperLevel developer(1);
	// This task has a start but no case in RunTask. It is left open by the start, and the default
	// branch of the run reports and completes it.
	npc->Start(TASK_GET_PATH_TO_SAVEPOSITION);
	EXPECT_FALSE(npc->TaskIsComplete());
	npc->Run();
	EXPECT_TRUE(npc->TaskIsComplete());
	EXPECT_TRUE(log.Contains("No RunTask entry for TASK_GET_PATH_TO_SAVEPOSITION\n"));

	// Two numbers are packed into one float, 200 * 10000 + 50 = 2000050, small enough for a float
	// to hold exactly.
	npc->Start(TASK_WANDER, 200.0f * 10000.0f + 50.0f);
	EXPECT_EQ(npc->FailCode(), FAIL_NO_REACHABLE_NODE);

	// A task with no start entry either: it is reported twice, once by each default branch, and
	// completes on the run.
	npc->Start(TASK_SOUND_DEATH);
	EXPECT_TRUE(log.Contains("No StartTask entry for TASK_SOUND_DEATH\n"));
	EXPECT_FALSE(npc->TaskIsComplete());
	npc->Run();
	EXPECT_TRUE(npc->TaskIsComplete());
}

TEST_F(TaskTest, PathsToTheBestSoundAndScentLeadWhereTheyWere)
{
	// An NPC on a floor, where routes can be built.
	TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	npc->CapabilitiesAdd(0x1); // walks
	// Just the two kinds used below, so that the best sound and the best scent are the ones
	// inserted here.
	npc->soundInterests = SOUND_COMBAT | SOUND_CARCASS;
	const Vector noise = npc->GetAbsOrigin() + Vector(120, 0, 0);
	const Vector carcass = npc->GetAbsOrigin() + Vector(0, 90, 0);
	struct
	{
		int task, type;
		Vector where;
	} cases[] = {{TASK_GET_PATH_TO_BESTSOUND, SOUND_COMBAT, noise}, {TASK_GET_PATH_TO_BESTSCENT, SOUND_CARCASS, carcass}};
	for (const auto& c : cases)
	{
		CSoundEnt::InsertSound(c.type, c.where, 500, 5.0f);
		// An inserted sound counts for the NPC once it has listened; without this call the task
		// would find nothing.
		npc->GetSenses()->Listen();
		npc->GetNavigator()->ClearGoal();
		npc->Start(c.task);
		ASSERT_FALSE(npc->Failed()) << c.task;
		ASSERT_TRUE(npc->GetNavigator()->IsGoalActive()) << c.task;
		EXPECT_NEAR(npc->GetNavigator()->GetGoalPos().DistTo(c.where), 0.0f, 1.0f) << c.task;
		npc->Run();
		EXPECT_TRUE(npc->TaskIsComplete()) << "complete on the first run";
	}
}

// Routes to a target or an enemy end where the task says, however far the entity stands from the world's
// origin: the navigator keeps such goals as offsets from the entity.
TEST_F(TaskTest, RoutesToTheTargetAndTheEnemyEndAtTheEntity)
{
	TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	npc->CapabilitiesAdd(0x1); // walks
	qv::LogCapture lateModelPrecache;
	auto* other = static_cast<CTaskNPC*>(CreateEntityByName("test_task_npc"));
	DispatchSpawn(other);
	// Off both axes from the NPC, so a goal wrongly taken from the world's origin or from the NPC
	// would miss by far more than the 1 unit allowed.
	other->SetAbsOrigin(npc->GetAbsOrigin() + Vector(160, 48, 0));
	npc->SetTarget(other);
	npc->SetEnemy(other);
	// Gives the NPC a remembered position for its enemy along with the enemy itself.
	npc->UpdateEnemyMemory(other, other->GetAbsOrigin());
	struct
	{
		const char* what;
		int task;
		float argument;
		Vector goal;
	} cases[] = {
		{"path to the target", TASK_GET_PATH_TO_TARGET, 0.0f, other->EyePosition()},
		{"path to the enemy", TASK_GET_PATH_TO_ENEMY, 0.0f, other->GetAbsOrigin()},
		{"scheduled target goal", TASK_GET_PATH_TO_GOAL, 0.0f /* TRAVEL */, other->GetAbsOrigin()},
	};
	for (const auto& c : cases)
	{
		npc->GetNavigator()->ClearGoal();
		// The goal kind is chosen by a task of its own and has to outlast the schedule state that
		// the second Start resets.
		if (c.task == TASK_GET_PATH_TO_GOAL)
			npc->Start(TASK_SET_GOAL, 1.0f /* TARGET */);
		npc->Start(c.task, c.argument);
		ASSERT_FALSE(npc->Failed()) << c.what;
		ASSERT_TRUE(npc->GetNavigator()->IsGoalActive()) << c.what;
		EXPECT_NEAR(npc->GetNavigator()->GetGoalPos().DistTo(c.goal), 0.0f, 1.0f) << c.what;
		EXPECT_EQ(npc->GetNavigator()->GetGoalTarget(), other) << c.what;
	}
}

// Cover from a sound is sought against where the sound draws the NPC (the shooter, for a sound that follows its
// source), further from loud sounds than from quiet ones; the cover task then runs there.
TEST_F(TaskTest, CoverFromASoundIsSoughtFromWhereTheSoundDrawsTheNPC)
{
	TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	npc->CapabilitiesAdd(0x1); // walks
	CBaseEntity* shooter = CreateTestEntity("shooter");
	shooter->SetAbsOrigin(Vector(0, 400, 0));
	const Vector noise = npc->GetAbsOrigin() + Vector(300, 0, 0);
	struct
	{
		int type, volume;
		Vector from;
		float minDistance;
	} cases[] = {
		{SOUND_COMBAT, 40, noise, 40.0f},
		{SOUND_COMBAT, 500, noise, 60.0f},
		{SOUND_COMBAT | SOUND_CONTEXT_REACT_TO_SOURCE, 500, Vector(0, 400, 0), 60.0f},
	};
	Vector cover;
	for (const auto& c : cases)
	{
		CSound sound;
		sound.m_iType = c.type;
		sound.m_iVolume = c.volume;
		sound.m_vecOrigin = noise;
		sound.m_hOwner = shooter;
		npc->hasLateralCover = false;
		// The refusal comes first: with no cover to be had the call returns false, and the
		// recorded arguments show what was asked. The same sound is then tried again with a spot
		// on offer.
		npc->refuseLateralCover = true;
		EXPECT_FALSE(npc->FindCoverFromSound(&sound, &cover)) << "no cover anywhere";
		EXPECT_EQ(npc->lateralAskedFrom, c.from) << c.type;
		// A volume of 40 asks for 40 units and a volume of 500 for 60.
		EXPECT_FLOAT_EQ(npc->lateralMinDistance, c.minDistance) << c.volume;
		npc->hasLateralCover = true;
		npc->lateralCover = npc->GetAbsOrigin() + Vector(0, -100, 0);
		ASSERT_TRUE(npc->FindCoverFromSound(&sound, &cover)) << c.type;
		EXPECT_EQ(cover, npc->lateralCover);
	}

	// The loop leaves lateral cover switched on, so the task below finds the last spot set there.
	// Its first run moves on to pass 1 and the second sets the route.
	npc->soundInterests = SOUND_COMBAT;
	CSoundEnt::InsertSound(SOUND_COMBAT, noise, 500, 5.0f);
	npc->GetSenses()->Listen();
	npc->Start(TASK_FIND_COVER_FROM_BEST_SOUND);
	npc->Run();
	ASSERT_FALSE(npc->Failed()) << npc->FailText();
	EXPECT_EQ(npc->InterruptPass(), 1);
	npc->Run();
	ASSERT_TRUE(npc->GetNavigator()->IsGoalActive());
	EXPECT_NEAR(npc->GetNavigator()->GetGoalPos().DistTo(npc->lateralCover), 0.0f, 1.0f);
	npc->GetNavigator()->ClearGoal();
}

TEST_F(TaskTest, TheHintActivityIsPlayedAsTheClassSeesItOrAsASequence)
{
	// The two halves treat a missing hint differently: the start plays idle, and the run fails the
	// task.
	npc->Start(TASK_PLAY_HINT_ACTIVITY);
	EXPECT_EQ(npc->GetIdealActivity(), ACT_IDLE) << "no hint: idle";
	npc->Run();
	EXPECT_EQ(npc->FailCode(), FAIL_NO_HINT_NODE);

	// The four ways a name can go: a known activity, a sequence of the model that is no activity,
	// a name that is neither, and no name. The last two fall back to idle.
	const struct
	{
		const char* name;
		int ideal;
		const char* sequence; // started directly, or null
	} cases[] = {
		{"ACT_IDLE_ANGRY", ACT_IDLE_ANGRY, nullptr},
		{"wave", ACT_DO_NOT_DISTURB, "wave"},
		{"no_such_move", ACT_IDLE, nullptr},
		{"", ACT_IDLE, nullptr},
	};
	for (const auto& c : cases)
	{
		HintNodeData data;
		// Any type but -1 will do here: GetHintActivity turns -1 into idle, which would hide the
		// activity under test.
		data.nHintType = 5;
		data.vecPosition = npc->GetAbsOrigin();
		data.iszActivityName = AllocPooledString(c.name);
		CAI_Hint* hint = CAI_HintManager::CreateHint(&data);
		ASSERT_NE(hint, nullptr);
		npc->SetHintNode(hint);
		npc->Start(TASK_PLAY_HINT_ACTIVITY);
		EXPECT_EQ(npc->GetIdealActivity(), c.ideal) << c.name;
		if (c.sequence)
		{
			EXPECT_EQ(npc->GetSequence(), npc->LookupSequence(c.sequence)) << c.name;
		}
		// The NPC lets go of the hint before it is removed, so it does not go into the next row
		// holding it.
		npc->ClearHintNode();
		UTIL_Remove(hint);
	}

	// Someone else's hint is played all the same, with a word about it.
	HintNodeData data;
	data.nHintType = 5;
	data.iszActivityName = AllocPooledString("ACT_IDLE_ANGRY");
	CAI_Hint* taken = CAI_HintManager::CreateHint(&data);
	taken->KeyValue("targetname", "bench");
	CBaseEntity* other = CreateEntityByName("test_task_npc");
	DispatchSpawn(other);
	// The hint belongs to the other NPC, yet this one is given it directly. That makes the user
	// differ from the NPC that runs the task, which is what the message is about.
	ASSERT_TRUE(taken->Lock(other));
	npc->SetHintNode(taken);
	npc->Start(TASK_PLAY_HINT_ACTIVITY);
	DeveloperLevel developer(1);
	qv::LogCapture log;
	npc->Run();
	EXPECT_TRUE(log.Contains("Hint node (bench) being used by non-owner!\n")) << log.Text();
	EXPECT_FALSE(npc->Failed());
}

// The way to a hint ends in the hint's activity and, asked with 0, facing the hint's way; letting a hint go keeps
// others off it for the task's delay.
TEST_F(TaskTest, TheRouteToAHintArrivesAsTheHintSaysAndClearingItKeepsItFree)
{
	TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	npc->CapabilitiesAdd(0x1); // walks
	HintNodeData data;
	data.nHintType = 5;
	data.vecPosition = npc->GetAbsOrigin() + Vector(200, 0, 0);
	data.fIgnoreFacing = 0;
	data.iszActivityName = AllocPooledString("ACT_IDLE_ANGRY");
	CAI_Hint* hint = CAI_HintManager::CreateHint(&data);
	ASSERT_NE(hint, nullptr);
	// A yaw of 90 points along +y, while the way to the hint runs along +x. The two arrival
	// directions cannot be mistaken for each other.
	hint->SetAbsAngles(QAngle(0, 90, 0));
	for (float argument : {0.0f, 1.0f})
	{
		npc->SetHintNode(hint);
		npc->Start(TASK_GET_PATH_TO_HINTNODE, argument);
		ASSERT_TRUE(npc->GetNavigator()->IsGoalActive()) << argument;
		EXPECT_EQ(npc->GetNavigator()->GetArrivalActivity(), ACT_IDLE_ANGRY) << argument;
		const Vector facing = npc->GetNavigator()->GetArrivalDirection();
		if (argument == 0.0f)
			EXPECT_NEAR(facing.y, 1.0f, 0.01f) << "the hint's own way";
		else
			EXPECT_GT(facing.x, 0.99f) << "the way the NPC goes";
		npc->GetNavigator()->ClearGoal();
	}

	// The NPC must hold the lock for its release to be seen: clearing the hint unlocks it and
	// moves its next use 5 seconds on.
	ASSERT_TRUE(hint->Lock(npc));
	npc->Start(TASK_CLEAR_HINTNODE, 5.0f);
	EXPECT_TRUE(npc->TaskIsComplete());
	EXPECT_EQ(npc->GetHintNode(), nullptr);
	EXPECT_FALSE(hint->IsLockedBy(npc));
	EXPECT_NEAR(hint->m_flNextUseTime, g_engineGlobals->curtime + 5.0f, 0.01f) << "unlocked with the task's delay";
	UTIL_Remove(hint);
}

TEST_F(TaskTest, AWeaponOutOfReachIsFetchedFromTheNodeBesideIt)
{
	TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	npc->CapabilitiesAdd(0x1); // walks
	// A graph of its own: one node beside where the weapons lie.
	CAI_Network network;
	network.AddNode(Vector(300, 0, 0), 0.0f);
	npc->GetNavigator()->Init(&network);
	npc->GetPathfinder()->Init(&network);
	CBaseEntity* weapon = CreateEntityByName("info_target");
	DispatchSpawn(weapon);
	npc->SetTarget(weapon);
	// The node stands at x 300. A weapon 10 units beside it on the floor is walked to directly.
	// One 30 across and 40 up is reached by way of the node. At 100 units across, or 100 up, the
	// task also fails with the text for that direction.
	const struct
	{
		Vector at;
		const char* failure; // null: none
		bool toNode;
	} cases[] = {
		{Vector(300, 10, 0), nullptr, false},
		{Vector(330, 0, 40), nullptr, true},
		{Vector(400, 0, 40), "Target not within XY_LENIENCY!\n", true},
		{Vector(300, 0, 100), "Target not within Z_LENIENCY!\n", true},
	};
	for (const auto& c : cases)
	{
		UTIL_SetOrigin(weapon, c.at);
		npc->GetNavigator()->ClearGoal();
		npc->Start(TASK_GET_PATH_TO_TARGET_WEAPON);
		const std::string where = std::to_string(c.at.x) + "," + std::to_string(c.at.z);
		EXPECT_EQ(npc->Failed(), c.failure != nullptr) << where << " code " << npc->FailCode();
		if (c.failure)
		{
			EXPECT_EQ(npc->FailText(), c.failure) << where;
		}
		// Failing and having a route go together here: the goal is set in the last two rows as
		// well.
		ASSERT_TRUE(npc->GetNavigator()->IsGoalActive()) << "the route is set whatever was said: " << where;
		EXPECT_EQ(npc->GetNavigator()->GetGoalTarget(), weapon) << where;
		const Vector goal = npc->GetNavigator()->GetGoalPos();
		if (c.toNode)
			EXPECT_NEAR(goal.x, 300.0f, 1.0f) << where;
		else
			EXPECT_NEAR((goal - c.at).Length2D(), 0.0f, 1.0f) << where;
	}
	npc->GetNavigator()->ClearGoal();
	// The network is a local of this test, so navigator and pathfinder are given the shared one
	// back before it is destroyed.
	npc->GetNavigator()->Init(g_pBigAINet);
	npc->GetPathfinder()->Init(g_pBigAINet);
}

TEST_F(TaskTest, StoppingSaysEachStepWhileTheNavigatorIsDebugged)
{
	TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
	npc->CapabilitiesAdd(0x1); // walks
	ConVarValue debugNav("ai_debug_nav", "1");
	DeveloperLevel developer(1);
	npc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	// Each goes out as the NPC's own debug line: "[Nav] ", the message, then who says it.
	const std::string who = std::string(" (") + npc->GetClassname() + ": " + std::to_string(npc->entindex()) + "/";
	const auto said = [&](const qv::LogCapture& log, const char* message) {
		return log.Contains(std::string("[Nav] ") + message + who);
	};
	ASSERT_TRUE(npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, npc->GetAbsOrigin() + Vector(200, 0, 0))));
	{
		qv::LogCapture log;
		// An argument of 1 allows a second to stop along the path; 0, used further down, stops at
		// once and says so within the start.
		npc->Start(TASK_STOP_MOVING, 1.0f);
		EXPECT_TRUE(said(log, "Start TASK_STOP_MOVING")) << log.Text();
		EXPECT_TRUE(said(log, "Initiating stopping path")) << log.Text();
	}
	// Stopping along the path waits as TASK_WAIT_FOR_MOVEMENT does: for the path's end, or for its own time.
	{
		ASSERT_TRUE(npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, npc->GetAbsOrigin() + Vector(200, 0, 0))));
		qv::LogCapture log;
		// Moving the start time back replaces waiting: half a second ago is still inside the
		// allowance, 1.5 seconds ago is past it.
		npc->StartedAgo(0.5f);
		npc->Run();
		EXPECT_FALSE(npc->TaskIsComplete()) << "still on its stopping path";
		npc->StartedAgo(1.5f);
		npc->Run();
		EXPECT_TRUE(npc->TaskIsComplete()) << "a second is all it waits";
		EXPECT_FALSE(npc->GetNavigator()->IsGoalActive());
		EXPECT_FALSE(said(log, "TASK_STOP_MOVING Complete")) << log.Text();
	}
	ASSERT_TRUE(npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, npc->GetAbsOrigin() + Vector(200, 0, 0))));
	npc->Start(TASK_STOP_MOVING, 1.0f);
	npc->GetNavigator()->ClearGoal();
	// The time is put back to now, so that the end of the path, and not the clock, has to be what
	// completes the task.
	npc->StartedAgo(0.0f);
	npc->Run();
	EXPECT_TRUE(npc->TaskIsComplete()) << "the path came to its end";
	{
		qv::LogCapture log;
		npc->Start(TASK_STOP_MOVING, 0.0f);
		EXPECT_TRUE(said(log, "TASK_STOP_MOVING Complete")) << log.Text();
	}
	// A jump that ended on the ground, and one stuck in mid-air.
	for (bool grounded : {true, false})
	{
		// In both passes the NPC is in a jump and has no speed, so the ground flag alone decides:
		// with it the jump has landed, without it the jump is stuck and the task fails.
		npc->GetNavigator()->SetNavType(NAV_JUMP);
		npc->SetAbsVelocity(Vector());
		if (grounded)
			npc->AddFlag(FL_ONGROUND);
		else
			npc->RemoveFlag(FL_ONGROUND);
		npc->Start(TASK_STOP_MOVING, 0.0f);
		qv::LogCapture log;
		npc->Run();
		EXPECT_TRUE(said(log, grounded ? "Jump landed" : "Jump stuck")) << log.Text();
		EXPECT_EQ(npc->Failed(), !grounded);
	}
	// The last pass took the flag off; it is set again before the checks that follow.
	npc->AddFlag(FL_ONGROUND);
	npc->m_debugOverlays &= ~OVERLAY_NPC_SELECTED_BIT;
	{
		qv::LogCapture quiet;
		npc->Start(TASK_STOP_MOVING, 0.0f);
		EXPECT_FALSE(quiet.Contains("[Nav]")) << "only with the NPC's message or route overlay on";
	}
	npc->m_debugOverlays |= OVERLAY_NPC_ROUTE_BIT;
	{
		qv::LogCapture log;
		npc->Start(TASK_STOP_MOVING, 0.0f);
		EXPECT_TRUE(said(log, "TASK_STOP_MOVING Complete")) << "the route overlay shows them too: " << log.Text();
	}
	npc->m_debugOverlays &= ~OVERLAY_NPC_ROUTE_BIT;
}

TEST_F(TaskTest, TheOlderTaskFormSaysSoAndRunsTheTask)
{
	CAI_BaseNPC* base = npc;
	qv::LogCapture log;
	// The argument 7.0 has to arrive as schedule id 7, which shows that the packed task reached
	// the real StartTask.
	base->StartTask(TASK_SET_FAIL_SCHEDULE, 7.0f);
	EXPECT_TRUE(log.Contains("Called wrong StartTask()\n"));
	EXPECT_EQ(npc->GetFailScheduleId(), 7);
	// Running this task does nothing, so the message is the whole effect.
	base->RunTask(TASK_WAIT_INDEFINITE, 0.0f);
	EXPECT_TRUE(log.Contains("Called wrong RunTask()\n"));

	// Task ids convert to the class's own space; local ones and -1 pass unchanged.
	const int global = npc->GetClassScheduleIdSpace()->TaskLocalToGlobal(TASK_WAIT);
	EXPECT_GE(global, AI_GLOBAL_BASE);
	EXPECT_EQ(npc->GetLocalTaskId(global), TASK_WAIT);
	EXPECT_EQ(npc->GetLocalTaskId(TASK_WAIT), TASK_WAIT);
	EXPECT_EQ(npc->GetLocalTaskId(-1), -1);
	EXPECT_FALSE(npc->ShouldRejectOrder());
}
