#pragma once
// The launch velocity of a lobbed throw from start to target. This least form
// finds no arc for any throw and answers the zero vector, the answer for "no
// arc fits".
#include "brodel1/math/vector.h"

class CBaseEntity;

Vector ComputeTossVelocity(CBaseEntity* thrower, const Vector& start, const Vector& target, float heightRatio,
						   float gravityScale, bool randomize);
