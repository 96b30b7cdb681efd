#pragma once
// What a grenade's bounce does to the grenade itself, the same on both sides:
// how fast its tumbling animation plays, and when it counts as settled.
#include "brodel1/math/vector.h"

// 0.005 of the speed (units/s), at most 1; below 0.5 it stops tumbling.
inline float GrenadeBounceRate(float speed)
{
	const float rate = speed * 0.005f;
	if (rate > 1.0f)
		return 1.0f;
	return rate < 0.5f ? 0.0f : rate;
}

// Slow enough to lie still: the velocity, its vertical part scaled by 0.45, at most 60 long.
inline bool GrenadeBounceSettles(const Vector& velocity)
{
	return Vector(velocity.x, velocity.y, velocity.z * 0.45f).Length() <= 60.0f;
}
