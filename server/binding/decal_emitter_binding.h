#pragma once
// How the decal emitter reaches the server's engine: decal precache through the
// engine server, draws from the engine's random stream, files through its file system.
#include <cstdint>

#include "platform/engine/engine_server.h"
#include "platform/engine/random.h"
#include "server/entry/engine_interfaces.h"

inline IFileSystem* DecalEmitterFileSystem() { return filesystem; }
inline int32_t DecalEmitterPrecache(const char* name) { return engine ? engine->PrecacheDecal(name, false) : -1; }
inline float DecalEmitterRandomFloat(float low, float high)
{
	return enginerandom ? enginerandom->RandomFloat(low, high) : low;
}
