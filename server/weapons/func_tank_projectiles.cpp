#include "server/weapons/func_tank_projectiles.h"

#include <cstdio>

#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/weapons/weapon_rpg.h"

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

void LaunchTankAPCMissile(const Vector& origin, const QAngle&, const Vector& velocity, CBaseEntity*, int mode,
						  float delay)
{
	std::string line = Format("apc_missile", origin, velocity, delay);
	line += mode == 0 ? " start=normal" : mode == 1 ? " start=delayed" : " start=delayed_explode";
	TankProjectileCalls().push_back(line);
}

void ShootTankBeamGrenade(CBaseEntity*, const Vector& origin, const color32&, float width, const Vector& direction,
						  float speed, float, float, float damage)
{
	TankProjectileCalls().push_back(Format("grenade_beam", origin, direction * speed, damage) +
									" width=" + std::to_string(width));
}
