// Midpoint noise: which entries are written in which order, how many numbers are
// drawn, and how far the offsets reach, with a seeded stream.
#include "client/view/midpointnoise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "client/entry/engine_interfaces.h"
#include "platform/engine/random.h"

namespace
{
// A seeded stream that, at each draw, notes which entries of the watched array were written
// since the previous draw: the order in which the noise fills it.
class CWatchingRandom final : public IUniformRandomStream
{
public:
	CWatchingRandom(std::vector<float>& values, unsigned seed)
		: m_values(values), m_seen(values.size(), false), m_engine(seed), m_previous(enginerandom)
	{
		for (size_t i = 0; i < values.size(); ++i)
			m_seen[i] = !std::isnan(values[i]);
		enginerandom = this;
	}
	~CWatchingRandom() { enginerandom = m_previous; }
	void SetSeed(int seed) override { m_engine.seed(static_cast<unsigned>(seed)); }
	float RandomFloat(float low, float high) override
	{
		Note();
		++draws;
		return std::uniform_real_distribution<float>(low, high)(m_engine);
	}
	int RandomInt(int low, int high) override { return std::uniform_int_distribution<int>(low, high)(m_engine); }
	// Entries written since the last draw, in index order.
	void Note()
	{
		for (size_t i = 0; i < m_values.size(); ++i)
			if (!m_seen[i] && !std::isnan(m_values[i]))
			{
				m_seen[i] = true;
				order.push_back(static_cast<int>(i));
			}
	}
	std::vector<int> order;
	int draws = 0;

private:
	std::vector<float>& m_values;
	std::vector<bool> m_seen;
	std::mt19937 m_engine;
	IUniformRandomStream* m_previous;
};

std::vector<float> Unwritten(int count)
{
	std::vector<float> values(static_cast<size_t>(count) + 1, std::numeric_limits<float>::quiet_NaN());
	values.front() = 0.0f;
	values.back() = 0.0f;
	return values;
}
} // namespace

TEST(MidpointNoise, SmallCountsWriteOnlyWhatLiesBetweenTheEnds)
{
	struct Row
	{
		int count;
		int draws;
	};
	// A count that is no power of two (the caller passes 128) is halved the same way: its halves
	// of count mid reach only up to entry 2 x mid, and stop at a mid of 1.
	for (const Row row : {Row{0, 0}, Row{1, 0}, Row{2, 1}, Row{3, 1}, Row{4, 3}, Row{5, 3}, Row{6, 3}, Row{128, 127}})
	{
		std::vector<float> values = Unwritten(row.count);
		if (row.count == 0)
			values = {7.0f};
		CWatchingRandom random(values, 11);
		FillMidpointNoise(values.data(), row.count, 1.0f);
		random.Note();
		EXPECT_EQ(random.draws, row.draws) << row.count;
		// For a power of two every inner entry is written exactly once, the ends never.
		const bool powerOfTwo = row.count > 0 && (row.count & (row.count - 1)) == 0;
		if (powerOfTwo)
		{
			EXPECT_EQ(random.order.size(), static_cast<size_t>(row.draws)) << row.count;
			for (float v : values)
				EXPECT_FALSE(std::isnan(v)) << row.count;
		}
		EXPECT_EQ(values.front(), row.count == 0 ? 7.0f : 0.0f);
		EXPECT_EQ(values.back(), row.count == 0 ? 7.0f : 0.0f);
	}
}

TEST(MidpointNoise, ACountOfTwoIsTheMeanOfTheEndsPlusOneOffset)
{
	std::vector<float> values = {2.0f, std::numeric_limits<float>::quiet_NaN(), 6.0f};
	CWatchingRandom random(values, 3);
	FillMidpointNoise(values.data(), 2, 0.5f);
	EXPECT_EQ(random.draws, 1);
	EXPECT_GE(values[1], 4.0f - 0.5f);
	EXPECT_LE(values[1], 4.0f + 0.5f);
}

TEST(MidpointNoise, A128CountGoesMidpointThenUpperHalfThenLower)
{
	std::vector<float> values = Unwritten(128);
	CWatchingRandom random(values, 5);
	FillMidpointNoise(values.data(), 128, 1.0f);
	random.Note();
	ASSERT_EQ(random.order.size(), 127u);
	const std::vector<int> first(random.order.begin(), random.order.begin() + 8);
	EXPECT_EQ(first, (std::vector<int>{64, 96, 112, 120, 124, 126, 127, 125}));
	// The lower half of the whole range comes last of all, starting at its midpoint.
	EXPECT_EQ(random.order[64], 32);
}

TEST(MidpointNoise, OffsetsHalveWithDepthAndStayWithinTwo)
{
	for (unsigned seed = 1; seed <= 200; ++seed)
	{
		std::vector<float> values = Unwritten(128);
		CWatchingRandom random(values, seed);
		FillMidpointNoise(values.data(), 128, 1.0f);
		for (int i = 1; i < 128; ++i)
		{
			ASSERT_GE(values[i], -2.0f) << seed << " " << i;
			ASSERT_LE(values[i], 2.0f) << seed << " " << i;
		}
		EXPECT_LE(std::fabs(values[64]), 1.0f);
		for (int i = 1; i < 128; i += 2)
			ASSERT_LE(std::fabs(values[i] - 0.5f * (values[i - 1] + values[i + 1])), 1.0f / 64.0f + 1e-6f)
				<< seed << " " << i;
	}
}
