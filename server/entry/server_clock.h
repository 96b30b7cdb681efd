#pragma once
// The engine's clocks and random stream as the server reads them. Until the engine
// has handed them over at start-up the clocks read 0 (a tick 0.015 s) and a draw
// gives the low end of its range.
#include "brodel1/math/vector.h"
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

// Three draws in the order x, y, z. The components of one constructor call
// would come off the stream in whatever order the compiler evaluates its arguments.
inline Vector EngineRandomVector(const Vector& low, const Vector& high)
{
	const float x = EngineRandomFloat(low.x, high.x);
	const float y = EngineRandomFloat(low.y, high.y);
	const float z = EngineRandomFloat(low.z, high.z);
	return Vector(x, y, z);
}

// Each component a float between the bounds, drawn x, y, z.
inline void RandomVectorInRange(Vector* out, const Vector& low, const Vector& high)
{
	*out = EngineRandomVector(low, high);
}
// The same bounds on every axis.
inline Vector RandomVectorInRange(float low, float high)
{
	return EngineRandomVector(Vector(low, low, low), Vector(high, high, high));
}

// Each component low + (high - low) x a short value (0..32767) / 32767, drawn x, y, z.
inline Vector RandomShortVector(float low, float high)
{
	const float x = low + (high - low) * static_cast<float>(EngineRandomInt(0, 0x7FFF)) / 32767.0f;
	const float y = low + (high - low) * static_cast<float>(EngineRandomInt(0, 0x7FFF)) / 32767.0f;
	const float z = low + (high - low) * static_cast<float>(EngineRandomInt(0, 0x7FFF)) / 32767.0f;
	return Vector(x, y, z);
}
