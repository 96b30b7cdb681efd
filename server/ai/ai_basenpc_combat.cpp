// Whether an NPC can attack from where it stands, and where its shots go: the
// aim point, the spread cone that is wide and loose while an enemy is new and
// tightens as the NPC settles on it, and the shot that misses on purpose.
#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/ai_basenpc.h"
#include "server/npc/npc_bullseye.h"
#include "server/player/kr2_classes.h"
#include "shared/entity/bulletinfo.h"
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_shot.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/relationships.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"

ConVar ai_lead_time("ai_lead_time", "0.0");
ConVar ai_shot_bias("ai_shot_bias", "1.0");
ConVar ai_spread_pattern_focus_time("ai_spread_pattern_focus_time", "0.8");
ConVar ai_spread_cone_focus_time("ai_spread_cone_focus_time", "0.6");
ConVar ai_spread_defocused_cone_multiplier("ai_spread_defocused_cone_multiplier", "3.0");
extern ConVar ai_shot_stats;
extern ConVar ai_shot_stats_term;

namespace
{
constexpr float kShotTraceLength = 8192.0f;
constexpr unsigned kShotMask = 0x46004003;
constexpr int kWaterLevelUnder = 3;
// Shots at a swimmer splash into the water ahead of it this often (3 in 5).
constexpr int kSwimmerShotChances = 5;
constexpr int kSwimmerShotHits = 3;
constexpr float kSwimmerShotLead = 48.0f;
// Near the line of fire an entity's hull counts as in the spread up to this many hull widths.
constexpr float kSpreadHullWidths = 1.414f;
constexpr float kLowCoverShootHeight = 24.0f;
} // namespace

// --- capabilities and the weapon in hand ---------------------------------------------------------

int CAI_BaseNPC::CapabilitiesGet() const
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	return weapon ? m_afCapability | weapon->CapabilitiesGet() : m_afCapability;
}

Vector CAI_BaseNPC::GetShootOffset(int activity)
{
	if ((CapabilitiesGet() & bits_CAP_DUCK) && (activity == ACT_COVER_LOW || activity == ACT_RELOAD_LOW))
		return Vector(0.0f, 0.0f, kLowCoverShootHeight);
	return m_vDefaultEyeOffset;
}

bool CAI_BaseNPC::FindShootPosition(const Vector& position, const Vector& target)
{
	return WeaponLOSCondition(position, target, false);
}

bool CAI_BaseNPC::ShouldLookForBetterWeapon()
{
	if (m_flNextWeaponSearchTime > Now() || !(CapabilitiesGet() & bits_CAP_USE_WEAPONS))
		return false;
	const bool armed = GetActiveWeapon() != nullptr;
	if (armed && (m_NPCState == NPC_STATE_COMBAT || !IsPlayerAlly()))
		return false;
	if (m_IdealSchedule == GetGlobalScheduleId(SCHED_NEW_WEAPON))
		return false;
	return !m_bInAScript;
}

void CAI_BaseNPC::OnUpdateShotRegulator()
{
	// Without a weapon there are no values to take; the behavior's hook still runs.
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
	{
		m_ShotRegulator.SetBurstShotCountRange(weapon->GetMinBurst(), weapon->GetMaxBurst());
		m_ShotRegulator.SetRestInterval(weapon->GetMinRestTime(), weapon->GetMaxRestTime());
		m_ShotRegulator.SetBurstInterval(weapon->GetFireRate(), weapon->GetFireRate());
	}
	// The running behavior may pace the shots its own way.
	if (CAI_BehaviorBase* behavior = GetRunningBehavior())
		behavior->OnUpdateShotRegulator();
}

void CAI_BaseNPC::OnChangeActiveWeapon(CBaseCombatWeapon* oldWeapon, CBaseCombatWeapon* newWeapon)
{
	BaseClass::OnChangeActiveWeapon(oldWeapon, newWeapon);
	if (!newWeapon)
		return;
	OnUpdateShotRegulator();
	m_ShotRegulator.Reset(true);
}

const char* CAI_BaseNPC::GetTracerType()
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	return weapon ? weapon->GetTracerType() : nullptr;
}

void CAI_BaseNPC::MakeTracer(const Vector& source, const TraceResult& trace, int tracerType)
{
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->MakeTracer(source, trace, tracerType);
	else
		BaseClass::MakeTracer(source, trace, tracerType);
}

void CAI_BaseNPC::DoImpactEffect(TraceResult& trace, int damageType)
{
	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
		weapon->DoImpactEffect(trace, damageType);
	else
		BaseClass::DoImpactEffect(trace, damageType);
}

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
		bias = BaseClass::GetSpreadBias(weapon, target);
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
	Vector spread = BaseClass::GetAttackSpread(weapon, target);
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
	return GetEnemyLKP() + (enemy->BodyTarget(shootOrigin, true) - enemy->GetAbsOrigin()) +
		   enemy->GetSmoothedVelocity() * ai_lead_time.GetFloat();
}

Vector CAI_BaseNPC::BodyTarget(const Vector&, bool noisy)
{
	const Vector centre = WorldSpaceCenter();
	const Vector low = centre - (centre - GetAbsOrigin()) * 0.25f;
	const Vector up = EyePosition() - low;
	if (!noisy)
		return low + up * 0.5f;
	const float r1 = enginerandom->RandomFloat(0.0f, 0.5f);
	const float r2 = enginerandom->RandomFloat(0.0f, 0.5f);
	return low + up * (r1 + r2);
}

bool CAI_BaseNPC::EnemyTakesPerfectShots(CBaseEntity* enemy)
{
	// A bullseye set for perfect accuracy is hit exactly where it is aimed at.
	auto* bullseye = enemy && enemy->Classify() == CLASS_BULLSEYE ? dynamic_cast<CNPC_Bullseye*>(enemy) : nullptr;
	return bullseye && bullseye->UsePerfectAccuracy();
}

void CAI_BaseNPC::FireBullets(const BulletFireInfo_t& info)
{
	if (!EnemyTakesPerfectShots(GetEnemy()))
	{
		BaseClass::FireBullets(info);
		return;
	}
	BulletFireInfo_t exact = info;
	exact.m_vecSpread = vec3_origin;
	BaseClass::FireBullets(exact);
}

Vector CAI_BaseNPC::GetActualShootTrajectory(const Vector& shootOrigin)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return GetShootEnemyDir(shootOrigin, true);

	if (enemy->IsPlayer() && GetWaterLevel() < kWaterLevelUnder && enemy->GetWaterLevel() >= kWaterLevelUnder &&
		enginerandom->RandomInt(0, kSwimmerShotChances - 1) < kSwimmerShotHits)
	{
		// A swimmer is hard to hit from above: splash the water just ahead of it instead.
		Vector forward;
		AnglesToVectors(enemy->GetAbsAngles(), &forward, nullptr, nullptr);
		forward.z = 0.0f;
		NormalizeVector(forward);
		const Vector velocity = enemy->GetSmoothedVelocity();
		Vector heading = velocity;
		NormalizeVector(heading);
		const float along = std::max(0.0f, DotProduct(forward, heading));
		Vector direction = enemy->EyePosition() + forward * kSwimmerShotLead + velocity * along - shootOrigin;
		NormalizeVector(direction);
		return direction;
	}

	Vector direction = GetActualShootPosition(shootOrigin) - shootOrigin;
	NormalizeVector(direction);
	CollectShotStats(shootOrigin, direction);

	if (!EnemyTakesPerfectShots(enemy))
	{
		CBaseCombatWeapon* weapon = GetActiveWeapon();
		CShotSpread spread(direction);
		direction = spread.ApplySpread(GetAttackSpread(weapon, enemy), GetSpreadBias(weapon, enemy));
	}

	auto* character = dynamic_cast<CBaseCombatCharacter*>(enemy);
	if (character && character->ShouldShootMissTarget(this))
	{
		TraceResult trace;
		UTIL_TraceLine(shootOrigin, shootOrigin + direction * kShotTraceLength, kShotMask, this, 0, &trace);
		CBaseEntity* hit = UTIL_EntityFromHandle(trace.m_pEnt);
		if (!hit || hit->m_takedamage == DAMAGEABLE_NO)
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

void CAI_BaseNPC::CollectShotStats(const Vector& shootOrigin, const Vector& direction)
{
	CBaseEntity* enemy = GetEnemy();
	if (!ai_shot_stats.GetBool() || !enemy || !enemy->IsPlayer())
	{
		m_flShotHitPercent = -1.0f;
		return;
	}
	const int shots = ai_shot_stats_term.GetInt();
	if (shots <= 0)
	{
		m_flShotHitPercent = -1.0f;
		return;
	}
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	int hits = 0;
	Vector aim = direction;
	for (int shot = 0; shot < shots; ++shot)
	{
		CShotSpread spread(aim);
		const Vector& fired = spread.ApplySpread(GetAttackSpread(weapon, enemy), GetSpreadBias(weapon, enemy));
		TraceResult trace;
		UTIL_TraceLine(shootOrigin, shootOrigin + fired * kShotTraceLength, kShotMask, this, 0, &trace);
		if (UTIL_EntityFromHandle(trace.m_pEnt) == enemy)
			++hits;
		aim = GetActualShootPosition(shootOrigin) - shootOrigin;
		NormalizeVector(aim);
	}
	m_flShotHitPercent = static_cast<float>(hits) / static_cast<float>(shots) * 100.0f;
}

// --- line of fire --------------------------------------------------------------------------------

bool CAI_BaseNPC::PointInSpread(CBaseEntity* tested, const Vector& start, const Vector& end, const Vector& point,
								float dotThreshold, float distanceThreshold)
{
	if (!(DistanceToSegment(point, start, end) < distanceThreshold))
		return false;
	if ((point - start).LengthSqr() >= (end - start).LengthSqr())
		return false;
	Vector toEnd = end - start;
	Vector toPoint = point - start;
	toEnd.z = 0.0f;
	toPoint.z = 0.0f;
	NormalizeVector(toEnd);
	NormalizeVector(toPoint);
	const float dot = DotProduct(toEnd, toPoint);
	if (dot > dotThreshold)
		return true;
	if (dot <= 0.0f || !tested)
		return false;
	// Players have no hull of their own: they stand in the human one.
	const auto* npc = tested->IsNPC() ? static_cast<const CAI_BaseNPC*>(tested) : nullptr;
	const float hullWidth = AI_HullWidth(npc ? npc->GetHullType() : HULL_HUMAN);
	return DistanceToLine(point, start, end) < kSpreadHullWidths * hullWidth;
}

bool CAI_BaseNPC::PlayerInSpread(const Vector& start, const Vector& end, float dotThreshold, float distanceThreshold,
								 bool ignoreHatedPlayers)
{
	for (int index = 1; index <= g_engineGlobals->maxClients; ++index)
	{
		CBaseEntity* player = UTIL_PlayerByIndex(index);
		if (!player)
			continue;
		if (ignoreHatedPlayers && GetRelationshipDisposition(player) == D_HT)
			continue;
		if (PointInSpread(player, start, end, player->WorldSpaceCenter(), dotThreshold, distanceThreshold))
			return true;
	}
	return false;
}
