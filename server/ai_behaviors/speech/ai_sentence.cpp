/*
 * Lets an NPC shout random sentences from named groups, subject to its gag flag, its squad and the
 * priority of recent sounds. Speak tests the condition, drops any waiting line, asks the NPC
 * whether a sound of that priority may be made, then plays and notes it. SpeakQueued does the same
 * but keeps one picked sentence when nothing played, and UpdateSentenceQueue has to be called
 * repeatedly afterwards to play or expire it. The queue is a single slot, where index -1 means
 * empty.
 */
#include "server/ai_behaviors/speech/ai_sentence.h"

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/baseentity.h"
#include "server/ai/ai_squad.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/world/sentences.h"
#include "platform/engine/random.h"
#include "shared/sound/soundparams.h"

// 0 reports nothing, 1 writes to the developer console and 2 sends the report to the NPC's own
// debug overlay.
ConVar npc_sentences("npc_sentences", "0");

DATA_BEGIN_PLAIN(CAI_SentenceBase)
DATA_FIELD(m_voicePitch, FIELD_INTEGER)
DATA_FIELD(m_nQueuedSentenceIndex, FIELD_INTEGER)
DATA_FIELD(m_flQueueTimeout, FIELD_TIME)
DATA_FIELD(m_nQueueSoundPriority, FIELD_INTEGER)
DATA_END()

namespace
{
// Squad members that speak: silent ones are not counted.
int SpeakingSquadMembers(CAI_BaseNPC* npc)
{
	// No squad gives 0 and a lone speaking member gives 1, so callers test for more than 1 to mean
	// real company.
	CAI_Squad* squad = npc->GetSquad();
	if (!squad)
		return 0;
	int count = 0;
	int it = 0;
	for (CAI_BaseNPC* member = squad->GetFirstMember(&it, true); member; member = squad->GetNextMember(&it, true))
		++count;
	return count;
}
// The engine's name of a sentence, for the reports.
const char* SentenceName(int index)
{
	const char* name = engine ? engine->SentenceNameFromIndex(index) : nullptr;
	// An empty string replaces null because the result goes straight into a %s format.
	return name ? name : "";
}
} // namespace

void AI_SentenceVoice::LoadOnce(const char* entry)
{
	// Positive pitch bounds double as the loaded mark. When the entry is not found nothing is
	// changed, so the defaults stay and the next call tries again.
	if (lowestPitch > 0 && highestPitch > 0)
		return;
	SoundScriptParameters params;
	if (!CBaseEntity::GetParametersForSound(entry, params, nullptr))
		return;
	volume = params.volume;
	soundLevel = params.soundlevel;
	lowestPitch = params.pitchlow;
	highestPitch = params.pitchhigh;
}

int AI_SentenceVoice::PickPitch() const
{
	if (enginerandom && enginerandom->RandomInt(0, 1) == 1)
		return enginerandom->RandomInt(lowestPitch, highestPitch);
	return 100;
}

int AI_SentenceVoice::PickPitchOrOrdinary() const
{
	const bool bounded = lowestPitch > 0 && highestPitch > 0;
	// The draw comes before the bounds test, so a voice without bounds still uses up one random
	// number, as in PickPitch.
	if (enginerandom && enginerandom->RandomInt(0, 1) == 1 && bounded)
		return enginerandom->RandomInt(lowestPitch, highestPitch);
	return 100;
}

void CAI_SentenceBase::SentenceMessage(const char* status, const char* name)
{
	const int mode = npc_sentences.GetInt();
	if (mode == 1)
		DevMsg("SENTENCE [%d %.2f] %s: %s\n", GetOuter()->entindex(), Now(), status, name);
	else if (mode == 2)
		GetOuter()->DebugMsgIfOverlay("SENTENCE [%d %.2f] %s: %s\n", GetOuter()->entindex(), Now(), status, name);
}

bool CAI_SentenceBase::MatchesCondition(int condition)
{
	CAI_BaseNPC* npc = GetOuter();
	// Combat overrides the gag flag.
	const bool ungagged = npc->GetState() == NPC_STATE_COMBAT || !(npc->m_spawnflags & SF_NPC_GAG);
	switch (condition)
	{
	case SENTENCE_ALWAYS:
		return true;
	case SENTENCE_NOT_GAGGED:
		return ungagged;
	case SENTENCE_IN_SQUAD:
		return ungagged && SpeakingSquadMembers(npc) > 1;
	case SENTENCE_SQUAD_LEADER:
		// GetSquad cannot be null here, since a count above 1 needs a squad.
		return ungagged && SpeakingSquadMembers(npc) > 1 && npc->GetSquad()->IsLeader(npc);
	default:
		return true;
	}
}

int CAI_SentenceBase::PlayGroupSentence(const char* group)
{
	const int index = PlayRandomSentenceByGroupName(GetOuter(), group, GetVolume(), GetSoundLevel(), 0, m_voicePitch);
	if (index < 0)
	{
		SentenceMessage("BOGUS", group);
		return -1;
	}
	SentenceMessage("Speaking", SentenceName(index));
	return index;
}

void CAI_SentenceBase::ClearQueue() { m_nQueuedSentenceIndex = -1; }

int CAI_SentenceBase::Speak(const char* group, int priority, int condition)
{
	if (!MatchesCondition(condition))
		return -1;
	// Cleared only after the condition passed, so a refused call leaves an earlier queued line
	// waiting.
	ClearQueue();
	if (priority == SENTENCE_PRIORITY_NONE)
		return PlayGroupSentence(group);
	CAI_BaseNPC* npc = GetOuter();
	if (!npc->IsOkToMakeSound(priority))
	{
		SentenceMessage("CULL", group);
		return -1;
	}
	const int index = PlayGroupSentence(group);
	// Noted even when the group was unknown and index is -1.
	npc->NoteSoundMade(priority, 2.0f);
	return index;
}

int CAI_SentenceBase::SpeakQueued(const char* group, int priority, int condition)
{
	if (!MatchesCondition(condition))
		return -1;
	ClearQueue();
	const int spoken = Speak(group, priority, condition);
	if (spoken >= 0)
		return spoken;
	// Speak gives -1 for a culled line and for an unknown group alike. Picking a sentence now
	// separates them: a group with none to pick queues nothing.
	const int index = PickRandomSentence(group);
	if (index < 0)
		return -1;
	m_nQueueSoundPriority = priority;
	m_nQueuedSentenceIndex = index;
	const int members = SpeakingSquadMembers(GetOuter());
	// The wait grows with the squad: four speaking members give 8 seconds, no squad gives 2.
	m_flQueueTimeout = Now() + 2.0f * static_cast<float>(members > 0 ? members : 1);
	return -1;
}

void CAI_SentenceBase::UpdateSentenceQueue()
{
	if (m_nQueuedSentenceIndex < 0)
		return;
	// Expiry is tested before the priority, so an overdue line is dropped even if it could be
	// played now.
	if (Now() > m_flQueueTimeout)
	{
		ClearQueue();
		return;
	}
	CAI_BaseNPC* npc = GetOuter();
	// A sentence queued without a priority neither asks for a turn to make a sound nor takes one.
	const bool prioritised = m_nQueueSoundPriority != SENTENCE_PRIORITY_NONE;
	if (prioritised && !npc->IsOkToMakeSound(m_nQueueSoundPriority))
		return;
	PlaySentenceById(npc, m_nQueuedSentenceIndex, GetVolume(), GetSoundLevel(), 0, m_voicePitch);
	SentenceMessage("Speaking [from QUEUE]", SentenceName(m_nQueuedSentenceIndex));
	if (prioritised)
		npc->NoteSoundMade(m_nQueueSoundPriority, 0.0f);
	// Must come last, because the calls above still read the queued index.
	ClearQueue();
}
