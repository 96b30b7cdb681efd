// The pulse rifle's charged shot: an energy ball already in flight.
#include "server/weapons/combine_ball_launch.h"

#include "platform/brodel0/dbg.h"
#include "server/energy/combine_ball.h"

CBaseEntity* LaunchCombineBall(const Vector& origin, const Vector& velocity, float radius, float mass, float lifetime,
							   CBaseEntity* owner)
{
	CBaseEntity* ball = SpawnCombineBall(origin, velocity, radius, mass, lifetime, owner);
	if (ball)
		DevMsg(2, "combine ball launched at (%.0f %.0f %.0f), speed %.0f\n", origin.x, origin.y, origin.z,
			   velocity.Length());
	return ball;
}
