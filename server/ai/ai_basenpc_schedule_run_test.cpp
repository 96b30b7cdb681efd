// The schedule loop's own decisions: when a schedule change asks for a new ideal
// state, how the next schedule is chosen, the processing budget of one call, the
// condition set operations, and the order of one AI step.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "platform/brodel0/platform.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "shared/animation/activities.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"

namespace
{
// Records the hooks of one AI step in the order they run, and picks its own schedule outside
// the states the base class keeps for itself.
class CStepRecorderNPC : public CTestSampleNPC
{
public:
	QV_CLASS(CStepRecorderNPC, CTestSampleNPC);
	void GatherConditions() override
	{
		calls.push_back("gather");
		BaseClass::GatherConditions();
	}
	void PrescheduleThink() override
	{
		calls.push_back(std::string("preschedule") + (IsUsingSmallHull() ? " small" : " full"));
	}
	NPC_STATE SelectIdealState() override
	{
		calls.push_back("ideal");
		return BaseClass::SelectIdealState();
	}
	void OnScheduleChange() override
	{
		calls.push_back("change");
		BaseClass::OnScheduleChange();
	}
	void UpdateSequenceState() override { calls.push_back("sequence"); }
	void AddCustomInterruptConditions() override
	{
		if (lowAmmoInterrupts)
			m_CustomInterruptConditions.Set(GetClassScheduleIdSpace()->ConditionLocalToGlobal(COND_LOW_PRIMARY_AMMO) -
											AI_GLOBAL_BASE);
	}
	bool lowAmmoInterrupts = false;
	int SelectSchedule() override { return ownChoice ? SCHED_IDLE_WANDER : BaseClass::SelectSchedule(); }
	// A machine busy with other work: each task takes longer to start than the whole budget.
	void StartTask(const ScheduleTask* task) override
	{
		if (slowStarts)
			std::this_thread::sleep_for(std::chrono::milliseconds(12));
		BaseClass::StartTask(task);
	}

	std::vector<std::string> calls;
	bool ownChoice = false;
	bool slowStarts = false;
};

// A motor with turn gestures of its own, as a blended motor has.
class CGesturingMotor : public CAI_Motor
{
public:
	using CAI_Motor::CAI_Motor;
	void UpdateTurnGesture() override { ++gestureUpdates; }
	int gestureUpdates = 0;
};

class CGesturingNPC : public CTestSampleNPC
{
public:
	QV_CLASS(CGesturingNPC, CTestSampleNPC);
	CAI_Motor* CreateMotor() override { return new CGesturingMotor(this); }
};
} // namespace

QV_ENTITY_FACTORY(test_step_recorder, CStepRecorderNPC);
QV_ENTITY_FACTORY(test_gesturing_npc, CGesturingNPC);

namespace
{
class ScheduleRunTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		npc = static_cast<CStepRecorderNPC*>(SpawnGenericNPC("stepper", Vector(0, 0, 0), {}, "test_step_recorder"));
		RunTicks(2);
	}
	void TearDown() override
	{
		Plat_SetCPUTicksOverride(false, 0);
		Plat_SetMSPerCPUTick(false, 0.0);
		Plat_SetRecordPlaybackMode(RECPLAY_OFF);
		CAI_BaseNPC::ResetProcessingBudget();
		EntityLevelTest::TearDown();
	}

	void OnlyConditions(std::initializer_list<int> conditions)
	{
		for (int condition = 0; condition < LAST_SHARED_CONDITION; ++condition)
			npc->ClearCondition(condition);
		for (int condition : conditions)
			npc->SetCondition(condition);
	}

	CStepRecorderNPC* npc = nullptr;
};
} // namespace

TEST_F(ScheduleRunTest, ANewIdealStateIsAskedForByTheTable)
{
	CAI_BaseNPC* enemy = SpawnGenericNPC("foe", Vector(300, 0, 0));
	// A schedule that SCHED_SCHEDULE_DONE does not interrupt, and one that it does.
	CAI_Schedule* plain = npc->GetScheduleOfType(SCHED_IDLE_STAND);
	ASSERT_NE(plain, nullptr);
	ASSERT_FALSE(plain->HasInterrupt(npc->GetClassScheduleIdSpace()->ConditionLocalToGlobal(COND_SCHEDULE_DONE)));
	struct Case
	{
		NPC_STATE state, ideal;
		bool scheduleDone, hasEnemy, expected;
	};
	const Case cases[] = {
		{NPC_STATE_IDLE, NPC_STATE_DEAD, false, false, false},	   // dying is never undone
		{NPC_STATE_IDLE, NPC_STATE_SCRIPT, false, false, false},   // a script takes the NPC itself
		{NPC_STATE_SCRIPT, NPC_STATE_SCRIPT, false, false, true},  // in the script: still asked
		{NPC_STATE_ALERT, NPC_STATE_ALERT, false, false, true},	   // interrupted, not done
		{NPC_STATE_ALERT, NPC_STATE_ALERT, true, false, false},	   // done, nothing new
		{NPC_STATE_COMBAT, NPC_STATE_COMBAT, true, false, true},   // fighting nobody
		{NPC_STATE_COMBAT, NPC_STATE_COMBAT, true, true, false},   // fighting on
		{NPC_STATE_IDLE, NPC_STATE_IDLE, true, true, true},		   // an enemy while idle
		{NPC_STATE_ALERT, NPC_STATE_ALERT, true, true, true},	   // an enemy while alert
		{NPC_STATE_IDLE, NPC_STATE_IDLE, true, false, false},
	};
	for (const Case& c : cases)
	{
		npc->SetSchedule(plain);
		npc->SetState(c.state);
		npc->m_IdealNPCState = c.ideal;
		OnlyConditions(c.scheduleDone ? std::initializer_list<int>{COND_SCHEDULE_DONE} : std::initializer_list<int>{});
		npc->SetEnemy(c.hasEnemy ? enemy : nullptr, false);
		EXPECT_EQ(npc->ShouldSelectIdealState(), c.expected) << "case " << (&c - cases);
	}
}

TEST_F(ScheduleRunTest, TheNewScheduleComesFromTheStateAndFreezingKeepsTheSelectedOne)
{
	npc->ownChoice = true;
	struct Case
	{
		NPC_STATE state;
		std::initializer_list<int> conditions;
		int expected; // the schedule record chosen
	};
	const Case cases[] = {
		{NPC_STATE_IDLE, {}, SCHED_IDLE_WANDER},				// the class's own choice
		{NPC_STATE_ALERT, {}, SCHED_IDLE_WANDER},
		{NPC_STATE_SCRIPT, {}, SCHED_IDLE_STAND},				// the base's: no script left
		{NPC_STATE_PRONE, {}, SCHED_IDLE_WANDER},
	};
	for (const Case& c : cases)
	{
		npc->SetState(c.state);
		OnlyConditions(c.conditions);
		qv::LogCapture quiet;
		CAI_Schedule* schedule = npc->GetNewSchedule();
		ASSERT_NE(schedule, nullptr) << "case " << (&c - cases);
		EXPECT_EQ(schedule->GetId(), npc->GetGlobalScheduleId(c.expected)) << "case " << (&c - cases);
		EXPECT_TRUE(npc->IsCurSchedule(c.expected, true) || npc->IsCurSchedule(SCHED_IDLE_STAND, true))
			<< "case " << (&c - cases);
	}

	// Combat with nobody to fight drops to Alert first, and says so.
	{
		npc->SetEnemy(nullptr, false);
		npc->SetState(NPC_STATE_COMBAT);
		OnlyConditions({});
		DeveloperLevel developer(1);
		qv::LogCapture log;
		npc->GetNewSchedule();
		EXPECT_TRUE(log.Contains("**ERROR: Combat State with no enemy! slamming to ALERT\n")) << log.Text();
		EXPECT_EQ(npc->GetState(), NPC_STATE_ALERT);
	}

	// Frozen: the freeze schedule runs, the selected schedule stays the one chosen before.
	npc->SetState(NPC_STATE_IDLE);
	OnlyConditions({});
	npc->SetSchedule(npc->GetNewSchedule());
	ASSERT_TRUE(npc->IsCurSchedule(SCHED_IDLE_WANDER, true));
	OnlyConditions({COND_NPC_FREEZE});
	CAI_Schedule* frozen = npc->GetNewSchedule();
	ASSERT_NE(frozen, nullptr);
	EXPECT_EQ(frozen->GetId(), npc->GetGlobalScheduleId(SCHED_NPC_FREEZE));
	EXPECT_TRUE(npc->IsCurSchedule(SCHED_IDLE_WANDER, true));
	npc->SetSchedule(frozen);
	EXPECT_TRUE(npc->IsFrozen()) << "npc_freeze must find a frozen NPC to thaw it";
}

TEST_F(ScheduleRunTest, AFailedTaskRunsTheFailScheduleItAskedFor)
{
	npc->SetSchedule(npc->GetScheduleOfType(SCHED_IDLE_STAND));
	CAI_Schedule* fail = npc->GetFailSchedule();
	ASSERT_NE(fail, nullptr);
	EXPECT_EQ(fail->GetId(), npc->GetGlobalScheduleId(SCHED_FAIL));
}

TEST_F(ScheduleRunTest, TheBudgetStopsFurtherTasksOnlyWhenItMayByTheFakeClock)
{
	Plat_SetCPUTicksOverride(true, int64_t(1) << 33); // beyond 32 bits
	Plat_SetMSPerCPUTick(true, 0.5);					  // 8 ms = 16 ticks
	CAI_BaseNPC::ResetProcessingBudget();
	const int64_t start = (int64_t(1) << 33) - 10;
	EXPECT_FALSE(npc->ShouldStopProcessingTasks(start)) << "within the budget";
	EXPECT_FALSE(npc->ShouldStopProcessingTasks((int64_t(1) << 33) - 16)) << "exactly the budget";

	const int64_t late = (int64_t(1) << 33) - 17;
	struct Case
	{
		const char *optimize, *efficiency;
		int idealActivity;
		bool expected;
	};
	const Case cases[] = {
		{"1", "1", ACT_WALK, true},	 // both switches on: stops whatever comes next
		{"1", "0", ACT_IDLE, true},	 // otherwise standing still: stops
		{"0", "1", ACT_IDLE, true},
		{"0", "0", ACT_WALK, false}, // about to walk or run: goes on
		{"1", "0", ACT_RUN, false},
		{"0", "1", ACT_WALK, false},
	};
	for (const Case& c : cases)
	{
		ConVarValue optimize("ai_use_think_optimizations", c.optimize);
		ConVarValue efficiency("ai_use_efficiency", c.efficiency);
		npc->SetIdealActivity(c.idealActivity);
		EXPECT_EQ(npc->ShouldStopProcessingTasks(late), c.expected) << "case " << (&c - cases);
	}

	// Never while the recorder records or plays back.
	Plat_SetRecordPlaybackMode(RECPLAY_RECORD);
	EXPECT_FALSE(npc->ShouldStopProcessingTasks(0));
	Plat_SetRecordPlaybackMode(RECPLAY_OFF);
	EXPECT_TRUE(npc->ShouldStopProcessingTasks(0));

	// The budget is worked out once: a later scale does not change it.
	Plat_SetMSPerCPUTick(true, 8.0);
	EXPECT_TRUE(npc->ShouldStopProcessingTasks(late));
	// A clock without a positive scale leaves no budget at all.
	Plat_SetMSPerCPUTick(true, 0.0);
	CAI_BaseNPC::ResetProcessingBudget();
	EXPECT_FALSE(npc->ShouldStopProcessingTasks(int64_t(1) << 33));
	EXPECT_TRUE(npc->ShouldStopProcessingTasks((int64_t(1) << 33) - 1));
}

TEST_F(ScheduleRunTest, UnderTheHostABusyMachineCutsNoThinkShort)
{
	// The host keeps the clocks: a tick does the same work however long the machine takes
	// over it, so a run under load ends as it does on an idle machine.
	npc->slowStarts = true;
	npc->SetSchedule(SCHED_IDLE_STAND);
	RunTicks(static_cast<int>(std::ceil(0.15f / g_engineGlobals->interval_per_tick)));
	ASSERT_NE(npc->GetTask(), nullptr);
	EXPECT_EQ(npc->GetTask()->iTask, TASK_WAIT);
	EXPECT_EQ(npc->ScheduleState().iCurTask, 2) << "stop moving and the activity complete in the first think";
}

TEST_F(ScheduleRunTest, ConditionOperationsHonourTheIgnoreMaskAndTheSchedulesInterrupts)
{
	// Ids the class does not know change nothing and test false.
	const CAI_ScheduleBits before = npc->AccessConditionBits();
	for (int unknown : {-1, LAST_SHARED_CONDITION + 500})
	{
		npc->SetCondition(unknown);
		EXPECT_FALSE(npc->HasCondition(unknown));
		EXPECT_FALSE(npc->HasCondition(unknown, false));
		EXPECT_FALSE(npc->IsInterruptCondition(unknown));
	}
	for (int word = 0; word < CAI_ScheduleBits::kWords; ++word)
		for (int bit = 0; bit < 32; ++bit)
			EXPECT_EQ(npc->AccessConditionBits().IsBitSet(word * 32 + bit), before.IsBitSet(word * 32 + bit));

	// An ignored sighting is gathered but masked out; the unmasked test still sees it.
	CAI_BaseNPC* enemy = SpawnGenericNPC("foe", Vector(200, 0, 0));
	RunTicks(3);
	npc->AddRelationship("foe D_HT 0", nullptr);
	npc->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
	npc->SetEnemy(enemy);
	const int seeEnemy[] = {COND_SEE_ENEMY};
	npc->SetIgnoreConditions(seeEnemy, 1);
	npc->GatherConditions();
	npc->GatherConditions();
	ASSERT_EQ(npc->GetEnemy(), enemy);
	EXPECT_FALSE(npc->HasCondition(COND_SEE_ENEMY));
	EXPECT_FALSE(npc->HasCondition(COND_SEE_ENEMY, true));
	EXPECT_TRUE(npc->HasCondition(COND_SEE_ENEMY, false));
	npc->ClearIgnoreConditions(seeEnemy, 1);
	npc->GatherConditions();
	EXPECT_TRUE(npc->HasCondition(COND_SEE_ENEMY));

	const int cleared[] = {COND_SEE_ENEMY, COND_HAVE_ENEMY_LOS};
	npc->ClearConditions(cleared, 2);
	EXPECT_FALSE(npc->HasCondition(COND_SEE_ENEMY));
	EXPECT_FALSE(npc->HasCondition(COND_HAVE_ENEMY_LOS));

	// Interrupts: none without a schedule, even for a set condition.
	npc->SetCondition(COND_LIGHT_DAMAGE);
	npc->ClearSchedule();
	EXPECT_FALSE(npc->HasInterruptCondition(COND_LIGHT_DAMAGE));
	EXPECT_FALSE(npc->IsInterruptCondition(COND_LIGHT_DAMAGE));
	npc->SetSchedule(npc->GetScheduleOfType(SCHED_IDLE_STAND));
	npc->SetCondition(COND_LIGHT_DAMAGE);
	EXPECT_TRUE(npc->IsInterruptCondition(COND_LIGHT_DAMAGE));
	EXPECT_TRUE(npc->HasInterruptCondition(COND_LIGHT_DAMAGE));
	EXPECT_FALSE(npc->IsInterruptCondition(COND_SCHEDULE_DONE));
	EXPECT_TRUE(npc->ConditionInterruptsSchedule(SCHED_IDLE_STAND, COND_LIGHT_DAMAGE));
	EXPECT_FALSE(npc->ConditionInterruptsSchedule(SCHED_IDLE_STAND, COND_SCHEDULE_DONE));
}

TEST_F(ScheduleRunTest, OneAIStepRunsItsHooksInOrderWithoutChoosingAStateOfItsOwn)
{
	npc->SetSchedule(npc->GetScheduleOfType(SCHED_IDLE_STAND));
	npc->SetState(NPC_STATE_IDLE);
	npc->m_IdealNPCState = NPC_STATE_IDLE;
	RunTicks(1); // the running schedule settles
	npc->calls.clear();
	npc->RunAI();
	ASSERT_GE(npc->calls.size(), 3u);
	EXPECT_EQ(npc->calls.front(), "gather");
	EXPECT_EQ(npc->calls[1].rfind("preschedule", 0), 0u);
	EXPECT_EQ(npc->calls.back(), "sequence");
	for (const std::string& call : npc->calls)
		EXPECT_NE(call, "ideal") << "a valid schedule asks for no new ideal state";

	// An interrupted schedule asks for one, from within the schedule change.
	npc->calls.clear();
	npc->SetCondition(COND_LIGHT_DAMAGE);
	npc->MaintainSchedule();
	ASSERT_FALSE(npc->calls.empty());
	EXPECT_EQ(npc->calls.front(), "change");
	EXPECT_NE(std::find(npc->calls.begin(), npc->calls.end(), "ideal"), npc->calls.end());
}

TEST_F(ScheduleRunTest, TheFullHullComesBackOnlyWhereItFits)
{
	const Vector smallMins = AI_HullSmallMins(npc->GetHullType());
	const Vector fullMins = AI_HullMins(npc->GetHullType());
	ASSERT_NE(smallMins.x, fullMins.x);

	// A pillar just beside the NPC: the small hull fits, the full one does not.
	TestHost().EngineTrace().AddWorldBox(Vector(fullMins.x + 2 - 40, -40, 0), Vector(smallMins.x - 1, 40, 100), 1);
	npc->SetSchedule(npc->GetScheduleOfType(SCHED_IDLE_STAND));
	npc->SetHullSizeSmall(true);
	npc->TryRestoreHull();
	EXPECT_TRUE(npc->IsUsingSmallHull());
	EXPECT_EQ(npc->CollisionProp()->OBBMins().x, smallMins.x);

	// Giving way keeps the small hull even in the open.
	npc->SetAbsOrigin(Vector(400, 400, 0));
	npc->SetSchedule(npc->GetScheduleOfType(SCHED_GIVE_WAY));
	npc->TryRestoreHull();
	EXPECT_TRUE(npc->IsUsingSmallHull());

	// In the open with another schedule it takes the full hull back at its next AI step.
	npc->SetSchedule(npc->GetScheduleOfType(SCHED_IDLE_STAND));
	npc->calls.clear();
	npc->RunAI();
	EXPECT_FALSE(npc->IsUsingSmallHull());
	EXPECT_EQ(npc->CollisionProp()->OBBMins().x, fullMins.x);
	ASSERT_GE(npc->calls.size(), 2u);
	EXPECT_EQ(npc->calls[1], "preschedule full") << "the hull is back before the schedule hook";
}

TEST_F(ScheduleRunTest, FacingTargetsQueuedThroughTheNPCRampInAndTurnIt)
{
	// A position to the NPC's left, with a ramp over half of its two seconds.
	const float added = g_engineGlobals->curtime;
	npc->AddFacingTargetPosition(Vector(0, 200, 0), 1.0f, 2.0f, 1.0f);
	ASSERT_EQ(npc->GetMotor()->FacingTargetCount(), 1);
	Vector direction;
	EXPECT_NEAR(npc->GetFacingDirection(&direction), 0.0f, 1e-4f) << "the ramp starts at nothing";
	RunTicks(10);
	// t is the share of the duration gone, the ramp half of it: 1 - 0.2^(t / 0.5).
	const float t = (g_engineGlobals->curtime - added) / 2.0f;
	const float early = npc->GetFacingDirection(&direction);
	EXPECT_GT(early, 0.05f);
	EXPECT_NEAR(early, 1.0f - std::pow(0.2f, t / 0.5f), 1e-3f);
	EXPECT_GT(direction.y, 0.99f);
	RunTicks(40);
	EXPECT_GT(npc->GetFacingDirection(&direction), early) << "the interest grows over the ramp";

	// The same position again replaces the entry; an entity with an offset is one more.
	npc->AddFacingTargetPosition(Vector(0, 200, 0), 1.0f, 2.0f);
	EXPECT_EQ(npc->GetMotor()->FacingTargetCount(), 1);
	CAI_BaseNPC* other = SpawnGenericNPC("other", Vector(300, 0, 0));
	npc->AddFacingTargetWithOffset(other, Vector(300, -300, 0), 1.0f, 2.0f);
	EXPECT_EQ(npc->GetMotor()->FacingTargetCount(), 2);
	EXPECT_LT(npc->GetFacingDirection(&direction), 1.0f + 1e-4f);
	EXPECT_LT(direction.y, 0.0f) << "the later target weighs most";

	// The base facing hook answers false and leaves turn gestures to a motor that has them.
	EXPECT_FALSE(npc->MotorFacingHook());
	auto* gesturer = static_cast<CAI_BaseNPC*>(SpawnGenericNPC("gesturer", Vector(-300, 0, 0), {}, "test_gesturing_npc"));
	auto* motor = static_cast<CGesturingMotor*>(gesturer->GetMotor());
	const int before = motor->gestureUpdates;
	EXPECT_FALSE(gesturer->MotorFacingHook());
	EXPECT_EQ(motor->gestureUpdates, before + 1);
	RunTicks(60);
	EXPECT_GT(motor->gestureUpdates, before + 1) << "every movement step runs the hook";
	EXPECT_FALSE(motor->CAI_Motor::AddTurnGesture(45.0f));
}

TEST_F(ScheduleRunTest, AHintsCoverActivityFollowsItsType)
{
	const CTestHint medium(100, Vector(0, 0, 0)), low(101, Vector(0, 0, 0)), other(5, Vector(0, 0, 0));
	EXPECT_EQ(npc->GetHintNodeKind(nullptr), ACT_COVER);
	EXPECT_EQ(npc->GetHintNodeKind(&medium), ACT_COVER_MED);
	EXPECT_EQ(npc->GetHintNodeKind(&low), ACT_COVER_LOW);
	EXPECT_EQ(npc->GetHintNodeKind(&other), ACT_COVER);
}

TEST_F(ScheduleRunTest, TheBaseHasNoBehaviorsAndItsScenesLastNothingYet)
{
	EXPECT_EQ(npc->GetRunningBehavior(), nullptr);
	EXPECT_EQ(npc->AccessBehaviors(), nullptr);
	EXPECT_EQ(npc->NumBehaviors(), 0);
	EXPECT_EQ(npc->PlayScene("scenes/greeting.vcd", 0.5f), 0.0f);
	EXPECT_EQ(npc->PlayAutoGeneratedSoundScene("Office.Hello"), 0.0f);
	npc->StopInstancedScenes();
	EXPECT_EQ(npc->GetLifeState(), LIFESTATE_ALIVE);
}

TEST_F(ScheduleRunTest, AClassesOwnInterruptsBreakASchedulesButNotInAScript)
{
	npc->SetSchedule(npc->GetScheduleOfType(SCHED_IDLE_STAND));
	npc->SetState(NPC_STATE_IDLE);
	OnlyConditions({COND_LOW_PRIMARY_AMMO});
	EXPECT_TRUE(npc->IsScheduleValid()) << "standing idle cares nothing for ammunition";

	npc->lowAmmoInterrupts = true;
	ConVarValue developer("developer", "1");
	npc->m_debugOverlays |= OVERLAY_TASK_TEXT_BIT;
	qv::LogCapture log;
	EXPECT_FALSE(npc->IsScheduleValid());
	EXPECT_TRUE(log.Contains("      Break condition -> COND_LOW_PRIMARY_AMMO\n")) << log.Text();
	EXPECT_TRUE(npc->IsInterestedIn(COND_LOW_PRIMARY_AMMO));

	npc->SetState(NPC_STATE_SCRIPT);
	EXPECT_TRUE(npc->IsScheduleValid()) << "a script hears only the schedule's own interrupts";
	npc->m_debugOverlays &= ~OVERLAY_TASK_TEXT_BIT;
}

// The interrupt set is refilled by the next validity test, not emptied by a schedule change: until then
// the enemy choice still listens for what the last schedule and the class listened for.
TEST_F(ScheduleRunTest, ASetScheduleLeavesTheInterruptSetForTheNextValidityTest)
{
	npc->SetSchedule(npc->GetScheduleOfType(SCHED_IDLE_STAND));
	npc->SetState(NPC_STATE_IDLE);
	npc->lowAmmoInterrupts = true;
	OnlyConditions({});
	EXPECT_TRUE(npc->IsScheduleValid());
	ASSERT_TRUE(npc->IsInterestedIn(COND_LOW_PRIMARY_AMMO));

	npc->lowAmmoInterrupts = false;
	npc->SetSchedule(npc->GetScheduleOfType(SCHED_IDLE_WALK));
	EXPECT_TRUE(npc->IsInterestedIn(COND_LOW_PRIMARY_AMMO)) << "the set stands until the schedule is judged";
	EXPECT_TRUE(npc->IsScheduleValid());
	EXPECT_FALSE(npc->IsInterestedIn(COND_LOW_PRIMARY_AMMO)) << "refilled from the new schedule alone";
}
