#include "shared/gameplay/shared_random.h"

#include <gtest/gtest.h>

// The seed of a shared draw is the published CRC-32 of the command's seed, the extra seed
// (both lowest byte first) and the name: the figures are what any CRC-32 gives for those bytes.
TEST(SharedRandom, TheSeedIsTheChecksumOfSeedExtraAndName)
{
	struct Case
	{
		int32_t commandSeed;
		const char* name;
		int32_t extraSeed;
		int32_t expected;
	} cases[] = {
		{1234, "spread", 7, 2076174625},
		{-1, "spread", 0, 847838756},
		{0x7FFFFFFF, "SelectWeightedSequence", 3, 431253057},
		{0, nullptr, -5, 888891613},
	};
	for (const Case& c : cases)
		EXPECT_EQ(SharedRandomSeed(c.commandSeed, c.name, c.extraSeed), c.expected) << c.commandSeed;
}
