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
	// Writing the line out is most of what an impact or tracer costs in a volley: it is done only
	// when a test keeps the record or the developer level shows it.
	if (!g_keepShotEffects && GetDeveloperLevel() < 2)
		return;
	va_list args;
	va_start(args, format);
	AppendPendingLine(ShotEffectsLog(), "CLIENT: effect ", format, args);
	va_end(args);
}
