#pragma once
// What the server does that no client or host service receives yet (sounds the
// NPCs hear, looping sounds, the sound processor) is written down here, one
// line per call (the last lines only), and printed at developer level 2. Tests read the lines.
#include <string>

#include "brodel1/containers/boundedlog.h"

// Appends one formatted line and prints it at developer level 2.
void EffectRecord(const char* format, ...)
#if defined(__GNUC__)
	__attribute__((format(printf, 1, 2)))
#endif
	;
// The lines since the last clear, oldest first, as many as the log keeps.
const CBoundedLog& EffectRecords();
void ClearEffectRecords();
