#include "server/effects/explosion_shake.h"

#include "brodel1/math/vector.h"
#include "server/effects/effect_record.h"
#include "server/entity/baseentity.h"

void UTIL_ScreenShake(const Vector& centre, float amplitude, float frequency, float duration, float radius,
					  int command, bool doAirShake)
{
	EffectRecord("shake origin=%s amplitude=%.3f frequency=%.2f duration=%.2f radius=%.1f command=%d%s",
				 EffectVector(centre).c_str(), amplitude, frequency, duration, radius, command,
				 doAirShake ? " air" : "");
}

void ExplosionCreate(const Vector& centre, const QAngle&, CBaseEntity* owner, int magnitude, int radius,
					 bool doDamage)
{
	EffectRecord("explosion origin=%s magnitude=%d radius=%d%s owner=%s", EffectVector(centre).c_str(), magnitude,
				 radius, doDamage ? " damaging" : "", owner ? owner->GetClassname() : "none");
}
