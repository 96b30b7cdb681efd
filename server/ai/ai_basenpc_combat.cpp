// Whether an NPC can attack from where it stands, and where its shots go: the
// aim point, the spread cone that is wide and loose while an enemy is new and
// tightens as the NPC settles on it, and the shot that misses on purpose.
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_shot.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitytypes.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util_trace.h"

ConVar ai_lead_time("ai_lead_time", "0.0");
ConVar ai_shot_bias("ai_shot_bias", "1.0");
ConVar ai_spread_pattern_focus_time("ai_spread_pattern_focus_time", "0.8");
ConVar ai_spread_cone_focus_time("ai_spread_cone_focus_time", "0.6");
ConVar ai_spread_defocused_cone_multiplier("ai_spread_defocused_cone_multiplier", "3.0");

namespace
{
float Now() { return gpGlobals ? gpGlobals->curtime : 0.0f; }
constexpr float kShotTraceLength = 8192.0f;
constexpr unsigned kShotMask = 0x46004003;
} // namespace

// --- attack ranges -----------------------------------------------------------------------------

int CAI_BaseNPC::RangeAttack1Conditions(float dot, float distance)
{
	if (distance < 64.0f)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (distance > 784.0f)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.5f)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_RANGE_ATTACK1;
}

int CAI_BaseNPC::RangeAttack2Conditions(float dot, float distance)
{
	if (distance < 64.0f)
		return COND_TOO_CLOSE_TO_ATTACK;
	if (distance > 512.0f)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.5f)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_RANGE_ATTACK2;
}

int CAI_BaseNPC::MeleeAttack1Conditions(float dot, float distance)
{
	if (distance > 64.0f)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.7f)
		return COND_NONE;
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || !(enemy->GetFlags() & FL_ONGROUND))
		return COND_NONE;
	return COND_CAN_MELEE_ATTACK1;
}

int CAI_BaseNPC::MeleeAttack2Conditions(float dot, float distance)
{
	if (distance > 64.0f)
		return COND_TOO_FAR_TO_ATTACK;
	if (dot < 0.7f)
		return COND_NONE;
	return COND_CAN_MELEE_ATTACK2;
}

// --- spread ------------------------------------------------------------------------------------

float CAI_BaseNPC::GetSpreadBias(CBaseCombatWeapon* weapon, CBaseEntity* target)
{
	float bias = ai_shot_bias.GetFloat();
	if (bias == 1.0f)
		bias = weapon ? weapon->GetSpreadBias(GetCurrentWeaponProficiency()) : 1.0f;
	const float focus = ai_spread_pattern_focus_time.GetFloat();
	const AI_EnemyInfo_t* record = target && GetEnemies() ? GetEnemies()->Find(target) : nullptr;
	if (record && focus > 0.0f)
	{
		float since = Now() - record->timeValidEnemy;
		if (since < 0.0f)
			since = 0.0f;
		if (since < focus)
			return bias * since / focus;
		since = Now() - record->timeLastReacquired;
		if (since < focus)
			return bias * since / focus;
	}
	return bias;
}

Vector CAI_BaseNPC::GetAttackSpread(CBaseCombatWeapon* weapon, CBaseEntity* target)
{
	Vector spread = weapon ? weapon->GetBulletSpreadForProficiency(GetCurrentWeaponProficiency()) : vec3_origin;
	const float focus = ai_spread_cone_focus_time.GetFloat();
	const float multiplier = ai_spread_defocused_cone_multiplier.GetFloat();
	const AI_EnemyInfo_t* record = target && GetEnemies() ? GetEnemies()->Find(target) : nullptr;
	if (record && focus > 0.0f && multiplier > 1.0f)
	{
		float since = Now() - record->timeValidEnemy;
		if (since < 0.0f)
			since = 0.0f;
		if (since < focus)
			spread *= (1.0f - since / focus) * (multiplier - 1.0f) + 1.0f;
	}
	return spread;
}

// --- aim ---------------------------------------------------------------------------------------

Vector CAI_BaseNPC::GetShootEnemyDir(const Vector& shootOrigin, bool noisy)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
	{
		Vector forward;
		AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
		return forward;
	}
	const Vector point = GetEnemyLKP() + (enemy->BodyTarget(shootOrigin, noisy) - enemy->GetAbsOrigin());
	Vector direction = point - shootOrigin;
	NormalizeVector(direction);
	return direction;
}

Vector CAI_BaseNPC::GetActualShootPosition(const Vector& shootOrigin)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return shootOrigin;
	// The enemy's own velocity stands for its smoothed one until the entity keeps that.
	return GetEnemyLKP() + (enemy->BodyTarget(shootOrigin, true) - enemy->GetAbsOrigin()) +
		   enemy->GetAbsVelocity() * ai_lead_time.GetFloat();
}

Vector CAI_BaseNPC::GetActualShootTrajectory(const Vector& shootOrigin)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return GetShootEnemyDir(shootOrigin, true);
	Vector direction = GetActualShootPosition(shootOrigin) - shootOrigin;
	NormalizeVector(direction);

	CBaseCombatWeapon* weapon = GetActiveWeapon();
	CShotSpread spread(direction);
	direction = spread.ApplySpread(GetAttackSpread(weapon, enemy), GetSpreadBias(weapon, enemy));

	auto* character = dynamic_cast<CBaseCombatCharacter*>(enemy);
	if (character && character->ShouldShootMissTarget(this))
	{
		TraceResult trace;
		UTIL_TraceLine(shootOrigin, shootOrigin + direction * kShotTraceLength, kShotMask, this, 0, &trace);
		CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt);
		if (!hit || hit->m_takedamage == DAMAGE_NO)
		{
			if (CBaseEntity* miss = character->FindMissTarget())
			{
				direction = miss->WorldSpaceCenter() - shootOrigin;
				NormalizeVector(direction);
			}
		}
	}
	return direction;
}
