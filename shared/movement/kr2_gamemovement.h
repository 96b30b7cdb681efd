#pragma once
// The base game's movement object, the one each library offers as
// "GameMovement001": the shared movement with useable ladders. The player is
// slid onto a ladder or off it to a dismount point along a straight line,
// climbs along the ladder's axis, and leaves by jumping, pressing use, at its
// ends or by falling off its line.
#include <vector>

#include "shared/movement/gamemovement.h"

class ConVar;
class IHandleEntity;
struct LadderMove_t;
extern ConVar sv_autoladderdismount;
extern ConVar sv_ladderautomountdot;

// A dismount point near the player and its squared distance from him.
struct NearbyDismount
{
	CMoveEntity* dismount;
	float distSqr;
};

// Whether a player's hull mins..maxs fits at the goal, or 1 unit higher (the
// goal itself is not raised); the traces pass through the owner.
bool PlayerHullFitsAt(const IHandleEntity* owner, const Vector& goal, const Vector& mins, const Vector& maxs);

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

private:
	CMoveKR2Player* KR2Player();
	CMoveLadder* GetLadder();
	void SetLadder(CMoveLadder* ladder);
	LadderMove_t* GetLadderMove();
	bool IsForcedMoveActive();
	void SwallowUseKey();
	CMoveLadder* FindNearestLadder(float maxDist, Vector& mountPoint);
	bool IsLookingAtLadder(CMoveLadder* ladder);
	bool MountOnUse(CMoveLadder* ladder, const Vector& point);
	bool TryAutoMountByCone(CMoveLadder* ladder, const Vector& point, float maxAngle, float maxDist);
	bool TryAutoMountAtEnd(CMoveLadder* ladder, const Vector& point);
	void StartForcedMove(bool mounting, float speed, const Vector& goal, CMoveLadder* ladder);
	bool ContinueForcedMove();
	// The ladder's dismount points within radius of origin, nearest first (equal
	// distances in the ladder's order).
	void CollectNearbyDismounts(const Vector& origin, float radius, CMoveLadder* ladder,
								std::vector<NearbyDismount>& nearby);
	bool TryDismountToNode(CMoveLadder* ladder, bool strict);

	// Shared steps of the climb.
	bool PressedUse() const;
	void WalkOff();
	bool Ducked() const;
};
