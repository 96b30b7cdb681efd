/*
 * Pins down the buffer's behaviour with small hand-worked cases, checking positions, sizes and
 * error flags as well as the values read back. Each test builds its own buffers, so no state
 * passes between tests and their order does not matter. The expected allocation sizes are exact,
 * so a change to the growth rule in GrowTo shows up here even when the data still reads back
 * correctly.
 */
#include "brodel1/buffer/bytebuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

TEST(ByteBuffer, PutStringStoresTerminatorOnlyInBinaryMode)
{
	CByteBuffer text(0, 0, true);
	text.PutString("ab");
	EXPECT_EQ(text.TellPut(), 2);

	CByteBuffer bin;
	bin.PutString("ab");
	// Two letters plus the stored zero; building the std::string from Base relies on that zero.
	EXPECT_EQ(bin.TellPut(), 3);
	EXPECT_EQ(std::string(reinterpret_cast<const char*>(bin.Base())), "ab");
}

TEST(ByteBuffer, GrowthStartsAt32ThenDoublesOrSteps)
{
	// The initial size is allocated as asked; only growth rounds.
	CByteBuffer sized(0, 100);
	EXPECT_EQ(sized.Size(), 100);
	// For the put position the tail is the allocated size, so this moves to 100 without writing,
	// and the next byte forces a doubling to 200.
	EXPECT_TRUE(sized.SeekPut(CByteBuffer::SEEK_TAIL, 0));
	EXPECT_EQ(sized.TellPut(), 100);
	sized.PutUnsignedChar(1);
	EXPECT_EQ(sized.Size(), 200);

	struct Case
	{
		int growStep;
		int bytes;
		// The first block is 32 bytes whatever the step: 43 bytes with a step of 10 go 32, 42, 52.
		int expectedSize;
	} cases[] = {{0, 1, 32}, {0, 33, 64}, {0, 65, 128}, {10, 33, 42}, {10, 43, 52}};
	for (const Case& c : cases)
	{
		CByteBuffer buf(c.growStep);
		std::string data(c.bytes, 'x');
		buf.Put(data.data(), c.bytes);
		EXPECT_EQ(buf.Size(), c.expectedSize) << "step " << c.growStep << " bytes " << c.bytes;
		EXPECT_TRUE(buf.IsValid());
	}
}

TEST(ByteBuffer, ReadsStopAtWhatWasWrittenNotAtTheAllocation)
{
	CByteBuffer buf(0, 64);
	buf.PutInt(7);
	EXPECT_EQ(buf.GetInt(), 7);
	// 60 more bytes are allocated but were never written.
	unsigned char b = 0xAA;
	EXPECT_FALSE(buf.Get(&b, 1));
	// The byte started as 0xAA, so a zero proves that the failed read cleared its destination.
	EXPECT_EQ(b, 0);
	EXPECT_EQ(buf.GetErrorFlags(), CByteBuffer::GET_OVERFLOW);

	// Once in error, reads and writes both fail.
	buf.PutInt(1);
	EXPECT_EQ(buf.TellPut(), 4);
	// Even a request for no bytes fails now; on a buffer without errors it would succeed.
	EXPECT_FALSE(buf.CheckGet(0));
}

TEST(ByteBuffer, ExternalMemoryRefusesToGrow)
{
	unsigned char mem[100];
	CByteBuffer buf(mem, sizeof(mem));
	unsigned char block[100] = {};
	buf.Put(block, 100);
	// Filling the memory exactly is no error; only the 101st byte would need growth.
	EXPECT_TRUE(buf.IsValid());
	buf.PutUnsignedChar(1);
	EXPECT_EQ(buf.GetErrorFlags(), CByteBuffer::PUT_OVERFLOW);
	EXPECT_EQ(buf.TellPut(), 100);
}

TEST(ByteBuffer, WrappedMemoryReadsOnlyItsValidBytes)
{
	char mem[16] = "12345";
	CByteBuffer buf(mem, sizeof(mem), true, 2);
	int v = 0;
	EXPECT_EQ(buf.Scanf("%d", &v), 1);
	// Only "12" was declared valid, so the digits 345 behind it must not join the number.
	EXPECT_EQ(v, 12);
	EXPECT_EQ(buf.TellGet(), 2);
}

TEST(ByteBuffer, BinaryGetStringIsBoundedAndSkipsTheRest)
{
	CByteBuffer buf;
	buf.PutString("abcdef");
	buf.PutString("gh");
	char dest[4];
	buf.GetString(dest, sizeof(dest));
	EXPECT_STREQ(dest, "abc");
	// Six letters and the zero are consumed although only three letters fit, which lets the next
	// read start at "gh".
	EXPECT_EQ(buf.TellGet(), 7);
	buf.GetString(dest, sizeof(dest));
	EXPECT_STREQ(dest, "gh");
	EXPECT_TRUE(buf.IsValid());
}

TEST(ByteBuffer, BinaryGetStringWithoutTerminatorFailsInsteadOfOverrunning)
{
	// The allocation is zero-filled past the written bytes; the reader must not use that zero.
	CByteBuffer buf(0, 64);
	buf.Put("abc", 3);
	EXPECT_EQ(buf.PeekStringLength(), -1);
	char dest[16] = "junk";
	buf.GetString(dest, sizeof(dest));
	EXPECT_STREQ(dest, "");
	EXPECT_EQ(buf.GetErrorFlags(), CByteBuffer::GET_OVERFLOW);
}

// A word ends at white space or a zero byte; past the last word the text is empty, not an error.
TEST(ByteBuffer, TextGetStringReadsWordsAndEmptyTextAtTheEnd)
{
	CByteBuffer buf(0, 0, true);
	buf.PutString("  alpha\tbe");
	char dest[4];
	buf.GetString(dest, sizeof(dest));
	EXPECT_STREQ(dest, "alp");
	buf.GetString(dest, sizeof(dest));
	EXPECT_STREQ(dest, "be");
	EXPECT_TRUE(buf.IsValid());
	buf.GetString(dest, sizeof(dest));
	EXPECT_STREQ(dest, "");
	EXPECT_TRUE(buf.IsValid());
	buf.PutInt(5); // a scalar's bytes still read after the words
	EXPECT_EQ(buf.GetInt(), 5);

	CByteBuffer zero(0, 0, true);
	zero.Put("ab\0cd", 5);
	zero.GetString(dest, sizeof(dest));
	EXPECT_STREQ(dest, "ab");
	// The position stays on the zero at index 2, so the next read returns an empty word and never
	// reaches "cd".
	EXPECT_EQ(zero.TellGet(), 2);
	zero.GetString(dest, sizeof(dest));
	EXPECT_STREQ(dest, "") << "the zero byte stays where the word ended";
}

TEST(ByteBuffer, ScanfConversions)
{
	CByteBuffer buf(0, 0, true);
	buf.PutString("12 3.5 -7,ff word x");
	int i = 0, hex = 0, neg = 0;
	float f = 0;
	char word[3];
	char c = 0;
	// The blank before %c matters, because %c itself skips nothing and would otherwise return the
	// space. The word is cut to "wo" by its 3-byte destination, and "rd" is still consumed.
	EXPECT_EQ(buf.Scanf("%d %f %i,%x %s %c", &i, &f, &neg, &hex, word, int(sizeof(word)), &c), 6);
	EXPECT_EQ(i, 12);
	EXPECT_FLOAT_EQ(f, 3.5f);
	EXPECT_EQ(neg, -7);
	EXPECT_EQ(hex, 255);
	EXPECT_STREQ(word, "wo");
	EXPECT_EQ(c, 'x');
	EXPECT_TRUE(buf.IsValid());
}

TEST(ByteBuffer, ScanfStopsWithoutConsumingOnANonNumber)
{
	CByteBuffer buf(0, 0, true);
	buf.PutString("abc");
	int v = 5;
	EXPECT_EQ(buf.Scanf("%d", &v), 0);
	EXPECT_EQ(v, 5);
	EXPECT_EQ(buf.TellGet(), 0);
	EXPECT_TRUE(buf.IsValid());

	// Running out of text before the format ends is an error.
	CByteBuffer shortText(0, 0, true);
	shortText.PutString("12");
	float f;
	// The first conversion uses up the text, the blank finds nothing to skip, and %f then meets
	// the end: one conversion is counted and the error is set.
	EXPECT_EQ(shortText.Scanf("%d %f", &v, &f), 1);
	EXPECT_EQ(shortText.GetErrorFlags(), CByteBuffer::GET_OVERFLOW);

	CByteBuffer binary;
	binary.PutString("12");
	// Binary buffers are turned away before the format is looked at, even though the stored bytes
	// are digits.
	EXPECT_EQ(binary.Scanf("%d", &v), 0);
}

TEST(ByteBuffer, ScalarsFollowTheChosenByteOrder)
{
	CByteBuffer buf;
	buf.PutInt(0x01020304);
	buf.SetBigEndian(true);
	buf.PutInt(0x01020304);
	const unsigned char expected[] = {4, 3, 2, 1, 1, 2, 3, 4};
	ASSERT_EQ(buf.TellPut(), 8);
	EXPECT_EQ(memcmp(buf.Base(), expected, 8), 0);

	buf.PutFloat(-2.25f);
	// The order is not recorded in the data, so the reader has to switch at the same points as the
	// writer: little-endian for the first integer, big-endian for the rest.
	buf.SetBigEndian(false);
	EXPECT_EQ(buf.GetInt(), 0x01020304);
	buf.SetBigEndian(true);
	EXPECT_EQ(buf.GetInt(), 0x01020304);
	EXPECT_EQ(buf.GetFloat(), -2.25f);
}

TEST(ByteBuffer, PrintfKeepsLongTextWhole)
{
	CByteBuffer buf(0, 0, true);
	std::string longText(5000, 'q');
	buf.Printf("<%s>", longText.c_str());
	// 5000 letters and two brackets exceed Printf's 2048-byte scratch area, so this takes the
	// second formatting pass. Text mode adds no terminator to the count.
	EXPECT_EQ(buf.TellPut(), 5002);
	EXPECT_EQ(buf.Base()[5001], '>');
}

TEST(ByteBuffer, SeeksOutsideTheDataAreRefused)
{
	CByteBuffer buf;
	buf.Put("abcdef", 6);
	EXPECT_TRUE(buf.SeekGet(CByteBuffer::SEEK_TAIL, 2));
	EXPECT_EQ(buf.TellGet(), 4);
	// From position 4, three more would be 7, past the 6 bytes written, and the refused seek
	// leaves the position at 4.
	EXPECT_FALSE(buf.SeekGet(CByteBuffer::SEEK_CURRENT, 3));
	EXPECT_FALSE(buf.SeekGet(CByteBuffer::SEEK_HEAD, -1));
	EXPECT_EQ(buf.TellGet(), 4);
	// The limit for writing is the allocation, 32 bytes here, so 33 is refused while any position
	// up to 32 would be accepted.
	EXPECT_FALSE(buf.SeekPut(CByteBuffer::SEEK_HEAD, buf.Size() + 1));
	EXPECT_TRUE(buf.SeekPut(CByteBuffer::SEEK_HEAD, 2));
	EXPECT_EQ(buf.TellGet(), 2); // the get position never passes the data
}
