// Turning what an NPC senses into conditions once per AI step, and choosing
// the state it should be in. Sight, hearing and the enemy memory feed this
// through their hooks (ChooseEnemy, UpdateEnemyMemory, the senses); what the
// NPC can test on its own (line of sight, ground, damage, targets) is here.
#include <algorithm>
#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/platform.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_basenpc_timing.h"
#include "server/ai_navigation/ai_moveprobe.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_squad.h"
#include "server/animation/relationships.h"
#include "server/ai/ai_schedule.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/server_clock.h"
#include "server/physics/physics_solver.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/vehicles/vehicle_base.h"

namespace
{
constexpr int bits_MEMORY_HAD_ENEMY_LOS = 0x20000;
} // namespace

void CAI_BaseNPC::GatherConditions()
{
	m_bConditionsGathered = true;
	const int64_t start = Plat_CPUTicks();
	if (m_NPCState == NPC_STATE_NONE || m_NPCState == NPC_STATE_DEAD)
	{
		ClearCondition(COND_IN_PVS);
		RemoveIgnoredConditions();
		g_AIPhaseTimes.gather = Plat_CPUTicks() - start;
		return;
	}

	if (std::fabs(m_pMotor->DeltaIdealYaw()) <= 0.006f)
		Forget(bits_MEMORY_TURNING);
	const bool forced = m_bForceConditionsGather;
	m_bForceConditionsGather = false;
	if (GetThink() != static_cast<BASEPTR>(&CAI_BaseNPC::CallNPCThink))
	{
		if (UTIL_FindClientInPVS(edict()))
			SetCondition(COND_IN_PVS);
		else
			ClearCondition(COND_IN_PVS);
	}

	const bool senses = !(m_spawnflags & SF_NPC_START_EFFICIENT) &&
						(forced || HasCondition(COND_IN_PVS) || ShouldAlwaysSense() || m_NPCState == NPC_STATE_COMBAT);
	if (senses)
	{
		CheckOnGround();
		if (ShouldPlayIdleSound())
			IdleSound();
		m_pSenses->Sense();
		m_pEnemies->Refresh();
		ChooseEnemy();
		if (FindBetterWeapon())
			SetCondition(COND_BETTER_WEAPON_AVAILABLE);
		if (m_pSchedule && (m_NPCState == NPC_STATE_IDLE || m_NPCState == NPC_STATE_ALERT) && GetEnemy() &&
			!HasCondition(COND_NEW_ENEMY) && m_pSchedule->HasInterrupt(GetClassScheduleIdSpace()->ConditionLocalToGlobal(COND_NEW_ENEMY)))
		{
			DevMsg(2, "Had to force COND_NEW_ENEMY\n");
			SetCondition(COND_NEW_ENEMY);
		}
	}
	else
	{
		ClearSenseConditions();
	}

	if (CBaseEntity* enemy = GetEnemy())
	{
		if (m_spawnflags & SF_NPC_START_EFFICIENT)
			SetEnemy(nullptr, true);
		else
		{
			GatherEnemyConditions(enemy);
			m_flLastEnemyTime = Now();
		}
	}
	if (CBaseEntity* target = GetTarget())
		CheckTarget(target);
	PickupWeaponHook();
	CheckFlinches();
	RemoveIgnoredConditions();
	g_AIPhaseTimes.gather = Plat_CPUTicks() - start;
}

void CAI_BaseNPC::ClearSenseConditions()
{
	for (int condition : {COND_SEE_HATE, COND_SEE_DISLIKE, COND_SEE_ENEMY, COND_SEE_FEAR, COND_SEE_NEMESIS,
						  COND_SEE_PLAYER, COND_HEAR_DANGER, COND_HEAR_COMBAT, COND_HEAR_WORLD, COND_HEAR_PLAYER,
						  COND_HEAR_THUMPER, COND_HEAR_BUGBAIT, COND_HEAR_PHYSICS_DANGER, COND_HEAR_MOVE_AWAY,
						  COND_SMELL})
		ClearCondition(condition);
}

void CAI_BaseNPC::GatherEnemyConditions(CBaseEntity* enemy)
{
	ClearCondition(COND_ENEMY_FACING_ME);
	ClearCondition(COND_BEHIND_ENEMY);
	ClearCondition(COND_HAVE_ENEMY_LOS);
	ClearCondition(COND_ENEMY_OCCLUDED);
	m_hEnemyOccluder = nullptr;

	CBaseEntity* blocker = nullptr;
	if (FVisible(enemy, 0x4081, &blocker))
	{
		SetCondition(COND_HAVE_ENEMY_LOS);
		if (FInViewConeEntity(enemy) && QuerySeeEntity(enemy))
			SetCondition(COND_SEE_ENEMY);
		else
			ClearCondition(COND_SEE_ENEMY);
		if (!HasMemory(bits_MEMORY_HAD_ENEMY_LOS))
		{
			const EHANDLE value(enemy);
			if (enemy->IsPlayer())
				m_OnFoundPlayer.Set(value, this, this);
			m_OnFoundEnemy.Set(value, this, this);
		}
		Remember(bits_MEMORY_HAD_ENEMY_LOS);
	}
	else
	{
		m_hEnemyOccluder = blocker;
		SetCondition(COND_ENEMY_OCCLUDED);
		ClearCondition(COND_SEE_ENEMY);
		if (HasMemory(bits_MEMORY_HAD_ENEMY_LOS))
		{
			if (enemy->IsPlayer())
				m_OnLostPlayerLOS.FireOutput(this, this);
			m_OnLostEnemyLOS.FireOutput(this, this);
		}
		Forget(bits_MEMORY_HAD_ENEMY_LOS);
	}

	if (enemy->GetLifeState() != LIFESTATE_ALIVE)
	{
		SetCondition(COND_ENEMY_DEAD);
		ClearCondition(COND_SEE_ENEMY);
		ClearCondition(COND_ENEMY_OCCLUDED);
		return;
	}

	const float distance = EnemyDistance(enemy);
	if (HasCondition(COND_SEE_ENEMY))
	{
		// A moving enemy is remembered a little ahead of where it stands.
		Vector position = enemy->GetAbsOrigin();
		const Vector velocity = enemy->GetSmoothedVelocity();
		if (velocity != vec3_origin)
			position += velocity * EngineRandomFloat(0.0f, 0.05f);
		UpdateEnemyMemory(enemy, position);
		CBaseCombatCharacter* combat = enemy->GetCombatCharacter();
		const bool facingMe = combat && combat->FInViewConeEntity(this);
		if (facingMe)
		{
			SetCondition(COND_ENEMY_FACING_ME);
			ClearCondition(COND_BEHIND_ENEMY);
		}
		else
		{
			ClearCondition(COND_ENEMY_FACING_ME);
			SetCondition(COND_BEHIND_ENEMY);
		}
	}
	else if (!HasCondition(COND_ENEMY_OCCLUDED) && distance <= 256.0f)
	{
		UpdateEnemyMemory(enemy, enemy->GetAbsOrigin(), enemy);
	}

	float tooFar = m_flDistTooFar;
	if (GetActiveWeapon() && HasCondition(COND_SEE_ENEMY))
		tooFar = std::max(tooFar, GetActiveWeapon()->m_fMaxRange1);
	if (distance >= tooFar)
		SetCondition(COND_ENEMY_TOO_FAR);
	else
		ClearCondition(COND_ENEMY_TOO_FAR);

	if (ShouldMoveAndShoot())
		GatherAttackConditions(enemy, distance);
	else
		ClearAttackConditions();
	UpdateEnemyChaseGoal();
	UpdateTargetChaseGoal();

	if (!(m_pNavigator && m_pNavigator->HasNoReachableNodes()) && IsUnreachable(enemy))
		SetCondition(COND_ENEMY_UNREACHABLE);

	// An enemy unseen for long that is not where the NPC last knew it, or that it can neither reach nor see
	// the place of, has got away.
	if (m_pEnemies->LastTimeSeen(enemy) < Now() - 8.0f && !HasCondition(COND_SEE_ENEMY))
	{
		const Vector lkp = GetEnemyLKP();
		if ((lkp - GetAbsOrigin()).Length2D() < 48.0f)
			MarkEnemyAsEluded();
		if (HasCondition(COND_ENEMY_UNREACHABLE) && !FVisiblePoint(lkp, 0x4081))
			MarkEnemyAsEluded();
	}
}

bool CAI_BaseNPC::ShouldMoveAndShoot()
{
	const int navType = GetNavType();
	return navType != NAV_JUMP && navType != NAV_CLIMB && HasCondition(COND_SEE_ENEMY) &&
		   !HasCondition(COND_ENEMY_TOO_FAR);
}

void CAI_BaseNPC::GatherAttackConditions(CBaseEntity* target, float distance)
{
	Vector toTarget = target->GetAbsOrigin() - GetAbsOrigin();
	toTarget.z = 0.0f;
	NormalizeVector(toTarget);
	const float dot = DotProduct(toTarget, BodyDirection2D());
	ClearAttackConditions();

	Vector aimAt = target->BodyTarget(GetAbsOrigin());
	bool lineOfFire = WeaponLOSCondition(GetAbsOrigin(), aimAt, true);
	if (!lineOfFire)
	{
		// The body may be hidden while the head shows.
		ClearAttackConditions();
		aimAt = target->EyePosition();
		lineOfFire = WeaponLOSCondition(GetAbsOrigin(), aimAt, true);
	}

	CBaseCombatWeapon* weapon = GetActiveWeapon();
	const int caps = CapabilitiesGet();
	const auto note = [this, lineOfFire](int code, int canAttack) {
		if (code != COND_NONE && (code != canAttack || lineOfFire))
			SetCondition(code);
	};
	if ((caps & bits_CAP_WEAPON_RANGE_ATTACK1) && weapon)
	{
		const int code = weapon->WeaponRangeAttack1Condition(dot, distance);
		if (code == COND_NOT_FACING_ATTACK && FInAimCone(aimAt))
			DevMsg("Warning: COND_NOT_FACING_ATTACK set but FInAimCone is true\n");
		note(code, COND_CAN_RANGE_ATTACK1);
	}
	else if (caps & bits_CAP_INNATE_RANGE_ATTACK1)
	{
		note(RangeAttack1Conditions(dot, distance), COND_CAN_RANGE_ATTACK1);
	}

	if ((caps & bits_CAP_WEAPON_RANGE_ATTACK2) && weapon && (weapon->CapabilitiesGet() & bits_CAP_WEAPON_RANGE_ATTACK2))
		note(weapon->WeaponRangeAttack2Condition(dot, distance), COND_CAN_RANGE_ATTACK2);
	else if (caps & bits_CAP_INNATE_RANGE_ATTACK2)
		note(RangeAttack2Conditions(dot, distance), COND_CAN_RANGE_ATTACK2);

	if ((caps & bits_CAP_WEAPON_MELEE_ATTACK1) && weapon)
		note(weapon->WeaponMeleeAttack1Condition(dot, distance), COND_NONE);
	else if (caps & bits_CAP_INNATE_MELEE_ATTACK1)
		note(MeleeAttack1Conditions(dot, distance), COND_NONE);
	if ((caps & bits_CAP_WEAPON_MELEE_ATTACK2) && weapon)
		note(weapon->WeaponMeleeAttack2Condition(dot, distance), COND_NONE);
	else if (caps & bits_CAP_INNATE_MELEE_ATTACK2)
		note(MeleeAttack2Conditions(dot, distance), COND_NONE);

	if (HasCondition(COND_CAN_RANGE_ATTACK1) || HasCondition(COND_CAN_RANGE_ATTACK2) ||
		HasCondition(COND_CAN_MELEE_ATTACK1) || HasCondition(COND_CAN_MELEE_ATTACK2))
	{
		ClearCondition(COND_TOO_CLOSE_TO_ATTACK);
		ClearCondition(COND_TOO_FAR_TO_ATTACK);
		ClearCondition(COND_WEAPON_BLOCKED_BY_FRIEND);
	}
}

bool CAI_BaseNPC::WeaponLOSCondition(const Vector& own, const Vector& target, bool set)
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	const int caps = CapabilitiesGet();
	bool result;
	if (weapon)
		result = weapon->WeaponLOSCondition(own, target, set);
	else if (caps & bits_CAP_INNATE_RANGE_ATTACK1)
		result = InnateWeaponLOSCondition(own, target, set);
	else
	{
		if (set)
			SetCondition(COND_NO_WEAPON);
		result = false;
	}
	if (!(caps & (bits_CAP_NO_HIT_PLAYER | bits_CAP_NO_HIT_SQUADMATES)))
		return result;

	// Players the NPC must not hit are looked for in a cone as wide as its shots spread.
	float cone = 0.92f;
	if (weapon)
	{
		const float spread = GetAttackSpread(weapon, GetEnemy()).x;
		cone = spread <= 0.13053f ? 0.99145f : std::cos(std::asin(std::min(spread, 1.0f)));
	}
	if ((caps & bits_CAP_NO_HIT_PLAYER) && PlayerInSpread(own, target, cone, 96.0f, true))
	{
		if (set)
			SetCondition(COND_WEAPON_PLAYER_IN_SPREAD);
		return false;
	}
	if (result && (caps & bits_CAP_NO_HIT_SQUADMATES) && m_pSquad && GetEnemy() &&
		SquadMemberInSpread(own, target, cone, 96.0f))
		return false;
	return result;
}

bool CAI_BaseNPC::InnateWeaponLOSCondition(const Vector& own, const Vector& target, bool set)
{
	TraceResult trace;
	UTIL_TraceLine(own + GetViewOffset(), target, 0x46004003, this, 0, &trace);
	if (trace.fraction == 1.0f)
		return true;
	CBaseEntity* hit = TraceHitEntity(trace);
	if (hit && hit == GetEnemy())
		return true;
	// The vehicle an enemy player rides, or anything that vehicle owns, stands for the enemy.
	if (hit && HitsRiddenVehicle(GetEnemy(), hit, false))
		return true;
	if (CBaseCombatCharacter* character = hit ? hit->GetCombatCharacter() : nullptr)
	{
		if (GetRelationshipDisposition(character) == D_HT)
			return true;
		if (set)
			SetCondition(COND_WEAPON_BLOCKED_BY_FRIEND);
		return false;
	}
	if (set)
	{
		SetCondition(COND_WEAPON_SIGHT_OCCLUDED);
		m_hEnemyOccluder = hit;
	}
	return false;
}

bool CAI_BaseNPC::FindBetterWeapon()
{
	if (!ShouldLookForBetterWeapon())
		return false;
	// An unarmed member of the player's squad looks more often.
	const bool playerSquadFighter = IsInPlayerSquad() && !CAI_Squad::IsSilentMember(this);
	m_flNextWeaponSearchTime = Now() + (!GetActiveWeapon() && playerSquadFighter ? 1.0f : 2.0f);
	return Weapon_FindUsable(Vector(540.0f, 540.0f, 100.0f)) != nullptr;
}

void CAI_BaseNPC::CheckTarget(CBaseEntity* target)
{
	ClearCondition(COND_HAVE_TARGET_LOS);
	ClearCondition(COND_TARGET_OCCLUDED);
	SetCondition(FVisible(target, 0x4081) ? COND_HAVE_TARGET_LOS : COND_TARGET_OCCLUDED);
	UpdateTargetChaseGoal();
}

void CAI_BaseNPC::CheckOnGround()
{
	CAI_ScriptedSequence* cine = GetCine();
	if (IsCurSchedule(SCHED_WAIT_FOR_SCRIPT, false) || (cine && m_scriptState == SCRIPT_WAIT))
	{
		ClearCondition(COND_FLOATING_OFF_GROUND);
		return;
	}
	if (!HasCondition(COND_FLOATING_OFF_GROUND))
	{
		if (GetMoveParent() || GetNavType() != NAV_GROUND || GetMoveType() == MOVETYPE_NONE ||
			GetMoveType() == MOVETYPE_VPHYSICS || !m_CheckOnGroundTimer.Expired())
			return;
		m_CheckOnGroundTimer.Set(0.5f);
		const Vector& mins = CollisionProp()->OBBMins();
		Vector maxs = CollisionProp()->OBBMaxs();
		if (mins == maxs)
			return;
		maxs.z -= 0.2f;
		TraceResult trace;
		m_pMoveProbe->TraceHull(GetAbsOrigin() + Vector(0, 0, 0.1f), GetAbsOrigin() - Vector(0, 0, 4.0f), mins, maxs,
								0x0202400B, &trace);
		CBaseEntity* hit = static_cast<CBaseEntity*>(trace.m_pEnt);
		if (trace.fraction == 1.0f)
		{
			SetCondition(COND_FLOATING_OFF_GROUND);
			SetGroundEntity(nullptr);
			return;
		}
		if (trace.startsolid && hit && hit->GetMoveType() == MOVETYPE_VPHYSICS && hit->VPhysicsGetObject() &&
			hit->VPhysicsGetObject()->GetMass() < 500.0f)
		{
			// Standing in a light physics object: let the two pass apart, and look again soon.
			m_CheckOnGroundTimer.Set(0.1f);
			CreatePhysicsNPCSolver(this, hit, true, 0.25f);
		}
		if (hit && hit != GetGroundEntity())
			SetGroundEntity(hit);
		return;
	}
	if (GetMoveParent() || (GetFlags() & FL_ONGROUND) || GetNavType() != NAV_GROUND)
		ClearCondition(COND_FLOATING_OFF_GROUND);
}

void CAI_BaseNPC::CheckFlinches()
{
	if (!HasCondition(COND_HEAVY_DAMAGE))
	{
		if (HasCondition(COND_LIGHT_DAMAGE))
			PlayFlinchGesture();
	}
	else if (HasMemory(bits_MEMORY_FLINCHED))
	{
		ClearCondition(COND_HEAVY_DAMAGE);
		PlayFlinchGesture();
	}
	else if (!m_pSchedule || !m_pSchedule->HasInterrupt(GetClassScheduleIdSpace()->ConditionLocalToGlobal(COND_HEAVY_DAMAGE)))
	{
		PlayFlinchGesture();
	}
	if (HasMemory(bits_MEMORY_FLINCHED) && Now() > m_flNextFlinchTime)
		Forget(bits_MEMORY_FLINCHED);
}

void CAI_BaseNPC::RemoveIgnoredConditions()
{
	m_ConditionsPreIgnore = m_Conditions;
	m_Conditions.And(m_InverseIgnoreConditions, &m_Conditions);
	CAI_ScriptedSequence* cine = GetCine();
	if (m_NPCState == NPC_STATE_SCRIPT && cine)
	{
		CBaseEntity* target = cine->m_hTargetEnt.Get();
		if (!(cine->CanInterrupt() && target && target->GetLifeState() == LIFESTATE_ALIVE))
		{
			if (auto* npc = dynamic_cast<CAI_BaseNPC*>(target))
			{
				npc->ClearCondition(COND_LIGHT_DAMAGE);
				npc->ClearCondition(COND_HEAVY_DAMAGE);
			}
		}
	}
}

void CAI_BaseNPC::ClearTransientConditions()
{
	ClearCondition(COND_LIGHT_DAMAGE);
	ClearCondition(COND_HEAVY_DAMAGE);
	ClearCondition(COND_PHYSICS_DAMAGE);
	ClearCondition(COND_PLAYER_PUSHING);
}

void CAI_BaseNPC::SetState(NPC_STATE state)
{
	const NPC_STATE old = m_NPCState;
	if (state != old)
		m_flLastStateChangeTime = Now();
	if (state == NPC_STATE_IDLE && GetEnemy())
	{
		DevMsg(2, "Stripped\n");
		SetEnemy(nullptr, true);
	}
	m_NPCState = state;
	m_IdealNPCState = state;
	if (state != old)
		OnStateChange(old, state);
}

bool CAI_BaseNPC::ExitScriptedSequence()
{
	if (GetLifeState() == LIFESTATE_DYING)
	{
		m_IdealNPCState = NPC_STATE_DEAD;
		return false;
	}
	if (CAI_ScriptedSequence* cine = GetCine())
		cine->CancelScript();
	return true;
}

NPC_STATE CAI_BaseNPC::SelectIdealState()
{
	if (m_pSquad && (m_NPCState == NPC_STATE_IDLE || m_NPCState == NPC_STATE_ALERT) && HasCondition(COND_NEW_ENEMY))
		m_pSquad->SquadNewEnemy(GetEnemy());
	const auto turnToward = [this](const Vector& point) { m_pMotor->SetIdealYawToTargetWithNoise(point, 0.0f); };
	const auto hearsSomething = [this]() {
		for (int condition : {COND_HEAR_DANGER, COND_HEAR_COMBAT, COND_HEAR_WORLD, COND_HEAR_PLAYER, COND_HEAR_THUMPER,
							  COND_HEAR_BULLET_IMPACT})
			if (HasCondition(condition))
				return true;
		return false;
	};
	switch (m_NPCState)
	{
	case NPC_STATE_IDLE:
		if (HasCondition(COND_NEW_ENEMY) || HasCondition(COND_SEE_ENEMY))
			return NPC_STATE_COMBAT;
		// Danger felt lately from no one in particular alerts it as much as being hurt.
		if (HasCondition(COND_LIGHT_DAMAGE) || HasCondition(COND_HEAVY_DAMAGE) ||
			(!GetEnemy() && m_pEnemies->LastTimeSeen(AI_UnknownEnemy()) > Now() - 3.0f))
		{
			if (GetEnemy())
				turnToward(GetEnemyLKP());
			else
				turnToward(WorldSpaceCenter() + GetLastAttackDirection() * 128.0f);
			return NPC_STATE_ALERT;
		}
		if (hearsSomething())
		{
			if (CSound* sound = GetBestSound(0xFFF1F))
			{
				turnToward(sound->GetSoundReactOrigin());
				if (sound->SoundType() & (SOUND_COMBAT | SOUND_DANGER | SOUND_BULLET_IMPACT))
					return NPC_STATE_ALERT;
				return m_IdealNPCState;
			}
		}
		if (HasCondition(COND_SMELL) && m_pSchedule &&
			m_pSchedule->HasInterrupt(GetClassScheduleIdSpace()->ConditionLocalToGlobal(COND_SMELL)))
			return NPC_STATE_ALERT;
		return m_IdealNPCState;
	case NPC_STATE_ALERT:
		if (HasCondition(COND_NEW_ENEMY) || HasCondition(COND_SEE_ENEMY) || GetEnemy())
			return NPC_STATE_COMBAT;
		if (!HasCondition(COND_HEAR_DANGER) && !HasCondition(COND_HEAR_COMBAT))
			return ShouldGoToIdleState() ? NPC_STATE_IDLE : m_IdealNPCState;
		if (CSound* sound = GetBestSound(0xFFF1F))
			turnToward(sound->GetSoundReactOrigin());
		return NPC_STATE_ALERT;
	case NPC_STATE_COMBAT:
		if (GetEnemy())
			return m_IdealNPCState;
		DevWarning(2, "***Combat state with no enemy!\n");
		return NPC_STATE_ALERT;
	case NPC_STATE_SCRIPT:
		if (HasCondition(COND_TASK_FAILED) || HasCondition(COND_LIGHT_DAMAGE) || HasCondition(COND_HEAVY_DAMAGE))
			ExitScriptedSequence();
		if (m_IdealNPCState == NPC_STATE_IDLE)
		{
			m_NPCState = NPC_STATE_IDLE;
			const NPC_STATE result = SelectIdealState();
			m_NPCState = NPC_STATE_SCRIPT;
			return result;
		}
		return m_IdealNPCState;
	case NPC_STATE_DEAD:
		return NPC_STATE_DEAD;
	default:
		return m_IdealNPCState;
	}
}
