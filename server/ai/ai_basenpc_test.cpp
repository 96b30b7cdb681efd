// NPCs under the host: schedule selection, the task loop, failures, the debug
// text and the AI switches.
#include "server/ai/ai_basenpc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>
#include <string>

#include "platform/engine/dt_send.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/sendprop.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "shared/animation/activities.h"

namespace
{
// An NPC whose choice of schedule and failing task the tests set.
class CTestNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CTestNPC, CAI_BaseNPC);
	void Spawn() override
	{
		Precache();
		// Precache() can mark the NPC for deletion, so nothing after it may run on an NPC that is
		// already being removed.
		if (IsMarkedForDeletion())
			return;
		PrecacheModel("models/npc_sample.mdl");
		SetModel("models/npc_sample.mdl");
		SetSolid(SHAPE_BBOX);
		SetMoveType(MOVETYPE_STEP);
		InitializeNPC();
	}
	// With -1 the base class chooses. Any other value is returned at every call, so a schedule
	// that ends is picked again until the test changes m_choice.
	int SelectSchedule() override { return m_choice != -1 ? m_choice : BaseClass::SelectSchedule(); }
	void StartTask(const ScheduleTask* task) override
	{
		// Failing with text instead of a code is what gives the FAIL_CUSTOM_TEXT that a test below
		// checks. The other tasks go on to the base class.
		if (task->iTask == TASK_FIND_COVER_FROM_ENEMY)
			TaskFail("no cover in a test");
		else
			BaseClass::StartTask(task);
	}
	int m_choice = -1;
};
QV_ENTITY_FACTORY(test_npc, CTestNPC);

// Classes with symbols and schedules of their own: one that compiles, one whose text names an unknown task.
CAI_ClassScheduleIdSpace g_ownSpace;
// Each class needs a space of its own, because both number their first schedule
// LAST_SHARED_SCHEDULE: the same local id stands for a different schedule in each.
CAI_ClassScheduleIdSpace g_badSpace;
// The parent space is the base NPC's, which lets the text mix shared names such as TASK_WAIT with
// the class's own. Own ids start at the LAST_SHARED_ values so that they don't collide with the
// shared ones.
CAI_ClassSchedules g_ownSchedules("CTestOwnNPC", &g_ownSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
								  {{"SCHED_OWN_IDLE", LAST_SHARED_SCHEDULE}}, {{"TASK_OWN", LAST_SHARED_TASK}},
								  {{"COND_OWN", LAST_SHARED_CONDITION}},
								  {"Schedule SCHED_OWN_IDLE Tasks TASK_WAIT 1 TASK_OWN 0 Interrupts COND_OWN"});
CAI_ClassSchedules g_badSchedules("CTestBadNPC", &g_badSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
								  {{"SCHED_BAD", LAST_SHARED_SCHEDULE}}, {}, {},
								  {"Schedule SCHED_BAD Tasks TASK_NOBODY_KNOWS 0"});

class CTestOwnNPC : public CTestNPC
{
public:
	QV_CLASS(CTestOwnNPC, CTestNPC);
	// Every instance asks for the load, but only the first in a level compiles. Doing it in the
	// constructor has the schedules in place before Spawn() runs.
	CTestOwnNPC() { g_ownSchedules.EnsureLoaded(); }
	// This must be the space handed to g_ownSchedules, or the NPC's local ids would not lead to
	// the symbols registered there.
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override { return &g_ownSpace; }
	bool AreClassSchedulesLoaded() override { return g_ownSchedules.AreLoaded(); }
};
QV_ENTITY_FACTORY(test_own_npc, CTestOwnNPC);

class CTestBadNPC : public CTestNPC
{
public:
	QV_CLASS(CTestBadNPC, CTestNPC);
	CTestBadNPC() { g_badSchedules.EnsureLoaded(); }
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override { return &g_badSpace; }
	bool AreClassSchedulesLoaded() override { return g_badSchedules.AreLoaded(); }
};
QV_ENTITY_FACTORY(test_bad_npc, CTestBadNPC);

class NPCTest : public EntityLevelTest
{
protected:
	// className must name a factory whose class derives from CTestNPC, since the cast below is not
	// checked at run time.
	CTestNPC* Spawn(const char* name, int choice = -1, const char* className = "test_npc")
	{
		auto* npc = static_cast<CTestNPC*>(CreateEntityByName(className));
		npc->KeyValue("targetname", name);
		// Set before DispatchSpawn, so that the very first choice of schedule already sees it.
		npc->m_choice = choice;
		qv::LogCapture lateModelPrecache;
		DispatchSpawn(npc);
		return npc;
	}
	void RunSeconds(float seconds)
	{
		// Rounds up to whole ticks, so a short time still runs at least one. If a tick were 0.015
		// s, 0.02 s would run 2 ticks.
		RunTicks(static_cast<int>(std::ceil(seconds / g_engineGlobals->interval_per_tick)));
	}
	void Console(const char* text)
	{
		// AddText only queues the text and Execute runs it, so a command has taken effect when
		// this returns. The newline ends the command.
		HostConsole().AddText(text);
		HostConsole().Execute();
	}
	const char* ScheduleName(CAI_BaseNPC* npc)
	{
		return npc->GetCurSchedule() ? npc->GetCurSchedule()->GetName() : "(none)";
	}
	void TearDown() override
	{
		// The bits are static and outlive the NPCs. A test that stops early with ai_disable or
		// ai_step in force would otherwise hold up the NPCs of the next one.
		CAI_BaseNPC::m_nDebugBits = 0;
		EntityLevelTest::TearDown();
	}
};

int Global(int localCondition)
{
	// Goes through the base NPC's space, so it suits shared conditions only. A class's own
	// condition has to be translated by that class's space.
	return CAI_BaseNPC::AccessClassScheduleIdSpaceDirect().ConditionLocalToGlobal(localCondition);
}
} // namespace

TEST_F(NPCTest, AnIdleNPCStandsWaitsAndChoosesAgainWhenTheScheduleEnds)
{
	CTestNPC* npc = Spawn("alice");
	RunSeconds(0.15f);
	EXPECT_STREQ(ScheduleName(npc), "SCHED_IDLE_STAND");
	EXPECT_EQ(npc->GetActivity(), ACT_IDLE);
	const ScheduleTask* task = npc->GetTask();
	ASSERT_NE(task, nullptr);
	EXPECT_EQ(task->iTask, TASK_WAIT);
	// iCurTask counts from 0: tasks 0 and 1 are done and TASK_WAIT is the third.
	EXPECT_EQ(npc->ScheduleState().iCurTask, 2) << "stop moving and the activity complete in the first think";

	// Five seconds of waiting, then the wait for a client: with none in sight the
	// NPC stays on the last task.
	RunSeconds(5.2f);
	ASSERT_NE(npc->GetTask(), nullptr);
	EXPECT_EQ(npc->GetTask()->iTask, TASK_WAIT_PVS);

	// A client comes into sight: that ends the schedule, and the same think chooses it again.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Watcher"));
	RunSeconds(0.15f);
	EXPECT_STREQ(ScheduleName(npc), "SCHED_IDLE_STAND");
	EXPECT_TRUE(npc->HasCondition(COND_IN_PVS)) << "COND_IN_PVS survives a new schedule";
	EXPECT_FALSE(npc->HasCondition(COND_SCHEDULE_DONE));
	ASSERT_NE(npc->GetTask(), nullptr);
	// The schedule's name is the same before and after, so being back at TASK_WAIT instead of
	// TASK_WAIT_PVS is what shows that it started again.
	EXPECT_EQ(npc->GetTask()->iTask, TASK_WAIT);
	TestHost().Clients().Disconnect(1, "done");
}

// A class registering more conditions than the 256 positions hold: those past the last position are left out with
// a warning, the rest register, and the class still loads.
TEST_F(NPCTest, ConditionsPastTheSetAreLeftOutAtRegistration)
{
	DeveloperLevel developer(1);
	std::vector<AI_DefaultSymbol> conditions;
	// All names are stored before any c_str() is taken: a growing vector moves its strings, which
	// would leave the pointers collected so far dangling.
	std::vector<std::string> names;
	for (int i = 0; i < MAX_CONDITIONS; ++i)
		names.push_back("COND_CROWD_" + std::to_string(i));
	for (int i = 0; i < MAX_CONDITIONS; ++i)
		conditions.push_back({names[i].c_str(), LAST_SHARED_CONDITION + i});
	CAI_ClassScheduleIdSpace space;
	CAI_ClassSchedules crowd("CTestCrowdNPC", &space, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(), {}, {},
							 conditions, {});
	qv::LogCapture log;
	EXPECT_TRUE(crowd.EnsureLoaded());
	const CAI_GlobalScheduleNamespace* symbols = CAI_BaseNPC::GetSchedulingSymbols();
	const int first = symbols->ConditionSymbolToId(names[0].c_str());
	ASSERT_NE(first, -1);
	// The first free position depends on what was registered earlier, so the room is worked out.
	// If the first name got position 76, room would be 256 - 76 = 180: names[179] takes position
	// 255, the last, and names[180] is left out.
	const int room = AI_GLOBAL_BASE + MAX_CONDITIONS - first; // how many still had a position
	ASSERT_GT(room, 0);
	ASSERT_LT(room, MAX_CONDITIONS);
	EXPECT_EQ(symbols->ConditionSymbolToId(names[room - 1].c_str()), AI_GLOBAL_BASE + MAX_CONDITIONS - 1);
	EXPECT_EQ(symbols->ConditionSymbolToId(names[room].c_str()), -1);
	EXPECT_TRUE(log.Contains("Exceeded max number of conditions (256), ignoring condition " + names[room] + "\n"));
	EXPECT_TRUE(log.Contains("ignoring condition " + names.back() + "\n")) << "and the rest after it";

	// An NPC class's registration warns for developers only, unless the class asks for a warning at every
	// level; a behavior's loader prints it.
	DeveloperLevel quiet(0);
	CAI_ClassScheduleIdSpace npcSpace, loudSpace, behaviorSpace;
	// The crowd above has used up every position, so a single condition is enough to overflow in
	// each of these three.
	CAI_ClassSchedules npcClass("CTestLateNPC", &npcSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(), {}, {},
								{{"COND_LATE_NPC", LAST_SHARED_CONDITION}}, {});
	CAI_ClassSchedules loudClass("CTestLoudNPC", &loudSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(), {}, {},
								 {{"COND_LOUD_NPC", LAST_SHARED_CONDITION}}, {});
	// Has to come before EnsureLoaded, since the warning is given while the conditions register.
	loudClass.WarnOfConditionOverflowAlways();
	CAI_ClassSchedules behavior("CTestLateBehavior", &behaviorSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
								{}, {}, {{"COND_LATE_BEHAVIOR", 100000}}, {});
	log.Clear();
	npcClass.EnsureLoaded();
	loudClass.EnsureLoaded();
	behavior.Load();
	EXPECT_FALSE(log.Contains("ignoring condition COND_LATE_NPC")) << log.Text();
	EXPECT_TRUE(log.Contains("Exceeded max number of conditions (256), ignoring condition COND_LOUD_NPC\n"))
		<< log.Text();
	EXPECT_TRUE(log.Contains("Exceeded max number of conditions (256), ignoring condition COND_LATE_BEHAVIOR\n"))
		<< log.Text();
}

TEST_F(NPCTest, ConditionsIgnoreIdsOutsideTheSet)
{
	CTestNPC* npc = Spawn("carol");
	npc->SetCondition(COND_TASK_FAILED);
	// The set is indexed by position, which is the global id less AI_GLOBAL_BASE.
	EXPECT_TRUE(npc->AccessConditionBits().IsBitSet(33));
	EXPECT_TRUE(npc->HasCondition(Global(COND_TASK_FAILED))) << "a global id names the same bit";
	const CAI_ScheduleBits before = npc->AccessConditionBits();
	// The last value is in global form: it would be position 300, while the set ends at 255. The
	// others are a negative id and local ids that no condition has.
	for (int condition : {999999999, -1, 5000, AI_GLOBAL_BASE + 300})
	{
		npc->SetCondition(condition);
		EXPECT_FALSE(npc->HasCondition(condition)) << condition;
	}
	// Comparing the whole set also catches an id that wrapped round and set some other condition's
	// bit.
	EXPECT_EQ(npc->AccessConditionBits(), before);
	// No tick has run since the spawn, so the NPC has not chosen a schedule yet. The condition
	// itself is set, which leaves the missing schedule as the reason for the answer.
	EXPECT_FALSE(npc->HasInterruptCondition(COND_TASK_FAILED)) << "no schedule, no interrupt";
}

TEST_F(NPCTest, AFailedTaskRunsTheFailScheduleItAskedFor)
{
	// Taking cover asks for SCHED_FAIL_TAKE_COVER on failure and finds no cover.
	CTestNPC* npc = Spawn("dave", SCHED_TAKE_COVER_FROM_ENEMY);
	npc->m_debugOverlays |= OVERLAY_TASK_TEXT_BIT;
	qv::LogCapture log;
	{
		// The failure text is kept only while "developer" is on. The scope ends before the last
		// part of the test, which needs it back at 0.
		DeveloperVariable developer(2);
		// Steps one tick at a time to stop right at the failure, before a later think moves on to
		// the fail schedule. The limit of 200 keeps a task that never fails from hanging the test.
		for (int i = 0; i < 200 && !npc->HasCondition(COND_TASK_FAILED); ++i)
			RunTicks(1);
		ASSERT_TRUE(npc->HasCondition(COND_TASK_FAILED));
		EXPECT_EQ(npc->ScheduleState().taskFailureCode, FAIL_CUSTOM_TEXT);
		// Hands the choice back to the base class. Otherwise the NPC would take cover and fail
		// again as soon as the fail schedule ended.
		npc->m_choice = -1;
		RunSeconds(0.2f);
	}
	EXPECT_TRUE(log.Contains("      TaskFail -> no cover in a test\n")) << log.Text();
	EXPECT_TRUE(log.Contains("Schedule (SCHED_TAKE_COVER_FROM_ENEMY) Failed at 3!\n"));
	EXPECT_TRUE(log.Contains("Schedule: SCHED_FAIL_TAKE_COVER\n"));
	EXPECT_STREQ(ScheduleName(npc), "SCHED_IDLE_STAND") << "the fail schedule ended and a new one was chosen";

	// With "developer" 0 a failure is neither kept nor shown in the task text.
	log.Clear();
	npc->TaskFail("not shown");
	EXPECT_FALSE(log.Contains("TaskFail ->")) << log.Text();
}

TEST_F(NPCTest, WithoutAFailScheduleAFailedTaskRunsSchedFail)
{
	CTestNPC* npc = Spawn("erin", SCHED_IDLE_STAND);
	RunSeconds(0.15f);
	npc->TaskFail(FAIL_NO_ROUTE);
	npc->TaskComplete();
	EXPECT_FALSE(npc->TaskIsComplete()) << "completing a failed task leaves it failed";
	// Called directly, without a tick, so SCHED_FAIL is read before it can end and give way to
	// SCHED_IDLE_STAND, which m_choice still asks for.
	npc->MaintainSchedule();
	EXPECT_STREQ(ScheduleName(npc), "SCHED_FAIL");
}

TEST_F(NPCTest, WaitsAreWholeTenths)
{
	CTestNPC* npc = Spawn("frank");
	const struct
	{
		// Part tenths round up, so 0.05 becomes 0.1, and zero stays no wait at all. The 0.1 case
		// matters because 0.1f lies slightly above a tenth: a careless round up would make it 0.2.
		float asked;
		float waits;
	} cases[] = {{0.05f, 0.1f}, {0.1f, 0.1f}, {1.5f, 1.5f}, {0.0f, 0.0f}};
	for (const auto& c : cases)
	{
		npc->SetWait(c.asked);
		EXPECT_NEAR(npc->GetWaitFinished() - g_engineGlobals->curtime, c.waits, 1e-4f) << c.asked;
	}
}

TEST_F(NPCTest, TaskTextPrintsTheScheduleAndEachTask)
{
	CTestNPC* npc = Spawn("alice");
	Spawn("bob");
	qv::LogCapture log;
	Console("npc_task_text alice\n");
	EXPECT_NE(npc->m_debugOverlays & OVERLAY_TASK_TEXT_BIT, 0);
	RunSeconds(0.15f);
	EXPECT_TRUE(log.Contains("Schedule: SCHED_IDLE_STAND\n")) << log.Text();
	EXPECT_TRUE(log.Contains("  Task: TASK_STOP_MOVING\n"));
	EXPECT_TRUE(log.Contains("  Task: TASK_WAIT\n"));
	// The first and the last match being at the same place means there is just one. Bob runs the
	// same schedule, so a report from him would add a second line.
	EXPECT_EQ(log.Text().find("Schedule: SCHED_IDLE_STAND\n"), log.Text().rfind("Schedule: SCHED_IDLE_STAND\n"))
		<< "only alice reports";
}

TEST_F(NPCTest, DisabledAIIdlesAndSteppingFreezesAfterEachTask)
{
	Console("ai_disable\n");
	CTestNPC* npc = Spawn("gina", SCHED_TAKE_COVER_FROM_ENEMY);
	RunSeconds(0.3f);
	EXPECT_EQ(npc->GetCurSchedule(), nullptr);
	EXPECT_EQ(npc->GetActivity(), ACT_IDLE);
	// The command is a toggle: the same text that switched the AI off switches it on again.
	Console("ai_disable\n");
	EXPECT_EQ(CAI_BaseNPC::m_nDebugBits & bits_debugDisableAI, 0);

	npc->m_choice = SCHED_IDLE_STAND;
	Console("ai_step\n");
	RunSeconds(0.3f);
	// Without stepping, the first two tasks finish within a single think, as the idle test shows.
	// An index still at 1 after 0.3 s therefore means the NPC was held.
	EXPECT_EQ(npc->ScheduleState().iCurTask, 1) << "one task finished, then the NPC waits for the next step";
	EXPECT_EQ(npc->GetPlaybackRate(), 0.0f);
	Console("ai_step\n");
	RunSeconds(0.3f);
	EXPECT_EQ(npc->ScheduleState().iCurTask, 2);
	// Stepping has to end here, or the NPC would stay frozen and not choose a schedule after the
	// reset.
	Console("ai_resume\n");

	Console("npc_reset\n");
	EXPECT_EQ(npc->GetCurSchedule(), nullptr) << "every NPC chooses afresh";
	// Counts all schedules compiled in this level, so the number has to follow when a shared
	// schedule is added or removed.
	EXPECT_EQ(g_AI_SchedulesManager.NumSchedules(), 78) << "the records stay";
	RunSeconds(0.15f);
	EXPECT_STREQ(ScheduleName(npc), "SCHED_IDLE_STAND");
}

TEST_F(NPCTest, AClassCompilesItsOwnSchedulesOncePerLevelAndRunsThem)
{
	const int before = g_AI_SchedulesManager.NumSchedules();
	// LAST_SHARED_SCHEDULE is the local id of SCHED_OWN_IDLE in this class, so the choice also
	// tests the translation from local id to schedule.
	CTestNPC* first = Spawn("ivan", LAST_SHARED_SCHEDULE, "test_own_npc");
	Spawn("jane", -1, "test_own_npc");
	EXPECT_EQ(g_AI_SchedulesManager.NumSchedules(), before + 1);
	const CAI_Schedule* own = g_AI_SchedulesManager.GetScheduleByName("SCHED_OWN_IDLE");
	ASSERT_NE(own, nullptr);
	EXPECT_EQ(own->GetTaskList()[1].iTask, LAST_SHARED_TASK) << "tasks keep the class's local ids";
	// Unlike tasks, interrupts are stored by global id, so the local id is translated first.
	EXPECT_TRUE(own->HasInterrupt(g_ownSpace.ConditionLocalToGlobal(LAST_SHARED_CONDITION)));

	qv::LogCapture log;
	// Short enough to stay inside the one second of TASK_WAIT, so the schedule is still current
	// and TASK_OWN has not been reached.
	RunSeconds(0.15f);
	EXPECT_STREQ(ScheduleName(first), "SCHED_OWN_IDLE");
	first->SetCondition(LAST_SHARED_CONDITION);
	EXPECT_TRUE(first->HasInterruptCondition(LAST_SHARED_CONDITION));
}

// A class whose text fails to compile still counts as loaded once its definition has run: its NPCs spawn and live
// on the schedules that are there, and the failure is told once for the level.
TEST_F(NPCTest, ANPCOfAClassWhoseSchedulesFailedStillSpawnsOnTheSchedulesThereAre)
{
	// Opened before the NPCs are created, because the constructor compiles the schedules and
	// reports the error.
	qv::LogCapture log;
	DeveloperLevel developer(1);
	// Two NPCs are needed: the second finds the class already loaded and must not report the
	// failure again.
	for (const char* name : {"kim", "lee"})
	{
		CBaseEntity* npc = CreateEntityByName("test_bad_npc");
		npc->KeyValue("targetname", name);
		DispatchSpawn(npc);
	}
	RunSeconds(0.5f);
	const std::string failure = "ERROR: LoadSchd (CTestBadNPC): (SCHED_BAD) Unknown task TASK_NOBODY_KNOWS!\n";
	const std::string& text = log.Text();
	const size_t first = text.find(failure);
	ASSERT_NE(first, std::string::npos) << text;
	EXPECT_EQ(text.find(failure, first + 1), std::string::npos) << "once for the level";
	EXPECT_FALSE(log.Contains("Rejecting spawn"));
	for (const char* name : {"kim", "lee"})
	{
		auto* npc = dynamic_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, name));
		ASSERT_NE(npc, nullptr) << name;
		// Loaded means that the definition has run, not that each schedule compiled.
		EXPECT_TRUE(npc->AreClassSchedulesLoaded());
		EXPECT_NE(npc->GetCurSchedule(), nullptr) << name;
	}
}

TEST_F(NPCTest, NPCsStartedTogetherThinkOnDifferentTicksAndTheirAIRunsByEfficiency)
{
	std::vector<CTestNPC*> npcs;
	char name[16];
	for (int i = 0; i < 5; ++i)
	{
		snprintf(name, sizeof(name), "crowd%d", i);
		npcs.push_back(Spawn(name));
	}
	RunSeconds(0.02f);
	std::vector<int> ticks;
	for (CTestNPC* npc : npcs)
		ticks.push_back(npc->GetNextThinkTick());
	// std::unique only drops equal neighbours, so the ticks are sorted first. It returns the end
	// only if no two are the same.
	std::sort(ticks.begin(), ticks.end());
	EXPECT_EQ(std::unique(ticks.begin(), ticks.end()), ticks.end()) << "first thinks are staggered";

	// Forced super-efficient: the AI runs every 0.6 s.
	Console("ai_efficiency_override 3\n");
	RunSeconds(1.0f);
	CTestNPC* npc = npcs[0];
	EXPECT_EQ(npc->GetEfficiency(), AIE_SUPER_EFFICIENT);
	// A full second is longer than the 0.6 s interval, so a decision has been made under the
	// override and the next lies at most 0.6 s ahead. The small margin is for float rounding.
	float untilDecision = npc->GetNextDecisionTime() - g_engineGlobals->curtime;
	EXPECT_GT(untilDecision, 0.0f);
	EXPECT_LE(untilDecision, 0.6f + 1e-3f);
	Console("ai_efficiency_override 0\n");
	RunSeconds(0.5f);
	EXPECT_EQ(npc->GetEfficiency(), AIE_NORMAL) << "no player: the floor";
}

TEST_F(NPCTest, AnNPCIsSentWithItsLifeMovementAndCorpseFields)
{
	CTestNPC* npc = Spawn("sent");
	ServerClass* serverClass = npc->GetServerClass();
	ASSERT_NE(serverClass, nullptr);
	EXPECT_STREQ(npc->GetNetworkClassName(), "CAI_BaseNPC") << "the client draws every NPC class as the base NPC";
	EXPECT_EQ(serverClass, FindServerClass("CAI_BaseNPC"));
	SendTable* table = serverClass->m_pTable;
	EXPECT_STREQ(table->GetName(), "DT_AI_BaseNPC");
	const struct
	{
		const char* name;
		int bits;
		// Decides the range that can be sent: 3 unsigned bits hold 0 to 7, while 10 signed bits
		// hold -512 to 511.
		bool isUnsigned;
	} props[] = {
		{"m_lifeState", 3, true},  {"m_bPerformAvoidance", 1, true}, {"m_bIsMoving", 1, true},
		{"m_bFadeCorpse", 1, true}, {"m_iDeathPose", 10, false},	   {"m_iDeathFrame", 5, false},
	};
	ASSERT_EQ(table->GetNumProps(), 7);
	EXPECT_STREQ(table->GetProp(0)->GetName(), "baseclass");
	EXPECT_STREQ(table->GetProp(0)->GetDataTable()->GetName(), "DT_BaseCombatCharacter");
	for (int i = 0; i < 6; ++i)
	{
		// Property 0 is the base class's table, so the NPC's own six start at 1. Their order must
		// match the list above.
		const SendProp* prop = table->GetProp(i + 1);
		EXPECT_STREQ(prop->GetName(), props[i].name);
		EXPECT_EQ(prop->m_nBits, props[i].bits) << props[i].name;
		EXPECT_EQ((prop->m_Flags & PROPF_UNSIGNED) != 0, props[i].isUnsigned) << props[i].name;
	}
	// The offsets reach the live fields.
	npc->SetLifeState(LIFESTATE_DYING);
	// The offsets count bytes from the start of the entity. Each read below must use the field's
	// real type, or it would take in the wrong number of bytes.
	const char* base = reinterpret_cast<const char*>(npc);
	EXPECT_EQ(*reinterpret_cast<const int*>(base + table->GetProp(1)->m_Offset), LIFESTATE_DYING);
	EXPECT_EQ(*reinterpret_cast<const bool*>(base + table->GetProp(2)->m_Offset), npc->IsPerformingAvoidance());
	npc->SetLifeState(LIFESTATE_ALIVE);
}

// A new NPC is in the NPCs' collision group; the first of a level starts the shared chase-repath time again.
TEST_F(NPCTest, ANewNPCIsOfTheNPCGroupAndTheFirstStartsTheChaseClockAgain)
{
	// A value that no reset would leave behind, so the 0 read after the spawn can only come from
	// the first NPC.
	CAI_BaseNPC::s_flNextEnemyRepath = 1.0e6f;
	CTestNPC* first = Spawn("first");
	EXPECT_EQ(first->GetCollisionGroup(), 9);
	EXPECT_EQ(CAI_BaseNPC::s_flNextEnemyRepath, 0.0f);
	CAI_BaseNPC::s_flNextEnemyRepath = 1.0e6f;
	Spawn("second");
	EXPECT_EQ(CAI_BaseNPC::s_flNextEnemyRepath, 1.0e6f) << "only the first resets it";
	// The time is static and shared by all NPCs, so the test puts it back instead of leaving a
	// far-off repath to later ones.
	CAI_BaseNPC::s_flNextEnemyRepath = 0.0f;
}
