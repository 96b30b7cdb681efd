/*
 * Keeps one bounded log for the whole process: EffectRecord adds a formatted line and prints it,
 * and the other functions read or empty that log.
 */
#include "server/effects/effect_record.h"

#include <cstdarg>
#include <cstdio>

#include "platform/brodel0/dbg.h"

namespace
{
CBoundedLog& Records()
{
	static CBoundedLog s_records;
	return s_records;
}
} // namespace

void EffectRecord(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	DevMsg(2, "%s\n", Records().AppendFormatV(format, args).c_str());
	va_end(args);
}

const CBoundedLog& EffectRecords() { return Records(); }

void ClearEffectRecords() { Records().clear(); }
