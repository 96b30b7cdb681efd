/*
 * Bounded string, path, hex and size-text helpers over the C library. Writers work in a buffer the
 * caller owns; those given its size cut the result so that the terminator still fits. Q_snprintf
 * forwards to Q_vsnprintf, and Q_SetExtension appends through Q_strncat. Only Q_pretifymem keeps
 * state between calls, in its static buffers.
 */
#include "platform/quenlib/qstrings.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

void Q_strncpy(char* dest, const char* src, int destSize)
{
	if (destSize <= 0)
		return;
	// One byte is held back for the terminator: size 6 takes five characters of "overflowing". The
	// bound also stops the read there, so a longer src need not be terminated.
	const size_t length = strnlen(src, static_cast<size_t>(destSize - 1));
	// memmove rather than memcpy, so src may overlap dest.
	memmove(dest, src, length);
	dest[length] = 0;
}

int Q_vsnprintf(char* dest, int destSize, const char* fmt, va_list args)
{
	if (destSize <= 0)
		return 0;
	int n = vsnprintf(dest, destSize, fmt, args);
	// vsnprintf answers the length the whole text would have had. "1234-5678" needs 9, so with
	// size 6 this answers 5, the characters really stored.
	if (n < 0 || n >= destSize)
	{
		dest[destSize - 1] = 0;
		return n < 0 ? -1 : destSize - 1;
	}
	return n;
}

int Q_snprintf(char* dest, int destSize, const char* fmt, ...)
{
	va_list args;
	va_start(args, fmt);
	int n = Q_vsnprintf(dest, destSize, fmt, args);
	va_end(args);
	return n;
}

char* Q_strncat(char* dest, const char* src, size_t destSize, int maxCharsToCopy)
{
	// A dest with no terminator inside destSize gives len == destSize and is left untouched.
	size_t len = strnlen(dest, destSize);
	if (len >= destSize)
		return dest;
	size_t room = destSize - len - 1;
	size_t n = strlen(src);
	if (maxCharsToCopy >= 0 && static_cast<size_t>(maxCharsToCopy) < n)
		n = static_cast<size_t>(maxCharsToCopy);
	if (n > room)
		n = room;
	memcpy(dest + len, src, n);
	dest[len + n] = 0;
	return dest;
}

int Q_strncmp(const char* a, const char* b, int count) { return count <= 0 ? 0 : strncmp(a, b, count); }
int Q_strcasecmp(const char* a, const char* b) { return strcasecmp(a, b); }
int Q_strncasecmp(const char* a, const char* b, int count) { return count <= 0 ? 0 : strncasecmp(a, b, count); }
int Q_strnicmp(const char* a, const char* b, int count) { return Q_strncasecmp(a, b, count); }

const char* Q_stristr(const char* haystack, const char* needle)
{
	if (!haystack || !needle)
		return nullptr;
	if (!*needle)
		return haystack;
	size_t n = strlen(needle);
	for (const char* p = haystack; *p; ++p)
	{
		if (strncasecmp(p, needle, n) == 0)
			return p;
	}
	return nullptr;
}

int Q_atoi(const char* str) { return str ? atoi(str) : 0; }

void Q_FileBase(const char* path, char* dest, int destSize)
{
	if (destSize <= 0)
		return;
	const char* start = path;
	for (const char* p = path; *p; ++p)
	{
		if (*p == '/' || *p == '\\')
			start = p + 1;
	}
	const char* end = start + strlen(start);
	// Walks back to the last dot of the name only, so "a.tar.gz" gives "a.tar" and ".cfg" gives an
	// empty name.
	for (const char* p = end; p > start; --p)
	{
		if (p[-1] == '.')
		{
			end = p - 1;
			break;
		}
	}
	int len = static_cast<int>(end - start);
	if (len > destSize - 1)
		len = destSize - 1;
	memcpy(dest, start, len);
	dest[len] = 0;
}

void Q_SetExtension(char* path, const char* extension, int pathSize)
{
	char* dot = nullptr;
	for (char* p = path; *p; ++p)
	{
		// A separator forgets an earlier dot, so "dir.d/noext" gains an extension instead of being
		// cut at "dir".
		if (*p == '.')
			dot = p;
		else if (*p == '/' || *p == '\\')
			dot = nullptr;
	}
	if (dot)
		*dot = 0;
	if (extension[0] != '.')
		Q_strncat(path, ".", pathSize);
	Q_strncat(path, extension, pathSize);
}

void Q_StripFilename(char* path)
{
	char* sep = nullptr;
	for (char* p = path; *p; ++p)
	{
		if (*p == '/' || *p == '\\')
			sep = p;
	}
	if (sep)
		*sep = 0;
	else
		strcpy(path, ".");
}

void Q_FixSlashes(char* path, char separator)
{
	for (char* p = path; *p; ++p)
	{
		if (*p == '/' || *p == '\\')
			*p = separator;
	}
}

bool Q_IsAbsolutePath(const char* path)
{
	if (!path || !*path)
		return false;
	if (path[0] == '/' || path[0] == '\\')
		return true;
	return isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':';
}

bool Q_binarytohex(const unsigned char* in, int inSize, char* out, int outSize)
{
	static const char digits[] = "0123456789abcdef";
	// Two digits a byte plus the terminator: 3 bytes need 7.
	if (outSize < inSize * 2 + 1)
	{
		if (outSize > 0)
			out[0] = 0;
		return false;
	}
	for (int i = 0; i < inSize; ++i)
	{
		out[i * 2] = digits[in[i] >> 4];
		out[i * 2 + 1] = digits[in[i] & 15];
	}
	out[inSize * 2] = 0;
	return true;
}

const char* Q_pretifymem(float bytes, int digits)
{
	static char texts[4][64];
	static int next = 0;
	// A returned text lasts until the fourth call after it, which reuses the same buffer.
	char* out = texts[next];
	next = (next + 1) % 4;
	if (digits < 0)
		digits = 0;
	else if (digits > 9)
		digits = 9;
	const double value = bytes;
	if (value >= 1024.0 * 1024.0)
		snprintf(out, sizeof(texts[0]), "%.*f MB", digits, value / (1024.0 * 1024.0));
	else if (value >= 1024.0)
		snprintf(out, sizeof(texts[0]), "%.*f KB", digits, value / 1024.0);
	else
		snprintf(out, sizeof(texts[0]), "%.0f bytes", value);
	return out;
}
