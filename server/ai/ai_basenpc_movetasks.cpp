// The base tasks that choose a destination, ask the navigator for a route,
// follow it, take cover or use hint nodes. What a task asks of the navigator
// is fixed here; whether a route exists is the navigator's answer.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/math_util.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/ai_navigation/ai_network.h"
#include "server/ai_navigation/ai_pathfinder.h"
#include "server/ai_navigation/ai_tacticalservices.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/entity/entity_consts.h"

namespace
{
// A schedule passes these as the float argument of TASK_GET_PATH_TO_GOAL, which casts it back to
// int. The numbers are therefore part of what schedules rely on and must keep their values.
enum
{
	PATH_TRAVEL = 0,
	PATH_LOS = 1,
	PATH_COVER = 2,
};
// The argument of TASK_SET_GOAL, cast in the same way. The choice is stored in m_ScheduledGoal for
// a later TASK_GET_PATH_TO_GOAL.
enum
{
	GOAL_ENEMY = 0,
	GOAL_TARGET = 1,
	GOAL_ENEMY_LKP = 2,
	GOAL_SAVED_POSITION = 3,
};

// Turns angles in degrees into a unit vector. Positive pitch looks down, hence the minus on z:
// pitch 0 and yaw 90 give (0, 1, 0), pitch 90 gives (0, 0, -1).
Vector Forward(float pitch, float yaw)
{
	const float p = (pitch * mathutil::kDegToRad);
	const float y = (yaw * mathutil::kDegToRad);
	return Vector(std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), -std::sin(p));
}

// Leaves out height, so that stairs and slopes don't count towards a distance walked.
float HorizontalDistance(const Vector& a, const Vector& b)
{
	const float dx = a.x - b.x;
	const float dy = a.y - b.y;
	return std::sqrt(dx * dx + dy * dy);
}
} // namespace

// Says which tasks belong to StartMovementTask and RunMovementTask. A new movement task needs an
// entry here as well as its case there. A task that its start can leave unfinished also needs a
// run case, or the default branch of RunMovementTask ends it.
bool CAI_BaseNPC::HandlesMovementTask(int task) const
{
	switch (task)
	{
	case TASK_SET_GOAL:
	case TASK_GET_PATH_TO_GOAL:
	case TASK_GET_PATH_TO_ENEMY:
	case TASK_GET_PATH_TO_ENEMY_LKP:
	case TASK_GET_CHASE_PATH_TO_ENEMY:
	case TASK_GET_PATH_TO_ENEMY_LKP_LOS:
	case TASK_GET_PATH_TO_ENEMY_LOS:
	case TASK_GET_PATH_TO_RANGE_ENEMY_LKP_LOS:
	case TASK_GET_PATH_TO_ENEMY_CORPSE:
	case TASK_GET_PATH_TO_PLAYER:
	case TASK_GET_PATH_TO_TARGET:
	case TASK_GET_PATH_TO_TARGET_WEAPON:
	case TASK_GET_PATH_TO_HINTNODE:
	case TASK_GET_PATH_TO_COMMAND_GOAL:
	case TASK_GET_PATH_TO_LASTPOSITION:
	case TASK_GET_PATH_TO_SAVEPOSITION:
	case TASK_GET_PATH_TO_SAVEPOSITION_LOS:
	case TASK_GET_PATH_TO_RANDOM_NODE:
	case TASK_WANDER:
	case TASK_GET_PATH_TO_BESTSOUND:
	case TASK_GET_PATH_TO_BESTSCENT:
	case TASK_RUN_PATH:
	case TASK_WALK_PATH:
	case TASK_WALK_PATH_TIMED:
	case TASK_RUN_PATH_TIMED:
	case TASK_WALK_PATH_WITHIN_DIST:
	case TASK_RUN_PATH_WITHIN_DIST:
	case TASK_WALK_PATH_FOR_UNITS:
	case TASK_RUN_PATH_FOR_UNITS:
	case TASK_RUN_PATH_FLEE:
	case TASK_STRAFE_PATH:
	case TASK_CLEAR_MOVE_WAIT:
	case TASK_WEAPON_RUN_PATH:
	case TASK_ITEM_RUN_PATH:
	case TASK_MOVE_TO_TARGET_RANGE:
	case TASK_SCRIPT_WALK_TO_TARGET:
	case TASK_SCRIPT_RUN_TO_TARGET:
	case TASK_SCRIPT_CUSTOM_MOVE_TO_TARGET:
	case TASK_WAIT_FOR_MOVEMENT:
	case TASK_WAIT_FOR_MOVEMENT_STEP:
	case TASK_STOP_MOVING:
	case TASK_MOVE_AWAY_PATH:
	case TASK_GET_PATH_AWAY_FROM_BEST_SOUND:
	case TASK_FIND_COVER_FROM_ENEMY:
	case TASK_FIND_NODE_COVER_FROM_ENEMY:
	case TASK_FIND_NEAR_NODE_COVER_FROM_ENEMY:
	case TASK_FIND_FAR_NODE_COVER_FROM_ENEMY:
	case TASK_FIND_COVER_FROM_BEST_SOUND:
	case TASK_FIND_BACKAWAY_FROM_SAVEPOSITION:
	case TASK_FIND_COVER_FROM_ORIGIN:
	case TASK_FIND_HINTNODE:
	case TASK_FIND_LOCK_HINTNODE:
	case TASK_LOCK_HINTNODE:
	case TASK_CLEAR_HINTNODE:
	case TASK_FALL_TO_GROUND:
		return true;
	default:
		return false;
	}
}

// --- shared steps ------------------------------------------------------------------------------------

float CAI_BaseNPC::GetWeaponMaxRange()
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	// Takes the longer of the weapon's two ranges, or 2000 without a weapon, and caps it at how
	// far the NPC cares to look. With m_flDistTooFar at 1024 an unarmed NPC gets 1024.
	const float range = weapon ? std::max(weapon->m_fMaxRange1, weapon->m_fMaxRange2) : 2000.0f;
	return std::min(range, m_flDistTooFar);
}

float CAI_BaseNPC::GetWeaponMinRange()
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	// The shorter of the two minimum ranges, or 0 when unarmed. Together with the maximum it
	// bounds the searches for a firing position.
	return weapon ? std::min(weapon->m_fMinRange1, weapon->m_fMinRange2) : 0.0f;
}

bool CAI_BaseNPC::FindLateralCover(const Vector& threatEyePos, float minDistance, Vector* result)
{
	return m_pTacticalServices->FindLateralCover(threatEyePos, minDistance, result);
}

// Tries a sidestep out of the threat's sight first and searches the nodes only if that fails. The
// maximum applies to the node search alone, and FLT_MAX there means no limit was given, so
// CoverRadius is used. A null entity returns false with the result untouched.
bool CAI_BaseNPC::FindCoverFromEntity(CBaseEntity* entity, float minDistance, float maxDistance, Vector* result)
{
	if (!entity)
		return false;
	if (FindLateralCover(entity->EyePosition(), minDistance, result))
		return true;
	return m_pTacticalServices->FindCoverPos(entity->GetAbsOrigin(), entity->EyePosition(), minDistance,
											 maxDistance == FLT_MAX ? CoverRadius() : maxDistance, result);
}

bool CAI_BaseNPC::FindCoverFromEnemy(bool nodesOnly, float minDistance, float maxDistance)
{
	// Cleared before the search so that a hint found further down was taken by this search and is
	// not left over from an earlier task.
	m_pHintNode = nullptr;
	// Without an enemy the NPC hides from its own position, so the search always has a point to
	// hide from.
	CBaseEntity* threat = GetEnemy() ? GetEnemy() : this;
	if (maxDistance == FLT_MAX)
		maxDistance = CoverRadius();
	Vector cover;
	const bool found =
		nodesOnly ? m_pTacticalServices->FindCoverPos(threat->GetAbsOrigin(), threat->EyePosition(), minDistance,
													  maxDistance, &cover)
				  : FindCoverFromEntity(threat, minDistance, maxDistance, &cover);
	if (!found)
		return false;
	// A cover spot counts only if the navigator accepts it as a goal. Callers can therefore treat
	// true as both found and on the way.
	if (!m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_COVER, cover, ACT_RUN, -2.0f)))
		return false;
	// The cover search takes a hint at the cover node as the NPC's own.
	if (CAI_Hint* hint = GetHintNode())
		ArriveAsTheHintSays(hint, true);
	return true;
}

// Sets how the NPC ends its route at the hint. It changes the navigator's current goal, so call it
// after SetGoal has succeeded.
void CAI_BaseNPC::ArriveAsTheHintSays(CAI_Hint* hint, bool facing)
{
	const char* name = hint->HintActivityName() != STRING_NONE ? STRING(hint->HintActivityName()) : "";
	if (*name)
	{
		// The hint's text is tried as an activity name first. If no such activity is registered,
		// it is taken as the name of a sequence on this model.
		const int activity = ActivityList_IndexForName(name);
		if (activity != -1)
			m_pNavigator->SetArrivalActivity(GetHintActivity(hint->HintType(), activity));
		else
			m_pNavigator->SetArrivalSequence(LookupSequence(name));
	}
	if (facing)
		m_pNavigator->SetArrivalDirection(hint->GetDirection());
}

bool CAI_BaseNPC::FindCoverFromSound(CSound* sound, Vector* result)
{
	if (!sound)
		return false;
	// A quiet sound needs less distance put between it and the NPC.
	const Vector origin = sound->GetSoundReactOrigin();
	// The volume serves as the minimum distance, capped at 120 for nodes and 60 for a sidestep. A
	// volume of 80 asks for 80 and 60, a volume of 400 for 120 and 60. Nodes come first here, the
	// reverse of the order used for an entity.
	const float volume = static_cast<float>(sound->Volume());
	if (m_pTacticalServices->FindCoverPos(origin, origin, std::min(volume, 120.0f), CoverRadius(), result))
		return true;
	return FindLateralCover(origin, std::min(volume, 60.0f), result);
}

bool CAI_BaseNPC::FindCoverFromBestSound(Vector* result)
{
	CSound* sound = GetBestSound();
	if (!sound)
	{
		DevMsg(2, "Attempting to find cover from best sound, but best sound not founc.\n");
		return false;
	}
	return FindCoverFromSound(sound, result);
}

// Returns true while the wait for movement may go on, which includes goals that are not cover and
// NPCs without an enemy. False means that the task has just been failed here, so a caller must not
// complete it afterwards.
bool CAI_BaseNPC::IsMovingToHintWithEnemy()
{
	CBaseEntity* enemy = GetEnemy();
	if (m_pNavigator->GetGoalType() != GOALTYPE_COVER || !enemy)
		return true;
	// The goal is moved to the floor below it where one is found, so the shooting height added
	// next is measured from where the NPC would stand.
	Vector destination = m_pNavigator->GetGoalPos();
	Vector floor;
	if (m_pMoveProbe && m_pMoveProbe->FloorPointAtStepHeight(destination, HITS_NPCSOLID_NAV, &floor))
		destination = floor;
	// CanSeeFrom answers whether the line is blocked: a cover spot that no longer sees the enemy is no use.
	if (!CanSeeFrom(destination + GetShootOffset(GetHintNodeKind(GetHintNode())), enemy->EyePosition()))
		return true;
	TaskFail(FAIL_BAD_PATH_GOAL);
	return false;
}

int CAI_BaseNPC::GetScriptCustomMoveActivity()
{
	// A running script decides alone: its named move is tried as an activity, then as a sequence,
	// and walking is the fallback. The scene's own sequence counts only when there is no script.
	// ACT_SCRIPT_CUSTOM_MOVE stands for a sequence with no activity, which
	// GetScriptCustomMoveSequence then looks up.
	if (CAI_ScriptedSequence* cine = GetCine())
	{
		if (cine->m_iszCustomMove != STRING_NONE)
		{
			const int activity = LookupActivity(STRING(cine->m_iszCustomMove));
			if (activity != ACT_INVALID)
				return activity;
			if (LookupSequence(STRING(cine->m_iszCustomMove)) >= 0)
				return ACT_SCRIPT_CUSTOM_MOVE;
		}
		return ACT_WALK;
	}
	return m_iszSceneCustomMoveSeq != STRING_NONE ? ACT_SCRIPT_CUSTOM_MOVE : ACT_WALK;
}

int CAI_BaseNPC::GetScriptCustomMoveSequence()
{
	int sequence = -1;
	if (CAI_ScriptedSequence* cine = GetCine())
	{
		sequence = LookupSequence(cine->m_iszCustomMove != STRING_NONE ? STRING(cine->m_iszCustomMove) : "");
		if (sequence < 0)
			DevMsg("SCRIPT_CUSTOM_MOVE: %s has no sequence:%s\n", GetClassname(),
				   cine->m_iszCustomMove != STRING_NONE ? STRING(cine->m_iszCustomMove) : "");
	}
	else if (m_iszSceneCustomMoveSeq != STRING_NONE)
	{
		sequence = LookupSequence(STRING(m_iszSceneCustomMoveSeq));
		if (sequence < 0)
			Warning("SCRIPT_CUSTOM_MOVE: %s failed scripted custom move. Has no sequence called: %s\n",
					GetClassname(), STRING(m_iszSceneCustomMoveSeq));
	}
	// A name the model does not have is reported above and then replaced by a walk, so the NPC
	// still moves.
	return sequence >= 0 ? sequence : SelectWeightedSequence(ACT_WALK);
}

void CAI_BaseNPC::StartScriptMoveToTargetTask(int task)
{
	CBaseEntity* target = GetTarget();
	// Closer than one unit counts as there, so no route is asked for.
	if (target && (target->GetAbsOrigin() - GetAbsOrigin()).Length() < 1.0f)
	{
		TaskComplete();
		return;
	}
	const int activity = task == TASK_SCRIPT_WALK_TO_TARGET  ? ACT_WALK
						 : task == TASK_SCRIPT_RUN_TO_TARGET ? ACT_RUN
															 : GetScriptCustomMoveActivity();
	// The custom move stands for a named sequence, so the model has no need to offer it as an
	// activity. With other activities a model that lacks the animation ends the task here without
	// moving.
	if (activity != ACT_SCRIPT_CUSTOM_MOVE && SelectWeightedSequence(activity) < 0)
	{
		TaskComplete();
		return;
	}
	if (!target)
	{
		TaskFail(FAIL_NO_TARGET);
	}
	else
	{
		AI_NavGoal_t goal(GOALTYPE_TARGETENT, activity, -1.0f, 0, target);
		// Arrival settings are taken over only while the NPC is in a script, and an activity wins
		// over a sequence if both are set.
		if (m_NPCState == NPC_STATE_SCRIPT)
		{
			if (m_ScriptArrivalActivity != ACT_INVALID)
				goal.arrivalActivity = m_ScriptArrivalActivity;
			else if (m_strScriptArrivalSequence != STRING_NONE)
				goal.arrivalSequence = LookupSequence(STRING(m_strScriptArrivalSequence));
		}
		// The direction is set only once the goal has been accepted, since it belongs to that
		// goal. Passing the target itself, not a vector, names the entity to face.
		if (m_pNavigator->SetGoal(goal, AIN_DISCARD_IF_FAIL))
			m_pNavigator->SetArrivalDirection(target);
		else
			TaskFail(FAIL_NO_ROUTE);
	}
	// Good for one move. Left in place, they would shape the arrival of the next scripted walk as
	// well.
	m_ScriptArrivalActivity = ACT_INVALID;
	m_strScriptArrivalSequence = STRING_NONE;
	TaskComplete();
}

void CAI_BaseNPC::CompleteMovementTask()
{
	// A task may still have work of its own when the movement ends. If it was new or doing both,
	// it carries on with its own part; if it was only waiting for the movement, it is complete.
	if (m_ScheduleState.fTaskStatus == TASKSTATUS_NEW || m_ScheduleState.fTaskStatus == TASKSTATUS_RUN_MOVE_AND_TASK)
		m_ScheduleState.fTaskStatus = TASKSTATUS_RUN_TASK;
	else if (m_ScheduleState.fTaskStatus == TASKSTATUS_RUN_MOVE)
		TaskComplete();
	// An NPC on its way to a script mark with a custom move keeps that animation, because a stop
	// pose here would cut into it.
	if (m_scriptState != SCRIPT_CUSTOM_MOVE_TO_MARK)
		SetIdealActivity(GetStoppedActivity());
	// The goal is gone before OnMovementComplete is called, so code in that hook finds no active
	// route and can set a new one without losing it here.
	m_pNavigator->ClearGoal();
	OnMovementComplete();
}

// --- start -------------------------------------------------------------------------------------------

void CAI_BaseNPC::StartMovementTask(const ScheduleTask* task)
{
	// Runs once when a task begins. A case that calls TaskComplete or TaskFail settles the task at
	// once; the others leave it to RunMovementTask on later thinks. The meaning of the argument
	// changes with the task: seconds, units, a hint type, a choice from the enums above or a
	// packed pair.
	const float argument = task->flTaskData;
	CBaseEntity* enemy = GetEnemy();
	const auto routeTo = [this](const Vector& dest, int activity = -1, float tolerance = -2.0f,
								CBaseEntity* target = nullptr, int flags = 0) {
		return m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, dest, activity, tolerance, 0, target), flags);
	};
	// The navigator takes a target or enemy goal's destination as an offset from where it finds the entity
	// (the target's origin, the enemy's last known position), so that the goal moves with it.
	const auto destinationFor = [this, enemy](GoalType_t type, const Vector& where) {
		// With the target at (100, 0, 0), a point at (100, 0, 64) becomes (0, 0, 64). Location
		// goals keep their world position, so passing the wrong type would send the NPC to a point
		// near the map's origin.
		if (type == GOALTYPE_TARGETENT && GetTarget())
			return where - GetTarget()->GetAbsOrigin();
		if (type == GOALTYPE_ENEMY && enemy)
			return where - GetEnemyLKP();
		return where;
	};

	switch (task->iTask)
	{
	case TASK_SET_GOAL:
		switch (static_cast<int>(argument))
		{
		case GOAL_ENEMY:
			if (!enemy)
				return TaskFail(FAIL_NO_ENEMY);
			// The goal is kept as a handle, a position and a type. The handle turns null if the
			// entity is removed before the path task reads it, while the position stays as it was
			// at this moment.
			m_ScheduledGoal = {EHANDLE(enemy), enemy->GetAbsOrigin(), GOALTYPE_ENEMY};
			break;
		case GOAL_TARGET:
			if (!GetTarget())
				return TaskFail(FAIL_NO_TARGET);
			m_ScheduledGoal = {EHANDLE(GetTarget()), GetTarget()->GetAbsOrigin(), GOALTYPE_TARGETENT};
			break;
		case GOAL_ENEMY_LKP:
			if (!enemy)
				return TaskFail(FAIL_NO_ENEMY);
			// The empty handle keeps this goal at the place where the enemy was last known, even
			// if the enemy is seen elsewhere later.
			m_ScheduledGoal = {EHANDLE(), GetEnemyLKP(), GOALTYPE_LOCATION};
			break;
		case GOAL_SAVED_POSITION:
			m_ScheduledGoal = {EHANDLE(), m_vSavePosition, GOALTYPE_LOCATION};
			break;
		}
		m_pNavigator->SetMovementActivity(ACT_RUN);
		TaskComplete();
		break;

	case TASK_GET_PATH_TO_GOAL:
	{
		// May be null, either because the goal was a plain position or because the entity has
		// gone. The branches below then fall back on the stored position.
		CBaseEntity* goalEntity = m_ScheduledGoal.entity.Get();
		const auto type = static_cast<GoalType_t>(m_ScheduledGoal.type);
		AI_NavGoal_t goal(type, destinationFor(type, m_ScheduledGoal.position), -1, -2.0f, 0, goalEntity);
		switch (static_cast<int>(argument))
		{
		case PATH_TRAVEL:
			m_pNavigator->SetGoal(goal) ? TaskComplete() : TaskFail(FAIL_NO_ROUTE);
			break;
		case PATH_LOS:
		{
			// The eye is read from the entity now, whereas the goal position dates from
			// TASK_SET_GOAL, so the two can lie apart if the entity has moved since.
			const Vector threatEye = goalEntity ? goalEntity->EyePosition() : m_ScheduledGoal.position;
			Vector los;
			if (!m_pTacticalServices->FindLos(m_ScheduledGoal.position, threatEye, GetWeaponMinRange(),
											  GetWeaponMaxRange(), 1.0f, &los))
			{
				TaskFail(FAIL_NO_SHOOT);
				break;
			}
			// The spot found is a world position and goes through the same conversion as the first
			// destination, since the goal may still be tied to an entity.
			goal.vecDest = destinationFor(type, los);
			m_pNavigator->SetGoal(goal) ? TaskComplete() : TaskFail(FAIL_NO_ROUTE);
			break;
		}
		case PATH_COVER:
		{
			// The goal entity is the threat, then the current enemy, and failing both the stored
			// position stands in for body and eyes. A sidestep needs a real threat; the node
			// search below does not.
			CBaseEntity* threat = goalEntity ? goalEntity : enemy;
			Vector cover;
			if (threat && FindLateralCover(threat->EyePosition(), 0.0f, &cover))
			{
				m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, cover, ACT_RUN, -1.0f), AIN_CLEAR_PREVIOUS_STATE);
				m_flMoveWaitFinished = Now() + argument;
				TaskComplete();
				break;
			}
			const Vector threatOrigin = threat ? threat->GetAbsOrigin() : m_ScheduledGoal.position;
			const Vector threatEye = threat ? threat->EyePosition() : m_ScheduledGoal.position;
			if (!m_pTacticalServices->FindCoverPos(threatOrigin, threatEye, 0.0f, CoverRadius(), &cover))
			{
				TaskFail(FAIL_NO_COVER);
				TaskFail(FAIL_NO_ROUTE);
				break;
			}
			m_flMoveWaitFinished = Now() + argument;
			m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_COVER, cover, ACT_RUN, -2.0f, 0, goalEntity))
				? TaskComplete()
				: TaskFail(FAIL_NO_ROUTE);
			break;
		}
		}
		break;
	}

	case TASK_GET_PATH_TO_ENEMY:
		// An enemy already remembered as unreachable fails at once, which spares a route search
		// that failed before. The memory is written further down when the navigator finds no way.
		if (enemy && IsUnreachable(enemy))
			return TaskFail(FAIL_NO_ROUTE);
		if (!enemy)
			return TaskFail(FAIL_NO_ENEMY);
		if (m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_ENEMY, -1, -2.0f, 0, enemy)))
			return TaskComplete();
		DevWarning(2, "GetPathToEnemy failed!!\n");
		RememberUnreachable(enemy);
		TaskFail(FAIL_NO_ROUTE);
		break;
	case TASK_GET_PATH_TO_ENEMY_LKP:
	{
		if (!enemy || IsUnreachable(enemy))
			return TaskFail(FAIL_NO_ROUTE);
		Vector lkp = GetEnemyLKP();
		// AdjustTowardEntity gets the address of the local copy, so any change affects this route
		// and not the enemy memory.
		AdjustTowardEntity(enemy, &lkp);
		if (routeTo(lkp, -1, -2.0f, nullptr, AIN_CLEAR_TARGET))
			return TaskComplete();
		DevWarning(2, "GetPathToEnemyLKP failed!!\n");
		RememberUnreachable(enemy);
		TaskFail(FAIL_NO_ROUTE);
		break;
	}
	case TASK_GET_CHASE_PATH_TO_ENEMY:
	{
		if (!enemy)
			return TaskFail(FAIL_NO_ROUTE);
		// Runs one of the two tasks above on a copy of this one. The argument is how far the enemy
		// may be from its last known position: with 300, an enemy 250 units from it is followed
		// directly, and one 350 units away is sought where it was last known.
		ScheduleTask chase = *task;
		chase.iTask = (enemy->GetAbsOrigin() - GetEnemyLKP()).Length() < argument ? TASK_GET_PATH_TO_ENEMY
																				  : TASK_GET_PATH_TO_ENEMY_LKP;
		StartMovementTask(&chase);
		// If the inner task neither completed nor failed, no route was settled, so the chase fails
		// here and does not hang.
		if (!TaskIsComplete() && !HasCondition(COND_TASK_FAILED))
			TaskFail(FAIL_NO_ROUTE);
		break;
	}
	case TASK_GET_PATH_TO_ENEMY_LKP_LOS:
	case TASK_GET_PATH_TO_ENEMY_LOS:
	{
		if (!enemy)
			return TaskFail(FAIL_NO_ENEMY);
		// The start only picks the firing position and stores it in m_vInterruptSavePosition.
		// RunMovementTask asks for the route there, so the two searches do not fall into one
		// think.
		const Vector from = task->iTask == TASK_GET_PATH_TO_ENEMY_LKP_LOS ? GetEnemyLKP() : enemy->GetAbsOrigin();
		const Vector eye = from + enemy->GetViewOffset();
		const float distance = (from - GetAbsOrigin()).Length();
		// When the line is open and the distance lies strictly between the weapon's ranges, the
		// NPC's own position already serves and no search is made.
		if (!CanSeeFrom(EyePosition(), eye) && distance > GetWeaponMinRange() && distance < GetWeaponMaxRange())
			m_vInterruptSavePosition = GetAbsOrigin();
		else if (!m_pTacticalServices->FindLos(from, eye, GetWeaponMinRange(), GetWeaponMaxRange(), 1.0f,
											   &m_vInterruptSavePosition))
			TaskFail(FAIL_NO_SHOOT);
		break;
	}
	case TASK_GET_PATH_TO_RANGE_ENEMY_LKP_LOS:
	{
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		if (!weapon || !enemy)
			return TaskFail(FAIL_NO_ROUTE);
		// The argument can shorten the weapon's range but not lengthen it; 0 leaves it as it is.
		float maxRange = std::max(weapon->m_fMaxRange1, weapon->m_fMaxRange2);
		if (argument != 0.0f && argument < maxRange)
			maxRange = argument;
		const float distance = EnemyDistance(enemy);
		Vector toward = enemy->GetAbsOrigin() - GetAbsOrigin();
		NormalizeVector(toward);
		// Goes straight towards the enemy for just the missing distance. At 900 units with a range
		// of 600 that is 300 units, and an NPC already in range completes without a route.
		if (distance <= maxRange || m_pNavigator->SetVectorGoal(toward, distance - maxRange))
			TaskComplete();
		else
			TaskFail(FAIL_NO_ROUTE);
		break;
	}
	case TASK_GET_PATH_TO_ENEMY_CORPSE:
	{
		// Stops 64 units short of the enemy's last known position along the NPC's own facing.
		// Facing along x with the enemy at (500, 0, 0), it goes to (436, 0, 0). This fits only if
		// the NPC is facing the body.
		const Vector forward = Forward(GetLocalAngles().x, GetLocalAngles().y);
		routeTo(GetEnemyLKP() - forward * 64.0f, -1, -1.0f, nullptr, AIN_CLEAR_TARGET);
		break;
	}
	case TASK_GET_PATH_TO_PLAYER:
		if (CBaseEntity* player = FindNamedEntity("!player"))
			routeTo(player->WorldSpaceCenter(), -1, -2.0f, player);
		break;
	case TASK_GET_PATH_TO_TARGET:
	{
		CBaseEntity* target = GetTarget();
		if (!target)
			return TaskFail(FAIL_NO_TARGET);
		// Aims at the target's eye height, passed as an offset so that the goal follows a moving
		// target.
		const Vector eyes = destinationFor(GOALTYPE_TARGETENT, target->EyePosition());
		m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_TARGETENT, eyes, -1, -2.0f, 0, target));
		break;
	}
	case TASK_GET_PATH_TO_TARGET_WEAPON:
	{
		CBaseEntity* weapon = GetTarget();
		if (!weapon)
			return TaskFail(FAIL_NO_TARGET);
		const int nodeId = m_pPathfinder->GetNearestNode(weapon->GetAbsOrigin());
		CAI_Node* node = nodeId == -1 ? nullptr : m_pPathfinder->GetNetwork()->GetNode(nodeId);
		if (!node)
			return TaskFail(FAIL_NO_ROUTE);
		// A weapon on a shelf or ledge is fetched from the node beside it; the failures only report how far
		// from that node it lies, and the route is still set.
		const Vector nodePosition = node->GetPosition(GetHullType());
		const Vector weaponPosition = weapon->GetAbsOrigin();
		// Below 16 units of height difference the NPC walks to the weapon itself, and from 16 on
		// to the node. A weapon 10 units above the node is reached directly, one at 40 from the
		// node.
		const float height = std::fabs(nodePosition.z - weaponPosition.z);
		if (height > 72.0f)
			TaskFail("Target not within Z_LENIENCY!\n");
		Vector destination = weaponPosition;
		if (height >= 16.0f)
		{
			if (HorizontalDistance(nodePosition, weaponPosition) > 64.0f)
				TaskFail("Target not within XY_LENIENCY!\n");
			destination = nodePosition;
		}
		routeTo(destination, -1, -2.0f, weapon);
		break;
	}
	case TASK_GET_PATH_TO_HINTNODE:
	{
		CAI_Hint* hint = GetHintNode();
		if (!hint)
			return TaskFail(FAIL_NO_HINT_NODE);
		// Arrival is described only for a route that was found. An argument of 0 also turns the
		// NPC to the hint's direction; any other value leaves its facing alone.
		if (routeTo(hint->GetPosition(this), ACT_RUN))
			ArriveAsTheHintSays(hint, argument == 0.0f);
		break;
	}
	case TASK_GET_PATH_TO_COMMAND_GOAL:
		if (!routeTo(m_vecCommandGoal))
		{
			// The hook runs before the failure is set, so it sees the task as it was when the
			// order could not be followed.
			OnMoveToCommandGoalFailed();
			TaskFail(FAIL_NO_ROUTE);
		}
		break;
	case TASK_GET_PATH_TO_LASTPOSITION:
		if (routeTo(m_vecLastPosition))
			m_pNavigator->SetGoalTolerance(48.0f);
		else
			TaskFail(FAIL_NO_ROUTE);
		break;
	case TASK_GET_PATH_TO_SAVEPOSITION:
		routeTo(m_vSavePosition);
		break;
	case TASK_GET_PATH_TO_SAVEPOSITION_LOS:
	{
		if (!enemy)
			return TaskFail(FAIL_NO_ENEMY);
		Vector los;
		// The saved position serves as both place and eye, since it is a bare point. The enemy is
		// only required to exist; its position plays no part.
		if (!m_pTacticalServices->FindLos(m_vSavePosition, m_vSavePosition, GetWeaponMinRange(), GetWeaponMaxRange(),
										  1.0f, &los))
			return TaskFail(FAIL_NO_SHOOT);
		routeTo(los, ACT_RUN);
		break;
	}
	case TASK_GET_PATH_TO_RANDOM_NODE:
		m_pNavigator->SetRandomGoal(argument) ? TaskComplete() : TaskFail(FAIL_NO_REACHABLE_NODE);
		break;
	case TASK_WANDER:
	{
		// Two distances packed into one number: 2400512 gives 240 and 512. The second must stay
		// below 10000, and since a float holds whole numbers exactly only up to 16777216, the
		// first should not exceed 1676.
		const int packed = static_cast<int>(argument);
		m_pNavigator->SetRandomVectorGoal(static_cast<float>(packed / 10000), static_cast<float>(packed % 10000))
			? TaskComplete()
			: TaskFail(FAIL_NO_REACHABLE_NODE);
		break;
	}
	case TASK_GET_PATH_TO_BESTSOUND:
		if (CSound* sound = GetBestSound())
			routeTo(sound->GetSoundReactOrigin());
		else
			TaskFail(FAIL_NO_SOUND);
		break;
	case TASK_GET_PATH_TO_BESTSCENT:
		if (CSound* scent = GetBestScent())
			routeTo(scent->GetSoundOrigin());
		else
			TaskFail(FAIL_NO_SCENT);
		break;

	case TASK_RUN_PATH:
		// A model without a running animation walks instead of sliding. The memory of being in
		// cover is dropped because the NPC is about to leave it.
		m_pNavigator->SetMovementActivity(SelectWeightedSequence(ACT_RUN) >= 0 ? ACT_RUN : ACT_WALK);
		Forget(bits_MEMORY_INCOVER);
		TaskComplete();
		break;
	case TASK_WALK_PATH:
	{
		// Flying is chosen only if the NPC moves that way and the model can show it. Otherwise it
		// walks, or runs if it has no walk.
		const bool flying = GetMoveType() == MOVETYPE_FLY || GetMoveType() == MOVETYPE_FLYGRAVITY;
		if (flying && SelectWeightedSequence(ACT_FLY) >= 0)
			m_pNavigator->SetMovementActivity(ACT_FLY);
		else
			m_pNavigator->SetMovementActivity(SelectWeightedSequence(ACT_WALK) >= 0 ? ACT_WALK : ACT_RUN);
		Forget(bits_MEMORY_INCOVER);
		TaskComplete();
		break;
	}
	case TASK_WALK_PATH_TIMED:
	case TASK_RUN_PATH_TIMED:
		m_pNavigator->SetMovementActivity(task->iTask == TASK_WALK_PATH_TIMED ? ACT_WALK : ACT_RUN);
		// Starts the time limit that RunMovementTask checks. The task ends when the time is up or
		// the route ends, whichever comes first.
		SetWait(argument);
		break;
	case TASK_WALK_PATH_WITHIN_DIST:
	case TASK_RUN_PATH_WITHIN_DIST:
		m_pNavigator->SetMovementActivity(task->iTask == TASK_WALK_PATH_WITHIN_DIST ? ACT_WALK : ACT_RUN);
		m_pNavigator->SetArrivalStoppingDistance(argument);
		break;
	case TASK_WALK_PATH_FOR_UNITS:
	case TASK_RUN_PATH_FOR_UNITS:
		// The distance is measured in RunMovementTask from m_vecLastPosition, which is not set
		// here. The schedule must have stored the starting point before this task.
		m_pNavigator->SetMovementActivity(task->iTask == TASK_WALK_PATH_FOR_UNITS ? ACT_WALK : ACT_RUN);
		break;
	case TASK_RUN_PATH_FLEE:
		// RunMovementTask completes this task once the goal is within the argument. A route that
		// begins that close would count as fled without a step, so it is refused here.
		if ((m_pNavigator->GetGoalPos() - GetAbsOrigin()).Length() <= argument)
		{
			m_pNavigator->StopMoving();
			TaskFail("Flee path shorter than task parameter");
		}
		else
			m_pNavigator->SetMovementActivity(ACT_RUN);
		break;
	case TASK_STRAFE_PATH:
	{
		Vector right;
		AnglesToVectors(GetLocalAngles(), nullptr, &right, nullptr);
		// The side is read from the sign of the dot product with the NPC's right. Height is
		// removed first so that a waypoint on a slope does not affect the choice.
		Vector toWaypoint = m_pNavigator->GetCurWaypointPos() - GetAbsOrigin();
		toWaypoint.z = 0.0f;
		m_pNavigator->SetMovementActivity(DotProduct(toWaypoint, right) > 0.0f ? ACT_STRAFE_RIGHT : ACT_STRAFE_LEFT);
		TaskComplete();
		break;
	}
	case TASK_CLEAR_MOVE_WAIT:
		m_flMoveWaitFinished = Now();
		TaskComplete();
		break;
	case TASK_WEAPON_RUN_PATH:
	case TASK_ITEM_RUN_PATH:
		m_pNavigator->SetMovementActivity(ACT_RUN);
		break;
	case TASK_MOVE_TO_TARGET_RANGE:
		if (!GetTarget())
			return TaskFail(FAIL_NO_TARGET);
		if ((GetTarget()->GetAbsOrigin() - GetLocalOrigin()).Length() < 1.0f)
			TaskComplete();
		if (m_pNavigator->IsGoalActive())
			m_pNavigator->SetArrivalStoppingDistance(argument);
		else
		{
			// Without a route there is nothing to bring within range, so the task ends here.
			TaskComplete();
			m_pNavigator->ClearGoal();
		}
		break;
	case TASK_SCRIPT_WALK_TO_TARGET:
	case TASK_SCRIPT_RUN_TO_TARGET:
	case TASK_SCRIPT_CUSTOM_MOVE_TO_TARGET:
		StartScriptMoveToTargetTask(task->iTask);
		break;
	case TASK_WAIT_FOR_MOVEMENT:
	case TASK_WAIT_FOR_MOVEMENT_STEP:
		if (m_pNavigator->IsGoalActive())
		{
			// False means the cover goal has been given up and the task failed, so it is left
			// alone. The step variant may also end with the current animation, which lets a
			// schedule react between steps.
			if (!IsMovingToHintWithEnemy())
				break;
			if (task->iTask == TASK_WAIT_FOR_MOVEMENT_STEP && IsSequenceFinished())
				TaskComplete();
		}
		else
		{
			SetIdealActivity(GetStoppedActivity());
			TaskComplete();
			m_pNavigator->ClearGoal();
		}
		break;
	case TASK_STOP_MOVING:
		AI_NavDebugMsg(this, "Start TASK_STOP_MOVING\n");
		// An argument of 1 asks to come to rest along a short path; any other value drops the
		// route at once. Either way the task stays open here and RunMovementTask finishes it. A
		// jump counts as movement because it cannot end in mid-air.
		if (m_pNavigator->IsGoalActive() || GetNavType() == NAV_JUMP)
		{
			if (argument == 1.0f)
			{
				AI_NavDebugMsg(this, "Initiating stopping path\n");
				m_pNavigator->StopMoving(false);
			}
			else
				m_pNavigator->ClearGoal();
			// Turns the legs back to straight ahead, or a stopped NPC would keep the last walking
			// direction in its pose. Models without this parameter give a negative index.
			const int moveYaw = LookupPoseParameter("move_yaw");
			if (moveYaw >= 0)
				SetPoseParameter(moveYaw, 0.0f);
		}
		else if (argument == 1.0f && m_pNavigator->CanStopWithPath())
		{
			AI_NavDebugMsg(this, "Initiating stopping path\n");
		}
		else
		{
			// Nothing is moving and no stopping path was asked for or is possible, so the task can
			// end in its start.
			m_pNavigator->ClearGoal();
			SetIdealActivity(GetStoppedActivity());
			AI_NavDebugMsg(this, "TASK_STOP_MOVING Complete\n");
			TaskComplete();
		}
		break;
	case TASK_MOVE_AWAY_PATH:
		break;
	case TASK_GET_PATH_AWAY_FROM_BEST_SOUND:
	{
		CSound* sound = GetBestSound();
		if (!sound)
			return TaskFail("No Sound!");
		// Faces the sound, because RunMoveAwayPath takes the ideal yaw as the direction of the
		// danger and tries the opposite one first.
		m_pMotor->SetIdealYawToTargetWithNoise(sound->GetSoundOrigin(), 0.0f);
		// The way away is from this sound, whatever is heard while taking it.
		LockBestSound();
		break;
	}

	case TASK_FIND_COVER_FROM_ENEMY:
	case TASK_FIND_NODE_COVER_FROM_ENEMY:
	case TASK_FIND_NEAR_NODE_COVER_FROM_ENEMY:
	case TASK_FIND_FAR_NODE_COVER_FROM_ENEMY:
	{
		const bool nodes = task->iTask != TASK_FIND_COVER_FROM_ENEMY;
		// The argument means something else for each task: the least distance for far cover, the
		// greatest for near cover, and for plain cover the seconds to wait there, set below once
		// cover is found.
		const float minimum = task->iTask == TASK_FIND_FAR_NODE_COVER_FROM_ENEMY ? argument : 0.0f;
		const float maximum = task->iTask == TASK_FIND_NEAR_NODE_COVER_FROM_ENEMY ? argument : FLT_MAX;
		if (!FindCoverFromEnemy(nodes, minimum, maximum))
			return TaskFail(FAIL_NO_COVER);
		if (task->iTask == TASK_FIND_COVER_FROM_ENEMY)
			m_flMoveWaitFinished = Now() + argument;
		TaskComplete();
		break;
	}
	case TASK_FIND_COVER_FROM_BEST_SOUND:
		break;
	case TASK_FIND_BACKAWAY_FROM_SAVEPOSITION:
	{
		// An enemy must exist, though the spot to back away from is the saved position.
		if (!enemy)
			return TaskFail(FAIL_NO_ENEMY);
		Vector away;
		if (!m_pTacticalServices->FindBackAwayPos(m_vSavePosition, &away))
			return TaskFail(FAIL_NO_BACKAWAY_NODE);
		routeTo(away, ACT_RUN) ? TaskComplete() : TaskFail(FAIL_NO_ROUTE);
		break;
	}
	case TASK_FIND_COVER_FROM_ORIGIN:
	{
		Vector cover;
		// Hides from the NPC's own position, for a danger that is right where it stands.
		if (!m_pTacticalServices->FindCoverPos(GetAbsOrigin(), EyePosition(), 0.0f, CoverRadius(), &cover))
			return TaskFail(FAIL_NO_COVER);
		routeTo(cover, ACT_RUN);
		m_flMoveWaitFinished = Now() + argument;
		break;
	}

	case TASK_FIND_HINTNODE:
	case TASK_FIND_LOCK_HINTNODE:
	case TASK_LOCK_HINTNODE:
	{
		// A hint the NPC already has is kept; otherwise one of the type in the argument is sought
		// within 2000 units. TASK_LOCK_HINTNODE does no search and fails if no earlier task found
		// one.
		if (task->iTask != TASK_LOCK_HINTNODE && !GetHintNode())
			SetHintNode(CAI_HintManager::FindHint(this, -1, static_cast<int>(argument), 2000.0f));
		CAI_Hint* hint = GetHintNode();
		if (!hint)
			return TaskFail(FAIL_NO_HINT_NODE);
		if (task->iTask != TASK_FIND_HINTNODE)
		{
			if (!hint->Lock(this))
			{
				// The hint is held by someone else, so it is forgotten here. Otherwise the next
				// find task would keep this node and not search for another.
				m_pHintNode = nullptr;
				return TaskFail(FAIL_ALREADY_LOCKED);
			}
		}
		TaskComplete();
		break;
	}
	case TASK_CLEAR_HINTNODE:
		ClearHintNode(argument);
		TaskComplete();
		break;
	case TASK_FALL_TO_GROUND:
		// Gives the fall four seconds to end by itself before RunMovementTask starts probing for
		// ground.
		SetWait(4.0f);
		break;
	}
}

// --- run ---------------------------------------------------------------------------------------------

void CAI_BaseNPC::RunWaitForMovement(const ScheduleTask* task)
{
	const float argument = task->flTaskData;
	// The argument is a time limit in seconds from the start of the task, and 0 waits without one.
	// Running out of time completes the task; it does not fail it.
	if (argument != 0.0f && Now() - m_ScheduleState.timeCurTaskStarted > argument)
	{
		TaskComplete();
		m_pNavigator->StopMoving();
		return;
	}
	if (m_pNavigator->IsGoalActive())
	{
		// The check comes first in the condition because it must run for both wait tasks: it fails
		// the task itself when the cover is no longer any use.
		if (IsMovingToHintWithEnemy() && task->iTask == TASK_WAIT_FOR_MOVEMENT_STEP && IsSequenceFinished())
			TaskComplete();
	}
	else
	{
		TaskComplete();
		m_pNavigator->StopMoving();
	}
}

void CAI_BaseNPC::RunMoveAwayPath(const ScheduleTask* task)
{
	const float distance = task->flTaskData;
	// Tries one pair of directions per think, with iTaskInterrupt counting the stage. The ideal
	// yaw points at what to get away from: stage 0 tries behind and then one side, stage 1 the
	// other side and then a map axis, stage 2 looks for cover. Any direction that works completes
	// the task.
	const float ideal = m_pMotor->GetIdealYaw();
	const auto tryYaw = [&](float yaw, float tolerance, bool flag) {
		const Vector direction = Forward(GetLocalAngles().x, yaw);
		// The tolerance is capped by the distance, so with 20 units to go a tolerance of 36
		// becomes 20. The goal must also be a valid place to shoot from, or the next direction is
		// tried.
		if (m_pNavigator->SetVectorGoal(direction, distance, std::min(distance, tolerance), flag) &&
			IsValidShootPosition(m_pNavigator->GetGoalPos()))
		{
			TaskComplete();
			return true;
		}
		return false;
	};
	switch (m_ScheduleState.iTaskInterrupt)
	{
	case 0:
		if (!tryYaw(ideal + 180.0f, 36.0f, true) && !tryYaw(ideal + 91.0f, 24.0f, true))
			++m_ScheduleState.iTaskInterrupt;
		break;
	case 1:
	{
		const float opposite = AI_AngleMod(ideal + 180.0f);
		// Rounds the opposite direction to the nearest axis. An ideal yaw of 30 gives 210 and so
		// 180; one of 140 gives 320 and so 0.
		const float axis = opposite < 45.0f || opposite >= 315.0f ? 0.0f
						   : opposite < 135.0f					 ? 90.0f
						   : opposite < 225.0f					 ? 180.0f
																 : 270.0f;
		if (!tryYaw(ideal + 271.0f, 24.0f, true) && !tryYaw(axis, 6.0f, false))
			++m_ScheduleState.iTaskInterrupt;
		break;
	}
	case 2:
	{
		// Set back first, so if the task is still running after this stage the next think begins
		// again with the first direction.
		m_ScheduleState.iTaskInterrupt = 0;
		Vector cover;
		if (m_pTacticalServices->FindCoverPos(GetLocalOrigin(), EyePosition(), 0.0f, CoverRadius(), &cover) &&
			IsValidShootPosition(m_pNavigator->GetGoalPos()))
		{
			m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, cover, ACT_RUN, -1.0f));
			m_flMoveWaitFinished = Now() + 2.0f;
		}
		else
		{
			TaskFail(FAIL_NO_ROUTE);
		}
		break;
	}
	default:
		break;
	}
}

void CAI_BaseNPC::RunMovementTask(const ScheduleTask* task)
{
	// Called on each think while the task is running, after StartMovementTask has left it open.
	// Several cases use iTaskInterrupt to spread their work over more than one call.
	const float argument = task->flTaskData;
	CBaseEntity* enemy = GetEnemy();
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_ENEMY_LKP_LOS:
	case TASK_GET_PATH_TO_ENEMY_LOS:
		if (!enemy)
			return TaskFail(FAIL_NO_ENEMY);
		// The first call only counts, and the second asks for the route to the position chosen at
		// the start. This leaves a think between the two searches.
		if (m_ScheduleState.iTaskInterrupt == 0)
		{
			++m_ScheduleState.iTaskInterrupt;
			break;
		}
		m_ScheduleState.iTaskInterrupt = 0;
		m_pNavigator->SetGoal(AI_NavGoal_t(GOALTYPE_LOCATION, m_vInterruptSavePosition, ACT_RUN, -2.0f),
							  AIN_CLEAR_TARGET);
		// Set after the goal, so it applies to this route. The vector leads from the firing
		// position to the enemy, or to where it was last known, so the NPC arrives facing it.
		m_pNavigator->SetArrivalDirection(
			(task->iTask == TASK_GET_PATH_TO_ENEMY_LOS ? enemy->GetAbsOrigin() : GetEnemyLKP()) -
			m_vInterruptSavePosition);
		break;

	case TASK_WALK_PATH_TIMED:
	case TASK_RUN_PATH_TIMED:
		if (IsWaitFinished() || !m_pNavigator->IsGoalActive())
		{
			TaskComplete();
			m_pNavigator->StopMoving();
		}
		break;
	case TASK_WALK_PATH_WITHIN_DIST:
	case TASK_RUN_PATH_WITHIN_DIST:
	case TASK_RUN_PATH_FLEE:
		// A route that ended or was dropped short of the distance would leave the task running until an interrupt.
		if (!m_pNavigator->IsGoalActive() || (m_pNavigator->GetGoalPos() - GetAbsOrigin()).Length() <= argument)
		{
			TaskComplete();
			m_pNavigator->StopMoving();
		}
		break;
	case TASK_WALK_PATH_FOR_UNITS:
	case TASK_RUN_PATH_FOR_UNITS:
		// Ends after the given horizontal distance from m_vecLastPosition, or earlier if the route
		// runs out first.
		if (HorizontalDistance(GetAbsOrigin(), m_vecLastPosition) > argument || !m_pNavigator->IsGoalActive())
		{
			TaskComplete();
			m_pNavigator->StopMoving();
		}
		break;
	case TASK_WEAPON_RUN_PATH:
	case TASK_ITEM_RUN_PATH:
		// The item may vanish or be picked up on the way, so both are checked on each call. A
		// target with an owner has been taken by someone, and the different failure code lets the
		// schedule tell the cases apart.
		if (!GetTarget())
			TaskFail(FAIL_ITEM_NO_FIND);
		else if (GetTarget()->GetOwnerEntity())
			TaskFail(FAIL_WEAPON_OWNED);
		else if (!m_pNavigator->IsGoalActive())
		{
			TaskComplete();
			m_pNavigator->StopMoving();
		}
		break;
	case TASK_MOVE_TO_TARGET_RANGE:
	{
		CBaseEntity* target = GetTarget();
		if (!target)
			return TaskFail(FAIL_NO_TARGET);
		if (!m_pNavigator->IsGoalActive())
		{
			TaskComplete();
			m_pNavigator->ClearGoal();
			break;
		}
		const Vector goal = m_pNavigator->GetGoalPos();
		// The height gap is used first and gives way to the horizontal distance only when it is
		// below the argument. With a range of 100, a goal 150 units above but 10 to the side gives
		// 150, so the NPC does not stop underneath it.
		float d = std::fabs(goal.z - GetAbsOrigin().z);
		if (d < argument)
			d = HorizontalDistance(goal, GetAbsOrigin());
		// The route is kept while the goal is still out of range and the target lies within half
		// the argument of it. With a range of 100, a target 40 units from the goal changes
		// nothing, while one at 60 moves the goal to it.
		if (!(d >= argument && (target->GetAbsOrigin() - goal).Length() < argument * 0.5f))
		{
			d = HorizontalDistance(GetAbsOrigin(), target->GetAbsOrigin());
			if (!m_pNavigator->UpdateGoalPos(target->GetAbsOrigin()))
				return TaskFail(FAIL_NO_ROUTE);
		}
		if (d < argument)
		{
			TaskComplete();
			m_pNavigator->StopMoving();
			break;
		}
		// Runs from 190 units on and walks when closer, except in combat, where it runs at any
		// distance.
		m_pNavigator->SetMovementActivity(d >= 190.0f || m_NPCState == NPC_STATE_COMBAT ? ACT_RUN : ACT_WALK);
		m_pNavigator->SetArrivalDirection(target);
		break;
	}
	case TASK_WAIT_FOR_MOVEMENT:
	case TASK_WAIT_FOR_MOVEMENT_STEP:
		RunWaitForMovement(task);
		break;
	case TASK_STOP_MOVING:
		// Stopping along a stopping path is waiting for that movement to end.
		if (argument == 1.0f)
		{
			RunWaitForMovement(task);
			break;
		}
		// A jump ends in one of three ways: it lands and goes on to finish below, it hangs still
		// without ground and fails, or it is still in flight and the task waits for the next call.
		if (GetNavType() == NAV_JUMP)
		{
			if (GetFlags() & FL_ONGROUND)
			{
				AI_NavDebugMsg(this, "Jump landed\n");
				SetNavType(NAV_GROUND);
			}
			else if (GetSmoothedVelocity().Length() <= 0.01f)
			{
				AI_NavDebugMsg(this, "Jump stuck\n");
				SetNavType(NAV_GROUND);
				return TaskFail(FAIL_STUCK_ONTOP);
			}
			else
				break;
		}
		// While climbing the task stays open, since an NPC on a ladder cannot take up its standing
		// pose.
		if (GetNavType() != NAV_CLIMB)
		{
			SetIdealActivity(GetStoppedActivity());
			AI_NavDebugMsg(this, "TASK_STOP_MOVING Complete\n");
			TaskComplete();
		}
		break;
	case TASK_MOVE_AWAY_PATH:
		RunMoveAwayPath(task);
		break;
	case TASK_GET_PATH_AWAY_FROM_BEST_SOUND:
		RunMoveAwayPath(task);
		if (m_pNavigator->IsGoalActive() && (m_pNavigator->GetGoalPos() - GetAbsOrigin()).Length() < 120.0f)
			TaskFail("Path away from best sound too short!\n");
		break;
	case TASK_FIND_COVER_FROM_BEST_SOUND:
		// The first call finds the cover and holds on to the sound it was chosen for. The second
		// asks for the route, and by then GetBestSound should still give the sound the cover is
		// meant for.
		if (m_ScheduleState.iTaskInterrupt == 0)
		{
			if (!FindCoverFromBestSound(&m_vInterruptSavePosition))
				return TaskFail(FAIL_NO_COVER);
			m_pNavigator->ClearGoal();
			LockBestSound();
			m_ScheduleState.iTaskInterrupt = 1;
			break;
		}
	{
		// Half the volume becomes the greatest distance for shortening the path, so a sound of
		// volume 300 allows 150 units.
		AI_NavGoal_t goal(GOALTYPE_LOCATION, m_vInterruptSavePosition, ACT_RUN, -2.0f);
		// A loud sound is best left by the straightest way.
		if (CSound* sound = GetBestSound())
			goal.flMaxSimplifyDist = static_cast<float>(sound->Volume()) * 0.5f;
		if (m_pNavigator->SetGoal(goal))
			m_flMoveWaitFinished = Now() + argument;
		break;
	}
	case TASK_FALL_TO_GROUND:
		if (GetFlags() & FL_ONGROUND)
		{
			TaskComplete();
			break;
		}
		if (IsWaitFinished())
		{
			// The hull is trimmed by 0.1 at the sides so that touching a wall does not count as
			// ground. Its bottom is raised by 0.2, so the trace runs from 0.3 above the box's
			// bottom down to exactly that level.
			Vector mins = CollisionProp()->OBBMins() + Vector(0.1f, 0.1f, 0.2f);
			Vector maxs = CollisionProp()->OBBMaxs() - Vector(0.1f, 0.1f, 0.0f);
			TraceResult trace;
			m_pMoveProbe->TraceHull(GetAbsOrigin() + Vector(0, 0, 0.1f), GetAbsOrigin() - Vector(0, 0, 0.2f), mins,
									maxs, 0x202400B, &trace);
			if (trace.m_pEnt)
			{
				// Something was found right under the feet although the ground flag was not set,
				// so the NPC is placed on it and the fall is over. If nothing is found, another
				// four seconds pass before the next probe.
				SetGroundEntity(static_cast<CBaseEntity*>(trace.m_pEnt));
				TaskComplete();
			}
			else
				SetWait(4.0f);
		}
		break;
	default:
		// A task that its start left open and that has no case above ends here on its first call,
		// so the schedule moves on.
		DevMsg("No RunTask entry for %s\n", TaskName(task->iTask));
		TaskComplete();
		break;
	}
}
