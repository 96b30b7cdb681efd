// The simple talker in a running level: how its idle chatter winds down, when
// it stares back at the player, greeting and idle timing shared between
// talkers, following on use, lines spoken by animation events, friends told of
// its death, and monologues that pause for their listener.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "platform/engine/random.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/ai_behaviors/speech/ai_responsesystem.h"
#include "server/animation/relationships.h"
#include "server/entity/entitylist.h"
#include "server/entry/entityfactory.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/npc_allies/npc_talker.h"
#include "server/npc_allies/npc_talker_test_util.h"
#include "server/ai_behaviors/speech/ai_speechfilter.h"
#include "shared/animation/studio_queries.h"

namespace
{
class CTalkerTestRules : public CResponseSystem
{
public:
	void Release() override {}
	const char* GetScriptFile() override { return "scripts/talker_test.txt"; }
};

const char* const kTalkerRules = R"(
response Hello { print "hello" }
response Idle { print "nice weather" }
response Stare { print "what are you looking at" }
response Betrayed { print "murderer" }
rule Hello { concept TLK_HELLO response Hello }
rule Idle { concept TLK_IDLE response Idle }
rule Stare { concept TLK_STARE response Stare }
rule Betrayed { concept TLK_BETRAYED response Betrayed }
response Mourn { print "they got him" }
rule Mourn { concept TLK_ALLY_KILLED response Mourn }
)";

CTalkerTestRules& TalkerRules()
{
	static CTalkerTestRules rules;
	static bool loaded = false;
	if (!loaded)
	{
		rules.LoadFromBuffer("scripts/talker_test.txt", kTalkerRules);
		loaded = true;
	}
	return rules;
}

// A talker on the sample body, allied to the player, that speaks from the rules above and notes the sentences
// its animation events ask for.
class CTestTalker : public CNPCSimpleTalker
{
public:
	QV_CLASS(CTestTalker, CNPCSimpleTalker);
	void Spawn() override
	{
		GiveSampleBody(this);
		SetHealth(100);
		m_flFieldOfView = 0.5f;
		InitializeNPC();
		SetUse(&CNPCSimpleTalker::FollowerUse);
	}
	int Classify() override { return 18; }
	IResponseSystem* GetResponseSystem() override { return &TalkerRules(); }
	int PlaySentence(const char* sentence, float delay, float volume, int soundLevel, CBaseEntity* listener) override
	{
		m_lastSentence = sentence ? sentence : "";
		return BaseClass::PlaySentence(sentence, delay, volume, soundLevel, listener);
	}
	std::string m_lastSentence;
};
QV_ENTITY_FACTORY(test_simple_talker, CTestTalker);

// Stands in for the engine's random stream for one scope: every integer comes from the pick, every float is the low
// end of its range.
class ScriptedRandom final : public IUniformRandomStream
{
public:
	explicit ScriptedRandom(std::function<int(int, int)> pick) : m_pick(std::move(pick)), m_previous(enginerandom)
	{
		enginerandom = this;
	}
	~ScriptedRandom() { enginerandom = m_previous; }
	ScriptedRandom(const ScriptedRandom&) = delete;
	ScriptedRandom& operator=(const ScriptedRandom&) = delete;
	void SetSeed(int) override {}
	float RandomFloat(float low, float) override { return low; }
	int RandomInt(int low, int high) override { return m_pick(low, high); }

private:
	std::function<int(int, int)> m_pick;
	IUniformRandomStream* m_previous;
};

class TalkerTest : public TalkerLevelTest
{
protected:
	static CTestTalker* Talker(const char* name, const Vector& origin)
	{
		return static_cast<CTestTalker*>(SpawnGenericNPC(name, origin, {}, "test_simple_talker"));
	}
	void PlacePlayer(const Vector& origin, float yaw) { Place(m_player, origin, yaw); }
	// A talker that may speak an idle line now: idle, seeing the player, out of any earlier hold.
	static void MakeReadyToChat(CNPCSimpleTalker* talker)
	{
		talker->SetState(NPC_STATE_IDLE);
		talker->SetCondition(COND_SEE_PLAYER);
		talker->m_flNextIdleSpeechTime = 0.0f;
	}
	// How often the sentence went out since the sound log was cleared.
	static int SentenceCount(const char* name)
	{
		const std::string tail = " " + std::to_string(SentenceIdFromName(name));
		int count = 0;
		for (const std::string& line : TestHost().EngineSound().m_log)
			count += line.rfind("sentence ", 0) == 0 && line.size() > tail.size() &&
					 line.compare(line.size() - tail.size(), tail.size(), tail) == 0;
		return count;
	}
};

TEST(TalkerIdleChance, TheSpanGrowsWithEachLineAndFollowsTheFilter)
{
	const struct
	{
		int count;
		float modifier;
		int span; // -1: never
	} cases[] = {
		{0, 1.0f, 0},	   // no idle line yet: always
		{5 * 2, 1.0f, 10}, // after five lines the schedule's chance is 1/11
		{5 * 20, 1.0f, 100}, // and the walking attempt's 1/101
		{10, 0.5f, 20},	   // half the chatter doubles n
		{10, 2.0f, 5},
		{3, 0.7f, 4}, // 4.28 rounds down
		{10, 0.0f, -1},
		{0, 0.0f, -1}, // a silenced talker never chats, even fresh
	};
	for (const auto& c : cases)
		EXPECT_EQ(CNPCSimpleTalker::IdleChanceSpan(c.count, c.modifier), c.span) << c.count << " x " << c.modifier;
	for (int i = 0; i < 20; ++i)
	{
		EXPECT_TRUE(CNPCSimpleTalker::RollIdleChance(0, 1.0f));
		EXPECT_FALSE(CNPCSimpleTalker::RollIdleChance(0, 0.0f));
	}
}

TEST_F(TalkerTest, AFreshTalkerAlwaysChatsAndAFilterAtZeroSilencesLinesAndStares)
{
	CTestTalker* talker = Talker("chatty", Vector(100, 0, 0));
	RunTicks(1);
	MakeReadyToChat(talker);
	ASSERT_EQ(talker->m_nSpeak, 0);
	for (int i = 0; i < 10; ++i)
		EXPECT_EQ(talker->SelectNonCombatSpeech(), CNPCSimpleTalker::SCHED_TALKER_IDLE_SPEAK);

	auto* filter = static_cast<CAI_SpeechFilter*>(CreateEntityByName("ai_speechfilter"));
	filter->m_flIdleModifier = 0.0f;
	talker->SetSpeechFilter(filter);
	EXPECT_EQ(talker->SelectNonCombatSpeech(), SCHED_NONE);
	talker->m_hTalkTarget = nullptr;
	talker->SpeakStare();
	EXPECT_FALSE(talker->GetExpresser()->HasSpokenConcept("TLK_STARE"));
	EXPECT_EQ(talker->m_hTalkTarget.Get(), nullptr);
}

TEST_F(TalkerTest, APlayerLookingAtItWithinArmsLengthIsStaredAtFartherOnlyWatched)
{
	CTestTalker* talker = Talker("watcher", Vector(0, 0, 0));
	RunTicks(1);
	talker->m_nSpeak = 5;
	// The idle-line roll never comes up; the one-in-seven look at the player always does.
	ScriptedRandom random([](int low, int high) { return high == 6 ? low : high; });
	const struct
	{
		float distance;
		float yaw; // the player's; 180 looks back at the talker
		int schedule;
	} cases[] = {
		{127, 180, CNPCSimpleTalker::SCHED_TALKER_IDLE_WATCH_CLIENT_STARE},
		{128, 180, CNPCSimpleTalker::SCHED_TALKER_IDLE_WATCH_CLIENT},
		{60, 0, CNPCSimpleTalker::SCHED_TALKER_IDLE_WATCH_CLIENT},	   // close but looking away
		{60, 135, CNPCSimpleTalker::SCHED_TALKER_IDLE_WATCH_CLIENT_STARE}, // 45 degrees off: cosine 0.71
		{60, 90, CNPCSimpleTalker::SCHED_TALKER_IDLE_WATCH_CLIENT},	   // looking across: cosine 0
	};
	for (const auto& c : cases)
	{
		PlacePlayer(Vector(c.distance, 0, 0), c.yaw);
		MakeReadyToChat(talker);
		EXPECT_EQ(talker->SelectNonCombatSpeech(), c.schedule) << c.distance << " units, yaw " << c.yaw;
	}
}

TEST_F(TalkerTest, OneTalkersIdleLineHoldsEveryTalkerAndAWitnessedGreetingCounts)
{
	TestHost().EngineTrace().AddWorldBox(Vector(-100, 150, 0), Vector(300, 170, 200), 1);
	CTestTalker* first = Talker("first", Vector(100, 0, 0));
	CTestTalker* second = Talker("second", Vector(100, 80, 0));
	CTestTalker* hidden = Talker("hidden", Vector(100, 300, 0)); // behind the wall
	RunTicks(1);
	PlacePlayer(Vector(0, 0, 0), 0);

	// A spoken idle line puts every talker's next one 10 to 20 seconds ahead, and counts.
	for (CTestTalker* talker : {first, second, hidden})
		MakeReadyToChat(talker);
	first->GetExpresser()->RecordSpokenConcept("TLK_HELLO", nullptr, false);
	ASSERT_TRUE(first->SpeakIdle());
	EXPECT_EQ(first->m_nSpeak, 1);
	EXPECT_TRUE(first->GetExpresser()->HasSpokenConcept("TLK_IDLE"));
	for (CTestTalker* talker : {first, second, hidden})
	{
		EXPECT_GE(talker->m_flNextIdleSpeechTime, Now() + 10.0f) << talker->GetDebugName();
		EXPECT_LE(talker->m_flNextIdleSpeechTime, Now() + 20.0f) << talker->GetDebugName();
		EXPECT_FLOAT_EQ(talker->m_flNextIdleSpeechTime, first->m_flNextIdleSpeechTime);
	}
	EXPECT_FALSE(second->IsIdleSpeechPermitted());

	// A greeting: the talker that saw it never greets for itself, the one behind the wall still may.
	CTestTalker* greeter = Talker("greeter", Vector(100, -80, 0));
	RunTicks(1);
	greeter->SayHello(m_player);
	EXPECT_TRUE(greeter->GetExpresser()->HasSpokenConcept("TLK_HELLO"));
	EXPECT_TRUE(second->GetExpresser()->HasSpokenConcept("TLK_HELLO"));
	EXPECT_FALSE(hidden->GetExpresser()->HasSpokenConcept("TLK_HELLO"));
	EXPECT_EQ(greeter->m_hTalkTarget.Get(), m_player);
}

TEST_F(TalkerTest, UseTogglesFollowingAndAProvokedTalkerRefuses)
{
	CTestTalker* talker = Talker("buddy", Vector(100, 0, 0));
	RunTicks(1);
	talker->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
	EXPECT_EQ(talker->FollowBehavior().GetFollowedEntity(), m_player);
	EXPECT_EQ(talker->GetRunningBehavior(), &talker->FollowBehavior());
	talker->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
	EXPECT_EQ(talker->FollowBehavior().GetFollowedEntity(), nullptr);
	EXPECT_EQ(talker->GetRunningBehavior(), nullptr);

	// Only a player's use counts, and none while a scripted sentence holds the talker.
	talker->Use(talker, talker, USEMODE_TOGGLE, 0.0f);
	talker->m_useTime = Now() + 2.0f;
	talker->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
	EXPECT_FALSE(talker->IsFollowing());
	talker->m_useTime = 0.0f;

	talker->Remember(bits_MEMORY_PROVOKED);
	qv::LogCapture log;
	talker->Use(m_player, m_player, USEMODE_TOGGLE, 0.0f);
	EXPECT_TRUE(log.Contains("I'm not following you, you evil person!\n"));
	EXPECT_FALSE(talker->IsFollowing());
}

TEST_F(TalkerTest, AnimationEventLinesAlwaysOrOneTimeInFour)
{
	CTestTalker* talker = Talker("mumbler", Vector(100, 0, 0));
	RunTicks(1);
	const struct
	{
		int event;
		int roll; // the 0..99 roll
		bool spoken;
	} cases[] = {{1005, 0, true}, {1009, 74, false}, {1009, 75, true}, {1009, 99, true}, {1009, 0, false}};
	for (const auto& c : cases)
	{
		ScriptedRandom random([&](int low, int high) { return high == 99 ? c.roll : low; });
		talker->m_lastSentence.clear();
		animevent_t event;
		event.event = c.event;
		std::snprintf(event.options, sizeof(event.options), "FACE_");
		talker->HandleAnimEvent(&event);
		EXPECT_EQ(talker->m_lastSentence == "FACE_", c.spoken) << c.event << " rolled " << c.roll;
	}
}

TEST_F(TalkerTest, KilledByThePlayerItsFriendsFeelBetrayedAndStopFollowingHim)
{
	const char* saved = CNPCSimpleTalker::s_FriendClasses[3];
	CNPCSimpleTalker::s_FriendClasses[3] = "test_simple_talker";
	CTestTalker* victim = Talker("victim", Vector(100, 0, 0));
	CTestTalker* friendly = Talker("friend", Vector(100, 100, 0));
	RunTicks(1);
	friendly->StartFollowing(m_player);
	friendly->SetTarget(m_player);
	MakeReadyToChat(friendly);
	ASSERT_TRUE(friendly->IsFollowing());

	CTakeDamageInfo info(m_player, m_player, 500.0f, 0x2);
	victim->TakeDamage(info);
	CNPCSimpleTalker::s_FriendClasses[3] = saved;
	EXPECT_NE(victim->GetLifeState(), 0);
	EXPECT_TRUE(friendly->GetExpresser()->HasSpokenConcept("TLK_BETRAYED"));
	EXPECT_FALSE(friendly->IsFollowing());
}

// Killed by an enemy it hates, a talker is mourned by its friends even right after another ally mourned
// someone: only the friend's own readiness for the line counts, not the allies' shared timer.
TEST_F(TalkerTest, KilledByAHatedEnemyItsFriendsMournItEvenRightAfterAnotherAllyDid)
{
	const char* saved = CNPCSimpleTalker::s_FriendClasses[3];
	CNPCSimpleTalker::s_FriendClasses[3] = "test_simple_talker";
	CTestTalker* victim = Talker("victim", Vector(100, 0, 0));
	CTestTalker* friendly = Talker("friend", Vector(100, 100, 0));
	CTestTalker* mourner = Talker("mourner", Vector(-100, 0, 0));
	CAI_BaseNPC* enemy = SpawnGenericNPC("enemy", Vector(400, 0, 0));
	RunTicks(1);
	ASSERT_TRUE(mourner->GetExpresser()->Speak("TLK_ALLY_KILLED"));
	ASSERT_FALSE(AcquireAllySpeechManager()->IsConceptReady("TLK_ALLY_KILLED")) << "the shared timer runs";
	ASSERT_FALSE(friendly->GetExpresser()->HasSpokenConcept("TLK_ALLY_KILLED"));

	victim->AddEntityRelationship(enemy, D_HT, 99);
	CTakeDamageInfo info(enemy, enemy, 500.0f, 0x2);
	victim->TakeDamage(info);
	CNPCSimpleTalker::s_FriendClasses[3] = saved;
	EXPECT_NE(victim->GetLifeState(), 0);
	EXPECT_TRUE(friendly->GetExpresser()->HasSpokenConcept("TLK_ALLY_KILLED"));
}

TEST_F(TalkerTest, AMonologuePlaysItsLinesWaitsForItsListenerAndRepeatsTheCutLine)
{
	CTestTalker* talker = Talker("storyteller", Vector(0, 0, 0));
	PlacePlayer(Vector(120, 0, 0), 180);
	RunTicks(1);
	TestHost().EngineSound().m_log.clear();
	EXPECT_EQ(talker->PlaySentence("~SKARNETH_TALE", 0.0f, 1.0f, 80, m_player), -1) << "nothing plays at once";
	CNPCSimpleTalkerExpresser* expresser = talker->GetTalkerExpresser();
	ASSERT_TRUE(expresser->HasMonolog());
	EXPECT_STREQ(expresser->MonologStem(), "@SKARNETH_TALE");

	ASSERT_TRUE(RunUntil([&] { return SentenceCount("!SKARNETH_TALE0") == 1; }, 2.0f));
	ASSERT_TRUE(RunUntil([&] { return SentenceCount("!SKARNETH_TALE1") == 1; }, 5.0f));

	// The listener walks off while line 1 plays: the monologue waits.
	PlacePlayer(Vector(400, 0, 0), 180);
	ASSERT_TRUE(RunUntil([&] { return expresser->IsMonologSuspended(); }, 1.0f));
	RunTicks(static_cast<int>(5.0f / g_engineGlobals->interval_per_tick));
	EXPECT_TRUE(expresser->IsMonologSuspended()) << "nobody to speak to 400 units away";
	EXPECT_EQ(SentenceCount("!SKARNETH_TALE2"), 0);

	// Back within 256 and seen: line 1 again, then line 2, and the missing line 3 ends it.
	PlacePlayer(Vector(200, 0, 0), 180);
	ASSERT_TRUE(RunUntil([&] { return SentenceCount("!SKARNETH_TALE1") == 2; }, 5.0f));
	ASSERT_TRUE(RunUntil([&] { return SentenceCount("!SKARNETH_TALE2") == 1; }, 5.0f));
	EXPECT_TRUE(RunUntil([&] { return !expresser->HasMonolog(); }, 5.0f));
	EXPECT_EQ(SentenceCount("!SKARNETH_TALE0"), 1);
	EXPECT_EQ(SentenceCount("!SKARNETH_TALE1"), 2);
}

TEST_F(TalkerTest, AMonologueStemIsCutToItsBufferAndNeedsAListener)
{
	CTestTalker* talker = Talker("teller", Vector(0, 0, 0));
	RunTicks(1);
	CNPCSimpleTalkerExpresser* expresser = talker->GetTalkerExpresser();
	expresser->BeginMonolog("~ABCDEFGHIJKLMNOPQRSTUVWXYZ", m_player);
	EXPECT_STREQ(expresser->MonologStem(), "@ABCDEFGHIJKLMN");
	EXPECT_EQ(expresser->MonologIndex(), 0);

	// A stem that fills the buffer leaves no room for the line number: the monologue ends rather than say the
	// line the cut name happens to match over and over.
	TestHost().EngineSound().m_log.clear();
	expresser->BeginMonolog("~SKARNETH_TALE0XYZ", m_player);
	ASSERT_STREQ(expresser->MonologStem(), "@SKARNETH_TALE0");
	expresser->UpdateMonolog();
	EXPECT_FALSE(expresser->HasMonolog());
	EXPECT_EQ(SentenceCount("!SKARNETH_TALE0"), 0);

	qv::LogCapture log;
	talker->PlaySentence("~SKARNETH_TALE", 0.0f, 1.0f, 80, nullptr);
	EXPECT_TRUE(log.Contains("NULL Listener in BeginMonolog()!\n"));
	EXPECT_FALSE(expresser->HasMonolog());
	EXPECT_STREQ(expresser->MonologStem(), "");
}

TEST_F(TalkerTest, AMonologueSurvivesSaveAndRestore)
{
	CTestTalker* talker = Talker("keeper", Vector(0, 0, 0));
	RunTicks(1);
	talker->m_nSpeak = 7;
	talker->GetTalkerExpresser()->BeginMonolog("~SKARNETH_TALE", m_player);
	talker->GetTalkerExpresser()->SuspendMonolog();
	ASSERT_NO_FATAL_FAILURE(SaveAndReloadLevel());
	auto* restored = dynamic_cast<CTestTalker*>(gEntList.FindEntityByName(nullptr, "keeper"));
	ASSERT_NE(restored, nullptr);
	CNPCSimpleTalkerExpresser* expresser = restored->GetTalkerExpresser();
	EXPECT_STREQ(expresser->MonologStem(), "@SKARNETH_TALE");
	EXPECT_EQ(expresser->MonologIndex(), 0);
	EXPECT_TRUE(expresser->IsMonologSuspended());
	ASSERT_NE(expresser->MonologListener(), nullptr);
	EXPECT_TRUE(expresser->MonologListener()->IsPlayer());
	EXPECT_EQ(restored->m_nSpeak, 7);
}
} // namespace
