// Talking allies: the shared speech budget, when an ally may speak, the speech filter, wounds, use, pending
// lines and regeneration.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/ai_behaviors/speech/ai_speechfilter.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/entity/entitylist.h"
#include "server/entity/variant.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
// Fixture for the ally tests: a level with a floor, free talk semaphores and developer mode on.
// TearDown undoes what outlives a test, which is the connected client, the developer level and the
// talk delay variable.
class AllyTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// The top face lies at z 0, the height at which the tests place the player and the allies.
		TestHost().EngineTrace().AddWorldBox(Vector(-4096, -4096, -16), Vector(4096, 4096, 0), 1);
		// Both semaphores are global, so a claim left by a line in an earlier test would keep the
		// allies of this one silent.
		g_FriendlyTalkSemaphore.Release();
		g_HostileTalkSemaphore.Release();
		// The sample lines are print lines, which play in developer mode.
		m_developer = std::make_unique<DeveloperLevel>(1);
	}
	void TearDown() override
	{
		// Destroyed here, ahead of the base teardown, rather than with the fixture's members after
		// it.
		m_developer.reset();
		// Reset here and not only in the test that sets it, because a failed ASSERT leaves a test
		// early and the variable would carry over into the next one.
		Console("ai_no_talk_delay 0");
		if (m_connected)
			TestHost().Clients().Disconnect(1, "done");
		EntityLevelTest::TearDown();
	}
	// Uses EXPECT because ASSERT needs a function returning void. A failed connection therefore
	// does not stop the test here, and the result can be null.
	CBasePlayer* ConnectPlayer(const Vector& origin)
	{
		EXPECT_TRUE(TestHost().Clients().Connect(1, "Walker"));
		m_connected = true;
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (player)
			player->SetAbsOrigin(origin);
		return player;
	}
	// The cast is unchecked, so the class name passed on must be one that derives from
	// CAI_PlayerAlly. Keys reach the NPC as map keys would; a "spawnflags" of "2", for example, is
	// SF_ALLY_GAG.
	static CAI_PlayerAlly* Ally(const char* name, const Vector& origin, NPCKeys keys = {})
	{
		return static_cast<CAI_PlayerAlly*>(SpawnGenericNPC(name, origin, keys, "npc_behavior_sample"));
	}
	// Keys are set before DispatchSpawn so that the entity's Spawn can read them. Activation is
	// left to the caller, who may first have to create the entities that this one looks up by
	// name.
	static CBaseEntity* Spawn(const char* className, NPCKeys keys)
	{
		CBaseEntity* entity = CreateEntityByName(className);
		for (const auto& key : keys)
			entity->KeyValue(key.first, key.second);
		DispatchSpawn(entity);
		return entity;
	}
	// The newline ends the command in the buffer, and Execute runs it at once, so the change holds
	// when this returns.
	static void Console(const char* text)
	{
		HostConsole().AddText((std::string(text) + "\n").c_str());
		HostConsole().Execute();
	}
	// Rounds up, so at least the wanted time passes. With a tick of 0.015 s, 4 s is 266.67 ticks,
	// so 267 run and 4.005 s go by.
	void RunSeconds(float seconds)
	{
		RunTicks(static_cast<int>(std::ceil(seconds / g_engineGlobals->interval_per_tick)));
	}
	static float Now() { return g_engineGlobals->curtime; }

	bool m_connected = false;
	std::unique_ptr<DeveloperLevel> m_developer;
};
} // namespace

// Pins the table's size, so a row added or removed has to be matched here. The sampled rows cover
// each category and the flag combinations, and one lower-case name shows that lookup ignores case.
TEST_F(AllyTest, TheConceptTableKnowsFortyFourConceptsByAnyCase)
{
	EXPECT_EQ(CAI_AllySpeechManager::NumConceptRows(), 44);
	const struct
	{
		const char* concept;
		int category;
		int flags;
	} cases[] = {
		{"TLK_IDLE", 0, 0},
		{"tlk_hello", 0, ALLY_CONCEPT_ONCE | ALLY_CONCEPT_SHARED},
		{"TLK_MORTAL", 1, ALLY_CONCEPT_ONCE},
		{"TLK_DANGER", 2, 0},
		{"TLK_HIDEANDRELOAD", 2, 0},
	};
	for (const auto& c : cases)
	{
		const AI_SpeechConceptRow_t* row = CAI_AllySpeechManager::LookupConceptRow(c.concept);
		ASSERT_NE(row, nullptr) << c.concept;
		EXPECT_EQ(row->category, c.category) << c.concept;
		EXPECT_EQ(row->flags, c.flags) << c.concept;
	}
	// A missing concept gives a null row, yet its category still reads as SPEECH_IDLE. Code that
	// needs the row has to test for null, while code that needs only the category does not.
	EXPECT_EQ(CAI_AllySpeechManager::LookupConceptRow("TLK_NOBODY_SAYS_THIS"), nullptr);
	EXPECT_EQ(CAI_AllySpeechManager::ConceptCategory("TLK_NOBODY_SAYS_THIS"), SPEECH_IDLE);
}

// Reports lines straight to the manager, without an ally speaking, so that only the timers are
// measured. Simulated time runs on through the cases, over a hundred seconds in all.
TEST_F(AllyTest, SpokenConceptsDelayTheCategoryAndTheConceptForEveryAlly)
{
	CAI_PlayerAlly* speaker = Ally("speaker", Vector(0, 0, 0));
	CAI_AllySpeechManager* manager = AcquireAllySpeechManager();
	ASSERT_NE(manager, nullptr);
	EXPECT_EQ(AcquireAllySpeechManager(), manager) << "one manager";

	const struct
	{
		const char* concept;
		float idleMin, idleMax; // the idle category's global delay it sets; 0 none
		float readyAfter;		// the concept itself is ready again this long after; 0 at once
		float notReadyAt;
	} cases[] = {
		{"TLK_IDLE", 10, 20, 0, 0},
		{"TLK_HELLO", 5, 10, 0, 0},
		{"TLK_DANGER", 0, 0, 7.05f, 4.9f},
		{"TLK_PLDEAD", 0, 0, 100.05f, 99.9f},
		{"TLK_NOBODY_SAYS_THIS", 10, 20, 0, 0}, // unknown to the table: an idle line, with the idle delays
	};
	for (const auto& c : cases)
	{
		// Clears the delay the previous case left, so that whatever is found afterwards comes from
		// this concept alone.
		manager->m_ConceptCategoryTimers[SPEECH_IDLE].Force();
		const float start = Now();
		manager->NoteConceptSpoken(speaker, c.concept);
		if (c.idleMax > 0.0f)
		{
			// GetNext is a point in time, so the start is taken off to get the delay. The delay is
			// picked within a range, which is why only its bounds are checked.
			const float delay = manager->m_ConceptCategoryTimers[SPEECH_IDLE].GetNext() - start;
			EXPECT_GE(delay, c.idleMin) << c.concept;
			EXPECT_LE(delay, c.idleMax) << c.concept;
			EXPECT_FALSE(manager->IsGlobalCategoryReady(SPEECH_IDLE)) << c.concept;
		}
		else
		{
			EXPECT_TRUE(manager->IsGlobalCategoryReady(SPEECH_IDLE)) << c.concept << " sets no idle delay";
		}
		if (c.readyAfter > 0.0f)
		{
			EXPECT_FALSE(manager->IsConceptReady(c.concept)) << c.concept;
			// The two waits bracket the end of the delay. For TLK_DANGER the concept must still be
			// blocked after 4.9 s and free after a further 2.15 s, 7.05 s in all, so any delay
			// between those two passes.
			RunSeconds(c.notReadyAt);
			EXPECT_FALSE(manager->IsConceptReady(c.concept)) << c.concept << " at " << c.notReadyAt;
			RunSeconds(c.readyAfter - c.notReadyAt);
			EXPECT_TRUE(manager->IsConceptReady(c.concept)) << c.concept << " after " << c.readyAfter;
		}
		else
		{
			EXPECT_TRUE(manager->IsConceptReady(c.concept)) << c.concept;
		}
	}

	// The important category never waits for the others.
	manager->SetGlobalCategoryDelay(SPEECH_IMPORTANT, 50, 60);
	EXPECT_TRUE(manager->IsGlobalCategoryReady(SPEECH_IMPORTANT));

	Console("ai_no_talk_delay 1");
	// The unknown concept in the last case left this timer 10 to 20 s ahead, which would hide
	// whether the reports below set a delay. TLK_DANGER needs no such reset, since its own delay
	// ran out during the hundred-second case.
	manager->m_ConceptCategoryTimers[SPEECH_IDLE].Force();
	manager->NoteConceptSpoken(speaker, "TLK_DANGER");
	manager->NoteConceptSpoken(speaker, "TLK_IDLE");
	EXPECT_TRUE(manager->IsConceptReady("TLK_DANGER")) << "no delays at all";
	EXPECT_TRUE(manager->IsGlobalCategoryReady(SPEECH_IDLE));
}

TEST_F(AllyTest, AGreetingCountsForEveryAllyTheSpeakerSeesNearby)
{
	CAI_PlayerAlly* speaker = Ally("speaker", Vector(0, 0, 0));
	CAI_PlayerAlly* near = Ally("near", Vector(400, 0, 0));
	CAI_PlayerAlly* hidden = Ally("hidden", Vector(-600, 0, 0));
	// A wall 200 units high between the speaker at x 0 and the hidden ally at x -600. The near
	// ally stands on the other side, in plain view.
	TestHost().EngineTrace().AddWorldBox(Vector(-320, -64, 0), Vector(-300, 64, 200), 1);
	RunTicks(2);
	AcquireAllySpeechManager()->NoteConceptSpoken(speaker, "TLK_HELLO");
	EXPECT_TRUE(near->GetExpresser()->HasSpokenConcept("TLK_HELLO"));
	EXPECT_FALSE(hidden->GetExpresser()->HasSpokenConcept("TLK_HELLO")) << "behind a wall";
	// The manager was called directly, so the speaker's expresser never spoke. The sharing must
	// reach the others and leave the speaker out.
	EXPECT_FALSE(speaker->GetExpresser()->HasSpokenConcept("TLK_HELLO")) << "the speaker's own memory is its own";
}

// Asks for permission in many situations. Every ally but one stands 200 units from the player, so
// distance decides only the cases of the one at 1100.
TEST_F(AllyTest, WhoMaySpeakWhat)
{
	ConnectPlayer(Vector(0, 0, 0));
	CBaseEntity* quiet = Spawn("ai_speechfilter", {{"subject", "filtered"}, {"NeverSayHello", "1"}});
	CBaseEntity* silent = Spawn("ai_speechfilter", {{"subject", "silenced"}, {"IdleModifier", "0"}});
	CAI_PlayerAlly* near = Ally("near", Vector(200, 0, 0));
	CAI_PlayerAlly* far = Ally("far", Vector(1100, 0, 0));
	CAI_PlayerAlly* gagged = Ally("gagged", Vector(0, 200, 0), {{"spawnflags", "2"}});
	CAI_PlayerAlly* filtered = Ally("filtered", Vector(-200, 0, 0));
	CAI_PlayerAlly* silenced = Ally("silenced", Vector(0, -200, 0));
	// Activated once the allies exist, so that the subject names can be found at that moment.
	quiet->Activate();
	silent->Activate();
	ASSERT_NE(filtered->GetSpeechFilter(), nullptr);
	// Twenty ticks rather than the usual two: until an ally has thought, its state is not yet idle
	// and the permissions would differ.
	RunTicks(20); // every ally has thought once and is idle
	// A filter that only forbids greetings keeps the neutral idle modifier, which is why the
	// filtered ally may still say TLK_IDLE below.
	EXPECT_FLOAT_EQ(static_cast<CAI_SpeechFilter*>(quiet)->GetIdleModifier(), 1.0f);

	const struct
	{
		CAI_PlayerAlly* ally;
		const char* concept;
		bool responding;
		bool allowed;
	} cases[] = {
		{near, "TLK_IDLE", false, true},
		{near, "TLK_HELLO", false, true},
		{far, "TLK_IDLE", false, false},
		{far, "TLK_WOUND", false, false},
		{far, "TLK_DANGER", false, true}, // important lines carry beyond the talking distance
		{gagged, "TLK_IDLE", false, false},
		{gagged, "TLK_USE", true, false},
		{gagged, "TLK_DANGER", false, false},
		{filtered, "TLK_HELLO", false, false},
		{filtered, "tlk_hello", false, false},
		{filtered, "TLK_IDLE", false, true},
		{silenced, "TLK_IDLE", false, false},
		{silenced, "TLK_WOUND", false, true},
	};
	// Asking reports nothing to the manager, so one allowed TLK_IDLE does not use up the shared
	// delay for the cases after it.
	for (const auto& c : cases)
		EXPECT_EQ(c.ally->MaySpeakConcept(c.concept, c.responding), c.allowed)
			<< c.ally->GetDebugName() << " " << c.concept;

	// An idle-speech chance scaled by the filter: a modifier of 0 never passes.
	EXPECT_FALSE(silenced->PassesSpeechChance("TLK_IDLE", 1));
	// The chance is one in N, so 1 is certain for an ally without a filter. The next line shows
	// that 0 means never.
	EXPECT_TRUE(near->PassesSpeechChance("TLK_IDLE", 1));
	EXPECT_FALSE(near->PassesSpeechChance("TLK_IDLE", 0));

	// An ally acting in a map's scene with lines still to say leaves the talking to the scene, answers too.
	CBaseEntity* scene = Spawn("logic_choreographed_scene",
							   {{"targetname", "scene"}, {"SceneFile", "scenes/scene_demo.vcd"}, {"target1", "near"}});
	scene->Activate();
	scene->AcceptInput("Start", nullptr, nullptr, variant_t(), 0);
	RunTicks(2);
	EXPECT_FALSE(near->MaySpeakConcept("TLK_IDLE"));
	// Asked by category with the responding flag on, as for an answer to a use, to show that
	// answering the player does not get round the scene.
	EXPECT_FALSE(near->MaySpeakInCategory(CAI_AllySpeechManager::ConceptCategory("TLK_USE"), true));
	EXPECT_TRUE(far->MaySpeakConcept("TLK_DANGER")) << "others are not in it";
	UTIL_Remove(scene);
	// Gives the removal a tick to take effect, so that the ally is free of the scene when asked
	// again.
	RunTicks(1);
	EXPECT_TRUE(near->MaySpeakConcept("TLK_IDLE"));

	// Once any idle line is spoken, no ally says another for a while; a greeting of one is everyone's.
	AcquireAllySpeechManager()->NoteConceptSpoken(near, "TLK_IDLE");
	// The filter allowed this ally TLK_IDLE above, so the refusal can only come from the delay
	// that the other ally's line set. TLK_WOUND does not wait for that delay.
	EXPECT_FALSE(filtered->MaySpeakConcept("TLK_IDLE"));
	EXPECT_TRUE(filtered->MaySpeakConcept("TLK_WOUND"));
}

TEST_F(AllyTest, TheSpeechFilterAttachesByNameBeforeClassAndListensAgainAfterALoad)
{
	// Shares its name with the ally below but cannot talk. The subject "bob" must attach to the
	// ally, and the complaint about a match that is no talking NPC must come exactly once.
	CAI_BaseNPC* plain = SpawnGenericNPC("bob", Vector(100, 0, 0));
	CAI_PlayerAlly* byName = Ally("bob", Vector(200, 0, 0));
	CAI_PlayerAlly* byClass = Ally("carol", Vector(300, 0, 0));
	CreateTestEntity("bob");

	// A name match ends the search: "bob" leaves the ally carol without a filter although she has
	// the same class. The class name matches nobody's name, so it falls through to the class and
	// attaches both allies.
	const struct
	{
		const char* subject;
		bool nameAttached;
		bool classAttached;
		const char* note;
	} cases[] = {
		{"bob", true, false, "ai_speechfilter  tries to use bob as a subject, but it's not a talking NPC."},
		{"npc_behavior_sample", true, true, nullptr},
		{"nobody_here", false, false, "ai_speechfilter finds no subject(s) called: nobody_here"},
		{"", false, false, "ai_speechfilter finds no subject(s) called: \n"},
	};
	DeveloperLevel developer(2);
	for (const auto& c : cases)
	{
		// Both start without a filter, so that one attached in the previous case cannot pass for
		// this case's result.
		byName->SetSpeechFilter(nullptr);
		byClass->SetSpeechFilter(nullptr);
		qv::LogCapture log;
		CBaseEntity* filter = Spawn("ai_speechfilter", {{"subject", c.subject}});
		filter->Activate();
		EXPECT_EQ(byName->GetSpeechFilter() != nullptr, c.nameAttached) << c.subject;
		EXPECT_EQ(byClass->GetSpeechFilter() != nullptr, c.classAttached) << c.subject;
		if (c.note)
		{
			EXPECT_TRUE(log.Contains(c.note)) << log.Text();
			const size_t first = log.Text().find(c.note);
			// Searching again from one character past the first hit finds a second copy of the
			// message if there is one.
			EXPECT_EQ(log.Text().find(c.note, first + 1), std::string::npos) << "once";
		}
		UTIL_Remove(filter);
		RunTicks(1);
	}
	(void)plain;

	// Made later, an ally matching only by class is attached all the same, also after a load.
	Spawn("ai_speechfilter", {{"targetname", "filter"}, {"subject", "npc_behavior_sample"}})->Activate();
	// An ASSERT inside a helper leaves only the helper; this wrapper makes the test stop too. The
	// reload also makes the earlier entity pointers stale, so the filter is looked up by its
	// targetname below.
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	CAI_PlayerAlly* late = Ally("dave", Vector(400, 0, 0));
	EXPECT_EQ(late->GetSpeechFilter(), gEntList.FindEntityByName(nullptr, "filter"));
}

TEST_F(AllyTest, WoundsAreRemarkedOnceAndTheMortalLineBelowHalf)
{
	ConnectPlayer(Vector(0, 0, 0));
	CAI_PlayerAlly* ally = Ally("ally", Vector(200, 0, 0));
	RunTicks(2);
	CAI_Expresser* expresser = ally->GetExpresser();
	ally->SetHealth(74);
	// Called by hand because the wound remarks are made while a schedule is chosen. The schedule
	// it returns does not matter here.
	ally->SelectSchedule();
	EXPECT_TRUE(expresser->HasSpokenConcept("TLK_WOUND"));
	EXPECT_FALSE(expresser->HasSpokenConcept("TLK_MORTAL"));
	const float spoken = expresser->TimeConceptSpoken("TLK_WOUND");
	RunSeconds(4.0f);
	// By now the first line is over and the semaphore is free, so only the once-only rule can stop
	// a second wound line.
	g_FriendlyTalkSemaphore.Release();
	ally->SelectSchedule();
	// HasSpokenConcept would stay true after a repeat, so the time is compared instead. Exact
	// equality is right, as an untouched time is the same stored float.
	EXPECT_EQ(expresser->TimeConceptSpoken("TLK_WOUND"), spoken) << "the wound line comes once";
	ally->SetHealth(50);
	ally->SelectSchedule();
	EXPECT_TRUE(expresser->HasSpokenConcept("TLK_MORTAL"));
	EXPECT_FALSE(ally->MaySpeakConcept("TLK_MORTAL")) << "the mortal line is a once-only concept";
}

TEST_F(AllyTest, TheFirstUseGreetsAndNoGreetingFollowsAnyLine)
{
	ConnectPlayer(Vector(0, 0, 0));
	CAI_PlayerAlly* ally = Ally("ally", Vector(200, 0, 0));
	CAI_PlayerAlly* talker = Ally("talker", Vector(-200, 0, 0));
	RunTicks(2);
	EXPECT_TRUE(ally->SpeakUseResponse()) << "no TLK_USE line: the ally greets";
	EXPECT_TRUE(ally->GetExpresser()->HasSpokenConcept("TLK_HELLO"));

	// Another ally that has said anything counts as greeted.
	RunSeconds(4.0f);
	g_FriendlyTalkSemaphore.Release();
	// Speak does not ask for permission, and the line is no greeting, yet it must mark TLK_HELLO
	// as spoken.
	ASSERT_TRUE(talker->Speak("TLK_IDLE"));
	EXPECT_TRUE(talker->GetExpresser()->HasSpokenConcept("TLK_HELLO"));
	EXPECT_FALSE(talker->MaySpeakConcept("TLK_HELLO"));

	CAI_PlayerAlly* gagged = Ally("gagged", Vector(0, 200, 0), {{"spawnflags", "2"}});
	// The gag has to stop the fallback greeting as well as the TLK_USE line, and nothing may be
	// recorded as said.
	EXPECT_FALSE(gagged->SpeakUseResponse());
	EXPECT_FALSE(gagged->GetExpresser()->HasSpokenConcept("TLK_HELLO"));
}

TEST_F(AllyTest, AScriptedSentenceWaitsForAnAllyThatMaySpeakUnlessItIgnoresState)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	CAI_PlayerAlly* free = Ally("free", Vector(200, 0, 0));
	CAI_PlayerAlly* hushed = Ally("hushed", Vector(0, 200, 0), {{"spawnflags", "2"}});
	// Gagged just like the one before, so that the only difference between the two is the flag on
	// the sentence.
	CAI_PlayerAlly* answering = Ally("answering", Vector(-200, 0, 0), {{"spawnflags", "2"}});
	RunTicks(20);
	const struct
	{
		CAI_PlayerAlly* ally;
		const char* spawnflags;
		bool speaks;
	} cases[] = {
		{free, "0", true},
		{hushed, "0", false},	 // gagged: no idle line may start
		{answering, "4", true}, // whatever its state: alive is enough
	};
	for (const auto& c : cases)
	{
		CBaseEntity* sentence = Spawn("scripted_sentence", {{"sentence", "FACE_0"},
															 {"entity", STRING(c.ally->GetEntityName())},
															 {"listener", "!player"},
															 {"spawnflags", c.spawnflags}});
		sentence->AcceptInput("BeginSentence", nullptr, nullptr, variant_t(), 0);
		// The speech target serves as the sign that the sentence was played: it becomes the
		// listener on success and stays null on a refusal.
		EXPECT_EQ(c.ally->GetSpeechTarget(), c.speaks ? player : nullptr) << c.ally->GetDebugName();
	}

	// An NPC acting in a script is nobody to talk to, ally or not.
	CAI_BaseNPC* scripted = SpawnGenericNPC("scripted", Vector(0, -200, 0));
	RunTicks(2);
	// Without the friendship test, relations cannot decide the answer. The candidate is valid
	// before scripting starts and not after, so the script alone makes the difference.
	const int flags = CAI_PlayerAlly::STF_NPCS | CAI_PlayerAlly::STF_NO_FRIENDSHIP_TEST;
	EXPECT_TRUE(free->IsValidSpeechTarget(flags, scripted));
	scripted->AcceptInput("StartScripting", nullptr, nullptr, variant_t(), 0);
	EXPECT_FALSE(free->IsValidSpeechTarget(flags, scripted));
}

TEST_F(AllyTest, APendingLineIsPlayedOnceAndItsTaskFailsWithoutOne)
{
	ConnectPlayer(Vector(0, 0, 0));
	CAI_PlayerAlly* ally = Ally("ally", Vector(200, 0, 0));
	RunTicks(2);
	const ScheduleTask speak = {CAI_PlayerAlly::TASK_TALKER_SPEAK_PENDING, 0.0f};
	// Started by hand with nothing queued, the task has to fail rather than count as done. Its
	// code is read back from the schedule state.
	ally->StartTask(&speak);
	EXPECT_EQ(ally->ScheduleState().taskFailureCode, 17);

	AI_Response* response = ally->GetExpresser()->FindResponseForConcept("TLK_IDLE");
	ASSERT_NE(response, nullptr);
	// The ally takes the response over, so the test must neither delete it nor queue it again.
	// That is why a new one is fetched before each queueing.
	ally->QueueSpeechLine("TLK_IDLE", response);
	EXPECT_TRUE(ally->HasPendingSpeech());
	EXPECT_EQ(ally->SelectNonCombatSpeech(), CAI_PlayerAlly::SCHED_TALKER_SPEAK_PENDING_IDLE);
	// The same task that failed above now empties the queue and speaks, with the concept recorded
	// by the expresser.
	ally->StartTask(&speak);
	EXPECT_FALSE(ally->HasPendingSpeech());
	EXPECT_TRUE(ally->GetExpresser()->HasSpokenConcept("TLK_IDLE"));
	EXPECT_TRUE(ally->GetExpresser()->IsSpeaking());

	// A task that fails while the line's schedule runs drops the line.
	response = ally->GetExpresser()->FindResponseForConcept("TLK_IDLE");
	ASSERT_NE(response, nullptr);
	ally->QueueSpeechLine("TLK_IDLE", response);
	ASSERT_TRUE(ally->SetSchedule(CAI_PlayerAlly::SCHED_TALKER_SPEAK_PENDING_IDLE));
	ally->TaskFail("interrupted");
	EXPECT_FALSE(ally->HasPendingSpeech());

	// Saved and loaded, a queued line keeps its concept and response.
	response = ally->GetExpresser()->FindResponseForConcept("TLK_IDLE");
	ASSERT_NE(response, nullptr);
	ally->QueueSpeechLine("TLK_IDLE", response);
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The reload builds new entities, so the old pointer must not be used and the ally is found
	// again by name.
	auto* restored = static_cast<CAI_PlayerAlly*>(gEntList.FindEntityByName(nullptr, "ally"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->PendingConcept(), "TLK_IDLE");
	// Comparing the text shows that the response itself came back, not just the concept's name.
	EXPECT_STREQ(restored->m_PendingResponse.Text(), "Long week, isn't it?");
}

// The expected values fit sk_ally_regen_time times 1.5, 1 or 0.5 for skills 1 to 3, plus 0.01.
// With 0.2 at skill 1 that is 0.31, and with 1 at skill 3 it is 0.51.
TEST_F(AllyTest, RegenerationPacesBySkill)
{
	const struct
	{
		int skill;
		float interval;
	} cases[] = {{1, 0.31f}, {2, 0.21f}, {3, 0.11f}};
	for (const auto& c : cases)
		EXPECT_NEAR(CAI_PlayerAlly::RegenerationInterval(c.skill), c.interval, 1e-5f) << c.skill;
	Console("sk_ally_regen_time 1");
	EXPECT_NEAR(CAI_PlayerAlly::RegenerationInterval(3), 0.51f, 1e-5f);
	// Puts back the value the first cases rely on, since a console variable outlives the test.
	Console("sk_ally_regen_time 0.2");
}

TEST_F(AllyTest, AStareLastsWhileThePlayerStaysCloseAndEndsBeyond128Units)
{
	CBasePlayer* player = ConnectPlayer(Vector(0, 0, 0));
	ASSERT_NE(player, nullptr);
	// The yaw of 180 turns the ally toward the player at the origin, 100 units away and so inside
	// the 128 unit limit.
	CAI_PlayerAlly* ally = Ally("ally", Vector(100, 0, 0), {{"angles", "0 180 0"}});
	RunTicks(20);
	ASSERT_TRUE(ally->HasCondition(COND_SEE_PLAYER));
	EXPECT_GT(ally->m_flTimePlayerStartStare, 0.0f) << "within 128 units, looked at and still";
	const float started = ally->m_flTimePlayerStartStare;
	RunSeconds(1.0f);
	// The start time must not be renewed while the stare lasts, or StareDuration would never grow.
	// After one more second it has to exceed 0.9.
	EXPECT_EQ(ally->m_flTimePlayerStartStare, started) << "the stare goes on from when it began";
	EXPECT_GT(ally->StareDuration(), 0.9f);

	player->SetAbsOrigin(Vector(-40, 0, 0));
	RunTicks(10);
	EXPECT_EQ(ally->StareDuration(), 0.0f) << "140 units away is too far";
}
