// What an NPC says and when it may speak again, and the heard sound a schedule locks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_test_util.h"
#include "server/effects/soundent.h"
#include "server/entity/entity_test_util.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/engine_interfaces.h"

namespace
{
class NpcSpeechTest : public EntityLevelTest
{
protected:
	// Returned by reference, so clearing it empties the host's own log and the next check sees
	// only what was played since.
	std::vector<std::string>& SoundLog() { return TestHost().EngineSound().m_log; }
};
} // namespace

TEST_F(NpcSpeechTest, SentencesPlayByNameOnTheVoiceChannelAndNeverFromTheDead)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("talker", Vector(0, 0, 0));
	// A log line holds the speaker's entity index, the channel and the sentence index: entity 5
	// saying sentence 1 gives "sentence 5 2 1".
	const std::string voice = "sentence " + std::to_string(npc->entindex()) + " 2 ";
	struct Case
	{
		const char* name;
		int index;
		const char* played; // the sentence index heard, or nothing
	} cases[] = {
		{"!FACE_1", 1, "1"},
		{"!RECEPTION_HELLO", 3, "3"},
		{"!NO_SUCH_LINE", -1, nullptr},
		{nullptr, -1, nullptr},
	};
	for (const Case& c : cases)
	{
		SoundLog().clear();
		// The index returned and the log are checked separately, so a failed lookup has to give -1
		// and also leave the log empty.
		EXPECT_EQ(npc->PlaySentence(c.name, 0.0f, 1.0f, 80), c.index) << (c.name ? c.name : "null");
		EXPECT_EQ(SoundLog(), c.played ? std::vector<std::string>{voice + c.played} : std::vector<std::string>{})
			<< (c.name ? c.name : "null");
	}
	EXPECT_EQ(npc->PlayScriptedSentence("!FACE_2", 0.0f, 1.0f, 80, false, nullptr), 2);

	// A group plays one of its sentences, in time each of them.
	std::vector<bool> heard(3, false);
	// If the three sentences are equally likely, 30 draws miss one of them about once in 64,000
	// runs.
	for (int i = 0; i < 30; ++i)
	{
		SoundLog().clear();
		const int index = npc->PlaySentence("FACE_", 0.0f, 1.0f, 80);
		// An assertion rather than an expectation, because the index is used below to write into a
		// vector of three.
		ASSERT_TRUE(index >= 0 && index <= 2) << index;
		EXPECT_EQ(SoundLog(), std::vector<std::string>{voice + std::to_string(index)});
		heard[static_cast<size_t>(index)] = true;
	}
	EXPECT_EQ(heard, std::vector<bool>(3, true));
	{
		qv::LogCapture log;
		EXPECT_EQ(npc->PlaySentence("NO_SUCH_GROUP", 0.0f, 1.0f, 80), -1);
		EXPECT_TRUE(log.Contains("No such sentence group NO_SUCH_GROUP\n"));
	}

	SoundLog().clear();
	// Only the life state is written and no death handling runs, so the refusal below comes from
	// the check in PlaySentence itself.
	npc->m_lifeState = LIFESTATE_DEAD;
	EXPECT_EQ(npc->PlaySentence("!FACE_1", 0.0f, 1.0f, 80), -1);
	EXPECT_TRUE(SoundLog().empty());
}

TEST_F(NpcSpeechTest, ASoundHoldsLesserOnesBackAndAGaggedNPCSpeaksOnlyInCombat)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("talker", Vector(0, 0, 0));
	CAI_BaseNPC* gagged = SpawnGenericNPC("gagged", Vector(100, 0, 0));
	gagged->m_spawnflags |= SF_NPC_GAG;
	RunTicks(2);
	EXPECT_TRUE(npc->IsOkToMakeSound(0)) << "nothing said yet";
	npc->NoteSoundMade(1, 2.0f);
	struct Case
	{
		float later;
		int priority;
		bool ok;
	} cases[] = {
		{0.0f, 0, false}, {0.0f, 1, false}, {0.0f, 2, true}, // only a higher priority speaks over it
		{3.4f, 1, false},                                     // 2 s and at least 1.5 s more
		{4.1f, 0, true},                                      // 2 s and at most 2 s more
	};
	// No tick runs after NoteSoundMade, so this is the time the wait was counted from. The wait
	// ends 3.5 to 4.0 s later; the cases at 3.4 and 4.1 s lie just outside that range, so the
	// random draw can't change the result.
	const float noted = g_engineGlobals->curtime;
	for (const Case& c : cases)
	{
		// The clock is set by hand, so no NPC thinks between the cases and nothing else can change
		// the wait.
		g_engineGlobals->curtime = noted + c.later;
		EXPECT_EQ(npc->IsOkToMakeSound(c.priority), c.ok) << c.later << " s later, priority " << c.priority;
	}

	for (NPC_STATE state : {NPC_STATE_IDLE, NPC_STATE_ALERT, NPC_STATE_SCRIPT})
	{
		gagged->SetState(state);
		EXPECT_FALSE(gagged->IsOkToMakeSound(2)) << "state " << state;
		EXPECT_FALSE(gagged->ShouldPlayIdleSound());
	}
	gagged->SetState(NPC_STATE_COMBAT);
	// Nothing but the state has changed, and even priority 0 now passes: it was the gag that held
	// the NPC back above, not a wait time.
	EXPECT_TRUE(gagged->IsOkToMakeSound(0));
}

TEST_F(NpcSpeechTest, ALockedSoundStaysTheBestSoundUntilUnlocked)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("listener", Vector(0, 0, 0));
	RunTicks(2);
	// The sound lasts only 0.2 s, so it has run out long before the best sound is asked for again;
	// after that only the locked copy can answer.
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(100, 0, 0), 500, 0.2f);
	npc->GetSenses()->Listen();
	npc->ProcessHeardSounds();
	ASSERT_TRUE(npc->HasCondition(COND_HEAR_COMBAT));
	npc->LockBestSound();
	npc->SetNextThink(-1.0f); // no schedule change lets it go meanwhile

	RunTicks(100); // the list's first expiry pass comes a second after the level starts
	// Listening again makes the senses drop the expired sound. Without this they could still offer
	// it, and the lock would not be what is tested.
	npc->GetSenses()->Listen();
	CSound* best = npc->GetBestSound();
	ASSERT_NE(best, nullptr) << "the senses hear nothing, the lock still answers";
	EXPECT_EQ(best->SoundType(), SOUND_COMBAT);
	EXPECT_EQ(best->GetSoundOrigin(), Vector(100, 0, 0));

	npc->UnlockBestSound();
	EXPECT_FALSE(npc->HasCondition(COND_HEAR_COMBAT)) << "unlocking re-reads what is heard";
	// The capture and the developer level must both be in place before GetBestSound is called, as
	// the warning is expected from that very call.
	qv::LogCapture log;
	DeveloperLevel developer(1);
	EXPECT_EQ(npc->GetBestSound(), nullptr);
	EXPECT_TRUE(log.Contains("Warning: NULL Return from GetBestSound\n"));
}

TEST_F(NpcSpeechTest, ASoundBehindAWallIsNotVisibleAndTheNearestOfATypeIsFoundByEar)
{
	// The wall fills x from -120 to -100, between the listener at 0 and the world sound at -200,
	// and at 128 units it is taller than the sound's height of 40.
	TestHost().EngineTrace().AddWorldBox(Vector(-120, -64, 0), Vector(-100, 64, 128), 1);
	CAI_BaseNPC* npc = SpawnGenericNPC("listener", Vector(0, 0, 0));
	CAI_BaseNPC* maker = SpawnGenericNPC("maker", Vector(100, 0, 0));
	RunTicks(2);
	CSoundEnt::InsertSound(SOUND_WORLD, Vector(-200, 0, 40), 500, 5.0f);
	// The maker owns this sound and stands at x 100, half way between the listener and the sound
	// at x 200. Should its body stop the trace, SoundIsVisible still accepts it as the owner.
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(200, 0, 40), 500, 5.0f, maker);
	CSound* behindWall = CSoundEnt::GetNearestSoundOfType(SOUND_WORLD, Vector(0, 0, 0));
	CSound* inTheOpen = npc->GetSoundReactPointNear(SOUND_COMBAT);
	ASSERT_NE(behindWall, nullptr);
	ASSERT_NE(inTheOpen, nullptr);
	EXPECT_EQ(inTheOpen->GetSoundOrigin(), Vector(200, 0, 40));
	EXPECT_FALSE(npc->SoundIsVisible(behindWall));
	EXPECT_TRUE(npc->SoundIsVisible(inTheOpen));
}

TEST_F(NpcSpeechTest, ANewScheduleLetsTheLockedSoundGo)
{
	CAI_BaseNPC* npc = SpawnGenericNPC("listener", Vector(0, 0, 0));
	RunTicks(2);
	CSoundEnt::InsertSound(SOUND_COMBAT, Vector(100, 0, 0), 500, 5.0f);
	npc->GetSenses()->Listen();
	npc->LockBestSound();
	// This sound is 50 units away and the locked one 100, so without the lock it would be the best
	// sound.
	CSoundEnt::InsertSound(SOUND_WORLD, Vector(0, 50, 0), 500, 5.0f);
	npc->GetSenses()->Listen();
	ASSERT_NE(npc->GetBestSound(), nullptr);
	EXPECT_EQ(npc->GetBestSound()->SoundType(), SOUND_COMBAT) << "locked, though a nearer one is heard";
	// Called directly, so the release is tested without waiting for the NPC to pick another
	// schedule. The nearer world sound then wins.
	npc->OnScheduleChange();
	ASSERT_NE(npc->GetBestSound(), nullptr);
	EXPECT_EQ(npc->GetBestSound()->SoundType(), SOUND_WORLD);
}
