#pragma once
// The push record a pusher keeps while it moves (data object PHYSICSPUSHLIST):
// where it started and whom it pushed how far.
#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"

class CBaseEntity;
class IPhysicsObject;

struct physicspushlist_t
{
	float localMoveTime;
	Vector localOrigin;
	QAngle localAngles;
	int pushedCount;
	EHANDLE pushedEnts[32];
	Vector pushVec[32];
};

// The entity that blocks a pusher: among the object's contacts, the one that
// pushes back hardest against pushDirection, preferring entities it did not push.
CBaseEntity* FindPhysicsBlocker(IPhysicsObject* physics, const physicspushlist_t& list, const Vector& pushDirection);
