#pragma once
// A burst of sparks at a point, with the spark sound played by the entity when asked.
struct Vector;
class CBaseEntity;

void DoSparkEffect(CBaseEntity* entity, const Vector& origin, int magnitude, int trailLength, bool playSound,
				   const Vector& direction);
