/*
 * Checks the schedule compiler from the outside, through the manager's records, the symbol lookups
 * and the captured log. The fixture tests run inside a started level, where the base schedules are
 * already compiled, and ScheduleCompileTest adds a class id space of its own so that small texts
 * can be compiled against known local ids. The across-levels test starts and ends levels itself,
 * to see the tables emptied and filled again. Expected ids, counts and messages are literals, so a
 * change to the registered names or to the message wording has to be matched here.
 */
#include "server/ai/ai_schedule.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_schedules.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "shared/animation/activities.h"

namespace
{
int ScheduleId(const char* name) { return CAI_BaseNPC::GetSchedulingSymbols()->ScheduleSymbolToId(name); }
int ConditionId(const char* name) { return CAI_BaseNPC::GetSchedulingSymbols()->ConditionSymbolToId(name); }
// Task lists hold local ids, so the global id is brought down by the base before comparing with
// iTask. This fits tasks of the base class only; the fixture's own task is compared with its local
// id 1000 directly.
int TaskLocal(const char* name)
{
	return CAI_BaseNPC::GetSchedulingSymbols()->TaskSymbolToId(name) - AI_GLOBAL_BASE;
}

// A class of the tests' own with fresh schedule names, so every text compiles
// against names nothing else has used in the level.
class ScheduleCompileTest : public EntityLevelTest
{
protected:
	// The base SetUp() must run first, because the new id space is linked to the base NPC's
	// symbols and ids. That link lets a test text name TASK_WAIT or COND_NEW_ENEMY beside the
	// class's own names.
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		m_space.Init("CTestNPC", CAI_BaseNPC::GetSchedulingSymbols(), &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect());
		// Local ids follow the name's number: SCHED_T0 is 1000, SCHED_T1 is 1001, up to SCHED_T39
		// at 1039.
		for (int i = 0; i < 40; ++i)
			ASSERT_TRUE(m_space.AddSchedule(Name(i).c_str(), 1000 + i, "CTestNPC"));
		ASSERT_TRUE(m_space.AddTask("TASK_TEST_OWN", 1000, "CTestNPC"));
	}
	static std::string Name(int i) { return "SCHED_T" + std::to_string(i); }
	bool Compile(const std::string& text) { return g_AI_SchedulesManager.LoadSchedulesFromBuffer("CTestNPC", text.c_str(), &m_space); }

	CAI_ClassScheduleIdSpace m_space;
};
} // namespace

TEST_F(EntityLevelTest, LevelStartCompilesTheBaseSchedulesOnce)
{
	EXPECT_EQ(ScheduleId("SCHED_IDLE_STAND"), 1000000001);
	EXPECT_EQ(ScheduleId("SCHED_FAIL"), 1000000079);
	EXPECT_EQ(ConditionId("COND_TASK_FAILED"), 1000000033);
	EXPECT_EQ(CAI_BaseNPC::GetSquadSlotNamespace().SymbolToId("SQUAD_SLOT_INVESTIGATE_SOUND"), 1000000002);
	EXPECT_EQ(CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI, 0);
	// The 78 here, in the next check and in the across-levels test must change together when a
	// default schedule text is added or removed. Texts and records having the same count shows
	// that each text made one record.
	EXPECT_EQ(g_AI_NumDefaultScheduleTexts, 78);
	EXPECT_EQ(g_AI_SchedulesManager.NumSchedules(), 78);
	EXPECT_EQ(CAI_BaseNPC::NumActivityNames(), 402) << "ACT_INVALID and the shared ids 0 to 400";
	EXPECT_EQ(CAI_BaseNPC::GetActivityID("act_idle"), ACT_IDLE);
	// ACT_INVALID is a registered name whose value is -1, the same answer an unregistered name
	// gets. The compiler therefore refuses it as an unknown activity, as the table of malformed
	// texts shows.
	EXPECT_EQ(CAI_BaseNPC::GetActivityID("ACT_INVALID"), -1);

	{
		// A missing record is printed at every developer level.
		DeveloperLevel developer(0);
		qv::LogCapture log;
		// SCHED_NONE has an id but no record, so the lookup gives null and the message still finds
		// the name from the id.
		EXPECT_EQ(g_AI_SchedulesManager.GetScheduleByGlobalId(ScheduleId("SCHED_NONE")), nullptr);
		EXPECT_EQ(g_AI_SchedulesManager.GetScheduleByGlobalId(ScheduleId("SCHED_AISCRIPT")), nullptr);
		EXPECT_TRUE(log.Contains("Couldn't find schedule (SCHED_NONE)\n")) << log.Text();
	}
	const CAI_Schedule* fail = g_AI_SchedulesManager.GetScheduleByName("sched_fail");
	ASSERT_NE(fail, nullptr);
	ASSERT_EQ(fail->NumTasks(), 4);
	EXPECT_EQ(fail->GetTaskList()[0].iTask, TaskLocal("TASK_STOP_MOVING"));
	EXPECT_EQ(fail->GetTaskList()[1].iTask, TaskLocal("TASK_SET_ACTIVITY"));
	// An argument is stored as a float whatever its kind, so the activity number is converted
	// before comparing.
	EXPECT_EQ(fail->GetTaskList()[1].flTaskData, static_cast<float>(ACT_IDLE));
	EXPECT_EQ(fail->GetTaskList()[2].flTaskData, 1.0f);
	EXPECT_EQ(fail->GetTaskList()[3].iTask, TaskLocal("TASK_WAIT_PVS"));
	EXPECT_TRUE(fail->HasInterrupt(ConditionId("COND_GIVE_WAY")));
	EXPECT_FALSE(fail->HasInterrupt(ConditionId("COND_NEW_ENEMY")));
	for (const char* uninterrupted : {"SCHED_WAKE_ANGRY", "SCHED_VICTORY_DANCE", "SCHED_DIE"})
		EXPECT_TRUE(g_AI_SchedulesManager.GetScheduleByName(uninterrupted)->InterruptMask().IsAllClear())
			<< uninterrupted;

	const int records = g_AI_SchedulesManager.NumSchedules();
	// Loading again reports success although it adds no records.
	EXPECT_TRUE(g_AI_SchedulesManager.LoadAllSchedules());
	EXPECT_EQ(g_AI_SchedulesManager.NumSchedules(), records) << "nothing compiles while records exist";
}

// Uses no level fixture, because the test has to control both starts and both ends.
TEST(AISchedulesAcrossLevels, EachLevelRecompilesAndTheEndEmptiesEverything)
{
	qv::LogCapture quiet;
	ASSERT_TRUE(TestHost().StartLevel("office1")) << TestHost().LastError();
	const int firstCount = g_AI_SchedulesManager.LoadCount();
	TestHost().EndLevel();
	EXPECT_EQ(g_AI_SchedulesManager.NumSchedules(), 0);
	// The count was read while the level ran and is one higher after its end, so it moves on at
	// teardown rather than at loading.
	EXPECT_EQ(g_AI_SchedulesManager.LoadCount(), firstCount + 1);
	EXPECT_EQ(ScheduleId("SCHED_IDLE_STAND"), -1);
	EXPECT_EQ(CAI_BaseNPC::GetActivityID("ACT_IDLE"), -1);
	// The reverse lookup gives a printable placeholder for an unknown activity, not null.
	EXPECT_STREQ(CAI_BaseNPC::GetActivityName(ACT_IDLE), "!!INVALID!!");

	ASSERT_TRUE(TestHost().StartLevel("office1")) << TestHost().LastError();
	EXPECT_EQ(g_AI_SchedulesManager.NumSchedules(), 78);
	// The id is the same as in the first level, so numbering starts afresh instead of continuing
	// from the last level.
	EXPECT_EQ(ScheduleId("SCHED_IDLE_STAND"), 1000000001);
	TestHost().EndLevel();
}

TEST_F(ScheduleCompileTest, ArgumentsOfEveryKindAreStoredAsTheirNumbers)
{
	// The literals join into one text, and the leading spaces keep the tokens apart. Keywords come
	// in mixed case, and "State : IDLE" has spaces round the colon. A schedule followed by another
	// ends with Interrupts; without that word, the next Schedule would be read as a task name. The
	// argument kind is not tied to the task, so TASK_WAIT can carry a path or a goal.
	ASSERT_TRUE(Compile("Schedule SCHED_T0 Tasks"
						" TASK_SET_ACTIVITY Activity:ACT_IDLE"
						" TASK_WAIT 1.5"
						" TASK_SUGGEST_STATE State : IDLE"
						" TASK_REMEMBER MEMORY:INCOVER"
						" TASK_REMEMBER MEMORY:CUSTOM1"
						" TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_T1"
						" TASK_TEST_OWN Task:TASK_WAIT"
						" TASK_WAIT Path:COVER"
						" TASK_WAIT Goal:SAVED_POSITION"
						" TASK_WAIT HintFlags:r"
						" TASK_WAIT notanumber"
						" Interrupts COND_NEW_ENEMY cond_in_pvs"
						" Schedule SCHED_T1 Tasks Interrupts"
						" Schedule SCHED_T2 Tasks TASK_WAIT"));
	const CAI_Schedule* s = g_AI_SchedulesManager.GetScheduleByName("SCHED_T0");
	ASSERT_NE(s, nullptr);
	EXPECT_EQ(s->GetId(), m_space.ScheduleLocalToGlobal(1000));
	ASSERT_EQ(s->NumTasks(), 11);
	const ScheduleTask* t = s->GetTaskList();
	EXPECT_EQ(t[0].flTaskData, static_cast<float>(ACT_IDLE));
	EXPECT_EQ(t[1].flTaskData, 1.5f);
	EXPECT_EQ(t[2].flTaskData, 1.0f);
	EXPECT_EQ(t[3].flTaskData, 2.0f);
	// CUSTOM1 is bit 31, which as a signed int is -2147483648. That is a power of two, so the
	// float holds it exactly and the cast back gives the same bits.
	EXPECT_EQ(t[4].flTaskData, -2147483648.0f);
	EXPECT_EQ(static_cast<uint32_t>(static_cast<int>(t[4].flTaskData)), 0x80000000u);
	EXPECT_EQ(t[5].flTaskData, 1001.0f) << "a schedule argument is the class's local id";
	// The class's own task keeps its local id 1000, while the Task: argument becomes the base
	// class's local id for TASK_WAIT.
	EXPECT_EQ(t[6].iTask, 1000);
	EXPECT_EQ(t[6].flTaskData, static_cast<float>(TaskLocal("TASK_WAIT")));
	EXPECT_EQ(t[7].flTaskData, 2.0f);
	EXPECT_EQ(t[8].flTaskData, 3.0f);
	EXPECT_EQ(t[9].flTaskData, 2.0f) << "nearest wins over random";
	// A word that is neither a known kind nor a number becomes 0 without failing the compile.
	EXPECT_EQ(t[10].flTaskData, 0.0f);
	// The mask is indexed by small bit positions, whereas HasInterrupt() is given the global
	// condition id.
	EXPECT_TRUE(s->InterruptMask().IsBitSet(25));
	EXPECT_TRUE(s->InterruptMask().IsBitSet(1));

	EXPECT_EQ(g_AI_SchedulesManager.GetScheduleByName("SCHED_T1")->NumTasks(), 0);
	const CAI_Schedule* last = g_AI_SchedulesManager.GetScheduleByName("SCHED_T2");
	ASSERT_EQ(last->NumTasks(), 1) << "a task name ending the text takes the argument 0";
	EXPECT_EQ(last->GetTaskList()[0].flTaskData, 0.0f);
}

TEST_F(ScheduleCompileTest, MalformedTextsAreRefusedWithTheirMessage)
{
	DeveloperLevel developer(1);
	struct Case
	{
		std::string text;
		bool result;
		std::string message;
	};
	const std::string longToken(2000, 'x');
	// The names run from SCHED_T3 for a to SCHED_T18 for q, clear of the numbers the other compile
	// tests use. A fresh name for each text matters because a schedule that is already defined is
	// refused.
	int n = 3;
	auto next = [&] { return Name(n++); };
	const std::string a = next(), b = next(), c = next(), d = next(), e = next(), f = next(), g = next(), h = next(),
					  i = next(), j = next(), k = next(), l = next(), m = next(), o = next(), p = next(), q = next();
	// Cases run from top to bottom, and the second one with q relies on the first having compiled.
	// A true result beside an error message means the fault was reported and skipped: an unknown
	// interrupt drops only itself, and an unregistered schedule name does not fail the text. Task
	// numbers in the messages count from 0, so the second task is #1. The 2000-character token is
	// echoed as its first 1023 characters.
	const Case cases[] = {
		{"", true, ""},
		{"Tasks TASK_WAIT 1", true, ""},
		{"Schedule " + a + " TASK_WAIT 1", false,
		 "ERROR: LoadSchd (CTestNPC): (" + a + ") Malformed AI Schedule.  Expecting 'Tasks' keyword.\n"},
		{"Schedule " + b + " Tasks TASK_WAIT 1 : 2", false,
		 "ERROR: LoadSchd (CTestNPC): Schedule (" + b + "),\n        Task (TASK_WAIT), has a malformed AI Task Argument = (1)\n"},
		{"Schedule " + c + " Tasks TASK_WAIT TASK_WAIT 1", false,
		 "ERROR: LoadSchd (CTestNPC): (" + c + ") Bad syntax at task #0 (wasn't expecting TASK_WAIT)\n"},
		{"Schedule " + d + " Tasks TASK_WAIT 1 TASK_WAIT Interrupts", false,
		 "ERROR: LoadSchd (CTestNPC): (" + d + ") Bad syntax at task #1 (wasn't expecting Interrupts)\n"},
		{"Schedule " + e + " Tasks " + longToken + " 1", false, "Unknown task " + longToken.substr(0, 1023) + "!\n"},
		{"Schedule " + f + " Tasks TASK_WAIT 1 Schedule " + g + " Tasks TASK_WAIT 2", false,
		 "ERROR: LoadSchd (CTestNPC): (" + f + ") Unknown task Schedule!\n"},
		{"Schedule " + h + " Tasks TASK_SET_ACTIVITY Activity ACT_IDLE", false,
		 "ERROR: LoadSchd (CTestNPC): (" + h + ") Malformed AI Schedule.  Expecting ':' after type 'ACTIVITY.\n"},
		{"Schedule " + i + " Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_INVALID", false,
		 "ERROR: LoadSchd (CTestNPC): (" + i + ") Unknown activity ACT_INVALID!\n"},
		{"Schedule " + j + " Tasks TASK_SUGGEST_STATE STATE:SLEEPY", false,
		 "ERROR: LoadSchd 348 (CTestNPC): (" + j + ") Unknown shedule SLEEPY!\n"},
		{"Schedule " + k + " Tasks TASK_REMEMBER MEMORY:NOTHING", false,
		 "ERROR: LoadSchd 370 (CTestNPC): (" + k + ") Unknown shedule NOTHING!\n"},
		{"Schedule " + l + " Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_NOWHERE", false,
		 "ERROR: LoadSchd 327 (CTestNPC): (" + l + ") Unknown shedule SCHED_NOWHERE!\n"},
		{"Schedule " + m + " Tasks TASK_WAIT PATH:SIDEWAYS", false,
		 "ERROR: LoadSchd (CTestNPC): (" + m + ") Unknown path type SIDEWAYS!\n"},
		{"Schedule " + o + " Tasks TASK_WAIT GOAL:NOWHERE", false,
		 "ERROR: LoadSchd (CTestNPC): (" + o + ") Unknown goal type  NOWHERE!\n"},
		{"Schedule " + p + " Tasks TASK_WAIT HintFlags nearest", false,
		 "ERROR: LoadSchd (CTestNPC): (" + p + ") Malformed AI Schedule.  Expecting ':' after type 'HINTFLAG'\n"},
		{"Schedule " + q + " Tasks TASK_WAIT 1 Interrupts COND_NOT_A_THING COND_NEW_ENEMY", true,
		 "ERROR: LoadSchd (CTestNPC): Schedule (" + q + "), Unknown condition COND_NOT_A_THING!\n"},
		{"Schedule " + q + " Tasks", false,
		 "ERROR: file contains a schedule (" + q + ") that has already been defined!\n       Aborting schedule load.\n"},
		{"Schedule SCHED_NOBODY_REGISTERED Tasks TASK_WAIT 1", true,
		 "ERROR: LoadSchd (CTestNPC): Unknown schedule type (SCHED_NOBODY_REGISTERED)\n"},
	};
	for (const Case& c : cases)
	{
		// A new capture for each case keeps an earlier message from satisfying a later check.
		qv::LogCapture log;
		EXPECT_EQ(Compile(c.text), c.result) << c.text.substr(0, 80);
		// An empty message means the log is not checked, not that it must be silent.
		if (!c.message.empty())
		{
			EXPECT_TRUE(log.Contains(c.message)) << c.text.substr(0, 80) << "\n" << log.Text();
		}
	}
	// Runs after the loop, so it also shows that the refused second definition of q left the first
	// record in place.
	EXPECT_TRUE(g_AI_SchedulesManager.GetScheduleByName(q.c_str())->HasInterrupt(ConditionId("COND_NEW_ENEMY")))
		<< "an unknown interrupt is skipped, the rest kept";
}

TEST_F(ScheduleCompileTest, BadSyntaxIsAWarningAndLongSchedulesAreRefused)
{
	{
		qv::LogCapture log;
		EXPECT_FALSE(Compile("Schedule " + Name(30) + " Tasks TASK_WAIT TASK_WAIT 1"));
		// Looks in the warnings alone, so the message has to be printed as a warning and not
		// merely appear in the log.
		EXPECT_NE(log.Warnings().find("Bad syntax at task #0"), std::string::npos) << log.Text();
	}
	DeveloperLevel developer(1);
	std::string fifty = "Schedule " + Name(31) + " Tasks";
	// Exactly the limit is still accepted; the second text below loops with <= and so has 51
	// tasks, one too many.
	for (int i = 0; i < MAX_TASKS_PER_SCHEDULE; ++i)
		fifty += " TASK_WAIT 1";
	EXPECT_TRUE(Compile(fifty));
	EXPECT_EQ(g_AI_SchedulesManager.GetScheduleByName(Name(31).c_str())->NumTasks(), MAX_TASKS_PER_SCHEDULE);

	std::string tooMany = "Schedule " + Name(32) + " Tasks";
	for (int i = 0; i <= MAX_TASKS_PER_SCHEDULE; ++i)
		tooMany += " TASK_WAIT 1";
	qv::LogCapture log;
	EXPECT_FALSE(Compile(tooMany));
	EXPECT_TRUE(log.Contains("(" + Name(32) + ") More than 50 tasks!\n")) << log.Text();
}

// Needs no level, since these lookups are static. Names match in either case.
TEST(AIScheduleNameTables, NamesAndValues)
{
	EXPECT_EQ(CAI_SchedulesManager::GetStateID("playdead"), 5);
	EXPECT_EQ(CAI_SchedulesManager::GetStateID("DEAD"), 7);
	EXPECT_EQ(CAI_SchedulesManager::GetStateID("ASLEEP"), -1);
	EXPECT_EQ(CAI_SchedulesManager::GetMemoryID("turnhack"), 0x4000);
	// CUSTOM1 comes back as a negative int, so a test for a negative result would mistake it for
	// an unknown name.
	EXPECT_EQ(static_cast<uint32_t>(CAI_SchedulesManager::GetMemoryID("CUSTOM1")), 0x80000000u);
	EXPECT_EQ(CAI_SchedulesManager::GetPathID("los"), 1);
	EXPECT_EQ(CAI_SchedulesManager::GetGoalID("ENEMY_LKP"), 2);
	EXPECT_EQ(CAI_SchedulesManager::GetGoalID("FRIEND"), -1);
}
