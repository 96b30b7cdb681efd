#pragma once
// The engine's clocks and random stream as the server reads them. Until the engine
// has handed them over at start-up the clocks read 0 (a tick 0.015 s) and a draw
// gives the low end of its range.
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entry/engine_interfaces.h"

inline float Now() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
inline float FrameTime() { return g_engineGlobals ? g_engineGlobals->frametime : 0.0f; }
inline int CurrentTick() { return g_engineGlobals ? g_engineGlobals->tickcount : 0; }
inline float TickInterval()
{
	return g_engineGlobals && g_engineGlobals->interval_per_tick > 0.0f ? g_engineGlobals->interval_per_tick : 0.015f;
}

inline float EngineRandomFloat(float low, float high) { return enginerandom ? enginerandom->RandomFloat(low, high) : low; }
inline int EngineRandomInt(int low, int high) { return enginerandom ? enginerandom->RandomInt(low, high) : low; }
