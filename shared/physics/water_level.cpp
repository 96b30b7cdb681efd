/*
 * Finds a water surface by testing single points and halving the height range between a wet bottom
 * and a dry top.
 */
#include "shared/physics/water_level.h"

#include "platform/engine/enginetrace.h"
#include "shared/physics/contents.h"

// Each library's own binding of the engine's traces.
extern IEngineTrace* enginetrace;

namespace
{
bool InWater(const Vector& point)
{
	return enginetrace && (enginetrace->GetPointContents(point, nullptr) & HITS_WATER) != 0;
}
} // namespace

float UTIL_WaterLevel(const Vector& position, float minZ, float maxZ)
{
	Vector point = position;
	point.z = minZ;
	if (!InWater(point))
		return minZ;
	point.z = maxZ;
	if (InWater(point))
		return maxZ;
	float low = minZ;
	float high = maxZ;
	float probe = minZ;
	// Low stays wet and high dry. From 0 to 8 with the surface at 3.4, probes 4, 2 and 3 end at 3.
	while (high - low > 1.0f)
	{
		probe = low + (high - low) * 0.5f;
		point.z = probe;
		if (InWater(point))
			low = probe;
		else
			high = probe;
	}
	return probe;
}
