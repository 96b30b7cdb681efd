// Actors that speak: the expresser's choice of line, its timers and history,
// the facts it speaks with, and "DispatchResponse" reaching it.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/host/host_console.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_baseactor.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/speech/ai_responsesystem.h"
#include "server/entry/entityfactory.h"
#include "server/entity/entitylist.h"
#include "server/entry/gamestringpool.h"

namespace
{
// The rules come from kRules in memory, so a change to the shipped scripts cannot alter what these
// tests expect of their own concepts.
class CSpeechTestRules : public CResponseSystem
{
public:
	// The one instance is a function static in TestRules, so a release must not delete it.
	void Release() override {}
	const char* GetScriptFile() override { return "scripts/speech_test.txt"; }
};

// Lines of every kind, each rule on a concept of its own.
const char* const kRules = R"(
response Hello
{
	print "hello there"
}
response Once speakonce
{
	print "only once"
}
response Later respeakdelay 10
{
	print "again later"
}
response Never odds 0
{
	print "never said"
}
response Scene
{
	scene "scenes/nothing.vcd"
}
response Greet
{
	speak "Clerk.Greeting" noscene
}
rule Hello
{
	concept TLK_HELLO
	response Hello
}
rule Once
{
	concept TLK_ONCE
	response Once
}
rule Later
{
	concept TLK_LATER
	response Later
}
rule Never
{
	concept TLK_NEVER
	response Never
}
rule Scene
{
	concept TLK_SCENE
	response Scene
}
rule Greet
{
	concept TLK_GREET
	response Greet
}
rule Mood
{
	concept TLK_MOOD
	mood happy required
	response Hello
}
)";

// One system serves every CTestActor that keeps m_bOwnRules, for as long as the process runs;
// whatever state it gathers therefore outlasts a single test. The text is parsed on the first call
// only, since loading it again would feed the same rules in twice.
CSpeechTestRules& TestRules()
{
	static CSpeechTestRules rules;
	static bool loaded = false;
	if (!loaded)
	{
		rules.LoadFromBuffer("scripts/speech_test.txt", kRules);
		loaded = true;
	}
	return rules;
}

// An actor with two switches, for whose rules it speaks by and whether it takes part in the talk
// semaphore, and a copy of the facts it last spoke with. Both switches start on; a test turns one
// off before the call it cares about.
class CTestActor : public CAI_BaseActor
{
public:
	QV_CLASS(CTestActor, CAI_BaseActor);
	void Spawn() override
	{
		GiveSampleBody(this);
		SetHealth(100);
		InitializeNPC();
	}
	int Classify() override { return 0; }
	IResponseSystem* GetResponseSystem() override { return m_bOwnRules ? &TestRules() : BaseClass::GetResponseSystem(); }
	// The base adds the NPC's own facts first, so the copy holds them beside the concept and
	// modifiers already in the set. Each call overwrites the copy: after two Speak calls it shows
	// the second.
	void AppendResponseCriteria(AI_CriteriaSet& set) override
	{
		BaseClass::AppendResponseCriteria(set);
		m_lastCriteria = set;
	}
	bool UsesTalkSemaphore() override { return m_bUsesSemaphore; }

	bool m_bOwnRules = true;
	bool m_bUsesSemaphore = true;
	AI_CriteriaSet m_lastCriteria;
};
QV_ENTITY_FACTORY(test_speech_actor, CTestActor);

class SpeechTest : public EntityLevelTest
{
protected:
	// The box is a floor with its top at z 0, level with the actor's origin. The two semaphores
	// are globals, so a hold left by an earlier test would still count here unless released.
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		actor = static_cast<CTestActor*>(SpawnGenericNPC("talker", Vector(0, 0, 0), {}, "test_speech_actor"));
		g_FriendlyTalkSemaphore.Release();
		g_HostileTalkSemaphore.Release();
		RunTicks(2);
	}
	float Now() const { return g_engineGlobals->curtime; }
	// Rounds up to whole ticks, so at least the asked time passes and less than one tick more.
	// With ticks of 0.015 s, 2.9 s becomes 194 ticks, or 2.91 s; checks around a deadline leave
	// room for that.
	void RunSeconds(float seconds)
	{
		RunTicks(static_cast<int>(std::ceil(seconds / g_engineGlobals->interval_per_tick)));
	}
	CAI_Expresser& Expresser() { return *actor->GetExpresser(); }

	CTestActor* actor = nullptr;
};
} // namespace

TEST_F(SpeechTest, ALineOfNoLengthHoldsTheFloorThreeSecondsFromTheAcceptingTick)
{
	// "TLK_HELLO" answers with a print line, which plays only at a developer level above 0;
	// without this the Speak below would be refused.
	DeveloperLevel developer(1);
	qv::LogCapture quiet;
	ASSERT_TRUE(actor->Speak("TLK_HELLO"));
	const float spokenAt = Now();
	EXPECT_EQ(Expresser().GetLastTimeAcceptedSpeak(), spokenAt);
	EXPECT_TRUE(Expresser().IsSpeaking());
	EXPECT_FALSE(Expresser().CanSpeakNow()) << "not again in the tick that accepted a line";

	// A print line notes no speaking of its own: the floor is held by NoteSpeaking alone.
	Expresser().NoteSpeaking(0.0f, 0.0f);
	// A length of 0 is treated differently by the two timers: the expresser falls back to 3 s,
	// while the semaphore is released at the very time given.
	EXPECT_FLOAT_EQ(Expresser().GetStopTalkTime(), spokenAt + 3.0f);
	// The side is asked of the actor rather than assumed, so the test holds whichever side its
	// class falls on.
	AI_TalkSemaphore& own = actor->IsPlayerAlly() ? g_FriendlyTalkSemaphore : g_HostileTalkSemaphore;
	AI_TalkSemaphore& otherSide = actor->IsPlayerAlly() ? g_HostileTalkSemaphore : g_FriendlyTalkSemaphore;
	EXPECT_FLOAT_EQ(own.m_flReleaseTime, spokenAt) << "held for 0 s";
	EXPECT_EQ(own.m_hOwner.Get(), actor);
	EXPECT_EQ(otherSide.m_hOwner.Get(), nullptr) << "only the talker's side is held";

	// The two runs straddle the deadline: 2.9 s is just inside the 3 s, and 2.9 + 0.2 = 3.1 s is
	// just past it.
	RunSeconds(2.9f);
	EXPECT_TRUE(Expresser().IsSpeaking());
	EXPECT_FALSE(Expresser().CanSpeakNow());
	RunSeconds(0.2f);
	EXPECT_FALSE(Expresser().IsSpeaking());
	EXPECT_TRUE(Expresser().CanSpeakNow());
	// The block is a timer of its own: IsSpeaking has just turned false, yet CanSpeakNow must
	// still refuse.
	Expresser().BlockSpeechUntil(Now() + 1.0f);
	EXPECT_FALSE(Expresser().CanSpeakNow()) << "blocked speech waits too";
}

TEST_F(SpeechTest, ASoundLineWithoutASceneHoldsTheFloorForTheLengthOfItsWave)
{
	// "Clerk.Greeting" plays a wave the sound scripts give 1.5 s.
	qv::LogCapture quiet;
	ASSERT_TRUE(actor->Speak("TLK_GREET"));
	const float spokenAt = Now();
	EXPECT_FLOAT_EQ(Expresser().GetStopTalkTime(), spokenAt + 1.5f);
	AI_TalkSemaphore& own = actor->IsPlayerAlly() ? g_FriendlyTalkSemaphore : g_HostileTalkSemaphore;
	EXPECT_FLOAT_EQ(own.m_flReleaseTime, spokenAt + 1.5f);
	// At 1.4 s the 1.5 s wave is still playing and at 1.6 s it is over, a moment at which the 3 s
	// fallback would still hold the floor.
	RunSeconds(1.4f);
	EXPECT_TRUE(Expresser().IsSpeaking());
	RunSeconds(0.2f);
	EXPECT_FALSE(Expresser().IsSpeaking()) << "done when the wave is, not 3 s later";
}

TEST_F(SpeechTest, SemaphoresBelongToASideAndFreeForTheirOwner)
{
	Expresser().NoteSpeaking(2.0f, 0.0f);
	EXPECT_TRUE(Expresser().IsTalkSemaphoreFree(actor)) << "the owner may go on";
	AI_TalkSemaphore& own = actor->IsPlayerAlly() ? g_FriendlyTalkSemaphore : g_HostileTalkSemaphore;
	AI_TalkSemaphore& otherSide = actor->IsPlayerAlly() ? g_HostileTalkSemaphore : g_FriendlyTalkSemaphore;
	CAI_BaseNPC* other = SpawnGenericNPC("other", Vector(200, 0, 0));
	EXPECT_FALSE(own.IsFree(other));
	EXPECT_TRUE(otherSide.IsFree(other));
	// No Release here: the hold runs out by time alone, 0.1 s after its 2 s.
	RunSeconds(2.1f);
	EXPECT_TRUE(own.IsFree(other));

	actor->m_bUsesSemaphore = false;
	// The owner from the first NoteSpeaking has to be cleared first, or the null check below could
	// not tell an untouched semaphore from a newly taken one.
	own.Release();
	Expresser().NoteSpeaking(2.0f, 0.0f);
	EXPECT_EQ(own.m_hOwner.Get(), nullptr) << "a talker without the semaphore leaves it alone";
	EXPECT_TRUE(Expresser().IsTalkSemaphoreFree(actor));
}

// A sentence holds the floor (and its side's semaphore) for the length the engine
// gives it plus the delay; one the engine knows no length of gets NoteSpeaking's 3 s.
TEST_F(SpeechTest, ASentenceHoldsTheFloorForItsLengthFromTheEngine)
{
	struct
	{
		const char* name;
		float delay;
		bool plays;
		float stopAfter; // seconds from now
	} cases[] = {
		{"!FACE_0", 0.0f, true, 2.0f},		  // 2 s in the sentence list
		{"!FACE_0", 0.5f, true, 2.5f},		  // and the delay on top
		{"COMBINE_ALERT", 0.0f, true, 1.0f}, // a group's one line of 1 s
		{"!FACE_1", 0.0f, true, 3.0f},		  // no length given
		{"!NO_SUCH_LINE", 0.0f, false, 0.0f}, // nothing played, nothing noted
	};
	AI_TalkSemaphore& own = actor->IsPlayerAlly() ? g_FriendlyTalkSemaphore : g_HostileTalkSemaphore;
	qv::LogCapture quiet;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(std::string(c.name) + " after " + std::to_string(c.delay));
		// Longer than the longest hold in the table, 3 s, so no case starts while the one before
		// it still has the floor.
		RunSeconds(4.0f); // the last line is over
		own.Release();
		// Read after the wait and just before the call, so that the case that plays nothing can
		// show the stop time did not move.
		const float before = Expresser().GetStopTalkTime();
		const int index = Expresser().SpeakRawSentence(c.name, c.delay, 1.0f, 75);
		EXPECT_EQ(index >= 0, c.plays);
		if (!c.plays)
		{
			EXPECT_FLOAT_EQ(Expresser().GetStopTalkTime(), before);
			continue;
		}
		EXPECT_FLOAT_EQ(Expresser().GetStopTalkTime(), Now() + c.stopAfter);
		// The 3 s fallback belongs to the expresser's own timer; as with the line of no length,
		// the semaphore is not expected to share it, so it is left out of the comparison.
		if (c.stopAfter != 3.0f)
		{
			EXPECT_FLOAT_EQ(own.m_flReleaseTime, Now() + c.stopAfter) << "the semaphore for the same time";
		}
	}
}

TEST_F(SpeechTest, SpeakOnceRespeakDelayAndOdds)
{
	DeveloperLevel developer(1);
	qv::LogCapture quiet;
	struct Case
	{
		const char* concept;
		bool speaks;
	};
	// Three ways to stay silent: odds of 0, a scene that plays nothing, and a concept no rule
	// names.
	const Case cases[] = {{"TLK_HELLO", true}, {"TLK_NEVER", false}, {"TLK_SCENE", false}, {"TLK_NOBODY", false}};
	for (const Case& c : cases)
		EXPECT_EQ(actor->Speak(c.concept), c.speaks) << c.concept;
	EXPECT_FALSE(Expresser().HasSpokenConcept("TLK_SCENE")) << "a scene that plays nothing is not recorded";

	// Accepted in the same tick as "TLK_HELLO", although CanSpeakNow is false in a tick that
	// accepted a line: the test counts on Speak not asking it.
	ASSERT_TRUE(actor->Speak("TLK_ONCE"));
	EXPECT_FALSE(Expresser().CanSpeakConceptAgain("TLK_ONCE"));
	RunSeconds(60.0f);
	EXPECT_FALSE(Expresser().CanSpeakConceptAgain("tlk_once")) << "never again, by any case";

	ASSERT_TRUE(actor->Speak("TLK_LATER"));
	const float spokenAt = Expresser().TimeConceptSpoken("TLK_LATER");
	EXPECT_EQ(spokenAt, Now());
	// 9.9 s falls short of the 10 s respeak delay and 10.1 s is past it.
	RunSeconds(9.9f);
	EXPECT_FALSE(Expresser().CanSpeakConceptAgain("TLK_LATER"));
	RunSeconds(0.2f);
	EXPECT_TRUE(Expresser().CanSpeakConceptAgain("TLK_LATER"));
	EXPECT_TRUE(Expresser().CanSpeakConceptAgain("TLK_NEVER_SPOKEN"));
	Expresser().ForgetSpokenConcept("TLK_LATER");
	// -1 is the answer for a concept with no history, so a forgotten concept looks the same as one
	// never spoken.
	EXPECT_EQ(Expresser().TimeConceptSpoken("TLK_LATER"), -1.0f);
}

TEST_F(SpeechTest, PrintLinesPlayOnlyInDeveloperMode)
{
	DeveloperLevel developer(0);
	// A refused line must leave no trace: neither the concept's history nor the time of the last
	// accepted line may change.
	EXPECT_FALSE(actor->Speak("TLK_HELLO"));
	EXPECT_FALSE(Expresser().HasSpokenConcept("TLK_HELLO"));
	EXPECT_NE(Expresser().GetLastTimeAcceptedSpeak(), Now());
}

TEST_F(SpeechTest, CriteriaWeighTheConceptAndModifiersOverTheNPCsOwnFacts)
{
	DeveloperLevel developer(1);
	qv::LogCapture quiet;
	// The Mood rule requires "happy", so this call finds no rule. The second call replaces the
	// stored facts, and those are what the table below checks.
	EXPECT_FALSE(actor->Speak("TLK_MOOD", "mood:sad,volume:loud"));
	EXPECT_TRUE(actor->Speak("TLK_MOOD", "mood:happy,broken,volume:loud"));

	const AI_CriteriaSet& set = actor->m_lastCriteria;
	struct Case
	{
		const char* name;
		const char* value;
		float weight;
	};
	// The concept and the modifiers weigh 5, and the facts the NPC adds about itself weigh 1.
	const Case cases[] = {
		{"concept", "TLK_MOOD", 5.0f},		   {"mood", "happy", 5.0f},
		{"classname", "test_speech_actor", 1.0f}, {"name", "talker", 1.0f},
		{"npcstate", "[NPCState::Idle]", 1.0f},   {"timesincecombat", "999999.0", 1.0f},
		{"weapon", "none", 1.0f},				   {"seeplayer", "0", 1.0f},
		{"distancetoplayer", "16384", 1.0f},
	};
	for (const Case& c : cases)
	{
		const int index = set.IndexOfCriterion(c.name);
		// The assert stops the test on a missing name, before -1 could be used as an index.
		ASSERT_GE(index, 0) << c.name;
		EXPECT_STREQ(set.ValueAt(index), c.value) << c.name;
		EXPECT_EQ(set.WeightAt(index), c.weight) << c.name;
	}
	// A piece without a colon runs into the next pair's key, as the pairs are cut at the first colon.
	EXPECT_EQ(set.IndexOfCriterion("volume"), -1);
	EXPECT_STREQ(set.ValueAt(set.IndexOfCriterion("broken,volume")), "loud");
}

TEST_F(SpeechTest, DispatchResponseSpeaksThroughTheExpresser)
{
	DeveloperLevel developer(1);
	qv::LogCapture log;
	variant_t value;
	// The input takes the concept as a pooled string, the form in which map inputs carry text, and
	// must end in the same history and timer as a direct Speak.
	value.SetString(AllocPooledString("TLK_HELLO"));
	actor->AcceptInput("DispatchResponse", nullptr, nullptr, value, 0);
	EXPECT_TRUE(Expresser().HasSpokenConcept("TLK_HELLO"));
	EXPECT_EQ(Expresser().GetLastTimeAcceptedSpeak(), Now());
}

TEST_F(SpeechTest, TheHistoryAndTimersSurviveASavedGame)
{
	DeveloperLevel developer(1);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(actor->Speak("TLK_ONCE"));
	}
	// Far longer than the reload takes, so the refusal at the end comes from the restored block;
	// the print line itself holds no floor.
	Expresser().BlockSpeechUntil(Now() + 30.0f);
	const float spokenAt = Expresser().TimeConceptSpoken("TLK_ONCE");
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The level's entities are made anew, so the actor pointer from SetUp must not be used after
	// the reload; the name finds the new one.
	auto* restored = static_cast<CTestActor*>(gEntList.FindEntityByName(nullptr, "talker"));
	ASSERT_NE(restored, nullptr);
	CAI_Expresser& expresser = *restored->GetExpresser();
	EXPECT_NEAR(expresser.TimeConceptSpoken("TLK_ONCE"), spokenAt, 0.002f);
	EXPECT_FALSE(expresser.CanSpeakConceptAgain("TLK_ONCE")) << "the response came back with its speak-once";
	EXPECT_FALSE(expresser.CanSpeakNow());
}

TEST_F(SpeechTest, TheGameRulesLoadReloadAndKeepTheirUseStateInASavedGame)
{
	CResponseSystem* rules = DefaultResponseSystem();
	// The count covers all the shipped rule files together: adding or removing a rule there means
	// changing both numbers in this test.
	ASSERT_EQ(rules->NumRules(), 47) << "response_rules.txt and the office, allies, Skarneth and citizen files";
	{
		qv::LogCapture quiet;
		HostConsole().AddText("ai_reloadresponsesystems\n");
		// AddText only queues the command; it runs at Execute.
		HostConsole().Execute();
	}
	EXPECT_EQ(rules->NumRules(), 47) << "read again, not added twice";

	DeveloperLevel developer(1);
	// From here the actor speaks by the base class's system, the one whose groups are read below.
	actor->m_bOwnRules = false;
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(actor->Speak("TLK_HELLO"));
	}
	// The calm rule outscores the plain one even for another speaker: its greetings answered.
	const int hello = rules->FindGroup("ClerkHello");
	ASSERT_GE(hello, 0);
	// A line counts as used when its own count has caught up with its group's. The values are
	// joined, so two used lines would give a text that matches neither greeting and fail the
	// check.
	auto usedLines = [&]() {
		std::string used;
		for (const auto& line : rules->GroupAt(hello).m_Responses)
			if (line.depletioncount == rules->GroupAt(hello).m_nDepletionCount)
				used += line.value;
		return used;
	};
	const std::string spoken = usedLines();
	EXPECT_TRUE(spoken == "Good morning." || spoken == "Coffee's fresh.") << spoken;

	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	// The lambda looks the group up again by the index found before the reload, so the order of
	// the groups must also survive it.
	EXPECT_EQ(usedLines(), spoken) << "the saved game keeps the line used";
}

TEST_F(SpeechTest, InstancedSystemsOpenOnlyRelativeScriptsInsideTheGame)
{
	// A path that climbs out of the game folder and an absolute one must both give null.
	EXPECT_EQ(GetInstancedResponseSystem("../outside.txt"), nullptr);
	EXPECT_EQ(GetInstancedResponseSystem("/etc/passwd"), nullptr);
	qv::LogCapture quiet;
	CResponseSystem* system = GetInstancedResponseSystem("scripts/talker/office.txt");
	ASSERT_NE(system, nullptr);
	// Rules that name unknown criteria are dropped, while the response groups in the same file are
	// kept: hence no rules but two groups.
	EXPECT_EQ(system->NumRules(), 0) << "the office file alone names criteria it does not define";
	EXPECT_EQ(system->NumGroups(), 2);
	EXPECT_EQ(GetInstancedResponseSystem("SCRIPTS/talker/office.txt"), system) << "one system per file, by any case";
}
