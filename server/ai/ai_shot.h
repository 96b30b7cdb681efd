#pragma once
// What the bullet code asks of the shooter: the spread cone around an aim,
// the shot's damage to the triggers it crosses, the shot statistics NPCs keep,
// and (as CBaseEntity operations, ai_shot.cpp) shots through glass and the
// bubbles of shots under water.
#include "brodel1/math/vector.h"
#include "shared/gameplay/shot_spread.h"

class CBaseEntity;
class CTakeDamageInfo;
struct TraceResult;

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
