#pragma once
// Launch velocities for lobbed and straight throws that clear the world (grenades,
// thrown objects, leaping creatures), and a search for a point of a target an
// entity can see. Every answer of "no throw fits" is the zero vector.
#include "brodel1/math/vector.h"

class CBaseEntity;

// A lob from start to target whose apex stays below the ceiling over the midpoint; heightRatio (unless -1)
// caps the apex at that fraction of the throw's length above the higher end. Randomise scatters the target.
Vector ComputeTossVelocity(CBaseEntity* thrower, const Vector& start, const Vector& target, float heightRatio,
						   float gravityScale, bool randomize, const Vector* hullMins = nullptr,
						   const Vector* hullMaxs = nullptr);
// A throw at the given speed that falls onto the target.
Vector ComputeThrowVelocity(CBaseEntity* thrower, const Vector& start, const Vector& target, float speed,
							float gravityScale, const Vector* hullMins = nullptr, const Vector* hullMaxs = nullptr);
// Up to five random points of the target's box, inset from its faces, tried from the viewer's eyes.
bool FindVisiblePointOnEntity(CBaseEntity* viewer, CBaseEntity* target, Vector* point, float inset = 0.0f);
