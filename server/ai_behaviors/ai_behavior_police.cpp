/*
 * Drives an officer who guards a post and reacts in steps when a target comes too close to it.
 * GatherConditions turns the goal entity's distance and knock-out tests into a harass and a
 * suppress condition, and SelectSchedule maps these to warnings, an attack, a return to the post
 * or idling. The schedules run the tasks below, whose announcement speaks the line and starts the
 * pause before the next warning. The warning count, the hostile flag and the aggressive deadline
 * are shared by all these steps and are saved with the game.
 */
#include "server/ai_behaviors/ai_behavior_police.h"

#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai_behaviors/ai_goal_police.h"
#include "server/ai_behaviors/speech/ai_sentence.h"
#include "server/ai_behaviors/manhattan_distance.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/soundent.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/npc/npc_metropolice.h"
#include "shared/animation/activities.h"

namespace
{
// How long the officer stays aggressive after each provocation.
constexpr float AGGRESSIVE_SPAN = 4.0f;
// Solid, opaque and window: what hides the target from the officer.
constexpr unsigned int SIGHT_MASK = 0x4081;

// The id space maps this behavior's own schedule, task and condition numbers to global ones. The
// schedule texts below refer to entries by name, so a new task or condition needs its enum value
// and a line in these tables before a text can use it.
CAI_ClassScheduleIdSpace g_policeSpace;
// The number after a task name reaches StartTask as flTaskData: 64 is how far from the target the
// officer stops when harassing, and 16 is the tolerance for reaching the post. Most texts list the
// suppress condition as an interrupt, so a target that steps too close cuts them short and forces
// a new selection.
CAI_ClassSchedules g_policeSchedules(
	"CAI_PolicingBehavior", &g_policeSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
	{{"SCHED_POLICE_RETURN_FROM_HARASS", CAI_PolicingBehavior::SCHED_POLICE_RETURN_FROM_HARASS},
	 {"SCHED_POLICE_WARN_TARGET", CAI_PolicingBehavior::SCHED_POLICE_WARN_TARGET},
	 {"SCHED_POLICE_HARASS_TARGET", CAI_PolicingBehavior::SCHED_POLICE_HARASS_TARGET},
	 {"SCHED_POLICE_SUPPRESS_TARGET", CAI_PolicingBehavior::SCHED_POLICE_SUPPRESS_TARGET},
	 {"SCHED_POLICE_FACE_ALONG_GOAL", CAI_PolicingBehavior::SCHED_POLICE_FACE_ALONG_GOAL},
	 {"SCHED_POLICE_TRACK_TARGET", CAI_PolicingBehavior::SCHED_POLICE_TRACK_TARGET}},
	{{"TASK_POLICE_GET_PATH_TO_HARASS_GOAL", CAI_PolicingBehavior::TASK_POLICE_GET_PATH_TO_HARASS_GOAL},
	 {"TASK_POLICE_GET_PATH_TO_POLICE_GOAL", CAI_PolicingBehavior::TASK_POLICE_GET_PATH_TO_POLICE_GOAL},
	 {"TASK_POLICE_FACE_ALONG_GOAL", CAI_PolicingBehavior::TASK_POLICE_FACE_ALONG_GOAL},
	 {"TASK_POLICE_ANNOUNCE_HARASS", CAI_PolicingBehavior::TASK_POLICE_ANNOUNCE_HARASS}},
	{{"COND_POLICE_TARGET_TOO_CLOSE_HARASS", CAI_PolicingBehavior::COND_POLICE_TARGET_TOO_CLOSE_HARASS},
	 {"COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS", CAI_PolicingBehavior::COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS}},
	{
		"Schedule SCHED_POLICE_WARN_TARGET Tasks TASK_STOP_MOVING 0 TASK_FACE_TARGET 0 TASK_POLICE_ANNOUNCE_HARASS 0 "
		"TASK_PLAY_SEQUENCE ACTIVITY:ACT_POLICE_HARASS1 Interrupts COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS",
		"Schedule SCHED_POLICE_HARASS_TARGET Tasks TASK_STOP_MOVING 0 TASK_FACE_TARGET 0 "
		"TASK_POLICE_GET_PATH_TO_HARASS_GOAL 64 TASK_WAIT_FOR_MOVEMENT 0 TASK_POLICE_ANNOUNCE_HARASS 0 "
		"TASK_PLAY_SEQUENCE ACTIVITY:ACT_POLICE_HARASS1 Interrupts COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS",
		"Schedule SCHED_POLICE_SUPPRESS_TARGET Tasks TASK_STOP_MOVING 0 TASK_FACE_TARGET 0 "
		"TASK_POLICE_ANNOUNCE_HARASS 0 TASK_PLAY_SEQUENCE ACTIVITY:ACT_POLICE_HARASS1 Interrupts",
		"Schedule SCHED_POLICE_RETURN_FROM_HARASS Tasks TASK_STOP_MOVING 0 TASK_POLICE_GET_PATH_TO_POLICE_GOAL 16 "
		"TASK_WALK_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 TASK_STOP_MOVING 0 "
		"Interrupts COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS",
		"Schedule SCHED_POLICE_TRACK_TARGET Tasks TASK_FACE_TARGET 0 Interrupts COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS",
		"Schedule SCHED_POLICE_FACE_ALONG_GOAL Tasks TASK_WAIT_RANDOM 2 TASK_POLICE_FACE_ALONG_GOAL 0 "
		"Interrupts COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS",
	});

bool HoldsPost(const CAI_PoliceGoal* goal)
{
	return (goal->m_spawnflags & CAI_PoliceGoal::SF_POLICE_GOAL_DO_NOT_LEAVE_POST) != 0;
}

// For an NPC that is not a metropolice officer the cast gives null and the answer is false, so the
// behavior also runs without a baton.
bool IsStunStickOn(CAI_BaseNPC* npc)
{
	CNPC_MetroPolice* officer = CNPC_MetroPolice::FromEntity(npc);
	return officer && officer->IsStunStickOn();
}
} // namespace

// The deadlines are absolute times compared with Now(), hence FIELD_TIME and not a plain float
// type.
DATA_BEGIN(CAI_PolicingBehavior)
DATA_FIELD(m_bEnabled, FIELD_BOOLEAN)
DATA_FIELD(m_bStartPolicing, FIELD_BOOLEAN)
DATA_FIELD(m_flNextHarassTime, FIELD_TIME)
DATA_FIELD(m_flAggressiveTime, FIELD_TIME)
DATA_FIELD(m_nNumWarnings, FIELD_INTEGER)
DATA_FIELD(m_bTargetIsHostile, FIELD_BOOLEAN)
DATA_FIELD(m_flTargetHostileTime, FIELD_TIME)
DATA_FIELD(m_hPoliceGoal, FIELD_EHANDLE)
DATA_END()

bool CAI_PolicingBehavior::LoadClassSchedules() { return g_policeSchedules.Load(); }
bool CAI_PolicingBehavior::AreClassSchedulesLoaded() { return g_policeSchedules.AreLoaded(); }

// The first behavior to be constructed makes sure that the shared schedules are loaded, before any
// of them can be selected.
CAI_PolicingBehavior::CAI_PolicingBehavior() { g_policeSchedules.EnsureBehaviorLoaded(&LoadClassSchedules); }


CAI_ClassScheduleIdSpace* CAI_PolicingBehavior::GetClassScheduleIdSpace()
{
	return &g_policeSpace;
}

// The argument is the count after SelectHarassSchedule has raised it, so the first warning asks
// for 1. Counts 1 to 3 have a fixed line, and 4, where the count stays, picks A or B at random.
// Any other count gives null, and the announcing task then says nothing.
const char* CAI_PolicingBehavior::WarningSentence(int warnings)
{
	switch (warnings)
	{
	case 1:
		return "METROPOLICE_MOVE_ALONG_A";
	case 2:
		return "METROPOLICE_MOVE_ALONG_B";
	case 3:
		return "METROPOLICE_MOVE_ALONG_C";
	case 4:
		return EngineRandomInt(0, 1) ? "METROPOLICE_MOVE_ALONG_B" : "METROPOLICE_MOVE_ALONG_A";
	default:
		return nullptr;
	}
}

// The running schedule is dropped so that the officer selects anew under this goal at once and
// does not first finish what he was doing. GetOuter is tested because the behavior may not yet
// belong to an NPC.
void CAI_PolicingBehavior::Enable(CAI_PoliceGoal* goal)
{
	m_hPoliceGoal = goal;
	m_bEnabled = true;
	m_bStartPolicing = true;
	if (GetOuter())
		GetOuter()->ClearSchedule();
}

// Either source is enough: a deadline that has not passed, or the flag that TurnOnTarget sets and
// a calm SelectSchedule clears.
bool CAI_PolicingBehavior::TargetIsHostile() { return m_flTargetHostileTime >= Now() || m_bTargetIsHostile; }

bool CAI_PolicingBehavior::ShouldKnockOutTarget(CBaseEntity* target)
{
	CAI_PoliceGoal* goal = m_hPoliceGoal.Get();
	if (!goal || !target)
		return false;
	const bool visible = GetOuter()->FVisible(target, SIGHT_MASK);
	return goal->ShouldKnockOutTarget(target->WorldSpaceCenter(), visible);
}

void CAI_PolicingBehavior::KnockOutTarget(CBaseEntity* target)
{
	if (CAI_PoliceGoal* goal = m_hPoliceGoal.Get())
		goal->KnockOut(target);
}

CBaseEntity* CAI_PolicingBehavior::GetGoalTarget()
{
	CAI_PoliceGoal* goal = m_hPoliceGoal.Get();
	return goal ? goal->GetTarget() : nullptr;
}

// The post counts as a cylinder of radius 16 reaching 64 units up and down. An offset of (10, 10)
// gives 200 against 256 and is still at the post, while (12, 12) gives 288 and is away. The height
// is checked apart so that a small step or slope does not count as leaving.
bool CAI_PolicingBehavior::IsAwayFromPoliceGoal()
{
	CAI_PoliceGoal* goal = m_hPoliceGoal.Get();
	if (!goal)
		return false;
	const Vector d = GetOuter()->GetAbsOrigin() - goal->GetAbsOrigin();
	return std::fabs(d.z) > 64.0f || d.x * d.x + d.y * d.y > 16.0f * 16.0f;
}

// The select methods use the goal without testing it again in every place, so they rely on this
// check having passed.
bool CAI_PolicingBehavior::CanSelectSchedule() { return m_bEnabled && m_hPoliceGoal.Get() && GetGoalTarget(); }

void CAI_PolicingBehavior::GatherConditions()
{
	// The base class gathers first, and the two conditions of this behavior are then rebuilt from
	// nothing on each pass.
	BaseClass::GatherConditions();
	CAI_PoliceGoal* goal = m_hPoliceGoal.Get();
	if (!goal)
	{
		m_hPoliceGoal = nullptr;
		m_bEnabled = false;
		return;
	}
	ClearCondition(COND_POLICE_TARGET_TOO_CLOSE_HARASS);
	ClearCondition(COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS);
	CBaseEntity* target = goal->GetTarget();
	if (!target)
	{
		DevMsg("ai_goal_police with NULL target entity!\n");
		return;
	}
	// A target due to be knocked out raises the suppress condition even when the proximity test
	// below does not, so both cases lead to the same response.
	if (ShouldKnockOutTarget(target))
		SetCondition(COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS);
	bool harass = false;
	bool suppress = false;
	goal->TargetProximity(target->WorldSpaceCenter(), &harass, &suppress);
	if (harass)
		SetCondition(COND_POLICE_TARGET_TOO_CLOSE_HARASS);
	if (suppress)
		SetCondition(COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS);
	// Calming down happens only in selection: a chase would otherwise run on and keep the officer hostile.
	if (m_bTargetIsHostile && m_flAggressiveTime < Now() && IsCurSchedule(SCHED_CHASE_ENEMY))
		GetOuter()->ClearSchedule();
}

void CAI_PolicingBehavior::AddCustomInterruptConditions()
{
	// The two stand schedules belong to the base NPC, so their own interrupts do not know the
	// police conditions. Without these additions an idle officer would not react until the stand
	// ended.
	if (!IsCurSchedule(SCHED_IDLE_STAND) && !IsCurSchedule(SCHED_ALERT_STAND))
		return;
	CAI_ClassScheduleIdSpace* space = GetClassScheduleIdSpace();
	// During the pause SelectHarassSchedule returns SCHED_NONE. Interrupting for harassment then
	// would only break off the stand and choose it again, over and over, while the target lingers.
	if (m_flNextHarassTime < Now())
		GetOuter()->SetCustomInterruptCondition(space->ConditionLocalToGlobal(COND_POLICE_TARGET_TOO_CLOSE_HARASS));
	GetOuter()->SetCustomInterruptCondition(space->ConditionLocalToGlobal(COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS));
}

// Besides the baton this always resets the NPC's target to the goal's target, also when the baton
// is put away.
void CAI_PolicingBehavior::SetBatonState(bool on)
{
	if (CNPC_MetroPolice* officer = CNPC_MetroPolice::FromEntity(GetOuter()))
		officer->RequestBatonState(on);
	GetOuter()->SetTarget(GetGoalTarget());
}

// The enemy, the combat state and the remembered position are set together, so that the chase and
// facing schedules chosen afterwards have an enemy and a place to work with.
void CAI_PolicingBehavior::TurnOnTarget(CBaseEntity* target)
{
	CAI_BaseNPC* npc = GetOuter();
	m_bTargetIsHostile = true;
	npc->SetEnemy(target);
	npc->SetState(NPC_STATE_COMBAT);
	npc->UpdateEnemyMemory(target, target->GetAbsOrigin());
	SetBatonState(true);
}

// The order is the priority: an available melee hit while aggressive, then suppression, then
// harassment, then calming down and going back to the post. Each step is reached only if the ones
// above gave no schedule.
int CAI_PolicingBehavior::SelectSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	if (!GetGoalTarget())
	{
		DevMsg("ai_goal_police with NULL target entity!\n");
		m_hPoliceGoal = nullptr;
		m_bEnabled = false;
		return SCHED_NONE;
	}
	if (m_flAggressiveTime >= Now() && npc->HasCondition(COND_CAN_MELEE_ATTACK1))
		return SCHED_MELEE_ATTACK1;
	if (HasCondition(COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS))
		return SelectSuppressSchedule();
	if (HasCondition(COND_POLICE_TARGET_TOO_CLOSE_HARASS))
	{
		const int harass = SelectHarassSchedule();
		// SCHED_NONE here means that the next warning is not due yet. The harass step has just
		// pushed the aggressive deadline 4 seconds ahead, so the calming block below is skipped
		// and the officer stays alert while he waits.
		if (harass != SCHED_NONE)
			return harass;
	}
	// Calm returns only after 4 seconds without a provocation. The warning count is left alone, so
	// an officer who had reached 4 turns hostile at the next harassment with no fresh warnings.
	if (m_flAggressiveTime < Now())
	{
		if (npc->GetEnemy())
		{
			npc->SetEnemy(nullptr);
			npc->SetState(NPC_STATE_ALERT);
			npc->GetEnemies()->Refresh();
		}
		SetBatonState(false);
		m_bTargetIsHostile = false;
	}
	if (IsAwayFromPoliceGoal())
		return SCHED_POLICE_RETURN_FROM_HARASS;
	if (IsStunStickOn(npc))
		return SCHED_POLICE_TRACK_TARGET;
	// AngleDifference handles the wrap at 360 degrees: 350 against 5 is 15 apart, not 345, and
	// since the test is strictly greater he stays idle.
	const float turn = std::fabs(AngleDifference(m_hPoliceGoal->GetAbsAngles().y, npc->GetAbsAngles().y));
	return turn > 15.0f ? static_cast<int>(SCHED_POLICE_FACE_ALONG_GOAL) : static_cast<int>(SCHED_IDLE_STAND);
}

// The count rises by one with each due warning. The first two only warn, the third draws the baton
// and walks up to the target, and the fourth turns him hostile. From then on he chases, or keeps
// warning if he must hold his post.
int CAI_PolicingBehavior::SelectHarassSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	CAI_PoliceGoal* goal = m_hPoliceGoal.Get();
	CBaseEntity* target = goal->GetTarget();
	// Set before any early return, so a target that stays in range keeps the officer aggressive
	// even while he walks back or waits out the pause.
	m_flAggressiveTime = Now() + AGGRESSIVE_SPAN;
	// The third warning leads him off his post, so he has to return before he warns again, and the
	// count does not rise on the way.
	if (IsAwayFromPoliceGoal())
		return SCHED_POLICE_RETURN_FROM_HARASS;
	npc->AddLookTargetEntity(target, 0.5f, 5.0f);
	if (Now() < m_flNextHarassTime)
		return SCHED_NONE;

	npc->SetTarget(target);
	if (m_nNumWarnings == 0)
		goal->FireWarningOutput(1);
	else if (m_nNumWarnings == 1)
		goal->FireWarningOutput(2);
	// The count stops at 4, the highest value for which WarningSentence has a line.
	if (m_nNumWarnings < 4)
		++m_nNumWarnings;

	const bool holdPost = HoldsPost(goal);
	if (m_nNumWarnings == 4)
	{
		// The outputs for warnings 1 to 3 fire as the count reaches them, but the fourth fires
		// here, when the officer turns on the target. It can fire again after he has calmed down,
		// because the count is still 4 then.
		if (!m_bTargetIsHostile)
		{
			TurnOnTarget(target);
			goal->FireWarningOutput(4);
			return SCHED_COMBAT_FACE;
		}
		if (!holdPost)
			return SCHED_CHASE_ENEMY;
	}
	if (m_nNumWarnings == 3)
	{
		goal->FireWarningOutput(3);
		npc->SetTarget(target);
		SetBatonState(true);
		if (!holdPost)
			return SCHED_POLICE_HARASS_TARGET;
	}
	return SCHED_POLICE_WARN_TARGET;
}

// Coming this close skips the remaining warnings: the count jumps straight to 4 and the target
// becomes an enemy, but no warning output fires on this path.
int CAI_PolicingBehavior::SelectSuppressSchedule()
{
	CAI_PoliceGoal* goal = m_hPoliceGoal.Get();
	m_flAggressiveTime = Now() + AGGRESSIVE_SPAN;
	if (!m_bTargetIsHostile)
	{
		TurnOnTarget(goal->GetTarget());
		m_nNumWarnings = 4;
		return SCHED_COMBAT_FACE;
	}
	// An officer who holds his post chases only if he is already away from it. At the post he
	// warns when the pause is over and otherwise just faces the target.
	if (!HoldsPost(goal) || IsAwayFromPoliceGoal())
		return SCHED_CHASE_ENEMY;
	return m_flNextHarassTime < Now() ? static_cast<int>(SCHED_POLICE_WARN_TARGET) : static_cast<int>(SCHED_COMBAT_FACE);
}

int CAI_PolicingBehavior::SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode)
{
	// A chase that finds no way to the target would probably fail again if it were simply retried,
	// so he goes home if he has left the post and otherwise warns from where he stands.
	if (failedSchedule == SCHED_CHASE_ENEMY)
		return IsAwayFromPoliceGoal() ? SCHED_POLICE_RETURN_FROM_HARASS : SCHED_POLICE_WARN_TARGET;
	return BaseClass::SelectFailSchedule(failedSchedule, failedTask, taskFailCode);
}

// This catches a chase whichever code asked for it, the base class included, so an officer told to
// hold his post does not run off it. Once he is away the chase goes through unchanged.
int CAI_PolicingBehavior::TranslateSchedule(int scheduleType)
{
	CAI_PoliceGoal* goal = m_hPoliceGoal.Get();
	if (scheduleType == SCHED_CHASE_ENEMY && goal &&
		HoldsPost(goal) && !IsAwayFromPoliceGoal())
		scheduleType = SCHED_COMBAT_FACE;
	return BaseClass::TranslateSchedule(scheduleType);
}

// The schedule texts name only the first harass activity. The count decides what is played: the
// milder first warning keeps it, and every other count swaps in the second.
int CAI_PolicingBehavior::NPC_TranslateActivity(int activity)
{
	if (activity == ACT_POLICE_HARASS1)
		return m_nNumWarnings == 1 ? ACT_POLICE_HARASS1 : ACT_POLICE_HARASS2;
	return BaseClass::NPC_TranslateActivity(activity);
}

void CAI_PolicingBehavior::StartTask(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	CAI_PoliceGoal* goal = m_hPoliceGoal.Get();
	switch (task->iTask)
	{
	case TASK_POLICE_GET_PATH_TO_HARASS_GOAL:
	{
		CBaseEntity* target = goal ? goal->GetTarget() : nullptr;
		if (!target)
		{
			npc->TaskFail(FAIL_NO_TARGET);
			return;
		}
		// The direction runs from centre to centre, and NormalizeVector returns the length while
		// scaling dir to 1. With a target 200 units off and 64 as task data the point lies 136
		// units ahead; closer than 64 there is nothing to walk and the task is already done.
		Vector dir = target->WorldSpaceCenter() - npc->WorldSpaceCenter();
		const float dist = NormalizeVector(dir);
		if (dist < task->flTaskData)
		{
			npc->TaskComplete();
			return;
		}
		const Vector origin = npc->GetAbsOrigin();
		Vector harassPoint = origin + dir * (dist - task->flTaskData);
		// Where the ray from the officer towards the target leaves the policed zone, if that stays nearer the post.
		const Vector toStart = origin - goal->GetAbsOrigin();
		const float b = DotProduct(toStart, dir);
		const float c = DotProduct(toStart, toStart) - goal->GetRadius() * goal->GetRadius();
		const float disc = b * b - c;
		if (disc >= 0.0f)
		{
			const float t = -b + std::sqrt(disc);
			const Vector edge = goal->GetAbsOrigin() + dir * t;
			if (UTIL_ManhattanDistance2D(edge, goal->GetAbsOrigin()) <
				UTIL_ManhattanDistance2D(harassPoint, goal->GetAbsOrigin()))
				harassPoint = edge;
		}
		AI_NavGoal_t navGoal(GOALTYPE_LOCATION, harassPoint, -1, -1.0f, static_cast<int>(task->flTaskData));
		if (!npc->GetNavigator()->SetGoal(navGoal))
		{
			npc->TaskFail(FAIL_NO_ROUTE);
			return;
		}
		// The harass schedule has no walk task of its own, unlike the one for returning, so the
		// gait has to be set here.
		npc->GetNavigator()->SetMovementActivity(ACT_WALK_ANGRY);
		npc->GetNavigator()->SetArrivalDirection(target);
		npc->TaskComplete();
		return;
	}
	case TASK_POLICE_GET_PATH_TO_POLICE_GOAL:
	{
		if (!goal)
		{
			npc->TaskFail(FAIL_NO_TARGET);
			return;
		}
		AI_NavGoal_t navGoal(GOALTYPE_LOCATION, goal->GetAbsOrigin(), -1, -1.0f, static_cast<int>(task->flTaskData));
		if (!npc->GetNavigator()->SetGoal(navGoal))
		{
			npc->TaskFail(FAIL_NO_ROUTE);
			return;
		}
		Vector along;
		AnglesToForward(goal->GetAbsAngles(), along);
		// He arrives facing the way the goal points, which often spares him a separate turn at the
		// post.
		npc->GetNavigator()->SetArrivalDirection(along);
		npc->TaskComplete();
		return;
	}
	case TASK_POLICE_FACE_ALONG_GOAL:
		if (goal)
		{
			// This only starts the turn. RunTask completes the task once the officer faces the
			// ideal yaw.
			npc->GetMotor()->SetIdealYaw(goal->GetAbsAngles().y);
			npc->TurnInPlace();
		}
		return;
	case TASK_POLICE_ANNOUNCE_HARASS:
		if (const char* sentence = WarningSentence(m_nNumWarnings))
		{
			if (m_pSentences)
				m_pSentences->Speak(sentence);
		}
		// The pause starts when the warning is announced, not when it is selected, so a schedule
		// cut short before this task leaves the next warning due at once. It is set even if no
		// line was spoken.
		m_flNextHarassTime = Now() + static_cast<float>(EngineRandomInt(4, 6));
		CSoundEnt::InsertSound(SOUND_MOVE_AWAY, npc->GetAbsOrigin(), 256, 2.0f, npc);
		npc->TaskComplete();
		return;
	default:
		BaseClass::StartTask(task);
		return;
	}
}

void CAI_PolicingBehavior::RunTask(const ScheduleTask* task)
{
	if (task->iTask != TASK_POLICE_FACE_ALONG_GOAL)
	{
		BaseClass::RunTask(task);
		return;
	}
	CAI_BaseNPC* npc = GetOuter();
	// The yaw moves a little on each run, so the task stays active over several thinks until
	// FacingIdeal agrees.
	npc->GetMotor()->UpdateYaw(-1.0f);
	if (npc->FacingIdeal())
		npc->TaskComplete();
}
