/*
 * Records a code-made explosion as one line of text and, when damage is asked for, hurts what
 * stands around the centre within the same call.
 */
#include "server/effects/explosion_shake.h"

#include "brodel1/math/vector.h"
#include "server/animation/combat_damage.h"
#include "server/effects/effect_record.h"
#include "server/entity/baseentity.h"
#include "server/entry/takedamageinfo.h"

// A radius of zero or less becomes 2.5 times the magnitude, cut to a whole number: 45 reaches 112.
void ExplosionCreate(const Vector& centre, const QAngle&, CBaseEntity* owner, int magnitude, int radius,
					 bool doDamage)
{
	EffectRecord("explosion origin=%s magnitude=%d radius=%d%s owner=%s", EffectVector(centre).c_str(), magnitude,
				 radius, doDamage ? " damaging" : "", owner ? owner->GetClassname() : "none");
	if (!doDamage)
		return;
	// The blast hurts now, its owner standing as inflictor and attacker.
	// Stand-in: waits for CEnvExplosion.
	float reach = radius > 0 ? static_cast<float>(radius) : static_cast<float>(static_cast<int>(magnitude * 2.5f));
	CTakeDamageInfo info(owner, owner, static_cast<float>(magnitude), DMG_BLAST);
	RadiusDamage(info, centre, reach, 0, nullptr);
}
