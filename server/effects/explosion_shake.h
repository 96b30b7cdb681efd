#pragma once
// Explosions. Until the explosion entity is built, each request is recorded
// (effect_record.h) in place of its fireball, and a damaging one deals its
// blast through RadiusDamage. Screen shakes are the server utilities'.
#include "server/entry/util_messages.h"

struct QAngle;
void ExplosionCreate(const Vector& centre, const QAngle& angles, CBaseEntity* owner, int magnitude, int radius,
					 bool doDamage);
