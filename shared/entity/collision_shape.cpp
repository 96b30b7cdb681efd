/*
 * Answers geometric questions about an entity's collision box through the engine's collideable
 * interface, so that both libraries share one set of rules. Point and distance queries bring the
 * world point into the box's own frame, work there axis by axis, and go back to world space if a
 * point is wanted. The bounds functions build world axis-aligned boxes from the box, its trigger
 * margin or its physics object. The partition update then takes the shape's surrounding box and
 * reports it to the engine. Apart from the ring of translation matrices, nothing is kept here
 * between calls.
 */
#include "shared/entity/collision_shape.h"

#include <algorithm>
#include <cmath>

#include "brodel1/math/mathlib.h"
#include "platform/engine/icollideable.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/engine/spatial_partition.h"
#include "shared/entity/entity_consts.h"

// Each library's own engine services.
extern IUniformRandomStream* enginerandom;
extern ISpatialPartition* partition;

namespace
{
constexpr int kCollisionGroupDebris = 1;

// Gives the point of the box nearest to a point in collision space; a point already inside comes
// back unchanged. std::clamp requires mins to be no greater than maxs on each axis.
Vector Clamped(const ICollideable& shape, const Vector& local)
{
	Vector clamped;
	for (int axis = 0; axis < 3; ++axis)
		clamped[axis] = std::clamp(local[axis], shape.OBBMins()[axis], shape.OBBMaxs()[axis]);
	return clamped;
}
} // namespace

bool CollisionRotatable(const ICollideable& shape)
{
	const int solid = shape.GetSolid();
	return !(shape.GetSolidFlags() & SOLIDF_FORCE_WORLD_ALIGNED) && solid != SHAPE_NONE && solid != SHAPE_BBOX;
}

bool CollisionRotated(const ICollideable& shape)
{
	if (!CollisionRotatable(shape))
		return false;
	const QAngle& angles = shape.GetCollisionAngles();
	// The comparison is exact, so a yaw of 360 still counts as turned and takes the matrix path.
	return angles.x != 0.0f || angles.y != 0.0f || angles.z != 0.0f;
}

const Matrix3x4& CollisionTranslation(const Vector& origin)
{
	// A returned reference stays good until the fourth call after it, which writes the same slot
	// again. Copy the matrix to keep it longer.
	static Matrix3x4 s_ring[4];
	static int s_next = 0;
	Matrix3x4& m = s_ring[s_next];
	// The mask wraps the index: 0, 1, 2, 3, then 0 again.
	s_next = (s_next + 1) & 3;
	MatrixSetIdentity(m);
	MatrixSetColumn(origin, 3, m);
	return m;
}

Vector CollisionToWorldPoint(const ICollideable& shape, const Vector& local)
{
	// The same test chooses the path here and in the inverse, so a point sent there and back uses
	// matching rules. Without a turn only the origin is added, and the shape's matrix is not read.
	if (!CollisionRotated(shape))
		return local + shape.GetCollisionOrigin();
	Vector world;
	MatrixTransformPoint(local, shape.CollisionToWorldTransform(), world);
	return world;
}

Vector WorldToCollisionPoint(const ICollideable& shape, const Vector& world)
{
	if (!CollisionRotated(shape))
		return world - shape.GetCollisionOrigin();
	Vector local;
	MatrixInverseTransformPoint(world, shape.CollisionToWorldTransform(), local);
	return local;
}

Vector WorldToCollisionDirection(const ICollideable& shape, const Vector& world)
{
	if (!CollisionRotated(shape))
		return world;
	Vector local;
	MatrixInverseRotateVector(world, shape.CollisionToWorldTransform(), local);
	return local;
}

Vector NormalizedToCollisionPoint(const ICollideable& shape, const Vector& normalized)
{
	const Vector& mins = shape.OBBMins();
	const Vector& maxs = shape.OBBMaxs();
	Vector local;
	// With a box from -16 to 16, 0.25 gives -16 + 32 * 0.25 = -8. Values outside 0..1 are not
	// clamped and land outside the box.
	for (int axis = 0; axis < 3; ++axis)
		local[axis] = mins[axis] + (maxs[axis] - mins[axis]) * normalized[axis];
	return local;
}

Vector CollisionToNormalizedPoint(const ICollideable& shape, const Vector& local)
{
	const Vector& mins = shape.OBBMins();
	const Vector& maxs = shape.OBBMaxs();
	Vector normalized;
	for (int axis = 0; axis < 3; ++axis)
	{
		const float size = maxs[axis] - mins[axis];
		// A flat axis would divide by zero. The 0.5 still converts back to the right place, since
		// a size of 0 turns any fraction into mins.
		normalized[axis] = size == 0.0f ? 0.5f : (local[axis] - mins[axis]) / size;
	}
	return normalized;
}

Vector RandomWorldPointInBounds(const ICollideable& shape, const Vector& normalizedMins, const Vector& normalizedMaxs)
{
	Vector normalized;
	// The draw is made in normalised space and converted afterwards, so the point follows the box
	// when it is turned. Without a random stream the result is the normalizedMins corner.
	for (int axis = 0; axis < 3; ++axis)
		normalized[axis] = enginerandom ? enginerandom->RandomFloat(normalizedMins[axis], normalizedMaxs[axis])
										: normalizedMins[axis];
	return CollisionToWorldPoint(shape, NormalizedToCollisionPoint(shape, normalized));
}

bool CollisionContainsWorldPoint(const ICollideable& shape, const Vector& world)
{
	// Testing in the box's own frame keeps the answer exact for a turned box, where its world
	// bounds would also take in empty corners.
	const Vector local = WorldToCollisionPoint(shape, world);
	for (int axis = 0; axis < 3; ++axis)
		if (local[axis] < shape.OBBMins()[axis] || local[axis] > shape.OBBMaxs()[axis])
			return false;
	return true;
}

Vector CollisionNearestWorldPoint(const ICollideable& shape, const Vector& world)
{
	return CollisionToWorldPoint(shape, Clamped(shape, WorldToCollisionPoint(shape, world)));
}

float CollisionDistanceFromPoint(const ICollideable& shape, const Vector& world)
{
	const Vector local = WorldToCollisionPoint(shape, world);
	// Turning and moving do not change lengths, so the distance can be measured in collision
	// space. A point inside the box gives 0.
	return (local - Clamped(shape, local)).Length();
}

float CollisionSupportDistance(const ICollideable& shape, const Vector& direction)
{
	// Unturned at origin (10, 0, 0) with x from -16 to 16, direction (1, 0, 0) gives 10 + 16 = 26
	// and (-1, 0, 0) gives -10 + 16 = 6. The result is in world units only for a direction of
	// length 1; otherwise it scales with the length.
	float distance = DotProduct(direction, shape.GetCollisionOrigin());
	const Vector local = WorldToCollisionDirection(shape, direction);
	// The sign of each component picks the face that lies furthest along the direction, so the
	// three choices together name the furthest corner.
	for (int axis = 0; axis < 3; ++axis)
		distance += local[axis] * (local[axis] >= 0.0f ? shape.OBBMaxs()[axis] : shape.OBBMins()[axis]);
	return distance;
}

void CollisionWorldBounds(const ICollideable& shape, const Vector& mins, const Vector& maxs, Vector* worldMins,
						  Vector* worldMaxs)
{
	const Vector& origin = shape.GetCollisionOrigin();
	// The root parent's frame is tried first and wins even when the shape itself is turned.
	if (const Matrix3x4* root = shape.GetRootParentToWorldTransform())
	{
		// Work on a copy, as the parent's matrix is const. Replacing column 3 keeps the parent's
		// rotation but puts the box at the shape's own origin.
		Matrix3x4 frame = *root;
		MatrixSetColumn(origin, 3, frame);
		TransformBoundingBox(frame, mins, maxs, *worldMins, *worldMaxs);
		return;
	}
	if (CollisionRotated(shape))
	{
		TransformBoundingBox(shape.CollisionToWorldTransform(), mins, maxs, *worldMins, *worldMaxs);
		return;
	}
	*worldMins = origin + mins;
	*worldMaxs = origin + maxs;
}

void CollisionTriggerBounds(const ICollideable& shape, float bloat, Vector* worldMins, Vector* worldMaxs)
{
	CollisionWorldBounds(shape, shape.OBBMins(), shape.OBBMaxs(), worldMins, worldMaxs);
	if (!(shape.GetSolidFlags() & SOLIDF_USE_TRIGGER_BOUNDS))
		return;
	// The bottom stays where it is: a bloat of 24 moves each side out by 24 and the top up by 12.
	worldMins->x -= bloat;
	worldMins->y -= bloat;
	worldMaxs->x += bloat;
	worldMaxs->y += bloat;
	worldMaxs->z += bloat * 0.5f;
}

void CollisionRotationExpandedBounds(const ICollideable& shape, Vector* worldMins, Vector* worldMaxs)
{
	Vector mins = shape.OBBMins(), maxs = shape.OBBMaxs();
	if (CollisionRotatable(shape))
		for (int axis = 0; axis < 3; ++axis)
		{
			const float reach = std::max(std::fabs(mins[axis]), std::fabs(maxs[axis]));
			mins[axis] = -reach;
			maxs[axis] = reach;
		}
	const Vector& origin = shape.GetCollisionOrigin();
	*worldMins = origin + mins;
	*worldMaxs = origin + maxs;
}

void CollisionPhysicsBounds(const ICollideable& shape, IPhysicsObject* object, IPhysicsShapes* shapes,
							Vector* worldMins, Vector* worldMaxs)
{
	const Vector& origin = shape.GetCollisionOrigin();
	// A collision model can only be measured through the shapes interface. Without that interface
	// the sphere radius is tried next, and with no object at all the bounds shrink to the origin.
	if (object && object->GetCollide() && shapes)
		shapes->CollideGetAABB(worldMins, worldMaxs, object->GetCollide(), origin, shape.GetCollisionAngles());
	else if (object && object->GetSphereRadius() > 0.0f)
	{
		const float r = object->GetSphereRadius();
		*worldMins = origin - Vector(r, r, r);
		*worldMaxs = origin + Vector(r, r, r);
	}
	else
	{
		*worldMins = *worldMaxs = origin;
	}
	if (!(shape.GetSolidFlags() & SOLIDF_USE_TRIGGER_BOUNDS))
		return;
	Vector triggerMins, triggerMaxs;
	// Asked through the virtual call, so each library's property applies its own trigger margin.
	// The box from above must already be written, because the loop only widens it.
	shape.WorldSpaceTriggerBounds(&triggerMins, &triggerMaxs);
	for (int axis = 0; axis < 3; ++axis)
	{
		(*worldMins)[axis] = std::min((*worldMins)[axis], triggerMins[axis]);
		(*worldMaxs)[axis] = std::max((*worldMaxs)[axis], triggerMaxs[axis]);
	}
}

void KeepSurroundingBounds(const Vector& origin, bool rebuilt, Vector& keptMins, Vector& keptMaxs, Vector* worldMins,
						   Vector* worldMaxs)
{
	// On a rebuild the world box is input; otherwise it is output. A box starting at x = 84 with
	// the origin at 100 is kept as -16, and with the origin at 150 it comes back as 134. The first
	// call must be a rebuild, or the kept box holds nothing meaningful.
	if (rebuilt)
	{
		keptMins = *worldMins - origin;
		keptMaxs = *worldMaxs - origin;
		return;
	}
	*worldMins = keptMins + origin;
	*worldMaxs = keptMaxs + origin;
}

bool CollisionCanTouchTriggers(const ICollideable& shape)
{
	return !(shape.GetSolidFlags() & SOLIDF_TRIGGER) && shape.GetCollisionGroup() != kCollisionGroupDebris;
}

void MoveCollisionPartitionEntry(ICollideable& shape, uint16_t handle, float radius)
{
	// A shape without a partition entry has nothing to move.
	if (!partition || handle == SPATIAL_INVALID_HANDLE)
		return;
	// A zero radius takes the cheap path, and the surrounding box is not computed.
	if (radius == 0.0f)
	{
		const Vector& origin = shape.GetCollisionOrigin();
		partition->ElementMoved(handle, origin, origin);
		return;
	}
	Vector mins, maxs;
	shape.WorldSpaceSurroundingBounds(&mins, &maxs);
	partition->ElementMoved(handle, mins - Vector(1, 1, 1), maxs + Vector(1, 1, 1));
}
