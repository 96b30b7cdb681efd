// The melee sweep a character hits what is in front of it with, and the area
// damage of explosions with the sound NPCs hear of them.
#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/combat_damage.h"
#include "server/entry/debugoverlay.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/player/player_pickup.h"
#include "server/sound/soundemittersystem.h"
#include "server/vehicles/vehicle_base.h"

// Off by default. CheckTraceHullAttack reads it on each call, so a change shows with the next
// attack.
ConVar ai_show_hull_attacks("ai_show_hull_attacks", "0");

namespace
{
// Solid geometry, moving things, monsters, debris and hitboxes.
constexpr unsigned int kMeleeMask = 0x0600400B;
constexpr int DISPOSITION_HATE = 1;

// The sweep's box stretched along its length, and the box where it starts.
void DrawHullAttack(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs)
{
	// NormalizeVector makes the direction a unit vector and returns the length it had. Only x
	// grows, since the box is drawn with its x axis along the sweep: maxs.x of 16 and a sweep of
	// 70 give a box reaching to 86.
	Vector direction = end - start;
	float length = NormalizeVector(direction);
	Vector stretched = maxs;
	stretched.x += length;
	DebugOverlay_BoxDirection(start, mins, stretched, direction, 100, 255, 255, 20, 1.0f);
	DebugOverlay_BoxDirection(start, mins, maxs, direction, 255, 0, 0, 20, 1.0f);
}
}

// Deals the damage while the trace is still asking what it may hit, so the answer has side
// effects. True stops the sweep at a character and records it in m_pHit. False lets the sweep go
// on, even past something that has just been damaged.
bool CTraceFilterMelee::ShouldHitEntity(IHandleEntity* handle, int contentsMask)
{
	if (!UTIL_StandardFilterRules(handle, contentsMask) || !UTIL_PassEntityFilter(handle, m_pPassEnt))
		return false;
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	if (!entity)
		return false; // static props are swept through
	if (!entity->ShouldCollide(m_collisionGroup, contentsMask))
		return false;
	if (g_gameRules && !g_gameRules->ShouldCollide(m_collisionGroup, entity->GetCollisionGroup()))
		return false;
	if (entity->m_takedamage == DAMAGEABLE_NO)
		return false;
	// A driven vehicle is struck through its driver.
	if (IServerVehicle* vehicle = entity->GetServerVehicle())
	{
		// From here on the driver stands in for the vehicle: force, relationship and damage all
		// concern the driver, while the collision checks above were made on the vehicle.
		if (CBasePlayer* driver = vehicle->GetPassenger(VEHICLE_ROLE_DRIVER))
			entity = driver;
	}

	CBaseEntity* attacker = m_pDamage->GetAttacker();
	if (!attacker)
		return false;
	Vector direction = entity->WorldSpaceCenter() - attacker->WorldSpaceCenter();
	NormalizeVector(direction);
	// A copy, because one sweep can strike several entities and each needs a force along its own
	// direction.
	CTakeDamageInfo hit = *m_pDamage;
	CalculateMeleeDamageForce(&hit, direction, attacker->WorldSpaceCenter(), m_flForceScale);

	CBaseCombatCharacter* attackerCharacter = attacker->GetCombatCharacter();
	CBaseCombatCharacter* victim = entity->GetCombatCharacter();
	// Unless both sides are combat characters there is no relationship to ask about. The thing is
	// knocked out of a player's hands and damaged, and the sweep carries on to whatever stands
	// behind it.
	if (!attackerCharacter || !victim)
	{
		PlayerPickupForceDropIfHeld(entity);
		if (hit.GetDamage() != 0.0f)
			entity->TakeDamage(hit);
		return false;
	}
	if (!m_bDamageAnyNPC && attackerCharacter->GetRelationshipDisposition(entity) != DISPOSITION_HATE)
		return false;
	// Zero damage still counts as a hit: nothing is dealt, but the caller learns whom the sweep
	// met.
	if (hit.GetDamage() != 0.0f)
		entity->TakeDamage(hit);
	m_pHit = entity;
	return true;
}

CBaseEntity* CBaseCombatCharacter::CheckTraceHullAttack(const Vector& start, const Vector& end, const Vector& mins,
														const Vector& maxs, int damage, int, float forceScale,
														bool damageAnyNPC)
{
	if (ai_show_hull_attacks.GetBool())
		DrawHullAttack(start, end, mins, maxs);

	// Every melee hit is a slash, whatever kind the caller names.
	CTakeDamageInfo hit(this, this, static_cast<float>(damage), DMG_SLASH);
	CTraceFilterMelee filter(this, 0, &hit, forceScale, damageAnyNPC);
	TraceResult trace;
	UTIL_TraceHull(start, end, mins, maxs, kMeleeMask, &filter, &trace);
	// The filter is asked, not the trace, because it holds the driver where a vehicle was struck.
	if (CBaseEntity* struck = filter.GetHitEntity())
		return struck;

	// Again from the top of the head, for what stands too close for the first sweep.
	Vector worldMins, worldMaxs;
	CollisionProp()->WorldSpaceAABB(&worldMins, &worldMaxs);
	Vector top(GetAbsOrigin().x, GetAbsOrigin().y, worldMaxs.z + 1.0f);
	UTIL_TraceHull(top, end, mins, maxs, kMeleeMask, &filter, &trace);
	return filter.GetHitEntity();
}

CBaseEntity* CBaseCombatCharacter::CheckTraceHullAttackForward(float distance, const Vector& mins, const Vector& maxs,
															   int damage, int damageType, float forceScale,
															   bool damageAnyNPC)
{
	// Half the body's height above the origin, raised if the box is taller than that. A body 72
	// high starts at 36, but with maxs.z of 40 it starts at 41, which keeps the underside of a
	// symmetric box 1 unit above the origin.
	float height = (CollisionProp()->OBBMaxs().z - CollisionProp()->OBBMins().z) * 0.5f;
	if (height < maxs.z)
		height = maxs.z + 1.0f;
	Vector start = GetAbsOrigin();
	start.z += height;
	Vector forward;
	AnglesToForward(GetAbsAngles(), forward);
	return CheckTraceHullAttack(start, start + forward * distance, mins, maxs, damage, damageType, forceScale,
								damageAnyNPC);
}

void RadiusDamage(const CTakeDamageInfo& info, const Vector& source, float radius, int classToIgnore,
				  CBaseEntity* entityToIgnore)
{
	if (g_gameRules)
		g_gameRules->RadiusDamage(info, source, radius, classToIgnore, entityToIgnore);
	if (info.GetDamageType() & DMG_BLAST)
	{
		// One and a half times the radius, but at least 128: a radius of 200 is heard to 300, one
		// of 60 to 128 instead of 90.
		float volume = radius * 1.5f > 128.0f ? radius * 1.5f : 128.0f;
		CSoundEnt::InsertSound(SOUND_COMBAT | SOUND_CONTEXT_EXPLOSION, source, static_cast<int>(volume), 1.0f,
							   info.GetInflictor());
	}
}
