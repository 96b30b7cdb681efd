#include "platform/brodel0/dbg.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
// Messages are the console's output; warnings and errors go apart from it, so a
// program's output can be read or compared without its complaints.
void DefaultSpew(LogKind type, int, const char* text)
{
	// Some game messages leave their line open; the host's own lines start a new one.
	static bool s_lineOpen[2];
	const bool toOut = type == LOGKIND_MESSAGE;
	FILE* out = toOut ? stdout : stderr;
	if (s_lineOpen[toOut] && strncmp(text, "qvhost: ", 8) == 0)
		fputc('\n', out);
	fputs(text, out);
	fflush(out);
	const size_t length = strlen(text);
	if (length > 0)
		s_lineOpen[toOut] = text[length - 1] != '\n';
}

// Fatal reports are often written without a closing newline; the console still
// ends the line so the shell's prompt does not land on it.
void DefaultErrorHandler(const char* text)
{
	fputs(text, stderr);
	size_t length = strlen(text);
	if (length == 0 || text[length - 1] != '\n')
		fputc('\n', stderr);
	fflush(stderr);
}

LogOutputFn g_spew = DefaultSpew;
ErrorHandler_t g_errorHandler = DefaultErrorHandler;
int g_developer = 0;

void Spew(LogKind type, int level, const char* fmt, va_list args)
{
	char text[4096];
	vsnprintf(text, sizeof(text), fmt, args);
	g_spew(type, level, text);
}
} // namespace

#define QV_SPEW(type, level)                                                                                           \
	do                                                                                                                 \
	{                                                                                                                  \
		va_list args;                                                                                                  \
		va_start(args, fmt);                                                                                           \
		Spew(type, level, fmt, args);                                                                                  \
		va_end(args);                                                                                                  \
	} while (0)

void Msg(const char* fmt, ...) { QV_SPEW(LOGKIND_MESSAGE, 0); }
void Warning(const char* fmt, ...) { QV_SPEW(LOGKIND_WARNING, 0); }

void DevMsg(int level, const char* fmt, ...)
{
	if (level > g_developer)
		return;
	QV_SPEW(LOGKIND_MESSAGE, level);
}

void DevMsg(const char* fmt, ...)
{
	if (g_developer < 1)
		return;
	QV_SPEW(LOGKIND_MESSAGE, 1);
}

void DevWarning(int level, const char* fmt, ...)
{
	if (level > g_developer)
		return;
	QV_SPEW(LOGKIND_WARNING, level);
}

void DevWarning(const char* fmt, ...)
{
	if (g_developer < 1)
		return;
	QV_SPEW(LOGKIND_WARNING, 1);
}

void Error(const char* fmt, ...)
{
	char text[4096];
	va_list args;
	va_start(args, fmt);
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	g_errorHandler(text);
	exit(1);
}

LogOutputFn SpewOutputFunc(LogOutputFn func)
{
	LogOutputFn old = g_spew;
	g_spew = func ? func : DefaultSpew;
	return old;
}

ErrorHandler_t SetErrorHandler(ErrorHandler_t handler)
{
	ErrorHandler_t old = g_errorHandler;
	g_errorHandler = handler ? handler : DefaultErrorHandler;
	return old;
}

void SetDeveloperLevel(int level) { g_developer = level; }
int GetDeveloperLevel() { return g_developer; }
