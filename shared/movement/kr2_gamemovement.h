#pragma once
// The base game's movement object, the one each library offers as
// "GameMovement001": the shared movement with useable ladders. The player is
// slid onto a ladder or off it to a dismount point along a straight line,
// climbs along the ladder's axis, and leaves by jumping, pressing use, at its
// ends or by falling off its line.
#include "shared/movement/gamemovement.h"

class ConVar;
extern ConVar sv_autoladderdismount;
extern ConVar sv_ladderautomountdot;

class CKR2GameMovement final : public CGameMovement
{
public:
	typedef CGameMovement BaseClass;
	// The ladder is looked for every command.
	int GetCheckInterval(int type) override;

	// The player's slide time over distance at speed: never below 0.001 s, also
	// for a speed of 0 or less.
	static float TransitTime(float distance, float speed);

	// The base step calls these for the player it moves; they are open so a benchmark
	// can time them alone on the player and record of the last ProcessMovement.
	void FullLadderMove() override;
	bool LadderMove() override;
	bool OnLadder(const TraceResult& trace) override;
};
