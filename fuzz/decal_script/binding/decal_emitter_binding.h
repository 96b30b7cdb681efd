#pragma once
// The fuzz target's engine for the decal emitter: no files, precache indices
// in order, a fixed draw.
#include <cstdint>

class IFileSystem;

inline IFileSystem* DecalEmitterFileSystem() { return nullptr; }
// The next index the precache answers; the target sets it back for every input.
inline int32_t& DecalFuzzNextIndex()
{
	static int32_t next = 0;
	return next;
}
inline int32_t DecalEmitterPrecache(const char*) { return DecalFuzzNextIndex()++; }
inline float DecalEmitterRandomFloat(float low, float high) { return (low + high) * 0.5f; }
