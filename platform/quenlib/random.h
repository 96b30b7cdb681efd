#pragma once
#include <cstdint>

#include "platform/quenlib/quenlib_api.h"

// One random stream per process; after RandomSeed it repeats exactly.
QUENLIB_API void RandomSeed(int32_t seed);
// Uniform in [low, high].
QUENLIB_API float RandomFloat(float low = 0.0f, float high = 1.0f);
// Uniform in [low, high], both ends included.
QUENLIB_API int32_t RandomInt(int32_t low, int32_t high);

// A stream of its own: two streams with one seed give the same draws in the
// same order, whatever the process stream does meanwhile.
class CUniformRandomStream
{
public:
	QUENLIB_API void SetSeed(int32_t seed);
	QUENLIB_API float RandomFloat(float low = 0.0f, float high = 1.0f);
	QUENLIB_API int32_t RandomInt(int32_t low, int32_t high);

private:
	uint64_t m_state = 0x9E3779B97F4A7C15ull;
};
