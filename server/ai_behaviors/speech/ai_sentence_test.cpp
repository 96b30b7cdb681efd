// An NPC's shouted sentences: who may speak, the sound priority, and the one
// sentence held back for later ticks.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/host_services.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_behaviors/speech/ai_sentence.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"

namespace
{
// A minimal NPC with the two static functions that CAI_Sentence calls for its volume and sound
// level.
class CSentenceTestNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CSentenceTestNPC, CAI_BaseNPC);
	static float SentenceVolume() { return 0.7f; }
	static int SentenceSoundLevel() { return 80; }
	void Spawn() override
	{
		GiveSampleBody(this);
		SetHealth(100);
		InitializeNPC();
	}
	int Classify() override { return 0; }
	CAI_Sentence<CSentenceTestNPC> m_sentences{this};
};
QV_ENTITY_FACTORY(test_sentence_npc, CSentenceTestNPC);

class SentenceTest : public EntityLevelTest
{
protected:
	void SetUp() override
	{
		EntityLevelTest::SetUp();
		// A floor whose top lies at z = 0, the height at which the NPC is spawned.
		TestHost().EngineTrace().AddWorldBox(Vector(-1024, -1024, -16), Vector(1024, 1024, 0), 1);
		npc = static_cast<CSentenceTestNPC*>(SpawnGenericNPC("shouter", Vector(0, 0, 0), {}, "test_sentence_npc"));
		RunTicks(1);
		// Cleared after the spawn and first tick, so the tests count only sounds they cause
		// themselves.
		TestHost().EngineSound().m_log.clear();
	}
	static int SentencesPlayed()
	{
		int count = 0;
		// rfind with position 0 matches only at the start of the line, and the comparison adds 1
		// or 0.
		for (const std::string& line : TestHost().EngineSound().m_log)
			count += line.rfind("sentence ", 0) == 0;
		return count;
	}
	CSentenceTestNPC* npc = nullptr;
};
} // namespace

TEST_F(SentenceTest, GaggedAndSquadlessNPCsSpeakOnlyWhenTheConditionAllows)
{
	struct Case
	{
		bool gagged;
		NPC_STATE state;
		int condition;
		bool speaks;
	};
	// A gag silences the NPC outside combat except for SENTENCE_ALWAYS. Without a squad both squad
	// conditions fail even ungagged, and the unlisted value 7 takes the default branch, which
	// allows speech.
	const Case cases[] = {
		{true, NPC_STATE_IDLE, SENTENCE_ALWAYS, true},		  {true, NPC_STATE_IDLE, SENTENCE_NOT_GAGGED, false},
		{true, NPC_STATE_IDLE, SENTENCE_IN_SQUAD, false},	  {true, NPC_STATE_IDLE, SENTENCE_SQUAD_LEADER, false},
		{true, NPC_STATE_COMBAT, SENTENCE_NOT_GAGGED, true},  {false, NPC_STATE_IDLE, SENTENCE_NOT_GAGGED, true},
		{false, NPC_STATE_IDLE, SENTENCE_IN_SQUAD, false},	  {false, NPC_STATE_IDLE, SENTENCE_SQUAD_LEADER, false},
		{false, NPC_STATE_IDLE, 7, true},
	};
	for (const Case& c : cases)
	{
		npc->m_spawnflags = c.gagged ? SF_NPC_GAG : 0;
		npc->SetState(c.state);
		EXPECT_EQ(npc->m_sentences.MatchesCondition(c.condition), c.speaks)
			<< "gagged " << c.gagged << " state " << c.state << " condition " << c.condition;
	}
	// The gag is lifted so that SENTENCE_NOT_GAGGED passes in the idle state the last case left
	// behind.
	npc->m_spawnflags = 0;
	EXPECT_GE(npc->m_sentences.Speak("FACE_", SENTENCE_PRIORITY_NONE, SENTENCE_NOT_GAGGED), 0);
	EXPECT_EQ(SentencesPlayed(), 1);
}

TEST_F(SentenceTest, ACulledSentenceWaitsInTheQueueUntilThePriorityAllowsOrItTimesOut)
{
	// A priority 5 sound noted for 10 seconds makes the NPC refuse the priority 1 sentence that
	// follows.
	npc->NoteSoundMade(5, 10.0f);
	EXPECT_EQ(npc->m_sentences.SpeakQueued("FACE_", 1), -1) << "culled";
	EXPECT_GE(npc->m_sentences.GetQueuedSentenceIndex(), 0);
	EXPECT_FLOAT_EQ(npc->m_sentences.GetQueueTimeout(), g_engineGlobals->curtime + 2.0f) << "2 s with no squad";
	npc->m_sentences.UpdateSentenceQueue();
	EXPECT_EQ(SentencesPlayed(), 0) << "still held back";

	npc->NoteSoundMade(0, -10.0f); // the earlier sound is long over
	npc->m_sentences.UpdateSentenceQueue();
	EXPECT_EQ(SentencesPlayed(), 1) << "played from the queue";
	// Index -1 shows that playing the line also emptied the slot, so a further update would not
	// repeat it.
	EXPECT_EQ(npc->m_sentences.GetQueuedSentenceIndex(), -1);

	npc->NoteSoundMade(5, 10.0f);
	npc->m_sentences.SpeakQueued("FACE_", 1);
	// Runs past the 2 second timeout. The cast rounds down: with a tick of 0.015 s, for example,
	// 146 ticks make 2.19 s, still late enough.
	RunTicks(static_cast<int>(2.2f / g_engineGlobals->interval_per_tick));
	// Frees the priority again, so that only the timeout can explain why nothing more is played.
	// The count stays at the 1 from the first half.
	npc->NoteSoundMade(0, -20.0f);
	npc->m_sentences.UpdateSentenceQueue();
	EXPECT_EQ(SentencesPlayed(), 1) << "timed out before the floor was free";
	EXPECT_EQ(npc->m_sentences.GetQueuedSentenceIndex(), -1);
}

TEST_F(SentenceTest, AnUnknownGroupIsReportedAndStillCountsAsASoundMade)
{
	// Both settings are needed: npc_sentences 1 sends reports through DevMsg, and the developer
	// level lets DevMsg print them into the capture.
	DeveloperLevel developer(1);
	ConVarValue report("npc_sentences", "1");
	qv::LogCapture log;
	EXPECT_EQ(npc->m_sentences.Speak("NO_SUCH_GROUP_", 3), -1);
	EXPECT_TRUE(log.Contains("BOGUS: NO_SUCH_GROUP_")) << log.Text();
	// Priority 3 was noted although no sentence was found, so a lower priority of 2 is refused.
	EXPECT_FALSE(npc->IsOkToMakeSound(2)) << "the priority is noted whatever played";

	// A line that plays is reported by the sentence's own name, from the queue too.
	const int played = npc->m_sentences.Speak("FACE_");
	ASSERT_GE(played, 0);
	const std::string name = engine->SentenceNameFromIndex(played);
	EXPECT_EQ(name.compare(0, 5, "FACE_"), 0);
	// The group name is 5 characters long, so a longer name with that prefix must be a member of
	// the group.
	EXPECT_GT(name.size(), 5u) << "a sentence of the group, not the group";
	EXPECT_TRUE(log.Contains(("Speaking: " + name + "\n").c_str())) << log.Text();
	npc->NoteSoundMade(5, 10.0f);
	npc->m_sentences.SpeakQueued("FACE_", 1);
	// Read before the update, which resets the queued index to -1 once the line has played.
	const std::string queued = engine->SentenceNameFromIndex(npc->m_sentences.GetQueuedSentenceIndex());
	npc->NoteSoundMade(0, -10.0f);
	npc->m_sentences.UpdateSentenceQueue();
	EXPECT_TRUE(log.Contains(("Speaking [from QUEUE]: " + queued + "\n").c_str())) << log.Text();
}
