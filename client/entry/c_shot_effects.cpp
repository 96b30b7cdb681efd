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

void ShotEffect(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	AppendPendingLine(ShotEffectsLog(), "CLIENT: effect ", format, args);
	va_end(args);
}
