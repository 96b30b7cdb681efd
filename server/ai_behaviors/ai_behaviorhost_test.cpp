// Behaviors through their host: which one runs, how the NPC's operations reach
// it, its own id space, and the "AI_Behaviors" save block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/world/host_trace.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_behaviorhost.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"

namespace
{
// Each entry reads "name:what" and is appended in call order, so a test that compares the whole
// vector checks the order of the calls as well as their number. It is shared by the tests, which
// is why they clear it just before the step they measure.
std::vector<std::string> g_events;

CAI_ClassScheduleIdSpace g_testBehaviorSpace;
enum
{
	// One number serves all three, since schedules, tasks and conditions are each declared in a
	// list of their own and translated separately.
	SCHED_BEHAVIOR_TEST = AI_BEHAVIOR_ID_BASE,
	TASK_BEHAVIOR_TEST = AI_BEHAVIOR_ID_BASE,
	COND_BEHAVIOR_TEST = AI_BEHAVIOR_ID_BASE,
};
// The first task completes at once, and TASK_WAIT then holds the schedule. That lets a test run a
// few ticks and still find this schedule current, with its second task active.
CAI_ClassSchedules g_testBehaviorSchedules(
	"CTestBehavior", &g_testBehaviorSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
	{{"SCHED_BEHAVIOR_TEST", SCHED_BEHAVIOR_TEST}}, {{"TASK_BEHAVIOR_TEST", TASK_BEHAVIOR_TEST}},
	{{"COND_BEHAVIOR_TEST", COND_BEHAVIOR_TEST}},
	// Base tasks and conditions resolve through the base NPC's space.
	{"Schedule SCHED_BEHAVIOR_TEST Tasks TASK_BEHAVIOR_TEST 0 TASK_WAIT 10 Interrupts COND_BEHAVIOR_TEST "
	 "COND_NEW_ENEMY"});

// A behavior class and an NPC class whose schedule texts name a task nobody declares.
const char* const kBrokenText = "Schedule SCHED_BROKEN_TEST Tasks TASK_NOBODY_DECLARES 0";
CAI_ClassScheduleIdSpace g_brokenBehaviorSpace;
// The schedule name is declared while the task list is empty, so the unknown task is what makes
// the text fail.
CAI_ClassSchedules g_brokenBehaviorSchedules("CTestBrokenBehavior", &g_brokenBehaviorSpace,
											 &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
											 {{"SCHED_BROKEN_TEST", AI_BEHAVIOR_ID_BASE}}, {}, {}, {kBrokenText});
CAI_ClassScheduleIdSpace g_brokenNPCSpace;
CAI_ClassSchedules g_brokenNPCSchedules("CTestBrokenNPC", &g_brokenNPCSpace,
										&CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
										{{"SCHED_BROKEN_TEST", AI_BEHAVIOR_ID_BASE}}, {}, {}, {kBrokenText});
} // namespace

// A behavior that keeps one number and tells what happens to it.
class CTestBehavior : public CAI_Behavior<>
{
public:
	QV_CLASS(CTestBehavior, CAI_Behavior<>);
	DATA_DECLARE();

	// Loading from the constructor means that the ids of g_testBehaviorSpace can be translated as
	// soon as an instance exists.
	explicit CTestBehavior(const char* name) : m_name(name) { g_testBehaviorSchedules.EnsureLoaded(); }
	const char* GetName() override { return m_name; }
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override { return &g_testBehaviorSpace; }
	const char* GetSchedulingClassName() override { return "CTestBehavior"; }
	bool CanSelectSchedule() override { return m_willing; }
	void BeginScheduleSelection() override { g_events.push_back(std::string(m_name) + ":begin"); }
	void EndScheduleSelection() override { g_events.push_back(std::string(m_name) + ":end"); }
	int SelectSchedule() override { return SCHED_BEHAVIOR_TEST; }
	// Tasks arrive here under their local ids, so the comparison is with TASK_BEHAVIOR_TEST itself
	// and not with a global number. A task that isn't this class's own, such as TASK_WAIT, must go
	// to the base class, which leaves it to the NPC.
	void StartTask(const ScheduleTask* task) override
	{
		if (task->iTask != TASK_BEHAVIOR_TEST)
		{
			BaseClass::StartTask(task);
			return;
		}
		++m_tasksStarted;
		if (m_chainWait)
		{
			// The chained base task goes to the NPC; this call still counts as handled.
			ChainStartTask(TASK_WAIT, 5.0f);
			// Copied after the chained call has returned, because the test wants to know whether
			// the nested call disturbed the flag of this one. The task is not completed on this
			// path.
			m_chainedOverride = m_fOverride;
			return;
		}
		GetOuter()->TaskComplete();
	}
	void OnChangeHintGroup(string_t, string_t) override { g_events.push_back(std::string(m_name) + ":hintgroup"); }
	// A negative m_timeout means no answer of its own; 0 would count as an answer.
	float GetCurrentTaskTimeout() override { return m_timeout >= 0.0f ? m_timeout : BaseClass::GetCurrentTaskTimeout(); }
	bool IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint) override
	{
		// Recorded before m_takeCover is looked at, so refused positions are counted too.
		m_coverAsked.push_back(position);
		return m_takeCover && BaseClass::IsNodeValidForHintGroup(position, hint);
	}

	// The pointer is kept and the text isn't copied, so the name must outlive the behavior; the
	// tests pass string literals.
	const char* m_name;
	bool m_willing = true;
	bool m_chainWait = false;
	bool m_chainedOverride = false;
	int m_tasksStarted = 0;
	// The one field in the data description below. The switches and counters around it are not
	// saved with the behavior and have their initial values in a restored one.
	int m_kept = 0;
	float m_timeout = -1.0f;
	bool m_takeCover = true;
	std::vector<Vector> m_coverAsked;
};
DATA_BEGIN(CTestBehavior)
DATA_FIELD(m_kept, FIELD_INTEGER)
DATA_END()

// The same, saved under a map name of its own.
class CTestOtherBehavior : public CTestBehavior
{
public:
	// Save blocks are matched by class name, and behaviors of one class read each other's blocks,
	// as the save block test shows. A separate class keeps m_second's number from landing in
	// m_first when both belong to one NPC.
	QV_CLASS(CTestOtherBehavior, CTestBehavior);
	DATA_DECLARE();
	using CTestBehavior::CTestBehavior;
};
DATA_BEGIN(CTestOtherBehavior)
DATA_END()

namespace
{
// A behavior with no state of its own.
class CQuietBehavior : public CAI_Behavior<>
{
public:
	const char* GetName() override { return "quiet"; }
	// It is added to the NPC first, so each choice has to step over an unwilling behavior before
	// it reaches m_first.
	bool CanSelectSchedule() override { return false; }
};

// The behaviors are members handed over by address, so they live exactly as long as the NPC that
// runs them.
class CTestBehaviorNPC : public CAI_BehaviorHost<CAI_BaseNPC>
{
public:
	QV_CLASS(CTestBehaviorNPC, CAI_BehaviorHost<CAI_BaseNPC>);
	void Spawn() override
	{
		GiveSampleBody(this);
		SetHealth(100);
		InitializeNPC();
	}
	int Classify() override { return 0; }
	bool CreateBehaviors() override
	{
		// The order of these calls is the order of preference: m_second gets its turn when m_first
		// is unwilling or vetoed.
		AddBehavior(&m_quiet);
		AddBehavior(&m_first);
		AddBehavior(&m_second);
		return true;
	}
	int SelectSchedule() override
	{
		// A class that chooses on its own now and then, bypassing the host.
		if (m_bypass)
			return CAI_BaseNPC::SelectSchedule();
		// This settles which behavior runs; the schedule number itself comes from the host's
		// SelectSchedule below, so the returned bool isn't needed.
		BehaviorSelectSchedule();
		return BaseClass::SelectSchedule();
	}
	// With m_veto null no behavior is refused, since a real behavior's address never equals null.
	bool ShouldBehaviorsRun(CAI_BehaviorBase* behavior) override { return behavior != m_veto; }
	void OnChangeRunningBehavior(CAI_BehaviorBase* from, CAI_BehaviorBase* to) override
	{
		// Either side may be null, when there was no running behavior before or there is none
		// after; the log then says "none".
		g_events.push_back(std::string("change:") + (from ? from->GetName() : "none") + ">" +
						   (to ? to->GetName() : "none"));
	}

	CQuietBehavior m_quiet;
	CTestBehavior m_first{"first"};
	CTestOtherBehavior m_second{"second"};
	CAI_BehaviorBase* m_veto = nullptr;
	bool m_bypass = false;
};
QV_ENTITY_FACTORY(test_behavior_npc, CTestBehaviorNPC);

class BehaviorHostTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// A floor whose top lies at z = 0, the height at which the NPC is spawned.
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		// The cast relies on the entity name "test_behavior_npc", which the factory above ties to
		// CTestBehaviorNPC.
		npc = static_cast<CTestBehaviorNPC*>(SpawnGenericNPC("host", Vector(0, 0, 0), {}, "test_behavior_npc"));
		// Drops whatever spawning has logged, so each test starts from an empty list.
		g_events.clear();
	}
	CTestBehaviorNPC* npc = nullptr;
};
} // namespace

TEST_F(BehaviorHostTest, OwnIdsTranslateThroughTheClassSpaceAndOthersPass)
{
	// The cases sit on both sides of both ends: local ids run from 100000 up to, but not
	// including, 110000.
	const struct
	{
		int id;
		bool local;
	} cases[] = {{99999, false}, {100000, true}, {109999, true}, {110000, false}};
	for (const auto& c : cases)
		EXPECT_EQ(npc->m_first.IsBehaviorLocalId(c.id), c.local) << c.id;

	const int global = g_testBehaviorSpace.ConditionLocalToGlobal(COND_BEHAVIOR_TEST);
	ASSERT_GE(global, AI_GLOBAL_BASE);
	// The behavior sets the condition by its local number and the NPC holds it under the global
	// one, so both lookups below must find the same condition.
	npc->m_first.SetCondition(COND_BEHAVIOR_TEST);
	EXPECT_TRUE(npc->HasCondition(global));
	EXPECT_TRUE(npc->m_first.HasCondition(COND_BEHAVIOR_TEST));
	npc->m_first.SetCondition(COND_SEE_PLAYER);
	EXPECT_TRUE(npc->HasCondition(COND_SEE_PLAYER)) << "a base condition passes unchanged";
	npc->m_first.ClearCondition(COND_BEHAVIOR_TEST);
	EXPECT_FALSE(npc->HasCondition(global));
}

TEST_F(BehaviorHostTest, TheFirstWillingBehaviorRunsItsOwnScheduleAndTasks)
{
	// Five ticks are enough to choose a behavior, finish its first task and enter TASK_WAIT, yet
	// too few for the wait of 10 to run out.
	RunTicks(5);
	EXPECT_EQ(npc->GetRunningBehavior(), &npc->m_first) << "the first willing behavior added wins";
	ASSERT_NE(npc->GetCurSchedule(), nullptr);
	EXPECT_STREQ(npc->GetCurSchedule()->GetName(), "SCHED_BEHAVIOR_TEST");
	EXPECT_EQ(npc->GetCurSchedule()->GetId(), g_testBehaviorSpace.ScheduleLocalToGlobal(SCHED_BEHAVIOR_TEST))
		<< "the behavior's local schedule became global";
	EXPECT_EQ(npc->m_first.m_tasksStarted, 1) << "the behavior ran its own task; the NPC ran TASK_WAIT";
	ASSERT_NE(npc->GetTask(), nullptr);
	EXPECT_EQ(npc->GetTask()->iTask, TASK_WAIT);

	EXPECT_STREQ(npc->TaskName(TASK_BEHAVIOR_TEST), "TASK_BEHAVIOR_TEST") << "named through the behavior's space";
	EXPECT_STREQ(npc->TaskName(TASK_WAIT), "TASK_WAIT");

	g_events.clear();
	npc->ChangeBehaviorTo(&npc->m_first);
	EXPECT_TRUE(g_events.empty()) << "changing to the running behavior does nothing";

	npc->m_veto = &npc->m_first;
	// m_first is still willing here, so the veto alone makes the choice move on.
	EXPECT_TRUE(npc->BehaviorSelectSchedule());
	EXPECT_EQ(npc->GetRunningBehavior(), &npc->m_second) << "a veto passes the choice on";
	// The new behavior begins before the old one ends, and the NPC hears of the change last.
	EXPECT_EQ(g_events, (std::vector<std::string>{"second:begin", "first:end", "change:first>second"}));

	g_events.clear();
	// m_quiet is never willing and m_first is still vetoed, so with m_second unwilling no
	// candidate is left and the running behavior becomes null.
	npc->m_second.m_willing = false;
	EXPECT_TRUE(npc->m_second.NotifyChangeBehaviorStatus(false));
	EXPECT_EQ(npc->GetRunningBehavior(), nullptr);
	EXPECT_EQ(g_events, (std::vector<std::string>{"second:end", "change:second>none"}));
}

TEST_F(BehaviorHostTest, AChainedTaskReachesTheNPCAndKeepsTheOuterCallHandled)
{
	// Set before the ticks, so the task takes the chaining path the first time it starts.
	npc->m_first.m_chainWait = true;
	RunTicks(5);
	ASSERT_EQ(npc->GetRunningBehavior(), &npc->m_first);
	EXPECT_GE(npc->m_first.m_tasksStarted, 1);
	EXPECT_TRUE(npc->m_first.m_chainedOverride) << "the declined inner task did not clear the outer call's flag";
	EXPECT_GT(npc->GetWaitFinished(), g_engineGlobals->curtime) << "the NPC's own TASK_WAIT ran, chained";
}

TEST_F(BehaviorHostTest, AnNPCChoosingWithoutTheHostDropsTheRunningBehavior)
{
	RunTicks(5);
	ASSERT_EQ(npc->GetRunningBehavior(), &npc->m_first);
	npc->m_bypass = true;
	// Without this the old schedule's TASK_WAIT could last through the ticks, and SelectSchedule
	// would not be asked again.
	npc->ClearSchedule();
	RunTicks(20);
	EXPECT_EQ(npc->GetRunningBehavior(), nullptr);
	ASSERT_NE(npc->GetCurSchedule(), nullptr);
	EXPECT_STRNE(npc->GetCurSchedule()->GetName(), "SCHED_BEHAVIOR_TEST");
}

TEST_F(BehaviorHostTest, TheDebugGoOperationsDropTheRunningBehavior)
{
	RunTicks(5);
	ASSERT_EQ(npc->GetRunningBehavior(), &npc->m_first);
	g_events.clear();
	npc->GoToPoint(nullptr, Vector(200, 0, 0), Vector(1, 0, 0), false);
	EXPECT_EQ(npc->GetRunningBehavior(), nullptr);
	// No behavior follows, so there is an end without a begin.
	EXPECT_EQ(g_events, (std::vector<std::string>{"first:end", "change:first>none"}));
}

TEST_F(BehaviorHostTest, TheTaskTimeoutAndEveryCoverPositionReachTheRunningBehavior)
{
	RunTicks(5);
	ASSERT_EQ(npc->GetRunningBehavior(), &npc->m_first);
	EXPECT_EQ(npc->GetCurrentTaskTimeout(), 0.0f) << "the default asks the NPC, which sets no limit";
	npc->m_first.m_timeout = 7.0f;
	EXPECT_EQ(npc->GetCurrentTaskTimeout(), 7.0f);

	// A wall between the NPC and the threat hides every sidestep: each one is put to the behavior by
	// position, though none has a node or a hint.
	TestHost().EngineTrace().AddWorldBox(Vector(-1000, 200, 0), Vector(1000, 220, 200), 1);
	// The line from these eyes to the NPC at the origin crosses y = 200 to 220 at a height below
	// 64, while the wall there is 200 high. It also reaches 1000 units to either side, far beyond
	// the sidesteps.
	const Vector threatEyes(0, 500, 64);
	Vector cover;
	// Refusing every spot forces the search through its whole list, which is what makes the count
	// below complete.
	npc->m_first.m_takeCover = false;
	EXPECT_FALSE(npc->GetTacticalServices()->FindLateralCover(threatEyes, 0.0f, &cover));
	ASSERT_EQ(npc->m_first.m_coverAsked.size(), 11u) << "the spot itself and five steps to either side";
	EXPECT_EQ(npc->m_first.m_coverAsked[0], npc->GetAbsOrigin());
	EXPECT_NEAR((npc->m_first.m_coverAsked[1] - npc->GetAbsOrigin()).Length(), 48.0f, 0.01f);
	npc->m_first.m_takeCover = true;
	// Once the behavior agrees, the first candidate is good enough, and that is the spot where the
	// NPC already stands.
	ASSERT_TRUE(npc->GetTacticalServices()->FindLateralCover(threatEyes, 0.0f, &cover));
	EXPECT_EQ(cover, npc->GetAbsOrigin());
}

TEST_F(BehaviorHostTest, ABehaviorClassCountsLoadedOnceItsSchedulesWereRead)
{
	// A class whose text fails, NPC or behavior, counts as loaded once its definition has run.
	qv::LogCapture quiet;
	// True although the text is broken: the result says that the definition has run, not that it
	// parsed.
	EXPECT_TRUE(g_brokenNPCSchedules.EnsureLoaded());
	static int loads = 0;
	static bool reported = true;
	// The plus sign turns the lambda into a plain function pointer. That allows no captures, so
	// both variables have to be static.
	const auto loader = +[] {
		++loads;
		reported = g_brokenBehaviorSchedules.Load();
		return reported;
	};
	EXPECT_TRUE(g_brokenBehaviorSchedules.EnsureBehaviorLoaded(loader));
	// It starts as true, so finding false also proves that the loader was called.
	EXPECT_FALSE(reported) << "the loader itself reports the failed text";
	EXPECT_TRUE(g_brokenBehaviorSchedules.AreLoaded());
	// Within one schedule-manager generation the loader runs once.
	EXPECT_TRUE(g_brokenBehaviorSchedules.EnsureBehaviorLoaded(loader));
	EXPECT_EQ(loads, 1);
}

TEST_F(BehaviorHostTest, HintGroupChangesReachEveryBehavior)
{
	npc->OnChangeHintGroup(STRING_NONE, STRING_NONE);
	// m_second is told although m_first stands before it in the choice, so being the running
	// behavior isn't required. m_quiet doesn't override the call and leaves no entry.
	EXPECT_EQ(g_events, (std::vector<std::string>{"first:hintgroup", "second:hintgroup"}));
}

TEST_F(BehaviorHostTest, TheSaveBlockRestoresStateAndTheRunningIndexWithoutBeginning)
{
	// Of the same class as m_first, so the block holds two entries with one class name and shows
	// how such a clash is resolved.
	CTestBehavior twin("twin");
	npc->m_first.m_kept = 7;
	twin.m_kept = 9;
	CAI_BehaviorBase* behaviors[] = {&npc->m_quiet, &npc->m_first, &twin};

	CTestSaveRecord body;
	CSave save(body.Get());
	CAI_BehaviorBase::SaveBehaviors(save, &twin, behaviors, 3);

	// The quiet behavior is counted but writes nothing: two blocks of one class name follow.
	CTestSaveRecord record;
	record.Load(body.Written());
	// Load takes just the written bytes, so the symbols have to be brought over separately before
	// anything is read.
	record.CopySymbolsFrom(body);
	npc->m_first.m_kept = 0;
	twin.m_kept = 0;
	g_events.clear();
	CRestore restore(record.Get());
	// The number is an index into the array passed in. m_first at 1 and twin at 2 share the class
	// name, and the later one wins.
	EXPECT_EQ(CAI_BehaviorBase::RestoreBehaviors(restore, behaviors, 3), 2)
		<< "the last behavior of the running one's class";
	EXPECT_TRUE(g_events.empty()) << "restoring begins no schedule selection";
	// Both behaviors of the class read both blocks, the later block last.
	EXPECT_EQ(npc->m_first.m_kept, 9);
	EXPECT_EQ(twin.m_kept, 9);

	// Another block, or this block in another version, restores nothing.
	const int otherVersion = 3;
	// The first name fails on the name itself; the second is the right name with a version number
	// that isn't accepted.
	for (const char* name : {"SomethingElse", "AI_Behaviors"})
	{
		CTestSaveRecord other;
		CSave otherSave(other.Get());
		otherSave.StartBlock(name);
		otherSave.WriteInt(&otherVersion);
		otherSave.EndBlock();
		CTestSaveRecord otherRecord;
		otherRecord.Load(other.Written());
		otherRecord.CopySymbolsFrom(other);
		CRestore otherRestore(otherRecord.Get());
		// A value that no block here contains, so any stray restore would show.
		npc->m_first.m_kept = 1;
		EXPECT_EQ(CAI_BehaviorBase::RestoreBehaviors(otherRestore, behaviors, 3), -1) << name;
		EXPECT_EQ(npc->m_first.m_kept, 1) << name;
	}
}

TEST_F(BehaviorHostTest, ASavedGameBringsBackTheRunningBehavior)
{
	RunTicks(5);
	ASSERT_EQ(npc->GetRunningBehavior(), &npc->m_first);
	npc->m_first.m_kept = 42;
	npc->m_second.m_kept = 5;
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The level has been rebuilt, so the NPC is looked up by name and the old npc pointer is left
	// alone.
	auto* restored = static_cast<CTestBehaviorNPC*>(gEntList.FindEntityByName(nullptr, "host"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->GetRunningBehavior(), &restored->m_first);
	EXPECT_EQ(restored->m_first.m_kept, 42);
	// m_second wasn't running, yet its number came back: state is saved for behaviors that are not
	// running too.
	EXPECT_EQ(restored->m_second.m_kept, 5);
}
