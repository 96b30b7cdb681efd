/*
 * Parses "start,end" text into a start and a width, so "2,5" gives start 2 and range 3.
 */
#include "shared/sound/interval.h"

#include <cstdlib>
#include <cstring>

namespace
{
constexpr size_t kIntervalTextSize = 128;
}

interval_t ReadInterval(const char* text)
{
	// Zero-filled and copied one byte short, so longer text is cut but still terminated.
	char buffer[kIntervalTextSize] = {};
	if (text)
		std::strncpy(buffer, text, sizeof(buffer) - 1);

	interval_t interval;
	char* comma = std::strchr(buffer, ',');
	if (comma)
		*comma = 0;
	interval.start = static_cast<float>(std::atof(buffer));
	if (comma)
	{
		// Only the second field counts; a third and later ones are ignored.
		char* second = comma + 1;
		if (char* next = std::strchr(second, ','))
			*next = 0;
		interval.range = static_cast<float>(std::atof(second)) - interval.start;
	}
	return interval;
}
