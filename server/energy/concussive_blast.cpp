// The concussive blast: the burst the client draws, an expanding ring, and
// dissolving blast damage that does not grow with the magnitude.
#include "server/energy/concussive_blast.h"

#include "brodel1/math/mathlib.h"
#include "platform/engine/random.h"
#include "server/animation/combat_damage.h"
#include "server/effects/te_particles.h"
#include "server/effects/temp_entities.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"

namespace
{
// Damage and radius are fixed, so the magnitude changes only what players see.
// SpawnConcussiveBlast creates the entity facing along the surface normal, which also spawns it
// and looks up the ring's sprite, and then calls Discharge once. Discharge sends the effects,
// deals the damage and removes the entity, so a blast never outlasts the call that made it by more
// than its pending removal.
constexpr float kDamage = 200.0f;
constexpr float kDamageRadius = 256.0f;
constexpr int kDissolvingBlast = 0x04000040;
} // namespace

QV_ENTITY_FACTORY(concussiveblast, CConcussiveBlast);

DATA_BEGIN(CConcussiveBlast)
DATA_END()

void CConcussiveBlast::Precache() { m_nRingSpriteIndex = PrecacheModel("sprites/lgtning.vmt"); }

// The ring needs its sprite's index before the blast discharges.
void CConcussiveBlast::Spawn()
{
	Precache();
	BaseClass::Spawn();
}

void CConcussiveBlast::Discharge(float magnitude)
{
	// The burst goes to the players in the origin's audible set, the ring below to everyone. At
	// magnitude 1 the burst gets 256 and 175, at 0.5 it gets 128 and 87, as the cast drops the
	// fraction.
	const Vector origin = GetAbsOrigin();
	CPASFilter filter(origin);
	Vector forward;
	AnglesToForward(GetAbsAngles(), forward);
	SendConcussiveExplosionTE(filter, 0.0f, origin, 1.0f, static_cast<int>(magnitude * 256.0f),
							  static_cast<int>(magnitude * 175.0f), &forward);

	// Red and green share this value while blue stays at 255, so the ring varies from clear blue
	// to white.
	const int shade = enginerandom ? enginerandom->RandomInt(128, 255) : 128;
	if (g_pTempEntsSystem)
	{
		CBroadcastRecipientFilter everyone;
		g_pTempEntsSystem->BeamRingPoint(everyone, 0.0f, origin, 16.0f, magnitude * 300.0f, m_nRingSpriteIndex, 0, 0,
										 2, 0.3f, 128.0f, 16.0f, 0.0f, shade, shade, 255, 24, 128, 0);
	}

	// The blast inflicts the damage and its owner is named as the attacker. This must come before
	// the removal, and callers must not use the blast after Discharge returns.
	RadiusDamage(CTakeDamageInfo(this, GetOwnerEntity(), kDamage, kDissolvingBlast), origin, kDamageRadius, 0, nullptr);
	UTIL_Remove(this);
}

void SpawnConcussiveBlast(const Vector& origin, const Vector& surfaceNormal, CBaseEntity* owner, float magnitude)
{
	QAngle angles;
	VectorToAngles(surfaceNormal, angles);
	auto* blast = dynamic_cast<CConcussiveBlast*>(
		CBaseEntity::Create("concussiveblast", origin, QAngle(angles.x, angles.y, 0.0f), owner));
	if (blast)
		blast->Discharge(magnitude);
}
