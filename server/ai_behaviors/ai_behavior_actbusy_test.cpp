// Act-busy: the busy-animation file, busy times and forced arguments, NPCs
// walking to busy nodes and leaving through exit nodes, and queues.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_actbusy_anims.h"
#include "server/ai_behaviors/ai_behavior_actbusy.h"
#include "server/ai_behaviors/manhattan_distance.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/entity/entity_consts.h"

namespace
{
// The records the nodes of most tests name. "sit" has an entry, a loop and an exit, and a stay of
// 3 to 4 seconds, short enough to wait out. "lean" gives a sequence and no activity and has no
// exit. Keys left out take the reader's defaults, so "lean" and "statue" stay 10 to 20 seconds.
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
		// C++ lets a derived struct name a protected member only through itself. The resulting
		// pointer still belongs to the class that declares the member, so it applies to a plain
		// CAI_BaseNPC without a cast, and no InterruptPeek is ever created.
		return (npc->*(&InterruptPeek::m_CustomInterruptConditions)).IsBitSet(condition);
	}
};

// Sets up a level with a flat floor and the busy records, and gives the tests short ways to make
// nodes, NPCs and goals, fire inputs and wait. The tests then watch the behavior's public fields
// and the outputs that the goals fire.
class ActBusyTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The top of this box is z = 0, the height at which the tests place nodes and NPCs, so
		// they stand on it. It reaches 2048 units from the origin along x and y; whatever has to
		// walk must stay inside that.
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		g_ActBusyAnimDataSystem.LoadFromBuffer("test_actbusy.txt", kBusyFile);
	}
	void TearDown() override
	{
		// The record list is a global that outlives the test, so it is emptied here; otherwise the
		// next test could find records it never loaded.
		g_ActBusyAnimDataSystem.Clear();
		EntityLevelTest::TearDown();
	}
	// Makes a hint node in code, in place of one from a map. The activity text is a record name
	// that may be followed by "teleport", as in "sit teleport". Null leaves it unset, which is how
	// the exit nodes are made.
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
		// The assignment replaces the whole of m_NodeData, including anything the calls above put
		// there, which is why data carries the name and the position a second time. It has to come
		// before DispatchSpawn, so that the node spawns with its type and activity already known.
		hint->m_NodeData = data;
		DispatchSpawn(hint);
		return hint;
	}
	static CBaseEntity* Spawn(const char* className, const char* name, NPCKeys keys = {})
	{
		CBaseEntity* entity = CreateEntityByName(className);
		entity->KeyValue("targetname", name);
		// Keys go in before the spawn, as they would from a map. They come after the name, so a
		// "targetname" among them would win.
		for (const auto& key : keys)
			entity->KeyValue(key.first, key.second);
		DispatchSpawn(entity);
		return entity;
	}
	static CAI_BaseNPC* Worker(const char* name, const Vector& origin)
	{
		// The class name matters: npc_behavior_sample carries the act-busy behavior, while the
		// class SpawnGenericNPC uses by default has none. Tests use that default where they need
		// an NPC that refuses.
		return SpawnGenericNPC(name, origin, {}, "npc_behavior_sample");
	}
	// FindActBusyBehavior returns null for an NPC without the behavior and the result is
	// dereferenced unchecked, so pass NPCs made by Worker, not ones of the default class.
	static CAI_ActBusyBehavior& Busy(CAI_BaseNPC* npc) { return *FindActBusyBehavior(npc); }
	// Sends the input with neither activator nor caller. A value travels as a string even when it
	// is a number, such as "128", and the input has to convert it; FireInt sends a real integer.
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
		// The test is tried before each tick and once more after the last, so a condition that
		// already holds costs no tick, and a count of 60 means up to 61 tries.
		for (int i = 0; i < count; ++i)
		{
			if (test())
				return true;
			RunTicks(1);
		}
		return test();
	}
	// The way tests see that an output fired: the output is wired to Kill a named marker entity,
	// and once the removal has gone through the name is no longer found. Callers run a tick first.
	static bool Gone(const char* name) { return gEntList.FindEntityByName(nullptr, name) == nullptr; }
};
} // namespace

TEST(ManhattanDistance, SumsTheAxesInEitherOrder)
{
	// The differences are 3, -4 and 5, so the sum is 3 + 4 + 5 = 12, and 3 + 4 = 7 when z is
	// dropped. The mixed signs would show up a missing absolute value: 3 - 4 + 5 is just 4.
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
		// The range is checked even when the result is false. A forced 15 in a queue still cuts 10
		// to 20 down to 10 to 15, although the stay has no end. A forced 5 lies below the minimum
		// of 10, so both ends become 5 and the range never turns upside down.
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

// Each '$' word is looked up as it comes: one that names no activity is the custom move's sequence, whatever follows.
TEST_F(ActBusyTest, ForceWordsGiveTeleportTimeAndActivity)
{
	// The option buffer holds 256 characters, so of these 300 the first 255 are kept, plus the
	// terminator. Both strings must outlive the table below, which stores a bare pointer into
	// dollarLong.
	const std::string longName(300, 'x');
	const std::string dollarLong = "$" + longName;
	const int custom = ACT_SCRIPT_CUSTOM_MOVE;
	// A word counts as teleport when it begins with "teleport", so "teleporter" does and "tele"
	// does not. Other words without a '$' are read as a number: "tele" gives 0, and of "3" and
	// "7.5" the last one stays. A later activity word replaces the activity but leaves the earlier
	// custom sequence in place.
	const struct
	{
		std::vector<const char*> words;
		bool teleport;
		float maxTime;
		int activity;
		std::string sequence;
	} cases[] = {
		{{}, false, -1.0f, -1, ""},
		{{"teleport", "15"}, true, 15.0f, -1, ""},
		{{"teleporter"}, true, -1.0f, -1, ""},
		{{"tele"}, false, 0.0f, -1, ""},
		{{"3", "7.5"}, false, 7.5f, -1, ""},
		{{"$ACT_BUSY_STAND"}, false, -1.0f, ACT_BUSY_STAND, ""},
		{{"$lean_on_rail"}, false, -1.0f, custom, "lean_on_rail"},
		{{"$lean_on_rail", "$ACT_BUSY_STAND"}, false, -1.0f, ACT_BUSY_STAND, "lean_on_rail"},
		{{"$ACT_BUSY_STAND", "$lean_on_rail", "$sit_down"}, false, -1.0f, custom, "sit_down"},
		{{dollarLong.c_str()}, false, -1.0f, custom, longName.substr(0, 255)},
	};
	for (const auto& c : cases)
	{
		// Label for failure messages. The empty row has no front() to read, and the 300-character
		// word is cut to 20 so that it doesn't swamp the output.
		const std::string words = c.words.empty() ? "(none)" : std::string(c.words.front()).substr(0, 20);
		CAI_ActBusyGoal::ForceOptions options;
		CAI_ActBusyGoal::ParseForceOptions(c.words.data(), static_cast<int>(c.words.size()), &options);
		EXPECT_EQ(options.teleport, c.teleport) << words;
		EXPECT_FLOAT_EQ(options.maxTime, c.maxTime) << words;
		EXPECT_EQ(options.activity, c.activity) << words;
		EXPECT_EQ(options.customMoveSequence, c.sequence) << words;
	}
}

TEST_F(ActBusyTest, TheFileGivesOneRecordForEveryBlockWithDefaults)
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
		// Every block is a record: one the file's end cuts off, and one whose time reads as no number.
		{"\"f\" { \"a\" { \"busy_anim\" \"ACT_IDLE\" } \"b\" { \"busy_anim\" \"ACT_WALK\" ", 2, nullptr},
		{"\"f\" { \"a\" { \"min_time\" \"soon\" } \"b\" { } }", 2, nullptr},
		{"\"f\" { \"loose\" \"value\" \"b\" { } }", 1, "test.txt: 'loose' is a value, not a busy anim block; left out"},
		{"\"f\" { \"" + longName + "\" { \"busy_anim\" \"ACT_IDLE\" } \"b\" { } }", 2, nullptr},
		{"\"f\" { \"a\" { } \"a\" { } }", 2, nullptr},
	};
	for (const auto& c : cases)
	{
		qv::LogCapture log;
		// A load replaces the list and does not add to it: the fixture has already loaded three
		// records, yet the first row expects a count of one.
		g_ActBusyAnimDataSystem.LoadFromBuffer("test.txt", c.text.c_str());
		EXPECT_EQ(g_ActBusyAnimDataSystem.Count(), c.records) << c.text.substr(0, 60);
		if (c.warning)
		{
			EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
		}
	}

	qv::LogCapture log;
	// "only" leaves out every key but one and so shows the defaults: no activities, 10 to 20
	// seconds, interrupted by danger. "odd" gives keys whose texts match nothing, which is a
	// different case from leaving them out.
	g_ActBusyAnimDataSystem.LoadFromBuffer("test.txt", "\"f\" { \"only\" { \"busy_sequence\" \"busy_lean\" } \"odd\" { "
														 "\"busy_anim\" \"ACT_NOT_THERE\" \"interrupts\" \"ba_int_combat\" } }");
	EXPECT_EQ(log.Text(), "") << "unknown activities and interrupt texts are quiet";
	const BusyAnimSet* only = g_ActBusyAnimDataSystem.GetBusyAnim(0);
	ASSERT_NE(only, nullptr);
	EXPECT_STREQ(STRING(only->iszSequences[BA_BUSY]), "busy_lean");
	EXPECT_EQ(only->iszSequences[BA_ENTRY], STRING_NONE);
	EXPECT_EQ(only->iszSequences[BA_EXIT], STRING_NONE);
	for (int part = 0; part < BA_PART_COUNT; ++part)
		EXPECT_EQ(only->iActivities[part], -1);
	EXPECT_FLOAT_EQ(only->flMinTime, 10.0f);
	EXPECT_FLOAT_EQ(only->flMaxTime, 20.0f);
	EXPECT_EQ(only->iBusyInterruptType, BA_INT_DANGER);
	const BusyAnimSet* odd = g_ActBusyAnimDataSystem.GetBusyAnim(1);
	EXPECT_EQ(odd->iActivities[BA_BUSY], -1);
	// The text is compared with its case, so "ba_int_combat" matches nothing and gives
	// BA_INT_NONE. Record 0, which has no such key at all, gets BA_INT_DANGER. A misspelt value
	// therefore makes the NPC harder to interrupt than a missing one.
	EXPECT_EQ(odd->iBusyInterruptType, BA_INT_NONE);
	EXPECT_EQ(g_ActBusyAnimDataSystem.GetBusyAnim(2), nullptr);
}

TEST_F(ActBusyTest, TheGameFileIsReadAtLevelStartAndItsActivitiesNamedOnceTheLevelHasThem)
{
	// As at a level start: the file is read before the level registers its activities.
	ActivityList_Free();
	// With the activity list empty no name can be resolved, so the records are complete except
	// that their activities read -1. Sequences and times don't depend on the list.
	g_ActBusyAnimDataSystem.LevelInitPreEntity();
	ActivityList_RegisterSharedActivities();
	ASSERT_EQ(g_ActBusyAnimDataSystem.Count(), 3) << "the sample game's scripts/actbusy.txt";
	const int sit = g_ActBusyAnimDataSystem.FindBusyAnim(-1, "sit_on_floor");
	ASSERT_GE(sit, 0);
	EXPECT_EQ(g_ActBusyAnimDataSystem.GetBusyAnim(sit)->iActivities[BA_BUSY], -1);
	// The second step looks the activity names up again, now that they are registered. Until it
	// has run, a record can be found by name but not by its activity, so the two calls have to
	// stay on either side of the registration.
	g_ActBusyAnimDataSystem.LevelInitPostEntity();
	EXPECT_EQ(g_ActBusyAnimDataSystem.GetBusyAnim(sit)->iActivities[BA_BUSY], ACT_BUSY_SIT_GROUND);
	EXPECT_EQ(g_ActBusyAnimDataSystem.GetBusyAnim(sit)->iActivities[BA_EXIT], ACT_BUSY_SIT_GROUND_EXIT);
	g_ActBusyAnimDataSystem.LevelShutdownPostEntity();
	EXPECT_EQ(g_ActBusyAnimDataSystem.Count(), 0);
}

TEST_F(ActBusyTest, WithoutTheFileEveryNodeWarnsAndIsNeverUsed)
{
	// A null text stands for a file that couldn't be read. The load still empties the list, so the
	// fixture's records are gone and "sit" names nothing.
	g_ActBusyAnimDataSystem.LoadFromBuffer("test.txt", nullptr);
	EXPECT_EQ(g_ActBusyAnimDataSystem.Count(), 0);
	CAI_Hint* node = Node("chair", Vector(60, 0, 0), "sit");
	CAI_BaseNPC* npc = Worker("worker", Vector(0, 0, 0));
	npc->AddRelationship("player D_LI 0", nullptr);
	CBaseEntity* goal = Spawn("ai_goal_actbusy", "busy", {{"Actor", "worker"}, {"busysearchrange", "256"}});
	RunTicks(2);
	qv::LogCapture log;
	Fire(goal, "Activate");
	RunTicks(30);
	EXPECT_TRUE(log.Contains("Specified 'sit' as a busy anim name, and it's not in the act busy anim list.")) << log.Text();
	// The node is of the right type, in range and clear; the unknown name alone rules it out. It
	// is turned down before it is locked, so it isn't held from other NPCs.
	EXPECT_FALSE(Busy(npc).IsMovingToBusy());
	EXPECT_FALSE(node->IsLocked());
	EXPECT_EQ(Busy(npc).m_iCurrentBusyAnim, -1);
}

TEST_F(ActBusyTest, FindBusyAnimTakesTheFirstByNameOrBusyActivity)
{
	// The search goes through the records in file order and takes the first that matches by busy
	// activity or by name, ignoring case. An activity of -1 leaves the name to decide. The second
	// "SIT" is thus hidden from a search by name, and only its activity leads to it.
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

// Follows one full stay: the search picks and locks the node, the NPC walks there, plays the
// entry, loops until its time is up, plays the exit and lets the node go. The two markers show
// when the goal's outputs fire.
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
	// The node is locked when it is chosen, not when it is reached, so that no other NPC sets out
	// for it during the walk.
	EXPECT_TRUE(node->IsLockedBy(npc));
	EXPECT_FALSE(busy.m_bBusy);

	ASSERT_TRUE(RunUntil(800, [&] { return busy.m_bBusy; })) << log.Text();
	RunTicks(1);
	EXPECT_LE(UTIL_ManhattanDistance(npc->GetAbsOrigin(), node->GetAbsOrigin()), 16.0f);
	EXPECT_TRUE(Gone("started")) << "OnNPCStartedBusy";
	EXPECT_TRUE(busy.m_bNeedsToPlayExitAnim);
	// The record allows 3 to 4 seconds. The stay began a tick or so before this is measured, so
	// the lower bound is 2.9.
	const float left = busy.m_flEndBusyAt - Now();
	EXPECT_GE(left, 2.9f);
	EXPECT_LE(left, 4.0f);
	EXPECT_TRUE(node->IsLockedBy(npc));
	// Leaves time for the entry to play out, so that the sequence checked next is the loop.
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
	// The 9.9 is a T of 10 seconds less a little for the ticks since the exit ended. The wait
	// keeps an NPC that has just stood up from sitting straight down again.
	EXPECT_GE(busy.m_flNextBusySearchTime - Now(), 9.9f) << "the next search waits T to 2T";
}

TEST_F(ActBusyTest, AnAllyAtWorkGreetsThePlayerWhoComesIntoView)
{
	Node("chair", Vector(120, 0, 0), "sit", 90.0f);
	CAI_BaseNPC* npc = Worker("worker", Vector(0, 0, 0));
	npc->AddRelationship("player D_LI 0", nullptr);
	CBaseEntity* goal = Spawn("ai_goal_actbusy", "busy", {{"Actor", "worker"}, {"busysearchrange", "256"}});
	qv::LogCapture quiet;
	RunTicks(2);
	Fire(goal, "Activate");
	CAI_ActBusyBehavior& busy = Busy(npc);
	ASSERT_TRUE(RunUntil(800, [&] { return busy.m_bBusy; }));
	// The sample's lines are print lines, which play in developer mode; no shared delay holds the greeting back.
	DeveloperLevel developer(1);
	ConVar* noDelay = cvar->FindVar("ai_no_talk_delay");
	ASSERT_NE(noDelay, nullptr);
	noDelay->SetValueInt(1);
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Visitor"));
	CBasePlayer* player = UTIL_GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	// In front of the chair, which faces along +y.
	player->SetAbsOrigin(Vector(120, 250, 0));
	// The result is stored and checked at the end, so that the delay setting is put back and the
	// client disconnected even when the greeting never comes.
	const bool greeted = RunUntil(200, [&] { return npc->GetExpresser()->HasSpokenConcept("TLK_HELLO"); });
	EXPECT_TRUE(busy.m_bBusy) << "still at work";
	noDelay->SetValueInt(0);
	TestHost().Clients().Disconnect(1, "done");
	EXPECT_TRUE(greeted) << quiet.Text();
}

TEST_F(ActBusyTest, DisableOnABusyNPCPlaysTheExitFirstAndLeavingWithoutItWarns)
{
	// The second word makes the NPC teleport onto the node, which spares the test the walk of 200
	// units.
	Node("chair", Vector(0, 0, 0), "sit teleport");
	CAI_BaseNPC* npc = Worker("worker", Vector(200, 0, 0));
	CBaseEntity* goal = Spawn("ai_goal_actbusy", "busy", {{"Actor", "worker"}, {"busysearchrange", "512"}});
	RunTicks(2);
	Fire(goal, "Activate");
	CAI_ActBusyBehavior& busy = Busy(npc);
	ASSERT_TRUE(RunUntil(200, [&] { return busy.m_bBusy; }));
	EXPECT_EQ(npc->GetAbsOrigin(), Vector(0, 0, 0)) << "teleported onto the node";

	// Disabling takes effect at once for IsEnabled but doesn't cut the stay short: the NPC still
	// plays its exit. That is why the test waits for IsActive, which stays true while the exit is
	// owed, to turn false.
	busy.Disable();
	EXPECT_FALSE(busy.IsEnabled());
	ASSERT_TRUE(RunUntil(30, [&] { return npc->GetSequence() == npc->LookupSequence("busy_sit_exit"); }));
	ASSERT_TRUE(RunUntil(200, [&] { return !busy.IsActive(); }));

	// Busy again, then the behavior ends with its exit still owed.
	busy.ForceActBusy(nullptr, nullptr, 0.0f);
	ASSERT_TRUE(RunUntil(200, [&] { return busy.m_bBusy; }));
	// Zero in m_flEndBusyAt means no end, not an end that has passed, so code that compares it
	// with the current time has to test for zero first.
	EXPECT_EQ(busy.m_flEndBusyAt, 0.0f) << "a forced 0 is unlimited";
	qv::LogCapture log;
	// The NPC is seated and owes an exit, so a new order is refused with a warning. To send it
	// elsewhere, its stay has to end first.
	busy.ForceActBusy(nullptr, nullptr, 5.0f);
	EXPECT_TRUE(log.Contains("ACTBUSY: worker(npc_behavior_sample) was told to actbusy while inside an actbusy that "
							 "needs to exit first. IGNORING."))
		<< log.Text();
	// Called directly, this ends the behavior with no schedule left to play the exit. The debt is
	// dropped with a warning, so it can't block a later order.
	busy.EndScheduleSelection();
	EXPECT_TRUE(log.Contains("NPC worker(npc_behavior_sample) left actbusy without playing exit anim.")) << log.Text();
	EXPECT_FALSE(busy.m_bNeedsToPlayExitAnim);
}

TEST_F(ActBusyTest, TeleportNodesSkipTheClearanceTestAndOthersMustBeClear)
{
	// A crate over both nodes: only the one that teleports can be used.
	TestHost().EngineTrace().AddWorldBox(Vector(-64, -64, 0), Vector(64, 64, 64), 1);
	// Both nodes lie inside the crate, which reaches x = 64, and both name "sit". The word
	// "teleport" is the difference that lets the second one pass.
	CAI_Hint* blocked = Node("blocked", Vector(0, 0, 0), "sit");
	CAI_Hint* teleport = Node("teleporter", Vector(10, 0, 0), "sit teleport");
	CAI_BaseNPC* npc = Worker("worker", Vector(200, 0, 0));
	CAI_ActBusyBehavior& busy = Busy(npc);
	EXPECT_FALSE(busy.IsValidHintType(blocked));
	EXPECT_TRUE(busy.IsValidHintType(teleport));
	CAI_Hint* far = Node("open", Vector(300, 0, 0), "sit");
	EXPECT_TRUE(busy.IsValidHintType(far));
	// Clear and with a known record, so its hint type of 5 is the reason it is refused.
	CAI_Hint* wrongType = Node("other", Vector(300, 100, 0), "sit", 0.0f, 5);
	EXPECT_FALSE(busy.IsValidHintType(wrongType));
}

TEST_F(ActBusyTest, ALeavingNPCWalksToAnExitNodeAndIsRemovedWithin64Units)
{
	Node("exit", Vector(300, 0, 0), nullptr, 0.0f, CAI_ActBusyBehavior::HINT_WORLD_VISUALLY_INTERESTING_DONT_AIM);
	CAI_BaseNPC* npc = Worker("leaver", Vector(0, 0, 0));
	CreateTestEntity("left");
	CBaseEntity* goal = Spawn("ai_goal_actbusy", "busy", {{"Actor", "leaver"}, {"OnNPCLeft", "left,Kill,,0,-1"}});
	RunTicks(2);
	Fire(goal, "Activate");
	Fire(goal, "ForceThisNPCToLeave", "leaver");
	EXPECT_TRUE(Busy(npc).m_bLeaving);
	// The NPC deletes itself while the loop runs, which would leave the raw pointer dangling. The
	// handle reads as null once the entity is gone, so it is what gets tested.
	EHANDLE handle(npc);
	ASSERT_TRUE(RunUntil(900, [&] { return handle.Get() == nullptr; })) << "walked to the exit and removed itself";
	RunTicks(1);
	EXPECT_TRUE(Gone("left")) << "OnNPCLeft";
}

TEST_F(ActBusyTest, TheExitNodeCountsAsReachedBelow64UnitsManhattan)
{
	CAI_Hint* exit =
		Node("exit", Vector(0, 0, 0), nullptr, 0.0f, CAI_ActBusyBehavior::HINT_WORLD_VISUALLY_INTERESTING_DONT_AIM);
	const struct
	{
		Vector at;
		bool removed;
	} cases[] = {{Vector(40, 23, 0), true}, {Vector(40, 24, 0), false}, {Vector(0, -64, 0), false}};
	for (const auto& c : cases)
	{
		CAI_BaseNPC* npc = Worker("leaver", c.at);
		CAI_ActBusyBehavior& busy = Busy(npc);
		busy.ForceActBusyLeave();
		// The exit node is handed over directly, so the schedule choice depends on the distance
		// and not on a search finding the node.
		npc->SetHintNode(exit);
		// Within reach, the call arranges the removal and returns an idle schedule to fill the
		// time until the entity is gone. The removal itself shows only after the ticks below.
		const int schedule = busy.SelectSchedule();
		EXPECT_EQ(schedule, c.removed ? int(SCHED_IDLE_STAND) : int(CAI_ActBusyBehavior::SCHED_ACTBUSY_LEAVE)) << c.at.y;
		EHANDLE handle(npc);
		RunTicks(10);
		EXPECT_EQ(handle.Get() == nullptr, c.removed) << c.at.y;
		// Goes through the handle because npc dangles after the row that removes it. NPCs that
		// were kept are removed here, so the next row starts alone.
		if (handle.Get())
			UTIL_Remove(npc);
		RunTicks(1);
	}
}

TEST_F(ActBusyTest, AnNPCWithAChoiceOfItsOwnNeverStartsBusyingAndABusyOneStops)
{
	Node("chair", Vector(0, 0, 0), "sit teleport");
	CAI_BaseNPC* npc = Worker("worker", Vector(100, 0, 0));
	CAI_ActBusyBehavior& busy = Busy(npc);
	busy.Enable(nullptr, 512.0f, false);
	// Alert, the NPC's own choice is no longer to stand idle.
	npc->SetState(NPC_STATE_ALERT);
	// Makes a search due now, so that the NPC's own choice, and not the wait between searches, is
	// what keeps it from busying.
	busy.m_flNextBusySearchTime = 0.0f;
	const int own = busy.SelectSchedule();
	EXPECT_NE(own, int(SCHED_IDLE_STAND));
	EXPECT_NE(own, int(CAI_ActBusyBehavior::SCHED_ACTBUSY_START_BUSYING));
	EXPECT_NE(own, int(CAI_ActBusyBehavior::SCHED_ACTBUSY_TELEPORT_TO_BUSY));
	EXPECT_EQ(npc->GetHintNode(), nullptr);
	// Set by hand, to show the other half of the rule: a busy NPC whose own choice is no longer to
	// stand idle gets the stop schedule, which lets it play its exit before it does anything else.
	busy.m_bBusy = true;
	EXPECT_EQ(busy.SelectSchedule(), int(CAI_ActBusyBehavior::SCHED_ACTBUSY_STOP_BUSYING));
	busy.m_bBusy = false;
}

TEST_F(ActBusyTest, TasksFailOffTheNodeOrWithoutOne)
{
	CAI_Hint* node = Node("chair", Vector(0, 0, 0), "sit", 0.0f);
	// One unit past the 16 that still count as on the node.
	CAI_BaseNPC* npc = Worker("worker", Vector(17, 0, 0));
	CAI_ActBusyBehavior& busy = Busy(npc);
	busy.m_iCurrentBusyAnim = g_ActBusyAnimDataSystem.FindBusyAnim(-1, "sit");
	// The ideal yaw is set to the present one, so the facing test passes and the distance alone
	// decides the first checks.
	npc->GetMotor()->SetIdealYaw(npc->GetAbsAngles().y);
	// Starts a task with no schedule around it and tells whether it failed. The condition has to
	// be cleared first, or a failure from the task before would be read as this one's.
	auto start = [&](int task) {
		npc->ClearCondition(COND_TASK_FAILED);
		const ScheduleTask record = {task, 0.0f};
		busy.StartTask(&record);
		return npc->HasCondition(COND_TASK_FAILED);
	};
	auto failedWithText = [&](const char* text) {
		const char* got = npc->ScheduleState().taskFailureText;
		return got && std::string(got) == text;
	};

	npc->SetHintNode(node);
	busy.m_bMovingToBusy = true;
	EXPECT_TRUE(start(CAI_ActBusyBehavior::TASK_ACTBUSY_PLAY_BUSY_ANIM)) << "17 units off";
	EXPECT_TRUE(failedWithText("Not correctly on hintnode"));
	// A failed loop sets the end of the stay to now, so the NPC counts as finished and doesn't
	// wait on a node it isn't standing on.
	EXPECT_FLOAT_EQ(busy.m_flEndBusyAt, Now());
	busy.m_bBusy = true;
	EXPECT_TRUE(start(CAI_ActBusyBehavior::TASK_ACTBUSY_PLAY_ENTRY));
	EXPECT_TRUE(failedWithText("Not correctly on hintnode"));
	// A failed entry drops the busy flag; left set, the NPC would count as busy without ever
	// having sat down.
	EXPECT_FALSE(busy.m_bBusy);

	// 10 + 6 = 16, and the limit is included here, unlike the 64 units of the exit node, which
	// must be undercut.
	npc->SetAbsOrigin(Vector(10, 6, 0));
	EXPECT_FALSE(start(CAI_ActBusyBehavior::TASK_ACTBUSY_PLAY_ENTRY)) << "16 units off and facing";
	npc->GetMotor()->SetIdealYaw(npc->GetAbsAngles().y + 90.0f);
	EXPECT_TRUE(start(CAI_ActBusyBehavior::TASK_ACTBUSY_PLAY_ENTRY)) << "not facing the ideal yaw";
	npc->GetMotor()->SetIdealYaw(npc->GetAbsAngles().y);

	// Deletes the node at once, not at the end of a tick, because the tasks below start without a
	// tick in between.
	UTIL_RemoveImmediate(node);
	for (int task : {CAI_ActBusyBehavior::TASK_ACTBUSY_PLAY_ENTRY, CAI_ActBusyBehavior::TASK_ACTBUSY_PLAY_BUSY_ANIM,
					 CAI_ActBusyBehavior::TASK_ACTBUSY_TELEPORT_TO_BUSY})
	{
		busy.m_bMovingToBusy = false;
		EXPECT_TRUE(start(task)) << task;
		EXPECT_EQ(npc->ScheduleState().taskFailureCode, FAIL_NO_HINT_NODE) << task;
	}
	EXPECT_EQ(npc->GetAbsOrigin(), Vector(10, 6, 0)) << "no teleport without a node";
}

TEST_F(ActBusyTest, InterruptsFollowTheRecordAndQueuesHaveNone)
{
	CAI_BaseNPC* npc = Worker("worker", Vector(0, 0, 0));
	CAI_ActBusyBehavior& busy = Busy(npc);
	g_ActBusyAnimDataSystem.LoadFromBuffer("test.txt", R"("f" {
		"none" { "busy_anim" "ACT_IDLE" "interrupts" "none" }
		"danger" { "busy_anim" "ACT_IDLE" "interrupts" "BA_INT_DANGER" }
		"player" { "busy_anim" "ACT_IDLE" "interrupts" "BA_INT_PLAYER" }
		"ambush" { "busy_anim" "ACT_IDLE" "interrupts" "BA_INT_AMBUSH" }
		"combat" { "busy_anim" "ACT_IDLE" "interrupts" "BA_INT_COMBAT" } })");
	// The order here is the order of the set columns in the table, so a condition added to one has
	// to be added to the other, and to the count of 6.
	const int watched[] = {COND_LIGHT_DAMAGE, COND_HEAR_COMBAT, COND_NEW_ENEMY, COND_SEE_ENEMY, COND_SEE_PLAYER,
						   COND_RECEIVED_ORDERS};
	// "combat" is the hardest to disturb: damage and combat sounds, but not a new enemy. "player"
	// trades seeing an enemy for seeing the player. The last row repeats "danger" inside a queue
	// and expects nothing, since a queue overrides the record.
	const struct
	{
		const char* record;
		bool inQueue;
		bool set[6];
	} cases[] = {
		{"none", false, {false, false, false, false, false, false}},
		{"danger", false, {true, true, true, true, false, true}},
		{"ambush", false, {true, true, true, true, false, true}},
		{"player", false, {true, true, true, false, true, true}},
		{"combat", false, {true, true, false, false, false, false}},
		{"danger", true, {false, false, false, false, false, false}},
	};
	for (const auto& c : cases)
	{
		// AddCustomInterruptConditions adds to the NPC's set, so without this a row would still
		// hold the conditions of the rows before it.
		for (int condition : watched)
			npc->ClearCustomInterruptCondition(condition);
		busy.m_bBusy = true;
		busy.m_bInQueue = c.inQueue;
		busy.m_iCurrentBusyAnim = g_ActBusyAnimDataSystem.FindBusyAnim(-1, c.record);
		busy.AddCustomInterruptConditions();
		for (int i = 0; i < 6; ++i)
			EXPECT_EQ(InterruptPeek::Has(npc, watched[i]), c.set[i]) << c.record << " " << c.inQueue << " " << i;
	}
	busy.m_bBusy = false;
}

namespace
{
struct CustomMovePeek : CAI_BaseNPC
{
	static string_t Sequence(CAI_BaseNPC* npc) { return npc->*(&CustomMovePeek::m_iszSceneCustomMoveSeq); }
};
} // namespace

TEST_F(ActBusyTest, ForceNPCToActBusyReadsNodeTeleportTimeAndActivityWords)
{
	CAI_Hint* chair = Node("chair", Vector(50, 0, 0), "sit");
	CAI_BaseNPC* npc = Worker("worker", Vector(0, 0, 0));
	SpawnGenericNPC("plain", Vector(0, 200, 0));
	CBaseEntity* goal = Spawn("ai_goal_actbusy", "busy", {{"busysearchrange", "300"}});
	CAI_ActBusyBehavior& busy = Busy(npc);
	// The second word is taken as the node's name, whatever it is. "worker teleport" therefore
	// asks for a node called teleport; no entity has that name, so the NPC is left to choose its
	// own node and doesn't teleport.
	const struct
	{
		const char* text;
		CAI_Hint* node;
		bool teleport;
		float maxTime;
		int activity;
		const char* sequence; // the custom move's sequence afterwards
	} cases[] = {
		{"worker chair teleport 15", chair, true, 15.0f, -1, ""},
		{"worker teleport", nullptr, false, -1.0f, -1, ""},
		{"worker chair $ACT_BUSY_STAND", chair, false, -1.0f, ACT_BUSY_STAND, ""},
		{"worker chair $busy_rail $ACT_BUSY_STAND", chair, false, -1.0f, ACT_BUSY_STAND, "busy_rail"},
		{"worker chair $busy_lean 0", chair, false, 0.0f, ACT_SCRIPT_CUSTOM_MOVE, "busy_lean"},
	};
	for (const auto& c : cases)
	{
		Fire(goal, "ForceNPCToActBusy", c.text);
		EXPECT_TRUE(busy.m_bForceActBusy) << c.text;
		EXPECT_EQ(npc->GetHintNode(), c.node) << c.text;
		if (c.node)
		{
			EXPECT_TRUE(c.node->IsLockedBy(npc)) << c.text;
		}
		EXPECT_EQ(busy.m_bTeleportToBusy, c.teleport) << c.text;
		EXPECT_FLOAT_EQ(busy.m_flForcedMaxTime, c.maxTime) << c.text;
		EXPECT_EQ(busy.m_ForcedActivity, c.activity) << c.text;
		// The range comes from the goal that gives the order; this NPC isn't one of its actors and
		// had none from it before.
		EXPECT_FLOAT_EQ(busy.m_flBusySearchRange, 300.0f);
		EXPECT_STREQ(STRING(CustomMovePeek::Sequence(npc)), c.sequence) << c.text;
		// Takes back the order and frees the chair, so that the next row can lock it again and its
		// flags are its own.
		busy.StopBusying();
		npc->ClearHintNode(0.0f);
	}

	// Refusals in the order the parameter is read: no such entity, no NPC, no act-busy behavior,
	// then a node name that belongs to something else. Unlike a name nobody has, that last one
	// refuses the whole order.
	const struct
	{
		const char* input;
		const char* text;
		const char* message;
	} refusals[] = {
		{"ForceNPCToActBusy", "nobody chair",
		 "ai_goal_actbusy input InputForceNPCToActBusy fired targeting a non-existant entity (nobody)."},
		{"ForceNPCToActBusy", "busy", "ai_goal_actbusy input InputForceNPCToActBusy fired targeting an entity that "
									  "isn't an NPC."},
		{"ForceNPCToActBusy", "plain",
		 "ai_goal_actbusy input InputForceNPCToActBusy fired on an NPC that doesn't support ActBusy behavior."},
		{"ForceNPCToActBusy", "worker busy",
		 "ai_goal_actbusy input ForceNPCToActBusy fired targeting an entity that isn't a hintnode."},
		{"ForceThisNPCToActBusy", "",
		 "ai_goal_actbusy input InputForceThisNPCToActBusy fired targeting an entity that isn't an NPC."},
		{"ForceThisNPCToLeave", "plain",
		 "ai_goal_actbusy input InputForceThisNPCToLeave fired on an NPC that doesn't support ActBusy behavior."},
	};
	for (const auto& r : refusals)
	{
		qv::LogCapture log;
		Fire(goal, r.input, r.text);
		EXPECT_TRUE(log.Contains(r.message)) << r.text << ": " << log.Text();
		EXPECT_FALSE(busy.m_bForceActBusy) << r.text;
	}
	Fire(goal, "ForceThisNPCToActBusy", "worker");
	EXPECT_TRUE(busy.m_bForceActBusy);
	EXPECT_FLOAT_EQ(busy.m_flForcedMaxTime, -1.0f);
	// The goal has no "Actor" key, so the new range reaches no NPC, and the worker keeps the 300
	// it was given with its order.
	Fire(goal, "SetBusySearchRange", "128");
	EXPECT_FLOAT_EQ(busy.m_flBusySearchRange, 300.0f) << "only the goal's actors take the new range";
}

TEST_F(ActBusyTest, DeactivationStopsAtTheFirstActorWithoutTheBehavior)
{
	CAI_BaseNPC* first = Worker("crowd", Vector(0, -100, 0));
	// The actor without the behavior is made between the other two on purpose: the goal goes
	// through its actors in this order, and the place in the middle shows which loop carries on
	// past it and which one ends there.
	SpawnGenericNPC("crowd", Vector(0, 100, 0));
	CAI_BaseNPC* last = Worker("crowd", Vector(0, 0, 0));
	CBaseEntity* goal = Spawn("ai_goal_actbusy", "busy", {{"Actor", "crowd"}, {"busysearchrange", "300"}});
	RunTicks(2);
	DeveloperLevel developer(1);
	{
		qv::LogCapture log;
		Fire(goal, "Activate");
		EXPECT_TRUE(log.Contains("ActBusy goal entity activated for an NPC (crowd) that doesn't have the ActBusy "
								 "behavior"))
			<< log.Text();
	}
	ASSERT_TRUE(Busy(first).IsEnabled());
	ASSERT_TRUE(Busy(last).IsEnabled()) << "activation passes over the actor without the behavior";
	qv::LogCapture log;
	Fire(goal, "Deactivate");
	EXPECT_TRUE(log.Contains("ActBusy goal entity deactivated for an NPC that doesn't have the ActBusy behavior"))
		<< log.Text();
	EXPECT_FALSE(Busy(first).IsEnabled()) << "the actor before it stops";
	EXPECT_TRUE(Busy(last).IsEnabled()) << "deactivation stops at the actor without the behavior";
}

TEST_F(ActBusyTest, ABusyNPCIsSavedWithItsNodeAndFinishesAfterTheLoad)
{
	Node("chair", Vector(0, 0, 0), "sit teleport");
	CAI_BaseNPC* npc = Worker("worker", Vector(60, 0, 0));
	CreateTestEntity("finished");
	CBaseEntity* goal = Spawn("ai_goal_actbusy", "busy",
							  {{"Actor", "worker"}, {"busysearchrange", "300"}, {"OnNPCFinishedBusy", "finished,Kill,,0,-1"}});
	RunTicks(2);
	Fire(goal, "Activate");
	ASSERT_TRUE(RunUntil(200, [&] { return Busy(npc).m_bBusy; }));
	// Values are copied before the reload because npc and goal point at entities the load
	// replaces. Afterwards everything is looked up again by name.
	const float endAt = Busy(npc).m_flEndBusyAt;
	const int record = Busy(npc).m_iCurrentBusyAnim;

	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	SwitchTheAIBackOnAfterTheLoad();
	// The NPC saves its record as an index into the list, not as a name, so the same file has to
	// be in place before it goes on. With another file the index would stand for another
	// animation.
	g_ActBusyAnimDataSystem.LoadFromBuffer("test_actbusy.txt", kBusyFile);
	npc = static_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "worker"));
	ASSERT_NE(npc, nullptr);
	CAI_ActBusyBehavior& busy = Busy(npc);
	EXPECT_TRUE(busy.m_bBusy);
	EXPECT_TRUE(busy.IsEnabled());
	EXPECT_TRUE(busy.m_bNeedsToPlayExitAnim);
	EXPECT_EQ(busy.m_iCurrentBusyAnim, record);
	EXPECT_FLOAT_EQ(busy.m_flEndBusyAt, endAt);
	EXPECT_EQ(busy.m_hActBusyGoal.Get(), gEntList.FindEntityByName(nullptr, "busy"));
	auto* chair = static_cast<CAI_Hint*>(gEntList.FindEntityByName(nullptr, "chair"));
	ASSERT_NE(chair, nullptr);
	EXPECT_EQ(npc->GetHintNode(), chair);
	EXPECT_TRUE(chair->IsLockedBy(npc));
	ASSERT_TRUE(RunUntil(600, [&] { return !busy.m_bBusy; }));
	RunTicks(1);
	EXPECT_TRUE(Gone("finished"));
	EXPECT_FALSE(chair->IsLocked());
}

namespace
{
// Builds a queue goal with its places and exit node, and fills it. NPCs take places in whatever
// order they choose, so tests ask a place for its user and don't assume who stands where.
class ActBusyQueueTest : public ActBusyTest
{
protected:
	// Places along the y axis, 48 units apart, front at the origin, and an exit node out to the side.
	CBaseEntity* Queue(int places, NPCKeys extra = {}, const char* activity = "lean")
	{
		for (int i = 0; i < places; ++i)
		{
			// place1 is the front at y = 0, place2 is at -48, place3 at -96. A yaw of 90 points
			// along +y, so those waiting face the front.
			const std::string name = "place" + std::to_string(i + 1);
			Node(name.c_str(), Vector(0, -48.0f * i, 0), activity, 90.0f);
		}
		Node("door", Vector(400, 0, 0), nullptr, 0.0f, CAI_ActBusyBehavior::HINT_WORLD_VISUALLY_INTERESTING_DONT_AIM);
		CBaseEntity* goal = CreateEntityByName("ai_goal_actbusy_queue");
		goal->KeyValue("targetname", "queue");
		goal->KeyValue("Actor", "queuer*");
		goal->KeyValue("busysearchrange", "1024");
		goal->KeyValue("node_exit", "door");
		// The output carries the queue count as its parameter. Sending it to an input of "counter"
		// puts a line in the log for every change, and Moves reads the numbers back from there.
		goal->KeyValue("OnQueueMoved", "counter,SetTeam,,0,-1");
		for (int i = 0; i < places; ++i)
		{
			// Place keys have two digits, node01 to node09 and then node10, so the zero is added
			// for the first nine.
			const std::string key = (i < 9 ? "node0" : "node") + std::to_string(i + 1);
			goal->KeyValue(key.c_str(), ("place" + std::to_string(i + 1)).c_str());
		}
		for (const auto& key : extra)
			goal->KeyValue(key.first, key.second);
		DispatchSpawn(goal);
		CreateTestEntity("counter");
		return goal;
	}
	std::vector<CAI_BaseNPC*> Queuers(int count)
	{
		std::vector<CAI_BaseNPC*> npcs;
		for (int i = 0; i < count; ++i)
			npcs.push_back(Worker(("queuer" + std::to_string(i + 1)).c_str(), Vector(200, -60.0f * i, 0)));
		return npcs;
	}
	static CAI_Hint* Place(int number)
	{
		return static_cast<CAI_Hint*>(gEntList.FindEntityByName(nullptr, ("place" + std::to_string(number)).c_str()));
	}
	static CAI_ActBusyQueueGoal* Goal(CBaseEntity* goal) { return static_cast<CAI_ActBusyQueueGoal*>(goal); }
	// The values "OnQueueMoved" carried in the log, in order.
	static std::vector<int> Moves(const std::string& log)
	{
		std::vector<int> values;
		const std::string marker = "counter.SetTeam(";
		// The digits follow the opening bracket and atoi stops at the first character that is
		// none. Searching on from at + 1 moves past the match just read.
		for (size_t at = log.find(marker); at != std::string::npos; at = log.find(marker, at + 1))
			values.push_back(std::atoi(log.c_str() + at + marker.size()));
		return values;
	}
	// Fills a queue of the given places with as many NPCs and waits until all are busy.
	std::vector<CAI_BaseNPC*> FilledQueue(CBaseEntity* goal, int npcs)
	{
		std::vector<CAI_BaseNPC*> queued = Queuers(npcs);
		RunTicks(2);
		Fire(goal, "Activate");
		// An EXPECT, because an ASSERT can't be used in a function that returns a value. A queue
		// that didn't fill is reported here, but the calling test goes on.
		EXPECT_TRUE(RunUntil(1500, [&] {
			for (CAI_BaseNPC* npc : queued)
				if (!Busy(npc).m_bBusy)
					return false;
			return true;
		}));
		return queued;
	}
};
} // namespace

TEST_F(ActBusyQueueTest, NPCsFillThePlacesInTurnAndWaitWithoutEnd)
{
	CBaseEntity* goal = Queue(4);
	std::vector<CAI_BaseNPC*> npcs = Queuers(3);
	RunTicks(2);
	DeveloperLevel developer(2);
	qv::LogCapture log;
	Fire(goal, "Activate");
	ASSERT_TRUE(RunUntil(1500, [&] { return Busy(npcs[0]).m_bBusy && Busy(npcs[1]).m_bBusy && Busy(npcs[2]).m_bBusy; }));
	EXPECT_EQ(Moves(log.Text()), (std::vector<int>{1, 2, 3}));
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_TRUE(Place(i + 1)->IsLocked()) << i;
		// Reaches the NPC through the place it has locked. If the place has no user, the first NPC
		// stands in, so that the test fails on its checks and doesn't crash on a null pointer.
		CAI_ActBusyBehavior& busy = Busy(Place(i + 1)->User() ? static_cast<CAI_BaseNPC*>(Place(i + 1)->User()) : npcs[0]);
		EXPECT_TRUE(busy.m_bInQueue);
		EXPECT_EQ(busy.m_flEndBusyAt, 0.0f) << "queued NPCs are busy without end";
	}
	// One free place at a time is open, the one right behind the last NPC, so newcomers can't
	// leave a gap. A taken place has its hint type set to 0, which the search for busy nodes
	// doesn't accept.
	EXPECT_FALSE(Place(4)->IsDisabled()) << "the first free place is open";
	EXPECT_EQ(Place(4)->HintType(), CAI_ActBusyBehavior::HINT_WORLD_WORK_POSITION);
	EXPECT_EQ(Place(1)->HintType(), 0) << "taken places are not searched";
	EXPECT_EQ(Goal(goal)->m_iCurrentQueueCount, 3);
}

TEST_F(ActBusyQueueTest, MustReachFrontHoldsAWalkingFrontAndTheNextMovesUpAfterTheFrontLeaves)
{
	CBaseEntity* goal = Queue(3, {{"mustreachfront", "1"}});
	std::vector<CAI_BaseNPC*> npcs = Queuers(2);
	CreateTestEntity("leaving");
	goal->KeyValue("OnNPCLeftQueue", "leaving,Kill,,0,-1");
	RunTicks(2);
	Fire(goal, "Activate");
	ASSERT_TRUE(RunUntil(60, [&] { return Place(1)->IsLocked(); }));
	CAI_BaseNPC* front = static_cast<CAI_BaseNPC*>(Place(1)->User());
	ASSERT_TRUE(Busy(front).IsMovingToBusy());
	// With "mustreachfront" set, a move-up does nothing while the front NPC is still walking.
	// Otherwise it would be sent off to the exit before it had stood at the front at all.
	Fire(goal, "MoveQueueUp");
	EXPECT_EQ(Goal(goal)->m_hExitingNPC.Get(), nullptr) << "the front has not arrived";
	EXPECT_TRUE(Busy(front).IsEnabled());

	ASSERT_TRUE(RunUntil(1500, [&] { return Busy(npcs[0]).m_bBusy && Busy(npcs[1]).m_bBusy; }));
	CAI_BaseNPC* second = static_cast<CAI_BaseNPC*>(Place(2)->User());
	ASSERT_NE(second, nullptr);
	RunTicks(70); // the move-ups their arrivals asked for are over
	Fire(goal, "MoveQueueUp");
	EXPECT_EQ(Goal(goal)->m_hExitingNPC.Get(), front);
	ASSERT_TRUE(RunUntil(60, [&] { return !Place(1)->IsLockedBy(front); }));
	// Measures from the front letting go of place 1 to the second NPC locking it. The bounds allow
	// a pause of 0.3 to 0.5 seconds, with about a tick of slack.
	const float freed = Now();
	EXPECT_FALSE(Busy(front).m_bBusy);
	ASSERT_TRUE(RunUntil(60, [&] { return Place(1)->IsLockedBy(second); }));
	EXPECT_GE(Now() - freed, 0.29f);
	EXPECT_LE(Now() - freed, 0.52f);
	RunTicks(1);
	EXPECT_TRUE(Gone("leaving")) << "OnNPCLeftQueue";
	RunTicks(200);
	// The places are at x = 0 and the exit node is at x = 400. Passing 50 is enough to show that
	// the NPC is on its way there.
	EXPECT_GT(front->GetAbsOrigin().x, 50.0f) << "the front walks off toward the exit node";
}

TEST_F(ActBusyQueueTest, BlockingAPlacePushesItsNPCAndThoseBehindItBack)
{
	// NPCs pushed back teleport: walking, each would find the place it is sent to still taken.
	CBaseEntity* goal = Queue(5, {}, "lean teleport");
	FilledQueue(goal, 4);
	CAI_BaseNPC* third = static_cast<CAI_BaseNPC*>(Place(3)->User());
	CAI_BaseNPC* fourth = static_cast<CAI_BaseNPC*>(Place(4)->User());
	ASSERT_TRUE(third && fourth);
	// The input counts places from 1 and the tables count from 0, so place 3 is index 2. The NPC
	// there goes to place 4, and the one from place 4 has to make room by going to place 5.
	FireInt(goal, "PlayerStartedBlocking", 3);
	EXPECT_TRUE(Goal(goal)->m_bPlayerBlockedNodes[2]);
	EXPECT_TRUE(Place(4)->IsLockedBy(third));
	EXPECT_TRUE(Place(5)->IsLockedBy(fourth));
	EXPECT_FALSE(Place(3)->IsLocked());
	ASSERT_TRUE(RunUntil(1500, [&] { return Busy(third).m_bBusy && Busy(fourth).m_bBusy; }));
	// Four NPCs, but a count of five: the count runs to the last place in use, and the blocked,
	// empty place 3 lies before it.
	EXPECT_EQ(Goal(goal)->m_iCurrentQueueCount, 5);

	FireInt(goal, "PlayerStoppedBlocking", 3);
	EXPECT_FALSE(Goal(goal)->m_bPlayerBlockedNodes[2]);
	// No MoveQueueUp is fired here; unblocking asks for the move-up by itself.
	ASSERT_TRUE(RunUntil(60, [&] { return Place(3)->IsLockedBy(third); })) << "the move-up fills the place again";
}

TEST_F(ActBusyQueueTest, PlaceNumbersOutsideTheTableAndAFullyBlockedBackAreRefusedSafely)
{
	CBaseEntity* goal = Queue(3);
	std::vector<CAI_BaseNPC*> npcs = FilledQueue(goal, 3);
	DeveloperLevel developer(1);
	// Just below the range, negative, just above it and far off. The number less one is an index
	// into tables of 20, so 0 or 21 let through would touch memory outside them.
	for (int number : {0, -1, 21, 1000})
	{
		qv::LogCapture log;
		FireInt(goal, "PlayerStartedBlocking", number);
		FireInt(goal, "PlayerStoppedBlocking", number);
		EXPECT_TRUE(log.Contains("ai_goal_actbusy_queue queue: PlayerStartedBlocking place " + std::to_string(number) +
								 " is not one of 1 to 20; ignored"))
			<< log.Text();
		EXPECT_TRUE(log.Contains("PlayerStoppedBlocking place " + std::to_string(number))) << log.Text();
	}
	// Blocks everything behind the three NPCs, numbers without a node included, so that place 3
	// has nowhere behind it to send its NPC.
	for (int number = 20; number >= 4; --number)
		FireInt(goal, "PlayerStartedBlocking", number);
	CAI_BaseNPC* last = static_cast<CAI_BaseNPC*>(Place(3)->User());
	ASSERT_NE(last, nullptr);
	FireInt(goal, "PlayerStartedBlocking", 3);
	EXPECT_FALSE(Busy(last).m_bForceActBusy) << "nowhere to go: only stopped";
	// Its stay ends now, so it plays its exit and stops being busy. No tick has run since the
	// input, so the times are exactly equal.
	EXPECT_EQ(Busy(last).m_flEndBusyAt, Now());
	// Blocked places count as in use, so with place 20 blocked the count is the full 20, though
	// three NPCs are in the queue.
	EXPECT_EQ(Goal(goal)->m_iCurrentQueueCount, 20);
}

TEST_F(ActBusyQueueTest, AMissingPlaceNodeRemovesTheGoalAtActivation)
{
	Node("place1", Vector(0, 0, 0), "lean");
	Node("door", Vector(400, 0, 0), nullptr, 0.0f, CAI_ActBusyBehavior::HINT_WORLD_VISUALLY_INTERESTING_DONT_AIM);
	// The warnings number places from 0: the key node05 is reported as node 4, and node02 as node
	// 1. The first row leaves out node02 to node04, and that isn't an error; a name that leads to
	// no hint node is.
	const struct
	{
		NPCKeys keys;
		const char* warning;
	} cases[] = {
		{{{"node01", "place1"}, {"node05", "nowhere"}, {"node_exit", "door"}},
		 "Unable to find ai_goal_actbusy_queue queue's node 4: nowhere"},
		{{{"node01", "place1"}, {"node02", "counter"}, {"node_exit", "door"}},
		 "ai_goal_actbusy_queue queue's node 1: 'counter' is not an ai_hint."},
		{{{"node01", "place1"}, {"node_exit", "gone"}}, "Unable to find ai_goal_actbusy_queue queue's exit node: gone"},
	};
	CreateTestEntity("counter");
	for (const auto& c : cases)
	{
		CBaseEntity* goal = Spawn("ai_goal_actbusy_queue", "queue", c.keys);
		// The goal removes itself during Activate, but the entity is gone only after a tick, so
		// the handle is read after one.
		EHANDLE handle(goal);
		qv::LogCapture log;
		Fire(goal, "Activate");
		EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
		RunTicks(1);
		EXPECT_EQ(handle.Get(), nullptr);
	}
}

TEST_F(ActBusyTest, DebugLevelsDrawTheChoiceTheWayAndTheNodesThatAreNotClear)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	std::vector<std::string>& overlay = TestHost().DebugOverlay().m_log;
	// Compares the start and the end of a drawn line and skips the middle, where exact coordinates
	// would tie the test to small changes. The length is checked before the subtraction, which
	// would wrap around for a line shorter than the end looked for.
	auto has = [&](const std::string& start, const std::string& end) {
		for (const std::string& line : overlay)
			if (line.compare(0, start.size(), start) == 0 && line.size() >= end.size() &&
				line.compare(line.size() - end.size(), end.size(), end) == 0)
				return true;
		return false;
	};
	// Covers x from -264 to -136, which takes in the node at -200 and leaves the chair at 150 and
	// the way to it clear.
	TestHost().EngineTrace().AddWorldBox(Vector(-264, -64, 0), Vector(-136, 64, 64), 1);
	CAI_Hint* blocked = Node("blocked", Vector(-200, 0, 0), "sit");
	Node("chair", Vector(150, 0, 0), "sit");
	CAI_BaseNPC* npc = Worker("worker", Vector(0, 0, 0));
	CAI_ActBusyBehavior& busy = Busy(npc);
	{
		ConVarValue level("ai_debug_actbusy", "3");
		npc->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
		overlay.clear();
		EXPECT_FALSE(busy.IsValidHintType(blocked));
		EXPECT_TRUE(has("text (-200 0 0) Node isn't clear.", "Node isn't clear.")) << overlay.size();
		// The reason a node is refused is drawn for an NPC selected for debugging. The same call
		// with the bit off must draw nothing, or a crowd would fill the screen with text.
		npc->m_debugOverlays &= ~OVERLAY_NPC_SELECTED_BIT;
		overlay.clear();
		busy.IsValidHintType(blocked);
		EXPECT_TRUE(overlay.empty()) << "only selected NPCs say why";
	}
	ConVarValue level("ai_debug_actbusy", "2");
	overlay.clear();
	busy.Enable(nullptr, 256.0f, false);
	ASSERT_TRUE(RunUntil(30, [&] { return busy.IsMovingToBusy(); }));
	// From the NPC's centre to the node, and the NPC's box at the node.
	EXPECT_TRUE(has("line (0 0 36", "(150 0 0) rgb 0 255 0 depth 5"));
	EXPECT_TRUE(has("box (150 0 0) (-16 -16 0) (16 16 72)", " rgba 0 255 0 64 5"));

	ConVarValue walking("ai_debug_actbusy", "1");
	overlay.clear();
	RunTicks(20);
	// The line lasts 0.2 seconds because it is drawn anew as the NPC walks; the level 2 drawings
	// above are made once, at the choice, and stay for 5.
	EXPECT_TRUE(has("line ", " rgb 0 255 0 depth 0.2")) << "the way to the node while walking";
}

TEST_F(ActBusyTest, RenderBoundsCollisionFollowsTheBusyAnimationAndComesBackAfter)
{
	Node("chair", Vector(0, 0, 0), "sit teleport");
	CAI_BaseNPC* npc = Worker("worker", Vector(60, 0, 0));
	CAI_ActBusyBehavior& busy = Busy(npc);
	busy.m_bUseRenderBoundsForCollision = true;
	// A copy, taken while the NPC still has its normal bounds, since the property itself changes
	// once it is busy.
	const Vector normalMaxs = npc->CollisionProp()->OBBMaxs();
	busy.Enable(nullptr, 256.0f, false);
	ASSERT_TRUE(RunUntil(200, [&] { return busy.m_bBusy; }));
	RunTicks(2);
	Vector mins, maxs;
	// Checks that the model has hitboxes to compute a box from. Without them the comparison below
	// would say nothing about where the new bounds come from.
	ASSERT_TRUE(npc->ComputeHitboxSurroundingBox(&mins, &maxs));
	EXPECT_NE(npc->CollisionProp()->OBBMaxs(), normalMaxs) << "the hitboxes, not the hull";
	busy.Disable();
	ASSERT_TRUE(RunUntil(200, [&] { return !busy.IsActive(); }));
	// The bounds must be back to the hull by the time the exit has played, since the NPC walks
	// with them again. They are compared with the hull's own table, so a wrong restore of the
	// saved values would show too.
	EXPECT_EQ(npc->CollisionProp()->OBBMins(), AI_HullMins(npc->GetHullType())) << "the hull again";
	EXPECT_EQ(npc->CollisionProp()->OBBMaxs(), AI_HullMaxs(npc->GetHullType()));
}

TEST_F(ActBusyTest, TheThisNPCInputsTakeTheNPCItselfNotItsName)
{
	// What the goal's own outputs carry: the NPC as an entity, with or without a name of its own.
	CAI_BaseNPC* first = Worker("twin", Vector(0, 0, 0));
	CAI_BaseNPC* second = Worker("twin", Vector(0, 100, 0));
	CAI_BaseNPC* unnamed = Worker("", Vector(0, 200, 0));
	CBaseEntity* goal = Spawn("ai_goal_actbusy", "busy", {{"Actor", "twin"}});
	RunTicks(2);
	for (CAI_BaseNPC* npc : {second, unnamed})
	{
		variant_t value;
		// The value holds the entity and not a string. Looked up by name, "twin" would lead to the
		// first of the two, and the unnamed NPC couldn't be found at all.
		value.SetEntity(npc);
		qv::LogCapture log;
		goal->AcceptInput("ForceThisNPCToLeave", nullptr, goal, value, 0);
		EXPECT_TRUE(Busy(npc).m_bLeaving) << log.Text();
	}
	EXPECT_FALSE(Busy(first).m_bLeaving) << "a name it shares is not the NPC";

	variant_t value;
	value.SetEntity(unnamed);
	// This NPC was told to leave in the loop above. It hasn't sat down and owes no exit, so the
	// new order is accepted.
	goal->AcceptInput("ForceThisNPCToActBusy", nullptr, goal, value, 0);
	EXPECT_TRUE(Busy(unnamed).m_bForceActBusy);
}
