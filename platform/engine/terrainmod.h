#pragma once
// The engine's record of one terrain change: where, how far and how.
#include <cstdint>

#include "brodel1/math/vector.h"

struct CTerrainModParams
{
	Vector m_vCenter;
	float m_flRadius = 0.0f; // kept within 1..1000 by the callers
	int32_t m_Flags = 0;
};
