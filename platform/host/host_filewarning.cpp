/*
 * Formats a warning about one line of a file and escapes unprintable bytes in both the file name
 * and the message before printing them.
 */
#include "platform/host/host_filewarning.h"

#include <cstdarg>
#include <cstdio>

#include "platform/brodel0/dbg.h"

std::string HostPrintable(const std::string& text)
{
	std::string out;
	out.reserve(text.size());
	for (unsigned char c : text)
	{
		if (c >= ' ' && c < 0x7F)
		{
			out += static_cast<char>(c);
			continue;
		}
		char escaped[8];
		// A newline becomes the four characters \x0A, which fit the buffer with their terminator.
		snprintf(escaped, sizeof(escaped), "\\x%02X", c);
		out += escaped;
	}
	return out;
}

void HostFileWarning(const std::string& file, int line, const char* format, ...)
{
	va_list args;
	va_start(args, format);
	va_list again;
	// The measuring pass uses up its argument list, so the writing pass needs a copy.
	va_copy(again, args);
	int size = vsnprintf(nullptr, 0, format, args);
	va_end(args);
	std::string what(size > 0 ? static_cast<size_t>(size) : 0, '\0');
	if (size > 0)
		vsnprintf(&what[0], what.size() + 1, format, again);
	va_end(again);
	Warning("%s:%d: %s\n", HostPrintable(file).c_str(), line, HostPrintable(what).c_str());
}
