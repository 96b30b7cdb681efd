// The base tasks that do not plan routes: waiting, state and memory, facing
// and turning, attacks and flinches, sounds, activities, schedules, scripted
// sequences, scenes, weapons and death. Route and movement tasks are in
// ai_basenpc_movetasks.cpp.
#include <cfloat>
#include <cmath>
#include <cstring>

#include "brodel1/math/collision.h"
#include "brodel1/math/math_util.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai_behaviors/speech/ai_speech.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/soundent.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Without an expresser nothing is ever said. With one, argument 0 holds the task until the line ends, any
// other argument until the NPC may speak again.
bool SpeechFinished(CAI_Expresser* expresser, float data)
{
	if (!expresser)
		return true;
	// The argument is compared exactly with 0, so even 0.1 selects the longer wait for
	// CanSpeakNow.
	return data == 0.0f ? !expresser->IsSpeaking() : expresser->CanSpeakNow();
}
} // namespace

namespace
{
// RunTask's default branch gives these tasks one shared step: turn the motor, then complete once
// FacingIdeal holds. It asks this list after its own cases have been tried, so adding a task that
// has a case there changes nothing. TASK_FACE_ENEMY and TASK_FACE_PLAYER stay out because they
// work out a new ideal yaw on every run.
bool IsFaceIdleTask(int task)
{
	switch (task)
	{
	case TASK_FACE_IDEAL:
	case TASK_FACE_REASONABLE:
	case TASK_FACE_PATH:
	case TASK_FACE_HINTNODE:
	case TASK_FACE_TARGET:
	case TASK_FACE_LASTPOSITION:
	case TASK_FACE_SAVEPOSITION:
	case TASK_TURN_LEFT:
	case TASK_TURN_RIGHT:
	case TASK_FACE_SCRIPT:
		return true;
	default:
		return false;
	}
}

// StartTask calls this for exactly the seven tasks listed, so ACT_INVALID is not reached from
// there. A new attack task needs an entry here as well as its cases in StartTask and RunTask.
int AttackActivity(int task)
{
	switch (task)
	{
	case TASK_RANGE_ATTACK1: return ACT_RANGE_ATTACK1;
	case TASK_RANGE_ATTACK2: return ACT_RANGE_ATTACK2;
	case TASK_MELEE_ATTACK1: return ACT_MELEE_ATTACK1;
	case TASK_MELEE_ATTACK2: return ACT_MELEE_ATTACK2;
	case TASK_SPECIAL_ATTACK1: return ACT_SPECIAL_ATTACK1;
	case TASK_SPECIAL_ATTACK2: return ACT_SPECIAL_ATTACK2;
	case TASK_RELOAD: return ACT_RELOAD;
	default: return ACT_INVALID;
	}
}
} // namespace

// --- helpers the tasks share ----------------------------------------------------------------------

bool CAI_BaseNPC::FacingIdeal() const { return std::fabs(m_pMotor->DeltaIdealYaw()) <= 0.006f; }

// An arrival activity of zero or below counts as none and falls through to idle.
int CAI_BaseNPC::GetStoppedActivity() const
{
	if (m_pNavigator->IsGoalActive() && m_pNavigator->GetArrivalActivity() > 0)
		return m_pNavigator->GetArrivalActivity();
	return ACT_IDLE;
}

// Picks the animation from the signed angle still to turn, negative being right and positive left.
// The narrow bands come first because 90 would also pass the test for 45 or more. An angle of 90
// plays ACT_90_LEFT if the model has it, otherwise ACT_TURN_LEFT; -170 plays ACT_180_LEFT or else
// ACT_TURN_RIGHT; 30 stays idle. The fixed-angle turns are remembered with bits_MEMORY_TURNING,
// the open-ended ones are not. The body's yaw is not changed here: that is the motor's work in
// RunTask.
int CAI_BaseNPC::TurnInPlace()
{
	const float delta = m_pMotor->DeltaIdealYaw();
	// A negative sequence means the model has nothing for that activity, which lets the choice
	// fall to a later branch.
	const auto has = [this](int activity) { return SelectWeightedSequence(activity) >= 0; };
	int activity = ACT_IDLE;
	if (delta >= -100.0f && delta <= -80.0f && has(ACT_90_RIGHT))
	{
		activity = ACT_90_RIGHT;
		Remember(bits_MEMORY_TURNING);
	}
	else if (delta >= 80.0f && delta <= 100.0f && has(ACT_90_LEFT))
	{
		activity = ACT_90_LEFT;
		Remember(bits_MEMORY_TURNING);
	}
	else if (std::fabs(delta) >= 160.0f && has(ACT_180_LEFT))
	{
		activity = ACT_180_LEFT;
		Remember(bits_MEMORY_TURNING);
	}
	else if (delta <= -45.0f && has(ACT_TURN_RIGHT))
	{
		activity = ACT_TURN_RIGHT;
	}
	else if (delta >= 45.0f && has(ACT_TURN_LEFT))
	{
		activity = ACT_TURN_LEFT;
	}
	SetIdealActivity(activity);
	return activity;
}

// The clear distance CalcIdealFacingYaw looks for. A result of 0 would switch its search off and
// hand back the ideal yaw as it is.
float CAI_BaseNPC::FacingCheckDistance()
{
	const ScheduleTask* task = GetTask();
	return task && task->iTask == TASK_FACE_ENEMY ? 42.0f : 60.0f;
}

// Two argument values have a special meaning: a zero direction stands for the way the body faces,
// and a height of FLT_MAX for eye level. Any other height is an absolute world z, not an offset
// from the feet. The direction should have unit length, since the ray reaches 16384 times that
// length; an unobstructed line then returns 16384.
float CAI_BaseNPC::GetObstacleDistance(const Vector& direction, float height)
{
	Vector dir = direction;
	if (dir == Vector(0, 0, 0))
		dir = BodyDirection3D();
	if (height == FLT_MAX)
		height = EyePosition().z;
	const Vector start(GetAbsOrigin().x, GetAbsOrigin().y, height);
	TraceResult trace;
	AI_TraceLOS(start, start + dir * 16384.0f, this, &trace);
	return (trace.endpos - start).Length();
}

// Starts from the motor's ideal yaw and looks for a nearby one that does not face a wall, so a
// caller must set the ideal yaw before asking. Unless forced, an NPC that neither sees an enemy
// nor has bits_MEMORY_TASK_EXPENSIVE gets its original yaw back without a trace. The result is a
// plain sum and can lie outside 0 to 360: 350 with an offset of 45 gives 395.
float CAI_BaseNPC::CalcIdealFacingYaw(bool forced)
{
	if (!forced && !HasMemory(bits_MEMORY_TASK_EXPENSIVE) && !HasCondition(COND_SEE_ENEMY))
		return m_flOriginalYaw;
	const float ideal = m_pMotor->GetIdealYaw();
	const float check = FacingCheckDistance();
	if (check == 0.0f)
		return ideal;
	// The order sets the preference: straight ahead, then wider by 45 degrees at a time, with the
	// negative side first. Because a later yaw must be strictly better, equal distances keep the
	// one nearer to the ideal.
	static const float kOffsets[] = {0.0f, -45.0f, 45.0f, -90.0f, 90.0f, -135.0f, 135.0f, -180.0f};
	float best = 0.0f;
	float bestYaw = ideal;
	for (float offset : kOffsets)
	{
		const float yaw = ideal + offset;
		const float radians = (yaw * mathutil::kDegToRad);
		const Vector direction(std::cos(radians), std::sin(radians), 0.0f);
		// Capping at one unit past the check makes open directions equal and still lets them pass
		// the break below. With a check of 60 and distances of 30 ahead, 50 at -45 and 200 at +45,
		// best goes 30, 50, 61 and the search stops at ideal + 45. If no direction is accepted,
		// the ideal yaw is returned.
		const float distance = std::min(GetObstacleDistance(direction), check + 1.0f);
		if (distance > best && IsValidMoveAwayDest(GetAbsOrigin() + direction * distance))
		{
			best = distance;
			bestYaw = yaw;
		}
		if (best > check)
			break;
	}
	return bestYaw;
}

// The first flinch plays the big gesture and sets the memory and the next flinch time. While that
// memory lasts, further hits play the small gesture and leave the time alone.
void CAI_BaseNPC::PlayFlinchGesture()
{
	if (HasMemory(bits_MEMORY_FLINCHED))
	{
		const int activity = GetFlinchActivity(false, true);
		if (SelectWeightedSequence(activity) >= 0)
			AddGesture(activity);
		return;
	}
	const int activity = GetFlinchActivity(true, true);
	if (SelectWeightedSequence(activity) >= 0)
		AddGesture(activity);
	// Set even when the model has no gesture for the activity, so the next call takes the small
	// branch either way.
	Remember(bits_MEMORY_FLINCHED);
	m_flNextFlinchTime = Now() + EngineRandomFloat(0.5f, 1.0f);
}

int CAI_BaseNPC::GetHintActivity(int hintType, int activity) { return hintType == -1 ? ACT_IDLE : activity; }

// These conditions describe a shot or blow at the present enemy. TASK_IGNORE_OLD_ENEMIES clears
// them when it drops the enemy without a replacement, so that no attack is chosen on stale
// answers.
void CAI_BaseNPC::ClearAttackConditions()
{
	for (int condition : {COND_CAN_RANGE_ATTACK1, COND_CAN_RANGE_ATTACK2, COND_CAN_MELEE_ATTACK1,
						  COND_CAN_MELEE_ATTACK2, COND_WEAPON_HAS_LOS, COND_WEAPON_BLOCKED_BY_FRIEND,
						  COND_WEAPON_PLAYER_IN_SPREAD, COND_WEAPON_PLAYER_NEAR_TARGET, COND_WEAPON_SIGHT_OCCLUDED})
		ClearCondition(condition);
}

// Decides which tasks may have shooting laid over them: StartTaskOverlay and RunTaskOverlay both
// ask here. Having no task counts as interruptible.
bool CAI_BaseNPC::IsCurTaskInterruptible()
{
	const ScheduleTask* task = GetTask();
	if (!task)
		return true;
	switch (task->iTask)
	{
	case TASK_MOVE_TO_TARGET_RANGE:
	case TASK_WALK_PATH_TIMED:
	case TASK_WALK_PATH_WITHIN_DIST:
	case TASK_WALK_PATH_FOR_UNITS:
	case TASK_RUN_PATH_FLEE:
	case TASK_RUN_PATH_TIMED:
	case TASK_RUN_PATH_FOR_UNITS:
	case TASK_RUN_PATH_WITHIN_DIST:
	case TASK_PLAY_SCENE:
	case TASK_WAIT_FOR_MOVEMENT:
	case TASK_WEAPON_RUN_PATH:
		return true;
	default:
		return false;
	}
}

void CAI_BaseNPC::StartTaskOverlay()
{
	if (!IsCurTaskInterruptible())
		return;
	m_MoveAndShootOverlay.StartShootWhileMove();
}

void CAI_BaseNPC::RunTaskOverlay()
{
	if (IsCurTaskInterruptible())
		m_MoveAndShootOverlay.RunShootWhileMove();
}

// Does not ask about the current task, so an overlay begun under an interruptible task is ended
// even when the task has changed since.
void CAI_BaseNPC::EndTaskOverlay() { m_MoveAndShootOverlay.EndShootWhileMove(); }

bool CAI_BaseNPC::CanSeeFrom(const Vector& from, const Vector& to)
{
	// A line to the eyes of an enemy player at the wheel passes through the vehicle around them.
	CBaseEntity* vehicle = nullptr;
	CBasePlayer* player = ToBasePlayer(GetEnemy());
	// The vehicle is skipped just for a line that ends within 0.1 unit of the player's eyes; a
	// line to another part of the player is still tested against it.
	if (player && (player->EyePosition() - to).Length() <= 0.1f)
		vehicle = player->GetVehicleEntity();
	CTraceFilterSkipTwoEntities filter(this, vehicle, 0);
	TraceResult trace;
	UTIL_TraceLine(from, to, 0x4081, &filter, &trace);
	return trace.fraction != 1.0f;
}

void CAI_BaseNPC::RunAttackTask(int task)
{
	AutomaticMovement();
	const Vector lkp = GetEnemyLKP();
	// The zero vector stands for no known enemy position, and then the NPC does not turn at all.
	if (lkp != Vector(0, 0, 0))
	{
		// An NPC that aims its gun keeps its present ideal yaw while the enemy is inside the aim
		// cone, and its body turns once the enemy leaves it. The other attacks turn the body
		// toward the enemy's last known position on every run.
		const bool aims = (task == TASK_RANGE_ATTACK1 || task == TASK_RELOAD) && (CapabilitiesGet() & bits_CAP_AIM_GUN) &&
						  FInAimCone(lkp);
		if (aims)
			m_pMotor->SetIdealYawAndUpdate(m_pMotor->GetIdealYaw(), -2.0f);
		else
			m_pMotor->SetIdealYawToTarget(lkp, -2.0f);
	}
	if (IsSequenceFinished())
	{
		if (task == TASK_RELOAD)
			GetShotRegulator().Reset();
		TaskComplete();
	}
}

// --- the task switch ---------------------------------------------------------------------------------

void CAI_BaseNPC::StartTask(int task, float argument)
{
	Msg("Called wrong StartTask()\n");
	// The entry lives on the stack, so the pointer handed on is good only until this call returns.
	const ScheduleTask entry = {task, argument};
	StartTask(&entry);
}

void CAI_BaseNPC::RunTask(int task, float argument)
{
	Msg("Called wrong RunTask()\n");
	const ScheduleTask entry = {task, argument};
	RunTask(&entry);
}

// Begins a task. A case that neither completes nor fails leaves the task open for RunTask to
// finish, so a task added here without a completion needs a matching case there. Movement tasks
// are split off first by the same test as in RunTask, which keeps the start and the run of a task
// in the same half.
void CAI_BaseNPC::StartTask(const ScheduleTask* task)
{
	if (HandlesMovementTask(task->iTask))
	{
		StartMovementTask(task);
		return;
	}
	// Ids, activities and memory bits travel as a float and are truncated here, 2.9 becoming 2.
	// Cases that need the fraction, such as the waits, read flTaskData themselves.
	const int argument = static_cast<int>(task->flTaskData);
	switch (task->iTask)
	{
	case TASK_RESET_ACTIVITY:
		m_Activity = ACT_RESET;
		TaskComplete();
		break;
	case TASK_SUGGEST_STATE:
		m_IdealNPCState = static_cast<NPC_STATE>(argument);
		TaskComplete();
		break;
	case TASK_TARGET_PLAYER:
		if (CBaseEntity* player = FindNamedEntity("!player"))
		{
			SetTarget(player);
			TaskComplete();
		}
		else
			TaskFail(FAIL_NO_PLAYER);
		break;
	case TASK_ANNOUNCE_ATTACK:
		TaskComplete();
		break;
	case TASK_STORE_LASTPOSITION:
		m_vecLastPosition = GetLocalOrigin();
		TaskComplete();
		break;
	case TASK_CLEAR_LASTPOSITION:
		m_vecLastPosition.Init(0, 0, 0);
		TaskComplete();
		break;
	case TASK_STORE_POSITION_IN_SAVEPOSITION:
		m_vSavePosition = GetLocalOrigin();
		TaskComplete();
		break;
	case TASK_STORE_BESTSOUND_IN_SAVEPOSITION:
		if (CSound* sound = GetBestSound())
		{
			m_vSavePosition = sound->GetSoundOrigin();
			// Where a moving source will be by the time the NPC gets there.
			if (CBaseEntity* owner = sound->GetOwner())
				m_vSavePosition += owner->GetAbsVelocity() * 2.0f;
			TaskComplete();
		}
		else
		{
			TaskFail("No Sound!");
		}
		break;
	case TASK_STORE_BESTSOUND_REACTORIGIN_IN_SAVEPOSITION:
		if (CSound* sound = GetBestSound())
		{
			m_vSavePosition = sound->GetSoundReactOrigin();
			TaskComplete();
		}
		else
		{
			TaskFail("No Sound!");
		}
		break;
	case TASK_STORE_ENEMY_POSITION_IN_SAVEPOSITION:
		if (!GetEnemy())
			TaskFail(FAIL_NO_ENEMY);
		else
		{
			m_vSavePosition = GetEnemy()->GetAbsOrigin();
			TaskComplete();
		}
		break;
	case TASK_MARK_COMMAND_GOAL_POS:
		m_CommandMoveMonitor.SetMark(this, 48.0f);
		TaskComplete();
		break;
	case TASK_CLEAR_COMMAND_GOAL:
		m_vecCommandGoal = AI_InvalidCommandGoal();
		TaskComplete();
		break;
	case TASK_SET_ACTIVITY:
		// Left open on purpose: RunTask completes it when the playing sequence has become the
		// ideal one.
		if (argument != ACT_RESET)
			SetIdealActivity(argument);
		else
			m_Activity = ACT_RESET;
		break;
	case TASK_SET_SCHEDULE:
		// After a successful switch the current schedule is the new one, so this task is not
		// completed.
		if (!SetSchedule(argument))
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
		break;
	case TASK_SET_FAIL_SCHEDULE:
		m_failSchedule = argument;
		TaskComplete();
		break;
	case TASK_CLEAR_FAIL_SCHEDULE:
		m_failSchedule = 0;
		TaskComplete();
		break;
	case TASK_SET_TOLERANCE_DISTANCE:
		m_pNavigator->SetGoalTolerance(static_cast<float>(argument));
		TaskComplete();
		break;
	case TASK_SET_ROUTE_SEARCH_TIME:
		m_pNavigator->SetRouteSearchTime(argument);
		TaskComplete();
		break;
	case TASK_REMEMBER:
		Remember(argument);
		TaskComplete();
		break;
	case TASK_FORGET:
		Forget(argument);
		TaskComplete();
		break;
	case TASK_SOUND_ANGRY:
		DevMsg(2, "SOUND\n");
		TaskComplete();
		break;
	case TASK_SOUND_IDLE:
		IdleSound();
		TaskComplete();
		break;
	case TASK_SOUND_WAKE:
		AlertSound();
		TaskComplete();
		break;
	case TASK_SOUND_PAIN:
		PainSound(nullptr);
		TaskComplete();
		break;
	case TASK_SOUND_DIE:
		DeathSound(nullptr);
		TaskComplete();
		break;
	case TASK_SPEAK_SENTENCE:
		SpeakSentence(argument);
		TaskComplete();
		break;
	case TASK_GATHER_CONDITIONS:
		GatherConditions();
		TaskComplete();
		break;
	case TASK_IGNORE_OLD_ENEMIES:
		// The cut-off must be set before the comparison that reads it. An enemy last seen at this
		// very moment passes and is kept; one seen earlier gives way to the best enemy or to none.
		// The state changes to combat only when there is a replacement.
		m_flAcceptableTimeSeenEnemy = Now();
		if (GetEnemy() && GetEnemyLastTimeSeen() < m_flAcceptableTimeSeenEnemy)
		{
			if (CBaseEntity* enemy = BestEnemy())
			{
				SetEnemy(enemy);
				SetState(NPC_STATE_COMBAT);
			}
			else
			{
				SetEnemy(nullptr);
				ClearAttackConditions();
			}
		}
		TaskComplete();
		break;
	case TASK_USE_SMALL_HULL:
		SetHullSizeSmall();
		TaskComplete();
		break;
	case TASK_ADD_HEALTH:
		TakeHealth(static_cast<float>(argument), 0);
		TaskComplete();
		break;
	case TASK_FREEZE:
		// RunTask does nothing for this task, so it ends only when something outside it changes
		// the schedule.
		SetPlaybackRate(0.0f);
		break;
	case TASK_WEAPON_FIND:
		if (CBaseCombatWeapon* weapon = Weapon_FindUsable(Vector(1000, 1000, 1000)))
		{
			SetTarget(weapon);
			TaskComplete();
		}
		else
			TaskFail(FAIL_ITEM_NO_FIND);
		break;
	case TASK_WEAPON_CREATE:
		// Makes a new weapon of the target's class for an unarmed NPC. The target is cleared and
		// the task completes whether or not a weapon came of it.
		if (!GetActiveWeapon())
			if (auto* target = dynamic_cast<CBaseCombatWeapon*>(GetTarget()))
				if (auto* weapon = dynamic_cast<CBaseCombatWeapon*>(Weapon_Create(target->GetClassname())))
					Weapon_Equip(weapon);
		SetTarget(nullptr);
		TaskComplete();
		break;
	case TASK_WEAPON_PICKUP:
		if (GetActiveWeapon())
			Weapon_Drop(GetActiveWeapon());
		// The cast gives null both for a missing target and for one that is not a weapon, so both
		// end in the same failure.
		if (auto* weapon = dynamic_cast<CBaseCombatWeapon*>(GetTarget()))
			SetIdealActivity(Weapon_IsOnGround(weapon) ? ACT_PICKUP_GROUND : ACT_PICKUP_RACK);
		else
			TaskFail("Weapon went away!\n");
		break;
	case TASK_ITEM_PICKUP:
		SetIdealActivity(ACT_PICKUP_GROUND);
		break;

	// Waiting.
	case TASK_WAIT:
	case TASK_WAIT_FACE_ENEMY:
		SetWait(task->flTaskData);
		break;
	case TASK_WAIT_RANDOM:
	case TASK_WAIT_FACE_ENEMY_RANDOM:
		SetWait(0.0f, task->flTaskData);
		break;
	case TASK_WAIT_PVS:
	case TASK_WAIT_INDEFINITE:
		break;
	case TASK_WAIT_FOR_SPEAK_FINISH:
		// Asked at the start as well as on each run, so an NPC with no expresser does not lose a
		// think here.
		if (SpeechFinished(GetExpresser(), task->flTaskData))
			TaskComplete();
		break;
	case TASK_WAIT_UNTIL_NO_DANGER_SOUND:
		if (!HasCondition(COND_HEAR_DANGER))
			TaskComplete();
		break;

	// Facing and turning.
	case TASK_FACE_IDEAL:
		// Starts the turning animation only; the motor turns the body in RunTask, by way of
		// IsFaceIdleTask.
		TurnInPlace();
		break;
	case TASK_FACE_REASONABLE:
		m_pMotor->SetIdealYaw(CalcIdealFacingYaw());
		TurnInPlace();
		break;
	case TASK_FACE_PATH:
		if (!m_pNavigator->IsGoalActive())
		{
			DevWarning(2, "No route to face!\n");
			TaskFail(FAIL_NO_ROUTE);
			break;
		}
		m_pMotor->SetIdealYawToTargetWithNoise(m_pNavigator->GetCurWaypointPos(), 0.0f);
		// The start is more lenient than the run. A waypoint 12 degrees off is good enough and
		// completes at once; at 20 degrees the task goes on and ends when FacingIdeal holds,
		// within 0.006 degrees.
		if (std::fabs(m_pMotor->DeltaIdealYaw()) <= 15.0f)
			TaskComplete();
		else
			TurnInPlace();
		break;
	case TASK_FACE_PLAYER:
		// This is a minimum time: RunTask also wants the player within 10 degrees.
		SetWait(task->flTaskData);
		break;
	case TASK_FACE_ENEMY:
	{
		const Vector lkp = GetEnemyLKP();
		if (FInAimCone(lkp))
		{
			const float yaw = CalcIdealFacingYaw(true);
			// With the enemy already in the cone, a better yaw less than 1 degree away is not
			// worth a turn.
			if (std::fabs(AngleDifference(yaw, m_pMotor->GetIdealYaw())) < 1.0f)
			{
				TaskComplete();
				break;
			}
			m_pMotor->SetIdealYaw(yaw);
		}
		else
		{
			// The order matters: CalcIdealFacingYaw searches around the motor's ideal yaw, so that
			// has to point at the enemy first.
			m_pMotor->SetIdealYawToTargetWithNoise(lkp, 0.0f);
			m_pMotor->SetIdealYaw(CalcIdealFacingYaw(true));
		}
		TurnInPlace();
		break;
	}
	case TASK_FACE_HINTNODE:
		if (CAI_Hint* hint = GetHintNode())
			m_pMotor->SetIdealYaw(hint->Yaw());
		m_pMotor->SetIdealYaw(CalcIdealFacingYaw(true));
		if (FacingIdeal())
			TaskComplete();
		else
			TurnInPlace();
		break;
	case TASK_FACE_TARGET:
		if (!GetTarget())
		{
			TaskFail(FAIL_NO_TARGET);
			break;
		}
		m_pMotor->SetIdealYawToTargetWithNoise(GetTarget()->GetAbsOrigin(), 0.0f);
		TurnInPlace();
		break;
	case TASK_FACE_LASTPOSITION:
	case TASK_FACE_SAVEPOSITION:
		m_pMotor->SetIdealYawToTargetWithNoise(task->iTask == TASK_FACE_LASTPOSITION ? m_vecLastPosition : m_vSavePosition, 0.0f);
		m_pMotor->SetIdealYaw(CalcIdealFacingYaw(true));
		TurnInPlace();
		break;
	case TASK_SET_IDEAL_YAW_TO_CURRENT:
		m_pMotor->SetIdealYaw(AI_AngleMod(GetLocalAngles().y));
		TaskComplete();
		break;
	case TASK_TURN_LEFT:
	case TASK_TURN_RIGHT:
	{
		// Left adds to the yaw and right subtracts. From 350, a left turn of 90 gives 440, which
		// wraps to 80.
		const float current = AI_AngleMod(GetLocalAngles().y);
		const float turn = AI_AngleMod(task->flTaskData);
		m_pMotor->SetIdealYaw(AI_AngleMod(task->iTask == TASK_TURN_LEFT ? current + turn : current - turn));
		TurnInPlace();
		break;
	}
	case TASK_FACE_SCRIPT:
		if (GetTarget())
		{
			m_pMotor->SetIdealYaw(AI_AngleMod(GetTarget()->GetLocalAngles().y));
			// In the custom-move state the ideal yaw is set without a turning animation. The
			// navigator is stopped with or without a target.
			if (m_scriptState != SCRIPT_CUSTOM_MOVE_TO_MARK)
				TurnInPlace();
		}
		m_pNavigator->StopMoving();
		break;

	// Attacks and flinches.
	case TASK_RANGE_ATTACK1:
	case TASK_RANGE_ATTACK2:
	case TASK_MELEE_ATTACK1:
	case TASK_MELEE_ATTACK2:
		m_flLastAttackTime = Now();
		// Marking the activity as reset means that a second attack of the same kind does not find
		// itself already current.
		m_Activity = ACT_RESET;
		SetIdealActivity(AttackActivity(task->iTask));
		break;
	case TASK_RELOAD:
	case TASK_SPECIAL_ATTACK1:
	case TASK_SPECIAL_ATTACK2:
		SetIdealActivity(AttackActivity(task->iTask));
		break;
	case TASK_SMALL_FLINCH:
	case TASK_BIG_FLINCH:
		Remember(bits_MEMORY_FLINCHED);
		SetIdealActivity(GetFlinchActivity(task->iTask == TASK_BIG_FLINCH, false));
		// A full-body flinch holds off the next one for 3 to 5 seconds, against 0.5 to 1 for the
		// gesture in PlayFlinchGesture.
		m_flNextFlinchTime = Now() + EngineRandomFloat(3.0f, 5.0f);
		break;

	// Activities and sequences.
	case TASK_PLAY_SEQUENCE:
	case TASK_PLAY_PRIVATE_SEQUENCE:
	case TASK_PLAY_SEQUENCE_FACE_ENEMY:
	case TASK_PLAY_PRIVATE_SEQUENCE_FACE_ENEMY:
	case TASK_PLAY_SEQUENCE_FACE_TARGET:
		SetIdealActivity(argument);
		break;
	case TASK_PLAY_HINT_ACTIVITY:
		StartHintActivity();
		break;

	// Scripted sequences.
	case TASK_WAIT_FOR_SCRIPT:
	case TASK_PLAY_SCRIPT_POST_IDLE:
	case TASK_ENABLE_SCRIPT:
	case TASK_PUSH_SCRIPT_ARRIVAL_ACTIVITY:
	case TASK_PLAY_SCRIPT:
	case TASK_PLANT_ON_SCRIPT:
		StartScriptTask(task);
		break;
	case TASK_PLAY_SCENE:
		break;

	case TASK_DIE:
		m_pNavigator->StopMoving();
		SetIdealActivity(GetDeathActivity());
		// The first of two steps: the NPC is dying from here on, and RunTask makes it dead when
		// the animation has come to rest.
		SetLifeState(LIFESTATE_DYING);
		break;

	default:
		// The task is reported but left open. RunTask's default reports it too and completes it,
		// so the schedule moves on after one run.
		DevMsg("No StartTask entry for %s\n", TaskName(task->iTask));
		break;
	}
}

void CAI_BaseNPC::StartHintActivity()
{
	CAI_Hint* hint = GetHintNode();
	const char* name = hint && hint->HintActivityName() != STRING_NONE ? STRING(hint->HintActivityName()) : "";
	if (!*name)
	{
		SetIdealActivity(ACT_IDLE);
		return;
	}
	// A name the activity list knows is played as the class sees that hint; any other names a sequence.
	const int activity = ActivityList_IndexForName(name);
	if (activity != -1)
	{
		SetIdealActivity(GetHintActivity(hint->HintType(), activity));
		return;
	}
	const int sequence = LookupSequence(name);
	if (sequence < 0)
	{
		SetIdealActivity(ACT_IDLE);
		return;
	}
	ResetSequence(sequence);
	// The sequence was started by name and belongs to no activity chosen here, so this value takes
	// the place of an ideal activity for it.
	SetIdealActivity(ACT_DO_NOT_DISTURB);
}

void CAI_BaseNPC::StartScriptTask(const ScheduleTask* task)
{
	CAI_ScriptedSequence* cine = GetCine();
	switch (task->iTask)
	{
	case TASK_WAIT_FOR_SCRIPT:
		if (!cine)
		{
			DevMsg("Scripted sequence destroyed while in use\n");
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
		}
		break;
	case TASK_PUSH_SCRIPT_ARRIVAL_ACTIVITY:
	{
		if (!cine)
		{
			DevMsg("Scripted sequence destroyed while in use\n");
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
			break;
		}
		// Both fields are cleared first so that at most one is set afterwards: the activity if the
		// name is one, otherwise the sequence name. The script's main animation is preferred to
		// its post-idle, and with neither name both stay empty.
		m_ScriptArrivalActivity = ACT_INVALID;
		m_strScriptArrivalSequence = STRING_NONE;
		const string_t name = cine->m_iszPlay != STRING_NONE ? cine->m_iszPlay : cine->m_iszPostIdle;
		if (name != STRING_NONE)
		{
			const int activity = GetActivityID(STRING(name));
			if (activity != ACT_INVALID)
				m_ScriptArrivalActivity = activity;
			else
				m_strScriptArrivalSequence = name;
		}
		TaskComplete();
		break;
	}
	case TASK_PLAY_SCRIPT:
		// A sequence that carries its own movement is played with the fly flag and no ground
		// entity. RunTask takes the flag off at the end, unless the script's saved flags say to
		// keep it.
		if (SequenceHasMovement(GetSequence()))
		{
			AddFlag(FL_FLY);
			SetGroundEntity(nullptr);
		}
		if (cine)
			cine->SynchronizeSequence(this);
		m_scriptState = SCRIPT_PLAYING;
		break;
	case TASK_PLAY_SCRIPT_POST_IDLE:
		m_scriptState = SCRIPT_POST_IDLE;
		break;
	case TASK_ENABLE_SCRIPT:
		if (!cine)
			break;
		if (cine->m_iszPreIdle == STRING_NONE)
		{
			const int ideal = GetIdealActivity();
			if (m_scriptState != SCRIPT_CUSTOM_MOVE_TO_MARK &&
				(ideal == ACT_WALK || ideal == ACT_WALK_AIM || ideal == ACT_RUN || ideal == ACT_RUN_AIM))
				m_Activity = ACT_IDLE;
		}
		else
		{
			cine->StartSequence(this, cine->m_iszPreIdle, false);
			// When the pre-idle and the main animation are the same, the NPC is held on the
			// pre-idle at rate 0 until the script begins; TASK_WAIT_FOR_SCRIPT sets the rate back
			// to 1.
			if (cine->m_iszPlay != STRING_NONE && !Q_strcasecmp(STRING(cine->m_iszPreIdle), STRING(cine->m_iszPlay)))
				SetPlaybackRate(0.0f);
		}
		break;
	case TASK_PLANT_ON_SCRIPT:
		if (GetTarget())
			SetAbsOrigin(GetTarget()->GetAbsOrigin());
		TaskComplete();
		break;
	default:
		break;
	}
}

void CAI_BaseNPC::RunTask(const ScheduleTask* task)
{
	QV_PROFILE_BUDGET("CAI_BaseNPC::RunTask", "NPCs");
	if (HandlesMovementTask(task->iTask))
	{
		RunMovementTask(task);
		return;
	}
	CAI_ScriptedSequence* cine = GetCine();
	switch (task->iTask)
	{
	case TASK_WAIT:
	case TASK_WAIT_RANDOM:
		if (IsWaitFinished())
			TaskComplete();
		break;
	case TASK_WAIT_FACE_ENEMY:
	case TASK_WAIT_FACE_ENEMY_RANDOM:
		if (!FInAimCone(GetEnemyLKP()))
			m_pMotor->SetIdealYawToTarget(GetEnemyLKP(), -2.0f);
		if (IsWaitFinished())
			TaskComplete();
		break;
	case TASK_WAIT_PVS:
		// Any one of three things ends the wait: an NPC that always senses, a client in the PVS,
		// or combat with an enemy seen less than 15 seconds ago. An enemy seen 10 seconds ago
		// completes it, one seen 20 seconds ago does not.
		if (ShouldAlwaysSense() || UTIL_FindClientInPVS(edict()) ||
			(m_NPCState == NPC_STATE_COMBAT && GetEnemy() && Now() - GetEnemyLastTimeSeen() < 15.0f))
			TaskComplete();
		break;
	case TASK_WAIT_INDEFINITE:
	case TASK_FREEZE:
		break;
	case TASK_WAIT_FOR_SPEAK_FINISH:
		if (SpeechFinished(GetExpresser(), task->flTaskData))
			TaskComplete();
		break;
	case TASK_WAIT_UNTIL_NO_DANGER_SOUND:
		if (!HasCondition(COND_HEAR_DANGER))
			TaskComplete();
		break;
	case TASK_SET_ACTIVITY:
		if (GetSequence() == m_nIdealSequence)
			TaskComplete();
		break;

	case TASK_FACE_PLAYER:
	{
		// A player is looked up only in a game of one; with more clients the task fails.
		CBaseEntity* player = g_engineGlobals->maxClients <= 1 ? UTIL_PlayerByIndex(1) : nullptr;
		if (!player)
		{
			TaskFail(FAIL_NO_PLAYER);
			break;
		}
		m_pMotor->SetIdealYawToTarget(player->GetAbsOrigin(), -2.0f);
		if (IsWaitFinished() && std::fabs(m_pMotor->DeltaIdealYaw()) < 10.0f)
			TaskComplete();
		break;
	}
	case TASK_FACE_ENEMY:
	{
		const Vector lkp = GetEnemyLKP();
		if (!FInAimCone(lkp))
		{
			m_pMotor->SetIdealYawToTargetWithNoise(lkp, 0.0f);
			m_pMotor->SetIdealYaw(CalcIdealFacingYaw(true));
		}
		else
		{
			const float yaw = CalcIdealFacingYaw(true);
			// The enemy may move, so the yaw is worked out again on each run. Changes of up to 1
			// degree are ignored, which keeps the goal still long enough for the fine test in
			// FacingIdeal to be met.
			if (std::fabs(AngleDifference(yaw, m_pMotor->GetIdealYaw())) > 1.0f)
				m_pMotor->SetIdealYaw(yaw);
		}
		m_pMotor->UpdateYaw();
		if (FacingIdeal())
			TaskComplete();
		break;
	}

	case TASK_RANGE_ATTACK1:
	case TASK_RANGE_ATTACK2:
	case TASK_MELEE_ATTACK1:
	case TASK_MELEE_ATTACK2:
	case TASK_SPECIAL_ATTACK1:
	case TASK_SPECIAL_ATTACK2:
	case TASK_RELOAD:
		RunAttackTask(task->iTask);
		break;
	case TASK_SMALL_FLINCH:
	case TASK_BIG_FLINCH:
	case TASK_ITEM_PICKUP:
		if (IsSequenceFinished())
			TaskComplete();
		break;
	case TASK_PLAY_SEQUENCE:
	case TASK_PLAY_PRIVATE_SEQUENCE:
		AutomaticMovement();
		if (IsSequenceFinished())
			TaskComplete();
		break;
	case TASK_PLAY_SEQUENCE_FACE_ENEMY:
	case TASK_PLAY_PRIVATE_SEQUENCE_FACE_ENEMY:
	case TASK_PLAY_SEQUENCE_FACE_TARGET:
	{
		CBaseEntity* facing = task->iTask == TASK_PLAY_SEQUENCE_FACE_TARGET ? GetTarget() : GetEnemy();
		if (facing)
		{
			Vector flat = facing->GetAbsOrigin();
			flat.z = GetAbsOrigin().z;
			m_pMotor->SetIdealYawToTarget(flat, -2.0f);
		}
		if (IsSequenceFinished())
			TaskComplete();
		break;
	}
	case TASK_PLAY_HINT_ACTIVITY:
	{
		CAI_Hint* hint = GetHintNode();
		if (!hint)
		{
			TaskFail(FAIL_NO_HINT_NODE);
			break;
		}
		// Another NPC's hold on the hint is reported but does not stop the animation; a hint that
		// is gone altogether fails the task.
		if (hint->User() && hint->User() != this)
			DevMsg("Hint node (%s) being used by non-owner!\n", hint->GetDebugName());
		if (IsSequenceFinished())
			TaskComplete();
		break;
	}
	case TASK_WEAPON_PICKUP:
		if (IsSequenceFinished())
		{
			auto* weapon = dynamic_cast<CBaseCombatWeapon*>(GetTarget());
			if (weapon && weapon->GetOwner())
				TaskFail(FAIL_WEAPON_OWNED);
			else
				TaskComplete();
		}
		break;

	case TASK_WAIT_FOR_SCRIPT:
		// A script that vanishes during the wait completes the task, while one already missing at
		// the start fails it in StartScriptTask.
		if (!cine)
		{
			DevMsg("Cine died!\n");
			TaskComplete();
			break;
		}
		if (!cine->IsWaitingForBegin() && cine->IsTimeToStart())
		{
			TaskComplete();
			cine->FireOnBeginSequence();
			cine->StartSequence(this, cine->m_iszPlay, true);
			// The script is asked for again rather than taken from the local pointer, because
			// firing its outputs or starting its sequence may have released the NPC. In that case
			// the rest of the schedule has no script to follow.
			if (!GetCine())
				ClearSchedule();
			SetPlaybackRate(1.0f);
		}
		break;
	case TASK_PLAY_SCRIPT:
		AutomaticMovement();
		if (IsSequenceFinished())
		{
			// Tested before SequenceDone, while GetSequence still names the sequence the script
			// has just played.
			if ((!cine || !(cine->m_savedFlags & SCRIPT_FLAG_KEEP_MOVING_ANIMATION)) &&
				SequenceHasMovement(GetSequence()))
				RemoveFlag(FL_FLY);
			if (cine)
				cine->SequenceDone(this);
			TaskComplete();
		}
		break;
	case TASK_PLAY_SCRIPT_POST_IDLE:
		if (!cine)
		{
			DevMsg("Scripted sequence destroyed while in use\n");
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
			break;
		}
		// A follow-up script cuts the idle short. The task is not completed here; leaving the
		// post-idle is up to PostIdleDone.
		if (IsSequenceFinished() || cine->m_hNextCine.Get())
			cine->PostIdleDone(this);
		break;
	case TASK_ENABLE_SCRIPT:
		if (!cine)
		{
			DevMsg("Scripted sequence destroyed while in use\n");
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
			break;
		}
		if (!cine->IsWaitingForBegin())
		{
			cine->DelayStart(false);
			TaskComplete();
		}
		break;
	case TASK_PLAY_SCENE:
		// With the scene over, the whole schedule is dropped. A goal set by the scene completes
		// this task instead, so the tasks after it can walk the route.
		if (!IsPlayingScene())
			ClearSchedule();
		else if (m_pNavigator->IsGoalSet())
			TaskComplete();
		break;

	case TASK_DIE:
		// A sequence that does not loop comes to rest at the animation's last cycle, 0.999, never
		// at 1.0: waiting for 1.0 would leave the body dying, solid and thinking for ever.
		if (IsSequenceFinished() && GetCycle() >= kLastCycle)
		{
			SetLifeState(LIFESTATE_DEAD);
			SetThink(nullptr);
			SetNextThink(-1.0f);
			CleanupOnDeath(nullptr, true);
			if (GetStudioHeader())
			{
				Vector mins = CollisionProp()->OBBMins();
				Vector maxs = CollisionProp()->OBBMaxs();
				// Flattens the box to one unit above its base and keeps its width: a box from 0 to
				// 72 becomes 0 to 1. Without a model there is no box to flatten, and a small flat
				// one is used.
				maxs.z = mins.z + 1.0f;
				SetCollisionBounds(mins, maxs);
			}
			else
			{
				SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 1));
			}
		}
		break;

	default:
		if (IsFaceIdleTask(task->iTask))
		{
			m_pMotor->UpdateYaw();
			if (FacingIdeal())
				TaskComplete();
			break;
		}
		DevMsg("No RunTask entry for %s\n", TaskName(task->iTask));
		// Completing an unknown task keeps the schedule from waiting on it for ever.
		TaskComplete();
		break;
	}
}
