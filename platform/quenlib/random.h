#pragma once
#include <cstdint>

#include "platform/quenlib/quenlib_api.h"

// One random stream per process; after RandomSeed it repeats exactly.
QUENLIB_API void RandomSeed(int32_t seed);
// Uniform in [low, high].
QUENLIB_API float RandomFloat(float low = 0.0f, float high = 1.0f);
// Uniform in [low, high], both ends included.
QUENLIB_API int32_t RandomInt(int32_t low, int32_t high);
