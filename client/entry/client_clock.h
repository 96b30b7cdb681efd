#pragma once
// The engine's clocks as the client reads them: 0 until the engine has handed its globals over.
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"

inline float ClientCurTime() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
inline float ClientFrameTime() { return g_engineGlobals ? g_engineGlobals->frametime : 0.0f; }
