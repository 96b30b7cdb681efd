// What the combat character sees and where it aims: cones, facing, the muzzle,
// targets to miss on purpose, weapons and health lying about, interactions.
#include <strings.h>

#include <cmath>

#include "platform/engine/random.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/basecombatweapon.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/entry/util_world.h"
#include "server/player/player.h"
#include "brodel1/math/collision.h"
#include "server/entry/util_trace.h"
#include "server/weapons/weapon_list.h"
#include "server/world/item.h"
#include "shared/physics/contents.h"

namespace
{
int g_nextInteractionId = 0;

// The narrow cone of aiming: about 6 degrees to either side.
constexpr float kAimConeDot = 0.994f;

// Dropping the height before normalizing gives a unit direction in the ground plane, so the dot
// product of two such directions is the cosine of the turn between them. The cone tests below rely
// on this.
Vector Horizontal(const Vector& v)
{
	Vector flat(v.x, v.y, 0.0f);
	NormalizeVector(flat);
	return flat;
}
} // namespace

// --- facing -------------------------------------------------------------------------------------

QAngle CBaseCombatCharacter::BodyAngles() { return GetAbsAngles(); }

Vector CBaseCombatCharacter::BodyDirection3D()
{
	Vector forward;
	AnglesToForward(BodyAngles(), forward);
	return forward;
}

Vector CBaseCombatCharacter::BodyDirection2D() { return Horizontal(BodyDirection3D()); }

// --- cones --------------------------------------------------------------------------------------

bool CBaseCombatCharacter::FInViewCone(const Vector& point)
{
	Vector toPoint = Horizontal(point - EyePosition());
	// m_flFieldOfView is compared with a cosine, so a larger value means a narrower cone: 0.5
	// accepts points up to 60 degrees to either side. Height plays no part, and nothing here
	// checks whether a wall is in the way.
	return DotProduct(toPoint, EyeDirection2D()) > m_flFieldOfView;
}

bool CBaseCombatCharacter::FInViewConeEntity(CBaseEntity* entity) { return FInViewCone(entity->WorldSpaceCenter()); }

// Measures from the origin along the body, where FInViewCone measures from the eyes. At 100 units
// ahead, a point 10 units aside gives about 0.995 and passes, while one 12 units aside gives about
// 0.993 and fails.
bool CBaseCombatCharacter::FInAimCone(const Vector& point)
{
	Vector toPoint = Horizontal(point - GetAbsOrigin());
	return DotProduct(toPoint, BodyDirection2D()) > kAimConeDot;
}

bool CBaseCombatCharacter::FInAimConeEntity(CBaseEntity* entity)
{
	return FInAimCone(entity->BodyTarget(EyePosition(), true));
}

Vector CBaseCombatCharacter::Weapon_ShootPosition()
{
	Vector forward;
	Vector right;
	Vector up;
	AnglesToVectors(GetAbsAngles(), &forward, &right, &up);
	// The offset is stored as x to the right, y forward and z up, so x and y change places against
	// the usual forward-first order.
	return GetAbsOrigin() + forward * m_HackedGunPos.y + right * m_HackedGunPos.x + up * m_HackedGunPos.z;
}

// --- targets and interactions ------------------------------------------------------------------

CBaseEntity* CBaseCombatCharacter::FindMissTarget()
{
	constexpr int kMaxNearby = 256;
	constexpr int kMaxCandidates = 16;
	CBaseEntity* nearby[kMaxNearby];
	CBaseEntity* candidates[kMaxCandidates];
	const Vector extent(100, 100, 100);
	int count = UTIL_EntitiesInBox(nearby, kMaxNearby, GetAbsOrigin() - extent, GetAbsOrigin() + extent, 0);

	CBasePlayer* player = UTIL_GetLocalPlayer();
	// With no local player, viewer stays null and the view test below is skipped, so props count
	// wherever they stand in the box.
	CBaseCombatCharacter* viewer = player ? player->GetCombatCharacter() : nullptr;
	int kept = 0;
	// Gathering stops at 16 props, so in a crowded place the choice is among the first ones the
	// box query returned, not the nearest.
	for (int i = 0; i < count && kept < kMaxCandidates; ++i)
	{
		CBaseEntity* entity = nearby[i];
		if (!entity)
			continue;
		if (viewer && !viewer->FInViewConeEntity(entity))
			continue;
		const char* className = entity->GetClassname();
		if (strcasecmp(className, "prop_dynamic") == 0 || strcasecmp(className, "prop_physics") == 0 ||
			strcasecmp(className, "physics_prop") == 0)
			candidates[kept++] = entity;
	}
	if (kept == 0)
		return nullptr;
	return candidates[enginerandom ? enginerandom->RandomInt(0, kept - 1) : 0];
}

bool CBaseCombatCharacter::HandleInteraction(int interactionType, void*, CBaseCombatCharacter*)
{
	// An id of zero means the interaction was not registered, so it must not match an
	// interactionType of zero.
	if (g_interactionBarnacleRelease > 0 && interactionType == g_interactionBarnacleRelease)
	{
		UTIL_Remove(this);
		return true;
	}
	return false;
}

// Counts up before returning, so the first id is 1 and zero stays free to mean "not assigned yet".
int CBaseCombatCharacter::NewInteractionId() { return ++g_nextInteractionId; }

int CBaseCombatCharacter::InteractionHitByPlayerThrownObject()
{
	// The id is drawn on the first call and kept. Its value depends on which interactions asked
	// before, so compare with this method's result and not with a fixed number.
	static int id = 0;
	if (!id)
		id = NewInteractionId();
	return id;
}

// --- things lying about -------------------------------------------------------------------------

CBaseCombatWeapon* CBaseCombatCharacter::Weapon_FindUsable(const Vector& range)
{
	constexpr int kMaxWeapons = 64;
	CBaseEntity* found[kMaxWeapons];
	const int count =
		g_WeaponList.WeaponsInBox(found, kMaxWeapons, GetAbsOrigin() - range, GetAbsOrigin() + range);
	CBaseCombatWeapon* active = GetActiveWeapon();
	CBaseCombatWeapon* best = nullptr;
	float bestDistance = 1000000.0f;
	for (int i = 0; i < count; ++i)
	{
		CBaseCombatWeapon* weapon = static_cast<CBaseCombatWeapon*>(found[i]);
		// The velocity test skips weapons moving faster than 1 unit a second, such as one still
		// falling.
		if (weapon->GetAbsVelocity().LengthSqr() > 1.0f || !Weapon_CanUse(weapon) || weapon->IsLocked(this))
			continue;
		// An armed character passes over a second copy of what it holds, and over the pistol.
		if (active && (weapon->ClassMatches(active->GetClassname()) || weapon->ClassMatches("weapon_pistol")))
			continue;
		float distance = (weapon->GetLocalOrigin() - GetLocalOrigin()).Length();
		if (best)
		{
			// Once armed with something, only a weapon that is worth the trip replaces it.
			if (weapon->ClassMatches("weapon_ar2"))
				distance *= 0.5f;
			// Halving makes an ar2 win from farther away: with the best so far at 100 units, one
			// at 180 counts as 90 and replaces it. The halved figure is then kept as the distance
			// to beat.
			if (!(weapon->CapabilitiesGet() & (0x2000 | 0x4000)) || distance > bestDistance)
				continue;
		}
		if (Weapon_IsOnGround(weapon))
		{
			TraceResult trace;
			const Vector start = weapon->GetAbsOrigin();
			// Sweeps the character's own box up one unit from the weapon, to see that it could
			// stand there. The weapon itself is left out of the trace, or it would block its own
			// test.
			UTIL_TraceHull(start, start + Vector(0, 0, 1), CollisionProp()->OBBMins(), CollisionProp()->OBBMaxs(),
						   HITS_SOLID, weapon, 0, &trace);
			if (trace.startsolid || trace.fraction < 1.0f)
				continue;
		}
		if (FVisible(weapon, 0x4081))
		{
			best = weapon;
			bestDistance = distance;
		}
	}
	if (best)
		best->Lock(2.0f, this);
	return best;
}

bool CBaseCombatCharacter::Weapon_IsOnGround(CBaseCombatWeapon* weapon)
{
	// A weapon held by a constraint, as on a rack, does not count as lying on the ground however
	// low it hangs, so the room test is skipped for it.
	if (weapon->m_pConstraint)
		return false;
	return std::fabs(weapon->WorldSpaceCenter().z - GetAbsOrigin().z) < 12.0f;
}

CBaseEntity* CBaseCombatCharacter::FindHealthItem(const Vector& center, const Vector& extents)
{
	CBaseEntity* list[1024];
	const int count = UTIL_EntitiesInBox(list, 1024, center - extents, center + extents, 0);
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* entity = list[i];
		// Returns the first visible match in query order, which need not be the closest. The
		// trailing star matches class names that begin with item_health.
		if (dynamic_cast<CItem*>(entity) && entity->ClassMatches("item_health*") && FVisible(entity, 0x4081))
			return entity;
	}
	return nullptr;
}
