#pragma once
// How the decal emitter reaches the client's engine: decal indices from the
// engine's client effects, draws from its random stream, files through its file system.
#include <cstdint>

#include "client/entry/engine_interfaces.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/random.h"

inline IFileSystem* DecalEmitterFileSystem() { return filesystem; }
inline int32_t DecalEmitterPrecache(const char* name) { return effects ? effects->DecalIndexFromName(name) : -1; }
inline float DecalEmitterRandomFloat(float low, float high)
{
	return enginerandom ? enginerandom->RandomFloat(low, high) : low;
}
