#pragma once
#include "platform/brodel0/brodel0_api.h"

enum LogKind
{
	LOGKIND_MESSAGE = 0,
	LOGKIND_WARNING,
	LOGKIND_ERROR,
};

// Receives every line the log prints, with its type and developer level (0 for
// Msg and Warning). Installing one replaces the default printer.
typedef void (*LogOutputFn)(LogKind type, int level, const char* text);
// Receives the text of a fatal report. When it returns, the process exits with status 1.
typedef void (*ErrorHandler_t)(const char* text);

BRODEL0_API void Msg(const char* fmt, ...) QV_PRINTF(1, 2);
BRODEL0_API void Warning(const char* fmt, ...) QV_PRINTF(1, 2);
BRODEL0_API void DevMsg(int level, const char* fmt, ...) QV_PRINTF(2, 3);
BRODEL0_API void DevMsg(const char* fmt, ...) QV_PRINTF(1, 2);
BRODEL0_API void DevWarning(int level, const char* fmt, ...) QV_PRINTF(2, 3);
BRODEL0_API void DevWarning(const char* fmt, ...) QV_PRINTF(1, 2);
[[noreturn]] BRODEL0_API void Error(const char* fmt, ...) QV_PRINTF(1, 2);

BRODEL0_API LogOutputFn SpewOutputFunc(LogOutputFn func);
BRODEL0_API ErrorHandler_t SetErrorHandler(ErrorHandler_t handler);

// The console variable "developer" feeds this; DevMsg(level) prints when level <= it.
BRODEL0_API void SetDeveloperLevel(int level);
BRODEL0_API int GetDeveloperLevel();
