/*
 * Packs both seeds into eight bytes and checksums them ahead of the name.
 */
#include "shared/gameplay/shared_random.h"

#include <cstring>

#include "brodel1/checksum/checksum_crc.h"

int32_t SharedRandomSeed(int32_t commandSeed, const char* name, int32_t extraSeed)
{
	unsigned char bytes[8];
	for (int i = 0; i < 4; ++i)
	{
		// Shifting gives the same bytes on any machine: 1234 becomes D2 04 00 00.
		bytes[i] = static_cast<unsigned char>(static_cast<uint32_t>(commandSeed) >> (8 * i));
		bytes[4 + i] = static_cast<unsigned char>(static_cast<uint32_t>(extraSeed) >> (8 * i));
	}
	CrcValue crc;
	Crc32_Begin(&crc);
	Crc32_Update(&crc, bytes, 8);
	// A null name adds nothing, just like an empty one.
	if (name)
		Crc32_Update(&crc, name, static_cast<int>(strlen(name)));
	Crc32_Finish(&crc);
	return static_cast<int32_t>(crc);
}
