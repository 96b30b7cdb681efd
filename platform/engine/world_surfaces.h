#pragma once
// What the engine's client interface answers when asked for the world's faces
// near a point.
#include <cstdint>

#include "brodel1/math/vector.h"

// One face of the world model: its corners in order (an inside point lies on the inner side of
// every edge), its plane's normal and distance.
struct WorldSurfaceInfo
{
	Vector verts[16];
	int32_t numVerts = 0;
	Vector normal;
	float dist = 0.0f;
};
