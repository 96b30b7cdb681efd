/*
 * Keeps the screen size last read from the engine; both values are 0 until CacheScreenSize runs
 * with the engine bound.
 */
#include "client/entry/cdll_util.h"

#include "client/entry/cdll_engine.h"
#include "platform/engine/cdll_int.h"

namespace
{
int g_screenWide = 0;
int g_screenTall = 0;
} // namespace

void CacheScreenSize()
{
	if (engine)
		engine->GetScreenSize(g_screenWide, g_screenTall);
}

int ScreenWidth() { return g_screenWide; }
int ScreenHeight() { return g_screenTall; }
