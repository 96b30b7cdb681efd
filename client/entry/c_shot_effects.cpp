#include "client/entry/c_shot_effects.h"

#include <cstdarg>

#include "platform/brodel0/dbg.h"

CBoundedLog& ShotEffectsLog()
{
	static CBoundedLog log;
	return log;
}

void AppendPendingLine(CBoundedLog& log, const char* prefix, const char* format, va_list args)
{
	DevMsg(2, "%s%s\n", prefix, log.AppendFormatV(format, args).c_str());
}

namespace
{
bool g_keepShotEffects = false;
} // namespace

void KeepShotEffects(bool keep) { g_keepShotEffects = keep; }

void ShotEffect(const char* format, ...)
{
	// Writing the line is most of what an impact or tracer costs in a volley: only a test keeping
	// the record pays it.
	if (!g_keepShotEffects)
		return;
	va_list args;
	va_start(args, format);
	ShotEffectsLog().AppendFormatV(format, args);
	va_end(args);
}
