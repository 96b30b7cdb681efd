#pragma once
// What the bullet code asks of the shooter: the spread cone around an aim,
// the shot's damage to the triggers it crosses, the shot statistics NPCs keep,
// and (as CBaseEntity operations, ai_shot.cpp) shots through glass and the
// bubbles of shots under water.
#include "brodel1/math/vector.h"

class CBaseEntity;
class CTakeDamageInfo;
struct TraceResult;

// A shot direction with the right and up vectors of its basis.
class CShotSpread
{
public:
	explicit CShotSpread(const Vector& direction);
	// The direction moved inside the cone of half-angle tangents spread.x
	// (right) and spread.y (up). A bias of 1 pulls shots towards the middle,
	// 0 pushes them to the rim; it is clamped to 0..1, and a bias that is not a
	// number counts as 0.
	const Vector& ApplySpread(const Vector& spread, float bias = 1.0f);
	const Vector& GetShotDirection() const { return m_vecShotDirection; }
	const Vector& GetResult() const { return m_vecResult; }

private:
	Vector m_vecShotDirection;
	Vector m_vecRight;
	Vector m_vecUp;
	Vector m_vecResult;
};

// Every trigger the shot from start to end crosses gets the damage as a trace attack.
void TraceAttackToTriggers(const CTakeDamageInfo& info, const Vector& start, const Vector& end,
						   const Vector& direction);

// The two counters an NPC keeps of its own bullets while "ai_shot_stats" is on.
class CShotStatistics
{
public:
	virtual ~CShotStatistics() = default;
	int m_nTotalShots = 0;
	int m_nTotalHits = 0;
};
// Counts one bullet of an NPC that keeps statistics, and a hit when it struck its enemy.
void UpdateShotStatistics(CBaseEntity* shooter, const TraceResult& trace);
