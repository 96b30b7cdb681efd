#include "client/entry/c_shot_effects.h"

#include <cstdarg>
#include <cstdio>

#include "platform/brodel0/dbg.h"

std::vector<std::string>& ShotEffectsLog()
{
	static std::vector<std::string> log;
	return log;
}

void AppendPendingLine(std::vector<std::string>& log, const char* prefix, const char* format, va_list args)
{
	char line[256];
	vsnprintf(line, sizeof(line), format, args);
	log.push_back(line);
	DevMsg(2, "%s%s\n", prefix, line);
}

void ShotEffect(const char* format, ...)
{
	va_list args;
	va_start(args, format);
	AppendPendingLine(ShotEffectsLog(), "CLIENT: effect ", format, args);
	va_end(args);
}
