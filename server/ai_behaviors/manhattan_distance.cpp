/*
 * Adds up the absolute difference on each axis, so offsets of 3 and 4 give 7, not 5.
 */
#include "server/ai_behaviors/manhattan_distance.h"

#include <cmath>

#include "brodel1/math/vector.h"

float UTIL_ManhattanDistance(const Vector& a, const Vector& b)
{
	return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z);
}

float UTIL_ManhattanDistance2D(const Vector& a, const Vector& b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y); }
