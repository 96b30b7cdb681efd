#pragma once
// The projectiles mounted guns launch, each made, set up and sent off in one call.
#include "brodel1/math/vector.h"
#include "shared/entity/entity_consts.h"

class CBaseEntity;

// A straight rocket without guidance; null when none could be made.
CBaseEntity* LaunchTankRocket(const Vector& origin, const QAngle& angles, CBaseEntity* owner, const Vector& velocity,
							  float damage);

// mode 0: the volley rocket's normal start; 1 and 2: the two delayed starts
// (1 dives after the delay, 2 explodes). Null when no rocket could be made.
CBaseEntity* LaunchTankAPCMissile(const Vector& origin, const QAngle& angles, const Vector& velocity,
								  CBaseEntity* owner, int mode, float delay);

// Null when no bolt could be made.
CBaseEntity* ShootTankBeamGrenade(CBaseEntity* owner, const Vector& origin, const color32& colour, float width,
								  const Vector& direction, float speed, float life, float lag, float damage);
