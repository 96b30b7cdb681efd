#include "server/weapons/func_tank_projectiles.h"

#include <cstdio>

#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/weapons/apc_missile.h"

namespace
{
std::string Format(const char* kind, const Vector& origin, const Vector& velocity, float value)
{
	char text[256];
	std::snprintf(text, sizeof(text), "%s origin=(%.1f %.1f %.1f) velocity=(%.1f %.1f %.1f) value=%g", kind, origin.x,
				  origin.y, origin.z, velocity.x, velocity.y, velocity.z, value);
	return text;
}
} // namespace

std::vector<std::string>& TankProjectileCalls()
{
	static std::vector<std::string> calls;
	return calls;
}

CBaseEntity* LaunchTankRocket(const Vector& origin, const QAngle& angles, CBaseEntity* owner, const Vector& velocity,
							  float damage)
{
	CMissile* rocket = CMissile::Create(origin, angles, owner);
	if (!rocket)
		return nullptr;
	rocket->FireUnguided();
	rocket->SetNextThink(g_engineGlobals->curtime + 0.1f);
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
	if (mode == 0)
		rocket->StartSeeking();
	else if (mode == 1)
		rocket->AugerAfter(delay);
	else
		rocket->ExplodeAfter(delay);
	return rocket;
}

void ShootTankBeamGrenade(CBaseEntity*, const Vector& origin, const color32&, float width, const Vector& direction,
						  float speed, float, float, float damage)
{
	TankProjectileCalls().push_back(Format("grenade_beam", origin, direction * speed, damage) +
									" width=" + std::to_string(width));
}
