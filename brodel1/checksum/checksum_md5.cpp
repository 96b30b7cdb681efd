#include "brodel1/checksum/checksum_md5.h"

#include <cstring>

#include "platform/quenlib/strtools.h"

namespace
{
inline uint32_t Rotate(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t F1(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t F2(uint32_t x, uint32_t y, uint32_t z) { return F1(z, x, y); }
inline uint32_t F3(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t F4(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

#define MD5STEP(f, w, x, y, z, data, s) (w += f(x, y, z) + (data), w = Rotate(w, s) + x)

inline uint32_t ReadLittleEndian(const unsigned char* p)
{
	return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

inline void WriteLittleEndian(uint32_t v, unsigned char* p)
{
	p[0] = static_cast<unsigned char>(v);
	p[1] = static_cast<unsigned char>(v >> 8);
	p[2] = static_cast<unsigned char>(v >> 16);
	p[3] = static_cast<unsigned char>(v >> 24);
}

void TransformBlock(uint32_t buf[4], const unsigned char* block)
{
	uint32_t words[16];
	for (int i = 0; i < 16; ++i)
		words[i] = ReadLittleEndian(block + i * 4);
	MD5Transform(buf, words);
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
	uint32_t previous = ctx->bits[0];
	ctx->bits[0] = previous + (length << 3);
	if (ctx->bits[0] < previous)
		ctx->bits[1]++;
	ctx->bits[1] += length >> 29;

	unsigned int used = (previous >> 3) & 0x3f;
	if (used)
	{
		unsigned int space = 64 - used;
		if (length < space)
		{
			memcpy(ctx->in + used, data, length);
			return;
		}
		memcpy(ctx->in + used, data, space);
		TransformBlock(ctx->buf, ctx->in);
		data += space;
		length -= space;
	}
	for (; length >= 64; data += 64, length -= 64)
		TransformBlock(ctx->buf, data);
	if (length)
		memcpy(ctx->in, data, length);
}

void MD5Final(unsigned char digest[MD5_DIGEST_LENGTH], MD5Context* ctx)
{
	unsigned int used = (ctx->bits[0] >> 3) & 0x3f;
	unsigned char* p = ctx->in + used;
	*p++ = 0x80;
	unsigned int space = 64 - 1 - used;
	if (space < 8)
	{
		memset(p, 0, space);
		TransformBlock(ctx->buf, ctx->in);
		memset(ctx->in, 0, 56);
	}
	else
	{
		memset(p, 0, space - 8);
	}
	WriteLittleEndian(ctx->bits[0], ctx->in + 56);
	WriteLittleEndian(ctx->bits[1], ctx->in + 60);
	TransformBlock(ctx->buf, ctx->in);

	for (int i = 0; i < 4; ++i)
		WriteLittleEndian(ctx->buf[i], digest + i * 4);
	memset(ctx, 0, sizeof(*ctx));
}

void MD5Transform(uint32_t buf[4], const uint32_t in[16])
{
	uint32_t a = buf[0], b = buf[1], c = buf[2], d = buf[3];

	MD5STEP(F1, a, b, c, d, in[0] + 0xd76aa478, 7);
	MD5STEP(F1, d, a, b, c, in[1] + 0xe8c7b756, 12);
	MD5STEP(F1, c, d, a, b, in[2] + 0x242070db, 17);
	MD5STEP(F1, b, c, d, a, in[3] + 0xc1bdceee, 22);
	MD5STEP(F1, a, b, c, d, in[4] + 0xf57c0faf, 7);
	MD5STEP(F1, d, a, b, c, in[5] + 0x4787c62a, 12);
	MD5STEP(F1, c, d, a, b, in[6] + 0xa8304613, 17);
	MD5STEP(F1, b, c, d, a, in[7] + 0xfd469501, 22);
	MD5STEP(F1, a, b, c, d, in[8] + 0x698098d8, 7);
	MD5STEP(F1, d, a, b, c, in[9] + 0x8b44f7af, 12);
	MD5STEP(F1, c, d, a, b, in[10] + 0xffff5bb1, 17);
	MD5STEP(F1, b, c, d, a, in[11] + 0x895cd7be, 22);
	MD5STEP(F1, a, b, c, d, in[12] + 0x6b901122, 7);
	MD5STEP(F1, d, a, b, c, in[13] + 0xfd987193, 12);
	MD5STEP(F1, c, d, a, b, in[14] + 0xa679438e, 17);
	MD5STEP(F1, b, c, d, a, in[15] + 0x49b40821, 22);

	MD5STEP(F2, a, b, c, d, in[1] + 0xf61e2562, 5);
	MD5STEP(F2, d, a, b, c, in[6] + 0xc040b340, 9);
	MD5STEP(F2, c, d, a, b, in[11] + 0x265e5a51, 14);
	MD5STEP(F2, b, c, d, a, in[0] + 0xe9b6c7aa, 20);
	MD5STEP(F2, a, b, c, d, in[5] + 0xd62f105d, 5);
	MD5STEP(F2, d, a, b, c, in[10] + 0x02441453, 9);
	MD5STEP(F2, c, d, a, b, in[15] + 0xd8a1e681, 14);
	MD5STEP(F2, b, c, d, a, in[4] + 0xe7d3fbc8, 20);
	MD5STEP(F2, a, b, c, d, in[9] + 0x21e1cde6, 5);
	MD5STEP(F2, d, a, b, c, in[14] + 0xc33707d6, 9);
	MD5STEP(F2, c, d, a, b, in[3] + 0xf4d50d87, 14);
	MD5STEP(F2, b, c, d, a, in[8] + 0x455a14ed, 20);
	MD5STEP(F2, a, b, c, d, in[13] + 0xa9e3e905, 5);
	MD5STEP(F2, d, a, b, c, in[2] + 0xfcefa3f8, 9);
	MD5STEP(F2, c, d, a, b, in[7] + 0x676f02d9, 14);
	MD5STEP(F2, b, c, d, a, in[12] + 0x8d2a4c8a, 20);

	MD5STEP(F3, a, b, c, d, in[5] + 0xfffa3942, 4);
	MD5STEP(F3, d, a, b, c, in[8] + 0x8771f681, 11);
	MD5STEP(F3, c, d, a, b, in[11] + 0x6d9d6122, 16);
	MD5STEP(F3, b, c, d, a, in[14] + 0xfde5380c, 23);
	MD5STEP(F3, a, b, c, d, in[1] + 0xa4beea44, 4);
	MD5STEP(F3, d, a, b, c, in[4] + 0x4bdecfa9, 11);
	MD5STEP(F3, c, d, a, b, in[7] + 0xf6bb4b60, 16);
	MD5STEP(F3, b, c, d, a, in[10] + 0xbebfbc70, 23);
	MD5STEP(F3, a, b, c, d, in[13] + 0x289b7ec6, 4);
	MD5STEP(F3, d, a, b, c, in[0] + 0xeaa127fa, 11);
	MD5STEP(F3, c, d, a, b, in[3] + 0xd4ef3085, 16);
	MD5STEP(F3, b, c, d, a, in[6] + 0x04881d05, 23);
	MD5STEP(F3, a, b, c, d, in[9] + 0xd9d4d039, 4);
	MD5STEP(F3, d, a, b, c, in[12] + 0xe6db99e5, 11);
	MD5STEP(F3, c, d, a, b, in[15] + 0x1fa27cf8, 16);
	MD5STEP(F3, b, c, d, a, in[2] + 0xc4ac5665, 23);

	MD5STEP(F4, a, b, c, d, in[0] + 0xf4292244, 6);
	MD5STEP(F4, d, a, b, c, in[7] + 0x432aff97, 10);
	MD5STEP(F4, c, d, a, b, in[14] + 0xab9423a7, 15);
	MD5STEP(F4, b, c, d, a, in[5] + 0xfc93a039, 21);
	MD5STEP(F4, a, b, c, d, in[12] + 0x655b59c3, 6);
	MD5STEP(F4, d, a, b, c, in[3] + 0x8f0ccc92, 10);
	MD5STEP(F4, c, d, a, b, in[10] + 0xffeff47d, 15);
	MD5STEP(F4, b, c, d, a, in[1] + 0x85845dd1, 21);
	MD5STEP(F4, a, b, c, d, in[8] + 0x6fa87e4f, 6);
	MD5STEP(F4, d, a, b, c, in[15] + 0xfe2ce6e0, 10);
	MD5STEP(F4, c, d, a, b, in[6] + 0xa3014314, 15);
	MD5STEP(F4, b, c, d, a, in[13] + 0x4e0811a1, 21);
	MD5STEP(F4, a, b, c, d, in[4] + 0xf7537e82, 6);
	MD5STEP(F4, d, a, b, c, in[11] + 0xbd3af235, 10);
	MD5STEP(F4, c, d, a, b, in[2] + 0x2ad7d2bb, 15);
	MD5STEP(F4, b, c, d, a, in[9] + 0xeb86d391, 21);

	buf[0] += a;
	buf[1] += b;
	buf[2] += c;
	buf[3] += d;
}

const char* MD5_HexText(const unsigned char* digest, int length)
{
	static char text[64];
	if (!digest || length < 0)
		length = 0;
	Q_binarytohex(digest, length, text, sizeof(text));
	return text;
}

uint32_t MD5_SeedToRandom(uint32_t seed)
{
	unsigned char bytes[4];
	WriteLittleEndian(seed, bytes);

	MD5Context ctx;
	MD5Init(&ctx);
	MD5Update(&ctx, bytes, sizeof(bytes));
	unsigned char digest[MD5_DIGEST_LENGTH];
	MD5Final(digest, &ctx);
	return ReadLittleEndian(digest + 6);
}
