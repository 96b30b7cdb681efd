#include "brodel1/checksum/checksum_crc.h"

#include <cstring>

#include "brodel1/checksum/checksum_bytes.h"
#include "platform/brodel0/platform.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define QV_CRC_FOLDING 1
#endif

namespace
{
constexpr uint32_t kPolynomial = 0xEDB88320u; // reflected x^32 + x^26 + ... + 1

// Table 0 is the byte-wise table; table k advances a byte through k further
// zero bytes, so sixteen bytes fold in with sixteen independent lookups.
constexpr int kSlices = 16;
struct CrcTables
{
	uint32_t t[kSlices][256];
};

constexpr CrcTables MakeTables()
{
	CrcTables tables{};
	for (uint32_t i = 0; i < 256; ++i)
	{
		uint32_t c = i;
		for (int k = 0; k < 8; ++k)
			c = (c & 1) ? (c >> 1) ^ kPolynomial : c >> 1;
		tables.t[0][i] = c;
	}
	for (int k = 1; k < kSlices; ++k)
		for (uint32_t i = 0; i < 256; ++i)
			tables.t[k][i] = (tables.t[k - 1][i] >> 8) ^ tables.t[0][tables.t[k - 1][i] & 0xff];
	return tables;
}
constexpr CrcTables kTables = MakeTables();

inline uint32_t CrcBytes(uint32_t crc, const unsigned char* p, size_t length)
{
	while (length--)
		crc = kTables.t[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);
	return crc;
}

uint32_t CrcTableDriven(uint32_t crc, const unsigned char* p, size_t length)
{
	const auto& t = kTables.t;
	for (; length >= 16; length -= 16, p += 16)
	{
		uint32_t a = LoadLittleEndian32(p) ^ crc;
		uint32_t b = LoadLittleEndian32(p + 4);
		uint32_t c = LoadLittleEndian32(p + 8);
		uint32_t d = LoadLittleEndian32(p + 12);
		crc = t[15][a & 0xff] ^ t[14][(a >> 8) & 0xff] ^ t[13][(a >> 16) & 0xff] ^ t[12][a >> 24] ^ t[11][b & 0xff] ^
			  t[10][(b >> 8) & 0xff] ^ t[9][(b >> 16) & 0xff] ^ t[8][b >> 24] ^ t[7][c & 0xff] ^ t[6][(c >> 8) & 0xff] ^
			  t[5][(c >> 16) & 0xff] ^ t[4][c >> 24] ^ t[3][d & 0xff] ^ t[2][(d >> 8) & 0xff] ^ t[1][(d >> 16) & 0xff] ^
			  t[0][d >> 24];
	}
	return CrcBytes(crc, p, length);
}

#ifdef QV_CRC_FOLDING
// Folding with carry-less multiplication: four 128-bit lanes run 64 bytes
// apart, each multiplied forward by x^(512 +- 32) and added to the bytes that
// follow; the lanes then fold into one, which reduces to 32 bits with a
// Barrett step. Every constant is x^n mod P, bit-reflected and shifted left by
// one as the reflected data needs, computed here rather than copied in.
constexpr uint64_t kNormalPolynomial = 0x104C11DB7ull; // P with its x^32 term, in normal bit order

constexpr uint64_t Reflect(uint64_t value, int bits)
{
	uint64_t reflected = 0;
	for (int i = 0; i < bits; ++i)
		reflected |= ((value >> i) & 1) << (bits - 1 - i);
	return reflected;
}

constexpr uint64_t FoldConstant(int n)
{
	uint64_t r = 1; // x^n mod P
	for (int i = 0; i < n; ++i)
	{
		r <<= 1;
		if (r & 0x100000000ull)
			r ^= kNormalPolynomial;
	}
	return Reflect(r, 32) << 1;
}

// floor(x^64 / P), 33 bits, reflected: the Barrett multiplier.
constexpr uint64_t BarrettConstant()
{
	uint64_t remainder = 0, quotient = 0;
	for (int bit = 64; bit >= 0; --bit)
	{
		remainder = (remainder << 1) | (bit == 64 ? 1 : 0);
		if (remainder & 0x100000000ull) // first reached at bit 32
		{
			quotient |= 1ull << bit;
			remainder ^= kNormalPolynomial;
		}
	}
	return Reflect(quotient, 33);
}

constexpr uint64_t kFold4Low = FoldConstant(4 * 128 + 32), kFold4High = FoldConstant(4 * 128 - 32);
constexpr uint64_t kFold1Low = FoldConstant(128 + 32), kFold1High = FoldConstant(128 - 32);
constexpr uint64_t kFold64 = FoldConstant(64);
constexpr uint64_t kReflectedPoly = Reflect(kNormalPolynomial, 33);
constexpr uint64_t kBarrett = BarrettConstant();
static_assert(kFold4Low == 0x154442bd4ull && kFold1High == 0xccaa009eull && kBarrett == 0x1f7011641ull &&
				  kReflectedPoly == ((static_cast<uint64_t>(kPolynomial) << 1) | 1),
			  "the folding constants are the published ones");

#define QV_CLMUL __attribute__((target("pclmul,sse2")))

QV_CLMUL inline __m128i Fold(__m128i lane, __m128i constants, __m128i next)
{
	__m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
	__m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
	return _mm_xor_si128(_mm_xor_si128(low, high), next);
}

QV_CLMUL inline __m128i Load(const unsigned char* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }

// length is at least 64 and a multiple of 16.
QV_CLMUL uint32_t CrcFolding(uint32_t crc, const unsigned char* p, size_t length)
{
	const __m128i fold4 = _mm_set_epi64x(static_cast<long long>(kFold4High), static_cast<long long>(kFold4Low));
	const __m128i fold1 = _mm_set_epi64x(static_cast<long long>(kFold1High), static_cast<long long>(kFold1Low));

	__m128i x0 = _mm_xor_si128(Load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
	__m128i x1 = Load(p + 16), x2 = Load(p + 32), x3 = Load(p + 48);
	for (p += 64, length -= 64; length >= 64; p += 64, length -= 64)
	{
		x0 = Fold(x0, fold4, Load(p));
		x1 = Fold(x1, fold4, Load(p + 16));
		x2 = Fold(x2, fold4, Load(p + 32));
		x3 = Fold(x3, fold4, Load(p + 48));
	}
	x0 = Fold(x0, fold1, x1);
	x0 = Fold(x0, fold1, x2);
	x0 = Fold(x0, fold1, x3);
	for (; length >= 16; p += 16, length -= 16)
		x0 = Fold(x0, fold1, Load(p));

	// 128 bits to 64, then to 32 with 32 zero bits appended.
	const __m128i mask32 = _mm_set_epi32(0, 0, 0, -1);
	x0 = _mm_xor_si128(_mm_srli_si128(x0, 8), _mm_clmulepi64_si128(x0, fold1, 0x10));
	__m128i upper = _mm_srli_si128(x0, 4);
	x0 = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), _mm_set_epi64x(0, static_cast<long long>(kFold64)), 0x00);
	x0 = _mm_xor_si128(x0, upper);

	// Barrett reduction to the 32-bit remainder.
	const __m128i barrett = _mm_set_epi64x(static_cast<long long>(kBarrett), static_cast<long long>(kReflectedPoly));
	__m128i t = _mm_clmulepi64_si128(_mm_and_si128(x0, mask32), barrett, 0x10);
	t = _mm_clmulepi64_si128(_mm_and_si128(t, mask32), barrett, 0x00);
	x0 = _mm_xor_si128(x0, t);
	return static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(x0, 4)));
}

// Below this many bytes the tables win: folding has a fixed cost to set up and reduce.
constexpr size_t kFoldingThreshold = 64;

bool HasFolding()
{
	static const bool has = GetCPUInformation().m_bPCLMULQDQ;
	return has;
}
#endif
} // namespace

void Crc32_Begin(CrcValue* crc) { *crc = 0xFFFFFFFFu; }

void Crc32_Finish(CrcValue* crc) { *crc = ~*crc; }

CrcValue Crc32_TableEntry(unsigned int index) { return kTables.t[0][index & 0xff]; }

void Crc32_Update(CrcValue* crcInOut, const void* data, int length)
{
	if (length <= 0)
		return;
	const unsigned char* p = static_cast<const unsigned char*>(data);
	size_t remaining = static_cast<size_t>(length);
	uint32_t crc = *crcInOut;
#ifdef QV_CRC_FOLDING
	if (remaining >= kFoldingThreshold && HasFolding())
	{
		size_t folded = remaining & ~static_cast<size_t>(15);
		crc = CrcFolding(crc, p, folded);
		p += folded;
		remaining -= folded;
	}
#endif
	*crcInOut = CrcTableDriven(crc, p, remaining);
}
