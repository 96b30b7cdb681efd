#include "brodel1/checksum/checksum_crc.h"

#include <cstring>

namespace
{
// Table 0 is the byte-wise table; table k advances a byte through k further
// zero bytes, so eight bytes fold in with eight lookups.
struct CrcTables
{
	uint32_t t[8][256];
};

constexpr CrcTables MakeTables()
{
	CrcTables tables{};
	for (uint32_t i = 0; i < 256; ++i)
	{
		uint32_t c = i;
		for (int k = 0; k < 8; ++k)
			c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
		tables.t[0][i] = c;
	}
	for (int k = 1; k < 8; ++k)
		for (uint32_t i = 0; i < 256; ++i)
			tables.t[k][i] = (tables.t[k - 1][i] >> 8) ^ tables.t[0][tables.t[k - 1][i] & 0xff];
	return tables;
}
constexpr CrcTables kTables = MakeTables();

inline uint32_t LoadLittleEndian(const unsigned char* p)
{
	uint32_t w;
	memcpy(&w, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	w = __builtin_bswap32(w);
#endif
	return w;
}
} // namespace

void Crc32_Begin(CRC32_t* crc) { *crc = 0xFFFFFFFFu; }

void Crc32_Finish(CRC32_t* crc) { *crc = ~*crc; }

CRC32_t Crc32_TableEntry(unsigned int index) { return kTables.t[0][index & 0xff]; }

void Crc32_Update(CRC32_t* crcInOut, const void* data, int length)
{
	if (length <= 0)
		return;
	const unsigned char* p = static_cast<const unsigned char*>(data);
	uint32_t crc = *crcInOut;
	size_t remaining = static_cast<size_t>(length);

	while (remaining && (reinterpret_cast<uintptr_t>(p) & 3))
	{
		crc = kTables.t[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);
		--remaining;
	}
	const auto& t = kTables.t;
	for (; remaining >= 8; remaining -= 8, p += 8)
	{
		uint32_t one = LoadLittleEndian(p) ^ crc;
		uint32_t two = LoadLittleEndian(p + 4);
		crc = t[7][one & 0xff] ^ t[6][(one >> 8) & 0xff] ^ t[5][(one >> 16) & 0xff] ^ t[4][one >> 24] ^
			  t[3][two & 0xff] ^ t[2][(two >> 8) & 0xff] ^ t[1][(two >> 16) & 0xff] ^ t[0][two >> 24];
	}
	while (remaining--)
		crc = kTables.t[0][(crc ^ *p++) & 0xff] ^ (crc >> 8);

	*crcInOut = crc;
}
