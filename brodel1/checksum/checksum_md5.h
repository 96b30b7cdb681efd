#pragma once
// MD5 as RFC 1321 defines it, and the seed mixer built on it.
#include <cstdint>

#define MD5_DIGEST_LENGTH 16

struct MD5Context
{
	uint32_t buf[4];
	uint32_t bits[2]; // message length in bits: low, high
	unsigned char in[64];
};

void MD5Init(MD5Context* context);
void MD5Update(MD5Context* context, const unsigned char* data, unsigned int length);
void MD5Final(unsigned char digest[MD5_DIGEST_LENGTH], MD5Context* context);
// One 64-byte block (16 little-endian words) into the state.
void MD5Transform(uint32_t buf[4], const uint32_t in[16]);

// Lower-case hex of the digest in one static area that each call overwrites;
// at most 31 bytes fit (a longer digest gives the empty text).
const char* MD5_HexText(const unsigned char* digest, int length);

// Bytes 6-9 (little-endian) of the MD5 of the seed's four little-endian bytes.
uint32_t MD5_SeedToRandom(uint32_t seed);
