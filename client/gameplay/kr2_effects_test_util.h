#pragma once
// For the tests of the base game's client effects: a random stream that always
// answers the same point of each range, swapped in for the engine's while a test
// runs, so a draw's outcome is the range's low end, high end or any fraction.
#include "client/entry/engine_interfaces.h"
#include "platform/engine/random.h"

class CFixedRandom final : public IUniformRandomStream
{
public:
	// fraction 0 answers each range's low end, 1 its high end.
	explicit CFixedRandom(float fraction) : m_fraction(fraction), m_previous(enginerandom) { enginerandom = this; }
	~CFixedRandom() { enginerandom = m_previous; }
	CFixedRandom(const CFixedRandom&) = delete;
	CFixedRandom& operator=(const CFixedRandom&) = delete;

	void SetSeed(int) override {}
	float RandomFloat(float low, float high) override
	{
		++draws;
		return low + (high - low) * m_fraction;
	}
	int RandomInt(int low, int high) override
	{
		++draws;
		return low + static_cast<int>(static_cast<float>(high - low) * m_fraction + 0.5f);
	}
	int draws = 0;

private:
	float m_fraction;
	IUniformRandomStream* m_previous;
};
