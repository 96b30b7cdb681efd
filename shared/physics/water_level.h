#pragma once
// Where the water above a point ends, from the engine's point contents.
#include "brodel1/math/vector.h"

// The height of the water surface between min z and max z above position
// (min z when the bottom is dry, max z when the top is wet).
float UTIL_WaterLevel(const Vector& position, float minZ, float maxZ);
