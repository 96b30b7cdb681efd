/*
 * Routes questions about picking up, dropping, carrying and launching an entity to its own
 * IPlayerPickupVPhysics, and supplies a fallback when it has none. The interface is looked up
 * again on each call, so nothing is remembered between them. CanPickupObject stands apart: it
 * judges the physics objects by mass, size and whether they can move, and does not ask
 * AllowPickup, so a caller that wants both answers must make both calls.
 */
#include "server/player/player_pickup.h"

#include "brodel1/math/mathlib.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/animation/player_pickup_vphysics.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physbox.h"
#include "server/physics/props.h"
#include "server/player/player.h"
#include "server/weapons/bounce_bomb.h"
#include "shared/physics/physics_flags.h"

namespace
{
// A null entity yields a null interface, so the functions built on this treat it like an entity
// without one.
IPlayerPickupVPhysics* PickupInterface(CBaseEntity* entity) { return dynamic_cast<IPlayerPickupVPhysics*>(entity); }

Vector RandomLaunchSpin()
{
	if (!enginerandom)
		return Vector(0.0f, 0.0f, 0.0f);
	// The draws are separate statements because the order in which constructor arguments are
	// evaluated is not fixed; this way x, y and z take their random numbers in a set order.
	const float x = enginerandom->RandomFloat(-600.0f, 600.0f);
	const float y = enginerandom->RandomFloat(-600.0f, 600.0f);
	const float z = enginerandom->RandomFloat(-600.0f, 600.0f);
	return Vector(x, y, z);
}
}

Vector CDefaultPlayerPickupVPhysics::LaunchAngularImpulse() { return RandomLaunchSpin(); }

// An entity without the interface may be picked up, whereas the yes-or-no questions further down
// default to false.
bool PlayerPickupCanBePickedUp(CBaseEntity* entity, CBasePlayer* player, int reason)
{
	IPlayerPickupVPhysics* pickup = PickupInterface(entity);
	return !pickup || pickup->AllowPickup(player, reason);
}

void PlayerPickupNotifyPickedUp(CBaseEntity* entity, CBasePlayer* player, int reason)
{
	if (IPlayerPickupVPhysics* pickup = PickupInterface(entity))
		pickup->OnPhysGunPickup(player, reason);
}

void PlayerPickupNotifyDropped(CBaseEntity* entity, CBasePlayer* player, int reason)
{
	if (IPlayerPickupVPhysics* pickup = PickupInterface(entity))
		pickup->OnPhysGunDrop(player, reason);
}

bool PlayerPickupForcesGrabberOpen(CBaseEntity* entity, CBasePlayer* player)
{
	IPlayerPickupVPhysics* pickup = PickupInterface(entity);
	return pickup && pickup->ForcesGrabberOpen(player);
}

bool PlayerPickupUsesLaunchForces(CBaseEntity* entity)
{
	IPlayerPickupVPhysics* pickup = PickupInterface(entity);
	return pickup && pickup->UsesLaunchForces();
}

bool PlayerPickupGetCarryAngles(CBaseEntity* entity, CBasePlayer* player, const Matrix3x4& playerFrame,
								QAngle& angles)
{
	IPlayerPickupVPhysics* pickup = PickupInterface(entity);
	if (!pickup || !pickup->WantsCarryAngles(player))
		return false;
	Matrix3x4 preferred, world;
	AnglesToMatrix(pickup->CarryAngles(), preferred);
	// The player's frame comes first, so the preferred angles turn with the player: a preference
	// of zero yields the frame's own angles.
	ConcatTransforms(playerFrame, preferred, world);
	MatrixToAngles(world, angles);
	return true;
}

Vector PlayerPickupGetLaunchSpin(CBaseEntity* entity)
{
	if (IPlayerPickupVPhysics* pickup = PickupInterface(entity))
		return pickup->LaunchAngularImpulse();
	return RandomLaunchSpin();
}

void PlayerPickupForceDropIfHeld(CBaseEntity* entity)
{
	IPhysicsObject* physics = entity ? entity->VPhysicsGetObject() : nullptr;
	// The held flag on the physics object is tested first, so an entity nobody carries never
	// reaches the player.
	if (!physics || !(physics->GetGameFlags() & PHYSF_PLAYER_HELD))
		return;
	if (CBasePlayer* player = UTIL_GetLocalPlayer())
		player->ForceDropOfCarriedPhysObjects(entity);
}

// A limit of zero or less switches off that check. An entity that physics does not move, or that
// has no physics objects, is refused.
bool CBasePlayer::CanPickupObject(CBaseEntity* object, float massLimit, float sizeLimit)
{
	// Frozen objects the gravity weapon may free when it grabs them.
	constexpr int kPropMotionOnGravityWeapon = 0x40;
	constexpr int kPhysBoxMotionOnGravityWeapon = 0x20000;
	if (!object || object->GetMoveType() != MOVETYPE_VPHYSICS)
		return false;
	IPhysicsObject* list[32];
	const int count = object->VPhysicsGetObjectList(list, 32);
	if (count < 1)
		return false;
	float mass = 0.0f;
	bool frozen = false;
	for (int i = 0; i < count; ++i)
	{
		// The limit applies to the sum: three pieces of 20 make 60 and fail a limit of 50. One
		// hinged or forbidden piece refuses the whole entity.
		mass += list[i]->GetMass();
		if ((list[i]->GetGameFlags() & PHYSF_NO_PLAYER_PICKUP) || list[i]->IsHinged())
			return false;
		frozen = frozen || !list[i]->IsMoveable();
	}
	if (massLimit > 0.0f && mass > massLimit)
		return false;
	// One immovable piece makes the entity count as frozen. It then passes only if its class
	// grants an exception: a bomb that allows pickup, or a prop or box with the matching spawn
	// flag.
	if (frozen)
	{
		auto* bomb = dynamic_cast<CBounceBomb*>(object);
		auto* prop = dynamic_cast<CPhysicsProp*>(object);
		auto* box = dynamic_cast<CPhysBox*>(object);
		const bool freed = (bomb && bomb->IsPickupAllowed()) || (prop && (prop->m_spawnflags & kPropMotionOnGravityWeapon)) ||
						   (box && (box->m_spawnflags & kPhysBoxMotionOnGravityWeapon));
		if (!freed)
			return false;
	}
	if (sizeLimit > 0.0f)
	{
		// The bounds are in the entity's own space, so turning it does not change the result.
		// Being too long on a single axis is enough to refuse.
		const Vector size = object->CollisionProp()->OBBMaxs() - object->CollisionProp()->OBBMins();
		if (size.x > sizeLimit || size.y > sizeLimit || size.z > sizeLimit)
			return false;
	}
	return true;
}
