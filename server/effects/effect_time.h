#pragma once
// When a think "due at once" runs: this tick, or the level's first tick while
// its clock still reads 0 (a think due at time 0 would never run).
#include <algorithm>

#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"

inline float ThinkAtOnce()
{
	return g_engineGlobals ? std::max(g_engineGlobals->curtime, g_engineGlobals->interval_per_tick) : 0.0f;
}
