#pragma once
// Explosions. Each request is recorded (effect_record.h) in place of its
// fireball, and a damaging one deals its blast through RadiusDamage. Screen
// shakes are the server utilities'.
// Stand-in: waits for CEnvExplosion.
#include "server/entry/util_messages.h"

struct QAngle;
void ExplosionCreate(const Vector& centre, const QAngle& angles, CBaseEntity* owner, int magnitude, int radius,
					 bool doDamage);
