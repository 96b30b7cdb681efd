/*
 * Keeps an NPC close to a followed entity while it still fights, reloads and uses wait points.
 * SetFollowTarget registers the NPC with CAI_FollowerRegistry, and that entry yields the position
 * and tolerances in m_FollowNavGoal, which RefreshFollowGoal must fill before the range checks
 * mean anything. GatherConditions turns target movement, delays and found hints into conditions;
 * SelectSchedule and TranslateSchedule choose a schedule from them, and StartTask and RunTask
 * carry it out. The target mark, the follow delay and m_bTargetUnreachable are shared by these
 * stages and hold back repeated pathing to the same place. The ai_goal_follow entity at the end
 * starts and stops the behavior for its actors.
 */
#include "server/ai_behaviors/ai_behavior_follow.h"

#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_navtype.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/entity/entity_consts.h"

ConVar ai_debug_follow("ai_debug_follow", "0");
ConVar ai_follow_use_points("ai_follow_use_points", "1");
// Counts only together with ai_follow_use_points: RunMoveToFollowPosition tests both before it
// picks up a wait point on the way.
ConVar ai_follow_use_points_when_moving("ai_follow_use_points_when_moving", "1");

namespace
{
constexpr int HINT_FOLLOW_WAIT_POINT = 900;
constexpr int LOS_MASK = 0x4081;
constexpr float FAR_FROM_FOLLOWED = 900.0f;
// Below this speed RunMoveToFollowPosition treats the target as slow and lets the NPC stop
// earlier.
constexpr float SLOW_TARGET_SPEED = 48.0f;
// Distance from the last anchor after which a follow move counts as getting somewhere and wipes
// the failure count.
constexpr float PROGRESS_DIST = 180.0f;
// Stands for "no position". It is assigned as a whole and not computed, so exact comparison with
// FLT_MAX is enough.
const Vector INVALID_POINT(FLT_MAX, FLT_MAX, FLT_MAX);

// One coordinate that differs from FLT_MAX makes the point valid.
bool IsValidPoint(const Vector& v) { return v.x != FLT_MAX || v.y != FLT_MAX || v.z != FLT_MAX; }

float HorizontalDist(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}

// An entity with a box of no size has no view of its own worth following, so the facing code
// treats it as a mere position.
bool IsPointEntity(CBaseEntity* entity)
{
	const Vector size = entity->CollisionProp()->OBBMaxs() - entity->CollisionProp()->OBBMins();
	return size.x == 0.0f && size.y == 0.0f && size.z == 0.0f;
}

// Declared ahead of the schedule table, which takes its address, so that it is constructed first.
CAI_ClassScheduleIdSpace g_followSpace;
// The schedule texts below refer to schedules, tasks and conditions by the names listed in these
// tables. Something new therefore needs its enum value, its name here and its text, and a new
// schedule also needs a place in FOLLOW_SCHEDULES.
CAI_ClassSchedules g_followSchedules(
	"CAI_FollowBehavior", &g_followSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
	{
		{"SCHED_FOLLOWER_MOVE_AWAY_FAIL", CAI_FollowBehavior::SCHED_FOLLOWER_MOVE_AWAY_FAIL},
		{"SCHED_FOLLOWER_MOVE_AWAY_END", CAI_FollowBehavior::SCHED_FOLLOWER_MOVE_AWAY_END},
		{"SCHED_FOLLOW", CAI_FollowBehavior::SCHED_FOLLOW},
		{"SCHED_FOLLOWER_IDLE_STAND", CAI_FollowBehavior::SCHED_FOLLOWER_IDLE_STAND},
		{"SCHED_MOVE_TO_FACE_FOLLOW_TARGET", CAI_FollowBehavior::SCHED_MOVE_TO_FACE_FOLLOW_TARGET},
		{"SCHED_FACE_FOLLOW_TARGET", CAI_FollowBehavior::SCHED_FACE_FOLLOW_TARGET},
		{"SCHED_FOLLOWER_GO_TO_WAIT_POINT", CAI_FollowBehavior::SCHED_FOLLOWER_GO_TO_WAIT_POINT},
		{"SCHED_FOLLOWER_GO_TO_WAIT_POINT_FAIL", CAI_FollowBehavior::SCHED_FOLLOWER_GO_TO_WAIT_POINT_FAIL},
		{"SCHED_FOLLOWER_STAND_AT_WAIT_POINT", CAI_FollowBehavior::SCHED_FOLLOWER_STAND_AT_WAIT_POINT},
	},
	{
		{"TASK_CANT_FOLLOW", CAI_FollowBehavior::TASK_CANT_FOLLOW},
		{"TASK_FACE_FOLLOW_TARGET", CAI_FollowBehavior::TASK_FACE_FOLLOW_TARGET},
		{"TASK_MOVE_TO_FOLLOW_POSITION", CAI_FollowBehavior::TASK_MOVE_TO_FOLLOW_POSITION},
		{"TASK_GET_PATH_TO_FOLLOW_POSITION", CAI_FollowBehavior::TASK_GET_PATH_TO_FOLLOW_POSITION},
		{"TASK_SET_FOLLOW_TARGET_MARK", CAI_FollowBehavior::TASK_SET_FOLLOW_TARGET_MARK},
		{"TASK_FOLLOWER_FACE_TACTICAL", CAI_FollowBehavior::TASK_FOLLOWER_FACE_TACTICAL},
		{"TASK_SET_FOLLOW_DELAY", CAI_FollowBehavior::TASK_SET_FOLLOW_DELAY},
		{"TASK_GET_PATH_TO_FOLLOW_POINT", CAI_FollowBehavior::TASK_GET_PATH_TO_FOLLOW_POINT},
		{"TASK_ARRIVE_AT_FOLLOW_POINT", CAI_FollowBehavior::TASK_ARRIVE_AT_FOLLOW_POINT},
		{"TASK_SET_FOLLOW_POINT_STAND_SCHEDULE", CAI_FollowBehavior::TASK_SET_FOLLOW_POINT_STAND_SCHEDULE},
		{"TASK_BEGIN_STAND_AT_WAIT_POINT", CAI_FollowBehavior::TASK_BEGIN_STAND_AT_WAIT_POINT},
	},
	{
		{"COND_TARGET_MOVED_FROM_MARK", CAI_FollowBehavior::COND_TARGET_MOVED_FROM_MARK},
		{"COND_FOUND_WAIT_POINT", CAI_FollowBehavior::COND_FOUND_WAIT_POINT},
		{"COND_FOLLOW_DELAY_EXPIRED", CAI_FollowBehavior::COND_FOLLOW_DELAY_EXPIRED},
		{"COND_FOLLOW_TARGET_VISIBLE", CAI_FollowBehavior::COND_FOLLOW_TARGET_VISIBLE},
		{"COND_FOLLOW_TARGET_NOT_VISIBLE", CAI_FollowBehavior::COND_FOLLOW_TARGET_NOT_VISIBLE},
		{"COND_FOLLOW_WAIT_POINT_INVALID", CAI_FollowBehavior::COND_FOLLOW_WAIT_POINT_INVALID},
	},
	{
		"Schedule SCHED_FOLLOWER_MOVE_AWAY_END Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_FOLLOWER_MOVE_AWAY_FAIL "
		"TASK_STOP_MOVING 0 TASK_FACE_FOLLOW_TARGET 0 TASK_SET_FOLLOW_DELAY 2 Interrupts COND_PLAYER_PUSHING",
		"Schedule SCHED_FOLLOWER_MOVE_AWAY_FAIL Tasks TASK_STOP_MOVING 0 TASK_FACE_FOLLOW_TARGET 0 "
		"TASK_SET_FOLLOW_DELAY 2 Interrupts COND_PLAYER_PUSHING",
		"Schedule SCHED_FOLLOW Tasks TASK_GET_PATH_TO_FOLLOW_POSITION 0 TASK_MOVE_TO_FOLLOW_POSITION 0 "
		"TASK_WAIT_FOR_MOVEMENT 0 TASK_SET_SCHEDULE SCHEDULE:SCHED_TARGET_FACE "
		"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_PROVOKED "
		"COND_PLAYER_PUSHING COND_BETTER_WEAPON_AVAILABLE",
		"Schedule SCHED_MOVE_TO_FACE_FOLLOW_TARGET Tasks TASK_SET_SCHEDULE SCHEDULE:SCHED_FOLLOW "
		"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_PROVOKED "
		"COND_PLAYER_PUSHING",
		"Schedule SCHED_FACE_FOLLOW_TARGET Tasks TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_FACE_FOLLOW_TARGET 0 "
		"TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_SET_SCHEDULE SCHEDULE:SCHED_FOLLOWER_IDLE_STAND "
		"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_PROVOKED "
		"COND_PLAYER_PUSHING COND_GIVE_WAY",
		"Schedule SCHED_FOLLOWER_GO_TO_WAIT_POINT Tasks TASK_LOCK_HINTNODE 0 "
		"TASK_SET_FAIL_SCHEDULE SCHEDULE:SCHED_FOLLOWER_GO_TO_WAIT_POINT_FAIL TASK_SET_TOLERANCE_DISTANCE 4 "
		"TASK_GET_PATH_TO_FOLLOW_POINT 0 TASK_SET_FOLLOW_TARGET_MARK 0 TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 "
		"TASK_ARRIVE_AT_FOLLOW_POINT 0 TASK_SET_FOLLOW_POINT_STAND_SCHEDULE 0 "
		"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_PROVOKED "
		"COND_PLAYER_PUSHING COND_TARGET_MOVED_FROM_MARK",
		"Schedule SCHED_FOLLOWER_GO_TO_WAIT_POINT_FAIL Tasks TASK_CLEAR_HINTNODE .5 TASK_SET_FOLLOW_DELAY 1 "
		"Interrupts",
		"Schedule SCHED_FOLLOWER_STAND_AT_WAIT_POINT Tasks TASK_BEGIN_STAND_AT_WAIT_POINT 0 "
		"TASK_PLAY_HINT_ACTIVITY 0 TASK_SET_SCHEDULE SCHEDULE:SCHED_FOLLOWER_STAND_AT_WAIT_POINT "
		"Interrupts COND_NEW_ENEMY COND_LIGHT_DAMAGE COND_HEAVY_DAMAGE COND_HEAR_DANGER COND_PROVOKED "
		"COND_PLAYER_PUSHING COND_TARGET_MOVED_FROM_MARK COND_GIVE_WAY COND_FOLLOW_WAIT_POINT_INVALID",
		"Schedule SCHED_FOLLOWER_IDLE_STAND Tasks TASK_STOP_MOVING 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE "
		"TASK_WAIT 2.5 TASK_FACE_FOLLOW_TARGET 0 TASK_SET_ACTIVITY ACTIVITY:ACT_IDLE TASK_WAIT 3 "
		"Interrupts COND_NEW_ENEMY COND_SEE_FEAR COND_CAN_RANGE_ATTACK1 COND_NO_PRIMARY_AMMO COND_LIGHT_DAMAGE "
		"COND_HEAVY_DAMAGE COND_SMELL COND_PROVOKED COND_GIVE_WAY COND_HEAR_DANGER COND_HEAR_COMBAT "
		"COND_HEAR_BULLET_IMPACT COND_PLAYER_PUSHING COND_TARGET_MOVED_FROM_MARK COND_FOLLOW_DELAY_EXPIRED "
		"COND_FOUND_WAIT_POINT COND_IDLE_INTERRUPT COND_BETTER_WEAPON_AVAILABLE",
	});

// FollowScheduleRunning reads this list. A follow schedule left out would count as foreign:
// GatherConditions could break into its waits, and OnStartSchedule would set a target mark for it.
const int FOLLOW_SCHEDULES[] = {
	CAI_FollowBehavior::SCHED_FOLLOWER_MOVE_AWAY_FAIL,		  CAI_FollowBehavior::SCHED_FOLLOWER_MOVE_AWAY_END,
	CAI_FollowBehavior::SCHED_FOLLOW,						  CAI_FollowBehavior::SCHED_FOLLOWER_IDLE_STAND,
	CAI_FollowBehavior::SCHED_MOVE_TO_FACE_FOLLOW_TARGET,	  CAI_FollowBehavior::SCHED_FACE_FOLLOW_TARGET,
	CAI_FollowBehavior::SCHED_FOLLOWER_GO_TO_WAIT_POINT,	  CAI_FollowBehavior::SCHED_FOLLOWER_GO_TO_WAIT_POINT_FAIL,
	CAI_FollowBehavior::SCHED_FOLLOWER_STAND_AT_WAIT_POINT,
};
} // namespace

// m_pFollowerEntry is not among the saved fields. It points into the registry's own records, so
// Precache registers the follower again when a target is present without an entry.
DATA_BEGIN(CAI_FollowBehavior)
DATA_FIELD(m_hFollowTarget, FIELD_EHANDLE)
DATA_EMBEDDED(m_FollowNavGoal)
DATA_FIELD(m_flTimeUpdatedFollowPosition, FIELD_TIME)
DATA_FIELD(m_bFirstFacing, FIELD_BOOLEAN)
DATA_FIELD(m_flTimeFollowTargetVisible, FIELD_TIME)
DATA_EMBEDDED(m_TargetMonitor)
DATA_FIELD(m_bTargetUnreachable, FIELD_BOOLEAN)
DATA_FIELD(m_bMovingToCover, FIELD_BOOLEAN)
DATA_EMBEDDED(m_FollowDelay)
DATA_FIELD(m_CurrentFollowActivity, FIELD_INTEGER)
DATA_EMBEDDED(m_TimeBlockUseWaitPoint)
DATA_EMBEDDED(m_TimeCheckForWaitPoint)
DATA_FIELD(m_pInterruptWaitPoint, FIELD_CLASSPTR)
DATA_EMBEDDED(m_TimeBeforeSpreadFacing)
DATA_EMBEDDED(m_TimeNextSpreadFacing)
DATA_EMBEDDED(m_params)
DATA_FIELD(m_hFollowGoalEnt, FIELD_EHANDLE)
DATA_FIELD(m_nFailedFollowAttempts, FIELD_INTEGER)
DATA_FIELD(m_flTimeFailFollowStarted, FIELD_TIME)
DATA_FIELD(m_vFollowMoveAnchor, FIELD_POSITION_VECTOR)
DATA_END()

bool CAI_FollowBehavior::LoadClassSchedules() { return g_followSchedules.Load(); }
bool CAI_FollowBehavior::AreClassSchedulesLoaded() { return g_followSchedules.AreLoaded(); }

CAI_FollowBehavior::CAI_FollowBehavior(const AI_FollowParams_t& params) : m_params(params)
{
	g_followSchedules.EnsureBehaviorLoaded(&LoadClassSchedules);
	// FLT_MAX means that no run of failures is under way; NoteFailedFollow replaces it with the
	// time of the first one.
	m_flTimeFailFollowStarted = FLT_MAX;
}

CAI_FollowBehavior::~CAI_FollowBehavior()
{
	// The entry is null here when CleanupOnDeath ran before, so UnregisterFollower has to accept
	// null.
	CAI_FollowerRegistry::UnregisterFollower(m_pFollowerEntry);
	m_pFollowerEntry = nullptr;
}

CAI_ClassScheduleIdSpace* CAI_FollowBehavior::GetClassScheduleIdSpace()
{
	return &g_followSpace;
}

// Returns the first behavior of this type, or null for a null NPC, an NPC with no behavior list,
// or one that has no follow behavior.
CAI_FollowBehavior* FindFollowBehavior(CAI_BaseNPC* npc)
{
	CAI_BehaviorBase** behaviors = npc ? npc->AccessBehaviors() : nullptr;
	for (int i = 0; behaviors && i < npc->NumBehaviors(); ++i)
	{
		if (auto* follow = dynamic_cast<CAI_FollowBehavior*>(behaviors[i]))
			return follow;
	}
	return nullptr;
}

// The text goes through "%s", so a percent sign in it is not read as a format.
void CAI_FollowBehavior::Debug(const char* text)
{
	if (ai_debug_follow.GetBool() && GetOuter())
		GetOuter()->DebugMsgIfOverlay("%s", text);
}

// --- target and goal ---------------------------------------------------------------------------------------

void CAI_FollowBehavior::SetFollowTarget(CBaseEntity* leader, bool finishCurSchedule)
{
	// Naming the current target again changes nothing, so the registry slot, the mark and the
	// failure count survive.
	if (leader == m_hFollowTarget.Get())
		return;
	CAI_BaseNPC* npc = GetOuter();
	// Zero means "not computed yet" to GatherConditions, which then refreshes the goal without
	// waiting for it to age.
	m_flTimeUpdatedFollowPosition = 0.0f;
	if (m_hFollowTarget.Get())
	{
		// The old slot is given back before a new one is asked for, so the NPC does not hold two
		// at once.
		CAI_FollowerRegistry::UnregisterFollower(m_pFollowerEntry);
		m_pFollowerEntry = nullptr;
		m_hFollowTarget = nullptr;
		if (npc && npc->GetRunningBehavior() == this)
		{
			// Only a route that chases the target entity itself is stopped. Routes with another
			// kind of goal may still make sense without this target.
			if (npc->GetNavigator()->GetGoalType() == GOALTYPE_TARGETENT)
				npc->GetNavigator()->StopMoving(true);
			if (npc->GetEnemy())
				npc->m_IdealNPCState = NPC_STATE_COMBAT;
		}
	}
	else if (m_pFollowerEntry)
	{
		// The target went away without telling us; its record must not keep a slot.
		CAI_FollowerRegistry::UnregisterFollower(m_pFollowerEntry);
		m_pFollowerEntry = nullptr;
	}
	if (leader)
	{
		// Registration can be refused. The target then stays null and the NPC follows nobody, and
		// the change is still reported at the end.
		m_pFollowerEntry = CAI_FollowerRegistry::RegisterFollower(leader, npc, m_params.formation);
		if (m_pFollowerEntry)
		{
			m_hFollowTarget = leader;
			m_bFirstFacing = true;
			m_flTimeFollowTargetVisible = 0.0f;
			// With the condition raised and the mark cleared, a new target looks like one that has
			// just moved, so the NPC does not sit out a delay left from the old one.
			SetCondition(COND_TARGET_MOVED_FROM_MARK);
			m_TargetMonitor.ClearMark();
			NoteSuccessfulFollow();
		}
	}
	NotifyChangeBehaviorStatus(finishCurSchedule);
}

bool CAI_FollowBehavior::AcceptFollowGoal(CAI_FollowGoal* goal)
{
	CAI_BaseNPC* npc = GetOuter();
	if (!goal || !npc || !npc->CanAcceptBehaviorGoal(this, goal))
		return false;
	npc->ClearCommandGoal();
	// SetFollowTarget may return early for an unchanged target, and otherwise registers with the
	// old formation. The switch to the goal's formation is therefore made separately in both
	// cases.
	SetFollowTarget(goal->GetGoalEntity(), false);
	m_params.formation = goal->m_iFormation;
	CAI_FollowerRegistry::SwitchFormation(m_pFollowerEntry, goal->m_iFormation);
	m_hFollowGoalEnt = goal;
	// The goal position depends on the formation, so the position computed before the switch is
	// marked as outdated.
	m_flTimeUpdatedFollowPosition = 0.0f;
	return true;
}

void CAI_FollowBehavior::ReleaseFollowGoal(CAI_GoalEntity* goal)
{
	if (CAI_BaseNPC* npc = GetOuter())
		npc->OnBehaviorGoalReleased(this, goal);
	// Only the goal that is in charge can end the following. A late release by an earlier goal
	// leaves the newer one and its target in place.
	if (goal && m_hFollowGoalEnt.Get() == goal)
	{
		SetFollowTarget(nullptr, false);
		m_hFollowGoalEnt = nullptr;
		m_flTimeUpdatedFollowPosition = 0.0f;
	}
}

// Records the goal and outdates the position, but leaves the target, the formation and the
// registration as they are.
void CAI_FollowBehavior::StoreFollowGoal(CAI_GoalEntity* goal)
{
	m_hFollowGoalEnt = goal;
	m_flTimeUpdatedFollowPosition = 0.0f;
}

void CAI_FollowBehavior::SetFollowParams(const AI_FollowParams_t& params)
{
	m_params = params;
	// Without an entry there is nothing to switch; the stored formation is then used at the next
	// registration.
	if (m_pFollowerEntry)
	{
		CAI_FollowerRegistry::SwitchFormation(m_pFollowerEntry, params.formation);
		m_flTimeUpdatedFollowPosition = 0.0f;
	}
}

bool CAI_FollowBehavior::IsHeadingToFollowGoal()
{
	// The schedule running, not the one chosen: the follow schedules are mostly reached by translation.
	CAI_BaseNPC* npc = GetOuter();
	return npc && npc->GetRunningBehavior() == this &&
		   (IsCurSchedule(SCHED_FOLLOW, false) || IsCurSchedule(SCHED_FOLLOWER_GO_TO_WAIT_POINT, false));
}

bool CAI_FollowBehavior::IsFarFromFollowed()
{
	CBaseEntity* target = m_hFollowTarget.Get();
	return target && (GetOuter()->GetAbsOrigin() - target->GetAbsOrigin()).Length() > FAR_FROM_FOLLOWED;
}

bool CAI_FollowBehavior::CanFollowEntity()
{
	CBaseEntity* target = m_hFollowTarget.Get();
	// A target flagged FL_NOTARGET is kept but not followed, so following resumes by itself once
	// the flag is gone.
	return target && !(target->GetFlags() & FL_NOTARGET);
}

bool CAI_FollowBehavior::IsEnemyInChaseRange()
{
	CBaseEntity* enemy = GetOuter()->GetEnemy();
	// No enemy counts as in range, so TranslateSchedule leaves the chase schedule to the base
	// class in that case.
	if (!enemy)
		return true;
	// The distance runs from the follow position to the enemy, not from the NPC, so a chase cannot
	// lead step by step away from the target.
	return (enemy->GetAbsOrigin() - m_FollowNavGoal.position).Length() <= m_FollowNavGoal.chaseEnemyTolerance;
}

// --- shared steps ------------------------------------------------------------------------------------------

bool CAI_FollowBehavior::IsNearFollowGoal(float range, float zTolerance)
{
	CAI_BaseNPC* npc = GetOuter();
	// A tolerance of -1 asks for the NPC's own hull height.
	if (zTolerance == -1.0f)
		zTolerance = AI_HullHeight(npc->GetHullType());
	const Vector centre = npc->WorldSpaceCenter();
	// Height is tested apart from the horizontal distance, so a follower on the floor above is not
	// near even when it stands right over the goal. The heights compared are those of the NPC's
	// centre and of the goal position.
	if (std::fabs(centre.z - m_FollowNavGoal.position.z) > zTolerance)
		return false;
	return HorizontalDist(centre, m_FollowNavGoal.position) < range + 0.1f;
}

bool CAI_FollowBehavior::IsFollowedEntityNear()
{
	// An NPC that has received orders and follows something other than a player is not near,
	// whatever the distance, so it sets off towards its goal.
	CBaseEntity* target = m_hFollowTarget.Get();
	if (target && !target->IsPlayer() && GetOuter()->HasCondition(COND_RECEIVED_ORDERS))
		return false;
	// In combat the wider of the cover and line of sight tolerances applies, which leaves the NPC
	// room to fight from where it is.
	if (GetOuter()->GetState() == NPC_STATE_COMBAT)
		return IsNearFollowGoal(std::max(m_FollowNavGoal.coverTolerance, m_FollowNavGoal.enemyLOSTolerance));
	return IsNearFollowGoal(std::max(m_FollowNavGoal.range, m_FollowNavGoal.tolerance));
}

bool CAI_FollowBehavior::RefreshFollowGoal()
{
	// The goal is computed at most once per moment of game time; further calls within the same
	// think reuse it.
	if (m_flTimeUpdatedFollowPosition == Now())
		return true;
	// A failure leaves the time stamp alone, so the next call tries again.
	if (!m_hFollowTarget.Get() || !CAI_FollowerRegistry::ComputeFollowGoal(m_pFollowerEntry, &m_FollowNavGoal))
		return false;
	m_flTimeUpdatedFollowPosition = Now();
	return true;
}

void CAI_FollowBehavior::NoteSuccessfulFollow()
{
	m_nFailedFollowAttempts = 0;
	m_flTimeFailFollowStarted = FLT_MAX;
	Debug("Follow: NoteSuccessfulFollow()\n");
}

void CAI_FollowBehavior::NoteFailedFollow()
{
	++m_nFailedFollowAttempts;
	// Only the first failure of a run sets the start time; later ones just raise the count until
	// NoteSuccessfulFollow resets both.
	if (m_flTimeFailFollowStarted == FLT_MAX)
		m_flTimeFailFollowStarted = Now();
	if (ai_debug_follow.GetBool())
		GetOuter()->DebugMsgIfOverlay("Follow: NoteFailedFollow() (%d, %f)\n", m_nFailedFollowAttempts,
									  m_flTimeFailFollowStarted);
}

bool CAI_FollowBehavior::HoldsWaitPoint()
{
	// The NPC's hint node may have been taken for another purpose, so the type has to match before
	// this behavior treats it as its own.
	CAI_Hint* hint = GetOuter()->GetHintNode();
	return hint && hint->HintType() == HINT_FOLLOW_WAIT_POINT;
}

bool CAI_FollowBehavior::ShouldIgnoreFollowPointFacing()
{
	CAI_Hint* hint = GetOuter()->GetHintNode();
	if (!hint)
		return true;
	// With 0 the hint's direction counts. With 2 it counts only when the hint names an activity,
	// and with other values it is ignored, as it is without a hint.
	switch (hint->NodeData().fIgnoreFacing)
	{
	case 0: return false;
	case 2: return hint->HintActivityName() == STRING_NONE;
	default: return true;
	}
}

bool CAI_FollowBehavior::WantsToCloseIn()
{
	// An unreachable target stops further attempts until GatherConditions drops the flag, which
	// happens when the target moves or no mark is set.
	if (m_bTargetUnreachable)
		return false;
	if (HoldsWaitPoint() ? IsWaitPointNearFollowed() : IsFollowedEntityNear())
		return false;
	// A running delay holds the NPC back unless the target has moved. Two seconds after a failed
	// path, say, with a delay of three, the answer is no for a target that stayed put and yes for
	// one that left its mark.
	if (!m_FollowDelay.IsRunning() || m_FollowDelay.Expired())
		return true;
	return HasCondition(COND_TARGET_MOVED_FROM_MARK);
}

bool CAI_FollowBehavior::IsWaitPointNearFollowed()
{
	CBaseEntity* target = m_hFollowTarget.Get();
	CAI_Hint* hint = GetOuter()->GetHintNode();
	if (!target || !hint || hint->HintType() != HINT_FOLLOW_WAIT_POINT)
		return false;
	// Measured from the target to the hint, not from the NPC: what matters is whether the place is
	// still worth holding.
	return (target->GetAbsOrigin() - hint->GetAbsOrigin()).Length() <
		   std::max(m_FollowNavGoal.followPointTolerance, m_FollowNavGoal.range);
}

CAI_Hint* CAI_FollowBehavior::SearchWaitPoint()
{
	CBaseEntity* target = m_hFollowTarget.Get();
	// The block timer runs after a wait point was lost or could not be locked, and keeps the NPC
	// from taking the same one straight back.
	if (!target || !m_TimeBlockUseWaitPoint.Expired())
		return nullptr;
	CHintCriteria criteria;
	criteria.SetHintType(HINT_FOLLOW_WAIT_POINT);
	criteria.AddIncludePosition(m_FollowNavGoal.position,
								std::max(m_FollowNavGoal.range, m_FollowNavGoal.followPointTolerance));
	const Vector size = target->CollisionProp()->OBBMaxs() - target->CollisionProp()->OBBMins();
	// Keeps the NPC from choosing a point inside the target. The radius is the diagonal of the
	// target's footprint: a box 32 by 32 units gives about 45.3.
	criteria.AddExcludePosition(target->GetAbsOrigin(), Vector(size.x, size.y, 0).Length());
	return CAI_HintManager::FindHint(GetOuter(), criteria);
}

void CAI_FollowBehavior::TakeWaitPoint(CAI_Hint* hint)
{
	CAI_BaseNPC* npc = GetOuter();
	if (!hint || hint == npc->GetHintNode())
		return;
	// The old hint is released before the new one is locked. If the lock fails the NPC holds
	// neither, and the block timer delays the next search.
	npc->ClearHintNode();
	if (hint->Lock(npc))
	{
		npc->SetHintNode(hint);
	}
	else
	{
		m_TimeBlockUseWaitPoint.Reset();
	}
}

void CAI_FollowBehavior::DropWaitPoint()
{
	if (HoldsWaitPoint())
		GetOuter()->ClearHintNode();
}

// --- framework ---------------------------------------------------------------------------------------------

bool CAI_FollowBehavior::CanSelectSchedule() { return GetOuter()->IsInterruptable() && CanFollowEntity(); }

// Starts from a clean state. The missing mark and the raised condition make the first selection
// judge the distance afresh instead of waiting for the target to move, and earlier failures are
// forgotten.
void CAI_FollowBehavior::BeginScheduleSelection()
{
	CAI_BaseNPC* npc = GetOuter();
	if (npc->GetScriptedSequence())
		npc->ExitScriptedSequence();
	m_TimeBeforeSpreadFacing.Reset();
	SetCondition(COND_TARGET_MOVED_FROM_MARK);
	m_TargetMonitor.ClearMark();
	NoteSuccessfulFollow();
}

void CAI_FollowBehavior::Precache()
{
	CBaseEntity* target = m_hFollowTarget.Get();
	// A target without an entry is what a restored save leaves behind. If the registry has no
	// room, the target is dropped too, so that a target and an entry go together.
	if (target && !m_pFollowerEntry)
	{
		m_pFollowerEntry = CAI_FollowerRegistry::RegisterFollower(target, GetOuter(), m_params.formation);
		if (!m_pFollowerEntry)
			m_hFollowTarget = nullptr;
	}
}

void CAI_FollowBehavior::CleanupOnDeath(CBaseEntity*, bool)
{
	CAI_FollowerRegistry::UnregisterFollower(m_pFollowerEntry);
	// Cleared after release so that the destructor does not hand the registry an entry it has
	// already taken back.
	m_pFollowerEntry = nullptr;
	m_hFollowTarget = nullptr;
}

// Removed without dying ("Kill", the end of a level), the follower gives its slot back all the same.
void CAI_FollowBehavior::UpdateOnRemove() { CleanupOnDeath(nullptr, false); }

// The order of the steps matters: the mark is checked before the unreachable flag depends on it,
// and the goal position is refreshed before the distance to it is judged.
void CAI_FollowBehavior::GatherConditions()
{
	BaseClass::GatherConditions();
	CAI_BaseNPC* npc = GetOuter();
	CBaseEntity* target = m_hFollowTarget.Get();
	// Without a target the conditions and flags that describe one are wiped, and a held wait point
	// is freed for other followers.
	if (!target)
	{
		ClearCondition(COND_FOLLOW_TARGET_VISIBLE);
		ClearCondition(COND_FOLLOW_TARGET_NOT_VISIBLE);
		ClearCondition(COND_FOLLOW_DELAY_EXPIRED);
		ClearCondition(COND_TARGET_MOVED_FROM_MARK);
		DropWaitPoint();
		m_pInterruptWaitPoint = nullptr;
		m_bTargetUnreachable = false;
		m_flTimeFollowTargetVisible = 0.0f;
		return;
	}
	if (!m_TargetMonitor.IsMarkSet())
		Debug("Follow: No mark set\n");
	if (m_FollowDelay.IsRunning() && m_FollowDelay.Expired())
	{
		SetCondition(COND_FOLLOW_DELAY_EXPIRED);
		// Stopping the timer makes the expiry a single event; otherwise the condition would be
		// raised again on every pass.
		m_FollowDelay.Stop();
	}
	if (m_TargetMonitor.TargetMoved(target))
	{
		Debug("Follow: Target moved\n");
		// A moved target spends its mark. A later task or schedule choice has to set a new one
		// before further movement can be noticed.
		m_TargetMonitor.ClearMark();
		SetCondition(COND_TARGET_MOVED_FROM_MARK);
		m_bTargetUnreachable = false;
	}
	// With no mark the target's movement goes unnoticed, and a flag left on would keep
	// WantsToCloseIn at no for good.
	if (!m_TargetMonitor.IsMarkSet())
		m_bTargetUnreachable = false;

	// The found hint is good for this pass only and is looked up afresh, since another NPC may
	// lock it in the meantime.
	m_pInterruptWaitPoint = nullptr;
	if (!npc->GetHintNode() && ai_follow_use_points.GetBool() && !npc->GetEnemy() &&
		m_TimeBlockUseWaitPoint.Expired() && m_TimeCheckForWaitPoint.Expired())
	{
		// Reset before the search, so a fruitless search also has to wait for the timer.
		m_TimeCheckForWaitPoint.Reset();
		m_pInterruptWaitPoint = SearchWaitPoint();
		if (m_pInterruptWaitPoint)
			SetCondition(COND_FOUND_WAIT_POINT);
	}

	// While nothing else asks for the goal position it may be up to two seconds old; the move task
	// refreshes it on its own as it runs.
	if (m_flTimeUpdatedFollowPosition == 0.0f || Now() - m_flTimeUpdatedFollowPosition > 2.0f)
		RefreshFollowGoal();

	if (IsFollowedEntityNear())
	{
		NoteSuccessfulFollow();
	}
	else if (const ScheduleTask* task = npc->GetTask())
	{
		const bool waiting = task->iTask == TASK_WAIT || task->iTask == TASK_WAIT_FACE_ENEMY ||
							 task->iTask == TASK_WAIT_FACE_ENEMY_RANDOM || task->iTask == TASK_WAIT_RANDOM ||
							 task->iTask == TASK_WAIT_INDEFINITE;
		// An NPC that is too far away and idles in a wait of some other schedule is treated as if
		// the target had moved. The follow schedules are spared, as their waits are part of
		// following, and so is a delay still running.
		if (waiting && !FollowScheduleRunning() && (!m_FollowDelay.IsRunning() || m_FollowDelay.Expired()))
		{
			m_TargetMonitor.ClearMark();
			SetCondition(COND_TARGET_MOVED_FROM_MARK);
		}
	}

	const bool visible =
		(target->IsPlayer() && npc->HasCondition(COND_SEE_PLAYER)) || npc->FVisible(target, LOS_MASK);
	if (visible)
	{
		SetCondition(COND_FOLLOW_TARGET_VISIBLE);
		ClearCondition(COND_FOLLOW_TARGET_NOT_VISIBLE);
		m_flTimeFollowTargetVisible = Now();
	}
	else
	{
		ClearCondition(COND_FOLLOW_TARGET_VISIBLE);
		SetCondition(COND_FOLLOW_TARGET_NOT_VISIBLE);
	}

	// A wait point is given up once the target has been out of sight for more than five seconds:
	// last seen at 10.0, it turns invalid just after 15.0. A time of zero means not seen yet and
	// does not count against it.
	if (HoldsWaitPoint() && m_flTimeFollowTargetVisible != 0.0f && Now() - m_flTimeFollowTargetVisible > 5.0f)
		SetCondition(COND_FOLLOW_WAIT_POINT_INVALID);
	else
		ClearCondition(COND_FOLLOW_WAIT_POINT_INVALID);
}

bool CAI_FollowBehavior::FollowScheduleRunning()
{
	for (int schedule : FOLLOW_SCHEDULES)
	{
		if (IsCurSchedule(schedule, false))
			return true;
	}
	return false;
}

int CAI_FollowBehavior::SelectSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	CBaseEntity* target = m_hFollowTarget.Get();
	// A target that is no longer alive is dropped here, and the rest of this call goes on to the
	// base class's choice.
	if (target && target->GetLifeState() != 0)
	{
		SetFollowTarget(nullptr, false);
		target = nullptr;
	}
	else if (target)
	{
		if (CanFollowEntity())
		{
			if (target->IsPlayer() && npc->HasCondition(COND_PLAYER_PUSHING))
				return SCHED_MOVE_AWAY;
			if (!RefreshFollowGoal())
				return SCHED_FAIL;
			// Wait points come before closing in, because a good hint close to the goal already
			// satisfies the wish to be near.
			const int waitSchedule = SelectWaitPointSchedule();
			if (waitSchedule != SCHED_NONE)
				return waitSchedule;
			const int closeIn = SelectCloseInSchedule();
			if (closeIn != SCHED_NONE)
				return closeIn;
			// Reloading in cover is chosen only when the model has a sequence for running with the
			// weapon raised.
			if (npc->HasCondition(COND_NO_PRIMARY_AMMO) &&
				npc->HaveSequenceForActivity(npc->NPC_TranslateActivity(ACT_RUN_AIM)))
				return SCHED_HIDE_AND_RELOAD;
		}
		// Reached when the player cannot be followed at the moment; being pushed by that player
		// still makes the NPC step aside.
		if (target->IsPlayer() && npc->HasCondition(COND_PLAYER_PUSHING))
			return SCHED_MOVE_AWAY;
	}
	else
	{
		// With nobody to follow, the NPC is told to reconsider which of its behaviors should run.
		NotifyChangeBehaviorStatus(false);
	}
	if (HasCondition(COND_TARGET_MOVED_FROM_MARK) && m_hFollowTarget.Get())
		m_TargetMonitor.SetMark(m_hFollowTarget.Get(), m_FollowNavGoal.targetMoveTolerance * 0.5f);
	return BaseClass::SelectSchedule();
}

int CAI_FollowBehavior::SelectWaitPointSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	// Wait points are for quiet moments near the goal. An enemy, or a position outside
	// followPointTolerance, rules them out and frees a point already held.
	const bool usePoints = ai_follow_use_points.GetBool() && !npc->GetEnemy() &&
						   IsNearFollowGoal(m_FollowNavGoal.followPointTolerance + 0.1f);
	float distSqr = 0.0f;
	if (HoldsWaitPoint())
	{
		distSqr = (npc->GetAbsOrigin() - npc->GetHintNode()->GetAbsOrigin()).LengthSqr();
		const float hullLength = AI_HullLength(npc->GetHullType());
		// Twice the hull's length is as far as the NPC may stray from its point. With a length of
		// 32 it gives the point up beyond 64 units. The comparison uses squares to avoid a root.
		if (!usePoints || distSqr > (2.0f * hullLength) * (2.0f * hullLength) ||
			HasCondition(COND_FOLLOW_WAIT_POINT_INVALID))
		{
			npc->ClearHintNode();
			m_TimeBlockUseWaitPoint.Reset();
			return SCHED_NONE;
		}
	}
	if (!usePoints)
	{
		DropWaitPoint();
		return SCHED_NONE;
	}
	// A hint of another type would block the search below, which runs only with no hint held.
	if (npc->GetHintNode() && !HoldsWaitPoint())
		npc->ClearHintNode();
	bool newly = false;
	if (!npc->GetHintNode())
	{
		// A hint already found by GatherConditions is taken first, which saves a second search in
		// the same pass.
		TakeWaitPoint(m_pInterruptWaitPoint ? m_pInterruptWaitPoint : SearchWaitPoint());
		if (CAI_Hint* hint = npc->GetHintNode())
			distSqr = (npc->GetAbsOrigin() - hint->GetAbsOrigin()).LengthSqr();
		newly = true;
	}
	if (!npc->GetHintNode())
		return SCHED_NONE;
	// 256 is 16 squared: a point just taken, or one more than 16 units away, has to be walked to.
	if (newly || distSqr > 256.0f)
		return SCHED_FOLLOWER_GO_TO_WAIT_POINT;
	// Holding a point whose facing is ignored needs no schedule of its own, so the choice falls
	// through to the next step.
	if (!ShouldIgnoreFollowPointFacing())
		return SCHED_FOLLOWER_STAND_AT_WAIT_POINT;
	return SCHED_NONE;
}

int CAI_FollowBehavior::SelectCloseInSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	// In a fight or just hurt, an NPC already within range stays where it is instead of giving
	// ground to close the last few units.
	if ((npc->GetState() == NPC_STATE_COMBAT || npc->HasCondition(COND_LIGHT_DAMAGE) ||
		 npc->HasCondition(COND_HEAVY_DAMAGE)) &&
		IsNearFollowGoal(m_FollowNavGoal.range))
		return SCHED_NONE;
	if (CAI_Squad* squad = npc->GetSquad())
	{
		int it = 0;
		for (CAI_BaseNPC* member = squad->GetFirstMember(&it, false); member; member = squad->GetNextMember(&it, false))
		{
			// When the player is squeezing past one squad member, the others do not close in and
			// fill the gap.
			if (member->HasCondition(COND_PLAYER_PUSHING))
				return SCHED_NONE;
		}
	}
	// SCHED_TARGET_FACE is a request that TranslateSchedule turns into moving or facing, depending
	// on the distance. A new target gets one such turn even when the NPC is already near.
	if (WantsToCloseIn() || m_bFirstFacing)
		return SCHED_TARGET_FACE;
	return SCHED_NONE;
}

int CAI_FollowBehavior::TranslateSchedule(int scheduleType)
{
	CAI_BaseNPC* npc = GetOuter();
	// Adds a plain range test, because WantsToCloseIn can say yes while the NPC is already within
	// range, for instance after orders.
	const auto closeIn = [this]() { return WantsToCloseIn() && !IsNearFollowGoal(m_FollowNavGoal.range); };
	switch (scheduleType)
	{
	case SCHED_IDLE_STAND:
	case SCHED_TARGET_FACE:
		// Moving closer comes first, then the held wait point, then standing or facing. In a
		// different order an NPC that had fallen behind would stand idle at its hint.
		if (closeIn())
			return BaseClass::TranslateSchedule(SCHED_MOVE_TO_FACE_FOLLOW_TARGET);
		if (HoldsWaitPoint() && !ShouldIgnoreFollowPointFacing())
			return BaseClass::TranslateSchedule(SCHED_FOLLOWER_GO_TO_WAIT_POINT);
		if (scheduleType == SCHED_IDLE_STAND)
			return BaseClass::TranslateSchedule(SCHED_FOLLOWER_IDLE_STAND);
		// Facing sets a mark if there is none, so that the target's next move raises a condition
		// that can end the stand.
		if (!m_TargetMonitor.IsMarkSet() && m_hFollowTarget.Get())
			m_TargetMonitor.SetMark(m_hFollowTarget.Get(), m_FollowNavGoal.targetMoveTolerance);
		return BaseClass::TranslateSchedule(SCHED_FACE_FOLLOW_TARGET);
	case SCHED_ALERT_STAND:
	case SCHED_COMBAT_STAND:
		if (closeIn())
			return BaseClass::TranslateSchedule(SCHED_MOVE_TO_FACE_FOLLOW_TARGET);
		break;
	case SCHED_CHASE_ENEMY:
		// An enemy too far from the follow position is not chased; the NPC stays by its target.
		if (!IsEnemyInChaseRange())
			return BaseClass::TranslateSchedule(SCHED_FOLLOWER_IDLE_STAND);
		break;
	case SCHED_CHASE_ENEMY_FAILED:
	{
		CBaseEntity* target = m_hFollowTarget.Get();
		// After a failed chase an NPC in cover more than 500 units from the target returns to it,
		// since staying in cover would leave it behind.
		if (npc->HasMemory(bits_MEMORY_INCOVER) && target &&
			(npc->GetAbsOrigin() - target->GetAbsOrigin()).Length() > 500.0f)
			return BaseClass::TranslateSchedule(SCHED_FOLLOW);
		break;
	}
	case SCHED_TARGET_CHASE: return BaseClass::TranslateSchedule(SCHED_FOLLOW);
	case SCHED_RANGE_ATTACK1:
		// Between bursts the NPC stands by its target, and the idle schedule can be broken as soon
		// as the target moves.
		if (npc->GetShotRegulator().IsInRestInterval())
			return BaseClass::TranslateSchedule(SCHED_FOLLOWER_IDLE_STAND);
		break;
	case SCHED_MOVE_AWAY_FAIL: return BaseClass::TranslateSchedule(SCHED_FOLLOWER_MOVE_AWAY_FAIL);
	case SCHED_MOVE_AWAY_END: return BaseClass::TranslateSchedule(SCHED_FOLLOWER_MOVE_AWAY_END);
	default: break;
	}
	return BaseClass::TranslateSchedule(scheduleType);
}

int CAI_FollowBehavior::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	CBaseEntity* target = m_hFollowTarget.Get();
	// Only failures of following itself count here. The tight mark and the delay together make the
	// NPC wait, yet let a fairly small move of the target end the wait early.
	if (target && (IsCurSchedule(SCHED_FOLLOW, false) || IsCurSchedule(SCHED_FOLLOWER_IDLE_STAND, false)))
	{
		m_TargetMonitor.SetMark(target, m_FollowNavGoal.targetMoveTolerance * 0.5f);
		m_FollowDelay.Start();
		NoteFailedFollow();
	}
	return BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
}

void CAI_FollowBehavior::AddCustomInterruptConditions()
{
	CAI_BaseNPC* npc = GetOuter();
	CAI_Schedule* schedule = npc->GetCurSchedule();
	if (!schedule)
		return;
	CAI_ClassScheduleIdSpace* space = GetClassScheduleIdSpace();
	// The conditions have ids local to this class, while the schedule's interrupt masks use global
	// ones, so they are converted before use.
	const int moved = space->ConditionLocalToGlobal(COND_TARGET_MOVED_FROM_MARK);
	const int delay = space->ConditionLocalToGlobal(COND_FOLLOW_DELAY_EXPIRED);
	// Schedules that belong to the base class do not list the follow conditions in their texts.
	// Without these additions an NPC would go on standing or facing while its target walked off.
	if (schedule->HasInterrupt(space->ConditionLocalToGlobal(COND_GIVE_WAY)) ||
		schedule->HasInterrupt(space->ConditionLocalToGlobal(COND_IDLE_INTERRUPT)) ||
		npc->IsCurSchedule(SCHED_STANDOFF) || npc->IsCurSchedule(SCHED_COMBAT_FACE) ||
		npc->IsCurSchedule(SCHED_ALERT_FACE) || npc->IsCurSchedule(SCHED_COMBAT_STAND) ||
		npc->IsCurSchedule(SCHED_ALERT_STAND) || npc->IsCurSchedule(SCHED_ALERT_FACE_BESTSOUND))
	{
		npc->SetCustomInterruptCondition(moved);
		npc->SetCustomInterruptCondition(delay);
	}
	else if (npc->IsCurSchedule(SCHED_HIDE_AND_RELOAD) || npc->IsCurSchedule(SCHED_RELOAD) ||
			 npc->IsCurSchedule(SCHED_TAKE_COVER_FROM_ENEMY))
	{
		// Reloading and taking cover give way to a target that moves, but not to a mere expired
		// delay.
		npc->SetCustomInterruptCondition(moved);
	}
	// In combat a light hit does not break off a follow schedule, or the NPC could be kept from
	// its target by a steady trickle of damage.
	if (npc->GetState() == NPC_STATE_COMBAT && FollowScheduleRunning())
		npc->ClearCustomInterruptCondition(COND_LIGHT_DAMAGE);
}

void CAI_FollowBehavior::OnStartSchedule(int scheduleType)
{
	CAI_BaseNPC* npc = GetOuter();
	// Another behavior has taken over, so the wait point is released instead of staying locked
	// while nobody stands at it.
	if (npc->GetRunningBehavior() != this && HoldsWaitPoint())
		npc->ClearHintNode(0.5f);
	// The follow schedules set the mark in their own tasks. For other schedules it is set here, so
	// the target's departure is noticed during those too.
	if (!m_TargetMonitor.IsMarkSet() && !FollowScheduleRunning() && m_hFollowTarget.Get())
		m_TargetMonitor.SetMark(m_hFollowTarget.Get(), m_FollowNavGoal.targetMoveTolerance);
}

// Reaching the end of a follow move or finding the path to it counts as progress.
void CAI_FollowBehavior::TaskComplete(bool ignoreFailure)
{
	// The task is read before the base class completes it and the NPC moves on to the next one.
	const ScheduleTask* task = GetOuter()->GetTask();
	if (task && (task->iTask == TASK_MOVE_TO_FOLLOW_POSITION || task->iTask == TASK_GET_PATH_TO_FOLLOW_POSITION))
		NoteSuccessfulFollow();
	BaseClass::TaskComplete(ignoreFailure);
}

bool CAI_FollowBehavior::IsCurTaskInterruptible()
{
	// A follow move can be broken off at once, even where the base class would let the current
	// task finish first.
	const ScheduleTask* task = GetOuter()->GetTask();
	if (task && task->iTask == TASK_MOVE_TO_FOLLOW_POSITION)
		return true;
	return BaseClass::IsCurTaskInterruptible();
}

int CAI_FollowBehavior::NPC_TranslateActivity(int activity)
{
	CAI_BaseNPC* npc = GetOuter();
	CAI_Hint* hint = npc->GetHintNode();
	// HoldsWaitPoint comes before the hint is used, since it also establishes that the hint is not
	// null.
	if (activity == ACT_IDLE && HoldsWaitPoint() && hint->HintActivityName() != STRING_NONE)
	{
		// While standing at a wait point the idle activity is replaced by the one the hint names;
		// an unusable name falls back to the ordinary translation.
		const int hintActivity = npc->GetHintActivity(hint->HintType(), ActivityList_IndexForName(STRING(hint->HintActivityName())));
		if (hintActivity != ACT_INVALID)
			return hintActivity;
	}
	return BaseClass::NPC_TranslateActivity(activity);
}

bool CAI_FollowBehavior::IsValidHintType(CAI_Hint* hint)
{
	if (hint && hint->HintType() == HINT_FOLLOW_WAIT_POINT)
	{
		CBaseEntity* target = m_hFollowTarget.Get();
		if (!target)
			return false;
		TraceResult trace;
		// The followed entity must have a clear line to the hint, so the NPC does not wait behind
		// a wall. The end is raised by 0.1 so that the floor under the hint does not stop the
		// trace.
		UTIL_TraceLine(target->EyePosition(), hint->GetAbsOrigin() + Vector(0, 0, 0.1f), LOS_MASK, target, 0,
					   &trace);
		return trace.fraction == 1.0f;
	}
	return BaseClass::IsValidHintType(hint);
}

bool CAI_FollowBehavior::IsValidEnemy(CBaseEntity* entity)
{
	if (!BaseClass::IsValidEnemy(entity))
		return false;
	CAI_Enemies* enemies = GetOuter()->GetEnemies();
	AI_EnemyInfo_t* info = enemies ? enemies->Find(entity) : nullptr;
	// Unforgettable enemies stay valid however long ago they were seen. Others lapse after five
	// seconds out of sight, which frees the NPC to go back to following.
	if (info && info->bUnforgettable)
		return true;
	return enemies && Now() - enemies->LastTimeSeen(entity) <= 5.0f;
}

bool CAI_FollowBehavior::IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint)
{
	// Keeps cover within coverTolerance of the follow position, so hiding does not take the NPC
	// far from its target.
	if ((position - m_FollowNavGoal.position).Length() > m_FollowNavGoal.coverTolerance + 0.1f)
		return false;
	return BaseClass::IsNodeValidForHintGroup(position, hint);
}

bool CAI_FollowBehavior::IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint)
{
	// The same idea for shooting positions, with enemyLOSTolerance as the limit.
	if ((position - m_FollowNavGoal.position).Length() > m_FollowNavGoal.enemyLOSTolerance + 0.1f)
		return false;
	return BaseClass::IsHintGroupMatch(position, node, hint);
}

bool CAI_FollowBehavior::ShouldAlwaysSense()
{
	CBaseEntity* target = m_hFollowTarget.Get();
	return target && target->IsPlayer();
}

void CAI_FollowBehavior::OnMovementComplete()
{
	// An NPC that arrives at a wait point may look around at once, so both timers are forced;
	// after other moves the spread facing waits its time.
	if (!IsCurSchedule(SCHED_FOLLOWER_GO_TO_WAIT_POINT))
	{
		m_TimeBeforeSpreadFacing.Reset();
	}
	else
	{
		m_TimeBeforeSpreadFacing.Force();
		m_TimeNextSpreadFacing.Force();
	}
}

void CAI_FollowBehavior::OnMovementFailed()
{
	float limit = std::max(m_FollowNavGoal.range, m_FollowNavGoal.tolerance);
	if (GetOuter()->GetState() == NPC_STATE_COMBAT)
		limit = std::max(limit, std::max(m_FollowNavGoal.coverTolerance, m_FollowNavGoal.enemyLOSTolerance));
	const float hullHeight = AI_HullHeight(GetOuter()->GetHullType());
	// A failed move that ends fairly close is taken as the best that can be done. With a limit of
	// 100 that means within about 150 units and two hull heights, and the target is marked
	// unreachable. Farther off, only a delay is started and the NPC tries again.
	if (IsNearFollowGoal(limit * 1.5f, 2.0f * hullHeight))
		m_bTargetUnreachable = true;
	else
		m_FollowDelay.Start();
}

// --- tasks -------------------------------------------------------------------------------------------------

Vector CAI_FollowBehavior::GetFollowedViewPoint()
{
	// Returns the spot the target is looking at, the origin of a target with no size, or
	// INVALID_POINT without a target.
	CBaseEntity* target = m_hFollowTarget.Get();
	if (!target)
		return INVALID_POINT;
	if (IsPointEntity(target))
		return target->GetAbsOrigin();
	Vector forward;
	// A player's view is in the eye angles, as the body does not follow them fully; other entities
	// use their body angles.
	AnglesToVectors(target->IsPlayer() ? target->EyeAngles() : target->GetAbsAngles(), &forward, nullptr, nullptr);
	TraceResult trace;
	UTIL_TraceLine(target->EyePosition(), target->EyePosition() + forward * 8192.0f, LOS_MASK, target, 0, &trace);
	return trace.endpos;
}

// True when the point is valid and the first 48 units towards it are clear, so the NPC does not
// stare at a wall. Otherwise the point is overwritten with the target's origin, if there is a
// target, and the answer is still false.
bool CAI_FollowBehavior::CheckFacingPoint(Vector* point)
{
	CAI_BaseNPC* npc = GetOuter();
	CBaseEntity* target = m_hFollowTarget.Get();
	if (IsValidPoint(*point))
	{
		Vector dir = *point - npc->GetAbsOrigin();
		dir.z = 0.0f;
		// A point straight above or below has no horizontal direction, and scaling it would divide
		// by zero.
		if (dir.LengthSqr() > 0.0f)
		{
			// Shortens the direction to 48 units: an offset of (300, 400) has length 500 and
			// becomes (28.8, 38.4).
			dir = dir * (48.0f / dir.Length());
			TraceResult trace;
			UTIL_TraceLine(npc->EyePosition(), npc->EyePosition() + dir, LOS_MASK, target, 0, &trace);
			if (trace.fraction == 1.0f)
				return true;
		}
	}
	if (target)
		*point = target->GetAbsOrigin();
	return false;
}

void CAI_FollowBehavior::StartFacingTask()
{
	CAI_BaseNPC* npc = GetOuter();
	CBaseEntity* target = m_hFollowTarget.Get();
	// Until the first period has passed, the spread timer is pushed back each time, so the branch
	// for quiet moments below completes without turning away.
	if (!m_TimeBeforeSpreadFacing.Expired())
		m_TimeNextSpreadFacing.Reset();
	Vector point = INVALID_POINT;
	if (npc->GetState() == NPC_STATE_COMBAT)
	{
		CBaseEntity* enemy = npc->GetEnemy();
		CAI_Enemies* enemies = npc->GetEnemies();
		// An enemy seen within five seconds draws the eye to its last known position. After that
		// the NPC looks where its target looks.
		if (enemy && enemies && Now() - enemies->LastTimeSeen(enemy) <= 5.0f)
			point = npc->GetEnemyLKP();
		else if (target && !IsPointEntity(target))
			point = GetFollowedViewPoint();
	}
	else if (target && !IsPointEntity(target))
	{
		if (m_bFirstFacing && target->IsPlayer())
		{
			point = target->GetAbsOrigin();
		}
		else if (!m_TimeNextSpreadFacing.Expired())
		{
			TaskComplete();
			return;
		}
		else
		{
			m_TimeNextSpreadFacing.Reset();
			// One chance in four for the target's view, one in four for the target itself, and two
			// in four for a direction spread over the group.
			switch (EngineRandomInt(1, 4))
			{
			case 1: point = GetFollowedViewPoint(); break;
			case 2: point = target->GetAbsOrigin(); break;
			default:
			{
				const int followers = CAI_FollowerRegistry::GroupSizeOfNPC(npc);
				if (followers >= 1)
				{
					const int i = EngineRandomInt(0, followers);
					// The circle is split evenly among the followers and the target. With three
					// followers the step is 360 / 4, so the yaw is the target's plus 0, 90, 180 or
					// 270 degrees. With no followers counted the point stays invalid.
					const float yaw =
						AngleNormalizePositive(target->GetAbsAngles().y + i * 360.0f / (followers + 1));
					Vector forward;
					AnglesToVectors(QAngle(target->GetAbsAngles().x, yaw, target->GetAbsAngles().z), &forward,
									nullptr, nullptr);
					point = npc->GetAbsOrigin() + forward * 128.0f;
				}
				break;
			}
			}
		}
	}
	m_bFirstFacing = false;
	// An invalid or blocked point hands the choice of direction to the base task.
	if (!CheckFacingPoint(&point))
	{
		ChainStartTask(TASK_FACE_REASONABLE);
		return;
	}
	if (npc->FInAimCone(point))
	{
		TaskComplete();
		return;
	}
	npc->GetMotor()->SetIdealYawToTargetWithNoise(point, 0.0f);
	// A random turn of up to 15 degrees either way keeps followers from lining up exactly.
	npc->GetMotor()->SetIdealYaw(npc->GetMotor()->GetIdealYaw() + EngineRandomFloat(-15.0f, 15.0f));
	npc->TurnInPlace();
}

void CAI_FollowBehavior::StartTask(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	CBaseEntity* target = m_hFollowTarget.Get();
	switch (task->iTask)
	{
	case TASK_CANT_FOLLOW:
		SetFollowTarget(nullptr, true);
		TaskComplete();
		break;
	case TASK_FACE_FOLLOW_TARGET:
	case TASK_FOLLOWER_FACE_TACTICAL: StartFacingTask(); break;
	case TASK_MOVE_TO_FOLLOW_POSITION:
		if (!target)
			npc->TaskFail(FAIL_NO_TARGET);
		else if ((npc->GetAbsOrigin() - target->GetAbsOrigin()).Length() < 1.0f)
			TaskComplete();
		else if (npc->GetNavigator()->IsGoalActive())
		{
			m_vFollowMoveAnchor = npc->GetAbsOrigin();
			// -1 matches no activity, so the first run of the task is sure to set one on the
			// navigator.
			m_CurrentFollowActivity = -1;
		}
		else
			npc->TaskFail(FAIL_NO_ROUTE);
		break;
	case TASK_GET_PATH_TO_FOLLOW_POSITION:
		// Only prepares the search. The task is left open and RunGetPathToFollowPosition finishes
		// it.
		if (!RefreshFollowGoal())
		{
			npc->TaskFail(FAIL_NO_TARGET);
			break;
		}
		m_TargetMonitor.SetMark(target, m_FollowNavGoal.targetMoveTolerance);
		m_bMovingToCover = false;
		// Marks the cover position as not found, so that a spot saved by an earlier task is not
		// taken for a fresh one.
		npc->SetInterruptSavePosition(INVALID_POINT);
		break;
	case TASK_SET_FOLLOW_TARGET_MARK:
		if (!target)
		{
			npc->TaskFail(FAIL_NO_TARGET);
			break;
		}
		Debug("Follow: TASK_SET_FOLLOW_TARGET_MARK\n");
		m_TargetMonitor.SetMark(target, m_FollowNavGoal.targetMoveTolerance);
		TaskComplete();
		break;
	case TASK_SET_FOLLOW_DELAY:
		// Equal bounds make the delay exact: TASK_SET_FOLLOW_DELAY 2 waits two seconds, not a
		// random time.
		m_FollowDelay.Start(task->flTaskData, task->flTaskData);
		TaskComplete();
		break;
	case TASK_GET_PATH_TO_FOLLOW_POINT:
		ChainStartTask(TASK_GET_PATH_TO_HINTNODE, ShouldIgnoreFollowPointFacing() ? 1.0f : 0.0f);
		break;
	case TASK_ARRIVE_AT_FOLLOW_POINT:
		if (HoldsWaitPoint() && !ShouldIgnoreFollowPointFacing())
			ChainStartTask(TASK_FACE_HINTNODE);
		else
			TaskComplete();
		break;
	case TASK_SET_FOLLOW_POINT_STAND_SCHEDULE:
		if (HoldsWaitPoint() && !ShouldIgnoreFollowPointFacing())
		{
			// The same 16 units as in SelectWaitPointSchedule decide whether the NPC has really
			// arrived. If not, the point is released and blocked for a while, so the failure does
			// not repeat at once.
			if ((npc->GetAbsOrigin() - npc->GetHintNode()->GetAbsOrigin()).LengthSqr() >= 256.0f)
			{
				npc->ClearHintNode();
				m_TimeBlockUseWaitPoint.Reset();
				npc->TaskFail("Couldn't get to wait node.");
			}
			else
			{
				npc->SetSchedule(SCHED_FOLLOWER_STAND_AT_WAIT_POINT);
			}
		}
		else
		{
			npc->SetSchedule(SCHED_FACE_FOLLOW_TARGET);
		}
		break;
	case TASK_BEGIN_STAND_AT_WAIT_POINT:
		// A point still near the target gets a mark, so that the target's departure can end the
		// stand.
		if (!m_TargetMonitor.IsMarkSet() && IsWaitPointNearFollowed() && target)
			m_TargetMonitor.SetMark(target, m_FollowNavGoal.targetMoveTolerance);
		if (HoldsWaitPoint() && !ShouldIgnoreFollowPointFacing())
			ChainStartTask(TASK_FACE_HINTNODE);
		else
			TaskComplete();
		break;
	case TASK_FIND_COVER_FROM_ENEMY:
	{
		CBaseEntity* enemy = npc->GetEnemy();
		if (!target || !enemy)
		{
			BaseClass::StartTask(task);
			break;
		}
		Vector cover;
		const float maxDist = std::min(m_FollowNavGoal.coverTolerance, npc->CoverRadius());
		// The search is centred on the follow position instead of on the NPC, and its radius is
		// the smaller of the follow and the NPC's own cover limits.
		if (!npc->GetTacticalServices()->FindCoverPos(m_FollowNavGoal.position, enemy->GetAbsOrigin(),
													   enemy->EyePosition(), 0.0f, maxDist, &cover))
		{
			npc->TaskFail(FAIL_NO_COVER);
			break;
		}
		npc->GetNavigator()->SetGoal(AI_NavGoal_t(GOALTYPE_COVER, cover, ACT_RUN, -2.0f, 0));
		npc->SetMoveWaitFinished(Now() + task->flTaskData);
		TaskComplete();
		break;
	}
	default: BaseClass::StartTask(task); break;
	}
}

void CAI_FollowBehavior::RunGetPathToFollowPosition()
{
	CAI_BaseNPC* npc = GetOuter();
	// The task works in steps that may spread over several thinks: 0 looks for cover, 1 paths to
	// it, 2 takes the plain route. TaskInterrupt ends the current think and moves on to the next
	// step.
	int step = npc->GetTaskInterrupt();
	if (step == 0)
	{
		if (CBaseEntity* enemy = npc->GetEnemy())
		{
			Vector cover;
			if (npc->GetTacticalServices()->FindCoverPos(m_FollowNavGoal.position, enemy->GetAbsOrigin(),
														  enemy->EyePosition(), 0.0f,
														  std::min(m_FollowNavGoal.coverTolerance, 144.0f), &cover))
				npc->SetInterruptSavePosition(cover);
			// The search for cover uses up this think whether or not it found a spot; step 1 tells
			// the difference by the saved position. Without an enemy the steps run straight
			// through to the plain route.
			npc->TaskInterrupt();
			return;
		}
		step = 1;
	}
	if (step == 1)
	{
		if (IsValidPoint(npc->GetInterruptSavePosition()))
		{
			if (npc->GetNavigator()->SetGoal(
					AI_NavGoal_t(GOALTYPE_COVER, npc->GetInterruptSavePosition(), ACT_RUN, -2.0f, 0), 0x8))
			{
				// Tells the move task to finish this route to cover as it is, without steering it
				// towards the moving follow position.
				m_bMovingToCover = true;
				TaskComplete();
			}
			else
				npc->TaskInterrupt();
			return;
		}
		step = 2;
	}
	// The navigator reports the plain path's result to the task itself.
	const AI_NavGoal_t goal(GOALTYPE_LOCATION, m_FollowNavGoal.position, -1, m_FollowNavGoal.tolerance, 0,
							m_hFollowTarget.Get());
	if (!npc->GetNavigator()->SetGoal(goal, 0))
		m_FollowDelay.Start(2.0f, 5.0f);
}

void CAI_FollowBehavior::RunMoveToFollowPosition(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	CBaseEntity* target = m_hFollowTarget.Get();
	CAI_Navigator* navigator = npc->GetNavigator();
	if (!target)
	{
		npc->TaskFail(FAIL_NO_TARGET);
		return;
	}
	if (m_bMovingToCover)
	{
		ChainRunTask(TASK_WAIT_FOR_MOVEMENT);
		NoteSuccessfulFollow();
		return;
	}
	if (!RefreshFollowGoal())
	{
		npc->TaskFail(FAIL_NO_TARGET);
		return;
	}
	if (ai_follow_use_points.GetBool() && !npc->GetEnemy() && ai_follow_use_points_when_moving.GetBool())
	{
		// The target has left this wait point behind. The arrival direction and activity came from
		// the hint, so they are cleared along with it, and both timers hold off the next one.
		if (HoldsWaitPoint() && !IsWaitPointNearFollowed())
		{
			DropWaitPoint();
			navigator->SetArrivalDirection(Vector(0, 0, 0));
			navigator->SetArrivalActivity(ACT_INVALID);
			m_TimeBlockUseWaitPoint.Reset();
			m_TimeCheckForWaitPoint.Reset();
		}
		// The goal must not change in the middle of a jump, so a new point is taken only in the
		// other kinds of movement.
		if (navigator->GetNavType() != NAV_JUMP && !HoldsWaitPoint())
			TakeWaitPoint(m_pInterruptWaitPoint);
	}
	else
	{
		DropWaitPoint();
		if (navigator->IsGoalActive())
		{
			navigator->SetArrivalDirection(Vector(0, 0, 0));
			navigator->SetArrivalActivity(ACT_INVALID);
		}
	}

	if (navigator->IsGoalActive())
	{
		if (HoldsWaitPoint())
		{
			CAI_Hint* hint = npc->GetHintNode();
			// The route is changed only when it does not already end at the hint, so the arrival
			// settings are made once per hint.
			if (navigator->GetGoalPos() != hint->GetAbsOrigin())
			{
				if (!navigator->UpdateGoalPos(hint->GetAbsOrigin()))
				{
					npc->TaskFail(FAIL_NO_ROUTE);
					// Marking the target unreachable keeps the NPC from failing the same route
					// again until the target moves.
					m_bTargetUnreachable = true;
					return;
				}
				NoteSuccessfulFollow();
				if (!ShouldIgnoreFollowPointFacing())
					navigator->SetArrivalDirection(hint->GetDirection());
				if (hint->HintActivityName() != STRING_NONE)
				{
					// The hint's name is tried as an activity first and then as a sequence of the
					// model; when it is neither, the NPC arrives with no special animation.
					const int activity = ActivityList_IndexForName(STRING(hint->HintActivityName()));
					if (activity != ACT_INVALID)
						navigator->SetArrivalActivity(npc->GetHintActivity(hint->HintType(), activity));
					else
					{
						const int sequence = npc->LookupSequence(STRING(hint->HintActivityName()));
						if (sequence != -1)
							navigator->SetArrivalSequence(sequence);
					}
				}
			}
		}
		else
		{
			float range = m_FollowNavGoal.range;
			const bool slow = target->GetSmoothedVelocity().Length() < SLOW_TARGET_SPEED;
			// The NPC can begin to stop sooner for a slow target, by what its stopping distance
			// exceeds 12 units: a distance of 30 adds 18 to the range.
			if (slow)
				range += npc->GetMotor()->MinStoppingDist(12.0f) - 12.0f;
			if (IsNearFollowGoal(range))
			{
				m_TimeBeforeSpreadFacing.Reset();
				TaskComplete();
				navigator->StopMoving(!slow);
				m_TargetMonitor.SetMark(target, m_FollowNavGoal.targetMoveTolerance);
				return;
			}
			// Small drifts of the goal are ignored until they pass repathOnRouteTolerance, which
			// spares the cost of a new path for every step the target takes.
			if ((navigator->GetGoalPos() - m_FollowNavGoal.position).Length() >
					m_FollowNavGoal.repathOnRouteTolerance &&
				navigator->GetNavType() != NAV_JUMP)
			{
				if (!navigator->UpdateGoalPos(m_FollowNavGoal.position))
				{
					npc->TaskFail(FAIL_NO_ROUTE);
					m_bTargetUnreachable = true;
					return;
				}
				NoteSuccessfulFollow();
			}
		}

		// The change goes one way only: an NPC may go from walking to running, but once it runs it
		// keeps running for this move, so it does not flicker between the two near walkTolerance.
		if (m_CurrentFollowActivity != ACT_RUN)
		{
			const int activity = HorizontalDist(npc->GetAbsOrigin(), navigator->GetGoalPos()) <
										 m_FollowNavGoal.walkTolerance &&
									 npc->GetState() != NPC_STATE_COMBAT
								 ? ACT_WALK
								 : ACT_RUN;
			if (activity != m_CurrentFollowActivity)
			{
				m_CurrentFollowActivity = activity;
				navigator->SetMovementActivity(activity);
			}
		}
		if ((npc->GetAbsOrigin() - m_vFollowMoveAnchor).Length() > PROGRESS_DIST)
		{
			m_vFollowMoveAnchor = npc->GetAbsOrigin();
			NoteSuccessfulFollow();
		}
		return;
	}

	// No goal is active any more, so the navigator has finished and the task ends here, wherever
	// the NPC has come to stand.
	TaskComplete();
	if (HoldsWaitPoint() && !IsWaitPointNearFollowed())
		DropWaitPoint();
	if (IsNearFollowGoal(m_FollowNavGoal.tolerance))
	{
		m_TargetMonitor.SetMark(target, m_FollowNavGoal.targetMoveTolerance);
		m_bTargetUnreachable = false;
	}
	else
	{
		// The goal moved on during the walk, so a short random delay precedes the next attempt.
		m_FollowDelay.Start(0.25f, 0.75f);
	}
	(void)task;
}

void CAI_FollowBehavior::RunTask(const ScheduleTask* task)
{
	switch (task->iTask)
	{
	case TASK_FACE_FOLLOW_TARGET:
	// Runs the turn that StartFacingTask began, whether it set the yaw itself or handed over to
	// the base task.
	case TASK_FOLLOWER_FACE_TACTICAL: ChainRunTask(TASK_FACE_REASONABLE); break;
	case TASK_GET_PATH_TO_FOLLOW_POSITION: RunGetPathToFollowPosition(); break;
	case TASK_MOVE_TO_FOLLOW_POSITION: RunMoveToFollowPosition(task); break;
	case TASK_ARRIVE_AT_FOLLOW_POINT:
	case TASK_BEGIN_STAND_AT_WAIT_POINT: ChainRunTask(TASK_FACE_HINTNODE); break;
	default: BaseClass::RunTask(task); break;
	}
}

// --- ai_goal_follow ----------------------------------------------------------------------------------------

DATA_BEGIN(CAI_FollowGoal)
DATA_KEYFIELD(m_iFormation, FIELD_INTEGER, "Formation")
DATA_END()

QV_ENTITY_FACTORY(ai_goal_follow, CAI_FollowGoal);

void CAI_FollowGoal::EnableGoal(CAI_BaseNPC* npc)
{
	CAI_FollowBehavior* follow = FindFollowBehavior(npc);
	if (!follow)
		return;
	// With no goal named, the goal falls back to the local player, but only in a game for one
	// player and only for an NPC that likes that player.
	if (m_iszGoal == STRING_NONE || !*STRING(m_iszGoal))
	{
		CBasePlayer* player = UTIL_GetLocalPlayer();
		constexpr int D_LI = 3;
		if (!player || !g_engineGlobals || g_engineGlobals->maxClients != 1 || npc->GetRelationshipDisposition(player) != D_LI)
			return;
		// Stored before AcceptFollowGoal, which asks the goal for its entity.
		m_hGoalEntity = player;
	}
	follow->AcceptFollowGoal(this);
}

void CAI_FollowGoal::DisableGoal(CAI_BaseNPC* npc)
{
	if (CAI_FollowBehavior* follow = FindFollowBehavior(npc))
		follow->ReleaseFollowGoal(this);
}
