#pragma once
#include <cstdarg>
#include <cstddef>

#include "platform/quenlib/quenlib_api.h"

// Every copy and print takes the destination's full size and always terminates
// (a size of 0 writes nothing).
QUENLIB_API void Q_strncpy(char* dest, const char* src, int destSize);
QUENLIB_API int Q_snprintf(char* dest, int destSize, const char* fmt, ...) QUENLIB_PRINTF(3, 4);
QUENLIB_API int Q_vsnprintf(char* dest, int destSize, const char* fmt, va_list args);
// Appends at most maxCharsToCopy characters of src (-1 for all), within destSize.
QUENLIB_API char* Q_strncat(char* dest, const char* src, size_t destSize, int maxCharsToCopy = -1);
QUENLIB_API int Q_strncmp(const char* a, const char* b, int count);
QUENLIB_API int Q_strcasecmp(const char* a, const char* b);
// Q_strcasecmp(a, b) == 0, with strings whose first bytes differ in more than
// case told apart inline: key-name walks compare against many names that way.
inline bool Q_StrCaseEqual(const char* a, const char* b)
{
	const unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
	if (ca < 0x80 && cb < 0x80 && ((ca ^ cb) & ~0x20u))
		return false;
	return Q_strcasecmp(a, b) == 0;
}
QUENLIB_API int Q_strncasecmp(const char* a, const char* b, int count);
QUENLIB_API int Q_strnicmp(const char* a, const char* b, int count);
QUENLIB_API const char* Q_stristr(const char* haystack, const char* needle);
QUENLIB_API int Q_atoi(const char* str);
// The file name without folders and extension.
QUENLIB_API void Q_FileBase(const char* path, char* dest, int destSize);
// Replaces (or adds) the extension; extension includes its dot.
QUENLIB_API void Q_SetExtension(char* path, const char* extension, int pathSize);
// Cuts the path back to its folder (no trailing separator); "." when there is none.
QUENLIB_API void Q_StripFilename(char* path);
// Turns both separators into the given one.
QUENLIB_API void Q_FixSlashes(char* path, char separator = '/');
QUENLIB_API bool Q_IsAbsolutePath(const char* path);
// Lower-case hex of the bytes; returns false when it does not fit.
QUENLIB_API bool Q_binarytohex(const unsigned char* in, int inSize, char* out, int outSize);
// A byte count for people: "%.*f MB" from 1 MB, "%.*f KB" from 1 KB (digits decimals), else whole bytes. The text
// lives in one of a few rotating buffers, so a line may hold several.
QUENLIB_API const char* Q_pretifymem(float bytes, int digits);
