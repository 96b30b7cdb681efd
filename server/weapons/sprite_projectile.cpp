/*
 * Sets up a flying sprite with its damage and owner, then spends it on the first touch.
 * SetupProjectile stores the damage values that Touch later puts into the damage info, and the
 * owner set there becomes the attacker.
 */
#include "server/weapons/sprite_projectile.h"

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/world/world.h"
#include "shared/gameplay/takedamageinfo.h"

QV_ENTITY_FACTORY(baseprojectile, CBaseSpriteProjectile);

DATA_BEGIN(CBaseSpriteProjectile)
DATA_FIELD(m_iDmg, FIELD_INTEGER)
DATA_FIELD(m_iDmgType, FIELD_INTEGER)
DATA_END()

void CBaseSpriteProjectile::SetupProjectile(const char* modelName, const Vector& origin, const Vector& velocity,
											EdictSlot* owner, int moveType, int moveCollide, int damage,
											int damageType)
{
	Precache();
	SetSolid(SHAPE_BBOX);
	SetModel(modelName);
	// Zero extents make the box a point, so the projectile collides along its exact path.
	UTIL_SetSize(this, vec3_origin, vec3_origin);
	m_iDmg = damage;
	m_iDmgType = damageType;
	SetMoveType(moveType, moveCollide);
	UTIL_SetOrigin(this, origin);
	SetAbsVelocity(velocity);
	SetOwnerEntity(owner ? CBaseEntity::FromEdict(owner) : GetWorldEntity());
}

void CBaseSpriteProjectile::Touch(CBaseEntity* other)
{
	CBaseEntity* attacker = GetOwnerEntity();
	// Without an owner the projectile is its own attacker, so the damage info never carries a null
	// one.
	if (!attacker)
		attacker = this;
	const TraceResult& trace = GetTouchTrace();
	CTakeDamageInfo info(this, attacker, static_cast<float>(m_iDmg), m_iDmgType);
	// The force follows the traced move that led to the touch.
	Vector direction = trace.endpos - trace.startpos;
	NormalizeVector(direction);
	GuessDamageForce(&info, direction, trace.endpos, 1.0f);
	other->TakeDamage(info);
	UTIL_Remove(this);
}
