// What soldiers say on the radio: enemies spotted and killed, grenades and
// assaults, pain, deaths, mates lost, and the idle chatter all soldiers share.
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entry/server_clock.h"
#include "server/npc/npc_combine.h"
#include "server/player/kr2_classes.h"
#include "shared/physics/contents.h"

// Turns what happens to a soldier into sentence groups spoken through m_Sentences, whose Speak
// gives zero or more when a line came out. InitSentences has to run first, because it binds the
// speaker and loads the shared voice. Alert, pain and lost-enemy lines are held back by time
// stamps kept per soldier. The idle chatter instead runs on this one static number, so a check or
// question from one soldier can be answered by another.
int CNPC_Combine::g_iCombineIdleChat = 0;

namespace
{
// The top bit does not fit a signed int as a literal, hence the cast from unsigned.
constexpr int kMemoryTaunted = static_cast<int>(0x80000000u);
constexpr int kMemoryCalledCover = 0x40000000;

// Read by the first soldier whose speech starts; kept for the library's lifetime.
AI_SentenceVoice g_sentenceParams;

// The group that names an enemy by its kind.
const char* EnemyTypeSentence(CBaseEntity* enemy)
{
	// The player is tested before the class, so no class value can change the group used for a
	// player.
	if (enemy->IsPlayer())
		return "COMBINE_ALERT";
	switch (enemy->Classify())
	{
	case 2:
	case CLASS_CITIZEN_PASSIVE:
	case CLASS_CITIZEN_REBEL:
	case CLASS_SKARNETH:
		return "COMBINE_MONST_CITIZENS";
	case 3:
		return "COMBINE_MONST_CHARACTER";
	case CLASS_ANTLION:
		return "COMBINE_MONST_BUGS";
	case CLASS_BARNACLE:
	case CLASS_HEADCRAB:
		return "COMBINE_MONST_PARASITES";
	case CLASS_ZOMBIE:
		return "COMBINE_MONST_ZOMBIES";
	default:
		return "COMBINE_MONST";
	}
}
} // namespace

float CNPC_Combine::SentenceVolume() { return g_sentenceParams.volume; }
int CNPC_Combine::SentenceSoundLevel() { return g_sentenceParams.soundLevel; }

void CNPC_Combine::InitSentences()
{
	m_Sentences.SetOuter(this);
	// The parameters must be loaded before a pitch is picked from them. Volume and sound level
	// stay common to all soldiers, while the pitch is stored per soldier.
	g_sentenceParams.LoadOnce("NPC_Combine.SentenceParameters");
	m_Sentences.SetVoicePitch(g_sentenceParams.PickPitch());
}

void CNPC_Combine::DeathSound(const CTakeDamageInfo*)
{
	if (IsDissolving())
		return;
	m_Sentences.Speak("COMBINE_DIE", SENTENCE_PRIORITY_NONE, SENTENCE_ALWAYS);
}

void CNPC_Combine::AlertSound()
{
	if (Now() <= m_flNextAlertSoundTime)
		return;
	m_Sentences.Speak("COMBINE_GO_ALERT", 2, SENTENCE_IN_SQUAD);
	// The ten seconds start even if Speak stayed silent, unlike in LostEnemySound.
	m_flNextAlertSoundTime = Now() + 10.0f;
}

void CNPC_Combine::IdleSound() { IdleChatter(); }

int CNPC_Combine::IdleChatter()
{
	// 0 means nothing is pending, 1 that a check waits for its all-clear, and 2 that a question
	// waits for its answer.
	switch (g_iCombineIdleChat)
	{
	case 0:
	{
		// Half the calls stay silent and the rest split three ways, so each kind of opening line
		// gets about one call in six.
		if (EngineRandomInt(0, 1) == 0)
			return 0;
		switch (EngineRandomInt(0, 2))
		{
		case 0:
		{
			const int spoken = m_Sentences.Speak("COMBINE_CHECK", 0, SENTENCE_IN_SQUAD);
			// The state moves on only if the line was really spoken; otherwise someone would reply
			// to a check nobody heard.
			if (spoken >= 0)
				g_iCombineIdleChat = 1;
			return spoken;
		}
		case 1:
		{
			const int spoken = m_Sentences.Speak("COMBINE_QUEST", 0, SENTENCE_IN_SQUAD);
			if (spoken >= 0)
				g_iCombineIdleChat = 2;
			return spoken;
		}
		default:
			return m_Sentences.Speak("COMBINE_IDLE", 0, SENTENCE_IN_SQUAD);
		}
	}
	case 1:
	{
		const int spoken = m_Sentences.Speak("COMBINE_CLEAR", 0, SENTENCE_IN_SQUAD);
		if (spoken >= 0)
			g_iCombineIdleChat = 0;
		return spoken;
	}
	default:
	{
		const int spoken = m_Sentences.Speak("COMBINE_ANSWER", 0, SENTENCE_IN_SQUAD);
		if (spoken >= 0)
			g_iCombineIdleChat = 0;
		return spoken;
	}
	}
}

void CNPC_Combine::PainSound(const CTakeDamageInfo*)
{
	if (IsDissolving() || Now() <= m_flNextPainSoundTime)
		return;
	// A maximum of zero gives ratio 0 instead of a division by zero. With a maximum of 50, health
	// 46 gives 0.92 and a taunt, 12 gives 0.24 and a call for cover, and 30 gives plain pain. The
	// memory bits keep the first two from repeating while they are remembered.
	const float ratio = GetMaxHealth() > 0 ? static_cast<float>(GetHealth()) / GetMaxHealth() : 0.0f;
	const char* group = "COMBINE_PAIN";
	if (ratio > 0.9f && !HasMemory(kMemoryTaunted))
	{
		Remember(kMemoryTaunted);
		group = "COMBINE_TAUNT";
	}
	else if (ratio < 0.25f && !HasMemory(kMemoryCalledCover))
	{
		Remember(kMemoryCalledCover);
		group = "COMBINE_COVER";
	}
	m_Sentences.Speak(group, SENTENCE_PRIORITY_NONE, SENTENCE_ALWAYS);
	m_flNextPainSoundTime = Now() + 1.0f;
}

void CNPC_Combine::LostEnemySound()
{
	if (Now() <= m_flNextLostSoundTime)
		return;
	const bool longLost = !GetEnemy() || Now() - GetEnemyLastTimeSeen() > 10.0f;
	// A line that was not spoken leaves the time stamp alone, so the next call may try again.
	if (m_Sentences.Speak(longLost ? "COMBINE_LOST_LONG" : "COMBINE_LOST_SHORT", 0, SENTENCE_IN_SQUAD) >= 0)
		m_flNextLostSoundTime = Now() + enginerandom->RandomFloat(5.0f, 15.0f);
}

void CNPC_Combine::FoundEnemySound() { m_Sentences.Speak("COMBINE_REFIND_ENEMY", 2, SENTENCE_IN_SQUAD); }

void CNPC_Combine::SpeakSentence(int sentenceType)
{
	if (sentenceType == 0)
		AnnounceAssault();
	else if (sentenceType == 1 && GetNavigator()->IsGoalActive() && GetNavigator()->GetPathDistanceToGoal() > 240.0f)
		m_Sentences.Speak("COMBINE_FLANK", 0, SENTENCE_IN_SQUAD);
}

void CNPC_Combine::OnSquadMemberKilled(CAI_BaseNPC* member)
{
	BaseClass::OnSquadMemberKilled(member);
	// With one speaker or none left, the line asks only not to be gagged, since no squad remains
	// to share it with.
	if (SpeakingSquadMembers() > 1)
		m_Sentences.Speak("COMBINE_MAN_DOWN", 0, SENTENCE_IN_SQUAD);
	else
	{
		m_Sentences.Speak("COMBINE_LAST_OF_SQUAD", SENTENCE_PRIORITY_NONE, SENTENCE_NOT_GAGGED);
		NoteSoundMade(0, 0.0f);
	}
}

void CNPC_Combine::AnnounceEnemyType(CBaseEntity* enemy)
{
	if (enemy)
		m_Sentences.Speak(EnemyTypeSentence(enemy), 2, SENTENCE_IN_SQUAD);
}

void CNPC_Combine::AnnounceEnemyKill(CBaseEntity* enemy)
{
	if (enemy)
		m_Sentences.Speak(enemy->IsPlayer() ? "COMBINE_PLAYER_DEAD" : "COMBINE_KILL_MONST", 2, SENTENCE_IN_SQUAD);
}

void CNPC_Combine::AnnounceAssault()
{
	// Values 0 and 1 out of 0 to 5 pass, so one call in three goes on.
	if (EngineRandomInt(0, 5) > 1)
		return;
	auto* enemy = dynamic_cast<CBaseCombatCharacter*>(GetEnemy());
	if (!enemy || !IsOkToMakeSound(0))
		return;
	// Squared distance: 4000000 is 2000 units.
	if ((enemy->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() > 4000000.0f)
		return;
	// The view cone tested is the enemy's, so the shout comes when the enemy is facing this
	// soldier and nothing opaque is between them.
	if (enemy->FInViewConeEntity(this) && FVisible(enemy, HITS_OPAQUE))
		m_Sentences.Speak("COMBINE_ASSAULT", 0, SENTENCE_IN_SQUAD);
}
