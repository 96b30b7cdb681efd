/*
 * Chooses an NPC's response to a concept, plays it and remembers it. Speak gathers criteria from
 * the concept, modifiers, NPC and player, lets the response system pick, and hands the result to
 * SpeakDispatchResponse, which plays it by type. Successful lines set the talk timers through
 * NoteSpeaking, which also takes the floor shared by the NPC's side, and end up in the concept
 * history that decides about repeats. Responses are raw owned pointers: the dispatcher deletes a
 * failed one, and the history keeps a spoken one until it is replaced, forgotten or destroyed. The
 * history and timers are saved with the game.
 */
#include "server/ai_behaviors/speech/ai_speech.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/speech/ai_responsesystem.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/scenes/scenecache.h"
#include "server/scenes/scenemanager.h"
#include "server/world/sentences.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entity/saverestore_utlvector.h"

// Any nonzero value prints speech decisions and timings; with a developer level above 0 it also
// writes spoken lines over the NPC.
ConVar ai_debug_speech("ai_debug_speech", "0");

// One floor for player allies and one for everyone else, shared by the expressers of each side, so
// a talking ally does not hold up an enemy.
AI_TalkSemaphore g_FriendlyTalkSemaphore;
AI_TalkSemaphore g_HostileTalkSemaphore;

namespace
{
constexpr float kPrintDuration = 1.5f;
// A line that tells nothing of its length holds the floor this long.
constexpr float kUnknownLineDuration = 3.0f;

// The top centre of the NPC's box, where its lines are written.
Vector TextPosition(CAI_BaseNPC* npc)
{
	Vector position;
	// Normalized coordinates run from 0 to 1 across the box: 0.5, 0.5 is its middle and 1 its top.
	npc->CollisionProp()->NormalizedToWorldSpace(Vector(0.5f, 0.5f, 1.0f), &position);
	return position;
}
} // namespace

void AI_TalkSemaphore::Acquire(float duration, CBaseEntity* owner)
{
	// Takes the floor without asking, replacing any current owner; whoever must wait its turn has
	// to consult IsFree first. Acquired at time 100 for 2.5 seconds, it stays closed to others
	// until the clock has passed 102.5.
	m_flReleaseTime = Now() + duration;
	m_hOwner = owner;
}

bool AI_TalkSemaphore::IsFree(CBaseEntity* talker) const
{
	// The owner is let through during its own hold. A null talker can only pass by time, even if
	// the owner handle is empty too.
	return Now() > m_flReleaseTime || (talker && m_hOwner.Get() == talker);
}

bool CAI_Expresser::NoCase::operator()(const std::string& a, const std::string& b) const
{
	// Ignoring case makes "Hello" and "HELLO" the same key, so they share one history entry.
	return strcasecmp(a.c_str(), b.c_str()) < 0;
}

CAI_Expresser::~CAI_Expresser()
{
	// The history owns its responses through raw pointers, so they are freed by hand; deleting a
	// null one does nothing.
	for (auto& entry : m_ConceptHistories)
		delete entry.second.response;
	// A talker that goes away gives its side the floor back.
	if (CAI_BaseNPC* npc = GetOuter())
	{
		AI_TalkSemaphore& semaphore = SemaphoreFor(npc);
		// Released only if this NPC holds it, since the floor may by now belong to another talker
		// of the same side.
		if (semaphore.m_hOwner.Get() == npc)
			semaphore.Release();
	}
}

AI_TalkSemaphore& CAI_Expresser::SemaphoreFor(CAI_BaseNPC* npc)
{
	return npc->IsPlayerAlly() ? g_FriendlyTalkSemaphore : g_HostileTalkSemaphore;
}

// --- speaking ----------------------------------------------------------------------------------------------------

bool CAI_Expresser::Speak(const char* concept, const char* modifiers)
{
	AI_Response* response = FindResponseForConcept(concept, modifiers);
	if (!response)
		return false;
	if (ai_debug_speech.GetBool())
	{
		// The address's low 32 bits: the line's number is one machine word wide.
		const auto address = static_cast<unsigned int>(reinterpret_cast<uintptr_t>(GetOuter()));
		GetOuter()->DebugMsgIfOverlay("%s (%x) spoke %s (%f)\n", GetOuter()->GetDebugName(), address, concept, Now());
	}
	// Ownership of the response passes on here, so it must not be touched after this call, whether
	// the line was spoken or not.
	return SpeakDispatchResponse(concept, response);
}

AI_Response* CAI_Expresser::FindResponseForConcept(const char* concept, const char* modifiers)
{
	// Returns a newly allocated response that the caller then owns, or null when there is no
	// response system, no match, or the odds roll fails.
	CAI_BaseNPC* npc = GetOuter();
	IResponseSystem* system = npc->GetResponseSystem();
	if (!system)
		return nullptr;

	AI_CriteriaSet set;
	// The concept and the modifiers get weight 5, while the facts added below are left to their
	// own weights.
	set.AppendCriteria("concept", concept ? concept : "", 5.0f);
	if (modifiers)
	{
		// Modifiers are key:value pairs. The copy holds 254 characters, and anything beyond that
		// is cut off.
		char copy[255];
		snprintf(copy, sizeof(copy), "%s", modifiers);
		const char* rest = copy;
		while (rest && *rest)
		{
			char key[128], value[128];
			const char* next = SplitContext(rest, key, sizeof(key), value, sizeof(value));
			// Text left without a colon holds no further pair, so the parse ends and that
			// remainder is ignored.
			if (!strchr(rest, ':'))
				break;
			set.AppendCriteria(key, value, 5.0f);
			rest = next;
		}
	}
	npc->AppendResponseCriteria(set);
	if (auto* player = static_cast<CBasePlayer*>(UTIL_PlayerByIndex(1)))
		player->ModifyOrAppendPlayerCriteria(set);

	auto* response = new AI_Response;
	// A match with empty text counts as no match, since there would be nothing to play.
	if (!system->FindBestResponse(set, *response, this) || !response->Text()[0])
	{
		delete response;
		return nullptr;
	}
	const int odds = response->EffectiveOdds();
	// Odds of 30 keep the response on rolls 1 to 30 and drop it on 31 to 100; odds of 0 drop it on
	// any roll. At 100 or more no random number is drawn.
	if (odds < 100 && EngineRandomInt(1, 100) > odds)
	{
		delete response;
		return nullptr;
	}
	return response;
}

bool CAI_Expresser::SpeakDispatchResponse(const char* concept, AI_Response* response)
{
	// Takes ownership of the response: each path below either deletes it and returns false, or
	// stores it in the concept history and returns true.
	CAI_BaseNPC* npc = GetOuter();
	const char* text = response->Text();
	const float delay = response->RandomDelay();
	const int soundLevel = response->EffectiveSoundLevel();

	// A named concept interrupts the line in progress. An empty concept skips this whole step,
	// including the test for a scripted scene.
	if (IsSpeaking() && concept && concept[0])
	{
		DevMsg("SpeakDispatchResponse:  NPC ( %i/%s ) already speaking, forcing '%s'\n", npc->entindex(),
			   npc->GetDebugName(), concept);
		npc->StopInstancedScenes();
		npc->SentenceStop();
		// Tested after the NPC's own scenes and sentence were stopped, so what still runs is a
		// scripted scene, and that one wins over the new line. The earlier line stays stopped even
		// though the new one is refused.
		if (IsRunningScriptedScene(npc, true))
		{
			DevMsg("SpeakDispatchResponse:  NPC ( %i/%s ) refusing to speak due to scene entity, tossing '%s'\n",
				   npc->entindex(), npc->GetDebugName(), concept);
			delete response;
			return false;
		}
	}

	bool spoke = false;
	switch (response->Type())
	{
	case RESPONSE_SPEAK:
		if (response->IsNoScene())
		{
			npc->EmitSound(text);
			// EmitSound yields no duration here, so the length is looked up separately for the
			// talk timers.
			NoteSpeaking(ResponseDuration(npc, *response), delay);
			spoke = true;
		}
		else
			spoke = SpeakAutoGeneratedScene(text, delay);
		break;
	case RESPONSE_SENTENCE:
		// Compared with -1 because index 0 is a valid sentence.
		spoke = SpeakRawSentence(text, delay, 1.0f, soundLevel) != -1;
		break;
	case RESPONSE_SCENE:
		spoke = SpeakRawScene(text, delay);
		break;
	case RESPONSE_PRINT:
		// Without a developer level nothing is shown and the response counts as unspoken, so it
		// leaves no trace in the history. A printed line does not go through NoteSpeaking and so
		// neither sets the stop time nor takes the floor.
		if (GetDeveloperLevel() > 0)
		{
			DebugOverlay_Text(TextPosition(npc), text, true, kPrintDuration);
			spoke = true;
		}
		break;
	default:
		break;
	}
	if (!spoke)
	{
		delete response;
		return false;
	}

	// Marks this moment, so that CanSpeakNow refuses a second line at the same clock time even
	// when no talk timer was set, as after a printed line.
	m_flLastTimeAcceptedSpeak = Now();
	if (ai_debug_speech.GetBool() && GetDeveloperLevel() > 0 && text[0] && response->Type() != RESPONSE_PRINT)
	{
		char line[256];
		snprintf(line, sizeof(line), "%s: %s", concept ? concept : "", text);
		DebugOverlay_Text(TextPosition(npc), line, true, kPrintDuration);
	}
	// The history owns the response from here on. A null concept is filed under the empty name.
	RecordSpokenConcept(concept ? concept : "", response, true);
	return true;
}

bool CAI_Expresser::SpeakRawScene(const char* scene, float delay)
{
	const float duration = GetOuter()->PlayScene(scene, delay);
	// A duration of zero or less means the scene did not play; the timers and the floor are left
	// untouched, so another line may be tried at once.
	if (duration <= 0.0f)
		return false;
	if (ai_debug_speech.GetBool())
		DevMsg("SpeakRawScene( %s, %f) %f\n", scene, delay, duration);
	NoteSpeaking(duration, delay);
	return true;
}

bool CAI_Expresser::SpeakAutoGeneratedScene(const char* sound, float delay)
{
	const float duration = GetOuter()->PlayAutoGeneratedSoundScene(sound);
	if (duration <= 0.0f)
		return false;
	if (ai_debug_speech.GetBool())
		DevMsg("SpeakAutoGeneratedScene( %s, %f) %f\n", sound, delay, duration);
	NoteSpeaking(duration, delay);
	return true;
}

int CAI_Expresser::SpeakRawSentence(const char* sentence, float delay, float volume, int soundLevel, CBaseEntity*)
{
	if (!sentence || !sentence[0])
		return -1;
	CAI_BaseNPC* npc = GetOuter();
	int index;
	// A leading '!' names one particular sentence; any other text is a group from which one is
	// picked at random. An unknown name returns before the timers are touched.
	if (sentence[0] == '!')
	{
		index = SentenceIdFromName(sentence);
		if (index < 0)
			return -1;
		PlaySentenceById(npc, index, volume, soundLevel, 0, VoicePitchForLine());
	}
	else
		index = PlayRandomSentenceByGroupName(npc, sentence, volume, soundLevel, 0, VoicePitchForLine());
	// A sentence the engine knows no length of holds the floor for the least time NoteSpeaking gives.
	const float length = engine && index >= 0 ? engine->SentenceLength(index) : 0.0f;
	if (ai_debug_speech.GetBool())
		DevMsg("SpeakRawSentence( %s, %f) %f\n", sentence, delay, length);
	NoteSpeaking(length, delay);
	return index;
}

void CAI_Expresser::SpeakEveryResponse()
{
	CAI_BaseNPC* npc = GetOuter();
	IResponseSystem* system = npc->GetResponseSystem();
	if (!system)
		return;
	std::vector<AI_Response*> responses;
	system->GetAllResponses(&responses);
	for (AI_Response* response : responses)
	{
		Msg("Response: %s\n", response->Text());
		// The dispatcher takes over each response. The empty concept keeps one line from
		// interrupting the previous one, so all are started in a row without waiting, and each
		// replaces the one before it under the empty name in the history.
		SpeakDispatchResponse("", response);
	}
}

// --- timers ------------------------------------------------------------------------------------------------------

void CAI_Expresser::NoteSpeaking(float duration, float delay)
{
	// The sink hears of the line before the timers change, so it still sees the old ones if it
	// asks.
	if (m_pSink)
		m_pSink->OnSpeechStarted();
	// Started at 100 with duration 2 and delay 0.5, the line stops at 102.5, or at 102 without the
	// delay, and the floor is held until 102.5. With duration and delay both 0 the NPC's own stop
	// time becomes 103, while the floor is acquired for 0 seconds.
	float total = duration + delay;
	if (total <= 0.0f)
	{
		m_flStopTalkTime = Now() + kUnknownLineDuration;
		total = 0.0f;
	}
	else
		m_flStopTalkTime = Now() + total;
	m_flStopTalkTimeWithoutDelay = m_flStopTalkTime - delay;
	if (ai_debug_speech.GetBool())
		DevMsg("NoteSpeaking( %f, %f ) (stop at %f)\n", total, delay, m_flStopTalkTime);
	// An expresser without a sink takes part in the shared floor; only a sink can opt out.
	if (!m_pSink || m_pSink->UsesTalkSemaphore())
		SemaphoreFor(GetOuter()).Acquire(total, GetOuter());
}

bool CAI_Expresser::IsSpeaking()
{
	if (m_flStopTalkTime > Now() && ai_debug_speech.GetBool())
		DevMsg("IsSpeaking() %f\n", m_flStopTalkTime - Now());
	// The first test covers the moment a line was accepted, even if its stop time is not in the
	// future.
	return m_flLastTimeAcceptedSpeak == Now() || m_flStopTalkTime > Now();
}

bool CAI_Expresser::CanSpeakNow()
{
	// The later of the two times counts, so a block outlasts a short line and a long line outlasts
	// a block. Speech is allowed again exactly at that time.
	const float until = m_flStopTalkTime > m_flBlockedTalkTime ? m_flStopTalkTime : m_flBlockedTalkTime;
	return m_flLastTimeAcceptedSpeak != Now() && Now() >= until;
}

bool CAI_Expresser::CanSpeakAfterOwnLine()
{
	// Like CanSpeakNow, but measured without the delay. For a line of duration 2 and delay 0.5
	// started at 100, this allows speech from 102 while CanSpeakNow waits until 102.5.
	const float until =
		m_flStopTalkTimeWithoutDelay > m_flBlockedTalkTime ? m_flStopTalkTimeWithoutDelay : m_flBlockedTalkTime;
	return m_flLastTimeAcceptedSpeak != Now() && Now() >= until;
}

void CAI_Expresser::BlockSpeechUntil(float time)
{
	// Overwrites the earlier block, so a smaller time shortens or lifts it.
	m_flBlockedTalkTime = time;
	if (ai_debug_speech.GetBool())
		DevMsg("BlockSpeechUntil(%f) %f\n", time, time - Now());
}

// A small random rise keeps repeated lines from sounding alike: a voice pitch of 100 gives 100 to
// 103.
int CAI_Expresser::VoicePitchForLine() { return m_voicePitch + EngineRandomInt(0, 3); }

bool CAI_Expresser::IsTalkSemaphoreFree(CAI_BaseNPC* talker)
{
	// A sink that opts out neither waits for the floor here nor takes it in NoteSpeaking.
	if (m_pSink && !m_pSink->UsesTalkSemaphore())
		return true;
	return SemaphoreFor(talker).IsFree(talker);
}

// May lie in the past, which means the floor is free.
float CAI_Expresser::TalkSemaphoreReleaseTime(CAI_BaseNPC* npc) { return SemaphoreFor(npc).m_flReleaseTime; }

// --- concept history ---------------------------------------------------------------------------------------------

bool CAI_Expresser::CanSpeakConceptAgain(const char* concept)
{
	auto found = m_ConceptHistories.find(concept);
	// A concept without an entry, or recorded without a response, has no rule against repeating
	// it.
	if (found == m_ConceptHistories.end() || !found->second.response)
		return true;
	const AI_Response* response = found->second.response;
	// A speak-once response bars its concept for as long as the entry exists; ForgetSpokenConcept
	// lifts the bar.
	if (response->IsSpeakOnce())
		return false;
	// The delay is asked for on each call and not stored. Spoken at 50 with a delay of 10, the
	// concept is allowed again from 60.
	const float delay = response->RandomRespeakDelay();
	if (delay == 0.0f || found->second.timeSpoken == -1.0f)
		return true;
	return Now() >= found->second.timeSpoken + delay;
}

bool CAI_Expresser::HasSpokenConcept(const char* concept) const
{
	auto found = m_ConceptHistories.find(concept);
	// A time of -1 stands for never spoken, so an entry alone is not proof.
	return found != m_ConceptHistories.end() && found->second.timeSpoken != -1.0f;
}

float CAI_Expresser::TimeConceptSpoken(const char* concept) const
{
	auto found = m_ConceptHistories.find(concept);
	return found == m_ConceptHistories.end() ? -1.0f : found->second.timeSpoken;
}

void CAI_Expresser::RecordSpokenConcept(const char* concept, AI_Response* response, bool notify)
{
	// Creates the entry if the concept is new. A null response renews only the time and keeps the
	// response already stored, whose repeat rules go on applying.
	ConceptHistory_t& history = m_ConceptHistories[concept];
	history.timeSpoken = Now();
	if (response)
	{
		// The old response is freed first, so the caller must not pass the very pointer the entry
		// already holds.
		delete history.response;
		history.response = response;
	}
	// Told last, so a sink that looks up the concept finds the new time.
	if (notify && m_pSink)
		m_pSink->OnConceptSpoken(concept);
}

void CAI_Expresser::ForgetSpokenConcept(const char* concept)
{
	auto found = m_ConceptHistories.find(concept);
	if (found == m_ConceptHistories.end())
		return;
	// Freed before the erase, which would otherwise lose the only pointer to it.
	delete found->second.response;
	m_ConceptHistories.erase(found);
}

void CAI_Expresser::PrintConceptHistory() const
{
	int number = 1;
	for (const auto& entry : m_ConceptHistories)
		DevMsg("%i: %s at %f\n", number++, entry.first.c_str(), entry.second.timeSpoken);
}

// --- filter and facts ------------------------------------------------------------------------------------------

bool CAI_Expresser::AcceptsResponse(int type, const char* text)
{
	// Text of any other type is accepted unless null; only scenes are checked further.
	if (type != RESPONSE_SCENE)
		return text != nullptr;
	if (!text)
		return false;
	char scene[256];
	// The name is expanded for this NPC's gender before the lookup, because the duration has to be
	// that of the expanded scene. Without an NPC it is used as written.
	if (CAI_BaseNPC* npc = GetOuter())
		npc->GenderExpandString(text, scene, sizeof(scene));
	else
		snprintf(scene, sizeof(scene), "%s", text);
	// A scene with no positive duration is turned down here, before it can be chosen;
	// SpeakRawScene treats such a duration as a failure too.
	return GetSceneDuration(scene) > 0.0f;
}

float CAI_Expresser::ResponseDuration(CAI_BaseNPC* npc, const AI_Response& response)
{
	switch (response.Type())
	{
	case RESPONSE_SPEAK:
	{
		// The wave the sound plays for this NPC's model, as long as the engine says it is.
		const string_t model = npc ? npc->GetModelName() : STRING_NONE;
		return CBaseEntity::GetSoundDuration(response.Text(), model != STRING_NONE ? STRING(model) : nullptr);
	}
	case RESPONSE_SENTENCE:
		// A fixed figure, not a measured one; SpeakRawSentence asks the engine for the real length
		// instead.
		return 999.0f;
	case RESPONSE_SCENE:
		return GetSceneDuration(response.Text());
	case RESPONSE_PRINT:
		return 1.0f;
	default:
		return 0.0f;
	}
}

void CAI_Expresser::AppendNPCSpeechCriteria(CAI_BaseNPC* npc, AI_CriteriaSet& set)
{
	if (const char* activity = CAI_BaseNPC::GetActivityName(npc->GetActivity()))
		if (activity[0])
			set.AppendCriteria("activity", activity);

	// Indexed by the numeric state, so the order must follow the NPC_STATE values and the bound of
	// 7 must match the table. State 3 gives "[NPCState::Combat]"; a state outside the table adds
	// nothing.
	static const char* const states[] = {"None", "Idle", "Alert", "Combat", "Scripted", "PlayDead", "Dead"};
	const int state = npc->GetState();
	if (state >= 0 && state < 7)
	{
		char text[64];
		snprintf(text, sizeof(text), "[NPCState::%s]", states[state]);
		set.AppendCriteria("npcstate", text);
	}

	char text[64];
	// With an enemy the time since combat is "-1". A last enemy time of 0 means there has been
	// none and gives "999999.0". Otherwise it is the elapsed time: last enemy at 90, now 100,
	// gives "10.000000". The enemy criterion is absent when there is no enemy.
	if (CBaseEntity* enemy = npc->GetEnemy())
	{
		set.AppendCriteria("enemy", enemy->GetClassname());
		set.AppendCriteria("timesincecombat", "-1");
	}
	else if (npc->GetLastEnemyTime() == 0.0f)
		set.AppendCriteria("timesincecombat", "999999.0");
	else
	{
		snprintf(text, sizeof(text), "%f", Now() - npc->GetLastEnemyTime());
		set.AppendCriteria("timesincecombat", text);
	}

	snprintf(text, sizeof(text), "%.3f", npc->GetSmoothedVelocity().Length());
	set.AppendCriteria("speed", text);
	CBaseCombatWeapon* weapon = npc->GetActiveWeapon();
	set.AppendCriteria("weapon", weapon ? weapon->GetClassname() : "none");

	// The local player is used only in a game for one client. Otherwise player stays null, the
	// distance is reported as 16384 and seenbyplayer as 0.
	CBasePlayer* player = (g_engineGlobals && g_engineGlobals->maxClients <= 1) ? UTIL_GetLocalPlayer() : nullptr;
	if (player)
	{
		snprintf(text, sizeof(text), "%f", (player->GetAbsOrigin() - npc->GetAbsOrigin()).Length());
		set.AppendCriteria("distancetoplayer", text);
	}
	else
	{
		snprintf(text, sizeof(text), "%i", 16384);
		set.AppendCriteria("distancetoplayer", text);
	}
	set.AppendCriteria("seeplayer", npc->HasCondition(COND_SEE_PLAYER) ? "1" : "0");
	// The two sight criteria look in opposite directions: seeplayer is the NPC's own condition,
	// while this needs the NPC inside the player's view cone and visible to the player.
	const bool seen = player && player->FInViewCone(npc->WorldSpaceCenter()) && player->FVisible(npc, 0x4081);
	set.AppendCriteria("seenbyplayer", seen ? "1" : "0");
}

// --- saved state ------------------------------------------------------------------------------------------------

namespace
{
void ReadNamedString(IRestore& restore, char* text, int size)
{
	// The header has to be read first, as it gives the stored length that ReadString needs. An
	// empty record leaves an empty string.
	SaveRecordHeader header{};
	restore.ReadHeader(&header);
	text[0] = '\0';
	if (header.size > 0)
		restore.ReadString(text, size, header.size);
}

// The spoken concepts: their count, then one block per concept holding its name, its own fields, and whether
// a response follows, and the response.
class CConceptHistoriesDataOps final : public CDefSaveRestoreOps
{
public:
	static CAI_Expresser::ConceptHistories& HistoriesOf(const SaveRestoreFieldInfo_t& info)
	{
		return *static_cast<CAI_Expresser::ConceptHistories*>(info.pField);
	}
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		const CAI_Expresser::ConceptHistories& histories = HistoriesOf(info);
		const int count = static_cast<int>(histories.size());
		// Written first because Restore needs the number of blocks before it reads them.
		save->WriteInt(&count);
		for (const auto& entry : histories)
		{
			save->StartBlock();
			// Name, fields, flag, response: Restore reads in this same order, so both must change
			// together.
			save->WriteString("", entry.first.c_str());
			save->WriteAll(&entry.second, &ConceptHistory_t::m_DataMap);
			// The data map of ConceptHistory_t covers only the time, so the response is written by
			// hand, with a flag that tells Restore whether one follows.
			const bool hasResponse = entry.second.response != nullptr;
			save->WriteBool(&hasResponse);
			if (hasResponse)
				CAI_Expresser::SaveResponse(*save, *entry.second.response);
			save->EndBlock();
		}
	}
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		CAI_Expresser::ConceptHistories& histories = HistoriesOf(info);
		const int count = restore->ReadInt();
		// An implausible count ends the restore before any block is read, leaving the history as
		// it was.
		if (!RestoreCountFits(restore, count, 8, "spoken concepts"))
			return;
		for (int i = 0; i < count; ++i)
		{
			restore->StartBlock();
			char concept[512];
			ReadNamedString(*restore, concept, sizeof(concept));
			// Read into a temporary first, so that the block is consumed in full even when its
			// entry is then dropped.
			ConceptHistory_t read;
			restore->ReadAll(&read, &ConceptHistory_t::m_DataMap);
			bool hasResponse = false;
			restore->ReadBool(&hasResponse);
			AI_Response* response = nullptr;
			if (hasResponse)
			{
				response = new AI_Response;
				CAI_Expresser::RestoreResponse(*restore, response);
			}
			// An entry with an empty name is not kept, such as the one SpeakEveryResponse leaves
			// behind; its response is freed here because nothing else owns it.
			if (concept[0])
			{
				ConceptHistory_t& history = histories[concept];
				// Frees the response of an entry that already exists, for a history that was not
				// empty or a name that occurs twice.
				delete history.response;
				history.timeSpoken = read.timeSpoken;
				history.response = response; // read back without criteria, as a copy has none
			}
			else
				delete response;
			restore->EndBlock();
		}
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override { return HistoriesOf(info).empty(); }
};

CConceptHistoriesDataOps g_ConceptHistoriesDataOps;
} // namespace

// The response pointer is left out on purpose of this map: it is saved as an object by the history
// operations above, since an address means nothing in a later run.
DATA_BEGIN_PLAIN(ConceptHistory_t)
DATA_FIELD(timeSpoken, FIELD_TIME)
DATA_END()

DATA_BEGIN_PLAIN(CAI_Expresser)
DATA_CUSTOM_FIELD(m_ConceptHistories, &g_ConceptHistoriesDataOps)
DATA_FIELD(m_flStopTalkTime, FIELD_TIME)
DATA_FIELD(m_flStopTalkTimeWithoutDelay, FIELD_TIME)
DATA_FIELD(m_flBlockedTalkTime, FIELD_TIME)
DATA_FIELD(m_voicePitch, FIELD_INTEGER)
DATA_FIELD(m_flLastTimeAcceptedSpeak, FIELD_TIME)
DATA_END()

void CAI_Expresser::Save(ISave& save) { save.WriteAll(this, &m_DataMap); }

// Only fields in the data map come back; the sink pointer is not one of them and keeps its present
// value.
void CAI_Expresser::Restore(IRestore& restore) { restore.ReadAll(this, &m_DataMap); }

void CAI_Expresser::SaveResponse(ISave& save, const AI_Response& response)
{
	save.WriteAll(&response, &AI_Response::m_DataMap);
}

void CAI_Expresser::RestoreResponse(IRestore& restore, AI_Response* response)
{
	restore.ReadAll(response, &AI_Response::m_DataMap);
	// Has to follow the read, which fills in the texts it works on.
	response->TerminateTexts();
}

namespace
{
void CC_NPC_SpeakAll()
{
	// Acts on the NPC the calling player looks at. Without a player, a target, an NPC or an
	// expresser the command does nothing and prints nothing.
	CBasePlayer* player = UTIL_GetCommandClient();
	auto* entity = player ? FindEntityPlayerLooksAt(player) : nullptr;
	CAI_BaseNPC* npc = entity && entity->IsNPC() ? static_cast<CAI_BaseNPC*>(entity) : nullptr;
	if (npc && npc->GetExpresser())
		npc->GetExpresser()->SpeakEveryResponse();
}
ConCommand npc_speakall("npc_speakall", CC_NPC_SpeakAll, "Force the npc to try and speak all thier responses");
} // namespace
