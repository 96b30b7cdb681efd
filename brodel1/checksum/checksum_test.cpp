/*
 * Checks the CRC-32 and MD5 code against published values, and against results worked out a second
 * way. The CRC is compared with a bit-by-bit reference over many lengths, offsets and cuts; MD5 is
 * compared with itself when the same bytes arrive in different pieces. The generated input depends
 * on fixed seeds alone, so a failure repeats exactly.
 */
#include "brodel1/checksum/checksum_crc.h"
#include "brodel1/checksum/checksum_md5.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
CrcValue Crc(const void* data, int length)
{
	CrcValue crc;
	Crc32_Begin(&crc);
	Crc32_Update(&crc, data, length);
	Crc32_Finish(&crc);
	return crc;
}

// The definition, one bit at a time.
CrcValue ReferenceCrc(const unsigned char* data, size_t length)
{
	// Starting from all ones and inverting at the end must match what Begin and Finish do, or
	// every comparison below fails.
	uint32_t crc = 0xFFFFFFFFu;
	for (size_t i = 0; i < length; ++i)
	{
		crc ^= data[i];
		for (int k = 0; k < 8; ++k)
			crc = (crc & 1) ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
	}
	return ~crc;
}

// Each byte comes from bits 16 to 23 of a linear congruential sequence, whose lowest bits repeat
// after very short periods.
std::vector<unsigned char> Pattern(size_t length, uint32_t seed)
{
	std::vector<unsigned char> bytes(length);
	for (unsigned char& b : bytes)
	{
		seed = seed * 1103515245u + 12345u;
		b = static_cast<unsigned char>(seed >> 16);
	}
	return bytes;
}

// Returning a std::string copies the text out of the static area before another MD5_HexText call
// can overwrite it.
std::string Md5Hex(const std::string& text)
{
	MD5Context ctx;
	MD5Init(&ctx);
	MD5Update(&ctx, reinterpret_cast<const unsigned char*>(text.data()), static_cast<unsigned int>(text.size()));
	unsigned char digest[MD5_DIGEST_LENGTH];
	MD5Final(digest, &ctx);
	return MD5_HexText(digest, MD5_DIGEST_LENGTH);
}
} // namespace

TEST(Crc32, StandardCheckValues)
{
	struct Case
	{
		const char* text;
		CrcValue crc;
	} cases[] = {
		{"", 0x00000000u},
		{"a", 0xE8B7BE43u},
		{"abc", 0x352441C2u},
		{"123456789", 0xCBF43926u},
		{"The quick brown fox jumps over the lazy dog", 0x414FA339u},
	};
	for (const Case& c : cases)
		EXPECT_EQ(Crc(c.text, static_cast<int>(strlen(c.text))), c.crc) << c.text;

	EXPECT_EQ(Crc32_TableEntry(0), 0u);
	EXPECT_EQ(Crc32_TableEntry(1), 0x77073096u);
	EXPECT_EQ(Crc32_TableEntry(255), 0x2D02EF8Du);
	// An index past 255 is expected to wrap to its low eight bits: 257 reads entry 1.
	EXPECT_EQ(Crc32_TableEntry(256 + 1), Crc32_TableEntry(1));
}

TEST(Crc32, EmptyAndNegativeLengthsFeedNothing)
{
	// Any value other than a fresh start would do; it shows that the running CRC itself stays
	// untouched, even with a null pointer when the length is 0.
	CrcValue crc = 0x12345678u;
	Crc32_Update(&crc, "x", 0);
	Crc32_Update(&crc, "x", -5);
	Crc32_Update(&crc, nullptr, 0);
	EXPECT_EQ(crc, 0x12345678u);
}

TEST(Crc32, AnySplitAndAlignmentGivesTheDefinition)
{
	// The furthest read ends at offset 7 + length 290 = 297, inside the 300 bytes.
	std::vector<unsigned char> storage = Pattern(300, 7);
	for (size_t offset = 0; offset < 8; ++offset)
	{
		const unsigned char* data = storage.data() + offset;
		for (size_t length : {0u, 1u, 3u, 7u, 8u, 9u, 15u, 16u, 17u, 63u, 64u, 65u, 255u, 290u})
		{
			CrcValue expected = ReferenceCrc(data, length);
			ASSERT_EQ(Crc(data, static_cast<int>(length)), expected) << offset << "/" << length;
			// Two and three pieces, cut everywhere.
			for (size_t cut = 0; cut <= length; ++cut)
			{
				CrcValue crc;
				Crc32_Begin(&crc);
				Crc32_Update(&crc, data, static_cast<int>(cut));
				// The rest is halved: length 9 cut at 3 gives cut2 = 6 and pieces of 3, 3 and 3. A
				// cut at 0 or at the full length also feeds empty pieces.
				size_t cut2 = cut + (length - cut) / 2;
				Crc32_Update(&crc, data + cut, static_cast<int>(cut2 - cut));
				Crc32_Update(&crc, data + cut2, static_cast<int>(length - cut2));
				Crc32_Finish(&crc);
				ASSERT_EQ(crc, expected) << offset << "/" << length << "/" << cut;
			}
		}
	}
}

// Long enough for every wide path (folding lanes, their tails) at every alignment.
TEST(Crc32, LongBuffersGiveTheDefinition)
{
	// The furthest read ends at 15 + 65543 = 65558, so new lengths or offsets must stay within
	// 70000.
	std::vector<unsigned char> storage = Pattern(70000, 11);
	for (size_t offset = 0; offset < 16; offset += 3)
	{
		for (size_t length : {64u, 79u, 80u, 127u, 128u, 129u, 1000u, 4096u, 4109u, 65536u + 7u})
		{
			const unsigned char* data = storage.data() + offset;
			ASSERT_EQ(Crc(data, static_cast<int>(length)), ReferenceCrc(data, length)) << offset << "/" << length;
		}
	}
}

// The 62-character text leaves no room for the length in its first block and needs a second; the
// 80-character one has a whole block plus a tail of 16.
TEST(Md5, Rfc1321Suite)
{
	struct Case
	{
		const char* text;
		const char* digest;
	} cases[] = {
		{"", "d41d8cd98f00b204e9800998ecf8427e"},
		{"a", "0cc175b9c0f1b6a831c399e269772661"},
		{"abc", "900150983cd24fb0d6963f7d28e17f72"},
		{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
		{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
		{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
		{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
		 "57edf4a22be3c955ac49da2e2107b67a"},
	};
	for (const Case& c : cases)
		EXPECT_EQ(Md5Hex(c.text), c.digest) << '"' << c.text << '"';
}

TEST(Md5, PiecewiseUpdatesMatchOneCallAcrossBlockAndPaddingEdges)
{
	std::vector<unsigned char> data = Pattern(200, 3);
	// 55 bytes is the longest message whose padding fits the same block, and 56 the first that
	// needs another; 119 and 120 repeat that edge one block later.
	for (size_t length : {55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 200u})
	{
		MD5Context whole;
		MD5Init(&whole);
		MD5Update(&whole, data.data(), static_cast<unsigned int>(length));
		unsigned char expected[16];
		MD5Final(expected, &whole);

		// Steps of 1, 7 and 63 leave partial blocks in the context between calls, while 64 keeps
		// its buffer empty and takes the direct path.
		for (size_t step : {1u, 7u, 63u, 64u})
		{
			MD5Context ctx;
			MD5Init(&ctx);
			for (size_t i = 0; i < length; i += step)
				MD5Update(&ctx, data.data() + i, static_cast<unsigned int>(std::min(step, length - i)));
			unsigned char digest[16];
			MD5Final(digest, &ctx);
			ASSERT_EQ(memcmp(digest, expected, 16), 0) << length << "/" << step;
		}
	}
	// 1,000,000 'a' bytes: the long published value, fed in uneven pieces.
	std::string block(1000, 'a');
	MD5Context ctx;
	MD5Init(&ctx);
	// 1000 is 15 blocks and 40 bytes, so the buffer's fill level moves from call to call: 40, then
	// 16, then 56.
	for (int i = 0; i < 1000; ++i)
		MD5Update(&ctx, reinterpret_cast<const unsigned char*>(block.data()), 1000);
	unsigned char digest[16];
	MD5Final(digest, &ctx);
	EXPECT_STREQ(MD5_HexText(digest, 16), "7707d6ae4e027c70eea2a935c2296f21");
}

TEST(Md5, HexTextBounds)
{
	unsigned char bytes[40];
	for (int i = 0; i < 40; ++i)
		bytes[i] = static_cast<unsigned char>(i * 7);
	EXPECT_STREQ(MD5_HexText(bytes, 2), "0007");
	// 31 bytes make 62 digits and a terminator, 63 characters in all; 32 bytes would need 65.
	EXPECT_EQ(strlen(MD5_HexText(bytes, 31)), 62u);
	EXPECT_STREQ(MD5_HexText(bytes, 32), ""); // does not fit the 64-byte area
	EXPECT_STREQ(MD5_HexText(bytes, -1), "");
}

TEST(Md5, SeedToRandomIsBytesSixToNineOfTheSeedDigest)
{
	for (uint32_t seed : {0u, 1u, 0x12345678u, 0xFFFFFFFFu, 1000003u})
	{
		// The bytes are spelled out here rather than taken from the code under test, so a
		// byte-order mistake there would show.
		unsigned char le[4] = {static_cast<unsigned char>(seed), static_cast<unsigned char>(seed >> 8),
							   static_cast<unsigned char>(seed >> 16), static_cast<unsigned char>(seed >> 24)};
		MD5Context ctx;
		MD5Init(&ctx);
		MD5Update(&ctx, le, 4);
		unsigned char digest[16];
		MD5Final(digest, &ctx);
		// The top byte is widened to unsigned first because digest[9] promotes to int, where a
		// value of 0x80 or more shifted by 24 would reach the sign bit.
		uint32_t expected = digest[6] | (digest[7] << 8) | (digest[8] << 16) | (uint32_t(digest[9]) << 24);
		EXPECT_EQ(MD5_SeedToRandom(seed), expected) << seed;
		// A second call must agree, since the result may depend on nothing but the seed.
		EXPECT_EQ(MD5_SeedToRandom(seed), MD5_SeedToRandom(seed));
	}
	// An independent anchor: MD5 of the bytes 00 00 00 00 is f1d3ff8443297732862df21dc4e57262.
	EXPECT_EQ(MD5_SeedToRandom(0), 0x2d863277u);
}
