#pragma once
// The geometry a collision property answers the same way in both libraries,
// over the engine's collideable face: collision space is the entity's own
// frame when the shape turns with it, else the world's axes moved to the
// collision origin, and normalised space runs 0..1 across the box on each axis.
// Each library's property keeps its own names for these and forwards here.
#include <cstdint>

#include "brodel1/math/vector.h"

class ICollideable;
class IPhysicsObject;
class IPhysicsShapes;
struct Matrix3x4;

// The shape may turn with its entity: solid flag 0x40 clear and a solid type
// other than none (0) and the axis-aligned box (2).
bool CollisionRotatable(const ICollideable& shape);
// Rotatable and turned: its collision angles are not all zero.
bool CollisionRotated(const ICollideable& shape);
// A translation-only matrix to the origin, from a ring of four (each call overwrites the oldest).
const Matrix3x4& CollisionTranslation(const Vector& origin);

Vector CollisionToWorldPoint(const ICollideable& shape, const Vector& local);
Vector WorldToCollisionPoint(const ICollideable& shape, const Vector& world);
// Directions only turn; an unrotated shape passes them unchanged.
Vector WorldToCollisionDirection(const ICollideable& shape, const Vector& world);
Vector NormalizedToCollisionPoint(const ICollideable& shape, const Vector& normalized);
// 0.5 on an axis where the box has no size.
Vector CollisionToNormalizedPoint(const ICollideable& shape, const Vector& local);
// A world point drawn uniformly between two normalised corners, each axis from the engine's random stream.
Vector RandomWorldPointInBounds(const ICollideable& shape, const Vector& normalizedMins, const Vector& normalizedMaxs);
// Inside the box or on its faces.
bool CollisionContainsWorldPoint(const ICollideable& shape, const Vector& world);
Vector CollisionNearestWorldPoint(const ICollideable& shape, const Vector& world);
float CollisionDistanceFromPoint(const ICollideable& shape, const Vector& world);
// How far the box reaches along a world direction, measured from the world's origin.
float CollisionSupportDistance(const ICollideable& shape, const Vector& direction);

// The world axis-aligned bounds of a box given in collision space: in the root move
// parent's frame when the shape is aligned with it (flag 0x100), turned with the
// entity when rotated, else moved to the collision origin.
void CollisionWorldBounds(const ICollideable& shape, const Vector& mins, const Vector& maxs, Vector* worldMins,
						  Vector* worldMaxs);
// The collision box's world bounds; with flag 0x80 widened by the bloat in x and y,
// its top raised by half of it.
void CollisionTriggerBounds(const ICollideable& shape, float bloat, Vector* worldMins, Vector* worldMaxs);
// The box grown to hold any turn of it (when rotatable), at the collision origin.
void CollisionRotationExpandedBounds(const ICollideable& shape, Vector* worldMins, Vector* worldMaxs);
// The physics object's bounds at the collision origin and angles: its collision model's,
// else its sphere's, else the origin alone; with flag 0x80 joined with the trigger bounds.
void CollisionPhysicsBounds(const ICollideable& shape, IPhysicsObject* object, IPhysicsShapes* shapes,
							Vector* worldMins, Vector* worldMaxs);
// The surrounding box is kept relative to the collision origin, so moving the entity
// needs no rebuild: when rebuilt is true the world box just built is kept, else the
// kept box is moved to the origin.
void KeepSurroundingBounds(const Vector& origin, bool rebuilt, Vector& keptMins, Vector& keptMaxs, Vector* worldMins,
						   Vector* worldMaxs);
// Triggers touch it unless it is a trigger itself (flag 0x08) or debris (collision group 1).
bool CollisionCanTouchTriggers(const ICollideable& shape);
// Moves the shape's partition entry to its surrounding box widened by a unit, or
// to its origin alone when its radius is 0.
void MoveCollisionPartitionEntry(ICollideable& shape, uint16_t handle, float radius);
