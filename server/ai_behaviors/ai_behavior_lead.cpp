/*
 * Drives an NPC that leads the player to a named goal, together with the two map entities that
 * start such a lead. An entity's InputActivate fills an AI_LeadArgs_t and calls LeadPlayer, which
 * stores the goal and the handler. From then on GatherConditions turns distance, sight and timers
 * into conditions, SelectSchedule picks a schedule from them, and StartTask and RunTask carry out
 * its steps. Arrival and success travel back through SendEvent to the handler, where CAI_LeadGoal
 * fires them as outputs. A nonzero m_goal is what marks a lead as active, and clearing it ends the
 * lead.
 */
#include "server/ai_behaviors/ai_behavior_lead.h"

#include <cmath>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_behaviors/ai_playerally.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

namespace
{
bool LeadIsSinglePlayer() { return g_engineGlobals && g_engineGlobals->maxClients == 1; }

// Stands in when the lead arguments give a distance of 0.
constexpr float DEFAULT_LEAD_DISTANCE = 64.0f;
// Serves both as the radius within which the NPC counts as being at the goal and as the height
// tolerance of the success test.
constexpr float GOAL_RANGE = 64.0f;
constexpr float NAG_INTERVAL = 3.0f;
// Added to or taken from the lead distance in MoveToRangeDistance, depending on whether the start
// line has been spoken.
constexpr float LEAD_RANGE_MARGIN = 24.0f;
constexpr int LEAD_LOS_MASK = 0x4081;
const char* const SAFETY_WEAPON = "weapon_bugbait";

CAI_ClassScheduleIdSpace g_leadSpace;
// Ties the names used in the schedule texts to the enum ids of the header; a new schedule, task or
// condition needs an entry here before a text can name it. A pause leads into a retrieve and a
// retrieve into a retrieve-wait through TASK_SET_SCHEDULE. SCHED_LEAD_RETRIEVE leaves the lost and
// lagging conditions out of its interrupts because it runs while they hold and would otherwise be
// cut off at once. SCHED_LEAD_PAUSE waits 5 seconds plus a random time of up to 5 before fetching
// the player.
CAI_ClassSchedules g_leadSchedules(
	"CAI_LeadBehavior", &g_leadSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
	{
		{"SCHED_LEAD_PLAYER", CAI_LeadBehavior::SCHED_LEAD_PLAYER},
		{"SCHED_LEAD_PAUSE", CAI_LeadBehavior::SCHED_LEAD_PAUSE},
		{"SCHED_LEAD_RETRIEVE", CAI_LeadBehavior::SCHED_LEAD_RETRIEVE},
		{"SCHED_LEAD_RETRIEVE_WAIT", CAI_LeadBehavior::SCHED_LEAD_RETRIEVE_WAIT},
		{"SCHED_LEAD_SUCCEED", CAI_LeadBehavior::SCHED_LEAD_SUCCEED},
		{"SCHED_LEAD_AWAIT_SUCCESS", CAI_LeadBehavior::SCHED_LEAD_AWAIT_SUCCESS},
		{"SCHED_LEAD_WAITFORPLAYER", CAI_LeadBehavior::SCHED_LEAD_WAITFORPLAYER},
		{"SCHED_LEAD_PLAYERNEEDSWEAPON", CAI_LeadBehavior::SCHED_LEAD_PLAYERNEEDSWEAPON},
		{"SCHED_LEAD_SPEAK_START", CAI_LeadBehavior::SCHED_LEAD_SPEAK_START},
	},
	{
		{"TASK_GET_PATH_TO_LEAD_GOAL", CAI_LeadBehavior::TASK_GET_PATH_TO_LEAD_GOAL},
		{"TASK_STOP_LEADING", CAI_LeadBehavior::TASK_STOP_LEADING},
		{"TASK_LEAD_FACE_GOAL", CAI_LeadBehavior::TASK_LEAD_FACE_GOAL},
		{"TASK_LEAD_ARRIVE", CAI_LeadBehavior::TASK_LEAD_ARRIVE},
		{"TASK_LEAD_SUCCEED", CAI_LeadBehavior::TASK_LEAD_SUCCEED},
		{"TASK_LEAD_GET_PATH_TO_WAITPOINT", CAI_LeadBehavior::TASK_LEAD_GET_PATH_TO_WAITPOINT},
		{"TASK_LEAD_WAVE_TO_PLAYER", CAI_LeadBehavior::TASK_LEAD_WAVE_TO_PLAYER},
		{"TASK_LEAD_PLAYER_NEEDS_WEAPON", CAI_LeadBehavior::TASK_LEAD_PLAYER_NEEDS_WEAPON},
		{"TASK_LEAD_SPEAK_START", CAI_LeadBehavior::TASK_LEAD_SPEAK_START},
		{"TASK_LEAD_MOVE_TO_RANGE", CAI_LeadBehavior::TASK_LEAD_MOVE_TO_RANGE},
		{"TASK_LEAD_RETRIEVE_WAIT", CAI_LeadBehavior::TASK_LEAD_RETRIEVE_WAIT},
	},
	{
		{"COND_LEAD_FOLLOWER_LOST", CAI_LeadBehavior::COND_LEAD_FOLLOWER_LOST},
		{"COND_LEAD_FOLLOWER_LAGGING", CAI_LeadBehavior::COND_LEAD_FOLLOWER_LAGGING},
		{"COND_LEAD_FOLLOWER_NOT_LAGGING", CAI_LeadBehavior::COND_LEAD_FOLLOWER_NOT_LAGGING},
		{"COND_LEAD_FOLLOWER_VERY_CLOSE", CAI_LeadBehavior::COND_LEAD_FOLLOWER_VERY_CLOSE},
		{"COND_LEAD_SUCCESS", CAI_LeadBehavior::COND_LEAD_SUCCESS},
		{"COND_LEAD_HAVE_FOLLOWER_LOS", CAI_LeadBehavior::COND_LEAD_HAVE_FOLLOWER_LOS},
		{"COND_LEAD_FOLLOWER_MOVED_FROM_MARK", CAI_LeadBehavior::COND_LEAD_FOLLOWER_MOVED_FROM_MARK},
	},
	{
		"Schedule SCHED_LEAD_RETRIEVE Tasks TASK_GET_PATH_TO_PLAYER 0 TASK_LEAD_MOVE_TO_RANGE 0 TASK_STOP_MOVING 0 "
		"TASK_WAIT_FOR_SPEAK_FINISH 0 TASK_SET_SCHEDULE SCHEDULE:SCHED_LEAD_RETRIEVE_WAIT "
		"Interrupts COND_LEAD_FOLLOWER_VERY_CLOSE COND_LIGHT_DAMAGE COND_NEW_ENEMY",
		"Schedule SCHED_LEAD_RETRIEVE_WAIT Tasks TASK_LEAD_RETRIEVE_WAIT 0 "
		"Interrupts COND_LEAD_FOLLOWER_LOST COND_LEAD_FOLLOWER_LAGGING COND_LEAD_FOLLOWER_VERY_CLOSE "
		"COND_LEAD_FOLLOWER_MOVED_FROM_MARK COND_LIGHT_DAMAGE COND_NEW_ENEMY",
		"Schedule SCHED_LEAD_PLAYER Tasks TASK_WAIT_FOR_SPEAK_FINISH 0 TASK_GET_PATH_TO_LEAD_GOAL 0 TASK_WALK_PATH 0 "
		"TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0 "
		"Interrupts COND_LEAD_FOLLOWER_LOST COND_LEAD_FOLLOWER_LAGGING COND_LIGHT_DAMAGE COND_NEW_ENEMY",
		"Schedule SCHED_LEAD_AWAIT_SUCCESS Tasks TASK_LEAD_FACE_GOAL 0 TASK_FACE_IDEAL 0 TASK_LEAD_ARRIVE 0 "
		"TASK_WAIT_INDEFINITE 0 Interrupts COND_LEAD_FOLLOWER_LOST COND_LEAD_FOLLOWER_LAGGING COND_LEAD_SUCCESS "
		"COND_LIGHT_DAMAGE COND_NEW_ENEMY",
		"Schedule SCHED_LEAD_SUCCEED Tasks TASK_LEAD_SUCCEED 0 TASK_STOP_LEADING 0",
		"Schedule SCHED_LEAD_PAUSE Tasks TASK_STOP_MOVING 1 TASK_FACE_TARGET 0 TASK_WAIT 5 TASK_WAIT_RANDOM 5 "
		"TASK_SET_SCHEDULE SCHEDULE:SCHED_LEAD_RETRIEVE Interrupts COND_LEAD_FOLLOWER_VERY_CLOSE "
		"COND_LEAD_FOLLOWER_NOT_LAGGING COND_LEAD_FOLLOWER_LOST COND_LIGHT_DAMAGE COND_NEW_ENEMY",
		"Schedule SCHED_LEAD_WAITFORPLAYER Tasks TASK_LEAD_GET_PATH_TO_WAITPOINT 0 TASK_WALK_PATH 0 "
		"TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0 TASK_WAIT 0.5 TASK_FACE_TARGET 0 TASK_LEAD_WAVE_TO_PLAYER 0 "
		"TASK_WAIT 5.0 Interrupts COND_LEAD_FOLLOWER_VERY_CLOSE COND_LIGHT_DAMAGE COND_NEW_ENEMY",
		"Schedule SCHED_LEAD_PLAYERNEEDSWEAPON Tasks TASK_FACE_PLAYER 0 TASK_LEAD_PLAYER_NEEDS_WEAPON 0 "
		"TASK_WAIT_FOR_SPEAK_FINISH 0 TASK_WAIT 8 Interrupts",
		"Schedule SCHED_LEAD_SPEAK_START Tasks TASK_LEAD_SPEAK_START 0 TASK_WAIT_FOR_SPEAK_FINISH 0 Interrupts",
	});

// Lines that press the player to keep up. SpeakLeadConcept holds these back until the start line
// has been spoken and the nag interval has passed; other concepts skip both checks.
const char* const NAG_CONCEPTS[] = {"TLK_LEAD_COMINGBACK", "TLK_LEAD_CATCHUP", "TLK_LEAD_RETRIEVE"};

bool IsNagConcept(const char* concept)
{
	for (const char* nag : NAG_CONCEPTS)
	{
		if (Q_strcasecmp(concept, nag) == 0)
			return true;
	}
	return false;
}
} // namespace

// Of the arguments only the flags are saved, since GatherConditions reads them throughout the
// lead. ApplyLeadArgs has already turned the names, distances and run setting into members of the
// behavior, which are saved there.
DATA_BEGIN_PLAIN(AI_LeadArgs_t)
DATA_FIELD(flags, FIELD_INTEGER)
DATA_END()

DATA_BEGIN(CAI_LeadBehavior)
DATA_EMBEDDED(m_args)
DATA_FIELD(m_hSinkImplementor, FIELD_EHANDLE)
DATA_FIELD(m_goal, FIELD_POSITION_VECTOR)
DATA_FIELD(m_goalyaw, FIELD_FLOAT)
DATA_FIELD(m_waitpoint, FIELD_POSITION_VECTOR)
DATA_FIELD(m_waitdistance, FIELD_FLOAT)
DATA_FIELD(m_leaddistance, FIELD_FLOAT)
DATA_FIELD(m_weaponname, FIELD_STRING)
DATA_FIELD(m_run, FIELD_BOOLEAN)
DATA_FIELD(m_hasspokenstart, FIELD_BOOLEAN)
DATA_FIELD(m_hasspokenarrival, FIELD_BOOLEAN)
DATA_FIELD(m_flSpeakNextNagTime, FIELD_TIME)
DATA_FIELD(m_flWeaponSafetyTimeOut, FIELD_TIME)
DATA_EMBEDDED(m_MoveMonitor)
DATA_EMBEDDED(m_LostTimer)
DATA_EMBEDDED(m_LostLOSTimer)
DATA_END()

bool CAI_LeadBehavior::LoadClassSchedules() { return g_leadSchedules.Load(); }
bool CAI_LeadBehavior::AreClassSchedulesLoaded() { return g_leadSchedules.AreLoaded(); }

CAI_LeadBehavior::CAI_LeadBehavior()
{
	g_leadSchedules.EnsureBehaviorLoaded(&LoadClassSchedules);
	// Puts the goal at zero, which HasGoal reads as no lead, so a new behavior does not claim its
	// NPC.
	ForgetLeadGoal();
}

CAI_ClassScheduleIdSpace* CAI_LeadBehavior::GetClassScheduleIdSpace()
{
	return &g_leadSpace;
}

CAI_LeadBehavior* FindLeadBehavior(CAI_BaseNPC* npc)
{
	// A null NPC gives a null list, which ends the loop before NumBehaviors is called on it.
	CAI_BehaviorBase** behaviors = npc ? npc->AccessBehaviors() : nullptr;
	for (int i = 0; behaviors && i < npc->NumBehaviors(); ++i)
	{
		if (auto* lead = dynamic_cast<CAI_LeadBehavior*>(behaviors[i]))
			return lead;
	}
	return nullptr;
}

void CAI_LeadBehavior::Debug(const char* text)
{
	if (GetOuter())
		GetOuter()->DebugMsgIfOverlay("%s", text);
}

void CAI_LeadBehavior::SendEvent(int event)
{
	if (m_pSink)
		m_pSink->HandleLeadEvent(event);
}

// --- starting and ending -------------------------------------------------------------------------------------

bool CAI_LeadBehavior::ApplyLeadArgs(const AI_LeadArgs_t& args)
{
	// The goal is looked up before anything is written, so a missing name or entity returns false
	// and leaves a lead already under way as it was.
	CBaseEntity* goal = args.pszGoal ? gEntList.FindEntityByName(nullptr, args.pszGoal) : nullptr;
	if (!goal)
		return false;
	m_args = args;
	m_goal = goal->GetAbsOrigin();
	// A yaw of -1 means that no facing was asked for; TASK_LEAD_FACE_GOAL then leaves the ideal
	// yaw alone.
	m_goalyaw = (args.flags & AILF_USE_GOAL_FACING) ? goal->GetAbsAngles().y : -1.0f;
	// Zero means no wait point. An absent name, an empty one and one that matches no entity all
	// end here, and the lead then starts without waiting.
	m_waitpoint = Vector(0, 0, 0);
	if (args.pszWaitPoint && args.pszWaitPoint[0])
	{
		if (CBaseEntity* waitPoint = gEntList.FindEntityByName(nullptr, args.pszWaitPoint))
			m_waitpoint = waitPoint->GetAbsOrigin();
	}
	m_waitdistance = args.flWaitDistance;
	m_leaddistance = args.flLeadDistance != 0.0f ? args.flLeadDistance : DEFAULT_LEAD_DISTANCE;
	m_run = args.bRun;
	// A new lead starts its speech over: the start and arrival lines are due again and no nag
	// delay carries over. The weapon timeout is cleared too, so a caller that wants one must set
	// it after LeadPlayer.
	m_hasspokenstart = false;
	m_hasspokenarrival = false;
	m_flSpeakNextNagTime = 0.0f;
	m_flWeaponSafetyTimeOut = 0.0f;
	return true;
}

void CAI_LeadBehavior::LeadPlayer(const AI_LeadArgs_t& args, CAI_LeadBehaviorHandler* handler)
{
	CAI_BaseNPC* npc = GetOuter();
	// The speech target is stored before the arguments are checked, so it changes even when the
	// goal turns out to be missing.
	if (LeadIsSinglePlayer())
	{
		if (auto* ally = dynamic_cast<CAI_PlayerAlly*>(npc))
			ally->StoreSpeechTarget(UTIL_GetLocalPlayer());
	}
	if (!ApplyLeadArgs(args))
	{
		DevMsg("*** Warning! LeadPlayer() has a NULL Goal Ent\n");
		return;
	}
	npc->SetCondition(COND_PROVOKED);
	AttachHandler(handler);
	// The goal and the handler are both in place by now, so whoever reacts to the status change
	// finds a complete lead.
	NotifyChangeBehaviorStatus(false);
}

void CAI_LeadBehavior::AttachHandler(CAI_LeadBehaviorHandler* handler)
{
	m_pSink = handler;
	// A saved game can only keep the handler as an entity handle, so the handler is cast across to
	// CBaseEntity. A null handler fails the cast as well and takes the second branch, and the lead
	// then runs without anyone to report to.
	if (auto* entity = dynamic_cast<CBaseEntity*>(handler))
	{
		m_hSinkImplementor = entity;
	}
	else
	{
		m_hSinkImplementor = nullptr;
		DevMsg(2, "Note: CAI_LeadBehaviorHandler connected to a sink that isn't an entity. Manual fixup on load "
				  "will be necessary\n");
	}
}

// Clears what makes a lead active without announcing it. TASK_STOP_LEADING uses it from inside a
// running schedule, while EndLead adds the status change for callers outside. The handler is
// dropped too, so events meant for it must be sent first.
void CAI_LeadBehavior::ForgetLeadGoal()
{
	m_goal = Vector(0, 0, 0);
	m_waitpoint = Vector(0, 0, 0);
	m_weaponname = STRING_NONE;
	m_pSink = nullptr;
}

void CAI_LeadBehavior::EndLead()
{
	ForgetLeadGoal();
	NotifyChangeBehaviorStatus(false);
}

void CAI_LeadBehavior::SetWeaponRequirement(const char* weaponName, float safetyTimeOut)
{
	// A null or empty name lifts the requirement. The name is pooled so that the behavior does not
	// depend on the caller's buffer.
	m_weaponname = weaponName && weaponName[0] ? AllocPooledString(weaponName) : STRING_NONE;
	m_flWeaponSafetyTimeOut = safetyTimeOut;
}

bool CAI_LeadBehavior::IsLeaderSpeaking()
{
	CAI_Expresser* expresser = GetOuter()->GetExpresser();
	return expresser && expresser->IsSpeaking();
}

// Returns true only if the line was really spoken. The handler may refine it with modifiers, and
// without a handler it goes out plain.
bool CAI_LeadBehavior::SpeakLeadConcept(const char* concept)
{
	CAI_Expresser* expresser = GetOuter()->GetExpresser();
	if (!expresser)
		return false;
	if (IsNagConcept(concept))
	{
		// Urging the player on makes no sense before he has been told that a lead has begun.
		if (!m_hasspokenstart)
			return false;
		if (m_flSpeakNextNagTime > Now())
		{
			Debug("Leader didn't speak due to Nag timer.\n");
			return false;
		}
	}
	const char* modifiers = m_pSink ? m_pSink->ModifiersForConcept(concept) : nullptr;
	if (!expresser->Speak(concept, modifiers))
		return false;
	// Any lead line that is spoken, nag or not, pushes the next nag back. A start line at time 10
	// keeps nags silent until time 13, so the NPC does not nag right after saying something else.
	m_flSpeakNextNagTime = Now() + NAG_INTERVAL;
	return true;
}

// --- framework ---------------------------------------------------------------------------------------------

bool CAI_LeadBehavior::CanSelectSchedule()
{
	// A lead needs a single-player game with a living player, an unhurt NPC and a calm one: damage
	// conditions or any state other than idle and alert release the NPC to its other behaviors.
	// The goal survives this, so the lead can resume afterwards.
	CAI_BaseNPC* npc = GetOuter();
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!LeadIsSinglePlayer() || !player || player->IsDead())
		return false;
	if (npc->HasCondition(COND_LIGHT_DAMAGE) || npc->HasCondition(COND_HEAVY_DAMAGE))
		return false;
	if (npc->GetState() != NPC_STATE_IDLE && npc->GetState() != NPC_STATE_ALERT)
		return false;
	return HasGoal();
}

void CAI_LeadBehavior::BeginScheduleSelection()
{
	// The player becomes the NPC's target because the pause, wait and retrieve schedules face or
	// approach the target and do not name the player.
	GetOuter()->SetTarget(LeadIsSinglePlayer() ? UTIL_GetLocalPlayer() : nullptr);
	// Lets the arrival line be spoken again if an earlier one is still on record as said.
	if (CAI_Expresser* expresser = GetOuter()->GetExpresser())
		expresser->ForgetSpokenConcept("TLK_LEAD_ARRIVAL");
}

void CAI_LeadBehavior::OnRestore()
{
	// m_pSink is a raw pointer and is not saved, so it is rebuilt from the saved entity handle. A
	// lead whose handler was no entity comes back without one until AttachHandler is called again.
	if (auto* handler = dynamic_cast<CAI_LeadBehaviorHandler*>(m_hSinkImplementor.Get()))
	{
		m_pSink = handler;
	}
	else
	{
		DevMsg("Failed to reconnect to CAI_LeadBehaviorHandler\n");
		m_hSinkImplementor = nullptr;
	}
}

void CAI_LeadBehavior::GatherConditions()
{
	BaseClass::GatherConditions();
	if (!HasGoal())
		return;
	CAI_BaseNPC* npc = GetOuter();
	// An NPC moved more than 64 units off the goal while awaiting success drops that schedule, so
	// that SelectSchedule can decide again.
	if (IsCurSchedule(SCHED_LEAD_AWAIT_SUCCESS, false) && (npc->WorldSpaceCenter() - m_goal).Length() > GOAL_RANGE)
		npc->ClearSchedule();
	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (!LeadIsSinglePlayer() || !player)
		return;

	// Cleared up front because only the near branch below sets it; a player who runs off would
	// otherwise still count as very close.
	ClearCondition(COND_LEAD_FOLLOWER_VERY_CLOSE);
	const float dist = (npc->WorldSpaceCenter() - player->WorldSpaceCenter()).Length();
	// With the default distance of 64, the player lags beyond 256 units and is very close under
	// 64. In between he is neither, and the NPC simply keeps leading.
	if (dist > 4.0f * m_leaddistance)
	{
		SetCondition(COND_LEAD_FOLLOWER_LAGGING);
		ClearCondition(COND_LEAD_FOLLOWER_NOT_LAGGING);
	}
	else
	{
		ClearCondition(COND_LEAD_FOLLOWER_LAGGING);
		SetCondition(COND_LEAD_FOLLOWER_NOT_LAGGING);
		if (dist < m_leaddistance)
			SetCondition(COND_LEAD_FOLLOWER_VERY_CLOSE);
	}

	// A dead player or one flagged FL_NOTARGET counts as out of sight even with a clear line to
	// him.
	const bool seeable = player->GetLifeState() == 0 && !(player->GetFlags() & FL_NOTARGET);
	if (npc->FVisible(player, LEAD_LOS_MASK) && seeable)
	{
		SetCondition(COND_LEAD_HAVE_FOLLOWER_LOS);
		m_LostLOSTimer.Stop();
	}
	else
	{
		ClearCondition(COND_LEAD_HAVE_FOLLOWER_LOS);
		if (!m_LostLOSTimer.IsRunning())
			m_LostLOSTimer.Start();
		else if (m_LostLOSTimer.Expired())
		{
			// Overrides the distance result: a player 100 units away but behind a wall is not
			// lagging at first, and becomes so once the sight timer has run out after 2 to 3
			// seconds. Coming back into view stops the timer.
			SetCondition(COND_LEAD_FOLLOWER_LAGGING);
			ClearCondition(COND_LEAD_FOLLOWER_NOT_LAGGING);
		}
	}

	// Lost is a later stage of lagging, so this must come after both the distance and the sight
	// tests. Lagging starts a timer of 3 to 4 seconds and its end makes the player lost; a near
	// player who stays hidden is thus lost after roughly 5 to 7 seconds. Before the start line has
	// been spoken there is no grace time, and a lagging player is lost at once.
	if (!HasCondition(COND_LEAD_FOLLOWER_LAGGING))
	{
		m_LostTimer.Stop();
		ClearCondition(COND_LEAD_FOLLOWER_LOST);
	}
	else if (!m_hasspokenstart)
	{
		SetCondition(COND_LEAD_FOLLOWER_LOST);
	}
	else if (!m_LostTimer.IsRunning())
	{
		m_LostTimer.Start();
	}
	else if (m_LostTimer.Expired())
	{
		SetCondition(COND_LEAD_FOLLOWER_LOST);
	}

	// With AILF_NO_DEF_SUCCESS this block neither sets nor clears success, which leaves the
	// decision to the SetSuccess input. Otherwise the NPC must be at the goal with the player very
	// close.
	if (!(m_args.flags & AILF_NO_DEF_SUCCESS))
	{
		const Vector origin = npc->GetAbsOrigin();
		const float dz = std::fabs(origin.z - m_goal.z);
		const float dx = origin.x - m_goal.x;
		const float dy = origin.y - m_goal.y;
		// Height is judged apart from the flat distance, which is compared squared to avoid a
		// root. Offsets of 40 and 40 give 3200, within 4096; 50 and 50 give 5000 and fail, though
		// each is below 64.
		if (dz < GOAL_RANGE && HasCondition(COND_LEAD_FOLLOWER_VERY_CLOSE) && dx * dx + dy * dy <= GOAL_RANGE * GOAL_RANGE)
			SetCondition(COND_LEAD_SUCCESS);
		else
			ClearCondition(COND_LEAD_SUCCESS);
	}

	// The mark is set when SCHED_LEAD_RETRIEVE_WAIT starts and ends that wait once the player
	// moves; without a mark the condition stays clear.
	if (m_MoveMonitor.IsMarkSet() && m_MoveMonitor.TargetMoved(player))
		SetCondition(COND_LEAD_FOLLOWER_MOVED_FROM_MARK);
	else
		ClearCondition(COND_LEAD_FOLLOWER_MOVED_FROM_MARK);
}

int CAI_LeadBehavior::SelectSchedule()
{
	// The checks below run in order of precedence: success, the required weapon, the wait point,
	// the start line, a lost player, a lagging one, arrival, and at last walking on. Moving one
	// changes which schedule wins when several conditions hold.
	if (!HasGoal())
		return BaseClass::SelectSchedule();
	CAI_BaseNPC* npc = GetOuter();
	if (HasCondition(COND_LEAD_SUCCESS))
		return SCHED_LEAD_SUCCEED;

	CBasePlayer* player = UTIL_GetLocalPlayer();
	if (m_weaponname != STRING_NONE && LeadIsSinglePlayer() && player && !player->Weapon_OwnsThisType(STRING(m_weaponname)))
	{
		// A timeout of 0 means the NPC insists on the weapon without limit. Otherwise it insists
		// until that time, then the player is given SAFETY_WEAPON and the selection carries on
		// below.
		if (m_flWeaponSafetyTimeOut == 0.0f || m_flWeaponSafetyTimeOut > Now())
			return SCHED_LEAD_PLAYERNEEDSWEAPON;
		player->GiveNamedItem(SAFETY_WEAPON);
	}

	if (m_waitpoint.x != 0.0f || m_waitpoint.y != 0.0f || m_waitpoint.z != 0.0f)
	{
		// With a wait distance the player must come within it; without one it is enough that the
		// NPC sees him.
		bool waiting;
		if (m_waitdistance != 0.0f)
			waiting = !(LeadIsSinglePlayer() && player &&
						(player->WorldSpaceCenter() - npc->GetAbsOrigin()).Length() <= m_waitdistance);
		else
			waiting = !npc->HasCondition(COND_SEE_PLAYER);
		if (waiting)
			return SCHED_LEAD_WAITFORPLAYER;
		// Zeroing the wait point makes this stage happen once per lead. The wait-over line takes
		// the place of the start line, hence the flag, and the schedule returned lets it finish
		// before the NPC walks off.
		m_waitpoint = Vector(0, 0, 0);
		SpeakLeadConcept("TLK_LEAD_WAITOVER");
		m_hasspokenstart = true;
		return SCHED_WAIT_FOR_SPEAK_FINISH;
	}

	if (!m_hasspokenstart)
	{
		// The start line is spoken only to a player who is both in view and very close; until then
		// the NPC goes to him.
		if (HasCondition(COND_LEAD_HAVE_FOLLOWER_LOS) && HasCondition(COND_LEAD_FOLLOWER_VERY_CLOSE))
			return SCHED_LEAD_SPEAK_START;
		return SCHED_LEAD_RETRIEVE;
	}
	// Must come before the lagging test: a lost player is also lagging, so the other order would
	// never reach this branch.
	if (HasCondition(COND_LEAD_FOLLOWER_LOST))
	{
		Debug("Follower lost. Spoke COMING_BACK.\n");
		SpeakLeadConcept("TLK_LEAD_COMINGBACK");
		// The mark belongs to the place where the player was last waited for and means nothing
		// once he has to be fetched again.
		m_MoveMonitor.ClearMark();
		return SCHED_LEAD_RETRIEVE;
	}
	if (HasCondition(COND_LEAD_FOLLOWER_LAGGING))
	{
		Debug("Follower lagging. Spoke CATCHUP.\n");
		SpeakLeadConcept("TLK_LEAD_CATCHUP");
		return SCHED_LEAD_PAUSE;
	}
	if ((npc->GetAbsOrigin() - m_goal).Length() < GOAL_RANGE)
		return SCHED_LEAD_AWAIT_SUCCESS;
	// The current schedule is still the old one while a new one is being chosen, so this catches
	// the moment when a retrieve has just brought the two together.
	if (IsCurSchedule(SCHED_LEAD_RETRIEVE, false))
		SpeakLeadConcept("TLK_LEAD_RETRIEVE");
	Debug("Leading Follower.\n");
	return SCHED_LEAD_PLAYER;
}

// Completes or fails the running task itself, so the cases in StartTask that call it must not do
// so again.
void CAI_LeadBehavior::SetNavGoal(const Vector& goal)
{
	CAI_BaseNPC* npc = GetOuter();
	if (npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, goal, -1, -1.0f, 0), 0))
		npc->TaskComplete();
	else
		npc->TaskFail("NO PATH");
}

float CAI_LeadBehavior::MoveToRangeDistance() const
{
	// Before the start line the NPC must get inside the very-close range, so it aims at 64 - 24 =
	// 40 with the default distance. Later it may stop farther out, at 64 + 24 = 88.
	return m_hasspokenstart ? m_leaddistance + LEAD_RANGE_MARGIN : m_leaddistance - LEAD_RANGE_MARGIN;
}

void CAI_LeadBehavior::StartTask(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_LEAD_GOAL: SetNavGoal(m_goal); break;
	case TASK_STOP_LEADING:
		ForgetLeadGoal();
		npc->TaskComplete();
		break;
	case TASK_LEAD_FACE_GOAL:
		if (m_goalyaw != -1.0f)
			npc->GetMotor()->SetIdealYaw(m_goalyaw);
		npc->TaskComplete();
		break;
	case TASK_LEAD_ARRIVE:
		// The first arrival leaves the task running, and RunTask ends it once the line is over. A
		// later visit to the goal in the same lead completes at once, with neither line nor
		// events. The line is spoken before the event is sent, so on a goal entity's first arrival
		// m_fArrived is still false when the modifiers are looked up.
		if (!m_hasspokenarrival)
		{
			SpeakLeadConcept("TLK_LEAD_ARRIVAL");
			SendEvent(LBE_ARRIVAL);
			m_hasspokenarrival = true;
		}
		else
		{
			npc->TaskComplete();
		}
		break;
	case TASK_LEAD_SUCCEED:
		// Left running on purpose: RunTask waits for the line to end and then reports LBE_DONE.
		// TASK_STOP_LEADING comes next in the schedule and drops the handler, so the report has to
		// go out before it.
		SpeakLeadConcept("TLK_LEAD_SUCCESS");
		SendEvent(LBE_SUCCESS);
		break;
	case TASK_LEAD_GET_PATH_TO_WAITPOINT: SetNavGoal(m_waitpoint); break;
	case TASK_LEAD_WAVE_TO_PLAYER:
		// The call and the wave are for a player who can be seen. Either way the task completes,
		// and the schedule's own wait follows.
		if (npc->HasCondition(COND_SEE_PLAYER))
		{
			SpeakLeadConcept("TLK_LEAD_ATTRACTPLAYER");
			if (HaveSequenceForActivity(ACT_SIGNAL1))
				npc->SetActivity(ACT_SIGNAL1);
		}
		else
		{
			npc->SetActivity(ACT_IDLE);
		}
		npc->TaskComplete();
		break;
	case TASK_LEAD_PLAYER_NEEDS_WEAPON:
	{
		CAI_Expresser* expresser = npc->GetExpresser();
		// Speaks only when the talk semaphore is free, but completes regardless. The schedule then
		// waits 8 seconds with no interrupts, so a weapon picked up meanwhile is noticed at the
		// next selection.
		if (expresser && expresser->TalkSemaphoreReleaseTime(npc) <= Now())
			SpeakLeadConcept("TLK_LEAD_MISSING_WEAPON");
		npc->SetActivity(ACT_IDLE);
		npc->TaskComplete();
		break;
	}
	case TASK_LEAD_SPEAK_START:
		// Set before speaking and whatever the result, so a line that is refused cannot hold the
		// NPC at the start stage.
		m_hasspokenstart = true;
		SpeakLeadConcept("TLK_LEAD_START");
		npc->SetActivity(ACT_IDLE);
		npc->TaskComplete();
		break;
	case TASK_LEAD_MOVE_TO_RANGE: ChainStartTask(TASK_MOVE_TO_TARGET_RANGE, MoveToRangeDistance()); break;
	case TASK_LEAD_RETRIEVE_WAIT:
		// Remembers where the player stands now, so that GatherConditions can tell when he moves
		// away from it and end the indefinite wait.
		m_MoveMonitor.SetMark(UTIL_GetLocalPlayer(), 24.0f);
		ChainStartTask(TASK_WAIT_INDEFINITE);
		break;
	case TASK_STOP_MOVING:
		BaseClass::StartTask(task);
		// A data value of 1 is what SCHED_LEAD_PAUSE passes to this task; the other lead schedules
		// pass 0. It makes the NPC turn toward the player as it comes to a stop.
		if (IsCurSchedule(SCHED_LEAD_PAUSE, false) && task->flTaskData == 1.0f && npc->GetTarget())
			npc->GetNavigator()->SetArrivalDirection(npc->GetTarget());
		break;
	default: BaseClass::StartTask(task); break;
	}
}

void CAI_LeadBehavior::RunTask(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	switch (task->iTask)
	{
	case TASK_LEAD_ARRIVE:
		if (!IsLeaderSpeaking())
		{
			npc->TaskComplete();
			SendEvent(LBE_ARRIVAL_DONE);
		}
		break;
	case TASK_LEAD_SUCCEED:
		if (!IsLeaderSpeaking())
		{
			npc->TaskComplete();
			SendEvent(LBE_DONE);
		}
		break;
	case TASK_LEAD_MOVE_TO_RANGE: ChainRunTask(TASK_MOVE_TO_TARGET_RANGE, MoveToRangeDistance()); break;
	case TASK_LEAD_RETRIEVE_WAIT: ChainRunTask(TASK_WAIT_INDEFINITE); break;
	default: BaseClass::RunTask(task); break;
	}
}

int CAI_LeadBehavior::NPC_TranslateActivity(int activity)
{
	// The schedules ask for walking; m_run turns that into running in the three that travel. The
	// swap comes before the base class call, so the base translates the running activity.
	if (activity == ACT_WALK && m_run &&
		(IsCurSchedule(SCHED_LEAD_WAITFORPLAYER, false) || IsCurSchedule(SCHED_LEAD_PLAYER, false) ||
		 IsCurSchedule(SCHED_LEAD_RETRIEVE, false)))
		activity = ACT_RUN;
	return BaseClass::NPC_TranslateActivity(activity);
}

bool CAI_LeadBehavior::IsCurTaskInterruptible()
{
	const ScheduleTask* task = GetOuter()->GetTask();
	// The task running underneath is a chained TASK_MOVE_TO_TARGET_RANGE, but the NPC's current
	// task carries the lead id, so it has to be named here as interruptible.
	if (task && task->iTask == TASK_LEAD_MOVE_TO_RANGE)
		return true;
	return BaseClass::IsCurTaskInterruptible();
}

// --- ai_goal_lead --------------------------------------------------------------------------------------------

DATA_BEGIN(CAI_LeadGoal)
DATA_FIELD(m_fArrived, FIELD_BOOLEAN)
DATA_KEYFIELD(m_flWaitDistance, FIELD_FLOAT, "WaitDistance")
DATA_KEYFIELD(m_iszWaitPointName, FIELD_STRING, "WaitPointName")
DATA_KEYFIELD(m_flLeadDistance, FIELD_FLOAT, "LeadDistance")
DATA_KEYFIELD(m_bRun, FIELD_BOOLEAN, "Run")
DATA_KEYFIELD(m_iszStartConceptModifier, FIELD_STRING, "StartConceptModifier")
DATA_KEYFIELD(m_iszAttractPlayerConceptModifier, FIELD_STRING, "AttractPlayerConceptModifier")
DATA_KEYFIELD(m_iszWaitOverConceptModifier, FIELD_STRING, "WaitOverConceptModifier")
DATA_KEYFIELD(m_iszArrivalConceptModifier, FIELD_STRING, "ArrivalConceptModifier")
DATA_KEYFIELD(m_iszPostArrivalConceptModifier, FIELD_STRING, "PostArrivalConceptModifier")
DATA_KEYFIELD(m_iszSuccessConceptModifier, FIELD_STRING, "SuccessConceptModifier")
DATA_KEYFIELD(m_iszFailureConceptModifier, FIELD_STRING, "FailureConceptModifier")
DATA_OUTPUT(m_OnSuccess, "OnSuccess")
DATA_OUTPUT(m_OnArrival, "OnArrival")
DATA_OUTPUT(m_OnArrivalDone, "OnArrivalDone")
DATA_OUTPUT(m_OnFailure, "OnFailure")
DATA_OUTPUT(m_OnDone, "OnDone")
DATA_INPUTFUNC(FIELD_VOID, "SetSuccess", InputSetSuccess)
DATA_INPUTFUNC(FIELD_VOID, "SetFailure", InputSetFailure)
DATA_END()

QV_ENTITY_FACTORY(ai_goal_lead, CAI_LeadGoal);

CAI_LeadBehavior* CAI_LeadGoal::GetLeadBehavior() { return FindLeadBehavior(GetActor()); }

void CAI_LeadGoal::InputActivate(InputData& data)
{
	BaseClass::InputActivate(data);
	CAI_LeadBehavior* lead = GetLeadBehavior();
	if (!lead)
	{
		DevMsg("Lead goal entity activated for an NPC that doesn't have the lead behavior\n");
		return;
	}
	AI_LeadArgs_t args;
	args.pszGoal = m_iszGoal != STRING_NONE ? STRING(m_iszGoal) : nullptr;
	// A missing wait point is passed as an empty string, which ApplyLeadArgs treats like null: no
	// waiting.
	args.pszWaitPoint = m_iszWaitPointName != STRING_NONE ? STRING(m_iszWaitPointName) : "";
	args.flags = m_spawnflags;
	args.flWaitDistance = m_flWaitDistance;
	args.flLeadDistance = m_flLeadDistance;
	args.bRun = m_bRun;
	lead->LeadPlayer(args, this);
}

void CAI_LeadGoal::InputDeactivate(InputData& data)
{
	BaseClass::InputDeactivate(data);
	// Ends the lead without an event, so deactivating fires none of this entity's success or done
	// outputs.
	if (CAI_LeadBehavior* lead = GetLeadBehavior())
		lead->EndLead();
}

void CAI_LeadGoal::InputSetSuccess(InputData&)
{
	// Sets the condition directly: it interrupts SCHED_LEAD_AWAIT_SUCCESS and comes first in
	// SelectSchedule. Unless AILF_NO_DEF_SUCCESS is set, the next GatherConditions works it out
	// anew from the positions.
	if (CAI_LeadBehavior* lead = GetLeadBehavior())
		lead->SetCondition(CAI_LeadBehavior::COND_LEAD_SUCCESS);
}

// A failed lead has no outcome of its own: the input only says so.
void CAI_LeadGoal::InputSetFailure(InputData&) { DevMsg("SetFailure unimplemented\n"); }

void CAI_LeadGoal::HandleLeadEvent(int event)
{
	switch (event)
	{
	case LBE_ARRIVAL:
		// From here on ModifiersForConcept can fall back on the post-arrival modifier.
		m_fArrived = true;
		m_OnArrival.FireOutput(this, this);
		break;
	case LBE_ARRIVAL_DONE: m_OnArrivalDone.FireOutput(this, this); break;
	case LBE_SUCCESS: m_OnSuccess.FireOutput(this, this); break;
	case LBE_FAILURE: m_OnFailure.FireOutput(this, this); break;
	case LBE_DONE: m_OnDone.FireOutput(this, this); break;
	default: break;
	}
}

const char* CAI_LeadGoal::ModifiersForConcept(const char* concept)
{
	const struct
	{
		const char* concept;
		string_t modifier;
	} rows[] = {
		{"TLK_LEAD_START", m_iszStartConceptModifier},	   {"TLK_LEAD_ATTRACTPLAYER", m_iszAttractPlayerConceptModifier},
		{"TLK_LEAD_WAITOVER", m_iszWaitOverConceptModifier}, {"TLK_LEAD_ARRIVAL", m_iszArrivalConceptModifier},
		{"TLK_LEAD_SUCCESS", m_iszSuccessConceptModifier},   {"lead_fail", m_iszFailureConceptModifier},
	};
	for (const auto& row : rows)
	{
		// A row whose modifier is unset or empty is passed over, so its concept can still get the
		// post-arrival modifier below.
		if (row.modifier != STRING_NONE && STRING(row.modifier)[0] && std::strcmp(concept, row.concept) == 0)
			return STRING(row.modifier);
	}
	// Applies to any concept without a modifier of its own, nags included, once the NPC has
	// arrived.
	if (m_fArrived && m_iszPostArrivalConceptModifier != STRING_NONE && STRING(m_iszPostArrivalConceptModifier)[0])
		return STRING(m_iszPostArrivalConceptModifier);
	return nullptr;
}

// --- ai_goal_lead_weapon -------------------------------------------------------------------------------------

DATA_BEGIN(CAI_LeadGoal_Weapon)
DATA_KEYFIELD(m_iszWeaponName, FIELD_STRING, "WeaponName")
DATA_KEYFIELD(m_iszMissingWeaponConceptModifier, FIELD_STRING, "MissingWeaponConceptModifier")
DATA_END()

QV_ENTITY_FACTORY(ai_goal_lead_weapon, CAI_LeadGoal_Weapon);

void CAI_LeadGoal_Weapon::InputActivate(InputData& data)
{
	BaseClass::InputActivate(data);
	// Must follow the base call: that one goes through LeadPlayer, whose ApplyLeadArgs resets the
	// timeout to 0, which would mean no limit. The player gets 60 seconds to obtain the weapon.
	if (CAI_LeadBehavior* lead = GetLeadBehavior())
		lead->SetWeaponRequirement(m_iszWeaponName != STRING_NONE ? STRING(m_iszWeaponName) : nullptr, Now() + 60.0f);
}

const char* CAI_LeadGoal_Weapon::ModifiersForConcept(const char* concept)
{
	// This concept is not in the base class's table, so it is answered here and the rest is passed
	// on.
	if (std::strcmp(concept, "TLK_LEAD_MISSING_WEAPON") == 0 && m_iszMissingWeaponConceptModifier != STRING_NONE)
		return STRING(m_iszMissingWeaponConceptModifier);
	return BaseClass::ModifiersForConcept(concept);
}
