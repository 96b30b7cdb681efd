// Physics objects for entities. Models carry no collision data in this engine
// yet, so only the box forms can build an object; the model forms answer null.
#include <new>

#include "platform/brodel0/dbg.h"
#include "platform/engine/ivphysics.h"
#include "server/entity/baseentity.h"
#include "server/physics/physics_hook.h"

namespace
{
objectparams_t DefaultBoxParams(CBaseEntity* entity, const Vector& mins, const Vector& maxs)
{
	objectparams_t params;
	params.mass = 85.0f;
	params.inertia = 1.0e24f;
	params.pName = entity ? STRING(entity->GetModelName()) : "";
	params.pGameData = entity;
	Vector size = maxs - mins;
	params.volume = size.x * size.y * size.z;
	return params;
}

IPhysicsObject* CreateBoxObject(CBaseEntity* entity, const Vector& mins, const Vector& maxs, const Vector& origin,
								const QAngle& angles, bool isStatic)
{
	if (!physenv || !physcollision || !physprops)
		return nullptr;
	CPhysCollide* collide = physcollision->BBoxToCollide(mins, maxs);
	if (!collide)
		return nullptr;
	objectparams_t params = DefaultBoxParams(entity, mins, maxs);
	int surface = physprops->GetSurfaceIndex("flesh");
	IPhysicsObject* object = isStatic ? physenv->CreatePolyObjectStatic(collide, surface, origin, angles, &params)
									  : physenv->CreatePolyObject(collide, surface, origin, angles, &params);
	if (!object)
		physcollision->DestroyCollide(collide);
	return object;
}
} // namespace

IPhysicsObject* PhysModelCreate(CBaseEntity*, int, const Vector&, const QAngle&, objectparams_t*) { return nullptr; }

IPhysicsObject* PhysModelCreateUnmoveable(CBaseEntity*, int, const Vector&, const QAngle&) { return nullptr; }

IPhysicsObject* PhysModelCreateBox(CBaseEntity* entity, const Vector& mins, const Vector& maxs, const Vector& origin,
								   bool isStatic)
{
	return CreateBoxObject(entity, mins, maxs, origin, QAngle(0, 0, 0), isStatic);
}

IPhysicsObject* PhysModelCreateOBB(CBaseEntity* entity, const Vector& mins, const Vector& maxs, const Vector& origin,
								   const QAngle& angles, bool isStatic)
{
	return CreateBoxObject(entity, mins, maxs, origin, angles, isStatic);
}

void PhysDestroyObject(IPhysicsObject* object, CBaseEntity* entity)
{
	if (!object)
		return;
	object->SetGameData(nullptr);
	// The pair hash must not keep pointers to what is going away.
	if (g_EntityCollisionHash)
	{
		g_EntityCollisionHash->RemoveAllPairsForObject(object);
		if (entity && entity->IsMarkedForDeletion())
			g_EntityCollisionHash->RemoveAllPairsForObject(entity);
	}
	if (physenv)
		physenv->DestroyObject(object);
}

// --- pairs that do not collide ------------------------------------------------------------

namespace
{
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
	entity0->CollisionRulesChanged();
	entity1->CollisionRulesChanged();
}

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
	SwitchObjectPair(EntityOfObject(object0), EntityOfObject(object1), object0, object1, true);
}

void PhysEnableEntityCollisions(IPhysicsObject* object0, IPhysicsObject* object1)
{
	SwitchObjectPair(EntityOfObject(object0), EntityOfObject(object1), object0, object1, false);
}

void PhysDisableObjectCollisions(IPhysicsObject* object0, IPhysicsObject* object1)
{
	SwitchObjectPair(object0, object1, object0, object1, true);
}

void PhysEnableObjectCollisions(IPhysicsObject* object0, IPhysicsObject* object1)
{
	SwitchObjectPair(object0, object1, object0, object1, false);
}
