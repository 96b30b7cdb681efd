/*
 * Decides when a friendly NPC may talk, picks what it says and to whom, and ties speech to its
 * schedules, damage, healing and scenes. Lines pass category and concept checks, then are either
 * spoken at once or queued as the pending line, which a speech schedule later hands to the
 * expresser. Idle chatter enters through schedule translation, while combat, wound and death
 * events ask for their lines directly. The talk target chosen along the way also steers the eyes
 * and the "!speechtarget" name, and the stare clock kept while gathering conditions feeds the idle
 * choice.
 */
#include "server/ai_behaviors/ai_playerally.h"

#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/ai_behaviors/speech/ai_speechfilter.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/entry/server_clock.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "server/entity/variant.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/scenes/scenemanager.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

ConVar sv_npc_talker_maxdist("sv_npc_talker_maxdist", "1024", 0, "NPCs over this distance from the player won't attempt to speak.");
ConVar sk_ally_regen_time("sk_ally_regen_time", "0.2", 0, "Time taken for an ally to regenerate a point of health.");

namespace
{
bool SinglePlayer() { return g_engineGlobals && g_engineGlobals->maxClients == 1; }

constexpr int CLASS_PLAYER_ALLY = 3;
constexpr int DISPOSITION_LIKE = 3;
constexpr int EFLAG_BARNACLE_PULL = 0x100000;
constexpr float SPEECH_TARGET_RANGE = 500.0f;
constexpr float STARE_RANGE = 128.0f;
constexpr float STARE_SPEED = 100.0f;
constexpr float STARE_TIME = 6.0f;
constexpr int FAIL_NO_PENDING_SPEECH = 17;
constexpr int MAX_PENDING_TEXT = 4095;

// Defined ahead of the schedule table below, which takes its address; objects in one source file
// are constructed in order of definition.
CAI_ClassScheduleIdSpace g_allySpace;
// In each schedule the line is started first and the NPC then stops and waits for it to finish.
// The idle version can also be broken by the sound of combat; the combat version ignores light
// damage and has no random pause at the end.
CAI_ClassSchedules g_allySchedules(
	"CAI_PlayerAlly", &g_allySpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
	{
		{"SCHED_TALKER_SPEAK_PENDING_IDLE", CAI_PlayerAlly::SCHED_TALKER_SPEAK_PENDING_IDLE},
		{"SCHED_TALKER_SPEAK_PENDING_ALERT", CAI_PlayerAlly::SCHED_TALKER_SPEAK_PENDING_ALERT},
		{"SCHED_TALKER_SPEAK_PENDING_COMBAT", CAI_PlayerAlly::SCHED_TALKER_SPEAK_PENDING_COMBAT},
	},
	{{"TASK_TALKER_SPEAK_PENDING", CAI_PlayerAlly::TASK_TALKER_SPEAK_PENDING}},
	{
		{"COND_TALKER_CLIENTUNSEEN", CAI_PlayerAlly::COND_TALKER_CLIENTUNSEEN},
		{"COND_TALKER_PLAYER_DEAD", CAI_PlayerAlly::COND_TALKER_PLAYER_DEAD},
		{"COND_TALKER_PLAYER_STARING", CAI_PlayerAlly::COND_TALKER_PLAYER_STARING},
	},
	{
		"Schedule SCHED_TALKER_SPEAK_PENDING_IDLE Tasks TASK_TALKER_SPEAK_PENDING 0 TASK_STOP_MOVING 0 "
		"TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_WAIT_FOR_SPEAK_FINISH 0 TASK_WAIT_RANDOM 0.5 "
		"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_HEAR_COMBAT "
		"COND_PLAYER_PUSHING COND_GIVE_WAY",
		"Schedule SCHED_TALKER_SPEAK_PENDING_ALERT Tasks TASK_TALKER_SPEAK_PENDING 0 TASK_STOP_MOVING 0 "
		"TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_WAIT_FOR_SPEAK_FINISH 0 TASK_WAIT_RANDOM 0.5 "
		"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_PLAYER_PUSHING "
		"COND_GIVE_WAY",
		"Schedule SCHED_TALKER_SPEAK_PENDING_COMBAT Tasks TASK_TALKER_SPEAK_PENDING 0 TASK_STOP_MOVING 0 "
		"TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_WAIT_FOR_SPEAK_FINISH 0 Interrupts COND_HEAVY_DAMAGE "
		"COND_HEAR_DANGER",
	});

// Height is ignored, so a player on a ledge straight above counts as being at distance zero.
float PlayerallyHorizontalDist(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}
} // namespace

namespace
{
// The pending line's concept: a text of bounded length.
class CPendingConceptDataOps final : public CDefSaveRestoreOps
{
public:
	static std::string& ConceptOf(const SaveRestoreFieldInfo_t& info) { return *static_cast<std::string*>(info.pField); }
	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		// A concept of 4095 characters is saved whole; one of 4096 is replaced by the marker text,
		// since Restore reads into a buffer of 4095 characters plus the terminator.
		const std::string& concept = ConceptOf(info);
		save->WriteString("", concept.size() > MAX_PENDING_TEXT ? "<<invalid>>" : concept.c_str());
	}
	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		SaveRecordHeader header{};
		restore->ReadHeader(&header);
		char concept[MAX_PENDING_TEXT + 1] = {};
		// A record of size zero leaves the zeroed buffer alone, so the concept comes back empty.
		if (header.size > 0)
			restore->ReadString(concept, sizeof(concept), header.size);
		ConceptOf(info) = concept;
	}
	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override { return ConceptOf(info).empty(); }
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override { ConceptOf(info).clear(); }
};

CPendingConceptDataOps g_PendingConceptDataOps;
} // namespace

DATA_BEGIN(CAI_PlayerAlly)
DATA_EMBEDDED(m_PendingResponse)
DATA_CUSTOM_FIELD(m_PendingConcept, &g_PendingConceptDataOps)
DATA_FIELD(m_TimePendingSet, FIELD_TIME)
DATA_FIELD(m_hTalkTarget, FIELD_EHANDLE)
DATA_FIELD(m_flNextRegenTime, FIELD_TIME)
DATA_FIELD(m_flTimePlayerStartStare, FIELD_TIME)
DATA_EMBEDDED_AUTO_ARRAY(m_ConceptCategoryTimers)
DATA_FIELD(m_hSpeechFilter, FIELD_EHANDLE)
DATA_INPUTFUNC(FIELD_VOID, "IdleRespond", InputIdleRespond)
DATA_END()

CAI_PlayerAlly::CAI_PlayerAlly() { g_allySchedules.EnsureLoaded(); }

CAI_ClassScheduleIdSpace* CAI_PlayerAlly::GetClassScheduleIdSpace()
{
	g_allySchedules.EnsureLoaded();
	return &g_allySpace;
}

bool CAI_PlayerAlly::AreClassSchedulesLoaded() { return g_allySchedules.AreLoaded(); }

int CAI_PlayerAlly::Restore(IRestore& restore)
{
	const int result = BaseClass::Restore(restore);
	// Has to follow the base restore, which fills the pending response from the save.
	m_PendingResponse.TerminateTexts();
	return result;
}

// --- permission ------------------------------------------------------------------------------------------------

bool CAI_PlayerAlly::IsPersonalCategoryReady(int category) const
{
	// A category outside the table has no timer and counts as ready; the range tests come first so
	// the array is never indexed with it.
	return category < 0 || category >= SPEECH_NUM_CATEGORIES || m_ConceptCategoryTimers[category].Expired();
}

void CAI_PlayerAlly::SetPersonalCategoryDelay(int category, float minDelay, float maxDelay)
{
	if (category >= 0 && category < SPEECH_NUM_CATEGORIES)
		m_ConceptCategoryTimers[category].Set(minDelay, maxDelay);
}

void CAI_PlayerAlly::DelayIdleSpeech(float delay)
{
	CAI_AllySpeechManager* manager = AcquireAllySpeechManager();
	if (!manager)
		return;
	// A delay of -1 selects the idle category's own global range from its table row; other values
	// become a fixed delay. Either way the manager's global timer is set, not this ally's personal
	// one.
	if (delay == -1.0f)
	{
		const AI_SpeechCategoryRow_t& row = CAI_AllySpeechManager::CategoryRow(SPEECH_IDLE);
		manager->SetGlobalCategoryDelay(SPEECH_IDLE, row.globalMin, row.globalMax);
	}
	else
	{
		manager->SetGlobalCategoryDelay(SPEECH_IDLE, delay, delay);
	}
}

// Runs the checks shared by all concepts of a category. Answering the player skips the category
// timers, uses the expresser's after-own-line test in place of its normal one, and yields only to
// scenes that carry speech. Being dead, gagged, scripted or pulled by a barnacle refuses both
// kinds.
bool CAI_PlayerAlly::MaySpeakInCategory(int category, bool respondingToPlayer)
{
	CAI_AllySpeechManager* manager = AcquireAllySpeechManager();
	if (!manager)
		return false;
	if (GetLifeState() != 0 || (m_spawnflags & SF_ALLY_GAG) || GetState() == NPC_STATE_SCRIPT ||
		IsEFlagSet(EFLAG_BARNACLE_PULL) || m_bInAScript)
		return false;
	if (!respondingToPlayer && (!manager->IsGlobalCategoryReady(category) || !IsPersonalCategoryReady(category)))
		return false;
	if (category == SPEECH_IDLE)
	{
		// Idle lines need an idle or alert state, and a speech filter with a modifier near zero
		// silences them entirely.
		if (GetState() != NPC_STATE_IDLE && GetState() != NPC_STATE_ALERT)
			return false;
		CAI_SpeechFilter* filter = GetSpeechFilter();
		if (filter && filter->GetIdleModifier() < 0.001f)
			return false;
	}
	// An ally with no edict skips this test; otherwise some client must be in its potentially
	// visible set.
	if (edict() && !UTIL_FindClientInPVS(edict()))
		return false;
	// Only idle and normal lines wait for the talk semaphore and the distance limit. Other
	// categories go straight to the scene check.
	if (category == SPEECH_IDLE || category == SPEECH_NORMAL)
	{
		CAI_Expresser* expresser = GetExpresser();
		if (!expresser || !expresser->IsTalkSemaphoreFree(this))
			return false;
		if (respondingToPlayer ? !expresser->CanSpeakAfterOwnLine() : !expresser->CanSpeakNow())
			return false;
		CBasePlayer* player = UTIL_GetLocalPlayer();
		if (player && (player->WorldSpaceCenter() - WorldSpaceCenter()).Length() > sv_npc_talker_maxdist.GetFloat())
			return false;
	}
	// A map's scene speaks for the ally; an answer to the player only gives way to a scene's own lines.
	if (respondingToPlayer)
		return !IsRunningScriptedSceneWithSpeech(this, false);
	return !IsRunningScriptedScene(this, true);
}

bool CAI_PlayerAlly::MaySpeakConcept(const char* concept, bool respondingToPlayer)
{
	// A null concept stops here, and so does a missing speech manager, which is why the manager
	// can be used below without a test.
	if (!concept || !MaySpeakInCategory(CAI_AllySpeechManager::ConceptCategory(concept), respondingToPlayer))
		return false;
	CAI_SpeechFilter* filter = GetSpeechFilter();
	if (filter && filter->NeverSayHello() && Q_strcasecmp(concept, "TLK_HELLO") == 0)
		return false;
	if (!AcquireAllySpeechManager()->IsConceptReady(concept))
		return false;
	CAI_Expresser* expresser = GetExpresser();
	const AI_SpeechConceptRow_t* row = CAI_AllySpeechManager::LookupConceptRow(concept);
	// A concept flagged as once is refused for good after this ally's expresser has recorded it,
	// whatever the repeat timing says.
	if (row && (row->flags & ALLY_CONCEPT_ONCE) && expresser && expresser->HasSpokenConcept(concept))
		return false;
	return expresser && expresser->CanSpeakConceptAgain(concept);
}

bool CAI_PlayerAlly::SpeakWhenPermitted(const char* concept, const char* modifiers, bool respondingToPlayer)
{
	// True only if the line was both permitted and actually spoken, as Speak can still fail after
	// the checks pass.
	return MaySpeakConcept(concept, respondingToPlayer) && Speak(concept, modifiers);
}

bool CAI_PlayerAlly::PassesSpeechChance(const char* concept, int oneInN)
{
	CAI_SpeechFilter* filter = GetSpeechFilter();
	// The filter scales idle odds only. A modifier of 0.5 turns 1 in 20 into 1 in 40, since 20 /
	// 0.5 = 40. The near-zero test comes first to keep the division away from zero.
	if (filter && CAI_AllySpeechManager::ConceptCategory(concept) == SPEECH_IDLE)
	{
		if (filter->GetIdleModifier() < 0.001f)
			return false;
		oneInN = static_cast<int>(std::floor(oneInN / filter->GetIdleModifier()));
	}
	if (oneInN < 1)
		return false;
	if (oneInN == 1)
		return true;
	// With no random source the roll counts as a hit.
	return (enginerandom ? enginerandom->RandomInt(1, oneInN) : 1) == 1;
}

float CAI_PlayerAlly::StareDuration() const
{
	// A start time of zero means no stare is in progress, so it must not be read as a time.
	return m_flTimePlayerStartStare == 0.0f ? 0.0f : Now() - m_flTimePlayerStartStare;
}

CAI_SpeechFilter* CAI_PlayerAlly::GetSpeechFilter() const
{
	// Gives null when the handle is empty or holds another class, so callers test the result
	// before using it.
	return dynamic_cast<CAI_SpeechFilter*>(m_hSpeechFilter.Get());
}

void CAI_PlayerAlly::SetSpeechFilter(CAI_SpeechFilter* filter) { m_hSpeechFilter = filter; }

// --- choosing ---------------------------------------------------------------------------------------------

bool CAI_PlayerAlly::IsValidSpeechTarget(int flags, CBaseEntity* candidate)
{
	if (!candidate || candidate == this)
		return false;
	// Friendship is asked in two ways: for a player, whether this ally is on the player's side;
	// for anyone else, whether the candidate likes this ally. A candidate that is not a combat
	// character fails.
	if (!(flags & STF_NO_FRIENDSHIP_TEST))
	{
		if (candidate->IsPlayer())
		{
			if (!IsPlayerAlly(static_cast<CBasePlayer*>(candidate)))
				return false;
		}
		else
		{
			auto* character = dynamic_cast<CBaseCombatCharacter*>(candidate);
			if (!character || character->GetRelationshipDisposition(this) != DISPOSITION_LIKE)
				return false;
		}
	}
	if (candidate->GetLifeState() != 0 || (candidate->GetFlags() & FL_NOTARGET))
		return false;
	if (candidate->IsNPC())
	{
		// NPCs that are scripted, prone or on a forced march are left alone.
		auto* npc = static_cast<CAI_BaseNPC*>(candidate);
		if (npc->GetState() == NPC_STATE_SCRIPT || npc->GetState() == NPC_STATE_PRONE || npc->IsInAScript() ||
			npc->IsCurSchedule(SCHED_FORCED_GO) || npc->IsCurSchedule(SCHED_FORCED_GO_RUN))
			return false;
	}
	if (flags & STF_IN_VIEW)
	{
		// For a player this relies on the sight condition already gathered for this NPC; for
		// others the view cone is tested directly.
		if (candidate->IsPlayer() ? !HasCondition(COND_SEE_PLAYER) : !FInViewConeEntity(candidate))
			return false;
	}
	return FVisible(candidate, 0x4081);
}

// Finds the nearest valid target within 500 units, or the first valid one when STF_FIRST_VALID is
// set. Players are scanned before NPCs, and null means nobody qualified.
CBaseEntity* CAI_PlayerAlly::PickSpeechTarget(int flags)
{
	CBaseEntity* best = nullptr;
	float bestDist = 0.0f;
	// Returns true only to end the scan early. Otherwise it keeps the nearest so far, and a tie
	// goes to the later candidate: at 300, 200 and 200 units the third one wins.
	const auto consider = [&](CBaseEntity* candidate) {
		if (!candidate)
			return false;
		const float dist = (candidate->GetAbsOrigin() - GetAbsOrigin()).Length();
		if (dist > SPEECH_TARGET_RANGE || !IsValidSpeechTarget(flags, candidate))
			return false;
		if (flags & STF_FIRST_VALID)
		{
			best = candidate;
			return true;
		}
		if (!best || dist <= bestDist)
		{
			best = candidate;
			bestDist = dist;
		}
		return false;
	};
	if (flags & STF_PLAYERS)
	{
		const int maxClients = g_engineGlobals ? g_engineGlobals->maxClients : 1;
		// Player indices start at 1, as index 0 is the world.
		for (int i = 1; i <= maxClients; ++i)
		{
			if (consider(UTIL_PlayerByIndex(i)))
				return best;
		}
	}
	if (flags & STF_NPCS)
	{
		for (CAI_BaseNPC* npc : CAI_BaseNPC::AllNPCs())
		{
			if (consider(npc))
				return best;
		}
	}
	return best;
}

bool CAI_PlayerAlly::ChooseSpeechLine(const char* concept, const char* modifiers, CBaseEntity* target,
									  AI_SpeechChoice_t* choice)
{
	// Both failure paths return before touching the choice, so a caller can try several concepts
	// in turn on the same one.
	if (!MaySpeakConcept(concept))
		return false;
	CAI_Expresser* expresser = GetExpresser();
	AI_Response* response = expresser ? expresser->FindResponseForConcept(concept, modifiers) : nullptr;
	if (!response)
		return false;
	// The choice owns its response, so an earlier one is freed before being replaced.
	delete choice->response;
	choice->response = response;
	choice->concept = concept;
	choice->hSpeechTarget = target;
	return true;
}

// Takes ownership of the response: it is copied into the pending member and then deleted, so the
// caller must not use the pointer again. With a null response the previously stored one stays in
// place.
void CAI_PlayerAlly::QueueSpeechLine(const char* concept, AI_Response* response)
{
	if (response)
		m_PendingResponse = *response;
	delete response;
	m_PendingConcept = concept ? concept : "";
	// SelectNonCombatSpeech compares this stamp with the current time to recognise a line queued
	// in the same moment.
	m_TimePendingSet = Now();
}

void CAI_PlayerAlly::DropQueuedLine()
{
	m_PendingConcept.clear();
	m_TimePendingSet = 0.0f;
}

bool CAI_PlayerAlly::SelectIdleSpeech(AI_SpeechChoice_t* choice)
{
	if (!MaySpeakInCategory(SPEECH_IDLE))
		return false;
	CBaseEntity* target = PickSpeechTarget(STF_PLAYERS | STF_IN_VIEW);
	if (!target)
		return false;
	// The order sets the priority: a greeting first, then a remark on a stare of more than six
	// seconds while standing still, then idle chatter.
	if (ChooseSpeechLine("TLK_HELLO", nullptr, target, choice))
		return true;
	if (StareDuration() > STARE_TIME && !IsMoving() && ChooseSpeechLine("TLK_STARE", nullptr, target, choice))
		return true;
	// The odds are 1 in 20 on the move and 1 in 2 when standing, before any filter scaling. A
	// failed roll skips the response search.
	return PassesSpeechChance("TLK_IDLE", IsMoving() ? 20 : 2) && ChooseSpeechLine("TLK_IDLE", nullptr, target, choice);
}

int CAI_PlayerAlly::SelectNonCombatSpeech()
{
	if (!HasPendingSpeech())
	{
		AI_SpeechChoice_t choice;
		if (SelectIdleSpeech(&choice))
		{
			m_hTalkTarget = choice.hSpeechTarget;
			QueueSpeechLine(choice.concept.c_str(), choice.response);
			// QueueSpeechLine has already deleted the response, so the choice must let go of its
			// pointer.
			choice.response = nullptr;
		}
	}
	if (!HasPendingSpeech())
		return SCHED_NONE;
	// A line queued just now passed its checks a moment ago and goes straight through. An older
	// one must be permitted again, and if refused it stays queued for a later attempt.
	if (m_TimePendingSet == Now() || MaySpeakConcept(m_PendingConcept.c_str()))
		return SCHED_TALKER_SPEAK_PENDING_IDLE;
	return SCHED_NONE;
}

// Picks from the same idle lines but speaks at once, with no queue and no speech schedule. Orders
// from the player or a line already pending hold it back.
bool CAI_PlayerAlly::SelectAlertSpeech()
{
	if (HasPendingSpeech() || HasCondition(COND_RECEIVED_ORDERS) ||
		(GetState() != NPC_STATE_IDLE && GetState() != NPC_STATE_ALERT))
		return false;
	AI_SpeechChoice_t choice;
	if (!SelectIdleSpeech(&choice))
		return false;
	m_hTalkTarget = choice.hSpeechTarget;
	if (CAI_Expresser* expresser = GetExpresser())
	{
		expresser->SpeakDispatchResponse(choice.concept.c_str(), choice.response);
		// The response now belongs to the expresser, so the choice gives up its pointer to avoid a
		// second delete.
		choice.response = nullptr;
	}
	return true;
}

bool CAI_PlayerAlly::SpeakUseResponse()
{
	if (!MaySpeakInCategory(SPEECH_NORMAL, true))
		return false;
	if (Speak("TLK_USE"))
	{
		DelayIdleSpeech();
		return false;
	}
	CAI_Expresser* expresser = GetExpresser();
	// An ally that has not yet greeted anyone answers with its greeting, and with an idle line
	// after that.
	const bool greeted = expresser && expresser->HasSpokenConcept("TLK_HELLO");
	return Speak(greeted ? "TLK_IDLE" : "TLK_HELLO");
}

void CAI_PlayerAlly::InputIdleRespond(InputData&) { IdleRespond(); }

// --- NPC operations ---------------------------------------------------------------------------------------

void CAI_PlayerAlly::GatherConditions()
{
	BaseClass::GatherConditions();
	if (!HasCondition(COND_SEE_PLAYER))
		SetCondition(COND_TALKER_CLIENTUNSEEN);
	// The dead-player and staring conditions are kept up in single player only, where there is one
	// local player to watch. A missing player is reported as dead.
	if (!SinglePlayer())
		return;
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!player)
	{
		SetCondition(COND_TALKER_PLAYER_DEAD);
		return;
	}
	if (player->GetLifeState() != 0)
		SetCondition(COND_TALKER_PLAYER_DEAD);
	UpdateStare();
}

void CAI_PlayerAlly::UpdateStare()
{
	CBasePlayer* player = UTIL_GetLocalPlayer();
	// When the player is out of sight the stare clock is neither advanced nor reset here.
	if (!player || !HasCondition(COND_SEE_PLAYER))
		return;
	// A stare needs the player within 128 units on the level, facing this ally's eyes and moving
	// slower than 100 units per second.
	const bool staring = PlayerallyHorizontalDist(player->GetAbsOrigin(), GetAbsOrigin()) < STARE_RANGE &&
						 player->FInViewCone(EyePosition()) &&
						 player->GetSmoothedVelocity().Length() < STARE_SPEED;
	if (staring)
	{
		SetCondition(COND_TALKER_PLAYER_STARING);
		// Only the first staring pass sets the start, so the duration grows until the stare
		// breaks.
		if (m_flTimePlayerStartStare == 0.0f)
			m_flTimePlayerStartStare = Now();
	}
	else
	{
		m_flTimePlayerStartStare = 0.0f;
		ClearCondition(COND_TALKER_PLAYER_STARING);
	}
}

// Gives the seconds between healed points. With the default 0.2, skill 1 gives 0.31, skill 2 gives
// 0.21 and skill 3 gives 0.11; the added 0.01 keeps the wait above zero when the setting is 0.
float CAI_PlayerAlly::RegenerationInterval(int skill)
{
	float interval = sk_ally_regen_time.GetFloat();
	if (skill == 3)
		interval *= 0.5f;
	else if (skill == 1)
		interval *= 1.5f;
	return interval + 0.01f;
}

void CAI_PlayerAlly::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	// Heals one point at a time and only below full health; without game rules the interval for
	// skill 2 applies.
	if (Classify() == CLASS_PLAYER_ALLY && m_flNextRegenTime < Now() && GetHealth() < GetMaxHealth())
	{
		TakeHealth(1.0f, 0);
		m_flNextRegenTime = Now() + RegenerationInterval(g_gameRules ? g_gameRules->GetSkillLevel() : 2);
	}
}

bool CAI_PlayerAlly::SpeakWoundLine()
{
	// Without the maximum test, a maximum of zero would let zero health pass both thresholds
	// below.
	if (HasCondition(COND_RECEIVED_ORDERS) || GetMaxHealth() <= 0)
		return false;
	CAI_Expresser* expresser = GetExpresser();
	// With a maximum of 80 the wound line opens at 60 health and the mortal line at 40. The wound
	// line is said here only if it has not been spoken before, after which low health falls
	// through to the mortal one.
	if (GetHealth() <= GetMaxHealth() * 0.75f && MaySpeakConcept("TLK_WOUND") && expresser &&
		!expresser->HasSpokenConcept("TLK_WOUND"))
		return Speak("TLK_WOUND");
	if (GetHealth() <= GetMaxHealth() * 0.5f && MaySpeakConcept("TLK_MORTAL"))
		return Speak("TLK_MORTAL");
	return false;
}

int CAI_PlayerAlly::SelectSchedule()
{
	// The result is ignored on purpose of order: speaking a wound line does not alter which
	// schedule the base class picks.
	SpeakWoundLine();
	return BaseClass::SelectSchedule();
}

int CAI_PlayerAlly::TranslateSchedule(int scheduleType)
{
	if ((GetState() == NPC_STATE_IDLE || GetState() == NPC_STATE_ALERT) && !HasCondition(COND_RECEIVED_ORDERS))
	{
		CAI_Schedule* schedule = GetSchedule(scheduleType);
		// Speech may replace only a schedule that lists the idle interrupt. Schedules store global
		// condition ids, so the local id is converted before the lookup.
		if (schedule && schedule->HasInterrupt(GetClassScheduleIdSpace()->ConditionLocalToGlobal(COND_IDLE_INTERRUPT)))
		{
			const int speech = SelectNonCombatSpeech();
			if (speech != SCHED_NONE)
				return speech;
		}
	}
	const int translated = BaseClass::TranslateSchedule(scheduleType);
	// A failed chase that the base class leaves as it is becomes a move into cover.
	if (scheduleType == SCHED_CHASE_ENEMY_FAILED && translated == SCHED_CHASE_ENEMY_FAILED)
		return SCHED_TAKE_COVER_FROM_ENEMY;
	return translated;
}

// A line whose schedule failed is not played later out of place.
void CAI_PlayerAlly::DropLineOfFailedSpeech()
{
	if (IsCurSchedule(SCHED_TALKER_SPEAK_PENDING_IDLE, false))
		DropQueuedLine();
}

void CAI_PlayerAlly::TaskFail(int code)
{
	// Looks at the current schedule, so it runs before the base class handles the failure.
	DropLineOfFailedSpeech();
	BaseClass::TaskFail(code);
}

void CAI_PlayerAlly::TaskFail(const char* text)
{
	DropLineOfFailedSpeech();
	BaseClass::TaskFail(text);
}

void CAI_PlayerAlly::OnStartSchedule(int scheduleType)
{
	if (scheduleType == SCHED_HIDE_AND_RELOAD)
		SpeakWhenPermitted("TLK_HIDEANDRELOAD");
	BaseClass::OnStartSchedule(scheduleType);
}

void CAI_PlayerAlly::StartTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_TALKER_SPEAK_PENDING:
	{
		// The line may have been dropped between choosing the schedule and starting this task.
		if (!HasPendingSpeech())
		{
			TaskFail(FAIL_NO_PENDING_SPEECH);
			return;
		}
		// The expresser is given its own heap copy, as the pending response is a member and must
		// not be deleted by others.
		if (CAI_Expresser* expresser = GetExpresser())
			expresser->SpeakDispatchResponse(m_PendingConcept.c_str(), new AI_Response(m_PendingResponse));
		// Clearing the concept keeps the same line from being played twice.
		m_PendingConcept.clear();
		TaskComplete();
		return;
	}
	case TASK_MOVE_AWAY_PATH:
		// Turns toward the pushing player first, then lets the base class carry out the task as
		// usual.
		if (HasCondition(COND_PLAYER_PUSHING) && SinglePlayer())
		{
			if (CBasePlayer* player = UTIL_GetLocalPlayer())
				GetMotor()->SetIdealYawToTargetWithNoise(player->WorldSpaceCenter(), 0.0f);
		}
		break;
	case TASK_PLAY_SCRIPT: m_hTalkTarget = nullptr; break;
	default: break;
	}
	BaseClass::StartTask(task);
}

void CAI_PlayerAlly::OnStateChange(NPC_STATE oldState, NPC_STATE newState)
{
	BaseClass::OnStateChange(oldState, newState);
	// Leaving combat restarts the global idle delay, so small talk does not follow the last shot
	// at once.
	if (oldState == NPC_STATE_COMBAT)
		DelayIdleSpeech();
}

void CAI_PlayerAlly::GatherEnemyConditions(CBaseEntity* enemy)
{
	// Read before the base call so the comparison uses the enemy time from before this pass. A
	// combat line then needs a visible enemy and either no earlier enemy time or a gap of more
	// than ten seconds.
	const float lastEnemyTime = GetLastEnemyTime();
	BaseClass::GatherEnemyConditions(enemy);
	if ((lastEnemyTime == 0.0f || Now() - lastEnemyTime > 10.0f) && HasCondition(COND_SEE_ENEMY))
		SpeakWhenPermitted("TLK_STARTCOMBAT");
}

int CAI_PlayerAlly::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	CTakeDamageInfo capped = info;
	// Caps one hit at a quarter of maximum health: with a maximum of 80, a hit of 50 becomes 20.
	// Damage with no type, or with the lowest type bit set, is not capped. The change is made on a
	// copy because the caller's info is const.
	if (info.GetDamageType() && Classify() == CLASS_PLAYER_ALLY && !(info.GetDamageType() & 0x1))
		capped.SetDamage(std::min(capped.GetDamage(), GetMaxHealth() * 0.25f));
	return BaseClass::OnTakeDamage_Alive(capped);
}

void CAI_PlayerAlly::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	const char* modifier = nullptr;
	// Without a trace the last recorded hit group is used. Groups not listed leave the modifier
	// null, and the shot line is then requested without a location.
	switch (trace ? trace->hitgroup : m_LastHitGroup)
	{
	case HITZONE_STOMACH: modifier = "shotloc:gut"; break;
	case HITZONE_LEFTARM:
	case HITZONE_RIGHTARM: modifier = "shotloc:arm"; break;
	case HITZONE_LEFTLEG:
	case HITZONE_RIGHTLEG: modifier = "shotloc:leg"; break;
	default: break;
	}
	SpeakWhenPermitted("TLK_SHOT", modifier);
	BaseClass::TraceAttack(info, direction, trace);
}

// Requests the same concept as SpeakWoundLine but with no health threshold.
void CAI_PlayerAlly::PainSound(const CTakeDamageInfo*) { SpeakWhenPermitted("TLK_WOUND"); }

void CAI_PlayerAlly::Event_KilledOther(CBaseEntity* victim)
{
	if (victim && victim->IsNPC())
	{
		const float lastPlayerDamage = static_cast<CAI_BaseNPC*>(victim)->GetLastPlayerDamageTime();
		// A victim the player hurt within the last five seconds gets no remark from this ally; a
		// time of zero is taken as no player damage.
		if (lastPlayerDamage != 0.0f && Now() - lastPlayerDamage <= 5.0f)
			return;
	}
	SpeakWhenPermitted("TLK_ENEMY_DEAD");
}

void CAI_PlayerAlly::OnKilled(const CTakeDamageInfo& info)
{
	if (IsInPlayerSquad() && SinglePlayer())
	{
		if (CBasePlayer* player = UTIL_GetLocalPlayer())
			player->AcceptInput("OnSquadMemberKilled", this, this, variant_t(), 0);
	}
	AI_TalkSemaphore& semaphore = IsPlayerAlly() ? g_FriendlyTalkSemaphore : g_HostileTalkSemaphore;
	// A speaker killed in mid-line must free the semaphore it holds, or others sharing it would
	// find it taken. It is left alone when somebody else owns it.
	if (semaphore.m_hOwner.Get() == this)
		semaphore.Release();
	// The nearest friendly NPC within range may mourn, provided it is itself a player ally and is
	// permitted to speak.
	if (auto* mourner = dynamic_cast<CAI_PlayerAlly*>(PickSpeechTarget(STF_NPCS)))
		mourner->SpeakWhenPermitted("TLK_ALLY_KILLED");
	SetTarget(nullptr);
	SentenceStop();
	SetUse(nullptr);
	BaseClass::OnKilled(info);
}

void CAI_PlayerAlly::Touch(CBaseEntity* other)
{
	BaseClass::Touch(other);
	CAI_Expresser* expresser = GetExpresser();
	// A touch counts as pushing only if the ally is neither provoked nor in the middle of a line.
	if (other && other->IsPlayer() && !HasMemory(bits_MEMORY_PROVOKED) && !(expresser && expresser->IsSpeaking()))
		PlayerPushing(other);
}

CBaseEntity* CAI_PlayerAlly::FindNamedEntity(const char* name)
{
	if (name && Q_strcasecmp(name, "!speechtarget") == 0)
		return m_hTalkTarget.Get();
	// Searches afresh on each lookup, so the name can give a different NPC from one call to the
	// next, or null.
	if (name && Q_strcasecmp(name, "!friend") == 0)
		return PickSpeechTarget(STF_NPCS);
	return BaseClass::FindNamedEntity(name);
}

void CAI_PlayerAlly::AppendResponseCriteria(AI_CriteriaSet& set)
{
	BaseClass::AppendResponseCriteria(set);
	if (CAI_SpeechFilter* filter = GetSpeechFilter())
		filter->AppendContextToCriteria(set, "");
}

CBaseEntity* CAI_PlayerAlly::UpdateEyeLookTarget()
{
	CAI_Expresser* expresser = GetExpresser();
	// The eyes follow the talk target only while a line is playing; a null result means no target
	// from speech.
	return expresser && expresser->IsSpeaking() ? m_hTalkTarget.Get() : nullptr;
}

bool CAI_PlayerAlly::CanStartScene(bool respondingToPlayer)
{
	// A scene that answers the player needs only a living ally, while others must meet all the
	// rules for idle speech.
	if (respondingToPlayer)
		return GetLifeState() == LIFESTATE_ALIVE;
	return MaySpeakInCategory(SPEECH_IDLE);
}

int CAI_PlayerAlly::PlayScriptedSentence(const char* sentence, float delay, float volume, int soundLevel,
										 bool concurrent, CBaseEntity* listener)
{
	ClearCondition(COND_PLAYER_PUSHING);
	const int index = BaseClass::PlayScriptedSentence(sentence, delay, volume, soundLevel, concurrent, listener);
	// Set after the base call and replaced even by a null listener, so an earlier talk target does
	// not linger.
	m_hTalkTarget = listener;
	return index;
}

// The ally class names no squad slots of its own: its slot space is the base NPC's.
const char* CAI_PlayerAlly::SquadSlotName(int slot) const { return BaseClass::SquadSlotName(slot); }

void CAI_PlayerAlly::OnConceptSpoken(const char* concept)
{
	if (CAI_AllySpeechManager* manager = AcquireAllySpeechManager())
		manager->NoteConceptSpoken(this, concept);
}

// The first line an ally says counts as its greeting.
void CAI_PlayerAlly::OnSpeechStarted()
{
	CAI_Expresser* expresser = GetExpresser();
	// With the greeting on record, SpeakUseResponse picks the idle line as its fallback from then
	// on.
	if (expresser && !expresser->HasSpokenConcept("TLK_HELLO"))
		expresser->RecordSpokenConcept("TLK_HELLO", nullptr, true);
}
