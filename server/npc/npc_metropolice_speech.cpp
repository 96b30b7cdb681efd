// What officers say: the sentence groups by situation with their priorities
// and conditions, the squad's idle check-and-answer, rate-limited pain and
// lost-enemy lines, and the voice the class reads from its sound script.
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/basegrenade.h"
#include "server/effects/soundent.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/npc/npc_metropolice.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"

namespace
{
// Each of these four bits marks a line that has been said, and it is set only after Speak returns
// zero or more, so a refused line can be tried again. Nothing in this file clears them.
constexpr int kMemoryIdleHarassSaid = 0x10000000;
constexpr int kMemoryPlayerHitSaid = 0x20000000;
constexpr int kMemoryHeavyPainSaid = 0x40000000;
// This is the sign bit, so the constant is negative as an int. Test it as a mask, not by comparing
// its size.
constexpr int kMemoryLightPainSaid = static_cast<int>(0x80000000u);
// The airboat gun's damage and a physics attack in the last second make a manhack the player's weapon.
constexpr float kPhysicsAttackWindow = 1.0f;

// Read by the first officer whose speech starts; kept for the library's lifetime.
AI_SentenceVoice g_policeParams;

// The values index the group tables in SpeakEnemySighted and SpeakEnemyKilled, so a new kind needs
// an entry at the same position in both. KIND_OTHER is last and selects the general group.
enum EnemyKind
{
	KIND_PLAYER,
	KIND_CITIZENS,
	KIND_CHARACTER,
	KIND_BUGS,
	KIND_PARASITES,
	KIND_ZOMBIES,
	KIND_OTHER,
};

// Reads the enemy without a null test; both callers check first.
EnemyKind KindOf(CBaseEntity* enemy)
{
	switch (enemy->Classify())
	{
	case 1:
		return KIND_PLAYER;
	case 2:
	case CLASS_CITIZEN_PASSIVE:
	case CLASS_CITIZEN_REBEL:
	case CLASS_SKARNETH:
		return KIND_CITIZENS;
	case 3:
		return KIND_CHARACTER;
	case CLASS_ANTLION:
		return KIND_BUGS;
	case CLASS_BARNACLE:
	case CLASS_HEADCRAB:
		return KIND_PARASITES;
	case CLASS_ZOMBIE:
		return KIND_ZOMBIES;
	default:
		return KIND_OTHER;
	}
}

// Without a squad the count is 0, which OnSquadMemberKilled treats like a squad with nobody else
// left.
int SpeakingMembers(CAI_BaseNPC* npc)
{
	CAI_Squad* squad = npc->GetSquad();
	if (!squad)
		return 0;
	int count = 0;
	int it = 0;
	for (CAI_BaseNPC* m = squad->GetFirstMember(&it, true); m; m = squad->GetNextMember(&it, true))
		++count;
	return count;
}

// The squad's members other than the speaker get the idle-chatter value.
void TellSquadChatter(CNPC_MetroPolice* speaker, int value)
{
	CAI_Squad* squad = speaker->GetSquad();
	if (!squad)
		return;
	int it = 0;
	// The value travels in the pointer argument itself, widened through intptr_t. It points at
	// nothing, so a receiver has to cast it back and must not dereference it.
	for (CAI_BaseNPC* m = squad->GetFirstMember(&it, true); m; m = squad->GetNextMember(&it, true))
		if (m != speaker)
			m->DispatchInteraction(CNPC_MetroPolice::InteractionIdleChatter(),
								 reinterpret_cast<void*>(static_cast<intptr_t>(value)), speaker);
}
} // namespace

float CNPC_MetroPolice::SentenceVolume() { return g_policeParams.volume; }
int CNPC_MetroPolice::SentenceSoundLevel() { return g_policeParams.soundLevel; }

// The voice has to be loaded before a pitch is picked from it. The parameters are shared by the
// whole class, while the pitch is set on this officer's own sentence player.
void CNPC_MetroPolice::InitSentences()
{
	m_Sentences.SetOuter(this);
	g_policeParams.LoadOnce("NPC_Metropolice.SentenceParameters");
	m_Sentences.SetVoicePitch(g_policeParams.PickPitchOrOrdinary());
}

// Tries the class's own sentence types first. A type without a case there falls out of the switch
// and is read as an event of whichever behaviour is running. Nothing at all is said while the
// player is not treated as a criminal.
void CNPC_MetroPolice::SpeakSentence(int sentenceType)
{
	if (!IsPlayerTreatedAsCriminal())
		return;
	const bool arresting = (m_spawnflags & SF_METROPOLICE_ARREST_ENEMY) != 0;
	switch (sentenceType)
	{
	case METROPOLICE_SENTENCE_FREEZE:
		m_Sentences.Speak("METROPOLICE_FREEZE", 1, SENTENCE_NOT_GAGGED);
		return;
	case METROPOLICE_SENTENCE_HES_OVER_HERE:
		m_Sentences.Speak("METROPOLICE_OVER_HERE", 1, SENTENCE_NOT_GAGGED);
		return;
	case METROPOLICE_SENTENCE_HES_RUNNING:
		m_Sentences.Speak("METROPOLICE_HES_RUNNING", 2, SENTENCE_NOT_GAGGED);
		return;
	case METROPOLICE_SENTENCE_TAKE_HIM_DOWN:
		m_Sentences.Speak("METROPOLICE_TAKE_HIM_DOWN", 2, SENTENCE_NOT_GAGGED);
		return;
	case METROPOLICE_SENTENCE_ARREST_IN_POSITION:
		m_Sentences.Speak("METROPOLICE_ARREST_IN_POS", 1, SENTENCE_NOT_GAGGED);
		return;
	case METROPOLICE_SENTENCE_DEPLOY_MANHACK:
		m_Sentences.Speak("METROPOLICE_DEPLOY_MANHACK", 0, SENTENCE_IN_SQUAD);
		return;
	case METROPOLICE_SENTENCE_MOVE_INTO_POSITION:
	{
		CBaseEntity* enemy = GetEnemy();
		if (!enemy || arresting)
			return;
		// A player at 20 health gets this line and one at 21 does not. If Speak refuses it,
		// control goes on to the flanking line below instead of returning.
		if (enemy->IsPlayer() && enemy->GetHealth() <= 20 && !HasMemory(kMemoryPlayerHitSaid))
		{
			if (m_Sentences.Speak("METROPOLICE_PLAYERHIT", 2, SENTENCE_IN_SQUAD) >= 0)
			{
				// Marking the whole squad keeps a second member from repeating the line; an
				// officer without a squad marks himself.
				if (GetSquad())
					GetSquad()->RememberForAll(kMemoryPlayerHitSaid);
				else
					Remember(kMemoryPlayerHitSaid);
				return;
			}
		}
		// Only a path longer than 240 units is worth announcing; at exactly 240 he stays silent.
		if (GetNavigator()->GetPathDistanceToGoal() > 240.0f)
			m_Sentences.Speak("METROPOLICE_FLANK", 0, SENTENCE_IN_SQUAD);
		return;
	}
	case METROPOLICE_SENTENCE_HEARD_SOMETHING:
		if (GetState() == NPC_STATE_IDLE || GetState() == NPC_STATE_ALERT)
			m_Sentences.Speak("METROPOLICE_HEARD_SOMETHING", 1, SENTENCE_IN_SQUAD);
		return;
	default:
		break;
	}
	// Events of the behaviours, from 1000 upward.
	CAI_BehaviorBase* running = GetRunningBehavior();
	if (!running)
		return;
	// The same number means different things to different behaviours: 1002 gives event 2, which is
	// a scan line for the func tank but an out-of-ammo line for the standoff. Types below 1000
	// without a case above become negative and match no event.
	const int event = sentenceType - 1000;
	if (running == &m_FuncTankBehavior)
	{
		// The two tables run in parallel, and the bound of 4 in the test below has to grow with
		// them. Event 1, for example, speaks the mount group at priority 2.
		static const char* const groups[] = {"METROPOLICE_FT_APPROACH", "METROPOLICE_FT_MOUNT", "METROPOLICE_FT_SCAN",
											 "METROPOLICE_FT_DISMOUNT"};
		static const int priorities[] = {1, 2, 0, 2};
		if (event >= 0 && event < 4)
			m_Sentences.Speak(groups[event], priorities[event], SENTENCE_IN_SQUAD);
		return;
	}
	if (running == &m_StandoffBehavior)
	{
		if (event == 0)
			m_Sentences.Speak("METROPOLICE_SO_BEGIN", 2, SENTENCE_SQUAD_LEADER);
		else if (event == 1)
			m_Sentences.Speak("METROPOLICE_SO_END", 2, SENTENCE_SQUAD_LEADER);
		else if (event == 2)
			SpeakOutOfAmmo();
		else if (event == 3)
			m_Sentences.Speak("METROPOLICE_SO_FORCE_COVER", 0, SENTENCE_IN_SQUAD);
		return;
	}
	if (running == &m_AssaultBehavior)
	{
		switch (event)
		{
		case 0:
			m_Sentences.SpeakQueued("METROPOLICE_AS_HIT_RALLY", 0, SENTENCE_IN_SQUAD);
			return;
		case 1:
			m_Sentences.SpeakQueued("METROPOLICE_AS_HIT_ASSAULT", 0, SENTENCE_IN_SQUAD);
			return;
		case 2:
		case 3:
			// The squad gets the interaction only if the line was really spoken; a refused line
			// sends nothing.
			if (m_Sentences.Speak(event == 2 ? "METROPOLICE_AS_ADV_RALLY" : "METROPOLICE_AS_ADV_ASSAULT", 1,
								  SENTENCE_SQUAD_LEADER) >= 0 &&
				GetSquad())
				GetSquad()->SendInteraction(InteractionSentence(), nullptr, nullptr);
			return;
		case 4:
			SpeakOutOfAmmo();
			return;
		case 5:
			m_Sentences.Speak("METROPOLICE_GO_ALERT", 0, SENTENCE_IN_SQUAD);
			return;
		default:
			return;
		}
	}
}

// Shared by the standoff's event 2 and the assault's event 4. Without the no-ammo condition it
// takes the low-ammo group, so callers must already know that ammunition is short.
void CNPC_MetroPolice::SpeakOutOfAmmo()
{
	m_Sentences.Speak(HasCondition(COND_NO_PRIMARY_AMMO) ? "METROPOLICE_COVER_NO_AMMO" : "METROPOLICE_COVER_LOW_AMMO", 0,
					  SENTENCE_IN_SQUAD);
}

// The most specific owner wins: grenade, then vehicle, then manhack. A null sound or one without
// an owner still gets the general warning.
void CNPC_MetroPolice::SpeakDanger(CSound* sound)
{
	CBaseEntity* owner = sound ? sound->GetOwner() : nullptr;
	const char* group = "METROPOLICE_DANGER";
	if (auto* grenade = dynamic_cast<CBaseGrenade*>(owner))
	{
		// A grenade whose thrower stands at disposition 3 to this officer draws no warning; one
		// without a known thrower does.
		if (grenade->GetThrower() && GetRelationshipDisposition(grenade->GetThrower()) == 3)
			return;
		group = "METROPOLICE_DANGER_GREN";
	}
	else if (owner && owner->GetServerVehicle())
		group = "METROPOLICE_DANGER_VEHICLE";
	else if (owner && owner->ClassMatches("npc_manhack"))
	{
		// A manhack nobody has lately used as a physics weapon ends the call in silence, not in
		// the general warning.
		if (!owner->HasPhysicsAttacker(kPhysicsAttackWindow))
			return;
		group = "METROPOLICE_DANGER_MANHACK";
	}
	m_Sentences.Speak(group, 2, SENTENCE_NOT_GAGGED);
}

void CNPC_MetroPolice::SpeakEnemySighted(CBaseEntity* enemy)
{
	CAI_Squad* squad = GetSquad();
	if (!squad || !enemy || !IsPlayerTreatedAsCriminal() || (m_spawnflags & SF_METROPOLICE_ARREST_ENEMY))
		return;
	CAI_BaseNPC* leader = squad->GetLeader();
	// The leader speaks for everyone who shares his enemy. If he is fighting A, a member also
	// fighting A stays quiet, while a member fighting B announces his own.
	if (squad->IsLeader(this) || (leader && leader->GetEnemy() != GetEnemy()))
	{
		static const char* const groups[] = {"METROPOLICE_MONST_PLAYER", "METROPOLICE_MONST_CITIZENS",
											 "METROPOLICE_MONST_CHARACTER", "METROPOLICE_MONST_BUGS",
											 "METROPOLICE_MONST_PARASITES", "METROPOLICE_MONST_ZOMBIES",
											 "METROPOLICE_MONST"};
		const EnemyKind kind = KindOf(enemy);
		const char* group = groups[kind];
		auto* player = ToBasePlayer(enemy);
		if (kind == KIND_PLAYER && player && player->IsInAVehicle())
			group = "METROPOLICE_MONST_PLAYER_VEHICLE";
		m_Sentences.Speak(group, 2, SENTENCE_IN_SQUAD);
		return;
	}
	// The quiet members still record a sound as made, if they are allowed one now.
	if (IsOkToMakeSound(1))
		NoteSoundMade(1, 0.0f);
}

// Unlike SpeakEnemySighted, this asks neither for a squad nor about the arrest flag or the
// player's criminal standing.
void CNPC_MetroPolice::SpeakEnemyKilled(CBaseEntity* enemy)
{
	static const char* const groups[] = {"METROPOLICE_KILL_PLAYER", "METROPOLICE_KILL_CITIZENS",
										 "METROPOLICE_KILL_CHARACTER", "METROPOLICE_KILL_BUGS",
										 "METROPOLICE_KILL_PARASITES", "METROPOLICE_KILL_ZOMBIES",
										 "METROPOLICE_KILL_MONST"};
	if (enemy)
		m_Sentences.Speak(groups[KindOf(enemy)], 2, SENTENCE_IN_SQUAD);
}

void CNPC_MetroPolice::DeathSound(const CTakeDamageInfo*)
{
	if (GetFlags() & FL_ONFIRE)
		return;
	m_Sentences.Speak("METROPOLICE_DIE", SENTENCE_PRIORITY_NONE, SENTENCE_ALWAYS);
}

void CNPC_MetroPolice::AlertSound() { m_Sentences.Speak("METROPOLICE_GO_ALERT", 0, SENTENCE_IN_SQUAD); }

void CNPC_MetroPolice::FoundEnemySound()
{
	if (m_spawnflags & SF_METROPOLICE_ARREST_ENEMY)
		return;
	m_Sentences.Speak("METROPOLICE_REFIND_ENEMY", 2, SENTENCE_IN_SQUAD);
}

void CNPC_MetroPolice::LostEnemySound()
{
	if (!IsPlayerTreatedAsCriminal() || Now() < m_flNextLostSoundTime)
		return;
	CBaseEntity* enemy = GetEnemy();
	// The tests run left to right, so LastTimeSeen is reached only with an enemy and a memory to
	// ask. A missing one counts as long lost; an enemy last seen exactly 10 s ago is still a short
	// loss.
	const bool longLost = !enemy || !GetEnemies() || Now() - GetEnemies()->LastTimeSeen(enemy) > 10.0f;
	if (m_Sentences.Speak(longLost ? "METROPOLICE_LOST_LONG" : "METROPOLICE_LOST_SHORT", 0, SENTENCE_IN_SQUAD) >= 0)
		m_flNextLostSoundTime = Now() + EngineRandomFloat(5.0f, 15.0f);
}

void CNPC_MetroPolice::PainSound(const CTakeDamageInfo*)
{
	if (Now() < m_flNextPainSoundTime || (GetFlags() & FL_ONFIRE))
		return;
	// A maximum health of zero gives ratio 0, which avoids the division and, like zero health,
	// makes no sound.
	const float ratio = GetMaxHealth() > 0 ? static_cast<float>(GetHealth()) / static_cast<float>(GetMaxHealth()) : 0.0f;
	if (ratio > 0.0f)
	{
		const char* group = "METROPOLICE_PAIN";
		int remember = 0;
		// With a maximum of 40, health 9 is 0.225 and heavy, 33 is 0.825 and light, and 10 is
		// exactly 0.25 and ordinary. The heavy line also sets the light bit, so an officer healed
		// afterwards does not go back to the light one.
		if (!HasMemory(kMemoryHeavyPainSaid) && ratio < 0.25f)
		{
			group = "METROPOLICE_PAIN_HEAVY";
			remember = kMemoryHeavyPainSaid | kMemoryLightPainSaid;
		}
		else if (!HasMemory(kMemoryLightPainSaid) && ratio > 0.8f)
		{
			group = "METROPOLICE_PAIN_LIGHT";
			remember = kMemoryLightPainSaid;
		}
		if (m_Sentences.Speak(group, SENTENCE_PRIORITY_NONE, SENTENCE_ALWAYS) >= 0)
		{
			Remember(remember);
			m_flNextPainSoundTime = Now() + 1.0f;
		}
	}
}

bool CNPC_MetroPolice::ShouldPlayIdleSound()
{
	// Types 2 and 3 mean a squadmate is owed a reply, so the base class's own decision is skipped
	// and only permission to speak counts.
	if ((GetState() == NPC_STATE_IDLE || GetState() == NPC_STATE_ALERT) && m_nIdleChatterType >= 2)
		return IsOkToMakeSound(0);
	return BaseClass::ShouldPlayIdleSound();
}

// The chatter type is a small state machine: 0 waits in silence, 1 may start a line, 2 replies to
// a check and 3 answers a question.
void CNPC_MetroPolice::IdleSound()
{
	const bool criminal = IsPlayerTreatedAsCriminal();
	auto pick = [criminal](const char* plain, const char* marked) { return criminal ? marked : plain; };
	switch (m_nIdleChatterType)
	{
	case 0:
		return;
	case 1:
	{
		// While this line is due it shuts out the others: even if Speak refuses it, the officer
		// says nothing else this time.
		if (m_bPlayerIsNear && !HasMemory(kMemoryIdleHarassSaid))
		{
			if (m_Sentences.Speak("METROPOLICE_IDLE_HARASS_PLAYER", 0, SENTENCE_NOT_GAGGED) >= 0)
			{
				Remember(kMemoryIdleHarassSaid);
				if (GetSquad())
					GetSquad()->RememberForAll(kMemoryIdleHarassSaid);
			}
			return;
		}
		if (EngineRandomInt(0, 1) == 0)
			return;
		// With a squad, a check, a question and a plain remark are equally likely. Without one,
		// every draw becomes the plain remark, since nobody could reply.
		const int r = EngineRandomInt(0, 2);
		if (!GetSquad() || r == 2)
		{
			m_Sentences.Speak(pick("METROPOLICE_IDLE", "METROPOLICE_IDLE_CR"), 0, SENTENCE_IN_SQUAD);
			return;
		}
		const char* group = r == 0 ? pick("METROPOLICE_IDLE_CHECK", "METROPOLICE_IDLE_CHECK_CR")
								   : pick("METROPOLICE_IDLE_QUEST", "METROPOLICE_IDLE_QUEST_CR");
		if (m_Sentences.Speak(group, 0, SENTENCE_IN_SQUAD) >= 0)
		{
			// A check (r 0) sends 2 and a question (r 1) sends 3, matching the reply cases below.
			// The speaker then drops to 0 and waits.
			TellSquadChatter(this, r + 2);
			m_nIdleChatterType = 0;
		}
		return;
	}
	case 2:
	case 3:
	{
		const char* group = m_nIdleChatterType == 2 ? pick("METROPOLICE_IDLE_CLEAR", "METROPOLICE_IDLE_CLEAR_CR")
													: pick("METROPOLICE_IDLE_ANSWER", "METROPOLICE_IDLE_ANSWER_CR");
		if (m_Sentences.Speak(group, 0, SENTENCE_IN_SQUAD) >= 0)
		{
			// The reply closes the exchange: sending 1 to the others releases the waiting speaker
			// and withdraws the reply from anyone else who still owed it.
			TellSquadChatter(this, 1);
			m_nIdleChatterType = 1;
		}
		return;
	}
	default:
		return;
	}
}

void CNPC_MetroPolice::OnSquadMemberKilled(CAI_BaseNPC* member)
{
	BaseClass::OnSquadMemberKilled(member);
	// The null test keeps a missing member from matching an empty manhack handle.
	if (member && member == m_hManhack.Get())
	{
		m_Sentences.Speak("METROPOLICE_MANHACK_KILLED", 0, SENTENCE_NOT_GAGGED);
		DevMsg("My manhack died!\n");
		m_hManhack = nullptr;
		return;
	}
	if (member && member->ClassMatches("npc_manhack"))
		return;
	// An officer waiting for a reply may have been waiting for the dead member, so he goes back to
	// starting lines himself; otherwise he could stay silent.
	if (m_nIdleChatterType == 0)
		m_nIdleChatterType = 1;
	if (SpeakingMembers(this) >= 2)
		m_Sentences.Speak("METROPOLICE_MAN_DOWN", 1, SENTENCE_IN_SQUAD);
	else
		m_Sentences.Speak("METROPOLICE_LAST_OF_SQUAD", 1, SENTENCE_NOT_GAGGED);
}
