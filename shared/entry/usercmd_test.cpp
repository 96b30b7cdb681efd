/*
 * Checks the user command codec by encoding a command against a base, decoding the result against
 * a base and comparing fields. Fixed bytes pin the layout, hand-built streams exercise counts and
 * cuts that the writer would not produce, and a seeded random run chains many deltas. Most tests
 * go through Encode and Decode, which give each command its own buffer; the marks test drives the
 * writer and reader itself to put two commands in one stream. The expected values follow what the
 * wire can carry, not always what was put in.
 */
#include "shared/entry/usercmd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/checksum/checksum_md5.h"
#include "shared/entry/usercmd_golden.h"

namespace
{
struct Encoded
{
	// Trimmed to the bytes written, so it can be compared whole with a golden case.
	std::vector<uint8_t> bytes;
	int bits = 0;
	bool overflow = false;
};

// Takes the command by value because WriteUsercmd empties the marks of the one it writes; the
// caller's copy keeps its list for later comparison.
Encoded Encode(CUserCmd to, const CUserCmd& from)
{
	std::vector<uint8_t> data(512, 0);
	CBitBufferWriter writer(data.data(), static_cast<int32_t>(data.size()));
	WriteUsercmd(&writer, &to, &from);
	Encoded out;
	out.bits = writer.GetNumBitsWritten();
	out.overflow = writer.IsOverflowed();
	out.bytes.assign(data.begin(), data.begin() + writer.GetNumBytesWritten());
	return out;
}

// The limit is in bits, not bytes, so a caller can cut a packet inside a byte. The result starts
// from defaults, so a field that matches the base got there through ReadUsercmd.
CUserCmd Decode(const std::vector<uint8_t>& bytes, int bits, const CUserCmd& from, bool* overflow = nullptr)
{
	CBitBufferReader reader(bytes.data(), static_cast<int32_t>(bytes.size()), bits);
	CUserCmd to;
	ReadUsercmd(&reader, &to, &from);
	if (overflow)
		*overflow = reader.IsOverflowed();
	return to;
}

// Compares floats exactly, so callers must expect values already rounded to the wire's steps. The
// random seed and the predicted flag are left out because they are never sent; tests that care
// check them separately.
void ExpectSameFields(const CUserCmd& a, const CUserCmd& b)
{
	EXPECT_EQ(a.commandNumber, b.commandNumber);
	EXPECT_EQ(a.tickCount, b.tickCount);
	EXPECT_EQ(a.viewAngles, b.viewAngles);
	EXPECT_EQ(a.forwardMove, b.forwardMove);
	EXPECT_EQ(a.sideMove, b.sideMove);
	EXPECT_EQ(a.upMove, b.upMove);
	EXPECT_EQ(a.buttons, b.buttons);
	EXPECT_EQ(a.impulse, b.impulse);
	EXPECT_EQ(a.weaponSelect, b.weaponSelect);
	EXPECT_EQ(a.weaponSubtype, b.weaponSubtype);
	EXPECT_EQ(a.mouseDx, b.mouseDx);
	EXPECT_EQ(a.mouseDy, b.mouseDy);
	EXPECT_EQ(a.throwStrength, b.throwStrength);
	EXPECT_EQ(a.throwOrigin, b.throwOrigin);
	EXPECT_EQ(a.auxByte, b.auxByte);
	EXPECT_EQ(a.cameraOrigin, b.cameraOrigin);
	EXPECT_EQ(a.strikeVector, b.strikeVector);
	// Stops before the loop on a length mismatch, which would index past the shorter list. It
	// leaves only this helper; the calling test runs on.
	ASSERT_EQ(a.entityMarks.Count(), b.entityMarks.Count());
	for (int i = 0; i < a.entityMarks.Count(); ++i)
	{
		EXPECT_EQ(a.entityMarks[i].entityIndex, b.entityMarks[i].entityIndex);
		EXPECT_EQ(a.entityMarks[i].minHeight, b.entityMarks[i].minHeight);
		EXPECT_EQ(a.entityMarks[i].maxHeight, b.entityMarks[i].maxHeight);
	}
}
} // namespace

TEST(UserCmdCodec, GoldenBytesWriteAndReadBack)
{
	for (const UserCmdGoldenCase& c : UserCmdGoldenCases())
	{
		SCOPED_TRACE(c.name);
		CUserCmd from, to;
		c.makeFrom(from);
		c.makeTo(to);
		// Writer and reader are each held to the table, not just to each other, so the same layout
		// mistake made in both would still show.
		Encoded e = Encode(to, from);
		EXPECT_FALSE(e.overflow);
		EXPECT_EQ(e.bits, c.bits);
		EXPECT_EQ(e.bytes, c.bytes);

		// Starts true so that the check below also proves Decode stored the flag.
		bool overflow = true;
		CUserCmd back = Decode(c.bytes, c.bits, from, &overflow);
		EXPECT_FALSE(overflow);
		ExpectSameFields(back, to);
		// The seed is derived on reading, and the mask clears the sign bit, so it is never
		// negative.
		EXPECT_EQ(back.randomSeed, static_cast<int32_t>(MD5_SeedToRandom(to.commandNumber) & 0x7FFFFFFF));
	}
}

TEST(UserCmdCodec, ValuesAsTheWireCarriesThem)
{
	struct Case
	{
		const char* name;
		void (*set)(CUserCmd&);
		void (*check)(const CUserCmd&);
	};
	// Each pair sets one thing on a fresh command and checks what arrives. For yaw, 359.99 * 65536
	// / 360 is about 65534.18, and dropping the fraction leaves 65534. 2047 is the largest index
	// that fits the weapon's 11 bits.
	const Case cases[] = {
		{"a move is truncated toward zero", [](CUserCmd& c) { c.forwardMove = 400.7f; },
		 [](const CUserCmd& c) { EXPECT_EQ(c.forwardMove, 400.0f); }},
		{"a small negative move is 0", [](CUserCmd& c) { c.sideMove = -0.5f; },
		 [](const CUserCmd& c) { EXPECT_EQ(c.sideMove, 0.0f); }},
		{"a move beyond 16 bits saturates instead of wrapping", [](CUserCmd& c) { c.upMove = 40000.0f; },
		 [](const CUserCmd& c) { EXPECT_EQ(c.upMove, 32767.0f); }},
		{"a hard push the other way saturates too", [](CUserCmd& c) { c.forwardMove = -1e9f; },
		 [](const CUserCmd& c) { EXPECT_EQ(c.forwardMove, -32768.0f); }},
		{"a NaN move is no move", [](CUserCmd& c) { c.sideMove = std::numeric_limits<float>::quiet_NaN(); },
		 [](const CUserCmd& c) { EXPECT_EQ(c.sideMove, 0.0f); }},
		{"yaw 359.99 travels as 65534", [](CUserCmd& c) { c.viewAngles.y = 359.99f; },
		 [](const CUserCmd& c) { EXPECT_FLOAT_EQ(c.viewAngles.y, 65534.0f * 360.0f / 65536.0f); }},
		{"mouse deltas keep their sign",
		 [](CUserCmd& c)
		 {
			 c.mouseDx = -300;
			 c.mouseDy = 32767;
		 },
		 [](const CUserCmd& c)
		 {
			 EXPECT_EQ(c.mouseDx, -300);
			 EXPECT_EQ(c.mouseDy, 32767);
		 }},
		{"weapon and subtype together",
		 [](CUserCmd& c)
		 {
			 c.weaponSelect = 2047;
			 c.weaponSubtype = 63;
		 },
		 [](const CUserCmd& c)
		 {
			 EXPECT_EQ(c.weaponSelect, 2047);
			 EXPECT_EQ(c.weaponSubtype, 63);
		 }},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		CUserCmd from, to;
		// Both numbers follow the zero base, so they cost one flag each and leave the field under
		// test as the main content.
		to.commandNumber = 1;
		to.tickCount = 1;
		c.set(to);
		Encoded e = Encode(to, from);
		c.check(Decode(e.bytes, e.bits, from));
	}
}

TEST(UserCmdCodec, ExtrasFollowTheButtonsOfTheNewCommandOnly)
{
	CUserCmd from;
	from.buttons = BUTTON_TRASH_THROW | BUTTON_ANIM_EVENT | BUTTON_CAMERA;
	from.throwStrength = 3.0f;
	from.auxByte = 9;
	from.cameraOrigin = Vector(1, 2, 3);

	// Without the bits the server keeps the previous command's values.
	CUserCmd to = from;
	// The extras below differ from the base on purpose: with no button bits set, the decoded
	// command must show the base's values, not these.
	to.commandNumber = 1;
	to.tickCount = 1;
	to.buttons = 0;
	to.throwStrength = 5.0f;
	to.auxByte = 4;
	to.cameraOrigin = Vector(9, 9, 9);
	Encoded e = Encode(to, from);
	CUserCmd back = Decode(e.bytes, e.bits, from);
	EXPECT_EQ(back.throwStrength, 3.0f);
	EXPECT_EQ(back.auxByte, 9);
	EXPECT_EQ(back.cameraOrigin, Vector(1, 2, 3));

	// With them, the values go even when they equal the previous ones.
	to.buttons = BUTTON_GOLF_SWING | BUTTON_ANIM_EVENT | BUTTON_CAMERA;
	to.throwStrength = 3.0f;
	// Decoding against a zero command exposes an omitted field. Strength 3 equals the encoder's
	// base, so had the writer skipped it as unchanged, it would read back as 0 here.
	CUserCmd zero;
	e = Encode(to, from);
	back = Decode(e.bytes, e.bits, zero);
	EXPECT_EQ(back.throwStrength, 3.0f);
	EXPECT_EQ(back.auxByte, 4);
	EXPECT_EQ(back.cameraOrigin, Vector(9, 9, 9));
}

TEST(UserCmdCodec, MarksAreSentOnceAndACountOfZeroEmptiesTheList)
{
	CUserCmd from, to;
	to.commandNumber = 1;
	to.tickCount = 1;
	GroundContact mark;
	mark.entityIndex = 3000; // only 11 bits travel
	mark.minHeight = 2.5f;
	mark.maxHeight = 70.0f;
	to.entityMarks.AddToTail(mark);

	std::vector<uint8_t> data(64, 0);
	CBitBufferWriter writer(data.data(), static_cast<int32_t>(data.size()));
	WriteUsercmd(&writer, &to, &from);
	EXPECT_EQ(to.entityMarks.Count(), 0);
	int firstBits = writer.GetNumBitsWritten();
	// Copied after the write, so its list is already empty and its marks flag is 0.
	CUserCmd again = to;
	again.commandNumber = 2;
	again.tickCount = 2;
	WriteUsercmd(&writer, &again, &to);
	EXPECT_EQ(writer.GetNumBitsWritten() - firstBits, 19);

	// One reader walks both commands back to back: the second starts at the very next bit, with no
	// padding to a byte between them.
	CBitBufferReader reader(data.data(), static_cast<int32_t>(data.size()), writer.GetNumBitsWritten());
	CUserCmd first, second;
	ReadUsercmd(&reader, &first, &from);
	ASSERT_EQ(first.entityMarks.Count(), 1);
	// 3000 - 2048 = 952 is what remains of the index.
	EXPECT_EQ(first.entityMarks[0].entityIndex, 3000 & 0x7FF);
	EXPECT_EQ(first.entityMarks[0].minHeight, 2.5f);
	EXPECT_EQ(first.entityMarks[0].maxHeight, 70.0f);
	ReadUsercmd(&reader, &second, &first);
	EXPECT_EQ(second.entityMarks.Count(), 1) << "an absent list keeps the previous command's";

	// A list sent with count 0 empties the copy.
	uint8_t bytes[8] = {};
	// Built by hand, since the writer sends no list at all when it is empty. Thirteen zero flags
	// come before the marks flag, which is bit 13, then the 16-bit count, then five zero flags for
	// the extras: 35 bits in all.
	CBitBufferWriter raw(bytes, sizeof(bytes));
	for (int i = 0; i < 13; ++i)
		raw.WriteOneBit(0);
	raw.WriteOneBit(1);
	raw.WriteShort(0);
	for (int i = 0; i < 5; ++i)
		raw.WriteOneBit(0);
	CBitBufferReader rawReader(bytes, sizeof(bytes), raw.GetNumBitsWritten());
	CUserCmd emptied;
	// The base holds one mark, so an empty result must come from the transmitted count.
	ReadUsercmd(&rawReader, &emptied, &first);
	EXPECT_FALSE(rawReader.IsOverflowed());
	EXPECT_EQ(emptied.entityMarks.Count(), 0);
}

TEST(UserCmdCodec, UntrustedCountsAndTruncatedPacketsSetOverflow)
{
	CUserCmd previous;
	// Gives the base a mark, so the cases that expect 0 show the list being cleared and not
	// inherited.
	GroundContact kept;
	kept.entityIndex = 7;
	previous.entityMarks.AddToTail(kept);

	// A count, then as many bits as the packet holds after it.
	auto packetWithCount = [](int count, int paddingBits)
	{
		// Eight bytes are ample for the 30 bits of flags and count; the rest is room for the
		// padding.
		std::vector<uint8_t> bytes(8 + paddingBits / 8 + 1, 0);
		CBitBufferWriter w(bytes.data(), static_cast<int32_t>(bytes.size()));
		for (int i = 0; i < 13; ++i)
			w.WriteOneBit(0);
		w.WriteOneBit(1);
		w.WriteShort(count);
		// Zero bits: records of the least size (index 0, two empty coordinates).
		for (int i = 0; i < paddingBits; ++i)
			w.WriteOneBit(0);
		// The bit count goes along with the bytes because the last byte may be only partly in use.
		bytes.resize(w.GetNumBytesWritten());
		return std::make_pair(bytes, w.GetNumBitsWritten());
	};
	// A record needs at least 15 bits: 11 of index and two flags for each of two heights. Ten
	// records need 150, so 149 must be refused before any is stored. The extra 5 in the accepted
	// cases are the flags that follow the list.
	struct Case
	{
		int count;
		int padding;
		bool overflow;
		int marks;
	} cases[] = {
		{2049, 2049 * 15, true, 0}, // more than there are entities
		{-1, 64, false, 0},         // below 1: an empty list, and reading goes on
		{10, 10 * 15 - 1, true, 0}, // more records than bits left
		{10, 10 * 15 + 5, false, 10},
		{2048, 2048 * 15 + 5, false, 2048},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.count);
		auto packet = packetWithCount(c.count, c.padding);
		bool overflow = false;
		CUserCmd got = Decode(packet.first, packet.second, previous, &overflow);
		EXPECT_EQ(overflow, c.overflow);
		EXPECT_EQ(got.entityMarks.Count(), c.marks);
	}

	// A packet cut short: overflow, and everything after the cut reads as unchanged.
	CUserCmd from, to;
	to.commandNumber = 1;
	to.tickCount = 1;
	to.buttons = BUTTON_ATTACK;
	to.impulse = 101;
	Encoded e = Encode(to, from);
	bool overflow = false;
	// The buttons flag is bit 8 and its value takes bits 9 to 40, so a limit of 12 cuts inside the
	// value. The partial bits must not reach the result.
	CUserCmd cut = Decode(e.bytes, 12, from, &overflow);
	EXPECT_TRUE(overflow);
	EXPECT_EQ(cut.buttons, 0);
	EXPECT_EQ(cut.impulse, 0);
}

// Strength travels as a raw 32-bit float, so the stream itself can express infinities and NaN.
TEST(UserCmdCodec, NonFiniteThrowStrengthReadsZero)
{
	const float values[] = {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
							std::numeric_limits<float>::quiet_NaN()};
	for (float value : values)
	{
		CUserCmd from, to;
		to.commandNumber = 1;
		to.tickCount = 1;
		to.buttons = BUTTON_TRASH_THROW;
		to.throwStrength = value;
		Encoded e = Encode(to, from);
		EXPECT_EQ(Decode(e.bytes, e.bits, from).throwStrength, 0.0f);
	}
}

TEST(UserCmdCodec, RandomCommandsRoundTrip)
{
	// A fixed start makes a failing command number reproducible. The shift keeps the upper 31
	// bits, as the low bits of such a generator repeat quickly; results run from 0 to 0x7FFFFFFF.
	uint64_t state = 0x1234567ull;
	auto next = [&]
	{ return static_cast<uint32_t>((state = state * 6364136223846793005ull + 1442695040888963407ull) >> 33); };
	CUserCmd previous;
	for (int i = 0; i < 500; ++i)
	{
		CUserCmd cmd = previous;
		// Adds in unsigned arithmetic so that 0x7FFFFFFF wraps to the lowest negative number
		// without signed overflow.
		auto following = [](int32_t n) { return static_cast<int32_t>(static_cast<uint32_t>(n) + 1u); };
		cmd.commandNumber = next() % 4 ? following(previous.commandNumber) : static_cast<int32_t>(next());
		cmd.tickCount = next() % 4 ? following(previous.tickCount) : static_cast<int32_t>(next());
		// Angles are picked on the wire's own steps, 360/65536 for pitch and yaw and 360/256 for
		// roll, so they can be compared exactly after the trip.
		if (next() % 2)
			cmd.viewAngles = QAngle((next() % 65536) * 360.0f / 65536.0f, (next() % 65536) * 360.0f / 65536.0f,
									(next() % 256) * 360.0f / 256.0f);
		if (next() % 2)
			cmd.forwardMove = static_cast<float>(static_cast<int>(next() % 65536) - 32768);
		cmd.buttons = next() % 2 ? static_cast<int32_t>(next()) : cmd.buttons;
		cmd.impulse = static_cast<uint8_t>(next() % 3 ? cmd.impulse : next());
		if (next() % 3 == 0)
		{
			cmd.weaponSelect = static_cast<int32_t>(next() % 2048);
			cmd.weaponSubtype = static_cast<int32_t>(next() % 64);
		}
		cmd.mouseDx = static_cast<int16_t>(next());
		cmd.throwStrength = static_cast<float>(next() % 1000) / 8.0f;
		cmd.throwOrigin = Vector(static_cast<float>(next() % 4096) - 2048.0f, 0.25f, -3.0f);
		cmd.strikeVector = Vector(0.5f, static_cast<float>(next() % 100), 0.0f);
		cmd.auxByte = static_cast<uint8_t>(next());
		cmd.cameraOrigin = Vector(static_cast<float>(next() % 1000), 1.0f, 2.0f);
		cmd.entityMarks.RemoveAll(); // a client sends each mark once
		for (uint32_t m = next() % 3; m > 0; --m)
		{
			GroundContact mark;
			mark.entityIndex = static_cast<int32_t>(next() % 2048);
			// Multiples of 1/32 match the five fraction bits of a coordinate and survive exactly.
			mark.minHeight = static_cast<float>(next() % 64) / 32.0f;
			mark.maxHeight = -static_cast<float>(next() % 300);
			cmd.entityMarks.AddToTail(mark);
		}
		// Becomes the expected result: the adjustments below replace whatever the wire leaves out
		// with the base's value. The throw origin and strike vector get none, as they are expected
		// back whatever the buttons say.
		CUserCmd sent = cmd;
		Encoded e = Encode(cmd, previous);
		ASSERT_FALSE(e.overflow);
		CUserCmd back = Decode(e.bytes, e.bits, previous);
		// Extras a command's buttons do not carry stay as they were.
		if (!(sent.buttons & BUTTON_THROW_MASK))
			sent.throwStrength = previous.throwStrength;
		if (!(sent.buttons & BUTTON_ANIM_EVENT))
			sent.auxByte = previous.auxByte;
		if (!(sent.buttons & BUTTON_CAMERA))
			sent.cameraOrigin = previous.cameraOrigin;
		// The subtype travels only inside a weapon change, so a new subtype on the same weapon is
		// not sent.
		if (sent.weaponSelect == previous.weaponSelect)
			sent.weaponSubtype = previous.weaponSubtype;
		if (sent.entityMarks.Count() == 0)
			sent.entityMarks = previous.entityMarks;
		ExpectSameFields(back, sent);
		// Later commands build on this one, so the run stops at the first mismatch instead of
		// reporting its consequences.
		if (HasFailure())
			FAIL() << "command " << i;
		// The next delta starts from the decoded command, the state a receiver would hold, not
		// from the one generated.
		previous = back;
	}
}

TEST(UserCmd, ResetAndCopyCoverEveryField)
{
	CUserCmd a;
	a.commandNumber = 4;
	a.viewAngles = QAngle(1, 2, 3);
	a.hasBeenPredicted = true;
	a.randomSeed = 77;
	a.strikeVector = Vector(4, 5, 6);
	a.entityMarks.AddToTail(GroundContact{3, 1.0f, 2.0f});
	CUserCmd b;
	b = a;
	ExpectSameFields(b, a);
	EXPECT_TRUE(b.hasBeenPredicted);
	EXPECT_EQ(b.randomSeed, 77);
	// An assignment that emptied its own list before reading the source would lose the mark here.
	b = b; // self-assignment keeps everything
	EXPECT_EQ(b.entityMarks.Count(), 1);

	int capacity = a.entityMarks.NumAllocated();
	a.Reset();
	ExpectSameFields(a, CUserCmd());
	// These two are checked by hand because ExpectSameFields skips them.
	EXPECT_FALSE(a.hasBeenPredicted);
	EXPECT_EQ(a.randomSeed, 0);
	EXPECT_EQ(a.entityMarks.NumAllocated(), capacity);
}
