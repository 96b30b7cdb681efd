/*
 * Finds NPCs for a level's script entities and hands them a move, a state, an enemy or a sentence.
 * Both entities work the same way: an input installs a think function and calls it at once, and if
 * no suitable NPC is found the think function runs again later until one is. For schedules the
 * path is InputStartSchedule, ScriptThink, FindScriptEntity and StartSchedule, with
 * m_hLastFoundEntity carrying the search from one call to the next. For sentences FindThink picks
 * a speaker and plays the line, then DelayThink opens the entity for another run, with m_active
 * blocking new requests in between. The data tables at the end of each half tie map keys, inputs
 * and outputs to the members.
 */
#include "server/ai/ai_scriptedschedule.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <strings.h>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_world.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Turns an unset string into "", so callers can print it with %s or test its first character
// without a null check.
const char* Str(string_t s) { return s != STRING_NONE ? STRING(s) : ""; }
// Null for a null entity and for one that is no NPC, so search loops can pass whatever they find.
CAI_BaseNPC* AsNPC(CBaseEntity* entity) { return entity && entity->IsNPC() ? dynamic_cast<CAI_BaseNPC*>(entity) : nullptr; }

// Spawnflag bits of aiscripted_schedule. Without this one the entity refuses to start again once
// it has found an NPC.
constexpr int kScheduleRepeatable = 0x4;
// Makes a single pick go on from the NPC found last time. The grab-all branch doesn't look at it.
constexpr int kScheduleCyclic = 0x400;
// Silences the messages about a refused move or path, but not the one about a missing goal.
constexpr int kScheduleQuiet = 0x800;

// Ignored on the way from m_Interruptability 1 upwards.
const int kGeneralInterrupts[] = {COND_CAN_MELEE_ATTACK1, COND_CAN_MELEE_ATTACK2, COND_CAN_RANGE_ATTACK1,
								  COND_CAN_RANGE_ATTACK2, COND_ENEMY_DEAD,		  COND_HEAR_BULLET_IMPACT,
								  COND_HEAR_COMBAT,		  COND_HEAR_DANGER,		  COND_NEW_ENEMY,
								  COND_PROVOKED,		  COND_SEE_ENEMY,		  COND_SEE_FEAR,
								  COND_SMELL};
// Ignored as well from m_Interruptability 2 upwards, so at 1 damage and orders still interrupt.
const int kDamageInterrupts[] = {COND_HEAVY_DAMAGE, COND_LIGHT_DAMAGE, COND_RECEIVED_ORDERS};

// Spawnflag bits of scripted_sentence.
constexpr int kSentenceFireOnce = 0x1;
constexpr int kSentenceNeedsPlayerTarget = 0x2;
constexpr int kSentenceIgnoreState = 0x4;
constexpr int kSentenceNotConcurrent = 0x8;
constexpr int kSentenceToActivator = 0x10;
// How far "!player" is looked for as a listener: the whole of any map.
constexpr float kPlayerListenerRadius = 56755.84f;
} // namespace

// --- aiscripted_schedule -------------------------------------------------------------------------

void CAI_ScriptedSchedule::InputStartSchedule(InputData&)
{
	if (m_nForceState == 0 && m_nSchedule == 0)
		DevMsg(2, "aiscripted_schedule - no schedule or state has been set!\n");
	// The flag is set as soon as an NPC was found, even if StartSchedule then had no goal for it.
	if (m_bDidFireOnce && !(m_spawnflags & kScheduleRepeatable))
	{
		DevMsg(2, "aiscripted_schedule - not playing schedule again: not flagged to repeat\n");
		return;
	}
	// Must be set before the direct call: when no NPC is found, ScriptThink only sets a time and
	// relies on this function being installed for the retry.
	SetThink(&CAI_ScriptedSchedule::ScriptThink);
	ScriptThink();
}

// Ends in one of two ways: an NPC was found and the think function is cleared, or none was and it
// runs again in a second, with no limit on the number of tries.
void CAI_ScriptedSchedule::ScriptThink()
{
	if (m_bGrabAll)
	{
		// Starts the sweep at the head of the entity list, whatever an earlier run left here.
		m_hLastFoundEntity = nullptr;
		bool found = false;
		// Passing true moves m_hLastFoundEntity on with each find, which is what ends the loop.
		// With false, each call would begin at the same place and could return the same NPC again.
		while (CAI_BaseNPC* npc = FindScriptEntity(true))
		{
			DevMsg(2, "scripted_schedule \"%s\" using NPC \"%s\"(%s)\n", GetDebugName(), Str(npc->GetEntityName()),
				   Str(m_iszEntity));
			StartSchedule(npc);
			found = true;
		}
		if (found)
		{
			m_bDidFireOnce = true;
			SetThink(nullptr);
			return;
		}
	}
	else if (CAI_BaseNPC* npc = FindScriptEntity((m_spawnflags & kScheduleCyclic) != 0))
	{
		DevMsg(2, "scripted_schedule \"%s\" using NPC \"%s\"(%s)\n", GetDebugName(), Str(m_iszEntity),
			   Str(npc->GetEntityName()));
		StartSchedule(npc);
		m_bDidFireOnce = true;
		SetThink(nullptr);
		return;
	}
	DevMsg(2, "scripted_schedule \"%s\" can't find NPC \"%s\"\n", GetDebugName(), Str(m_iszEntity));
	SetNextThink(Now() + 1.0f);
}

// Searches onward from m_hLastFoundEntity and passes over entities that are dead, not
// interruptable or no NPC. With cyclic set and two fit NPCs A and B, successive calls give A, B,
// null and then A again, since reaching the end resets the handle.
CAI_BaseNPC* CAI_ScriptedSchedule::FindScriptEntity(bool cyclic)
{
	const char* name = Str(m_iszEntity);
	if (*name)
	{
		for (CBaseEntity* entity =
				 gEntList.FindEntityGenericWithin(m_hLastFoundEntity.Get(), name, GetAbsOrigin(), m_flRadius);
			 entity; entity = gEntList.FindEntityGenericWithin(entity, name, GetAbsOrigin(), m_flRadius))
		{
			CAI_BaseNPC* npc = AsNPC(entity);
			if (npc && npc->GetLifeState() == LIFESTATE_ALIVE && npc->IsInterruptable())
			{
				if (cyclic)
					m_hLastFoundEntity = npc;
				return npc;
			}
		}
	}
	m_hLastFoundEntity = nullptr;
	return nullptr;
}

// Works in a fixed order: goal, wake, state, enemy, movement, interrupts. A step that returns
// early leaves the later ones undone, while the earlier ones stay in effect.
void CAI_ScriptedSchedule::StartSchedule(CAI_BaseNPC* npc)
{
	if (!npc)
		return;
	const char* goalName = Str(m_sGoalEnt);
	CBaseEntity* goal = *goalName ? gEntList.FindEntityGeneric(nullptr, goalName) : nullptr;
	if (!goal)
	{
		// No entity has the goal name, so it's tried as a hint group instead, and the nearest hint
		// to the NPC becomes the goal. With no goal name at all, a hint of any group will do.
		CHintCriteria criteria;
		criteria.SetHintType(-1);
		criteria.SetGroup(m_sGoalEnt);
		criteria.SetFlags(bits_HINT_NODE_NEAREST);
		goal = CAI_HintManager::FindHint(npc->GetAbsOrigin(), criteria);
	}
	// Comes before the NPC is touched, so a run without a goal neither wakes it nor forces its
	// state. This holds even for an entity that is only meant to force a state.
	if (!goal)
	{
		DevMsg(1, "Can't find goal entity %s\nCan't execute script %s\n", goalName, GetDebugName());
		return;
	}

	if (npc->GetSleepState() > 0)
		npc->Wake();
	npc->ForceDecisionThink();

	switch (m_nForceState)
	{
	case 1: npc->SetState(NPC_STATE_IDLE); break;
	case 2: npc->SetState(NPC_STATE_ALERT); break;
	case 3: npc->SetState(NPC_STATE_COMBAT); break;
	default: break;
	}

	// Both make the goal the NPC's enemy, but 3 stops there and 6 goes on to run to it. With a
	// goal that is no combat character only the message is printed, and 6 still moves.
	if (m_nSchedule == 3 || m_nSchedule == 6)
	{
		if (goal->GetCombatCharacter())
		{
			npc->SetEnemy(goal, true);
			npc->UpdateEnemyMemory(goal, goal->GetAbsOrigin());
			npc->SetCondition(COND_SCHEDULE_DONE);
		}
		else
			DevMsg("Scripted schedule %s specified an invalid enemy %s\n", Str(GetEntityName()), goalName);
		if (m_nSchedule == 3)
			return;
	}

	int activity = ACT_WALK;
	// Flying wins over the schedule number: a flyer given schedule 2 gets ACT_FLY, not ACT_RUN.
	if (npc->GetMoveType() == MOVETYPE_FLY || npc->GetMoveType() == MOVETYPE_FLYGRAVITY)
		activity = ACT_FLY;
	else if (m_nSchedule == 2 || m_nSchedule == 5 || m_nSchedule == 6)
		activity = ACT_RUN;

	bool moving = false;
	switch (m_nSchedule)
	{
	case 1:
	case 2:
	case 6:
		// The schedule passed is the same for walking, running and flying; only the activity tells
		// them apart.
		moving = npc->ScheduledMoveToGoalEntity(SCHED_IDLE_WALK, goal, activity);
		if (!moving && !(m_spawnflags & kScheduleQuiet))
			DevMsg(1, "ScheduledMoveToGoalEntity to goal entity %s failed\nCan't execute script %s\n", goalName,
				   GetDebugName());
		break;
	case 4:
	case 5:
		moving = npc->ScheduledFollowPath(SCHED_IDLE_WALK, goal, activity);
		if (!moving && !(m_spawnflags & kScheduleQuiet))
			DevMsg(1, "ScheduledFollowPath to goal entity %s failed\nCan't execute script %s\n", goalName,
				   GetDebugName());
		break;
	// Schedule 0 ends here, so a run that only forces a state leaves the ignored conditions as
	// they were.
	default: return;
	}
	if (!moving)
		return;

	// Both sets are cleared first, so an NPC once sent with interruptability 2 hears everything in
	// them again when a later run uses 0.
	npc->ClearIgnoreConditions(kGeneralInterrupts, static_cast<int>(std::size(kGeneralInterrupts)));
	npc->ClearIgnoreConditions(kDamageInterrupts, static_cast<int>(std::size(kDamageInterrupts)));
	if (m_Interruptability >= 1)
		npc->SetIgnoreConditions(kGeneralInterrupts, static_cast<int>(std::size(kGeneralInterrupts)));
	if (m_Interruptability >= 2)
		npc->SetIgnoreConditions(kDamageInterrupts, static_cast<int>(std::size(kDamageInterrupts)));
}

// Members listed without a key can't be set from the map. The think function is listed so that a
// pending retry can be saved and restored.
DATA_BEGIN(CAI_ScriptedSchedule)
DATA_FIELD(m_hLastFoundEntity, FIELD_EHANDLE)
DATA_KEYFIELD(m_iszEntity, FIELD_STRING, "m_iszEntity")
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "m_flRadius")
DATA_KEYFIELD(m_sGoalEnt, FIELD_STRING, "goalent")
DATA_KEYFIELD(m_nSchedule, FIELD_INTEGER, "schedule")
DATA_KEYFIELD(m_nForceState, FIELD_INTEGER, "forcestate")
DATA_KEYFIELD(m_bGrabAll, FIELD_BOOLEAN, "graball")
DATA_KEYFIELD(m_Interruptability, FIELD_INTEGER, "interruptability")
DATA_FIELD(m_bDidFireOnce, FIELD_BOOLEAN)
DATA_THINKFUNC(ScriptThink)
DATA_INPUTFUNC(FIELD_VOID, "StartSchedule", InputStartSchedule)
DATA_END()

QV_ENTITY_FACTORY(aiscripted_schedule, CAI_ScriptedSchedule);

// --- scripted_sentence ---------------------------------------------------------------------------

bool CAI_ScriptedSentence::KeyValue(const char* key, const char* value)
{
	// Maps give the volume on a scale of 0 to 10, so "5" becomes 0.5. It's caught here because the
	// data table has no key for m_flVolume.
	if (strcasecmp(key, "volume") == 0)
	{
		m_flVolume = static_cast<float>(std::atof(value)) * 0.1f;
		return true;
	}
	return BaseClass::KeyValue(key, value);
}

void CAI_ScriptedSentence::Spawn()
{
	SetSolid(SHAPE_NONE);
	m_active = true;
	// An entity without a name can't be addressed by an input, so it starts by itself after a
	// second. A named one waits for BeginSentence.
	if (GetEntityName() == STRING_NONE)
	{
		SetThink(&CAI_ScriptedSentence::FindThink);
		SetNextThink(Now() + 1.0f);
	}
	switch (m_TempAttenuation)
	{
	case 1: m_iSoundLevel = 80; break;
	case 2: m_iSoundLevel = 85; break;
	case 3: m_iSoundLevel = 0; break;
	default: m_iSoundLevel = 70; break;
	}
	// The key's value has been turned into m_iSoundLevel and isn't needed any more.
	m_TempAttenuation = 0;
	// Zero and negative volumes mean full volume: "-2" arrives as -0.2 and ends as 1.
	if (m_flVolume <= 0.0f)
		m_flVolume = 1.0f;
}

void CAI_ScriptedSentence::InputBeginSentence(InputData& data)
{
	// False from the start of a sentence until DelayThink; requests in that time are dropped, not
	// queued.
	if (!m_active)
		return;
	m_pActivator = data.pActivator;
	SetThink(&CAI_ScriptedSentence::FindThink);
	FindThink();
}

void CAI_ScriptedSentence::FindThink()
{
	CAI_BaseNPC* npc = FindEntity();
	if (!npc)
	{
		// m_active stays true, so BeginSentence can still trigger a search before this retry is
		// due.
		SetNextThink(Now() + m_flRepeat + 0.5f);
		return;
	}
	const int index = StartSentence(npc);
	const float length = engine ? engine->SentenceLength(index) : 0.0f;
	// Queued now with a delay, not fired from a think: 2 seconds of sentence and a refire of 3
	// give 5 seconds.
	m_OnEndSentence.FireOutput(nullptr, this, length + m_flRepeat);
	if (m_spawnflags & kSentenceFireOnce)
		UTIL_Remove(this);
	SetThink(&CAI_ScriptedSentence::DelayThink);
	// With the same sentence and a delay of 1, the entity opens again after 3 + 2 + 1 + 0.1 = 6.1
	// seconds. The max keeps a negative length or delay from cutting into the refire time.
	SetNextThink(Now() + m_flRepeat + std::max(0.0f, length + m_flDelay + 0.1f));
	m_active = false;
}

void CAI_ScriptedSentence::DelayThink()
{
	m_active = true;
	SetThink(&CAI_ScriptedSentence::FindThink);
	// Only an unnamed entity goes on by itself; a named one has its think function ready but no
	// time set, and waits for the input.
	if (GetEntityName() == STRING_NONE)
		SetNextThink(Now() + 0.1f);
}

// Tries the name as an entity name first, with no limit on distance, and only then as a class name
// within m_flRadius. A named NPC that isn't acceptable is passed over, not waited for.
CAI_BaseNPC* CAI_ScriptedSentence::FindEntity()
{
	const char* name = Str(m_iszEntity);
	if (!*name)
		return nullptr;
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, name); entity;
		 entity = gEntList.FindEntityByName(entity, name))
	{
		CAI_BaseNPC* npc = AsNPC(entity);
		if (npc && AcceptableSpeaker(npc))
			return npc;
	}
	for (CEntitySphereQuery query(GetAbsOrigin(), m_flRadius, FL_NPC); CBaseEntity* entity = query.GetCurrentEntity();
		 query.NextEntity())
	{
		CAI_BaseNPC* npc = AsNPC(entity);
		if (npc && entity->ClassMatches(name) && AcceptableSpeaker(npc))
			return npc;
	}
	return nullptr;
}

bool CAI_ScriptedSentence::AcceptableSpeaker(CAI_BaseNPC* npc)
{
	if (!npc)
		return false;
	if (m_spawnflags & kSentenceNeedsPlayerTarget)
	{
		CBaseEntity* target = npc->GetTarget();
		if (!target || !target->IsPlayer())
			return false;
	}
	return npc->CanStartScene((m_spawnflags & kSentenceIgnoreState) != 0);
}

int CAI_ScriptedSentence::StartSentence(CAI_BaseNPC* npc)
{
	if (!npc)
	{
		DevMsg(2, "Not Playing sentence %s\n", Str(m_iszSentence));
		return -1;
	}
	CBaseEntity* listener = nullptr;
	// The activator wins over a listener name. It's only recorded by BeginSentence, so a sentence
	// that starts by itself has none.
	if (m_spawnflags & kSentenceToActivator)
		listener = m_pActivator.Get();
	else if (m_iszListener != STRING_NONE)
	{
		const float radius = strcasecmp(STRING(m_iszListener), "!player") == 0 ? kPlayerListenerRadius : m_flRadius;
		// Measured from the speaker, not from this entity. If nobody is found the listener is null
		// and the sentence is played all the same.
		listener = gEntList.FindEntityGenericNearest(STRING(m_iszListener), npc->GetAbsOrigin(), radius);
	}
	const int index = npc->PlayScriptedSentence(Str(m_iszSentence), m_flDelay, m_flVolume, m_iSoundLevel,
												!(m_spawnflags & kSentenceNotConcurrent), listener);
	DevMsg(2, "Playing sentence %s\n", Str(m_iszSentence));
	m_OnBeginSentence.FireOutput(nullptr, this);
	return index;
}

// There is no volume key here because KeyValue handles it, and the attenuation key fills a
// temporary member that Spawn converts.
DATA_BEGIN(CAI_ScriptedSentence)
DATA_KEYFIELD(m_iszSentence, FIELD_STRING, "sentence")
DATA_KEYFIELD(m_iszEntity, FIELD_STRING, "entity")
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "radius")
DATA_KEYFIELD(m_flDelay, FIELD_FLOAT, "delay")
DATA_KEYFIELD(m_flRepeat, FIELD_FLOAT, "refire")
DATA_FIELD(m_iSoundLevel, FIELD_INTEGER)
DATA_KEYFIELD(m_TempAttenuation, FIELD_INTEGER, "attenuation")
DATA_FIELD(m_flVolume, FIELD_FLOAT)
DATA_FIELD(m_active, FIELD_BOOLEAN)
DATA_KEYFIELD(m_iszListener, FIELD_STRING, "listener")
DATA_FIELD(m_pActivator, FIELD_EHANDLE)
DATA_THINKFUNC(FindThink)
DATA_THINKFUNC(DelayThink)
DATA_INPUTFUNC(FIELD_VOID, "BeginSentence", InputBeginSentence)
DATA_OUTPUT(m_OnBeginSentence, "OnBeginSentence")
DATA_OUTPUT(m_OnEndSentence, "OnEndSentence")
DATA_END()

QV_ENTITY_FACTORY(scripted_sentence, CAI_ScriptedSentence);
