/*
 * Turns a collision event into damage by weighing the speed both sides lost, dividing that energy
 * by the victim's mass and looking the result up in a step table. The tables carry the thresholds
 * too, so one routine serves players, vehicles, NPCs and glass, and the by-name variant only picks
 * a table. Separately, an object's contact forces are summed per touching entity to tell pushing
 * from squeezing. The water code measures the object's outline on the surface and sizes its
 * effects from that and the entry speed.
 */
#include "server/physics/physics_impact.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/explosion_shake.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/relationships.h"
#include "server/entity/baseentity.h"
#include "shared/entity/entity_consts.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
const impactentry_t kPlayerLinear[] = {{22500, 5},   {62500, 10},   {202500, 20},
									   {302500, 50}, {490000, 100}, {1000000, 500}};
const impactentry_t kPlayerAngular[] = {{10000, 10}, {22500, 20}, {40000, 50}, {90000, 500}};
const impactentry_t kVehicleLinear[] = {{202500, 5},  {360000, 10},   {490000, 25},
										{1000000, 50}, {2250000, 100}, {4000000, 500}};
const impactentry_t kNPCLinear[] = {{22500, 5}, {62500, 10}, {122500, 50}, {250000, 100}, {1000000, 500}};
const impactentry_t kNPCAngular[] = {{10000, 10}, {22500, 25}, {40000, 50}, {62500, 500}};
// In this order: the last two thresholds are not sorted, and the walk stops at the first it does not reach.
const impactentry_t kGlassLinear[] = {{625, 10}, {2500, 20}, {10000, 50}, {40000, 75}, {250000, 100}, {62500, 500}};
const impactentry_t kGlassAngular[] = {{2500, 25}, {10000, 50}, {40000, 100}, {62500, 500}};

// Takes the length from the array's type, so adding a row to a table keeps its count right. A
// plain pointer does not compile here.
template <int N> constexpr int Count(const impactentry_t (&)[N]) { return N; }

constexpr int kMaxObjects = 32;

// One of the three flags is enough to rule out damage.
bool HasNoDamageFlags(IPhysicsObject* object)
{
	return (object->GetGameFlags() & (PHYSF_NO_IMPACT_DMG | PHYSF_PLAYER_HELD | PHYSF_CONSTRAINT_STATIC)) !=
		   0;
}

// The mass the hold of the player carrying the object reports; 0 when nobody's hold knows it.
float HeldMass(IPhysicsObject* object)
{
	// Player indices start at 1, so the loop runs up to and including the client count. Without
	// engine globals only the first slot is asked.
	const int clients = g_engineGlobals ? g_engineGlobals->maxClients : 1;
	for (int i = 1; i <= clients; ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		const float mass = player ? player->GetHeldObjectMass(object) : 0.0f;
		if (mass > 0.0f)
			return mass;
	}
	return 0.0f;
}

float TotalMass(CBaseEntity* entity)
{
	IPhysicsObject* list[kMaxObjects];
	int count = entity ? entity->VPhysicsGetObjectList(list, kMaxObjects) : 0;
	float mass = 0.0f;
	for (int i = 0; i < count; ++i)
		mass += list[i]->GetMass();
	return mass;
}
} // namespace

// The fields are filled by position, so their order in the struct matters. Speed limits are stored
// squared: 576 is 24, 1296 is 36 and 129600 is 360. The large-mass minimum of 0 sends ordinary
// masses through the large-mass branch, and the last value drops the player's own speed losses
// below 320.
const physdamagetable_t gDefaultPlayerImpactDamageTable = {
	kPlayerLinear, kPlayerAngular, Count(kPlayerLinear), Count(kPlayerAngular), 576, 129600, 2, 5, 5, 1296, 0, 1, 2,
	320};
// Hits from anything under mass 80 are ignored unless static damage is allowed, and masses under
// 150 are capped at 5 damage. A falling scale of 1 leaves the energy of falling objects unchanged.
const physdamagetable_t gDefaultPlayerVehicleImpactDamageTable = {
	kVehicleLinear, kPlayerAngular, Count(kVehicleLinear), Count(kPlayerAngular), 576, 129600, 80, 150, 5, 1296, 0,
	1, 1, 0};
const physdamagetable_t gDefaultNPCImpactDamageTable = {
	kNPCLinear, kNPCAngular, Count(kNPCLinear), Count(kNPCAngular), 576, 129600, 2, 5, 5, 1296, 500, 4, 5, 0};
const physdamagetable_t gGlassImpactDamageTable = {
	kGlassLinear, kGlassAngular, Count(kGlassLinear), Count(kGlassAngular), 64, 129600, 2, 1, 10, 64, 50, 4, 0, 0};

// Damage goes in steps and is not interpolated. With the player's linear table an energy of 250000
// passes the 202500 row but not the 302500 one, so it gives 20.
float DamageForEnergy(const impactentry_t* table, int count, float energy)
{
	float damage = 0.0f;
	for (int i = 0; i < count && energy >= table[i].energy; ++i)
		damage = table[i].damage;
	return damage;
}

// Runs in three stages: pairs that must not hurt are turned away, the other side's mass and the
// scale are adjusted, then spin and linear energy are looked up separately and added. The index
// must be 0 or 1.
float PhysImpactDamage(int index, gamevcollisionevent_t* event, const physdamagetable_t& table,
					   float energyScale, bool allowStaticDamage, int& damageType)
{
	// Set before the first return, so the caller gets a valid type even when the damage is 0.
	damageType = DMG_CRUSH;
	int otherIndex = !index;
	CBaseEntity* entity = event->pEntities[index];
	CBaseEntity* other = event->pEntities[otherIndex];
	IPhysicsObject* object = event->pObjects[index];
	IPhysicsObject* otherObject = event->pObjects[otherIndex];
	// The other entity may still be null past this point, which is why later uses test it. Two
	// bodies of the same entity do not hurt it.
	if (!entity || !object || !otherObject || entity == other)
		return 0.0f;
	uint16_t otherFlags = otherObject->GetGameFlags();
	if ((otherFlags & PHYSF_NO_NPC_IMPACT_DMG) && (entity->IsNPC() || entity->IsPlayer()))
		return 0.0f;
	if ((otherFlags & PHYSF_PART_OF_RAGDOLL) && entity->IsPlayer())
	{
		// A ragdoll's recorded velocity is the bone's; what hit the player is the contact's.
		Vector velocity, angular;
		otherObject->GetVelocity(&velocity, &angular);
		// This overwrites the event itself, so whoever reads it afterwards sees the contact
		// velocity as well.
		event->preVelocity[otherIndex] = velocity;
		event->preAngularVelocity[otherIndex] = angular;
	}
	// Stands ahead of the scale and flag tests below, so a dissolving object deals its fixed 1000
	// even with an energy scale of 0.
	if ((otherFlags & PHYSF_DMG_DISSOLVE) && !entity->IsEFlagSet(EFLAG_NO_DISSOLVE))
	{
		damageType |= DMG_DISSOLVE;
		return 1000.0f;
	}
	if (energyScale <= 0.0f || HasNoDamageFlags(otherObject))
		return 0.0f;
	// One protected body among the other entity's objects clears the whole entity, whichever of
	// them made the contact.
	if (otherFlags & PHYSF_MULTIOBJECT_ENTITY)
	{
		IPhysicsObject* list[kMaxObjects];
		int count = other ? other->VPhysicsGetObjectList(list, kMaxObjects) : 0;
		for (int i = 0; i < count; ++i)
			if (HasNoDamageFlags(list[i]))
				return 0.0f;
	}
	// A carried object takes nothing from a player, and against anything else it must pass the
	// mass and speed limits even if the caller waived them.
	if (object->GetGameFlags() & PHYSF_PLAYER_HELD)
	{
		if (other && other->IsPlayer())
			return 0.0f;
		allowStaticDamage = false;
	}

	float otherSpeedSqr = event->preVelocity[otherIndex].LengthSqr();
	// Stays 0 unless the other object slices, which keeps the spin damage further down from
	// applying to ordinary objects.
	float otherAngSqr = 0.0f;
	if (otherFlags & PHYSF_DMG_SLICE)
		otherAngSqr = event->preAngularVelocity[otherIndex].LengthSqr();
	float otherMass = otherObject->GetMass();
	if (otherFlags & PHYSF_MULTIOBJECT_ENTITY)
		otherMass = TotalMass(other);
	// Taking the table's own threshold as the mass makes the large-mass test below succeed. With
	// the NPC table such an object counts as 500 whatever it really weighs.
	if (otherFlags & PHYSF_HEAVY_OBJECT)
	{
		otherMass = table.largeMassMin;
		energyScale = std::max(energyScale, 2.0f);
	}
	if (!allowStaticDamage)
	{
		if (otherMass < table.minMass)
			return 0.0f;
		if (otherMass < table.smallMassMax && otherSpeedSqr < table.smallMassMinSpeedSqr)
			return 0.0f;
		// Being fast enough in either movement or spin is sufficient; only a hit that is slow in
		// both is dropped.
		if (otherSpeedSqr < table.minSpeedSqr && otherAngSqr < table.minRotSpeedSqr)
			return 0.0f;
	}
	// The scale is raised to at least 3, not multiplied: 1 becomes 3 and 5 stays 5. Hits against
	// the world, entity index 0, are left out.
	if (entity->IsEFlagSet(EFLAG_TOUCHING_FLUID) && physprops && other && other->entindex() != 0)
	{
		float density = 0.0f;
		physprops->GetPhysicsProperties(object->GetMaterialIndex(), &density, nullptr, nullptr, nullptr);
		if (density < 1000.0f)
			energyScale = std::max(energyScale, 3.0f);
	}

	float damage = 0.0f;
	if (otherAngSqr > table.minRotSpeedSqr)
	{
		Vector inertia = otherObject->GetInertia();
		const Vector& w = event->preAngularVelocity[otherIndex];
		// Absolute values keep spins in opposite directions on different axes from cancelling out.
		float rotational =
			std::fabs(inertia.x * w.x) + std::fabs(inertia.y * w.y) + std::fabs(inertia.z * w.z);
		damage = DamageForEnergy(table.angularTable, table.angularCount, rotational * energyScale);
		if (damage > 0.0f)
			damageType |= DMG_SLASH;
	}

	// Compares speeds, not directions, so a bounce that keeps its speed loses nothing. Only losses
	// between 0 and the table's minimum are dropped; a gain in speed stays negative here and still
	// counts once squared.
	float ownLoss = event->preVelocity[index].Length() - event->postVelocity[index].Length();
	if (ownLoss > 0.0f && ownLoss < table.myMinVelocity)
		ownLoss = 0.0f;
	float ownEnergy = object->GetMass() * ownLoss * ownLoss;

	float otherLoss = event->preVelocity[otherIndex].Length() - event->postVelocity[otherIndex].Length();
	float otherEnergy = otherMass * otherLoss * otherLoss;
	if (otherMass >= table.largeMassMin)
	{
		otherEnergy *= table.largeMassScale;
		// Downward speed is negative, so a fall that was slowed gives a negative change. An object
		// falling at 400 and stopped dead has a ratio of 1, which with the NPC falling scale of 5
		// multiplies the energy by 1 * 4 + 1 = 5, on top of the large-mass scale.
		float verticalChange = event->preVelocity[otherIndex].z - event->postVelocity[otherIndex].z;
		if (otherLoss > 0.0f && event->preVelocity[otherIndex].z < 0.0f && verticalChange < 0.0f)
			otherEnergy *= std::fabs(verticalChange / otherLoss) * (table.largeMassFallingScale - 1.0f) + 1.0f;
	}

	// Dividing by the victim's mass makes the table energies read like squared speeds. With the
	// NPC table and a scale of 1, an object that loses 150 of speed reaches 22500 by its own share
	// at any mass, which is 5 damage.
	float invMass = object->IsMoveable() ? object->GetInvMass() : 1.0f / object->GetMass();
	// What the player carries weighs what his hold makes of it.
	if (object->IsMoveable() && (object->GetGameFlags() & PHYSF_PLAYER_HELD))
	{
		const float heldMass = HeldMass(object);
		if (heldMass > 0.0f)
			invMass = 1.0f / heldMass;
	}
	damage += DamageForEnergy(table.linearTable, table.linearCount, energyScale * invMass * (ownEnergy + otherEnergy));
	// The cap covers the sum, spin damage included. A cap of 0 switches it off, and static objects
	// are exempt whatever their mass.
	if (!otherObject->IsStatic() && otherMass < table.smallMassMax && table.smallMassCap > 0.0f)
		damage = std::clamp(damage, 0.0f, table.smallMassCap);
	return damage;
}

float PhysImpactDamageByName(int index, gamevcollisionevent_t* event, float energyScale, bool allowStaticDamage,
							 int& damageType, const char* tableName)
{
	// The fallback for a null or empty name, and also for an unknown one, which additionally logs
	// a warning.
	const physdamagetable_t* table = &gDefaultNPCImpactDamageTable;
	if (tableName && tableName[0])
	{
		if (!strcmp(tableName, "player"))
			table = &gDefaultPlayerImpactDamageTable;
		else if (!strcmp(tableName, "player_vehicle"))
			table = &gDefaultPlayerVehicleImpactDamageTable;
		else if (!strcmp(tableName, "npc"))
			table = &gDefaultNPCImpactDamageTable;
		else if (!strcmp(tableName, "glass"))
			table = &gGlassImpactDamageTable;
		else
			Warning("Failed to find custom physics damage table name: %s\n", tableName);
	}
	return PhysImpactDamage(index, event, *table, energyScale, allowStaticDamage, damageType);
}

namespace
{
// The speed the object is being driven at: the player's movement controller when the object is the
// player's, else its shadow controller's.
float DrivingSpeed(IPhysicsObject* object, CBaseEntity* owner)
{
	if (CBasePlayer* player = ToBasePlayer(owner))
	{
		// The player's controller speaks only for the object it drives; another object with the
		// same owner falls through to its own shadow speed.
		if (player->m_pShadowController && player->m_pShadowController->GetObject() == object)
		{
			Vector velocity;
			player->m_pShadowController->GetShadowVelocity(&velocity);
			return velocity.Length();
		}
	}
	return object->GetShadowDrivingSpeed();
}

// The result is positive in every case, because the caller divides by it.
float PhysicsTimestep()
{
	const float step = physenv ? physenv->GetSimulationTimestep() : 0.0f;
	return step > 0.0f ? step : 0.015f;
}
} // namespace

// Forces are first added as vectors per touching entity, then the buckets are compared axis by
// axis. What opposing buckets cancel is squeeze, the rest is push. A null object has no stress.
float PhysContactStress(IPhysicsObject* object, CBaseEntity* owner, contactstress_t* out)
{
	if (!object)
		return 0.0f;
	// Bucket 0: immovable contacts; 1: ignored ones; then one per other entity.
	std::vector<Vector> buckets(2);
	// Runs parallel to the buckets. The first two slots have no owner, so the search below starts
	// at index 2 and a null entity cannot match them.
	std::vector<CBaseEntity*> bucketOwners(2, nullptr);
	IPhysicsContactWalk* snapshot = object->CreateFrictionSnapshot();
	CBaseEntity* world = CBaseEntity::FromEdictIndex(0);
	const bool ownerPhysics = owner && owner->GetMoveType() == MOVETYPE_VPHYSICS;
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	for (; snapshot && snapshot->IsValid(); snapshot->NextFrictionData())
	{
		float force = snapshot->GetNormalForce();
		if (force <= 0.0f)
			continue;
		IPhysicsObject* otherObject = snapshot->GetObject(1);
		CBaseEntity* other = otherObject ? static_cast<CBaseEntity*>(otherObject->GetGameData()) : nullptr;
		// A contact whose object carries no entity is counted as the world.
		if (!other)
			other = world;
		// Things with the same owner share one bucket, so their forces can cancel each other.
		if (other && other->GetOwnerEntity())
			other = other->GetOwnerEntity();
		const bool otherPhysics = other && other->GetMoveType() == MOVETYPE_VPHYSICS;
		// Contacts count only if at least one side moves by physics.
		if (!ownerPhysics && !otherPhysics)
			continue;
		Vector normal;
		snapshot->GetSurfaceNormal(normal);
		size_t bucket = 0;
		if (otherObject && otherObject->IsMoveable())
		{
			CBaseCombatCharacter* character = owner ? owner->GetCombatCharacter() : nullptr;
			// Held by the player, something the owner likes, or being freed from an NPC (the solver
			// holds its navigation ignore time in the future meanwhile): no squeeze of its own.
			if ((otherObject->GetGameFlags() & PHYSF_PLAYER_HELD) ||
				(character && other && character->GetRelationshipDisposition(other) == D_LI) ||
				(other && other->m_flNavIgnoreUntilTime > now))
			{
				bucket = 1;
			}
			else
			{
				auto it = std::find(bucketOwners.begin() + 2, bucketOwners.end(), other);
				if (it == bucketOwners.end())
				{
					bucketOwners.push_back(other);
					buckets.emplace_back();
					bucket = buckets.size() - 1;
				}
				else
				{
					bucket = static_cast<size_t>(it - bucketOwners.begin());
				}
			}
		}
		// Opposite forces from one entity cancel within its bucket, while those from two entities
		// both survive. Two objects pressing with 100 from either side give a total of 200; one
		// object gripping both sides gives 0.
		buckets[bucket] += normal * force;
	}
	if (snapshot)
		object->DestroyFrictionSnapshot(snapshot);
	// Ignored contacts are collected like the others and wiped here, before anything is summed.
	buckets[1].Init();

	float total = 0.0f;
	Vector positive, negative;
	for (const Vector& b : buckets)
	{
		total += b.Length();
		for (int k = 0; k < 3; ++k)
			(b[k] > 0.0f ? positive[k] : negative[k]) += std::fabs(b[k]);
	}
	Vector balanced, unbalanced;
	for (int k = 0; k < 3; ++k)
	{
		// With 500 pushing up and 200 pushing down, 200 is balanced and 300 unbalanced.
		balanced[k] = std::min(positive[k], negative[k]);
		unbalanced[k] = std::fabs(positive[k] - negative[k]);
	}
	// An owner that drives its object (a shadow, the player's movement) presses with that force: what of
	// it the contacts do not balance counts as pushing, not as being squeezed.
	if (!ownerPhysics && object->IsMoveable())
	{
		// The force that would bring the object to its driving speed within one simulation step.
		const float drivingForce = DrivingSpeed(object, owner) * object->GetMass() / PhysicsTimestep();
		const float pushing = unbalanced.Length();
		if (drivingForce > 0.0f && drivingForce > pushing)
		{
			// With a push of 100 and a driving force of 200, 50 moves over: the push grows to 150,
			// while the total and the squeeze each drop by 50. The squeeze stops at 0.
			const float grown = pushing * (1.0f - pushing / drivingForce);
			unbalanced *= 1.0f + (1.0f - pushing / drivingForce);
			total -= grown;
			const float squeeze = balanced.Length();
			balanced *= squeeze > 0.0f ? std::max(0.0f, squeeze - grown) / squeeze : 0.0f;
		}
	}
	Vector gravity;
	if (physenv)
		physenv->GetGravity(&gravity);
	float g = gravity.Length();
	// Dividing by gravity turns a force into the mass that would weigh as much: 6000 under a
	// gravity of 600 becomes 10. Without gravity the forces stay as they are.
	float scale = g > 0.0f ? 1.0f / g : 1.0f;
	total *= scale;
	balanced *= scale;
	unbalanced *= scale;
	float mass = object->GetMass();
	if (object->IsMoveable())
	{
		// Only half of what exceeds the object's own mass counts: a mass of 50 under a total of 90
		// reports 70.
		if (total > mass)
			total = mass + (total - mass) * 0.5f;
	}
	else
	{
		// An immovable object cannot push anything, so the unbalanced part is reported as received
		// and nothing as exerted.
		balanced = unbalanced;
		unbalanced.Init();
		if (!object->IsStatic())
			total += mass;
	}
	if (out)
	{
		out->exertedStress = unbalanced.Length();
		out->receivedStress = balanced.Length();
		// More than two buckets means some movable entity pressed on the object and was not
		// ignored.
		out->hasNonStaticStress = buckets.size() > 2;
	}
	return total;
}

void PhysWaterSplash(IPhysicsFluidController* fluid, IPhysicsObject* object, CBaseEntity* entity)
{
	if (!fluid || !object || !entity || (object->GetGameFlags() & PHYSF_PART_OF_RAGDOLL))
		return;
	Vector normal;
	float dist = 0.0f;
	fluid->GetSurfacePlane(&normal, &dist);
	const Matrix3x4& toWorld = entity->EntityToWorldTransform();
	int best = 0;
	float bestDot = -1.0f;
	// Finds the object axis closest to the surface normal. The axis after it then lies well away
	// from the normal, so the cross product below cannot shrink to zero.
	for (int axis = 0; axis < 3; ++axis)
	{
		float d = std::fabs(toWorld[0][axis] * normal.x + toWorld[1][axis] * normal.y + toWorld[2][axis] * normal.z);
		if (d > bestDot)
		{
			bestDot = d;
			best = axis;
		}
	}
	int next = (best + 1) % 3;
	Vector nextAxis(toWorld[0][next], toWorld[1][next], toWorld[2][next]);
	Vector dir1 = normal.Cross(nextAxis);
	NormalizeVector(dir1);
	Vector dir2 = normal.Cross(dir1);
	NormalizeVector(dir2);

	Vector origin;
	QAngle angles;
	object->GetPosition(&origin, &angles);
	const PhysicsShape* collide = object->GetCollide();
	// Without a collision shape the extents collapse to the origin, so both widths and the energy
	// come out as 0.
	auto extent = [&](const Vector& direction)
	{ return collide && physcollision ? physcollision->CollideGetExtent(collide, origin, angles, direction) : origin; };
	Vector plus1 = extent(dir1), minus1 = extent(-dir1), plus2 = extent(dir2), minus2 = extent(-dir2);
	// Half the outline's width along each surface direction.
	float w1 = DotProduct(plus1 - minus1, dir1) * 0.5f;
	float w2 = DotProduct(plus2 - minus2, dir2) * 0.5f;
	Vector centre = origin + dir1 * (DotProduct(plus1 + minus1, dir1) * 0.5f - DotProduct(origin, dir1)) +
					dir2 * (DotProduct(plus2 + minus2, dir2) * 0.5f - DotProduct(origin, dir2));
	// The footprint lies on the water's surface.
	centre -= normal * (DotProduct(centre, normal) - dist);

	Vector velocity;
	object->GetVelocity(&velocity, nullptr);
	float speed = -DotProduct(velocity, normal);
	// Speed enters squared, so its sign does not matter to the energy. A mass of 100 at speed 200
	// with half-widths of 20 gives 100 * 40000 * 400 * 4e-9 = 6.4.
	float energy = std::clamp(speed * object->GetMass() * speed * w1 * w2 * 4e-9f, 0.0f, 50.0f);
	// The entity is asked first, even at negligible energy, and returning true replaces the
	// standard effects.
	if (entity->PhysicsSplash(centre, normal, speed, energy))
		return;
	if (energy <= 0.1f)
		return;
	const char* name = energy <= 0.35f ? "waterripple" : "watersplash";
	auto random = [](float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : low; };
	// Maps energies of 0.35 to 50 onto scales of about 8 to 18, plus up to 2 at random.
	float scale = (energy - 0.35f) * 0.20140988f + 8.0f + random(0.0f, 2.0f);
	int flags = (entity->m_nWaterType & 0x10) ? 1 : 0;
	CEffectData data;
	data.m_vOrigin = centre;
	data.m_vNormal = normal;
	data.m_flScale = scale;
	data.m_fFlags = flags;
	DispatchEffect(name, data);
	if (w1 * w2 <= 500.0f)
		return;
	Vector corners[4] = {centre + dir1 * w1 + dir2 * w2, centre + dir1 * w1 - dir2 * w2, centre - dir1 * w1 + dir2 * w2,
						 centre - dir1 * w1 - dir2 * w2};
	// The upper bound must not exceed the size of the corner array. Corners are used in array
	// order, so a count of 2 covers the first two.
	int more = enginerandom ? enginerandom->RandomInt(1, 4) : 1;
	for (int i = 0; i < more; ++i)
	{
		// Drawn into separate variables because C++ leaves the evaluation order of function
		// arguments open; this way x, y and z take their random numbers in a fixed order.
		const float x = random(-4, 4);
		const float y = random(-4, 4);
		const float z = random(-4, 4);
		Vector at = corners[i] + Vector(x, y, z);
		data.m_vOrigin = at;
		data.m_flScale = scale + random(-3.0f, 1.0f);
		DispatchEffect(name, data);
	}
}
