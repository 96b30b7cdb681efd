#pragma once
// The standard reflected CRC-32 (polynomial 0xEDB88320): Begin, any number of
// Updates, Finish.
#include <cstdint>

typedef uint32_t CrcValue;

void Crc32_Begin(CrcValue* crc);
// A length of 0 or below feeds nothing.
void Crc32_Update(CrcValue* crc, const void* data, int length);
void Crc32_Finish(CrcValue* crc);
CrcValue Crc32_TableEntry(unsigned int index);
