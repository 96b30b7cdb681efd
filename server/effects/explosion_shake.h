#pragma once
// Screen shakes and explosions. Until the shake and explosion entities are
// built, each request is recorded (effect_record.h) instead of made.
struct Vector;
struct QAngle;
class CBaseEntity;

// command 0 starts a shake; a shake reaches players within radius (in the air too with doAirShake).
void UTIL_ScreenShake(const Vector& centre, float amplitude, float frequency, float duration, float radius,
					  int command, bool doAirShake);
void ExplosionCreate(const Vector& centre, const QAngle& angles, CBaseEntity* owner, int magnitude, int radius,
					 bool doDamage);
