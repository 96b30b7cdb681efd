// Pairs of entities or physics objects that must not collide.
#include "platform/engine/physics_engine.h"
#include "server/entity/baseentity.h"
#include "server/physics/physics_hook.h"

// --- pairs that do not collide ------------------------------------------------------------

namespace
{
// The object's game data is taken to be its entity. A null object gives null, which SwitchHashPair
// turns down, so the overloads below need no check of their own.
CBaseEntity* EntityOfObject(IPhysicsObject* object)
{
	return object ? static_cast<CBaseEntity*>(object->GetGameData()) : nullptr;
}

void RecheckObject(IPhysicsObject* object)
{
	if (object && !object->IsStatic())
		object->RecheckCollisionFilter();
}

// Adds or removes the pair; false when there is no pair to switch.
bool SwitchHashPair(void* first, void* second, bool disable)
{
	// A refused pair returns false, so the callers skip their rechecks.
	if (!g_EntityCollisionHash || !first || !second)
		return false;
	if (disable)
		g_EntityCollisionHash->AddObjectPair(first, second);
	else
		g_EntityCollisionHash->RemoveObjectPair(first, second);
	return true;
}

void SwitchEntityPair(CBaseEntity* entity0, CBaseEntity* entity1, bool disable)
{
	if (!SwitchHashPair(entity0, entity1, disable))
		return;
	// Comes after the hash has changed, so a filter that asks PhysEntityCollisionsAreDisabled gets
	// the new answer.
	entity0->CollisionRulesChanged();
	entity1->CollisionRulesChanged();
}

// The first two arguments are the hash keys, either entities or physics objects; object0 and
// object1 are what gets refiltered.
void SwitchObjectPair(void* first, void* second, IPhysicsObject* object0, IPhysicsObject* object1, bool disable)
{
	if (!SwitchHashPair(first, second, disable))
		return;
	RecheckObject(object0);
	RecheckObject(object1);
}
} // namespace

void PhysDisableEntityCollisions(CBaseEntity* entity0, CBaseEntity* entity1)
{
	SwitchEntityPair(entity0, entity1, true);
}

void PhysEnableEntityCollisions(CBaseEntity* entity0, CBaseEntity* entity1)
{
	SwitchEntityPair(entity0, entity1, false);
}

bool PhysEntityCollisionsAreDisabled(CBaseEntity* entity0, CBaseEntity* entity1)
{
	return g_EntityCollisionHash && entity0 && entity1 && g_EntityCollisionHash->IsObjectPairInHash(entity0, entity1);
}

void PhysDisableEntityCollisions(IPhysicsObject* object0, IPhysicsObject* object1)
{
	// Keyed by the owning entities, so this is the same pair the entity overload sets, but only
	// the two given objects are refiltered.
	SwitchObjectPair(EntityOfObject(object0), EntityOfObject(object1), object0, object1, true);
}

void PhysEnableEntityCollisions(IPhysicsObject* object0, IPhysicsObject* object1)
{
	SwitchObjectPair(EntityOfObject(object0), EntityOfObject(object1), object0, object1, false);
}

void PhysDisableObjectCollisions(IPhysicsObject* object0, IPhysicsObject* object1)
{
	// Keyed by the objects themselves, a separate entry from their entities' pair: enabling one
	// kind leaves the other in the hash.
	SwitchObjectPair(object0, object1, object0, object1, true);
}

void PhysEnableObjectCollisions(IPhysicsObject* object0, IPhysicsObject* object1)
{
	SwitchObjectPair(object0, object1, object0, object1, false);
}
