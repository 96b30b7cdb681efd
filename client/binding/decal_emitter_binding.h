#pragma once
// How the decal emitter reaches the client's engine: draws from the engine's
// random stream and files through its file system. The engine's client
// effects do not yet answer decal indices, so every decal stays unresolved.
#include <cstdint>

#include "client/entry/engine_interfaces.h"
#include "platform/engine/random.h"

inline IFileSystem* DecalEmitterFileSystem() { return filesystem; }
// Stand-in: waits for IEngineEffects::DecalIndexFromName.
inline int32_t DecalEmitterPrecache(const char*) { return -1; }
inline float DecalEmitterRandomFloat(float low, float high)
{
	return enginerandom ? enginerandom->RandomFloat(low, high) : low;
}
