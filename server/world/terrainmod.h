#pragma once
// Changes the level's terrain without burying anybody: players are lifted out
// of the way first and lowered back onto the new ground after.
#include <cstdint>

struct CTerrainModParams;

void TerrainMod_Apply(int32_t type, const CTerrainModParams& record);
