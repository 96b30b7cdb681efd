#pragma once
// The engine's record of one terrain change: where, how far and how.
#include <cstdint>

#include "brodel1/math/vector.h"

struct CTerrainModParams
{
	Vector m_vCenter;
	Vector m_vDirection; // the way a morph pushes the ground
	int32_t m_Flags = 0;
	float m_flRadius = 0.0f; // kept within 1..1000 by the callers
	Vector m_vecMin;
	Vector m_vecMax;
	float m_flStrength = 0.0f; // how far, in units
	float m_flMorphTime = 0.0f;
};
