// The energy ball as its launcher needs it: an entity of the ball's class that
// flies where it was sent for its lifetime and is then removed. It does not
// bounce, hurt or dissolve anything.
#include "server/weapons/combine_ball_launch.h"

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "shared/entity/entity_consts.h"

namespace
{
// Stand-in: waits for CPropCombineBall.
class CCombineBallFlight : public CBaseEntity
{
public:
	QV_CLASS(CCombineBallFlight, CBaseEntity);
	float m_flRadius = 0.0f;
	float m_flMass = 0.0f;
};
QV_ENTITY_FACTORY(prop_combine_ball, CCombineBallFlight);
} // namespace

CBaseEntity* LaunchCombineBall(const Vector& origin, const Vector& velocity, float radius, float mass, float lifetime,
							   CBaseEntity* owner)
{
	auto* ball = dynamic_cast<CCombineBallFlight*>(CBaseEntity::Create("prop_combine_ball", origin, QAngle(0, 0, 0), owner));
	if (!ball)
		return nullptr;
	ball->m_flRadius = radius;
	ball->m_flMass = mass;
	ball->SetMoveType(MOVETYPE_FLY);
	ball->SetAbsVelocity(velocity);
	ball->SetThink(&CBaseEntity::SUB_Remove);
	ball->SetNextThink((g_engineGlobals ? g_engineGlobals->curtime : 0.0f) + lifetime);
	DevMsg(2, "combine ball launched at (%.0f %.0f %.0f), speed %.0f\n", origin.x, origin.y, origin.z, velocity.Length());
	return ball;
}
