// The key-value text parsers both libraries read entity keys with.
#include "shared/entity/text_values.h"

#include <cstdint>
#include <cstdlib>

#include "platform/quenlib/qstrings.h"
#include "shared/entity/entity_consts.h"

void UTIL_StringToFloatArray(float* values, int count, const char* text)
{
	char buffer[128];
	Q_strncpy(buffer, text ? text : "", sizeof(buffer));
	const char* p = buffer;
	int i = 0;
	for (; i < count && *p; ++i)
	{
		values[i] = static_cast<float>(atof(p));
		while (*p && static_cast<unsigned char>(*p) < 33)
			++p;
		while (*p && static_cast<unsigned char>(*p) >= 33)
			++p;
		if (*p)
			++p;
	}
	// Null or short text ends the loop above early; this fills the slots it did not reach.
	for (; i < count; ++i)
		values[i] = 0.0f;
}

void UTIL_StringToVector(float* base, const char* text) { UTIL_StringToFloatArray(base, 3, text); }

// Splits at spaces, and atoi drops a fraction: "7.9 3" reads as 7 and 3.
void UTIL_StringToIntArray(int* values, int count, const char* text)
{
	char buffer[128];
	Q_strncpy(buffer, text ? text : "", sizeof(buffer));
	const char* p = buffer;
	int i = 0;
	for (; i < count && *p; ++i)
	{
		values[i] = atoi(p);
		while (*p && *p != ' ')
			++p;
		if (*p)
			++p;
	}
	for (; i < count; ++i)
		values[i] = 0;
}

void UTIL_StringToColor32(color32* colour, const char* text)
{
	int values[4];
	UTIL_StringToIntArray(values, 4, text);
	// The casts keep the low 8 bits, so 256 becomes 0. "255 128 0" leaves alpha at 0.
	colour->r = static_cast<uint8_t>(values[0]);
	colour->g = static_cast<uint8_t>(values[1]);
	colour->b = static_cast<uint8_t>(values[2]);
	colour->a = static_cast<uint8_t>(values[3]);
}

void UTIL_StripToken(const char* key, char* dest, int destSize)
{
	if (!dest || destSize <= 0)
		return;
	// "OnUse#2" becomes "OnUse"; a null key gives an empty string.
	int i = 0;
	// The buffer's size bounds the copy: a key comes from map text.
	for (; key && key[i] && key[i] != '#' && i < destSize - 1; ++i)
		dest[i] = key[i];
	dest[i] = 0;
}
