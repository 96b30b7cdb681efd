#include "server/weapons/func_tank_projectiles.h"

#include <cstdio>
#include <map>

#include "server/entity/baseentity.h"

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

void LaunchTankRocket(const Vector& origin, const QAngle&, CBaseEntity*, const Vector& velocity, float damage)
{
	TankProjectileCalls().push_back(Format("rpg_missile", origin, velocity, damage));
}

void LaunchTankAPCMissile(const Vector& origin, const QAngle&, const Vector& velocity, CBaseEntity*, int mode,
						  float delay)
{
	std::string line = Format("apc_missile", origin, velocity, delay);
	line += mode == 0 ? " start=normal" : mode == 1 ? " start=delayed" : " start=delayed_explode";
	TankProjectileCalls().push_back(line);
}

void UpdateTankLaserDot(CBaseEntity* owner, const Vector&, CBaseEntity* target, bool visible)
{
	// Only changes are worth a line: each gun moves its dot every think.
	static std::map<unsigned long, std::string> last;
	char text[256];
	std::snprintf(text, sizeof(text), "laser_dot owner=%s target=%s visible=%d", owner ? owner->GetDebugName() : "none",
				  target ? target->GetDebugName() : "none", visible ? 1 : 0);
	std::string& previous = last[owner ? owner->GetRefHandle().ToInt() : 0];
	if (previous != text)
	{
		previous = text;
		TankProjectileCalls().push_back(text);
	}
}

void ShootTankBeamGrenade(CBaseEntity*, const Vector& origin, const color32&, float width, const Vector& direction,
						  float speed, float, float, float damage)
{
	TankProjectileCalls().push_back(Format("grenade_beam", origin, direction * speed, damage) +
									" width=" + std::to_string(width));
}
