/*
 * These tests pin the id's bit layout, the exact input of its hash, the counting of instances and
 * what equality compares. The counters outlive a single test, so the counting test resets them
 * before it relies on instance numbers.
 */
#include "shared/entity/predictableid.h"

#include <gtest/gtest.h>

#include <cstring>

#include "brodel1/checksum/checksum_crc.h"

TEST(PredictableId, FieldsPackIntoTheirBits)
{
	CPredictableId id;
	EXPECT_FALSE(id.IsActive());
	id.SetAcknowledged(true);
	// Command 1029 does not fit in ten bits: 1029 - 1024 leaves the 5 that Describe prints.
	id.Init(3, 1029, "grenade", "weapon.cpp", 77);
	EXPECT_TRUE(id.GetAcknowledged()) << "Init keeps the acknowledged bit";
	EXPECT_EQ(id.GetPlayer(), 3);
	EXPECT_EQ(id.GetCommandNumber(), 1029 & 0x3FF);
	EXPECT_EQ(static_cast<uint32_t>(id.GetHash()), CPredictableId::Hash("grenade", "weapon.cpp", 77) & 0xFFF);
	EXPECT_EQ((id.GetRaw() >> 1) & 0x1F, 3u);
	EXPECT_STREQ(id.Describe(), ("pl(3) cmd(5) hash(" + std::to_string(id.GetHash()) + ") inst(0) ack(true)").c_str());
}

TEST(PredictableId, HashIsTheCrcOfLowerCasedNamesAndTheLineAsFourLittleEndianBytes)
{
	CrcValue crc;
	Crc32_Begin(&crc);
	// The lengths 11 and 19 leave out the terminating zeros, which the hash does not cover either.
	Crc32_Update(&crc, "npc_grenade", 11);
	Crc32_Update(&crc, "weapons/grenade.cpp", 19);
	const unsigned char line[4] = {0x34, 0x12, 0, 0};
	Crc32_Update(&crc, line, 4);
	Crc32_Finish(&crc);
	EXPECT_EQ(CPredictableId::Hash("NPC_Grenade", "Weapons/Grenade.cpp", 0x1234), crc);
	EXPECT_EQ(CPredictableId::Hash("a", "b", 1), CPredictableId::Hash("A", "B", 1));
	EXPECT_NE(CPredictableId::Hash("a", "b", 1), CPredictableId::Hash("a", "b", 2));
}

TEST(PredictableId, InstancesCountPerCreationPlaceWithinOneCommand)
{
	CPredictableId::ResetInstanceCounters();
	CPredictableId first, second, other, next;
	first.Init(1, 50, "prop", "file", 10);
	second.Init(1, 50, "prop", "file", 10);
	other.Init(1, 50, "prop", "file", 11);
	EXPECT_EQ(first.GetInstanceNumber(), 0);
	EXPECT_EQ(second.GetInstanceNumber(), 1);
	EXPECT_EQ(other.GetInstanceNumber(), 0);
	EXPECT_NE(first, second);
	next.Init(1, 51, "prop", "file", 10);
	EXPECT_EQ(next.GetInstanceNumber(), 0) << "a new command starts again";

	// Only four bits travel: the seventeenth instance wraps to 0.
	CPredictableId::ResetInstanceCounters();
	CPredictableId many;
	// The calls count from 0 to 16, and 16 has no bit within the lowest four.
	for (int i = 0; i < 17; ++i)
		many.Init(2, 60, "prop", "file", 20);
	EXPECT_EQ(many.GetInstanceNumber(), 0);
}

TEST(PredictableId, EqualityIgnoresTheAcknowledgedBit)
{
	CPredictableId a, b;
	a.SetRaw(0x12345678u & ~1u);
	b.SetRaw(0x12345678u | 1u);
	EXPECT_EQ(a, b);
	EXPECT_TRUE(a == a);
	// The top four bits hold 1, so this makes them 2 and leaves the other fields equal.
	b.SetInstanceNumber(b.GetInstanceNumber() + 1);
	EXPECT_NE(a, b);
}
