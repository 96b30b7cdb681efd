/*
 * Two kinds of stream share the same helpers: the free functions advance g_state, and each
 * CUniformRandomStream advances its own m_state. A draw changes only the state passed in, so the
 * streams do not disturb each other.
 */
#include "platform/quenlib/random.h"

namespace
{
// xorshift64*: small, fast and identical on every machine.
uint32_t Next(uint64_t& state)
{
	state ^= state >> 12;
	state ^= state << 25;
	state ^= state >> 27;
	return static_cast<uint32_t>((state * 0x2545F4914F6CDD1Dull) >> 32);
}

// splitmix the seed so that nearby seeds give unrelated streams and 0 is valid
uint64_t SeedState(int32_t seed)
{
	uint64_t z = static_cast<uint64_t>(static_cast<uint32_t>(seed)) + 0x9E3779B97F4A7C15ull;
	z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
	z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
	// The state must not be 0, since the shifts and xors in Next would then give 0 forever.
	return (z ^ (z >> 31)) | 1;
}

float Float(uint64_t& state, float low, float high)
{
	// Keeps the top 24 bits, as many as a float holds exactly.
	float unit = static_cast<float>(Next(state) >> 8) * (1.0f / 16777215.0f);
	return low + (high - low) * unit;
}

int32_t Int(uint64_t& state, int32_t low, int32_t high)
{
	if (high <= low)
		return low;
	// Widened to 64 bits so the full int32_t span fits. For -3 to 3 the range is 7, and a draw of
	// 0x80000000 scales to 3, giving 0.
	uint64_t range = static_cast<uint64_t>(static_cast<int64_t>(high) - low) + 1;
	return static_cast<int32_t>(low + static_cast<int64_t>((static_cast<uint64_t>(Next(state)) * range) >> 32));
}

uint64_t g_state = 0x9E3779B97F4A7C15ull;
} // namespace

void RandomSeed(int32_t seed) { g_state = SeedState(seed); }

float RandomFloat(float low, float high) { return Float(g_state, low, high); }

int32_t RandomInt(int32_t low, int32_t high) { return Int(g_state, low, high); }

void CUniformRandomStream::SetSeed(int32_t seed) { m_state = SeedState(seed); }

float CUniformRandomStream::RandomFloat(float low, float high) { return Float(m_state, low, high); }

int32_t CUniformRandomStream::RandomInt(int32_t low, int32_t high) { return Int(m_state, low, high); }
