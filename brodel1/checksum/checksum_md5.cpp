/*
 * Computes MD5 over a byte stream held in an MD5Context. MD5Init sets the starting state,
 * MD5Update can then run over pieces of any size, and MD5Final pads, writes the digest and zeroes
 * the context, so another message needs MD5Init again. Whole blocks are hashed straight from the
 * caller's bytes; ctx->in holds just the tail that does not yet fill 64 bytes. Both paths, and
 * MD5Transform, end in Md5Rounds, which differs between them in how a word is fetched.
 */
#include "brodel1/checksum/checksum_md5.h"

#include <cstring>

#include "brodel1/checksum/checksum_bytes.h"
#include "platform/quenlib/qstrings.h"

namespace
{
// n must be 1 to 31, since a shift by 32 is undefined; the steps below use 4 to 23.
inline uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Shifting the value instead of copying its memory gives the same bytes on a host of either byte
// order: 0x12345678 becomes 78 56 34 12.
inline void WriteLittleEndian(uint32_t v, unsigned char* p)
{
	p[0] = static_cast<unsigned char>(v);
	p[1] = static_cast<unsigned char>(v >> 8);
	p[2] = static_cast<unsigned char>(v >> 16);
	p[3] = static_cast<unsigned char>(v >> 24);
}

// The round functions are written so that the operand computed last (x, the
// previous step's result) passes through as few operations as possible before
// the rotate: each step waits on the one before, so that path sets the speed.
// The word and constant are added to w first, off that path.
#define MD5_F(w, x, y, z, word, k, s)                                                                                  \
	w += (word) + (k);                                                                                                 \
	w += (z) ^ ((x) & ((y) ^ (z)));                                                                                    \
	w = Rotate(w, s) + (x)
// (x & z) | (y & ~z) has no carries between its two halves, so it is also
// their sum; the half without x is added before x is known.
#define MD5_G(w, x, y, z, word, k, s)                                                                                  \
	w += (word) + (k);                                                                                                 \
	w += (y) & ~(z);                                                                                                   \
	w += (x) & (z);                                                                                                    \
	w = Rotate(w, s) + (x)
// Like its siblings this expands to several statements and names w repeatedly, so it can't be the
// body of an unbraced if, and w must be a plain variable.
#define MD5_H(w, x, y, z, word, k, s)                                                                                  \
	w += (word) + (k);                                                                                                 \
	w += (x) ^ ((y) ^ (z));                                                                                            \
	w = Rotate(w, s) + (x)
// Here x meets an OR and an XOR before the rotate; ~z does not depend on it.
#define MD5_I(w, x, y, z, word, k, s)                                                                                  \
	w += (word) + (k);                                                                                                 \
	w += (y) ^ ((x) | ~(z));                                                                                           \
	w = Rotate(w, s) + (x)

// The 64 steps on one block; word(i) gives its i-th 32-bit little-endian word.
template <typename Words> __attribute__((always_inline)) inline void Md5Rounds(uint32_t state[4], const Words& word)
{
	// The steps work on copies because the incoming state is needed again at the end, where it is
	// added back.
	uint32_t a = state[0], b = state[1], c = state[2], d = state[3];

	// The four names shift one place per step, so the variable just written is x in the next step:
	// a is written here and is x when d is written below.
	MD5_F(a, b, c, d, word(0), 0xd76aa478, 7);
	MD5_F(d, a, b, c, word(1), 0xe8c7b756, 12);
	MD5_F(c, d, a, b, word(2), 0x242070db, 17);
	MD5_F(b, c, d, a, word(3), 0xc1bdceee, 22);
	MD5_F(a, b, c, d, word(4), 0xf57c0faf, 7);
	MD5_F(d, a, b, c, word(5), 0x4787c62a, 12);
	MD5_F(c, d, a, b, word(6), 0xa8304613, 17);
	MD5_F(b, c, d, a, word(7), 0xfd469501, 22);
	MD5_F(a, b, c, d, word(8), 0x698098d8, 7);
	MD5_F(d, a, b, c, word(9), 0x8b44f7af, 12);
	MD5_F(c, d, a, b, word(10), 0xffff5bb1, 17);
	MD5_F(b, c, d, a, word(11), 0x895cd7be, 22);
	MD5_F(a, b, c, d, word(12), 0x6b901122, 7);
	MD5_F(d, a, b, c, word(13), 0xfd987193, 12);
	MD5_F(c, d, a, b, word(14), 0xa679438e, 17);
	MD5_F(b, c, d, a, word(15), 0x49b40821, 22);

	// The second round takes word (1 + 5i) mod 16 at its step i: 1, 6, 11, 0 and so on.
	MD5_G(a, b, c, d, word(1), 0xf61e2562, 5);
	MD5_G(d, a, b, c, word(6), 0xc040b340, 9);
	MD5_G(c, d, a, b, word(11), 0x265e5a51, 14);
	MD5_G(b, c, d, a, word(0), 0xe9b6c7aa, 20);
	MD5_G(a, b, c, d, word(5), 0xd62f105d, 5);
	MD5_G(d, a, b, c, word(10), 0x02441453, 9);
	MD5_G(c, d, a, b, word(15), 0xd8a1e681, 14);
	MD5_G(b, c, d, a, word(4), 0xe7d3fbc8, 20);
	MD5_G(a, b, c, d, word(9), 0x21e1cde6, 5);
	MD5_G(d, a, b, c, word(14), 0xc33707d6, 9);
	MD5_G(c, d, a, b, word(3), 0xf4d50d87, 14);
	MD5_G(b, c, d, a, word(8), 0x455a14ed, 20);
	MD5_G(a, b, c, d, word(13), 0xa9e3e905, 5);
	MD5_G(d, a, b, c, word(2), 0xfcefa3f8, 9);
	MD5_G(c, d, a, b, word(7), 0x676f02d9, 14);
	MD5_G(b, c, d, a, word(12), 0x8d2a4c8a, 20);

	// The third round takes word (5 + 3i) mod 16: 5, 8, 11, 14, 1.
	MD5_H(a, b, c, d, word(5), 0xfffa3942, 4);
	MD5_H(d, a, b, c, word(8), 0x8771f681, 11);
	MD5_H(c, d, a, b, word(11), 0x6d9d6122, 16);
	MD5_H(b, c, d, a, word(14), 0xfde5380c, 23);
	MD5_H(a, b, c, d, word(1), 0xa4beea44, 4);
	MD5_H(d, a, b, c, word(4), 0x4bdecfa9, 11);
	MD5_H(c, d, a, b, word(7), 0xf6bb4b60, 16);
	MD5_H(b, c, d, a, word(10), 0xbebfbc70, 23);
	MD5_H(a, b, c, d, word(13), 0x289b7ec6, 4);
	MD5_H(d, a, b, c, word(0), 0xeaa127fa, 11);
	MD5_H(c, d, a, b, word(3), 0xd4ef3085, 16);
	MD5_H(b, c, d, a, word(6), 0x04881d05, 23);
	MD5_H(a, b, c, d, word(9), 0xd9d4d039, 4);
	MD5_H(d, a, b, c, word(12), 0xe6db99e5, 11);
	MD5_H(c, d, a, b, word(15), 0x1fa27cf8, 16);
	MD5_H(b, c, d, a, word(2), 0xc4ac5665, 23);

	// The fourth round takes word 7i mod 16: 0, 7, 14, 5.
	MD5_I(a, b, c, d, word(0), 0xf4292244, 6);
	MD5_I(d, a, b, c, word(7), 0x432aff97, 10);
	MD5_I(c, d, a, b, word(14), 0xab9423a7, 15);
	MD5_I(b, c, d, a, word(5), 0xfc93a039, 21);
	MD5_I(a, b, c, d, word(12), 0x655b59c3, 6);
	MD5_I(d, a, b, c, word(3), 0x8f0ccc92, 10);
	MD5_I(c, d, a, b, word(10), 0xffeff47d, 15);
	MD5_I(b, c, d, a, word(1), 0x85845dd1, 21);
	MD5_I(a, b, c, d, word(8), 0x6fa87e4f, 6);
	MD5_I(d, a, b, c, word(15), 0xfe2ce6e0, 10);
	MD5_I(c, d, a, b, word(6), 0xa3014314, 15);
	MD5_I(b, c, d, a, word(13), 0x4e0811a1, 21);
	MD5_I(a, b, c, d, word(4), 0xf7537e82, 6);
	MD5_I(d, a, b, c, word(11), 0xbd3af235, 10);
	MD5_I(c, d, a, b, word(2), 0x2ad7d2bb, 15);
	MD5_I(b, c, d, a, word(9), 0xeb86d391, 21);

	// Adding modulo 2^32 chains the blocks: this sum is the state the next block starts from.
	state[0] += a;
	state[1] += b;
	state[2] += c;
	state[3] += d;
}

// Whole 64-byte blocks straight from the caller's bytes, at any alignment.
void TransformBlocks(uint32_t state[4], const unsigned char* data, size_t blocks)
{
	// A count of 0 leaves the state alone and reads nothing, so MD5Update can call this without
	// checking.
	for (; blocks; --blocks, data += 64)
		Md5Rounds(state, [data](int i) { return LoadLittleEndian32(data + 4 * i); });
}
} // namespace

void MD5Init(MD5Context* ctx)
{
	ctx->buf[0] = 0x67452301;
	ctx->buf[1] = 0xefcdab89;
	ctx->buf[2] = 0x98badcfe;
	ctx->buf[3] = 0x10325476;
	ctx->bits[0] = 0;
	ctx->bits[1] = 0;
	memset(ctx->in, 0, sizeof(ctx->in));
}

void MD5Update(MD5Context* ctx, const unsigned char* data, unsigned int length)
{
	// The old count is kept both to detect the carry and to find how full ctx->in was before this
	// call.
	uint32_t previous = ctx->bits[0];
	ctx->bits[0] = previous + (length << 3);
	// An unsigned sum smaller than one of its terms has wrapped: 0xFFFFFFF8 + 8 gives 0, so one is
	// carried into the high word.
	if (ctx->bits[0] < previous)
		ctx->bits[1]++;
	// These are the three bits that length << 3 pushed out: a length of 0x20000000 adds 0 to the
	// low word and 1 here.
	ctx->bits[1] += length >> 29;

	// The fill level is not stored but derived from the bit count: after 70 bytes the count is
	// 560, 560 >> 3 is 70, and 70 & 63 is 6.
	unsigned int used = (previous >> 3) & 0x3f;
	if (used)
	{
		unsigned int space = 64 - used;
		// With 60 bytes held, 3 more just wait, while 4 fill the block and hash it at once. The
		// buffer is therefore never left full, which MD5Final relies on for its 0x80 byte.
		if (length < space)
		{
			memcpy(ctx->in + used, data, length);
			return;
		}
		memcpy(ctx->in + used, data, space);
		TransformBlocks(ctx->buf, ctx->in, 1);
		data += space;
		length -= space;
	}
	TransformBlocks(ctx->buf, data, length / 64);
	data += length & ~63u;
	length &= 63;
	if (length)
		memcpy(ctx->in, data, length);
}

void MD5Final(unsigned char digest[MD5_DIGEST_LENGTH], MD5Context* ctx)
{
	// used is at most 63, so there is room for the 0x80 marker. The padding bypasses MD5Update,
	// which keeps the bit count at the message's own length.
	unsigned int used = (ctx->bits[0] >> 3) & 0x3f;
	unsigned char* p = ctx->in + used;
	*p++ = 0x80;
	unsigned int space = 64 - 1 - used;
	// The length needs the last 8 bytes. With 55 bytes used, space is 8 and one block is enough;
	// with 56 it is 7, so this block is zero-filled and hashed, and the length goes into a second
	// one.
	if (space < 8)
	{
		memset(p, 0, space);
		TransformBlocks(ctx->buf, ctx->in, 1);
		memset(ctx->in, 0, 56);
	}
	else
	{
		memset(p, 0, space - 8);
	}
	WriteLittleEndian(ctx->bits[0], ctx->in + 56);
	WriteLittleEndian(ctx->bits[1], ctx->in + 60);
	TransformBlocks(ctx->buf, ctx->in, 1);

	for (int i = 0; i < 4; ++i)
		WriteLittleEndian(ctx->buf[i], digest + i * 4);
	memset(ctx, 0, sizeof(*ctx));
}

// The words are taken as numbers already in host order, with no byte loading. No length is counted
// and no padding is added.
void MD5Transform(uint32_t buf[4], const uint32_t in[16])
{
	Md5Rounds(buf, [in](int i) { return in[i]; });
}

const char* MD5_HexText(const unsigned char* digest, int length)
{
	static char text[64];
	// Either bad argument becomes a length of 0, which gives the empty text.
	if (!digest || length < 0)
		length = 0;
	Q_binarytohex(digest, length, text, sizeof(text));
	return text;
}

uint32_t MD5_SeedToRandom(uint32_t seed)
{
	// Fixing the byte order first makes a seed give the same result on every host.
	unsigned char bytes[4];
	WriteLittleEndian(seed, bytes);

	MD5Context ctx;
	MD5Init(&ctx);
	MD5Update(&ctx, bytes, sizeof(bytes));
	unsigned char digest[MD5_DIGEST_LENGTH];
	MD5Final(digest, &ctx);
	// For seed 0 the digest bytes 6 to 9 are 77 32 86 2d, read as 0x2d863277.
	return LoadLittleEndian32(digest + 6);
}
