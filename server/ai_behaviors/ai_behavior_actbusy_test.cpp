// Act-busy: the busy-animation file, busy times and forced arguments, NPCs
// walking to busy nodes and leaving through exit nodes, and queues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_actbusy_anims.h"
#include "server/ai_behaviors/ai_behavior_actbusy.h"
#include "server/ai_behaviors/manhattan_distance.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/entity/entitylist.h"
#include "server/entry/gamestringpool.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/entity/entity_consts.h"

namespace
{
const char* const kBusyFile = R"("ActBusy.txt"
{
	"sit"
	{
		"busy_anim"		"ACT_BUSY_SIT_GROUND"
		"entry_anim"	"ACT_BUSY_SIT_GROUND_ENTRY"
		"exit_anim"		"ACT_BUSY_SIT_GROUND_EXIT"
		"min_time"		"3"
		"max_time"		"4"
		"interrupts"	"BA_INT_COMBAT"
	}
	"lean"
	{
		"busy_sequence"	"busy_lean"
		"interrupts"	"BA_INT_PLAYER"
	}
	"statue"
	{
		"busy_anim"		"ACT_BUSY_STAND"
	}
}
)";

// Reads the protected custom-interrupt set of any NPC.
struct InterruptPeek : CAI_BaseNPC
{
	static bool Has(CAI_BaseNPC* npc, int condition)
	{
		return (npc->*(&InterruptPeek::m_CustomInterruptConditions)).IsBitSet(condition);
	}
};

class ActBusyTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		g_ActBusyAnimDataSystem.LoadFromBuffer("test_actbusy.txt", kBusyFile);
	}
	void TearDown() override
	{
		g_ActBusyAnimDataSystem.Clear();
		EntityLevelTest::TearDown();
	}
	static CAI_Hint* Node(const char* name, const Vector& origin, const char* activity, float yaw = 0.0f,
						  int type = CAI_ActBusyBehavior::HINT_WORLD_WORK_POSITION)
	{
		HintNodeData data;
		data.nHintType = static_cast<int16_t>(type);
		data.vecPosition = origin;
		data.iszActivityName = activity ? AllocPooledString(activity) : STRING_NONE;
		data.strEntityName = AllocPooledString(name);
		auto* hint = static_cast<CAI_Hint*>(CreateEntityByName("ai_hint"));
		hint->KeyValue("targetname", name);
		hint->SetAbsOrigin(origin);
		hint->SetLocalAngles(QAngle(0, yaw, 0));
		hint->m_NodeData = data;
		DispatchSpawn(hint);
		return hint;
	}
	static CBaseEntity* Spawn(const char* className, const char* name, NPCKeys keys = {})
	{
		CBaseEntity* entity = CreateEntityByName(className);
		entity->KeyValue("targetname", name);
		for (const auto& key : keys)
			entity->KeyValue(key.first, key.second);
		DispatchSpawn(entity);
		return entity;
	}
	static CAI_BaseNPC* Worker(const char* name, const Vector& origin)
	{
		return SpawnGenericNPC(name, origin, {}, "npc_behavior_sample");
	}
	static CAI_ActBusyBehavior& Busy(CAI_BaseNPC* npc) { return *FindActBusyBehavior(npc); }
	static void Fire(CBaseEntity* target, const char* input, const char* value = nullptr)
	{
		variant_t v;
		if (value)
			v.SetString(AllocPooledString(value));
		target->AcceptInput(input, nullptr, nullptr, v, 0);
	}
	static void FireInt(CBaseEntity* target, const char* input, int value)
	{
		variant_t v;
		v.SetInt(value);
		target->AcceptInput(input, nullptr, nullptr, v, 0);
	}
	static float Now() { return g_engineGlobals->curtime; }
	// Runs ticks until the test holds, at most count of them; whether it came to hold.
	template <class Test> bool RunUntil(int count, Test test)
	{
		for (int i = 0; i < count; ++i)
		{
			if (test())
				return true;
			RunTicks(1);
		}
		return test();
	}
	static bool Gone(const char* name) { return gEntList.FindEntityByName(nullptr, name) == nullptr; }
};
} // namespace

TEST(ManhattanDistance, SumsTheAxesInEitherOrder)
{
	const Vector a(0, 0, 0);
	const Vector b(3, -4, 5);
	EXPECT_FLOAT_EQ(UTIL_ManhattanDistance(a, b), 12.0f);
	EXPECT_FLOAT_EQ(UTIL_ManhattanDistance(b, a), 12.0f);
	EXPECT_FLOAT_EQ(UTIL_ManhattanDistance2D(a, b), 7.0f);
	EXPECT_FLOAT_EQ(UTIL_ManhattanDistance2D(b, a), 7.0f);
}

TEST(ActBusyTime, ForcedTimesOverrideTheRecordAndQueuesNeverEnd)
{
	const struct
	{
		bool forced;
		float forcedMax;
		bool inQueue;
		bool limited;
		float min, max;
	} cases[] = {
		{false, 15.0f, false, true, 10.0f, 20.0f}, // a forced time counts only when forced
		{true, -1.0f, false, true, 10.0f, 20.0f},  // -1: the record's times
		{true, 15.0f, false, true, 10.0f, 15.0f},
		{true, 5.0f, false, true, 5.0f, 5.0f}, // below the minimum lowers it too
		{true, 0.0f, false, false, 0.0f, 0.0f},
		{false, -1.0f, true, false, 10.0f, 20.0f},
		{true, 15.0f, true, false, 10.0f, 15.0f},
	};
	for (const auto& c : cases)
	{
		float min = 0, max = 0;
		EXPECT_EQ(CAI_ActBusyBehavior::BusyTimeRange(10.0f, 20.0f, c.forced, c.forcedMax, c.inQueue, &min, &max),
				  c.limited)
			<< c.forced << " " << c.forcedMax << " " << c.inQueue;
		EXPECT_FLOAT_EQ(min, c.min) << c.forcedMax;
		EXPECT_FLOAT_EQ(max, c.max) << c.forcedMax;
	}
	float min = 0, max = 0;
	EXPECT_FALSE(CAI_ActBusyBehavior::BusyTimeRange(10.0f, 0.0f, false, -1.0f, false, &min, &max))
		<< "a record's maximum of 0 is unlimited";
}

TEST(ActBusyForceWords, TeleportTimeAndActivityWords)
{
	const std::string longName(300, 'x');
	const std::string dollarLong = "$" + longName;
	const struct
	{
		std::vector<const char*> words;
		bool teleport;
		float maxTime;
		std::string activity;
	} cases[] = {
		{{}, false, -1.0f, ""},
		{{"teleport", "15"}, true, 15.0f, ""},
		{{"teleporter"}, true, -1.0f, ""},
		{{"tele"}, false, 0.0f, ""},
		{{"3", "7.5"}, false, 7.5f, ""},
		{{"$ACT_BUSY_STAND"}, false, -1.0f, "ACT_BUSY_STAND"},
		{{dollarLong.c_str()}, false, -1.0f, longName.substr(0, 63)},
	};
	for (const auto& c : cases)
	{
		CAI_ActBusyGoal::ForceOptions options;
		CAI_ActBusyGoal::ParseForceOptions(c.words.data(), static_cast<int>(c.words.size()), &options);
		EXPECT_EQ(options.teleport, c.teleport) << c.words.size();
		EXPECT_FLOAT_EQ(options.maxTime, c.maxTime) << c.words.size();
		EXPECT_EQ(options.activityName, c.activity);
	}
}

TEST_F(ActBusyTest, TheFileGivesOneRecordABlockWithDefaultsAndSkipsDamagedBlocks)
{
	const std::string longName(2000, 'n');
	const struct
	{
		std::string text;
		int records;
		const char* warning; // in the log when not null
	} cases[] = {
		{"\"f\" { \"only\" { \"busy_sequence\" \"busy_lean\" } }", 1, nullptr},
		{"", 0, nullptr},
		{"\"f\" { \"a\" { \"busy_anim\" \"ACT_IDLE\" } \"b\" { \"busy_anim\" \"ACT_WALK\" ", 1,
		 "test.txt: busy anim 'b' is not closed before the file ends; left out"},
		{"\"f\" { \"a\" { \"min_time\" \"soon\" } \"b\" { } }", 1,
		 "test.txt: busy anim 'a' has a time that is not a number; left out"},
		{"\"f\" { \"loose\" \"value\" \"b\" { } }", 1, "test.txt: 'loose' is a value, not a busy anim block; left out"},
		{"\"f\" { \"" + longName + "\" { \"busy_anim\" \"ACT_IDLE\" } \"b\" { } }", 2, nullptr},
		{"\"f\" { \"a\" { } \"a\" { } }", 2, nullptr},
	};
	for (const auto& c : cases)
	{
		qv::LogCapture log;
		g_ActBusyAnimDataSystem.LoadFromBuffer("test.txt", c.text.c_str());
		EXPECT_EQ(g_ActBusyAnimDataSystem.Count(), c.records) << c.text.substr(0, 60);
		if (c.warning)
		{
			EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
		}
	}

	qv::LogCapture log;
	g_ActBusyAnimDataSystem.LoadFromBuffer("test.txt", "\"f\" { \"only\" { \"busy_sequence\" \"busy_lean\" } \"odd\" { "
														 "\"busy_anim\" \"ACT_NOT_THERE\" \"interrupts\" \"ba_int_combat\" } }");
	EXPECT_EQ(log.Text(), "") << "unknown activities and interrupt texts are quiet";
	const ActBusyAnimData_t* only = g_ActBusyAnimDataSystem.GetBusyAnim(0);
	ASSERT_NE(only, nullptr);
	EXPECT_STREQ(STRING(only->iszSequences[BA_BUSY]), "busy_lean");
	EXPECT_EQ(only->iszSequences[BA_ENTRY], STRING_NONE);
	EXPECT_EQ(only->iszSequences[BA_EXIT], STRING_NONE);
	for (int part = 0; part < BA_PART_COUNT; ++part)
		EXPECT_EQ(only->iActivities[part], -1);
	EXPECT_FLOAT_EQ(only->flMinTime, 10.0f);
	EXPECT_FLOAT_EQ(only->flMaxTime, 20.0f);
	EXPECT_EQ(only->iBusyInterruptType, BA_INT_DANGER);
	const ActBusyAnimData_t* odd = g_ActBusyAnimDataSystem.GetBusyAnim(1);
	EXPECT_EQ(odd->iActivities[BA_BUSY], -1);
	EXPECT_EQ(odd->iBusyInterruptType, BA_INT_NONE);
	EXPECT_EQ(g_ActBusyAnimDataSystem.GetBusyAnim(2), nullptr);
}

TEST_F(ActBusyTest, FindBusyAnimTakesTheFirstByNameOrBusyActivity)
{
	g_ActBusyAnimDataSystem.LoadFromBuffer("test.txt", R"("f" {
		"sit" { "busy_anim" "ACT_BUSY_SIT_GROUND" "min_time" "1" }
		"SIT" { "busy_anim" "ACT_BUSY_LEAN_BACK" "min_time" "2" }
		"lean" { "busy_anim" "ACT_BUSY_LEAN_BACK" } })");
	const struct
	{
		int activity;
		const char* name;
		int index;
		const char* warning;
	} cases[] = {
		{-1, "sit", 0, nullptr},
		{-1, "Sit", 0, nullptr},
		{ACT_BUSY_LEAN_BACK, "lean", 1, nullptr}, // the busy activity matches an earlier record
		{-1, "lean", 2, nullptr},
		{-1, "nothing", -1, "Specified 'nothing' as a busy anim name, and it's not in the act busy anim list."},
		{ACT_IDLE, nullptr, -1, "Tried to use Activity 1 as a busy anim, and it's not in the act busy anim list."},
	};
	for (const auto& c : cases)
	{
		qv::LogCapture log;
		EXPECT_EQ(g_ActBusyAnimDataSystem.FindBusyAnim(c.activity, c.name), c.index) << (c.name ? c.name : "-");
		if (c.warning)
		{
			EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
		}
		else
		{
			EXPECT_EQ(log.Text(), "");
		}
	}
}

TEST_F(ActBusyTest, AnIdleNPCWalksToANodeSitsForItsTimeAndStandsUp)
{
	CAI_Hint* node = Node("chair", Vector(120, 0, 0), "sit", 90.0f);
	CAI_BaseNPC* npc = Worker("worker", Vector(0, 0, 0));
	CreateTestEntity("started");
	CreateTestEntity("finished");
	CBaseEntity* goal = Spawn("ai_goal_actbusy", "busy",
							  {{"Actor", "worker"},
							   {"busysearchrange", "256"},
							   {"OnNPCStartedBusy", "started,Kill,,0,-1"},
							   {"OnNPCFinishedBusy", "finished,Kill,,0,-1"}});
	qv::LogCapture log;
	RunTicks(2);
	Fire(goal, "Activate");
	CAI_ActBusyBehavior& busy = Busy(npc);
	EXPECT_TRUE(busy.IsEnabled());
	ASSERT_TRUE(RunUntil(60, [&] { return busy.IsMovingToBusy(); })) << "the search runs at once for an idle NPC";
	EXPECT_TRUE(node->IsLockedBy(npc));
	EXPECT_FALSE(busy.m_bBusy);

	ASSERT_TRUE(RunUntil(800, [&] { return busy.m_bBusy; })) << log.Text();
	RunTicks(1);
	EXPECT_LE(UTIL_ManhattanDistance(npc->GetAbsOrigin(), node->GetAbsOrigin()), 16.0f);
	EXPECT_TRUE(Gone("started")) << "OnNPCStartedBusy";
	EXPECT_TRUE(busy.m_bNeedsToPlayExitAnim);
	const float left = busy.m_flEndBusyAt - Now();
	EXPECT_GE(left, 2.9f);
	EXPECT_LE(left, 4.0f);
	EXPECT_TRUE(node->IsLockedBy(npc));
	RunTicks(30);
	EXPECT_EQ(npc->GetSequence(), npc->LookupSequence("busy_sit"));

	ASSERT_TRUE(RunUntil(400, [&] { return npc->GetSequence() == npc->LookupSequence("busy_sit_exit"); }))
		<< "the exit plays when the time is up";
	EXPECT_TRUE(busy.m_bBusy) << "busy until the exit has played";
	ASSERT_TRUE(RunUntil(200, [&] { return !busy.m_bBusy; }));
	RunTicks(1);
	EXPECT_TRUE(Gone("finished")) << "OnNPCFinishedBusy";
	EXPECT_FALSE(busy.m_bNeedsToPlayExitAnim);
	EXPECT_FALSE(node->IsLocked());
	EXPECT_FALSE(npc->GetFlags() & FL_FLY);
	EXPECT_FALSE(log.Contains("without playing exit anim")) << log.Text();
	EXPECT_GE(busy.m_flNextBusySearchTime - Now(), 9.9f) << "the next search waits T to 2T";
}

TEST_F(ActBusyTest, DisableOnABusyNPCPlaysTheExitFirstAndLeavingWithoutItWarns)
{
	Node("chair", Vector(0, 0, 0), "sit teleport");
	CAI_BaseNPC* npc = Worker("worker", Vector(200, 0, 0));
	CBaseEntity* goal = Spawn("ai_goal_actbusy", "busy", {{"Actor", "worker"}, {"busysearchrange", "512"}});
	RunTicks(2);
	Fire(goal, "Activate");
	CAI_ActBusyBehavior& busy = Busy(npc);
	ASSERT_TRUE(RunUntil(200, [&] { return busy.m_bBusy; }));
	EXPECT_EQ(npc->GetAbsOrigin(), Vector(0, 0, 0)) << "teleported onto the node";

	busy.Disable();
	EXPECT_FALSE(busy.IsEnabled());
	ASSERT_TRUE(RunUntil(30, [&] { return npc->GetSequence() == npc->LookupSequence("busy_sit_exit"); }));
	ASSERT_TRUE(RunUntil(200, [&] { return !busy.IsActive(); }));

	// Busy again, then the behavior ends with its exit still owed.
	busy.ForceActBusy(nullptr, nullptr, 0.0f);
	ASSERT_TRUE(RunUntil(200, [&] { return busy.m_bBusy; }));
	EXPECT_EQ(busy.m_flEndBusyAt, 0.0f) << "a forced 0 is unlimited";
	qv::LogCapture log;
	busy.ForceActBusy(nullptr, nullptr, 5.0f);
	EXPECT_TRUE(log.Contains("ACTBUSY: worker(npc_behavior_sample) was told to actbusy while inside an actbusy that "
							 "needs to exit first. IGNORING."))
		<< log.Text();
	busy.EndScheduleSelection();
	EXPECT_TRUE(log.Contains("NPC worker(npc_behavior_sample) left actbusy without playing exit anim.")) << log.Text();
	EXPECT_FALSE(busy.m_bNeedsToPlayExitAnim);
}

TEST_F(ActBusyTest, TeleportNodesSkipTheClearanceTestAndOthersMustBeClear)
{
	// A crate over both nodes: only the one that teleports can be used.
	TestHost().EngineTrace().AddWorldBox(Vector(-64, -64, 0), Vector(64, 64, 64), 1);
	CAI_Hint* blocked = Node("blocked", Vector(0, 0, 0), "sit");
	CAI_Hint* teleport = Node("teleporter", Vector(10, 0, 0), "sit teleport");
	CAI_BaseNPC* npc = Worker("worker", Vector(200, 0, 0));
	CAI_ActBusyBehavior& busy = Busy(npc);
	EXPECT_FALSE(busy.IsValidHintType(blocked));
	EXPECT_TRUE(busy.IsValidHintType(teleport));
	CAI_Hint* far = Node("open", Vector(300, 0, 0), "sit");
	EXPECT_TRUE(busy.IsValidHintType(far));
	CAI_Hint* wrongType = Node("other", Vector(300, 100, 0), "sit", 0.0f, 5);
	EXPECT_FALSE(busy.IsValidHintType(wrongType));
}
