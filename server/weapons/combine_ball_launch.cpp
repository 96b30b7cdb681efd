// The pulse rifle's charged shot: an energy ball already in flight.
#include "server/weapons/combine_ball_launch.h"

#include "server/energy/combine_ball.h"

CBaseEntity* LaunchCombineBall(const Vector& origin, const Vector& velocity, float radius, float mass, float lifetime,
							   CBaseEntity* owner)
{
	return SpawnCombineBall(origin, velocity, radius, mass, lifetime, owner);
}
