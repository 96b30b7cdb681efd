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

void PhysDestroyObject(IPhysicsObject* object, CBaseEntity*)
{
	if (!object)
		return;
	object->SetGameData(nullptr);
	if (physenv)
		physenv->DestroyObject(object);
}
