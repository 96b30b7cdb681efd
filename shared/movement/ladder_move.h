#pragma once
// A player's forced slide onto or off a useable ladder, kept in the base
// game's player's local data next to its ladder handle and saved with it.
#include "brodel1/math/vector.h"
#include "shared/entity/datadesc.h"
#include "shared/movement/movement_types.h"

struct LadderMove_t
{
	DATA_DECLARE_PLAIN();

	bool m_bForceLadderMove = false; // a slide is running
	bool m_bForceMount = false;		 // it ends on the ladder rather than off it
	float m_flStartTime = 0.0f;
	float m_flArrivalTime = 0.0f;
	Vector m_vecGoalPosition;
	Vector m_vecStartPosition;
	CMoveHandle m_hForceLadder;	 // the ladder taken at the end; none for a dismount
	CMoveHandle m_hReservedSpot; // the box that holds the goal (the server's)
};
