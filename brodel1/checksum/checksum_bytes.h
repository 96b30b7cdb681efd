#pragma once
// Reading the checksums' 32-bit little-endian words at any alignment.
#include <cstdint>
#include <cstring>

inline uint32_t LoadLittleEndian32(const unsigned char* p)
{
	uint32_t w;
	memcpy(&w, p, 4);
#if __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
	w = __builtin_bswap32(w);
#endif
	return w;
}
