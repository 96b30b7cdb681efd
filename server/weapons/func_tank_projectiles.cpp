/*
 * Each launcher asks a projectile class to create the entity, passes back null if that fails, and
 * otherwise configures it and sets it going before returning it to the caller.
 */
#include "server/weapons/func_tank_projectiles.h"

#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/weapons/apc_missile.h"
#include "server/weapons/grenade_beam.h"

CBaseEntity* LaunchTankRocket(const Vector& origin, const QAngle& angles, CBaseEntity* owner, const Vector& velocity,
							  float damage)
{
	CMissile* rocket = CMissile::Create(origin, angles, owner ? owner->edict() : nullptr);
	if (!rocket)
		return nullptr;
	rocket->FireUnguided();
	rocket->SetNextThink(g_engineGlobals->curtime + 0.1f);
	// Applied after FireUnguided, so the caller's velocity is the last one written here.
	rocket->SetAbsVelocity(velocity);
	rocket->SetDamage(damage);
	return rocket;
}

CBaseEntity* LaunchTankAPCMissile(const Vector& origin, const QAngle& angles, const Vector& velocity,
								  CBaseEntity* owner, int mode, float delay)
{
	CAPCMissile* rocket = CAPCMissile::Create(origin, angles, velocity, owner);
	if (!rocket)
		return nullptr;
	// The delay counts only for the two delayed starts, and a mode other than 0 or 1 is treated as
	// 2.
	if (mode == 0)
		rocket->StartSeeking();
	else if (mode == 1)
		rocket->AugerAfter(delay);
	else
		rocket->ExplodeAfter(delay);
	return rocket;
}

CBaseEntity* ShootTankBeamGrenade(CBaseEntity* owner, const Vector& origin, const color32& colour, float width,
								  const Vector& direction, float speed, float life, float lag, float damage)
{
	CGrenadeBeam* bolt = CGrenadeBeam::Create(owner, origin);
	if (!bolt)
		return nullptr;
	// The look is set before Shoot sends the bolt off.
	bolt->SetBeamStyle(colour, width);
	bolt->Shoot(direction, speed, life, lag, damage);
	return bolt;
}
