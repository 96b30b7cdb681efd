#pragma once
// A projectile drawn as a sprite: it flies as set up and, on touching
// anything, hurts it and goes. Later projectiles derive from it.
#include "server/effects/sprite.h"

struct EdictSlot;

class CBaseSpriteProjectile : public CSprite
{
public:
	QV_CLASS(CBaseSpriteProjectile, CSprite);
	DATA_DECLARE();

	void Precache() override {}
	void Touch(CBaseEntity* other) override;

	// No edict means the world owns it; an edict without an entity, no owner.
	void SetupProjectile(const char* modelName, const Vector& origin, const Vector& velocity, EdictSlot* owner,
						 int moveType, int moveCollide, int damage, int damageType);

	int32_t m_iDmg = 0;
	int32_t m_iDmgType = 0;
};
