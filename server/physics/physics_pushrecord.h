#pragma once
// What a blocked pusher asks of its push record (shared/physics/entity_links.h).
#include "brodel1/math/vector.h"
#include "shared/physics/entity_links.h"

class CBaseEntity;
class IPhysicsObject;

// The entity that blocks a pusher: among the object's contacts, the one that
// pushes back hardest against pushDirection, preferring entities it did not push.
CBaseEntity* FindPhysicsBlocker(IPhysicsObject* physics, const physicspushlist_t& list, const Vector& pushDirection);
