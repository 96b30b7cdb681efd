/*
 * Drives an NPC through a scripted performance: a think or an input finds it, StartScript claims
 * it and sets the script state, and StartSequence, SequenceDone and PostIdleDone lead from the
 * action through the idle to the release. The tie runs both ways, with m_hTargetEnt held here and
 * the cine held by the NPC. One more sequence can wait in m_hNextCine, and PostIdleDone starts it
 * once the NPC has been cleaned up. Searching and self-removal share the entity's single think, so
 * inputs are refused once removal is scheduled. Cancelling can interrupt at any stage and gives
 * the NPC back an idle ideal state, unless that state is dead during script cleanup.
 */
#include "server/ai/ai_scriptedsequence.h"

#include <algorithm>
#include <strings.h>

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_networkmanager.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

namespace
{
// A think due at tick 0 never runs: at level start the first tick is the soonest.
float Soonest() { return g_engineGlobals ? std::max(Now(), g_engineGlobals->interval_per_tick) : 0.0f; }
const char* Str(string_t s) { return s != STRING_NONE ? STRING(s) : ""; }
// A late starter catches up with its group by no more than this.
constexpr float kMaxCatchUp = 0.15f;
// Seconds between search attempts, and also the wait before the first attempt of a sequence that
// searches from spawn.
constexpr float kSearchInterval = 1.0f;
constexpr float kSelfRemoveDelay = 0.1f;
constexpr int kOverlayScriptTrace = 0x1000;

// Null and non-NPC entities both give null, so callers need one test only.
CAI_BaseNPC* AsNPC(CBaseEntity* entity) { return entity && entity->IsNPC() ? dynamic_cast<CAI_BaseNPC*>(entity) : nullptr; }
} // namespace

// Unnamed sequences cannot be addressed by inputs, so they search by themselves, as do named ones
// with SF_SCRIPT_START_ON_SPAWN. Spawned at time 10, such a sequence first searches at 11.
void CAI_ScriptedSequence::Spawn()
{
	SetSolid(SHAPE_NONE);
	if (GetEntityName() == STRING_NONE || (m_spawnflags & SF_SCRIPT_START_ON_SPAWN))
	{
		SetThink(&CAI_ScriptedSequence::ScriptThink);
		SetNextThink(Now() + kSearchInterval);
		m_sequenceStarted = false;
		m_bThinking = true;
		// A named sequence may fetch its NPC early but must then hold it until BeginSequence
		// clears this flag; an unnamed one has nobody to tell it to begin.
		if (GetEntityName() != STRING_NONE)
			m_bWaitForBeginSequence = true;
	}
	m_interruptable = !(m_spawnflags & SF_SCRIPT_NOINTERRUPT);
	m_sequenceStarted = false;
	m_startTime = 0.0f;
	m_hNextCine = nullptr;
	m_hLastFoundEntity = nullptr;
}

void CAI_ScriptedSequence::Activate()
{
	BaseClass::Activate();
	if (m_iszNextScript != STRING_NONE)
	{
		// Resolved here rather than in Spawn because the named sequence has to exist already. If
		// it doesn't, the name is dropped, so that StartScript and CanEnqueueAfter treat this
		// sequence as having no fixed successor.
		m_hNextCine = gEntList.FindEntityByName(nullptr, m_iszNextScript);
		if (!m_hNextCine.Get())
			m_iszNextScript = STRING_NONE;
	}
}

// A sequence holds an NPC of this level: it never follows the player across a transition.
int CAI_ScriptedSequence::ObjectCaps() { return BaseClass::ObjectCaps() & ~0x2; }

void CAI_ScriptedSequence::UpdateOnRemove()
{
	// Release comes before the base class cleanup, while this entity can still reach its NPC and
	// the state saved from it; otherwise the NPC would stay in a script whose entity is gone.
	ScriptEntityCancel(this);
	BaseClass::UpdateOnRemove();
}

// --- finding the NPC -------------------------------------------------------------------------

void CAI_ScriptedSequence::StartSearching()
{
	// Replaces whatever think was pending, including SUB_Remove, which is why the inputs check
	// m_bInitiatedSelfDelete before they can get here.
	SetThink(&CAI_ScriptedSequence::ScriptThink);
	SetNextThink(Soonest());
	m_sequenceStarted = false;
	m_bThinking = true;
}

void CAI_ScriptedSequence::ScriptThink()
{
	CAI_NetworkManager* graph = CAI_NetworkManager::Current();
	// A level without a node graph may go ahead. A graph that exists but isn't initialized only
	// postpones the search by a second, with no cancel and no message.
	const bool graphReady = !graph || graph->m_fInitalized;
	if (graphReady)
	{
		if (FindEntity())
		{
			// The search ends here even if StartScript merely queued this sequence behind a
			// running one; from then on PostIdleDone of the running sequence starts it.
			StartScript();
			CBaseEntity* npc = m_hTargetEnt.Get();
			DevMsg(2, "scripted_sequence \"%s\" using NPC \"%s\"(%s)\n", GetDebugName(), Str(m_iszEntity),
				   npc ? Str(npc->GetEntityName()) : "");
			m_bThinking = false;
			SetThink(nullptr);
			return;
		}
		// One missing NPC cancels every sequence of this name, so group members already holding
		// theirs let go. FindEntity has set this sequence's own target to null by now.
		CancelScript();
		DevMsg(2, "scripted_sequence \"%s\" can't find NPC \"%s\"\n", GetDebugName(), Str(m_iszEntity));
	}
	SetNextThink(Now() + kSearchInterval);
}

bool CAI_ScriptedSequence::FindEntity()
{
	CAI_BaseNPC* npc = FindScriptEntity();
	// The next cyclic search starts after this NPC. When nothing was found the handle becomes
	// null, so the following search begins again at the head of the list.
	if (m_spawnflags & SF_SCRIPT_SEARCH_CYCLICALLY)
		m_hLastFoundEntity = npc;
	m_hTargetEnt = npc;
	return npc != nullptr;
}

// Returns the first NPC that can play now, or failing that the last one that would accept being
// queued, or null. Each answer of 2 overwrites the previous one, so answers 2, 0, 2 yield the
// third NPC, while 2, 1 yields the second.
CAI_BaseNPC* CAI_ScriptedSequence::FindScriptEntity()
{
	const char* name = Str(m_iszEntity);
	if (!*name)
		return nullptr;
	const bool overrideState = (m_spawnflags & SF_SCRIPT_OVERRIDESTATE) != 0;
	CAI_BaseNPC* remembered = nullptr;
	CBaseEntity* start = m_hLastFoundEntity.Get();
	bool byName = true;
	CBaseEntity* candidate = gEntList.FindEntityByNameWithin(start, name, GetAbsOrigin(), m_flRadius);
	// Class names are tried only if no entity at all matched by name. A name match that refuses to
	// play does not lead to a class search.
	if (!candidate)
	{
		byName = false;
		candidate = gEntList.FindEntityByClassnameWithin(start, name, GetAbsOrigin(), m_flRadius);
	}
	while (candidate)
	{
		if (CAI_BaseNPC* npc = AsNPC(candidate))
		{
			const int answer = npc->CanPlayScriptedSequence(overrideState, byName);
			if (answer == 1)
				return npc;
			if (answer == 2)
				remembered = npc;
			else if (!(m_spawnflags & SF_SCRIPT_NO_COMPLAINTS))
				DevMsg("Found %s, but can't play!\n", name);
		}
		// The walk must continue with the kind of search that produced the first candidate, since
		// the candidate serves as the cursor in that search.
		candidate = byName ? gEntList.FindEntityByNameWithin(candidate, name, GetAbsOrigin(), m_flRadius)
						   : gEntList.FindEntityByClassnameWithin(candidate, name, GetAbsOrigin(), m_flRadius);
	}
	return remembered;
}

// --- taking the NPC --------------------------------------------------------------------------

void CAI_ScriptedSequence::StartScript()
{
	CAI_BaseNPC* npc = AsNPC(m_hTargetEnt.Get());
	if (!npc || npc->GetLifeState() != LIFESTATE_ALIVE)
		return;

	// The NPC is busy, so this sequence takes the single queue place and touches nothing on the
	// NPC. CanEnqueueAfter is not asked here.
	if (CAI_ScriptedSequence* running = npc->GetCine())
	{
		if (CBaseEntity* queued = running->m_hNextCine.Get())
		{
			if (auto* kicked = dynamic_cast<CAI_ScriptedSequence*>(queued))
			{
				DevMsg(2, "script \"%s\" kicking script \"%s\" out of the queue\n", GetDebugName(),
					   kicked->GetDebugName());
				// Without its target the displaced sequence no longer counts the NPC as its own,
				// and a later cancel of it leaves the NPC alone.
				kicked->m_hTargetEnt = nullptr;
			}
		}
		running->m_hNextCine = this;
		return;
	}

	// Without a named successor, whatever is left in the queue belongs to an earlier run. A
	// repeatable sequence would otherwise start it again.
	if (m_iszNextScript == STRING_NONE)
		m_hNextCine = nullptr;
	npc->SetGoalEnt(this);
	npc->ForceDecisionThink();
	npc->SetCine(this);
	npc->SetTarget(this);
	// Saved before this entity's effects are added, and before EFFECTF_NOINTERP below, so that a
	// cancel restores neither of them.
	m_saved_effects = npc->GetEffects();
	npc->AddEffects(GetEffects());
	m_savedFlags = npc->GetFlags();
	m_saved_movetype = npc->GetMoveType();

	// The choice only sets a state for the NPC's tasks to act on; apart from case 4, nothing moves
	// in this method.
	switch (m_fMoveTo)
	{
	case 1: npc->m_scriptState = SCRIPT_WALK_TO_MARK; break;
	case 2: npc->m_scriptState = SCRIPT_RUN_TO_MARK; break;
	case 3: npc->m_scriptState = SCRIPT_CUSTOM_MOVE_TO_MARK; break;
	case 0:
	case 5: npc->m_scriptState = SCRIPT_WAIT; break;
	case 4:
	{
		const Vector origin = GetAbsOrigin();
		const Vector still(0, 0, 0);
		npc->Teleport(&origin, nullptr, &still);
		const float yaw = GetAbsAngles().y;
		// The motor's ideal yaw has to agree with the new angles, or the NPC would turn away from
		// the mark's direction again. Pitch and roll stay as they were.
		npc->GetMotor()->SetIdealYaw(yaw);
		QAngle angles = npc->GetLocalAngles();
		angles.y = yaw;
		npc->SetLocalAngles(angles);
		npc->SetLocalAngularVelocity(QAngle(0, 0, 0));
		// The jump to the mark should not be drawn as a slide between the two positions.
		npc->AddEffects(EFFECTF_NOINTERP);
		npc->m_scriptState = SCRIPT_WAIT;
		break;
	}
	default: break;
	}
	DelayStart(true);
	// Only the ideal state changes here. Until the NPC really enters the script state,
	// ScriptEntityCancel has to undo this method's work by hand.
	npc->m_IdealNPCState = NPC_STATE_SCRIPT;
}

// --- inputs ----------------------------------------------------------------------------------

void CAI_ScriptedSequence::MoveToPosition(bool waitForBegin)
{
	CAI_BaseNPC* npc = AsNPC(m_hTargetEnt.Get());
	if (!npc)
	{
		// Nobody is held yet, so the search think will call StartScript later. The wait flag set
		// below survives until then, because neither ScriptThink nor StartScript changes it.
		StartSearching();
		if (waitForBegin)
			m_bWaitForBeginSequence = true;
		return;
	}
	// An NPC still walking or waiting at the mark is left as it is: restarting would take it
	// through StartScript again. For it, a begin amounts to the flag cleared in BeginSequence.
	if ((npc->m_scriptState == SCRIPT_PLAYING || npc->m_scriptState == SCRIPT_POST_IDLE) &&
		npc->CanPlayScriptedSequence((m_spawnflags & SF_SCRIPT_OVERRIDESTATE) != 0, true) != 0)
	{
		StartScript();
		if (waitForBegin)
			m_bWaitForBeginSequence = true;
	}
}

void CAI_ScriptedSequence::InputMoveToPosition(InputData&)
{
	if (m_bInitiatedSelfDelete)
		return;
	MoveToPosition(true);
}

void CAI_ScriptedSequence::BeginSequence()
{
	// Cleared first, so that an NPC already standing at its mark is free to begin even when
	// MoveToPosition finds nothing to do.
	m_bWaitForBeginSequence = false;
	MoveToPosition(false);
}

void CAI_ScriptedSequence::InputBeginSequence(InputData&)
{
	if (m_bInitiatedSelfDelete)
		return;
	BeginSequence();
}

void CAI_ScriptedSequence::InputCancelSequence(InputData&)
{
	if (m_bInitiatedSelfDelete)
		return;
	DevMsg(2, "InputCancelScript: Cancelling script '%s'\n", Str(m_iszPlay));
	// Stops a search in progress, which would otherwise claim an NPC after the cancel. Unlike
	// CancelScript, this input leaves other sequences of the same name alone.
	if (m_bThinking)
	{
		SetThink(nullptr);
		m_bThinking = false;
	}
	ScriptEntityCancel(this);
}

// --- what the NPC's tasks ask ------------------------------------------------------------------

void CAI_ScriptedSequence::FireOnBeginSequence() { m_OnBeginSequence.FireOutput(this, this); }

void CAI_ScriptedSequence::FireScriptEvent(int number)
{
	// Numbers count from 1 and array slots from 0: event 8 fires slot 7, while 0 and 9 are
	// ignored.
	if (number < 1 || number > kScriptEventOutputs)
		return;
	m_OnScriptEvent[number - 1].FireOutput(this, this);
}

bool CAI_ScriptedSequence::CanInterrupt() const
{
	CBaseEntity* target = m_hTargetEnt.Get();
	return m_interruptable && target && target->GetLifeState() == LIFESTATE_ALIVE;
}

// Tells whether another sequence may take the queue place. An empty place is free; a successor
// named by the map or flagged high priority keeps it.
bool CAI_ScriptedSequence::CanEnqueueAfter()
{
	auto* queued = dynamic_cast<CAI_ScriptedSequence*>(m_hNextCine.Get());
	if (!queued)
		return true;
	if (m_iszNextScript != STRING_NONE)
	{
		DevMsg(2, "%s is specified as the 'Next Script' and cannot be kicked out of the queue\n",
			   queued->GetDebugName());
		return false;
	}
	if (queued->m_spawnflags & SF_SCRIPT_HIGH_PRIORITY)
	{
		DevMsg(2, "%s is a priority script and cannot be kicked out of the queue\n", queued->GetDebugName());
		return false;
	}
	return true;
}

void CAI_ScriptedSequence::DelayStart(bool delay)
{
	// Without a name there is no group, so the count is set rather than added to: 1 holds the
	// start, 0 lets IsTimeToStart return true.
	if (GetEntityName() == STRING_NONE)
	{
		m_iDelay = delay ? 1 : 0;
		m_startTime = Now();
		return;
	}
	for (CBaseEntity* member = gEntList.FindEntityByName(nullptr, GetEntityName()); member;
		 member = gEntList.FindEntityByName(member, GetEntityName()))
	{
		// The double's sequences ("QV_playerScripted") are sequences too and join a group of their name.
		auto* sequence = dynamic_cast<CAI_ScriptedSequence*>(member);
		if (!sequence)
			continue;
		if (delay)
			++m_iDelay;
		else if (--sequence->m_iDelay == 0)
			sequence->m_startTime = Now();
	}
}

void CAI_ScriptedSequence::SynchronizeSequence(CAI_BaseNPC* npc)
{
	// A start time still ahead gives 0 and changes nothing. Starting 0.05 s late in a 2 s
	// animation sets the cycle to 0.025; starting 2 s late counts as 0.15 s and sets 0.075.
	const float late = std::clamp(Now() - m_startTime, 0.0f, kMaxCatchUp);
	if (late == 0.0f || !npc)
		return;
	const float duration = npc->SequenceDuration(npc->GetSequence());
	// An animation without length is treated as lasting a tenth of a second, which avoids dividing
	// by zero.
	const float cycleRate = duration > 0.0f ? 1.0f / duration : 10.0f;
	npc->SetCycle(cycleRate * late);
	// Applies the movement of the skipped part too, so that position and animation frame stay in
	// step.
	npc->AutomaticMovement(late);
}

// False means the action was empty and SequenceDone has already run, so the NPC may be released or
// in another sequence by the time this returns. SequenceDone calls back with completeWhenEmpty
// false, which keeps the two from recursing.
bool CAI_ScriptedSequence::StartSequence(CAI_BaseNPC* npc, string_t name, bool completeWhenEmpty)
{
	m_sequenceStarted = true;
	if (name == STRING_NONE && completeWhenEmpty)
	{
		SequenceDone(npc);
		return false;
	}
	int index = npc->LookupSequence(Str(name));
	if (index < 0)
	{
		Warning("%s: unknown scripted sequence \"%s\"\n", npc->GetDebugName(), Str(name));
		// Sequence 0 stands in for an unknown name, so the script still has an animation that can
		// finish.
		index = 0;
	}
	int activity = npc->GetSequenceActivity(index);
	if (activity < 0)
		activity = ACT_IDLE;
	npc->SetActivityAndSequence(activity, index, activity, activity);
	// The NPC judges "finished" against its ideal: left at the old one, the script's animation never ends.
	npc->m_IdealActivity = activity;
	npc->m_nIdealSequence = index;
	return true;
}

void CAI_ScriptedSequence::SequenceDone(CAI_BaseNPC* npc)
{
	// A waiting sequence makes the post-action idle be skipped, and the NPC goes straight to the
	// handover.
	if (m_iszPostIdle != STRING_NONE && !m_hNextCine.Get())
	{
		npc->m_scriptState = SCRIPT_POST_IDLE;
		StartSequence(npc, m_iszPostIdle, false);
	}
	else
		PostIdleDone(npc);
	// Fires once per action, not per loop of the idle, and only after any handover. This entity
	// must therefore outlive PostIdleDone, which it does because removal is left to a later think.
	m_OnEndSequence.FireOutput(nullptr, this);
}

// Ends the post-action idle. Looping lasts only while the queue is empty, so a sequence queued
// during the loop gets the NPC when the current pass finishes.
void CAI_ScriptedSequence::PostIdleDone(CAI_BaseNPC* npc)
{
	if (m_iszPostIdle != STRING_NONE && (m_spawnflags & SF_SCRIPT_LOOP_IN_POST_IDLE) && !m_hNextCine.Get())
	{
		npc->m_scriptState = SCRIPT_POST_IDLE;
		if (npc->m_debugOverlays & kOverlayScriptTrace)
			DevMsg(2, "Post Idle %s finished for %s\n", Str(m_iszPostIdle), Str(npc->GetEntityName()));
		// The idle starts over from its first frame.
		StartSequence(npc, m_iszPostIdle, false);
		return;
	}
	if (!(m_spawnflags & SF_SCRIPT_REPEATABLE))
	{
		SetThink(&CBaseEntity::SUB_Remove);
		SetNextThink(Now() + kSelfRemoveDelay);
		m_bThinking = false;
		m_bInitiatedSelfDelete = true;
	}
	// Copied before CineCleanup, so the schedule fix below works with the flags the NPC had when
	// it was taken.
	const int32_t savedFlags = m_savedFlags;
	npc->CineCleanup();
	FixScriptNPCSchedule(npc, savedFlags);

	auto* next = dynamic_cast<CAI_ScriptedSequence*>(m_hNextCine.Get());
	// A sequence queued behind itself may run again only if repeatable; otherwise its removal has
	// just been scheduled.
	if (next && (next != this || (m_spawnflags & SF_SCRIPT_REPEATABLE)))
	{
		// A successor named by the map may never have searched, so it is handed the NPC directly.
		// This must follow CineCleanup: with the old cine still set, StartScript would only queue.
		next->m_hTargetEnt = npc;
		next->StartScript();
	}
}

void CAI_ScriptedSequence::FixScriptNPCSchedule(CAI_BaseNPC* npc, int savedFlags)
{
	// A dead ideal state is kept, so that an NPC dying in the script is not sent back to idle.
	if (npc->m_IdealNPCState != NPC_STATE_IDLE && npc->m_IdealNPCState != NPC_STATE_DEAD)
		npc->m_IdealNPCState = NPC_STATE_IDLE;
	// The task has to be read before ClearSchedule drops it. FL_FLY is removed only during the
	// play task, for an animation that moves, and when the saved flags lack the keep bit.
	const ScheduleTask* task = npc->GetTask();
	if (task && task->iTask == TASK_PLAY_SCRIPT && !(savedFlags & SCRIPT_FLAG_KEEP_MOVING_ANIMATION) &&
		npc->SequenceHasMovement(npc->GetSequence()))
		npc->RemoveFlag(FL_FLY);
	npc->ClearSchedule();
}

// --- cancelling --------------------------------------------------------------------------------

void CAI_ScriptedSequence::CancelScript()
{
	DevMsg("Cancelling script: %s\n", Str(m_iszPlay));
	if (GetEntityName() == STRING_NONE)
	{
		ScriptEntityCancel(this);
		return;
	}
	// The name may belong to entities of other classes too; ScriptEntityCancel ignores those.
	for (CBaseEntity* member = gEntList.FindEntityByName(nullptr, GetEntityName()); member;
		 member = gEntList.FindEntityByName(member, GetEntityName()))
		ScriptEntityCancel(member);
}

void CAI_ScriptedSequence::ScriptEntityCancel(CBaseEntity* entity)
{
	// Any sequence class, so the double's sequences can be cancelled and removed like the others.
	auto* sequence = dynamic_cast<CAI_ScriptedSequence*>(entity);
	if (!sequence)
		return;
	if (CAI_BaseNPC* npc = AsNPC(sequence->m_hTargetEnt.Get()))
	{
		if (npc->GetState() == NPC_STATE_SCRIPT)
		{
			npc->m_scriptState = SCRIPT_CLEANUP;
			CAI_ScriptedSequence* running = npc->GetCine();
			const int32_t savedFlags = running ? running->m_savedFlags : sequence->m_savedFlags;
			npc->CineCleanup();
			sequence->FixScriptNPCSchedule(npc, savedFlags);
		}
		else
		{
			// The NPC was claimed but has not entered the script state, so the claims made in
			// StartScript are taken back one by one.
			sequence->m_hTargetEnt = nullptr;
			npc->SetEffects(sequence->m_saved_effects);
			npc->SetCine(nullptr);
			npc->SetTarget(nullptr);
			npc->SetGoalEnt(nullptr);
			npc->m_IdealNPCState = NPC_STATE_IDLE;
		}
	}
	// Reset even when no NPC was held, so that an old hold cannot block the next start.
	sequence->m_iDelay = 0;
}

string_t CAI_ScriptedSequence::FindScriptedSequenceIdle(CAI_BaseNPC* npc)
{
	if (!npc || npc->GetEntityName() == STRING_NONE)
		return STRING_NONE;
	for (CBaseEntity* entity = gEntList.FindEntityByClassname(nullptr, "scripted_sequence"); entity;
		 entity = gEntList.FindEntityByClassname(entity, "scripted_sequence"))
	{
		auto* sequence = dynamic_cast<CAI_ScriptedSequence*>(entity);
		// Names are compared without regard to case. The first match decides, even if its idle is
		// empty.
		if (sequence && (sequence->m_spawnflags & SF_SCRIPT_START_ON_SPAWN) && sequence->m_iszEntity != STRING_NONE &&
			strcasecmp(STRING(sequence->m_iszEntity), STRING(npc->GetEntityName())) == 0)
			return sequence->m_iszPreIdle;
	}
	return STRING_NONE;
}

// The queue handle is saved because Activate can only find a successor again by its key; one
// queued during play has no key. m_startTime is measured against the game clock and so is declared
// as a time, not a plain float. Raising kScriptEventOutputs needs a further output row here.
DATA_BEGIN(CAI_ScriptedSequence)
DATA_KEYFIELD(m_iszPreIdle, FIELD_STRING, "m_iszIdle")
DATA_KEYFIELD(m_iszPlay, FIELD_STRING, "m_iszPlay")
DATA_KEYFIELD(m_iszPostIdle, FIELD_STRING, "m_iszPostIdle")
DATA_KEYFIELD(m_iszCustomMove, FIELD_STRING, "m_iszCustomMove")
DATA_KEYFIELD(m_iszNextScript, FIELD_STRING, "m_iszNextScript")
DATA_KEYFIELD(m_iszEntity, FIELD_STRING, "m_iszEntity")
DATA_KEYFIELD(m_fMoveTo, FIELD_INTEGER, "m_fMoveTo")
DATA_KEYFIELD(m_flRadius, FIELD_FLOAT, "m_flRadius")
DATA_KEYFIELD(m_flRepeat, FIELD_FLOAT, "m_flRepeat")
DATA_FIELD(m_iDelay, FIELD_INTEGER)
DATA_FIELD(m_startTime, FIELD_TIME)
DATA_FIELD(m_bWaitForBeginSequence, FIELD_BOOLEAN)
DATA_FIELD(m_saved_effects, FIELD_INTEGER)
DATA_FIELD(m_savedFlags, FIELD_INTEGER)
DATA_FIELD(m_saved_movetype, FIELD_INTEGER)
DATA_FIELD(m_interruptable, FIELD_BOOLEAN)
DATA_FIELD(m_sequenceStarted, FIELD_BOOLEAN)
DATA_FIELD(m_hTargetEnt, FIELD_EHANDLE)
DATA_FIELD(m_hNextCine, FIELD_EHANDLE)
DATA_FIELD(m_bThinking, FIELD_BOOLEAN)
DATA_FIELD(m_bInitiatedSelfDelete, FIELD_BOOLEAN)
DATA_FIELD(m_hLastFoundEntity, FIELD_EHANDLE)
DATA_THINKFUNC(ScriptThink)
DATA_INPUTFUNC(FIELD_VOID, "MoveToPosition", InputMoveToPosition)
DATA_INPUTFUNC(FIELD_VOID, "BeginSequence", InputBeginSequence)
DATA_INPUTFUNC(FIELD_VOID, "CancelSequence", InputCancelSequence)
DATA_OUTPUT(m_OnBeginSequence, "OnBeginSequence")
DATA_OUTPUT(m_OnEndSequence, "OnEndSequence")
DATA_OUTPUT(m_OnScriptEvent[0], "OnScriptEvent01")
DATA_OUTPUT(m_OnScriptEvent[1], "OnScriptEvent02")
DATA_OUTPUT(m_OnScriptEvent[2], "OnScriptEvent03")
DATA_OUTPUT(m_OnScriptEvent[3], "OnScriptEvent04")
DATA_OUTPUT(m_OnScriptEvent[4], "OnScriptEvent05")
DATA_OUTPUT(m_OnScriptEvent[5], "OnScriptEvent06")
DATA_OUTPUT(m_OnScriptEvent[6], "OnScriptEvent07")
DATA_OUTPUT(m_OnScriptEvent[7], "OnScriptEvent08")
DATA_END()

QV_ENTITY_FACTORY(scripted_sequence, CAI_ScriptedSequence);
