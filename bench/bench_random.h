#pragma once
// The engine's random stream for benchmarks that run without an engine: simple and deterministic.
#include "platform/engine/random.h"

class BenchRandom final : public IUniformRandomStream
{
public:
	void SetSeed(int seed) override { m_state = static_cast<unsigned>(seed); }
	float RandomFloat(float low, float high) override { return low + (high - low) * Next() / 32767.0f; }
	int RandomInt(int low, int high) override { return low + static_cast<int>(Next()) % (high - low + 1); }

private:
	unsigned Next()
	{
		m_state = m_state * 1103515245u + 12345u;
		return (m_state >> 16) & 0x7FFF;
	}
	unsigned m_state = 1;
};
