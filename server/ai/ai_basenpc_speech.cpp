// The NPC's own voice: sentences it plays, when it may make a sound again, its
// idle chatter, and the one heard sound a schedule can hold on to while it
// reacts to it.
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_squad.h"
#include "server/entry/engine_interfaces.h"
#include "server/world/sentences.h"
#include "shared/entity/entity_consts.h"

namespace
{
float Now() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
float RandomFloat(float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : low; }
int RandomInt(int low, int high) { return enginerandom ? enginerandom->RandomInt(low, high) : low; }
constexpr int kSentencePitch = 100;
} // namespace

// A leading '!' names one sentence; other text names a group, from which a random sentence is
// played. A null name or an NPC that isn't alive gives -1. An unknown '!' name also returns -1,
// since the looked-up index is handed back as it is.
int CAI_BaseNPC::PlaySentence(const char* sentence, float, float volume, int soundLevel, CBaseEntity*)
{
	if (!sentence || GetLifeState() != LIFESTATE_ALIVE)
		return -1;
	if (sentence[0] == '!')
	{
		const int index = SentenceIdFromName(sentence);
		PlaySentenceById(this, index, volume, soundLevel, 0, kSentencePitch);
		return index;
	}
	return PlayRandomSentenceByGroupName(this, sentence, volume, soundLevel, 0, kSentencePitch);
}

int CAI_BaseNPC::PlayScriptedSentence(const char* sentence, float delay, float volume, int soundLevel, bool,
									  CBaseEntity* listener)
{
	return PlaySentence(sentence, delay, volume, soundLevel, listener);
}

void CAI_BaseNPC::SentenceStop() { EmitSound("AI_BaseNPC.SentenceStop"); }

// The gag is tested first and holds outside combat whatever the priority. In a squad the squad's
// answer replaces the NPC's own wait time and priority.
bool CAI_BaseNPC::IsOkToMakeSound(int priority)
{
	if ((m_spawnflags & SF_NPC_GAG) && m_NPCState != NPC_STATE_COMBAT)
		return false;
	if (m_pSquad)
		return m_pSquad->CanMakeSound(priority);
	return Now() > m_flSoundWaitTime || priority > m_nSoundPriority;
}

// With duration 2 at time 10, the NPC's own wait ends between 13.5 and 14. The squad's end time
// comes from a second random draw, so the two can differ by up to half a second.
void CAI_BaseNPC::NoteSoundMade(int priority, float duration)
{
	m_nSoundPriority = priority;
	m_flSoundWaitTime = Now() + duration + RandomFloat(1.5f, 2.0f);
	if (m_pSquad)
		m_pSquad->NoteSquadSound(priority, Now() + duration + RandomFloat(1.5f, 2.0f));
}

bool CAI_BaseNPC::ShouldPlayIdleSound()
{
	// The roll passes once in a hundred calls on average, and is drawn only in the idle or alert
	// state.
	return (m_NPCState == NPC_STATE_IDLE || m_NPCState == NPC_STATE_ALERT) && RandomInt(0, 99) == 0 &&
		   !(m_spawnflags & SF_NPC_GAG);
}

void CAI_BaseNPC::LockBestSound()
{
	// The old lock must go first, or GetBestSound would answer with the held sound instead of
	// choosing anew.
	UnlockBestSound();
	// The sound is copied, so the lock outlasts the sound's own entry in the list. With nothing
	// heard, the NPC stays unlocked.
	if (CSound* best = GetBestSound(0xFFF1F))
		*m_pLockedBestSound = *best;
}

bool CAI_BaseNPC::SoundIsVisible(CSound* sound)
{
	CBaseEntity* blocker = nullptr;
	// A trace stopped by the sound's own maker still counts as seeing it.
	return FVisiblePoint(sound->GetSoundReactOrigin(), 0x4081, &blocker) || (blocker && blocker == sound->GetOwner());
}

CSound* CAI_BaseNPC::GetSoundReactPointNear(int soundType)
{
	return CSoundEnt::GetNearestSoundOfType(soundType, EarPosition());
}

void CAI_BaseNPC::UnlockBestSound()
{
	if (m_pLockedBestSound->m_iType == SOUND_NONE)
		return;
	// The type is cleared before the heard sounds are processed, because a lock still in place
	// would decide the conditions again.
	m_pLockedBestSound->m_iType = SOUND_NONE;
	// What the senses heard meanwhile decides again.
	ProcessHeardSounds();
}
