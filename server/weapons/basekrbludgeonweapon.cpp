/*
 * Turns a player's attack buttons into melee swings, with a line trace first and a box sweep for
 * near misses. ItemPostFrame starts an attack once its time has come, and Swing does the rest: it
 * finds what was struck, has ApplyHit deal the damage and show the impact, or looks for a water
 * surface on a miss. The trace result is passed along by reference and may be replaced on the way,
 * so later steps work on the point finally chosen. Swing ends by playing the animation and setting
 * both attack times, which hold back the next swing.
 */
#include "server/weapons/basekrbludgeonweapon.h"

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_shot.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/takedamageinfo.h"

EXTERN_SEND_TABLE(DT_BaseKRCombatWeapon);
QV_SERVER_CLASS_IMPL(CBaseKRBludgeonWeapon, DT_BaseKRBludgeonWeapon)
SEND_TABLE_BEGIN(CBaseKRBludgeonWeapon, DT_BaseKRBludgeonWeapon)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseKRCombatWeapon)), SEND_TABLE_END()

namespace
{
constexpr unsigned int kShotHullMask = 0x600400B;
constexpr unsigned int kWaterOrSlime = 0x30;
constexpr unsigned int kSlime = 0x10;
constexpr int kDamageClub = 0x80;
constexpr float kHalfBox = 16.0f;
// The half-box's diagonal: the box trace stops this much short so its far corner reaches the range.
constexpr float kHalfBoxDiagonal = kHalfBox * 1.732f;
// Off the view by more than 45 degrees, a box hit does not count.
constexpr float kBoxHitMinDot = 0.70721f;

// With no engine trace interface the point counts as empty space, so SplashWater finds no water.
int PointContents(const Vector& point) { return enginetrace ? enginetrace->GetPointContents(point, nullptr) : 0; }
} // namespace

CBaseKRBludgeonWeapon::CBaseKRBludgeonWeapon() { m_bFiresUnderwater = true; }

void CBaseKRBludgeonWeapon::Spawn()
{
	// The 64 units here are the same limit that WeaponMeleeAttack1Condition tests; change the two
	// together.
	m_fMinRange1 = m_fMinRange2 = 0.0f;
	m_fMaxRange1 = m_fMaxRange2 = 64.0f;
	BaseClass::Spawn();
}

int CBaseKRBludgeonWeapon::GetPrimaryAttackActivity() { return ACT_VM_HITCENTER; }
int CBaseKRBludgeonWeapon::GetSecondaryAttackActivity() { return ACT_VM_HITCENTER2; }

int CBaseKRBludgeonWeapon::WeaponMeleeAttack1Condition(float dot, float distance)
{
	if (distance > 64.0f)
		return COND_TOO_FAR_TO_ATTACK;
	// A dot of 0.7 lets the target be about 45 degrees off the facing.
	if (dot < 0.7f)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_MELEE_ATTACK1;
}

void CBaseKRBludgeonWeapon::ItemPostFrame()
{
	CBasePlayer* player = ToBasePlayer(GetOwner());
	if (!player)
		return;
	const float now = Now();
	// With both buttons held and both attacks ready, the primary wins. If the primary is still
	// waiting, the secondary gets its turn, and idling is left for when neither can start.
	if ((player->m_nButtons & BUTTON_ATTACK) && m_flNextPrimaryAttack <= now)
		PrimaryAttack();
	else if ((player->m_nButtons & BUTTON_ATTACK2) && m_flNextSecondaryAttack <= now)
		SecondaryAttack();
	else
		WeaponIdle();
}

void CBaseKRBludgeonWeapon::Swing(bool secondary)
{
	CBasePlayer* player = ToBasePlayer(GetOwner());
	if (!player)
		return;
	const Vector start = player->Weapon_ShootPosition();
	Vector forward;
	player->EyeVectors(&forward);
	Vector end = start + forward * GetRange();

	TraceResult trace;
	UTIL_TraceLine(start, end, kShotHullMask, player, 0, &trace);

	int hitActivity = ACT_VM_HITCENTER;
	// Triggers do not stop the line trace, so they are struck separately along the whole reach,
	// whether or not the swing goes on to hit something solid.
	const CTakeDamageInfo triggerInfo(player, player, GetDamageForActivity(hitActivity), kDamageClub);
	TraceAttackToTriggers(triggerInfo, start, end, forward);

	if (trace.fraction == 1.0f)
	{
		const Vector mins(-kHalfBox, -kHalfBox, -kHalfBox);
		const Vector maxs(kHalfBox, kHalfBox, kHalfBox);
		end -= forward * kHalfBoxDiagonal;
		// The box is tried only after the thin line has met nothing, so a direct hit keeps its
		// exact point. With a range of 64 the sweep ends about 36.3 units out, since 16 * 1.732 is
		// about 27.7.
		UTIL_TraceHull(start, end, mins, maxs, kShotHullMask, player, 0, &trace);
		CBaseEntity* hit = TraceHitEntity(trace);
		if (trace.fraction < 1.0f && hit)
		{
			// The angle is taken to the struck entity's origin, not to the point of contact, so a
			// large entity brushed at its edge can still be refused.
			Vector toTarget = hit->GetAbsOrigin() - start;
			NormalizeVector(toTarget);
			// Setting the fraction back to 1 turns the hit into a miss, which the test after this
			// block relies on.
			if (toTarget.Dot(forward) < kBoxHitMinDot)
				trace.fraction = 1.0f;
			else
				hitActivity = ChooseHullHitPoint(trace, mins, maxs, player);
		}
	}

	if (trace.fraction == 1.0f)
	{
		hitActivity = secondary ? ACT_VM_MISSCENTER2 : ACT_VM_MISSCENTER;
		// The full reach is computed again because the box sweep above shortened the end point.
		SplashWater(start, start + forward * GetRange());
	}
	else
		ApplyHit(trace, hitActivity);

	SendWeaponAnim(hitActivity);
	NetworkSet(m_flNextPrimaryAttack, Now() + GetFireRate());
	// The swing's animation must already be playing here, since this reads the length of the view
	// model's current sequence.
	NetworkSet(m_flNextSecondaryAttack, Now() + GetViewModelSequenceDuration());
	WeaponSound(SINGLE);
}

int CBaseKRBludgeonWeapon::ChooseHullHitPoint(TraceResult& trace, const Vector& mins, const Vector& maxs,
											  CBaseEntity* owner)
{
	// Copied, because the trace is overwritten below while its start is still needed.
	const Vector start = trace.startpos;
	// A box stops when its side touches, so its centre can still be short of the surface. Doubling
	// the path lets a line from the start get that far.
	const Vector extended = start + (trace.endpos - start) * 2.0f;
	TraceResult line;
	UTIL_TraceLine(start, extended, kShotHullMask, owner, 0, &line);
	if (line.fraction != 1.0f)
	{
		trace = line;
		return ACT_VM_HITCENTER;
	}
	const Vector* bounds[2] = {&mins, &maxs};
	float closest = 1000000.0f;
	for (int x = 0; x < 2; ++x)
		for (int y = 0; y < 2; ++y)
			for (int z = 0; z < 2; ++z)
			{
				// When the centre line misses, lines go to the eight corners of the box around the
				// extended point, and the nearest hit is kept. If they all miss, the trace stays
				// as the box sweep left it.
				const Vector corner(extended.x + bounds[x]->x, extended.y + bounds[y]->y, extended.z + bounds[z]->z);
				UTIL_TraceLine(start, corner, kShotHullMask, owner, 0, &line);
				if (line.fraction == 1.0f)
					continue;
				const float distance = (line.endpos - start).Length();
				if (distance < closest)
				{
					closest = distance;
					trace = line;
				}
			}
	return ACT_VM_HITCENTER;
}

void CBaseKRBludgeonWeapon::ApplyHit(TraceResult& trace, int hitActivity)
{
	CBasePlayer* player = ToBasePlayer(GetOwner());
	if (!player)
		return;
	AddViewKick();
	CSoundEnt::InsertSound(SOUND_BULLET_IMPACT, trace.endpos, 400, 0.2f, player);

	if (CBaseEntity* hit = TraceHitEntity(trace))
	{
		Vector forward;
		player->EyeVectors(&forward);
		NormalizeVector(forward);
		CTakeDamageInfo info(player, player, GetDamageForActivity(hitActivity), kDamageClub);
		// Only NPCs have the damage scaled by the skill level; other entities take it unscaled.
		if (hit->IsNPC())
			info.ApplySkillToInflictedDamage();
		CalculateMeleeDamageForce(&info, forward, trace.endpos, 1.0f);
		// Trace attacks gather damage in a shared store. It is emptied first so that nothing left
		// over is added, and ApplyMultiDamage afterwards delivers what this hit gathered.
		ClearMultiDamage();
		hit->DispatchTraceAttack(info, forward, &trace);
		ApplyMultiDamage();
		TraceAttackToTriggers(info, trace.startpos, trace.endpos, forward);
	}
	ImpactEffect(trace);
}

void CBaseKRBludgeonWeapon::ImpactEffect(TraceResult& trace)
{
	// If the blow passed into water, the splash takes the place of the impact mark.
	if (SplashWater(trace.startpos, trace.endpos))
		return;
	if (CBaseEntity* hit = TraceHitEntity(trace))
		hit->ImpactTrace(&trace, kDamageClub);
}

bool CBaseKRBludgeonWeapon::SplashWater(const Vector& start, const Vector& end)
{
	// Only a path from dry to wet counts: a swing begun under water, or one that ends dry, makes
	// no splash.
	if ((PointContents(start) & kWaterOrSlime) || !(PointContents(end) & kWaterOrSlime))
		return false;
	TraceResult water;
	// The mask holds only water and slime, so the trace passes through everything else and stops
	// at the surface.
	UTIL_TraceLine(start, end, kWaterOrSlime, GetOwner(), 0, &water);
	if (water.fraction < 1.0f)
	{
		CEffectData data;
		data.m_vOrigin = water.endpos;
		data.m_vNormal = water.plane.normal;
		data.m_flScale = 8.0f;
		data.m_fFlags = (water.contents & kSlime) ? 1 : 0;
		DispatchEffect("watersplash", data);
	}
	// True tells ImpactEffect to skip its mark, and it is returned even when the trace found no
	// surface to splash on.
	return true;
}
