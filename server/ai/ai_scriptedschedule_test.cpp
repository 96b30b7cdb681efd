// Scripted schedules and sentences under the host: NPCs that write down the
// moves and sentences they are given, with the outputs heard by the logic probe.
#include "server/ai/ai_scriptedschedule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/player/player.h"
#include "server/world/logic_test_util.h"
#include "shared/animation/activities.h"

namespace
{
// Shared by all obedient NPCs, so the order of lines is the order in which they were asked. Tests
// clear it between steps to compare only what is new.
std::vector<std::string> g_asked;

// An NPC that takes every move and sentence it is given and writes it down.
class CObedientNPC : public CTestSampleNPC
{
public:
	QV_CLASS(CObedientNPC, CTestSampleNPC);
	// Only writes the request down; the NPC doesn't set off. The true it returns counts as an
	// accepted move, so StartSchedule goes on to set the ignored conditions.
	bool ScheduledMoveToGoalEntity(int schedule, CBaseEntity* goal, int activity) override
	{
		return Note("move", schedule, goal, activity);
	}
	bool ScheduledFollowPath(int schedule, CBaseEntity* path, int activity) override
	{
		return Note("path", schedule, path, activity);
	}
	int PlayScriptedSentence(const char* sentence, float delay, float volume, int soundLevel, bool concurrent,
							 CBaseEntity* listener) override
	{
		char line[256];
		// The whole call goes into one line, so a test can check all arguments with a single
		// comparison. A dash stands for no listener, and %g prints a volume of 1.0 as "1".
		snprintf(line, sizeof(line), "%s say %s delay=%g volume=%g level=%d concurrent=%d to=%s",
				 STRING(GetEntityName()), sentence, delay, volume, soundLevel, concurrent ? 1 : 0,
				 listener ? listener->GetClassname() : "-");
		g_asked.push_back(line);
		// The real index is needed, as the sentence entity asks the engine for its length to time
		// the end and the next run.
		return engine->SentenceIndexFromName(sentence);
	}

private:
	// Gives lines such as "clerk move 2 desk run": the NPC, the kind of request, the schedule
	// number, the goal and the activity. A goal without a name, such as a hint, is written by its
	// class name.
	bool Note(const char* what, int schedule, CBaseEntity* goal, int activity)
	{
		char line[256];
		snprintf(line, sizeof(line), "%s %s %d %s %s", STRING(GetEntityName()), what, schedule,
				 goal->GetEntityName() != STRING_NONE ? STRING(goal->GetEntityName()) : goal->GetClassname(),
				 ActivityName(activity));
		g_asked.push_back(line);
		return true;
	}
	static const char* ActivityName(int activity)
	{
		return activity == ACT_WALK ? "walk" : activity == ACT_RUN ? "run" : activity == ACT_FLY ? "fly" : "?";
	}
};
} // namespace
// Registers the class name that the fixture's Npc helper asks for.
QV_ENTITY_FACTORY(test_obedient_npc, CObedientNPC);

namespace
{
using Lines = std::vector<std::string>;

// Adds short makers for the NPCs and the two script entities to the logic fixture, whose probe
// hears the outputs.
class ScriptedScheduleTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-2048, -2048, -16), Vector(2048, 2048, 0), 1);
		// The list is a global, so lines from the previous test would otherwise still be in it.
		g_asked.clear();
	}
	CAI_BaseNPC* Npc(const char* name, const Vector& at) { return SpawnGenericNPC(name, at, {}, "test_obedient_npc"); }
	CBaseEntity* Schedule(const char* name, const KeyList& keys) { return Make("aiscripted_schedule", name, keys); }
	CAI_ScriptedSentence* Sentence(const char* name, const KeyList& keys)
	{
		// The cast holds because the class name on this line is registered for exactly that type.
		return static_cast<CAI_ScriptedSentence*>(Make("scripted_sentence", name, keys));
	}
};

float Clock() { return g_engineGlobals->curtime; }
} // namespace

TEST_F(ScriptedScheduleTest, GrabAllGivesEveryNPCTheScheduleOnceUnlessRepeatable)
{
	Npc("clerk", Vector(0, 0, 0));
	// The same name twice on purpose: the sweep has to find both and then stop.
	Npc("clerk", Vector(64, 0, 0));
	Make("info_target", "desk");
	CBaseEntity* once = Schedule("once", {{"m_iszEntity", "clerk"}, {"goalent", "desk"}, {"schedule", "2"}, {"graball", "1"}});
	Fire(once, "StartSchedule");
	// One input gives two lines, as the sweep visits each clerk once. Schedule 2 is a move at a
	// run.
	EXPECT_EQ(g_asked, (Lines{"clerk move 2 desk run", "clerk move 2 desk run"}));
	qv::LogCapture log;
	DeveloperLevel developer(2);
	Fire(once, "StartSchedule");
	// Still the two lines of the first start: the refusal comes before any search.
	EXPECT_EQ(g_asked.size(), 2u);
	EXPECT_TRUE(log.Contains("aiscripted_schedule - not playing schedule again: not flagged to repeat\n"));

	g_asked.clear();
	// Spawnflag 4 allows repeats, and schedule 4 follows a path at a walk. Two starts with two
	// clerks make four lines.
	CBaseEntity* again = Schedule(
		"again", {{"m_iszEntity", "clerk"}, {"goalent", "desk"}, {"schedule", "4"}, {"graball", "1"}, {"spawnflags", "4"}});
	Fire(again, "StartSchedule");
	Fire(again, "StartSchedule");
	EXPECT_EQ(g_asked, (Lines{"clerk path 2 desk walk", "clerk path 2 desk walk", "clerk path 2 desk walk",
							  "clerk path 2 desk walk"}));
}

TEST_F(ScriptedScheduleTest, AGoalNameOfNoEntityFallsBackToTheNearestHintOfThatGroup)
{
	CAI_BaseNPC* npc = Npc("clerk", Vector(0, 0, 0));
	// The farther hint is made first, so the order of creation and the order of distance differ.
	for (float x : {300.0f, 100.0f})
	{
		HintNodeData data;
		data.nHintType = 5;
		data.vecPosition = Vector(x, 0, 0);
		data.strGroup = AllocPooledString("copier");
		CAI_HintManager::CreateHint(&data);
	}
	CBaseEntity* schedule = Schedule("go", {{"m_iszEntity", "clerk"}, {"goalent", "copier"}, {"schedule", "1"}});
	Fire(schedule, "StartSchedule");
	ASSERT_EQ(g_asked.size(), 1u);
	// The hint has no name, so its class name is written. 18 characters reach just into it, which
	// leaves the rest of the name open.
	EXPECT_EQ(g_asked[0].substr(0, 18), "clerk move 2 ai_hi") << g_asked[0];
	(void)npc;

	// Neither an entity nor a hint: the NPC keeps what it does.
	g_asked.clear();
	qv::LogCapture log;
	DeveloperLevel developer(1);
	// The hints of group "copier" are still in the level, so this also shows that a hint of
	// another group isn't taken.
	CBaseEntity* lost = Schedule("lost", {{"m_iszEntity", "clerk"}, {"goalent", "nowhere"}, {"schedule", "1"}});
	Fire(lost, "StartSchedule");
	EXPECT_TRUE(g_asked.empty());
	EXPECT_TRUE(log.Contains("Can't find goal entity nowhere\nCan't execute script lost\n")) << log.Text();
}

TEST_F(ScriptedScheduleTest, WithoutAGoalNameAnyHintIsTheGoalAndTheStateIsForced)
{
	// A schedule that only forces a state names no goal: the nearest hint of any group serves as one.
	for (const bool withHint : {false, true})
	{
		// The round without a hint has to come first, because the hint made in the other round
		// isn't removed.
		SCOPED_TRACE(withHint ? "a hint in the level" : "no hint");
		CAI_BaseNPC* npc = Npc("clerk", Vector(0, 0, 0));
		if (withHint)
		{
			HintNodeData data;
			data.nHintType = 5;
			data.vecPosition = Vector(400, 0, 0);
			CAI_HintManager::CreateHint(&data);
		}
		npc->SetState(NPC_STATE_IDLE);
		qv::LogCapture log;
		DeveloperLevel developer(1);
		// With schedule 0 the run ends after the state has been forced, and no move is asked for.
		CBaseEntity* schedule = Schedule("alarm", {{"m_iszEntity", "clerk"}, {"forcestate", "2"}});
		Fire(schedule, "StartSchedule");
		// Without a hint there is no goal, and the run stops before it reaches the state: it stays
		// idle instead of going to alert.
		EXPECT_EQ(npc->GetState(), withHint ? NPC_STATE_ALERT : NPC_STATE_IDLE);
		EXPECT_EQ(log.Contains("Can't find goal entity"), !withHint) << log.Text();
		// Both names are used again in the next round, and a clerk left over could be found in
		// place of the new one.
		UTIL_Remove(schedule);
		UTIL_Remove(npc);
		RunTicks(1);
	}
}

TEST_F(ScriptedScheduleTest, EnemiesStatesInterruptionsAndFlyers)
{
	CAI_BaseNPC* npc = Npc("clerk", Vector(0, 0, 0));
	CAI_BaseNPC* rival = Npc("rival", Vector(200, 0, 0));
	Make("info_target", "desk");

	qv::LogCapture log;
	DeveloperLevel developer(1);
	// The desk is an info_target and no combat character, so it's refused as an enemy.
	Fire(Schedule("bad", {{"m_iszEntity", "clerk"}, {"goalent", "desk"}, {"schedule", "3"}}), "StartSchedule");
	EXPECT_TRUE(log.Contains("Scripted schedule bad specified an invalid enemy desk\n")) << log.Text();
	EXPECT_EQ(npc->GetEnemy(), nullptr);
	EXPECT_TRUE(g_asked.empty()) << "schedule 3 moves nowhere";

	// Schedule 6 makes the rival an enemy and runs to it, state 3 is combat, and interruptability
	// 2 ignores both the general and the damage conditions.
	Fire(Schedule("fight", {{"m_iszEntity", "clerk"}, {"goalent", "rival"}, {"schedule", "6"}, {"forcestate", "3"},
							{"interruptability", "2"}}),
		 "StartSchedule");
	EXPECT_EQ(npc->GetEnemy(), rival);
	EXPECT_EQ(npc->GetState(), NPC_STATE_COMBAT);
	EXPECT_EQ(g_asked, (Lines{"clerk move 2 rival run"}));
	// Two conditions from the damage set and one from the general set, so both sets are covered.
	npc->SetCondition(COND_LIGHT_DAMAGE);
	npc->SetCondition(COND_HEAVY_DAMAGE);
	npc->SetCondition(COND_NEW_ENEMY);
	npc->RemoveIgnoredConditions();
	EXPECT_FALSE(npc->HasCondition(COND_LIGHT_DAMAGE)) << "ignored on the way";
	EXPECT_FALSE(npc->HasCondition(COND_HEAVY_DAMAGE));
	EXPECT_FALSE(npc->HasCondition(COND_NEW_ENEMY));
	EXPECT_TRUE(npc->HasCondition(COND_LIGHT_DAMAGE, false)) << "still gathered";

	// A later schedule of normal interruptability hears them again; a flyer moves by flying.
	g_asked.clear();
	rival->SetMoveType(MOVETYPE_FLY);
	// Schedule 2 would be a run, but the rival's move type turns it into flying.
	Fire(Schedule("calm", {{"m_iszEntity", "rival"}, {"goalent", "desk"}, {"schedule", "2"}}), "StartSchedule");
	// Interruptability isn't given and stays 0, so this run clears what "fight" made the clerk
	// ignore.
	Fire(Schedule("back", {{"m_iszEntity", "clerk"}, {"goalent", "desk"}, {"schedule", "1"}}), "StartSchedule");
	EXPECT_EQ(g_asked, (Lines{"rival move 2 desk fly", "clerk move 2 desk walk"}));
	npc->SetCondition(COND_LIGHT_DAMAGE);
	npc->RemoveIgnoredConditions();
	EXPECT_TRUE(npc->HasCondition(COND_LIGHT_DAMAGE));
}

TEST_F(ScriptedScheduleTest, SentenceKeysGiveVolumeAndSoundLevel)
{
	struct
	{
		const char* attenuation;
		const char* volume;
		int level;
		// A volume is a tenth of its key, and zero or less becomes 1: "5" gives 0.5 and "-2" gives
		// 1. Attenuation 7 has no level of its own and falls back to 70, as 0 does.
		float expectVolume;
	} cases[] = {{"0", "10", 70, 1.0f}, {"1", "5", 80, 0.5f}, {"2", "0", 85, 1.0f}, {"3", "-2", 0, 1.0f}, {"7", "3", 70, 0.3f}};
	for (const auto& c : cases)
	{
		CAI_ScriptedSentence* sentence = Sentence("line", {{"attenuation", c.attenuation}, {"volume", c.volume}});
		EXPECT_EQ(sentence->m_iSoundLevel, c.level) << c.attenuation;
		EXPECT_FLOAT_EQ(sentence->m_flVolume, c.expectVolume) << c.volume;
		EXPECT_EQ(sentence->m_TempAttenuation, 0);
	}
}

TEST_F(ScriptedScheduleTest, ASentenceEndsAndMayPlayAgainOnTheHostClock)
{
	// The times below are built on this length, so the test stops here if the sentence data
	// differ.
	ASSERT_FLOAT_EQ(engine->SentenceLength(engine->SentenceIndexFromName("FACE_0")), 2.0f);
	EXPECT_FLOAT_EQ(engine->SentenceLength(-1), 0.0f) << "an unknown sentence lasts nothing";
	EXPECT_FLOAT_EQ(engine->SentenceLength(engine->SentenceIndexFromName("FACE_1")), 0.0f) << "no length given";

	Npc("alice", Vector(0, 0, 0));
	CAI_ScriptedSentence* sentence =
		Sentence("line", {{"sentence", "FACE_0"}, {"entity", "alice"}, {"delay", "1"}, {"refire", "3"},
						  {"OnBeginSentence", "probe,Hear,begin"}, {"OnEndSentence", "probe,Hear"}});
	RunTicks(1);
	// Later waits subtract the time already passed since this moment, so rounding to whole ticks
	// doesn't add up.
	const float start = Clock();
	Fire(sentence, "BeginSentence");
	ASSERT_EQ(g_asked.size(), 1u);
	EXPECT_EQ(g_asked[0], "alice say FACE_0 delay=1 volume=1 level=70 concurrent=1 to=-");
	// The output needs a tick to reach the probe, while the request to the NPC was made within the
	// input itself.
	RunTicks(1);
	EXPECT_EQ(Heard(), (Lines{"line:begin"}));

	RunFor(4.9f - (Clock() - start));
	EXPECT_EQ(Heard().size(), 1u) << "not yet at 4.9 s";
	// The sentence's 2 seconds and the refire of 3 make 5; the checks at 4.9 and 5.05 close in on
	// it from both sides.
	RunFor(5.05f - (Clock() - start));
	EXPECT_EQ(Heard(), (Lines{"line:begin", "line:"})) << "5 s after it started";

	// The end has been announced, but the entity only opens again at 3 + 2 + 1 + 0.1 = 6.1
	// seconds, so this request is dropped.
	Fire(sentence, "BeginSentence");
	EXPECT_EQ(g_asked.size(), 1u) << "still waiting to play again";
	RunFor(6.15f - (Clock() - start));
	Fire(sentence, "BeginSentence");
	EXPECT_EQ(g_asked.size(), 2u) << "6.1 s after it started";
}

TEST_F(ScriptedScheduleTest, ASpeakerMustTargetAPlayerWhenAskedAndPlayersAreHeardFarAway)
{
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Listener"));
	CBaseEntity* player = UTIL_GetLocalPlayer();
	ASSERT_NE(player, nullptr);
	// 1800 units away, so finding the player as a listener can't be put down to being close.
	CAI_BaseNPC* alice = Npc("alice", player->GetAbsOrigin() + Vector(1800, 0, 0));
	// Spawnflag 2 demands that the speaker's own target is a player. No radius is given, and
	// "!player" doesn't need one.
	CAI_ScriptedSentence* picky =
		Sentence("picky", {{"sentence", "FACE_0"}, {"entity", "alice"}, {"listener", "!player"}, {"spawnflags", "2"}});
	Fire(picky, "BeginSentence");
	EXPECT_TRUE(g_asked.empty()) << "alice's target is no player";
	// No second input follows: the entity is still looking and picks alice at its next try.
	alice->SetTarget(player);
	RunFor(0.6f); // the retry waits the refire time and half a second
	ASSERT_EQ(g_asked.size(), 1u);
	EXPECT_EQ(g_asked[0], "alice say FACE_0 delay=0 volume=1 level=70 concurrent=1 to=player");

	// A listener by name is looked for only within the radius.
	g_asked.clear();
	// Radius 100 limits the search for the listener but not the one for alice, who is found by
	// name. Spawnflag 8 turns concurrent off.
	CAI_ScriptedSentence* near =
		Sentence("near", {{"sentence", "FACE_1"}, {"entity", "alice"}, {"listener", "player"}, {"radius", "100"},
						  {"spawnflags", "8"}});
	Fire(near, "BeginSentence");
	ASSERT_EQ(g_asked.size(), 1u);
	// The player is beyond the radius, so the sentence is spoken to nobody instead of being held
	// back.
	EXPECT_EQ(g_asked[0], "alice say FACE_1 delay=0 volume=1 level=70 concurrent=0 to=-");
}
