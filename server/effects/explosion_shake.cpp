#include "server/effects/explosion_shake.h"

#include "brodel1/math/vector.h"
#include "server/effects/effect_record.h"
#include "server/entity/baseentity.h"

void ExplosionCreate(const Vector& centre, const QAngle&, CBaseEntity* owner, int magnitude, int radius,
					 bool doDamage)
{
	EffectRecord("explosion origin=%s magnitude=%d radius=%d%s owner=%s", EffectVector(centre).c_str(), magnitude,
				 radius, doDamage ? " damaging" : "", owner ? owner->GetClassname() : "none");
}
