#pragma once
// The standard reflected CRC-32 (polynomial 0xEDB88320): Begin, any number of
// Updates, Finish.
#include <cstdint>

typedef uint32_t CRC32_t;

void Crc32_Begin(CRC32_t* crc);
// A length of 0 or below feeds nothing.
void Crc32_Update(CRC32_t* crc, const void* data, int length);
void Crc32_Finish(CRC32_t* crc);
CRC32_t Crc32_TableEntry(unsigned int index);
