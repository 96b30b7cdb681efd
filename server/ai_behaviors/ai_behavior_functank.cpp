/*
 * Runs an NPC through manning a mounted gun by turning the gun handle, the mounted flag and the
 * dismount condition into schedules. SelectSchedule sends an unmounted NPC to the man point, and
 * once TASK_FACE_FUNCTANK has set the mounted flag it picks firing or scanning by whether there is
 * an enemy. While mounted, BestEnemy, SetAim and NPC_TranslateActivity answer for the gun instead
 * of the base class. Dismount releases the gun, clears the handle through SetFuncTank and starts
 * the busy period. Damage from an unreachable player only raises the condition, which interrupts
 * the gun schedules so that the next selection gets off.
 */
#include "server/ai_behaviors/ai_behavior_functank.h"

#include <cmath>
#include <cstdint>

#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/relationships.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/weapons/func_tank.h"
#include "shared/animation/activities.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
CAI_ClassScheduleIdSpace g_funcTankSpace;
// The 1000 given to TASK_SPEAK_SENTENCE is FUNCTANK_SENTENCE_MOVE_TO_MOUNT written as a number, so
// the two must change together. The move, fire and scan schedules all list COND_FUNCTANK_DISMOUNT
// as an interrupt; without it a gunner told to leave would finish the schedule first. The failure
// schedule has no interrupts.
CAI_ClassSchedules g_funcTankSchedules(
	"CAI_FuncTankBehavior", &g_funcTankSpace, &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect(),
	{{"SCHED_FAIL_MOVE_TO_FUNCTANK", CAI_FuncTankBehavior::SCHED_FAIL_MOVE_TO_FUNCTANK},
	 {"SCHED_FIRE_FUNCTANK", CAI_FuncTankBehavior::SCHED_FIRE_FUNCTANK},
	 {"SCHED_MOVE_TO_FUNCTANK", CAI_FuncTankBehavior::SCHED_MOVE_TO_FUNCTANK},
	 {"SCHED_SCAN_WITH_FUNCTANK", CAI_FuncTankBehavior::SCHED_SCAN_WITH_FUNCTANK}},
	{{"TASK_FACE_FUNCTANK", CAI_FuncTankBehavior::TASK_FACE_FUNCTANK},
	 {"TASK_FIRE_FUNCTANK", CAI_FuncTankBehavior::TASK_FIRE_FUNCTANK},
	 {"TASK_FORGET_ABOUT_FUNCTANK", CAI_FuncTankBehavior::TASK_FORGET_ABOUT_FUNCTANK},
	 {"TASK_FUNCTANK_ANNOUNCE_SCAN", CAI_FuncTankBehavior::TASK_FUNCTANK_ANNOUNCE_SCAN},
	 {"TASK_GET_PATH_TO_FUNCTANK", CAI_FuncTankBehavior::TASK_GET_PATH_TO_FUNCTANK},
	 {"TASK_SCAN_LEFT_FUNCTANK", CAI_FuncTankBehavior::TASK_SCAN_LEFT_FUNCTANK},
	 {"TASK_SCAN_RIGHT_FUNCTANK", CAI_FuncTankBehavior::TASK_SCAN_RIGHT_FUNCTANK}},
	{{"COND_FUNCTANK_DISMOUNT", CAI_FuncTankBehavior::COND_FUNCTANK_DISMOUNT}},
	{
		"Schedule SCHED_MOVE_TO_FUNCTANK Tasks TASK_SET_FAIL_SCHEDULE SCHEDULE: SCHED_FAIL_MOVE_TO_FUNCTANK "
		"TASK_GET_PATH_TO_FUNCTANK 0 TASK_SPEAK_SENTENCE 1000 TASK_RUN_PATH 0 TASK_WAIT_FOR_MOVEMENT 0 "
		"TASK_STOP_MOVING 0 TASK_FACE_FUNCTANK 0 Interrupts COND_FUNCTANK_DISMOUNT",
		"Schedule SCHED_FIRE_FUNCTANK Tasks  TASK_ANNOUNCE_ATTACK  1  TASK_FIRE_FUNCTANK  0 Interrupts "
		"COND_NEW_ENEMY COND_ENEMY_DEAD COND_LOST_ENEMY COND_ENEMY_OCCLUDED COND_WEAPON_BLOCKED_BY_FRIEND "
		"COND_WEAPON_SIGHT_OCCLUDED COND_FUNCTANK_DISMOUNT",
		"Schedule SCHED_SCAN_WITH_FUNCTANK Tasks TASK_FUNCTANK_ANNOUNCE_SCAN 0 TASK_STOP_MOVING 0 TASK_WAIT 4 "
		"TASK_SCAN_LEFT_FUNCTANK 0 TASK_WAIT 4 TASK_SCAN_RIGHT_FUNCTANK 0 Interrupts COND_NEW_ENEMY COND_PROVOKED "
		"COND_FUNCTANK_DISMOUNT",
		"Schedule SCHED_FAIL_MOVE_TO_FUNCTANK Tasks TASK_FORGET_ABOUT_FUNCTANK 0 Interrupts",
	});

// How long after a dismount, a failed path or a forgotten gun IsBusy stays true.
constexpr float kBusySeconds = 10.0f;
// Seconds an enemy may stay unseen before it is marked as eluded, which takes it out of
// BestEnemy's choice while mounted.
constexpr float kEludedAfter = 3.0f;
} // namespace

// Returns the first match in the NPC's behavior list; a null NPC gives null, so callers may pass a
// failed lookup straight in.
CAI_FuncTankBehavior* FindFuncTankBehavior(CAI_BaseNPC* npc)
{
	if (!npc)
		return nullptr;
	CAI_BehaviorBase** behaviors = npc->AccessBehaviors();
	for (int i = 0; i < npc->NumBehaviors(); ++i)
		if (auto* functank = dynamic_cast<CAI_FuncTankBehavior*>(behaviors[i]))
			return functank;
	return nullptr;
}

// These are all the class's own data members, so a restored gunner keeps its gun, its mounted
// state and its busy period.
DATA_BEGIN(CAI_FuncTankBehavior)
DATA_FIELD(m_hFuncTank, FIELD_EHANDLE)
DATA_FIELD(m_bMounted, FIELD_BOOLEAN)
DATA_FIELD(m_flBusyTime, FIELD_TIME)
DATA_FIELD(m_bSpottedPlayerOutOfCover, FIELD_BOOLEAN)
DATA_END()

bool CAI_FuncTankBehavior::LoadClassSchedules() { return g_funcTankSchedules.Load(); }
bool CAI_FuncTankBehavior::AreClassSchedulesLoaded() { return g_funcTankSchedules.AreLoaded(); }

CAI_FuncTankBehavior::CAI_FuncTankBehavior() { g_funcTankSchedules.EnsureBehaviorLoaded(&LoadClassSchedules); }

CAI_ClassScheduleIdSpace* CAI_FuncTankBehavior::GetClassScheduleIdSpace()
{
	return &g_funcTankSpace;
}

// Null when the handle is empty, when the gun has been removed, or when the entity is not a
// CFuncTank. The gun can go away between thinks, so the result has to be tested on each use.
CFuncTank* CAI_FuncTankBehavior::GetFuncTank() const { return dynamic_cast<CFuncTank*>(m_hFuncTank.Get()); }

// m_flBusyTime holds the end of the period, not its start: a dismount at 100 stores 110, and the
// NPC is free again at exactly 110.
bool CAI_FuncTankBehavior::IsBusy() const { return Now() < m_flBusyTime; }

bool CAI_FuncTankBehavior::CanSelectSchedule()
{
	CAI_BaseNPC* npc = GetOuter();
	return HasFuncTank() && npc->IsInterruptable() && !npc->HasCondition(COND_RECEIVED_ORDERS);
}

// Acts only when mounted, so an NPC still on its way keeps its assigned gun when another behavior
// takes over.
void CAI_FuncTankBehavior::EndScheduleSelection()
{
	if (m_bMounted)
		Dismount();
}

// Tests for a gun rather than for being mounted, so that a gunner removed on the way also clears
// the gun's route mark.
void CAI_FuncTankBehavior::UpdateOnRemove()
{
	if (HasFuncTank())
		Dismount();
}

void CAI_FuncTankBehavior::OnKilled(const CTakeDamageInfo&)
{
	if (HasFuncTank())
		Dismount();
}

void CAI_FuncTankBehavior::SetFuncTank(CFuncTank* tank)
{
	// Must run before the handle is overwritten, because HasFuncTank reads the old gun. Swapping
	// one gun for another skips this, so the NPC neither becomes busy nor is told to dismount.
	if (HasFuncTank() && !tank)
	{
		m_flBusyTime = Now() + kBusySeconds;
		SetCondition(COND_FUNCTANK_DISMOUNT);
	}
	m_hFuncTank = tank;
	// Drops whatever schedule was running for the previous assignment, so selection starts afresh
	// with the new handle.
	GetOuter()->ClearSchedule();
}

// Works with or without a living gun: the busy time, mounted flag and condition are set in both
// cases, while the sentence and the release need the gun itself.
void CAI_FuncTankBehavior::Dismount()
{
	m_flBusyTime = Now() + kBusySeconds;
	if (CFuncTank* tank = GetFuncTank())
	{
		GetOuter()->SpeakSentence(FUNCTANK_SENTENCE_DISMOUNTING);
		tank->ClearNpcOnRoute();
		// An NPC that never took control, or whose gun is now held by someone else, must not end
		// that other controller's hold.
		if (tank->GetController() == GetOuter())
			tank->EndControl();
		SetFuncTank(nullptr);
	}
	m_bMounted = false;
	SetCondition(COND_FUNCTANK_DISMOUNT);
}

void CAI_FuncTankBehavior::GatherConditions()
{
	BaseClass::GatherConditions();
	CAI_BaseNPC* npc = GetOuter();
	CBaseEntity* enemy = npc->GetEnemy();
	// An enemy last seen at 20 is marked at 23 if it is still out of sight. This happens whether
	// or not the NPC is mounted.
	if (enemy && !npc->HasCondition(COND_SEE_ENEMY) && Now() - npc->GetEnemyLastTimeSeen() >= kEludedAfter)
		npc->GetEnemies()->SetEluded(enemy);
	// A gun that was removed never goes through Dismount, so the flag is brought back in line with
	// the handle here.
	if (!HasFuncTank())
		m_bMounted = false;
}

void CAI_FuncTankBehavior::PrescheduleThink()
{
	BaseClass::PrescheduleThink();
	// Losing sight of the player rearms the flag, so the gun is notified again at the next new
	// sighting.
	if (!GetOuter()->HasCondition(COND_SEE_PLAYER))
		m_bSpottedPlayerOutOfCover = false;
}

int CAI_FuncTankBehavior::SelectSchedule()
{
	CFuncTank* tank = GetFuncTank();
	CAI_BaseNPC* npc = GetOuter();
	// Only a count of exactly zero is empty; a negative count such as -1 keeps the gun in use.
	if (tank && !HasCondition(COND_FUNCTANK_DISMOUNT) && tank->GetAmmoCount() != 0)
	{
		if (!m_bMounted)
			return SCHED_MOVE_TO_FUNCTANK;
		CBaseEntity* enemy = npc->GetEnemy();
		if (!enemy)
			return SCHED_SCAN_WITH_FUNCTANK;
		if (!npc->HasCondition(COND_NEW_ENEMY))
			return SCHED_FIRE_FUNCTANK;
		// Both paths below fire; this one only tells the gun, once per sighting, that its new
		// enemy is a player.
		if (enemy->IsPlayer() && !m_bSpottedPlayerOutOfCover)
		{
			m_bSpottedPlayerOutOfCover = true;
			tank->NoteEnemyIsPlayer();
		}
		return SCHED_FIRE_FUNCTANK;
	}
	if (m_bMounted)
		Dismount();
	return BaseClass::SelectSchedule();
}

void CAI_FuncTankBehavior::StartTask(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	CFuncTank* tank = GetFuncTank();
	switch (task->iTask)
	{
	case TASK_GET_PATH_TO_FUNCTANK:
	{
		if (!tank)
		{
			npc->TaskFail(FAIL_NO_TARGET);
			return;
		}
		Vector manPoint;
		// A gun without a man point gives the NPC nowhere to go.
		if (!tank->FindManPointPosition(&manPoint))
		{
			npc->TaskFail("NO PATH");
			m_flBusyTime = Now() + kBusySeconds;
			return;
		}
		// Passes the gun as the goal's target entity, though the place to reach is the man point
		// and not the gun's origin.
		AI_NavGoal_t goal(GOALTYPE_LOCATION, manPoint, -1, -1.0f, 0, tank);
		if (npc->GetNavigator()->SetGoal(goal))
		{
			// Makes the NPC arrive facing the way the gun points, which leaves less turning for
			// TASK_FACE_FUNCTANK.
			Vector along;
			AnglesToForward(tank->GetAbsAngles(), along);
			npc->GetNavigator()->SetArrivalDirection(along);
			npc->TaskComplete();
		}
		else
		{
			npc->TaskFail("NO PATH");
			m_flBusyTime = Now() + kBusySeconds;
		}
		return;
	}
	case TASK_FACE_FUNCTANK:
	{
		if (!tank)
		{
			npc->TaskFail(FAIL_NO_TARGET);
			return;
		}
		Vector manPoint;
		tank->FindManPointPosition(&manPoint);
		const Vector offset = npc->GetAbsOrigin() - manPoint;
		// The limits are a box tested per axis, with the edge included: an offset of (16, 0, 0)
		// passes and (0, 16.5, 0) fails. Height gets the looser 48. On failure the route is
		// cancelled so the gun does not go on waiting for this NPC.
		if (std::fabs(offset.x) > 16.0f || std::fabs(offset.y) > 16.0f || std::fabs(offset.z) > 48.0f)
		{
			npc->TaskFail("Not correctly on func_tank man point");
			tank->CancelNpcRoute();
			return;
		}
		npc->GetMotor()->SetIdealYawToTargetWithNoise(tank->GetAbsOrigin(), 0.0f);
		npc->TurnInPlace();
		return;
	}
	case TASK_FIRE_FUNCTANK:
		if (!tank)
		{
			npc->TaskFail(FAIL_NO_TARGET);
			return;
		}
		// Caps one firing task at five seconds, after which RunTask completes it and a schedule is
		// chosen again.
		npc->SetWait(5.0f);
		return;
	case TASK_SCAN_LEFT_FUNCTANK:
	case TASK_SCAN_RIGHT_FUNCTANK:
	{
		if (!tank)
		{
			npc->TaskFail(FAIL_NO_TARGET);
			return;
		}
		npc->GetMotor()->SetIdealYawToTargetWithNoise(tank->GetAbsOrigin(), 0.0f);
		const float swing = enginerandom->RandomFloat(0.0f, tank->m_yawRange);
		// Left adds to the center yaw and right subtracts. With a center of 90, a range of 45 and
		// a random swing of 30, left looks along 120 and right along 60, so the point stays within
		// the gun's yaw range.
		const float yaw = tank->m_yawCenterWorld + (task->iTask == TASK_SCAN_LEFT_FUNCTANK ? swing : -swing);
		Vector direction;
		AnglesToForward(QAngle(0.0f, yaw, 0.0f), direction);
		const Vector scanPoint = npc->EyePosition() + direction * 256.0f;
		npc->AddLookTargetPosition(scanPoint, 1.0f, 2.0f, 0.2f);
		// The gun gets the same point the NPC looks at, so the head and the barrel sweep together.
		tank->m_vecNPCIdleTarget = scanPoint;
		return;
	}
	case TASK_FORGET_ABOUT_FUNCTANK:
		if (!tank)
			npc->TaskFail(FAIL_NO_TARGET);
		return;
	case TASK_FUNCTANK_ANNOUNCE_SCAN:
		if (enginerandom->RandomInt(0, 3) == 0)
			npc->SpeakSentence(FUNCTANK_SENTENCE_SCAN_FOR_ENEMIES);
		npc->TaskComplete();
		return;
	default:
		BaseClass::StartTask(task);
		return;
	}
}

void CAI_FuncTankBehavior::RunTask(const ScheduleTask* task)
{
	CAI_BaseNPC* npc = GetOuter();
	CFuncTank* tank = GetFuncTank();
	switch (task->iTask)
	{
	case TASK_FACE_FUNCTANK:
		npc->GetMotor()->UpdateYaw(-1.0f);
		// Control is taken only when the turn has finished. The current enemy is forgotten at that
		// moment, so the gunner does not carry over a target chosen on foot.
		if (npc->FacingIdeal())
		{
			npc->SpeakSentence(FUNCTANK_SENTENCE_JUST_MOUNTED);
			if (tank)
				tank->BeginControl(npc);
			if (CBaseEntity* enemy = npc->GetEnemy())
				npc->GetEnemies()->Forget(enemy);
			m_bMounted = true;
			npc->TaskComplete();
			npc->SetIdealActivity(ACT_IDLE_MANNEDGUN);
		}
		return;
	case TASK_FIRE_FUNCTANK:
	{
		if (npc->IsWaitFinished())
		{
			npc->TaskComplete();
			return;
		}
		if (tank && tank->ControllerHasEnemy())
		{
			static_cast<CAI_BaseNPC*>(tank->GetController())->SetLastAttackTime(Now());
			// Firing can remove the gun, which would leave the raw pointer dangling. The handle
			// reads null in that case, and the task ends before the ammunition check touches the
			// gun.
			EHANDLE held = tank;
			tank->NpcFire();
			if (!held.Get())
			{
				npc->TaskComplete();
				return;
			}
		}
		else
		{
			npc->TaskComplete();
			return;
		}
		if (tank->GetAmmoCount() == 0)
			npc->TaskComplete();
		return;
	}
	case TASK_SCAN_LEFT_FUNCTANK:
	case TASK_SCAN_RIGHT_FUNCTANK:
		npc->GetMotor()->UpdateYaw(-1.0f);
		// Completion depends on the NPC's body facing the gun, not on the barrel having reached
		// the scan point.
		if (npc->FacingIdeal())
			npc->TaskComplete();
		return;
	case TASK_FORGET_ABOUT_FUNCTANK:
		if (tank)
			tank->CancelNpcRoute();
		m_flBusyTime = Now() + kBusySeconds;
		npc->TaskComplete();
		return;
	default:
		BaseClass::RunTask(task);
		return;
	}
}

// While mounted the aim follows the gun's own angles, so the NPC's pose matches the barrel even as
// the gun is still turning toward its target.
void CAI_FuncTankBehavior::SetAim()
{
	CFuncTank* tank = GetFuncTank();
	if (!m_bMounted || !tank)
	{
		BaseClass::SetAim();
		return;
	}
	Vector forward;
	AnglesToForward(tank->GetAbsAngles(), forward);
	GetOuter()->SetAimDirection(forward);
}

int CAI_FuncTankBehavior::NPC_TranslateActivity(int activity)
{
	// Every activity is replaced while mounted, walking included, so no other request can break
	// the gunner's pose.
	return m_bMounted ? ACT_IDLE_MANNEDGUN : BaseClass::NPC_TranslateActivity(activity);
}

// While mounted, walks the NPC's enemy memory and keeps only living, hostile or feared enemies
// that were seen recently enough, have not eluded it, and lie both inside the gun's aim cone and
// in its clear line of fire. Returns null if none is left, which makes SelectSchedule scan
// instead.
CBaseEntity* CAI_FuncTankBehavior::BestEnemy()
{
	CFuncTank* tank = GetFuncTank();
	if (!m_bMounted || !tank)
		return BaseClass::BestEnemy();
	CAI_BaseNPC* npc = GetOuter();
	CBaseEntity* best = nullptr;
	int bestPriority = -1000;
	int64_t bestDistance = 268435456;
	bool bestSeen = false;
	CAI_Enemies::Iterator it;
	for (AI_EnemyInfo_t* memory = npc->GetEnemies()->GetFirst(&it); memory; memory = npc->GetEnemies()->GetNext(&it))
	{
		CBaseEntity* enemy = memory->hEnemy.Get();
		if (!enemy || enemy->m_lifeState != 0 || (enemy->GetFlags() & 0x8000))
			continue;
		const int disposition = npc->GetRelationshipDisposition(enemy);
		if (disposition != D_HT && disposition != D_FR)
			continue;
		if (!npc->IsValidEnemy(enemy))
			continue;
		if (memory->timeLastSeen < npc->GetAcceptableTimeSeenEnemy() || memory->timeValidEnemy > Now())
			continue;
		if (memory->bEludedMe)
			continue;
		if (!tank->IsInAimCone(enemy))
			continue;
		// The shot's trace last: a candidate that could not win anyway needs none.
		const int priority = npc->GetRelationshipPriority(enemy);
		// Squared distance is enough for comparing and avoids a root: an offset of (300, 400, 0)
		// gives 250000.
		const int64_t distance = static_cast<int64_t>((enemy->GetAbsOrigin() - npc->GetAbsOrigin()).LengthSqr());
		if (priority < bestPriority || (priority == bestPriority && distance >= bestDistance && bestSeen))
			continue;
		if (!tank->HasClearShotTo(enemy))
			continue;
		// A higher priority wins outright, whatever the distance.
		if (priority > bestPriority)
		{
			best = enemy;
			bestPriority = priority;
			bestDistance = distance;
			continue;
		}
		const bool seen = npc->GetSenses()->HasSeen(enemy) || npc->FVisible(enemy, 0x4081);
		const bool nearer = distance < bestDistance;
		if ((nearer && (seen || !bestSeen)) || (!nearer && seen))
		{
			best = enemy;
			bestPriority = priority;
			bestDistance = distance;
			bestSeen = seen;
		}
	}
	return best;
}

// The base class handles the damage first and its result is returned unchanged. A hit that takes
// no health, or one from another NPC, leaves the gunner at the gun. The condition also reaches an
// NPC still running to the gun.
int CAI_FuncTankBehavior::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	const int taken = BaseClass::OnTakeDamage_Alive(info);
	CBaseEntity* attacker = info.GetAttacker();
	CFuncTank* tank = GetFuncTank();
	// A player the gun cannot reach is better dealt with on foot.
	if (taken && attacker && attacker->IsPlayer() && tank && !tank->IsInAimCone(attacker))
		SetCondition(COND_FUNCTANK_DISMOUNT);
	return taken;
}
