/*
 * Checks the block cipher against known ciphertexts and then against itself. The first test turns
 * hex strings into bytes, encrypts and decrypts one block per level, and compares the results as
 * hex text so that a failure prints readable values. The others cover sizes, many round trips
 * under pseudo-random keys, and two levels sharing one key.
 */
#include "shared/entry/icekey.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{
std::vector<unsigned char> FromHex(const std::string& hex)
{
	std::vector<unsigned char> bytes;
	// A last odd digit is dropped, and std::stoi throws on a pair that starts with no hex digit.
	for (size_t i = 0; i + 1 < hex.size(); i += 2)
		bytes.push_back(static_cast<unsigned char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
	return bytes;
}

std::string ToHex(const unsigned char* bytes, int count)
{
	static const char digits[] = "0123456789abcdef";
	std::string s;
	for (int i = 0; i < count; ++i)
	{
		s += digits[bytes[i] >> 4];
		s += digits[bytes[i] & 15];
	}
	return s;
}

// Validation data published with the cipher.
struct IceVector
{
	int level;
	const char* key;
	const char* plaintext;
	const char* ciphertext;
};

const IceVector kPublished[] = {
	{0, "deadbeef01234567", "fedcba9876543210", "de240d83a00a9cc0"},
	{1, "deadbeef01234567", "fedcba9876543210", "7d6ef1ef30d47a96"},
	{2, "00112233445566778899aabbccddeeff", "fedcba9876543210", "f94840d86972f21c"},
};
} // namespace

TEST(IceKey, PublishedValidationData)
{
	for (const IceVector& v : kPublished)
	{
		SCOPED_TRACE(v.level);
		CIceKey ice(v.level);
		std::vector<unsigned char> key = FromHex(v.key);
		// Set gets a bare pointer without a length, so a key of the wrong size must end the test
		// here; level 2 takes 32 hex digits, 16 bytes.
		ASSERT_EQ(static_cast<int>(key.size()), ice.KeySize());
		ice.Set(key.data());

		std::vector<unsigned char> plain = FromHex(v.plaintext);
		unsigned char out[8], back[8];
		ice.Encrypt(plain.data(), out);
		EXPECT_EQ(ToHex(out, 8), v.ciphertext);
		ice.Decrypt(out, back);
		EXPECT_EQ(ToHex(back, 8), v.plaintext);
	}
}

TEST(IceKey, SizesAndRoundTripOfManyBlocks)
{
	EXPECT_EQ(CIceKey(0).KeySize(), 8);
	EXPECT_EQ(CIceKey(-3).KeySize(), 8);
	EXPECT_EQ(CIceKey(1).KeySize(), 8);
	EXPECT_EQ(CIceKey(3).KeySize(), 24);
	EXPECT_EQ(CIceKey(3).BlockSize(), 8);

	// The fixed start makes each run draw the same keys and blocks, so a failure repeats.
	uint32_t state = 12345;
	auto next = [&state]()
	{
		state = state * 1664525u + 1013904223u;
		// The high byte is used because the low bits of such a generator repeat after few steps.
		return static_cast<unsigned char>(state >> 24);
	};
	for (int level : {0, 1, 2, 3})
	{
		CIceKey ice(level);
		std::vector<unsigned char> key(ice.KeySize());
		for (unsigned char& b : key)
			b = next();
		ice.Set(key.data());
		for (int block = 0; block < 50; ++block)
		{
			unsigned char plain[8], cipher[8], back[8];
			for (unsigned char& b : plain)
				b = next();
			ice.Encrypt(plain, cipher);
			ice.Decrypt(cipher, back);
			ASSERT_EQ(ToHex(back, 8), ToHex(plain, 8)) << "level " << level;
			ASSERT_NE(ToHex(cipher, 8), ToHex(plain, 8));
		}
	}
}

TEST(IceKey, ThinAndLevelOneDifferOnTheSameKey)
{
	// Same 8 key bytes, 8 against 16 rounds: different ciphertexts, and in-place use works.
	const unsigned char key[8] = {1, 2, 3, 4, 5, 6, 7, 8};
	unsigned char a[8] = {0}, b[8] = {0};
	CIceKey thin(0), one(1);
	thin.Set(key);
	one.Set(key);
	thin.Encrypt(a, a);
	one.Encrypt(b, b);
	EXPECT_NE(ToHex(a, 8), ToHex(b, 8));
	thin.Decrypt(a, a);
	EXPECT_EQ(ToHex(a, 8), "0000000000000000");
}
