#include "platform/quenlib/random.h"

namespace
{
// xorshift64*: small, fast and identical on every machine.
uint64_t g_state = 0x9E3779B97F4A7C15ull;

uint32_t Next()
{
	g_state ^= g_state >> 12;
	g_state ^= g_state << 25;
	g_state ^= g_state >> 27;
	return static_cast<uint32_t>((g_state * 0x2545F4914F6CDD1Dull) >> 32);
}
} // namespace

void RandomSeed(int32_t seed)
{
	// splitmix the seed so that nearby seeds give unrelated streams and 0 is valid
	uint64_t z = static_cast<uint64_t>(static_cast<uint32_t>(seed)) + 0x9E3779B97F4A7C15ull;
	z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
	z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
	g_state = (z ^ (z >> 31)) | 1;
}

float RandomFloat(float low, float high)
{
	float unit = static_cast<float>(Next() >> 8) * (1.0f / 16777215.0f);
	return low + (high - low) * unit;
}

int32_t RandomInt(int32_t low, int32_t high)
{
	if (high <= low)
		return low;
	uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
	return static_cast<int32_t>(low + static_cast<int64_t>((static_cast<uint64_t>(Next()) * range) >> 32));
}
