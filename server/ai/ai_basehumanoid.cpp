/*
 * Paces an NPC's ranged attack, rates its ammunition, and handles barnacle interactions, head
 * shots by unknown players and light props in its way. StartTask and RunTask send the range attack
 * to methods that ask m_ShotRegulator whether the NPC is resting or due to shoot; without the
 * regulator capability the base class does it all. Starting the task fails, shoots or waits, and
 * running it keeps turning toward the enemy and decides again whenever a sequence ends.
 * AddCustomInterruptConditions consults the same regulator, so that schedules and tasks agree on
 * when a shot is possible.
 */
#include "server/ai/ai_basehumanoid.h"

#include "server/ai/ai_memory.h"

#include <algorithm>
#include <cfloat>
#include <cstdio>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/props_door.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"


extern ConVar ai_debug_nav;

bool CAI_BaseHumanoid::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity)
{
	// Without the test for a positive number, an interaction global still at 0 would match an
	// interaction type of 0.
	if (g_interactionBarnacleDangle > 0 && interactionType == g_interactionBarnacleDangle)
	{
		ClearSchedule();
		return true;
	}
	if (g_interactionBarnacleRelease > 0 && interactionType == g_interactionBarnacleRelease)
	{
		UTIL_Remove(this);
		return true;
	}
	return BaseClass::HandleInteraction(interactionType, data, sourceEntity);
}

void CAI_BaseHumanoid::AddCustomInterruptConditions()
{
	BaseClass::AddCustomInterruptConditions();
	// During a rest StartTaskRangeAttack1 would only fail, so being able to attack must not
	// interrupt the schedule. This follows the base call so that a bit set there is cleared too.
	if ((CapabilitiesGet() & bits_CAP_USE_SHOT_REGULATOR) && m_ShotRegulator.IsInRestInterval())
		m_CustomInterruptConditions.Clear(GetClassScheduleIdSpace()->ConditionLocalToGlobal(COND_CAN_RANGE_ATTACK1) -
										  AI_GLOBAL_BASE);
}

void CAI_BaseHumanoid::StartTask(const ScheduleTask* task)
{
	if (task->iTask == TASK_RANGE_ATTACK1)
		StartTaskRangeAttack1(task);
	else
		BaseClass::StartTask(task);
}

void CAI_BaseHumanoid::RunTask(const ScheduleTask* task)
{
	if (task->iTask == TASK_RANGE_ATTACK1)
		RunTaskRangeAttack1(task);
	else
		BaseClass::RunTask(task);
}

void CAI_BaseHumanoid::StartTaskRangeAttack1(const ScheduleTask* task)
{
	if (!(CapabilitiesGet() & bits_CAP_USE_SHOT_REGULATOR))
	{
		BaseClass::StartTask(task);
		return;
	}
	if (m_ShotRegulator.IsInRestInterval())
	{
		TaskFail(FAIL_NO_SHOOT);
	}
	else if (m_ShotRegulator.NextShotTime() <= Now())
	{
		OnRangeAttack1();
		// ACT_RESET makes the current activity differ from the ideal one, so the attack animation
		// starts again even if it was already playing.
		m_Activity = ACT_RESET;
		SetIdealActivity(ACT_RANGE_ATTACK1);
	}
	else
	{
		m_Activity = ACT_RESET;
		SetIdealActivity(ACT_IDLE_ANGRY);
	}
}

void CAI_BaseHumanoid::RunTaskRangeAttack1(const ScheduleTask* task)
{
	if (!(CapabilitiesGet() & bits_CAP_USE_SHOT_REGULATOR))
	{
		BaseClass::RunTask(task);
		return;
	}
	m_pMotor->UpdateYaw();
	const Vector lkp = GetEnemyLKP();
	// A zero vector stands for no known enemy position, and the NPC then keeps its ideal yaw.
	if (lkp != Vector(0, 0, 0))
	{
		if ((CapabilitiesGet() & bits_CAP_AIM_GUN) && FInAimCone(lkp))
			m_pMotor->SetIdealYawAndUpdate(m_pMotor->GetIdealYaw(), -2.0f);
		else
			m_pMotor->SetIdealYawToTarget(lkp, -2.0f);
	}
	// Decisions wait for the end of the sequence. If the regulator is neither resting nor due,
	// nothing happens and a later run asks again.
	if (IsSequenceFinished())
	{
		if (m_ShotRegulator.IsInRestInterval())
			TaskComplete();
		else if (m_ShotRegulator.NextShotTime() <= Now())
		{
			OnRangeAttack1();
			m_Activity = ACT_RESET;
			SetIdealActivity(ACT_RANGE_ATTACK1);
		}
	}
}

void CAI_BaseHumanoid::PickupWeaponHook()
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	if (!weapon)
		return;
	if (weapon->m_iPrimaryAmmoType >= 0)
	{
		// The quarter is an integer division: a clip of 30 gives 30 / 4 + 1 = 8, so 7 rounds are
		// low and 8 are not. The added one lets an empty clip count as low even when the maximum
		// is below 4.
		if (!weapon->HasPrimaryAmmo())
			SetCondition(COND_NO_PRIMARY_AMMO);
		else if (weapon->UsesClipsForAmmo1() && weapon->m_iClip1 < weapon->GetMaxClip1() / 4 + 1)
			SetCondition(COND_LOW_PRIMARY_AMMO);
	}
	if (!weapon->HasSecondaryAmmo() && weapon->UsesClipsForAmmo2())
		SetCondition(COND_NO_SECONDARY_AMMO);
}

void CAI_BaseHumanoid::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	CBaseEntity* attacker = info.GetAttacker();
	// Only an attacker the NPC never knew of takes it by surprise.
	if (trace && trace->hitgroup == HITZONE_HEAD && attacker && attacker->IsPlayer() && attacker != GetEnemy() && !m_bInAScript &&
		!(GetEnemies() && GetEnemies()->Find(attacker)) && (attacker->GetAbsOrigin() - GetAbsOrigin()).Length() <= 360.0f)
	{
		// The copy changes only the damage, raising it to the current health: a 1 point hit on an
		// NPC with 50 health becomes 50.
		CTakeDamageInfo lethal = info;
		lethal.SetDamage(static_cast<float>(GetHealth()));
		BaseClass::TraceAttack(lethal, direction, trace);
		return;
	}
	BaseClass::TraceAttack(info, direction, trace);
}

// Returns false on every path; its effect is the navigation ignore set on the blocker at the end.
bool CAI_BaseHumanoid::OnMoveBlocked(AIMoveOutcome* result)
{
	CBaseEntity* blocker = m_pNavigator->GetBlockingEntity();
	if ((result && *result == AIMR_BLOCKED_NPC) || !blocker || blocker->IsNPC())
		return false;
	const bool scripted = IsCurSchedule(SCHED_SCRIPTED_WALK, false) || IsCurSchedule(SCHED_SCRIPTED_RUN, false) ||
						  IsCurSchedule(SCHED_SCRIPTED_CUSTOM_MOVE, false) || IsCurSchedule(SCHED_SCENE_GENERIC, false);
	// Scripted movement raises both mass limits by 40, from 35.1 to 75.1 and from 50.1 to 90.1.
	const float allowance = scripted ? 40.0f : 0.0f;
	IPhysicsObject* physics = blocker->VPhysicsGetObject();
	if (blocker->GetMoveType() != MOVETYPE_VPHYSICS || blocker == GetGroundEntity() ||
		Now() <= blocker->m_flNavIgnoreUntilTime || dynamic_cast<CBasePropDoor*>(blocker) || !physics ||
		!physics->IsMoveable())
		return false;
	const Vector size = blocker->CollisionProp()->OBBMaxs() - blocker->CollisionProp()->OBBMins();
	const int shortSides = (size.x <= 30.0f) + (size.y <= 30.0f) + (size.z <= 30.0f);
	// Small means every side under 42 and at least two of 30 or less. A 20 by 25 by 40 box of mass
	// 45 is ignored even outside a script, while a 35 by 35 by 20 one is held to the 35.1 limit.
	const bool small = size.x < 42.0f && size.y < 42.0f && size.z < 42.0f && shortSides >= 2;
	const float mass = physics->GetMass();
	if (mass > 35.1f + allowance && !(small && mass <= 50.1f + allowance))
		return false;
	if (ai_debug_nav.GetBool())
	{
		char text[256];
		snprintf(text, sizeof(text), "Setting ignore on object %s", blocker->GetDebugName());
		DebugNPCMsgIfSelected("[Nav] %s", text);
	}
	blocker->SetNavigationIgnore(2.5f);
	return false;
}
