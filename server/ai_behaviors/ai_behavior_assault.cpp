/*
 * Runs an NPC assault in two stages: walk to a rally point, wait there for a cue, then advance
 * through a chain of assault points and clear them. A goal entity starts it through SetParameters,
 * which picks and locks a rally point, and StartAssault, which resets progress and finds the first
 * assault point. From then on CanSelectSchedule decides whether the behavior may act,
 * SelectSchedule picks the next schedule, and that schedule's tasks run in StartTask and RunTask.
 * Progress lives in the two hit flags, set by tasks and read back by SelectSchedule, and in the
 * awaited and received cues. Setting m_AssaultCue to CUE_NO_ASSAULT is what ends or cancels an
 * assault.
 */
#include "server/ai_behaviors/ai_behavior_assault.h"

#include <cfloat>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_navtype.h"
#include "server/entity/entitylist.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "shared/animation/activities.h"

// Non-zero draws the current movement goal in RunTask: red for an assault point, green for a rally
// point.
ConVar ai_debug_assault("ai_debug_assault", "0");

namespace
{
// Only the forward axis is wanted, so the right and up outputs are passed as null.
Vector Forward(const QAngle& angles)
{
	Vector forward;
	AnglesToVectors(angles, &forward, nullptr, nullptr);
	return forward;
}

// Height is ignored, so a point placed above or below the NPC's origin does not count as distance.
// The result is squared and must be compared with a squared limit.
float HorizontalDistSqr(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return dx * dx + dy * dy;
}

// A point the NPC stays at counts as left past this distance.
constexpr float ASSAULT_DRIFT_DIST_SQR = 36.0f * 36.0f;
// How long after the last enemy an NPC with diversion allowed stays out of the assault.
constexpr float ASSAULT_DIVERSION_TIME = 4.0f;
// Slightly tighter than the drift limit, so a shooting position accepted by IsHintGroupMatch (at
// most 35.9 away) cannot by itself make SelectSchedule treat the point as left (more than 36).
constexpr float ASSAULT_HINT_DIST_SQR = 35.9f * 35.9f;

CAI_ClassScheduleIdSpace g_assaultSpace;
// Names in the schedule texts have to match the ID tables above them. Both move schedules name
// SCHED_ASSAULT_FAILED_TO_MOVE as their fail schedule; its argument 1 reaches StartTask as
// flTaskData and holds the behavior back before it tries again. SCHED_CLEAR_ASSAULT_POINT,
// SCHED_ASSAULT_MOVE_AWAY and SCHED_ASSAULT_FAILED_TO_MOVE list no interrupts, so no condition
// named here cuts them short.
CAI_ClassSchedules g_assaultSchedules(
	"CAI_AssaultBehavior", &g_assaultSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
	{
		{"SCHED_MOVE_TO_RALLY_POINT", CAI_AssaultBehavior::SCHED_MOVE_TO_RALLY_POINT},
		{"SCHED_ASSAULT_FAILED_TO_MOVE", CAI_AssaultBehavior::SCHED_ASSAULT_FAILED_TO_MOVE},
		{"SCHED_FAIL_MOVE_TO_RALLY_POINT", CAI_AssaultBehavior::SCHED_FAIL_MOVE_TO_RALLY_POINT},
		{"SCHED_MOVE_TO_ASSAULT_POINT", CAI_AssaultBehavior::SCHED_MOVE_TO_ASSAULT_POINT},
		{"SCHED_HOLD_RALLY_POINT", CAI_AssaultBehavior::SCHED_HOLD_RALLY_POINT},
		{"SCHED_HOLD_ASSAULT_POINT", CAI_AssaultBehavior::SCHED_HOLD_ASSAULT_POINT},
		{"SCHED_WAIT_AND_CLEAR", CAI_AssaultBehavior::SCHED_WAIT_AND_CLEAR},
		{"SCHED_ASSAULT_MOVE_AWAY", CAI_AssaultBehavior::SCHED_ASSAULT_MOVE_AWAY},
		{"SCHED_CLEAR_ASSAULT_POINT", CAI_AssaultBehavior::SCHED_CLEAR_ASSAULT_POINT},
	},
	{
		{"TASK_GET_PATH_TO_RALLY_POINT", CAI_AssaultBehavior::TASK_GET_PATH_TO_RALLY_POINT},
		{"TASK_FACE_RALLY_POINT", CAI_AssaultBehavior::TASK_FACE_RALLY_POINT},
		{"TASK_GET_PATH_TO_ASSAULT_POINT", CAI_AssaultBehavior::TASK_GET_PATH_TO_ASSAULT_POINT},
		{"TASK_FACE_ASSAULT_POINT", CAI_AssaultBehavior::TASK_FACE_ASSAULT_POINT},
		{"TASK_HIT_ASSAULT_POINT", CAI_AssaultBehavior::TASK_HIT_ASSAULT_POINT},
		{"TASK_HIT_RALLY_POINT", CAI_AssaultBehavior::TASK_HIT_RALLY_POINT},
		{"TASK_AWAIT_CUE", CAI_AssaultBehavior::TASK_AWAIT_CUE},
		{"TASK_AWAIT_ASSAULT_TIMEOUT", CAI_AssaultBehavior::TASK_AWAIT_ASSAULT_TIMEOUT},
		{"TASK_ANNOUNCE_CLEAR", CAI_AssaultBehavior::TASK_ANNOUNCE_CLEAR},
		{"TASK_WAIT_ASSAULT_DELAY", CAI_AssaultBehavior::TASK_WAIT_ASSAULT_DELAY},
		{"TASK_ASSAULT_DEFER_SCHEDULE_SELECTION", CAI_AssaultBehavior::TASK_ASSAULT_DEFER_SCHEDULE_SELECTION},
	},
	{},
	{
		"Schedule SCHED_MOVE_TO_RALLY_POINT Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_ASSAULT_FAILED_TO_MOVE "
		"TASK_GET_PATH_TO_RALLY_POINT 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0 "
		"TASK_FACE_RALLY_POINT 0 TASK_HIT_RALLY_POINT 0 TASK_SET_SCHEDULE SCHEDULE:SCHED_HOLD_RALLY_POINT "
		"Interrupts COND_HEAR_DANGER COND_PROVOKED COND_NO_PRIMARY_AMMO",
		"Schedule SCHED_ASSAULT_FAILED_TO_MOVE Tasks TASK_ASSAULT_DEFER_SCHEDULE_SELECTION 1 Interrupts",
		"Schedule SCHED_FAIL_MOVE_TO_RALLY_POINT Tasks TASK_WAIT 1 "
		"Interrupts COND_HEAR_DANGER COND_CAN_RANGE_ATTACK1 COND_CAN_MELEE_ATTACK1",
		"Schedule SCHED_HOLD_RALLY_POINT Tasks TASK_AWAIT_CUE 0 TASK_WAIT_ASSAULT_DELAY 0 "
		"Interrupts COND_NEW_ENEMY COND_CAN_RANGE_ATTACK1 COND_CAN_MELEE_ATTACK1 COND_LIGHT_DAMAGE "
		"COND_HEAVY_DAMAGE COND_PLAYER_PUSHING COND_HEAR_DANGER COND_HEAR_BULLET_IMPACT COND_NO_PRIMARY_AMMO",
		"Schedule SCHED_HOLD_ASSAULT_POINT Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_WAIT 3 "
		"Interrupts COND_NEW_ENEMY COND_ENEMY_DEAD COND_CAN_RANGE_ATTACK1 COND_CAN_MELEE_ATTACK1 "
		"COND_CAN_RANGE_ATTACK2 COND_CAN_MELEE_ATTACK2 COND_TOO_CLOSE_TO_ATTACK COND_LOST_ENEMY "
		"COND_HEAR_DANGER COND_HEAR_BULLET_IMPACT COND_NO_PRIMARY_AMMO",
		"Schedule SCHED_MOVE_TO_ASSAULT_POINT Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_ASSAULT_FAILED_TO_MOVE "
		"TASK_GATHER_CONDITIONS 0 TASK_GET_PATH_TO_ASSAULT_POINT 0 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 "
		"TASK_FACE_ASSAULT_POINT 0 TASK_HIT_ASSAULT_POINT 0 Interrupts COND_NO_PRIMARY_AMMO COND_HEAR_DANGER",
		"Schedule SCHED_WAIT_AND_CLEAR Tasks TASK_FACE_ASSAULT_POINT 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE "
		"TASK_AWAIT_ASSAULT_TIMEOUT 0 TASK_ANNOUNCE_CLEAR 0 "
		"Interrupts COND_NEW_ENEMY COND_CAN_RANGE_ATTACK1 COND_CAN_MELEE_ATTACK1 COND_CAN_RANGE_ATTACK2 "
		"COND_CAN_MELEE_ATTACK2 COND_HEAR_DANGER COND_HEAR_BULLET_IMPACT",
		"Schedule SCHED_CLEAR_ASSAULT_POINT Tasks TASK_ANNOUNCE_CLEAR 0 Interrupts",
		"Schedule SCHED_ASSAULT_MOVE_AWAY Tasks TASK_MOVE_AWAY_PATH 120 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 "
		"Interrupts",
	});
} // namespace

// --- assault_rallypoint -------------------------------------------------------------------

DATA_BEGIN(CRallyPoint)
DATA_KEYFIELD(m_AssaultPointName, FIELD_STRING, "assaultpoint")
DATA_KEYFIELD(m_RallySequenceName, FIELD_STRING, "rallysequence")
DATA_KEYFIELD(m_flAssaultDelay, FIELD_FLOAT, "assaultdelay")
DATA_KEYFIELD(m_iPriority, FIELD_INTEGER, "priority")
DATA_OUTPUT(m_OnArrival, "OnArrival")
DATA_FIELD(m_hLockedBy, FIELD_EHANDLE)
DATA_END()

QV_ENTITY_FACTORY(assault_rallypoint, CRallyPoint);

// Reserves the rally point for one NPC, so SetParameters skips it for others. Fails whenever the
// point is locked, without comparing the holder with the locker.
bool CRallyPoint::Lock(CBaseEntity* locker)
{
	if (IsLocked())
		return false;
	m_hLockedBy = locker;
	return true;
}

// Only the holder can release a held lock. With no holder, or one that no longer exists, the call
// succeeds for anyone, so callers may unlock twice without harm.
bool CRallyPoint::Unlock(CBaseEntity* locker)
{
	CBaseEntity* holder = m_hLockedBy.Get();
	if (holder && holder != locker)
		return false;
	m_hLockedBy = nullptr;
	return true;
}

// --- assault_assaultpoint -----------------------------------------------------------------

DATA_BEGIN(CAssaultPoint)
DATA_KEYFIELD(m_AssaultHintGroup, FIELD_STRING, "assaultgroup")
DATA_KEYFIELD(m_NextAssaultPointName, FIELD_STRING, "nextassaultpoint")
DATA_OUTPUT(m_OnAssaultClear, "OnAssaultClear")
DATA_KEYFIELD(m_flAssaultTimeout, FIELD_FLOAT, "assaulttimeout")
DATA_KEYFIELD(m_bClearOnContact, FIELD_BOOLEAN, "clearoncontact")
DATA_KEYFIELD(m_bAllowDiversion, FIELD_BOOLEAN, "allowdiversion")
DATA_KEYFIELD(m_bNeverTimeout, FIELD_BOOLEAN, "nevertimeout")
DATA_OUTPUT(m_OnArrival, "OnArrival")
DATA_INPUTFUNC(FIELD_BOOLEAN, "SetClearOnContact", InputSetClearOnContact)
DATA_INPUTFUNC(FIELD_BOOLEAN, "SetAllowDiversion", InputSetAllowDiversion)
DATA_END()

QV_ENTITY_FACTORY(assault_assaultpoint, CAssaultPoint);

// RunTask reads this flag on each run, so a change affects a movement or wait already under way.
void CAssaultPoint::InputSetClearOnContact(InputData& data) { m_bClearOnContact = data.value.Bool(); }
void CAssaultPoint::InputSetAllowDiversion(InputData& data) { m_bAllowDiversion = data.value.Bool(); }

// --- the behavior -------------------------------------------------------------------------

DATA_BEGIN(CAI_AssaultBehavior)
DATA_FIELD(m_hAssaultPoint, FIELD_EHANDLE)
DATA_FIELD(m_hRallyPoint, FIELD_EHANDLE)
DATA_FIELD(m_AssaultCue, FIELD_INTEGER)
DATA_FIELD(m_ReceivedAssaultCue, FIELD_INTEGER)
DATA_FIELD(m_bHitRallyPoint, FIELD_BOOLEAN)
DATA_FIELD(m_bHitAssaultPoint, FIELD_BOOLEAN)
DATA_FIELD(m_bDiverting, FIELD_BOOLEAN)
DATA_FIELD(m_flLastSawAnEnemyAt, FIELD_FLOAT)
DATA_FIELD(m_flTimeDeferScheduleSelection, FIELD_TIME)
DATA_END()

bool CAI_AssaultBehavior::LoadClassSchedules() { return g_assaultSchedules.Load(); }
bool CAI_AssaultBehavior::AreClassSchedulesLoaded() { return g_assaultSchedules.AreLoaded(); }

CAI_AssaultBehavior::CAI_AssaultBehavior() { g_assaultSchedules.EnsureBehaviorLoaded(&LoadClassSchedules); }

CAI_ClassScheduleIdSpace* CAI_AssaultBehavior::GetClassScheduleIdSpace()
{
	return &g_assaultSpace;
}

// Null when nothing was assigned or the entity has since been removed, so callers test the result.
CRallyPoint* CAI_AssaultBehavior::GetRallyPoint() const { return static_cast<CRallyPoint*>(m_hRallyPoint.Get()); }
CAssaultPoint* CAI_AssaultBehavior::GetAssaultPoint() const
{
	return static_cast<CAssaultPoint*>(m_hAssaultPoint.Get());
}

// Dropping the current schedule forces a new selection, which is how a changed assault state takes
// effect at once. An npc_ziri in a scripted state keeps its schedule, because clearing it would
// break off the script.
void CAI_AssaultBehavior::ClearScheduleUnlessScripted()
{
	CAI_BaseNPC* npc = GetOuter();
	if (strcmp(npc->GetClassname(), "npc_ziri") == 0 && npc->GetState() == NPC_STATE_SCRIPT)
		return;
	npc->ClearSchedule();
}

// Chooses among the unlocked rally points that share the name: highest priority first, then
// nearest. A priority 2 point 500 units away beats a priority 1 point 50 units away; between two
// of priority 2 the closer wins. If none qualifies, the assault state is left as it was.
void CAI_AssaultBehavior::SetParameters(const char* rallyPointName, int cue)
{
	QV_PROFILE_BUDGET("CAI_AssaultBehavior::SetParameters", "NPCs");
	CAI_BaseNPC* npc = GetOuter();
	const char* name = rallyPointName ? rallyPointName : "";
	CRallyPoint* best = nullptr;
	// Starting at -1 means a point needs priority 0 or more to be chosen.
	int bestPriority = -1;
	float bestDistSqr = FLT_MAX;
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, name); entity;
		 entity = gEntList.FindEntityByName(entity, name))
	{
		auto* rally = dynamic_cast<CRallyPoint*>(entity);
		if (!rally)
			break;
		if (rally->IsLocked())
			continue;
		const float distSqr = (rally->GetAbsOrigin() - npc->GetAbsOrigin()).LengthSqr();
		if (rally->m_iPriority > bestPriority || (best && rally->m_iPriority == bestPriority && distSqr < bestDistSqr))
		{
			best = rally;
			bestPriority = rally->m_iPriority;
			bestDistSqr = distSqr;
		}
	}
	if (!best)
	{
		DevMsg("%s Didn't find a best rally point!\n", npc->GetClassname());
		return;
	}
	// Rally point and cue must be stored before StartAssault, which reads the rally point back
	// through its handle and uses the name only for its message.
	best->Lock(npc);
	m_hRallyPoint = best;
	m_AssaultCue = cue;
	StartAssault(name);
}

// Resets all progress from an earlier assault, including the received cue, so an old signal cannot
// trigger the new one. Expects m_hRallyPoint to be set already.
void CAI_AssaultBehavior::StartAssault(const char* rallyPointName)
{
	m_bHitRallyPoint = false;
	m_bHitAssaultPoint = false;
	m_hAssaultPoint = nullptr;
	m_bDiverting = false;
	m_flLastSawAnEnemyAt = 0.0f;
	m_ReceivedAssaultCue = CUE_NO_ASSAULT;
	CRallyPoint* rally = GetRallyPoint();
	if (!rally)
	{
		DevMsg("**ERROR: Can't find a rally point named '%s'\n", rallyPointName);
		m_AssaultCue = CUE_NO_ASSAULT;
		ClearScheduleUnlessScripted();
		return;
	}
	m_hAssaultPoint = gEntList.FindEntityByName(nullptr, STRING(rally->m_AssaultPointName));
	if (!m_hAssaultPoint.Get())
	{
		DevMsg("**ERROR: Can't find assault point named: %s\n", STRING(rally->m_AssaultPointName));
		// With no awaited cue CanSelectSchedule refuses, so the NPC goes back to its other
		// behavior instead of walking to a rally point that leads nowhere.
		m_AssaultCue = CUE_NO_ASSAULT;
	}
	ClearScheduleUnlessScripted();
}

// Records the signal and raises COND_PROVOKED, which interrupts SCHED_MOVE_TO_RALLY_POINT. A cue
// that matches the awaited one while the NPC is still on its way therefore sends it straight to
// the assault point. An NPC already holding at the rally point notices the cue through
// PollAssaultCue.
void CAI_AssaultBehavior::ReceiveAssaultCue(int cue)
{
	CAI_BaseNPC* npc = GetOuter();
	npc->ForceDecisionThink();
	m_ReceivedAssaultCue = cue;
	npc->SetCondition(COND_PROVOKED);
}

bool CAI_AssaultBehavior::PollAssaultCue()
{
	// A commander's order overrides whichever cue the goal asked for.
	if (m_ReceivedAssaultCue == CUE_COMMANDER)
		return true;
	switch (m_AssaultCue)
	{
	case CUE_ENTITY_INPUT:
		return m_ReceivedAssaultCue == CUE_ENTITY_INPUT;
	case CUE_PLAYER_GUNFIRE:
		return GetOuter()->HasCondition(COND_HEAR_COMBAT);
	case CUE_DONT_WAIT:
		// Nobody sends this cue, so it is recorded as received here. SelectSchedule compares
		// received with awaited and would otherwise keep the NPC at the rally point.
		m_ReceivedAssaultCue = CUE_DONT_WAIT;
		return true;
	default:
		return false;
	}
}

// Finishes the current point, either by moving on to the next in the chain or by ending the
// assault. In a chain A, B, C, clearing A and B only switches the handle; the rally lock, the hint
// group and OnAssaultClear are dealt with at C. A next point that is named but not found cancels
// the assault without firing the output.
void CAI_AssaultBehavior::ClearAssaultPoint()
{
	CAI_BaseNPC* npc = GetOuter();
	CAssaultPoint* point = GetAssaultPoint();
	if (point && point->m_NextAssaultPointName != STRING_NONE && *STRING(point->m_NextAssaultPointName))
	{
		CBaseEntity* next = gEntList.FindEntityByName(nullptr, STRING(point->m_NextAssaultPointName));
		if (next)
		{
			m_hAssaultPoint = next;
			// The cue stays received, so with this flag down the next selection advances to the
			// new point without another wait.
			m_bHitAssaultPoint = false;
			return;
		}
		DevMsg("**ERROR: Can't find next assault point: %s\n", STRING(point->m_NextAssaultPointName));
		m_AssaultCue = CUE_NO_ASSAULT;
		ClearScheduleUnlessScripted();
		return;
	}
	m_AssaultCue = CUE_NO_ASSAULT;
	if (CRallyPoint* rally = GetRallyPoint())
		rally->Unlock(npc);
	if (point && point->m_AssaultHintGroup != STRING_NONE && *STRING(point->m_AssaultHintGroup))
		npc->SetHintGroup(STRING_NONE);
	if (point)
		point->m_OnAssaultClear.FireOutput(npc, npc, 0.0f);
}

// Besides answering, this keeps the diversion state: it notes when an enemy was last held and
// raises or drops m_bDiverting. Call order matters, since the early refusals above that step leave
// the state untouched.
bool CAI_AssaultBehavior::CanSelectSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	if (!npc->IsInterruptable() || npc->HasCondition(COND_RECEIVED_ORDERS))
		return false;
	if (Now() < m_flTimeDeferScheduleSelection || m_AssaultCue == CUE_NO_ASSAULT)
		return false;
	CAssaultPoint* point = GetAssaultPoint();
	// An assault needs both entities. If either has gone, it is cancelled for good rather than
	// retried on each selection.
	if (!point || !GetRallyPoint())
	{
		m_AssaultCue = CUE_NO_ASSAULT;
		m_bHitRallyPoint = false;
		m_bHitAssaultPoint = false;
		return false;
	}
	if (npc->GetEnemy())
		m_flLastSawAnEnemyAt = Now();
	if (point->m_bAllowDiversion)
	{
		// Zero means no enemy so far in this assault. With an enemy last held at 100.0, the
		// behavior refuses at 103.9 and lets the NPC fight; at 104.0 the difference is no longer
		// below 4, so the assault resumes.
		if (m_flLastSawAnEnemyAt != 0.0f && Now() - m_flLastSawAnEnemyAt < ASSAULT_DIVERSION_TIME)
		{
			m_bDiverting = true;
			return false;
		}
		if (m_bDiverting)
		{
			// Marks the return from a diversion, so a schedule that COND_PROVOKED can interrupt
			// gives way to the assault.
			npc->SetCondition(COND_PROVOKED);
			m_bDiverting = false;
		}
	}
	return !m_bDiverting;
}

// Losing control forgets the arrivals but keeps both cues. On return, an NPC whose awaited cue has
// come goes straight to the assault point; one still waiting walks to the rally point again.
void CAI_AssaultBehavior::EndScheduleSelection()
{
	m_bHitRallyPoint = false;
	m_bHitAssaultPoint = false;
	if (CRallyPoint* rally = GetRallyPoint())
		rally->Unlock(GetOuter());
}

// Gives the rally point back when the NPC is removed, so another NPC can claim it.
void CAI_AssaultBehavior::UpdateOnRemove()
{
	CRallyPoint* rally = GetRallyPoint();
	if (rally && rally->IsLocked())
		rally->Unlock(GetOuter());
}

// Urgent reactions come first, then the assault stages. The drift checks must run before the stage
// checks, because they lower the flags that those checks read.
int CAI_AssaultBehavior::SelectSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	if (npc->HasCondition(COND_PLAYER_PUSHING))
		return SCHED_ASSAULT_MOVE_AWAY;
	if (npc->HasCondition(COND_HEAR_DANGER))
		return SCHED_TAKE_COVER_FROM_BEST_SOUND;
	if (npc->HasCondition(COND_CAN_MELEE_ATTACK1))
		return SCHED_MELEE_ATTACK1;
	if (npc->HasCondition(COND_NO_PRIMARY_AMMO))
		return SCHED_RELOAD;

	CRallyPoint* rally = GetRallyPoint();
	CAssaultPoint* point = GetAssaultPoint();
	// An NPC pushed off the rally point while waiting walks back. An offset of 30 by 20 gives 900
	// + 400 = 1300, just over 36 * 36 = 1296, so it counts as left.
	if (m_bHitRallyPoint && !m_bHitAssaultPoint && m_ReceivedAssaultCue != m_AssaultCue && rally &&
		HorizontalDistSqr(npc->GetAbsOrigin(), rally->GetAbsOrigin()) > ASSAULT_DRIFT_DIST_SQR)
	{
		m_bHitRallyPoint = false;
		return SCHED_MOVE_TO_RALLY_POINT;
	}
	// Only the flag is dropped here. With the awaited cue already received, the checks below then
	// choose the move to the assault point again.
	if (m_bHitAssaultPoint && point &&
		HorizontalDistSqr(npc->GetAbsOrigin(), point->GetAbsOrigin()) > ASSAULT_DRIFT_DIST_SQR)
		m_bHitAssaultPoint = false;

	if (!m_bHitRallyPoint && m_ReceivedAssaultCue != m_AssaultCue)
	{
		npc->SpeakSentence(ASSAULT_SENTENCE_SQUAD_ADVANCE_TO_RALLY);
		return SCHED_MOVE_TO_RALLY_POINT;
	}
	if (m_bHitAssaultPoint)
	{
		if (npc->HasCondition(COND_NO_PRIMARY_AMMO))
		{
			npc->SpeakSentence(ASSAULT_SENTENCE_COVER_NO_AMMO);
			return SCHED_HIDE_AND_RELOAD;
		}
		// Such a point is cleared on arrival, with no wait and no fight first.
		if (point && (point->m_spawnflags & CAssaultPoint::SF_CLEAR_ON_ARRIVAL))
			return SCHED_CLEAR_ASSAULT_POINT;
		// At the point with an enemy in sight, the NPC's own combat selection takes over;
		// TranslateSchedule still keeps chases tied to the point.
		if (npc->GetEnemy() && npc->HasCondition(COND_SEE_ENEMY))
			return m_pBackBridge->BackBridge_SelectSchedule();
		return SCHED_WAIT_AND_CLEAR;
	}
	if (m_ReceivedAssaultCue == m_AssaultCue || m_ReceivedAssaultCue == CUE_COMMANDER)
	{
		npc->SpeakSentence(ASSAULT_SENTENCE_SQUAD_ADVANCE_TO_ASSAULT);
		// The rally point is free for the next NPC as soon as this one sets off.
		if (rally)
			rally->Unlock(npc);
		return SCHED_MOVE_TO_ASSAULT_POINT;
	}
	if (npc->HasCondition(COND_CAN_RANGE_ATTACK1))
		return SCHED_RANGE_ATTACK1;
	if (npc->HasCondition(COND_NO_PRIMARY_AMMO))
		return SCHED_RELOAD;
	if (npc->HasCondition(COND_LIGHT_DAMAGE) || npc->HasCondition(COND_HEAVY_DAMAGE))
	{
		npc->SpeakSentence(ASSAULT_SENTENCE_UNDER_ATTACK);
		return SCHED_ALERT_FACE;
	}
	if (npc->GetEnemy() && !npc->HasCondition(COND_CAN_RANGE_ATTACK1) && !npc->HasCondition(COND_CAN_RANGE_ATTACK2))
		return SCHED_COMBAT_FACE;
	return SCHED_HOLD_RALLY_POINT;
}

// Bends general combat schedules to the assault: chasing or closing to weapon range becomes
// advancing to the assault point, or waiting on it once there.
int CAI_AssaultBehavior::TranslateSchedule(int scheduleType)
{
	CAI_BaseNPC* npc = GetOuter();
	switch (scheduleType)
	{
	case SCHED_CHASE_ENEMY:
	case SCHED_MOVE_TO_WEAPON_RANGE:
		return m_bHitAssaultPoint ? SCHED_WAIT_AND_CLEAR : SCHED_MOVE_TO_ASSAULT_POINT;
	case SCHED_RANGE_ATTACK1:
		if (npc->GetShotRegulator().IsInRestInterval())
		{
			// Between bursts the NPC gives up its attack slot, so a squadmate can fire while it
			// only faces the enemy.
			if (npc->HasStrategySlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
				npc->VacateSquadSlot();
			return SCHED_COMBAT_FACE;
		}
		break;
	case SCHED_HOLD_RALLY_POINT:
		// Waiting for the cue is used to reload, even when ammunition is merely low.
		if (npc->HasCondition(COND_LOW_PRIMARY_AMMO) || npc->HasCondition(COND_NO_PRIMARY_AMMO))
			return SCHED_RELOAD;
		break;
	default:
		break;
	}
	return BaseClass::TranslateSchedule(scheduleType);
}

// Tries an exact route first, then one to the nearest node, for points that cannot be reached
// directly. The arrival direction is set after SetGoal, so it belongs to the new goal.
void CAI_AssaultBehavior::GetPathToPoint(CBaseEntity* point)
{
	CAI_BaseNPC* npc = GetOuter();
	if (!point)
	{
		npc->TaskFail("No point to move to.");
		return;
	}
	AI_NavGoal_t goal(GOALTYPE_LOCATION, point->GetAbsOrigin(), -1, -1.0f, 0, point);
	if (!npc->GetNavigator()->SetGoal(goal))
	{
		AI_NavGoal_t nearest(GOALTYPE_LOCATION_NEAREST_NODE, point->GetAbsOrigin(), -1, 256.0f, 0, point);
		if (npc->GetNavigator()->SetGoal(nearest, AIN_CLEAR_PREVIOUS_STATE))
		{
			// The fallback has found a route, so a failure flagged by the first try must not fail
			// the schedule.
			npc->ClearCondition(COND_TASK_FAILED);
			npc->GetNavigator()->SetArrivalDirection(Forward(point->GetAbsAngles()));
			npc->TaskComplete();
			return;
		}
	}
	npc->GetNavigator()->SetArrivalDirection(Forward(point->GetAbsAngles()));
}

void CAI_AssaultBehavior::FacePoint(CBaseEntity* point)
{
	CAI_BaseNPC* npc = GetOuter();
	if (!point)
	{
		// Nothing to face is no reason to fail, so the schedule simply goes on.
		npc->TaskComplete();
		return;
	}
	npc->GetMotor()->SetIdealYaw(point->GetAbsAngles().y);
	npc->TurnInPlace();
}

// Starts each task; those that need time, such as facing, awaiting the cue and the two waits, are
// finished in RunTask.
void CAI_AssaultBehavior::StartTask(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_RALLY_POINT:
		GetPathToPoint(GetRallyPoint());
		break;
	case TASK_GET_PATH_TO_ASSAULT_POINT:
		GetPathToPoint(GetAssaultPoint());
		break;
	case TASK_FACE_RALLY_POINT:
		FacePoint(GetRallyPoint());
		break;
	case TASK_FACE_ASSAULT_POINT:
		// A ready shot matters more than the point's facing, so the turn is skipped.
		if (npc->HasCondition(COND_CAN_RANGE_ATTACK1))
			npc->TaskComplete();
		else
			FacePoint(GetAssaultPoint());
		break;
	case TASK_HIT_RALLY_POINT:
		npc->SpeakSentence(ASSAULT_SENTENCE_HIT_RALLY_POINT);
		m_bHitRallyPoint = true;
		if (CRallyPoint* rally = GetRallyPoint())
			rally->m_OnArrival.FireOutput(npc, rally, 0.0f);
		npc->TaskComplete();
		break;
	case TASK_HIT_ASSAULT_POINT:
		npc->SpeakSentence(ASSAULT_SENTENCE_HIT_ASSAULT_POINT);
		m_bHitAssaultPoint = true;
		if (CAssaultPoint* point = GetAssaultPoint())
		{
			point->m_OnArrival.FireOutput(npc, point, 0.0f);
			// Ties the NPC to the point's hint group until ClearAssaultPoint resets it at the end
			// of the chain.
			if (point->m_AssaultHintGroup != STRING_NONE && *STRING(point->m_AssaultHintGroup))
				npc->SetHintGroup(point->m_AssaultHintGroup, false);
		}
		npc->TaskComplete();
		break;
	case TASK_AWAIT_CUE:
	{
		if (PollAssaultCue())
		{
			npc->TaskComplete();
			break;
		}
		CRallyPoint* rally = GetRallyPoint();
		// A named rally sequence takes the place of facing the enemy, even if the model lacks it.
		// RunTask tests the same condition, so the two must be changed together.
		if (rally && rally->m_RallySequenceName != STRING_NONE && *STRING(rally->m_RallySequenceName))
		{
			const int sequence = npc->LookupSequence(STRING(rally->m_RallySequenceName));
			if (sequence >= 0)
			{
				npc->ResetSequence(sequence);
				// Keeps normal activity handling from replacing the sequence while the NPC waits.
				npc->SetIdealActivity(ACT_DO_NOT_DISTURB);
			}
		}
		else if (npc->GetEnemy())
		{
			ChainStartTask(TASK_FACE_ENEMY, 0.0f);
		}
		break;
	}
	case TASK_AWAIT_ASSAULT_TIMEOUT:
		npc->SetWait(GetAssaultPoint() ? GetAssaultPoint()->m_flAssaultTimeout : 0.0f);
		break;
	case TASK_WAIT_ASSAULT_DELAY:
		if (CRallyPoint* rally = GetRallyPoint())
			npc->SetWait(rally->m_flAssaultDelay);
		else
			npc->TaskComplete();
		break;
	case TASK_ANNOUNCE_CLEAR:
	{
		CAssaultPoint* point = GetAssaultPoint();
		// A last point that never times out keeps the NPC there.
		const bool stay = point && !(point->m_spawnflags & CAssaultPoint::SF_CLEAR_ON_ARRIVAL) &&
						  point->m_bNeverTimeout &&
						  (point->m_NextAssaultPointName == STRING_NONE || !*STRING(point->m_NextAssaultPointName));
		// When the NPC stays, m_bHitAssaultPoint remains set, so SelectSchedule keeps choosing
		// from the holding branch.
		if (!stay)
			ClearAssaultPoint();
		npc->TaskComplete();
		break;
	}
	case TASK_ASSAULT_DEFER_SCHEDULE_SELECTION:
		// CanSelectSchedule refuses until this time. With the value 1 from
		// SCHED_ASSAULT_FAILED_TO_MOVE, a failure at 50.0 blocks the behavior until 51.0, so a
		// blocked path is not retried at once.
		m_flTimeDeferScheduleSelection = Now() + task->flTaskData;
		npc->TaskComplete();
		break;
	default:
		BaseClass::StartTask(task);
		break;
	}
}

void CAI_AssaultBehavior::RunTask(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	CAssaultPoint* point = GetAssaultPoint();
	// Seeing an enemy counts as contact only if the assault point asks for it, and then ends a
	// timeout or delay early.
	const bool contact = point && point->m_bClearOnContact && npc->HasCondition(COND_SEE_ENEMY);
	switch (task->iTask)
	{
	case TASK_AWAIT_ASSAULT_TIMEOUT:
	case TASK_WAIT_ASSAULT_DELAY:
		if (contact || npc->IsWaitFinished())
			npc->TaskComplete();
		break;
	case TASK_WAIT_FOR_MOVEMENT:
		if (ai_debug_assault.GetBool())
		{
			const bool toAssault = IsCurSchedule(SCHED_MOVE_TO_ASSAULT_POINT);
			const bool toRally = IsCurSchedule(SCHED_MOVE_TO_RALLY_POINT);
			if (toAssault || toRally)
			{
				const Vector goal = npc->GetNavigator()->GetGoalPos();
				const int r = toAssault ? 255 : 0;
				const int g = toAssault ? 0 : 255;
				DebugOverlay_Line(npc->WorldSpaceCenter(), goal, r, g, 0, true, 0.1f);
				DebugOverlay_Box(goal, Vector(-10, -10, -10), Vector(10, 10, 10), r, g, 0, 0, 0.1f);
			}
		}
		if (contact)
		{
			ClearAssaultPoint();
			npc->TaskComplete();
		}
		BaseClass::RunTask(task);
		break;
	case TASK_FACE_RALLY_POINT:
	case TASK_FACE_ASSAULT_POINT:
		npc->GetMotor()->UpdateYaw(-1.0f);
		// Turning also ends as soon as a shot is possible, matching the shortcut in StartTask.
		if (npc->HasCondition(COND_CAN_RANGE_ATTACK1) || npc->FacingIdeal())
			npc->TaskComplete();
		break;
	case TASK_AWAIT_CUE:
	{
		CRallyPoint* rally = GetRallyPoint();
		if (!rally)
		{
			npc->TaskFail("No rally point.");
			break;
		}
		if (PollAssaultCue())
		{
			npc->TaskComplete();
			break;
		}
		if (npc->GetEnemy() && (rally->m_RallySequenceName == STRING_NONE || !*STRING(rally->m_RallySequenceName)))
			ChainRunTask(TASK_FACE_ENEMY, 0.0f);
		break;
	}
	default:
		BaseClass::RunTask(task);
		break;
	}
}

// With diversion allowed, enemies must break these schedules, which mostly do not list such
// interrupts themselves. The interruption leads to CanSelectSchedule, which notes the enemy and
// hands control over.
void CAI_AssaultBehavior::AddCustomInterruptConditions()
{
	CAssaultPoint* point = GetAssaultPoint();
	if (!point || !point->m_bAllowDiversion)
		return;
	if (IsCurSchedule(SCHED_MOVE_TO_ASSAULT_POINT) || IsCurSchedule(SCHED_MOVE_TO_RALLY_POINT) ||
		IsCurSchedule(SCHED_HOLD_RALLY_POINT))
	{
		GetOuter()->SetCustomInterruptCondition(COND_NEW_ENEMY);
		GetOuter()->SetCustomInterruptCondition(COND_SEE_ENEMY);
	}
}

// While either wait lasts, positions beyond the limit are rejected before the base class is asked.
// On the move neither point applies and the base class alone decides.
bool CAI_AssaultBehavior::IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint)
{
	// Waiting at the rally point or holding the assault point, the NPC shoots from nowhere away from it.
	CBaseEntity* point = nullptr;
	if (m_bHitAssaultPoint)
		point = GetAssaultPoint();
	else if (m_bHitRallyPoint && !PollAssaultCue())
		point = GetRallyPoint();
	if (point && HorizontalDistSqr(position, point->GetAbsOrigin()) > ASSAULT_HINT_DIST_SQR)
		return false;
	return BaseClass::IsHintGroupMatch(position, node, hint);
}

// Hiding takes the NPC away from the point, so the arrival is withdrawn and it has to be reached
// again.
void CAI_AssaultBehavior::OnStartSchedule(int scheduleType)
{
	if (scheduleType == SCHED_HIDE_AND_RELOAD)
		m_bHitAssaultPoint = false;
}

// --- ai_goal_assault ----------------------------------------------------------------------

CAI_AssaultBehavior* FindAssaultBehavior(CAI_BaseNPC* npc)
{
	// Returns the first assault behavior the NPC has. A null NPC or an empty list gives null, so
	// callers can pass an actor without testing it.
	CAI_BehaviorBase** behaviors = npc ? npc->AccessBehaviors() : nullptr;
	for (int i = 0; behaviors && i < npc->NumBehaviors(); ++i)
	{
		if (auto* assault = dynamic_cast<CAI_AssaultBehavior*>(behaviors[i]))
			return assault;
	}
	return nullptr;
}

DATA_BEGIN(CAI_AssaultGoal)
DATA_KEYFIELD(m_RallyPoint, FIELD_STRING, "rallypoint")
DATA_KEYFIELD(m_AssaultCue, FIELD_INTEGER, "AssaultCue")
DATA_INPUTFUNC(FIELD_VOID, "BeginAssault", InputBeginAssault)
DATA_END()

QV_ENTITY_FACTORY(ai_goal_assault, CAI_AssaultGoal);

void CAI_AssaultGoal::EnableGoal(CAI_BaseNPC* npc)
{
	if (CAI_AssaultBehavior* assault = FindAssaultBehavior(npc))
		assault->SetParameters(STRING(m_RallyPoint), m_AssaultCue);
}

// Cancels the assault from outside: the cue and arrivals are reset and the lock released before
// the schedule is cleared, so the next selection already sees the assault as over.
void CAI_AssaultGoal::DisableGoal(CAI_BaseNPC* npc)
{
	CAI_AssaultBehavior* assault = FindAssaultBehavior(npc);
	if (!assault)
		return;
	assault->m_AssaultCue = CUE_NO_ASSAULT;
	assault->m_bHitRallyPoint = false;
	assault->m_bHitAssaultPoint = false;
	if (CRallyPoint* rally = assault->GetRallyPoint())
		rally->Unlock(npc);
	assault->ClearScheduleUnlessScripted();
}

// Signals each actor of this goal that has the behavior. It releases the wait of those whose
// awaited cue is CUE_ENTITY_INPUT.
void CAI_AssaultGoal::InputBeginAssault(InputData&)
{
	for (int i = 0; i < NumActors(); ++i)
	{
		if (CAI_AssaultBehavior* assault = FindAssaultBehavior(GetActor(i)))
			assault->ReceiveAssaultCue(CUE_ENTITY_INPUT);
	}
}
