// The under-water bullet: flies on at a fixed speed and makes one impact
// where it first touches something.
#include "server/effects/effect_time.h"
#include "server/effects/waterbullet.h"

#include <cmath>

#include "brodel1/math/collision.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"

EXTERN_SEND_TABLE(DT_BaseAnimating);

namespace
{
const char* const kBulletModel = "models/weapons/w_bullet.mdl";
constexpr float kThinkInterval = 0.05f;
constexpr unsigned int kImpactMask = 0x46004003;
constexpr int kCollisionGroupDebris = 1;

// Turns angles in degrees into a unit vector, ignoring roll. Positive pitch points down: pitch 0
// and yaw 90 give (0, 1, 0), while pitch 90 gives z = -1.
Vector ForwardOf(const QAngle& angles)
{
	const float pitch = angles.x * static_cast<float>(M_PI) / 180.0f;
	const float yaw = angles.y * static_cast<float>(M_PI) / 180.0f;
	return Vector(std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), -std::sin(pitch));
}
} // namespace

DATA_BEGIN(CWaterBullet)
DATA_ENTITYFUNC(Touch)
DATA_THINKFUNC(BulletThink)
DATA_END()

QV_SERVER_CLASS_IMPL(CWaterBullet, DT_WaterBullet)
SEND_TABLE_BEGIN(CWaterBullet, DT_WaterBullet)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
	SEND_TABLE_END()

		QV_ENTITY_FACTORY(waterbullet, CWaterBullet);

void CWaterBullet::Precache() { PrecacheModel(kBulletModel); }

// The direction should have length 1, as it is multiplied by kSpeed as it stands.
void CWaterBullet::Spawn(const Vector& position, const Vector& direction)
{
	Precache();
	SetSolid(SHAPE_BBOX);
	SetModel(kBulletModel);
	// Both corners at the origin make the box a single point.
	UTIL_SetSize(this, vec3_origin, vec3_origin);
	SetMoveType(MOVETYPE_FLY);
	SetGravity(0.0f);
	SetAbsOrigin(position);
	SetAbsVelocity(direction * kSpeed);
	QAngle angles;
	// Needs the velocity set above. From here on the angles hold the course, and BulletThink
	// rebuilds the velocity from them.
	VectorToAngles(GetAbsVelocity(), angles);
	SetAbsAngles(angles);
	SetCollisionGroup(kCollisionGroupDebris);
	SetTouch(&CWaterBullet::Touch);
	SetThink(&CWaterBullet::BulletThink);
	SetNextThink(ThinkAtOnce());
}

// Runs every 0.05 seconds, 20 times a second, and restores full speed along the facing, so a
// velocity changed in between does not last.
void CWaterBullet::BulletThink()
{
	SetNextThink(Now() + kThinkInterval);
	SetAbsVelocity(ForwardOf(GetAbsAngles()) * kSpeed);
}

void CWaterBullet::Touch(CBaseEntity*)
{
	Vector direction = GetAbsVelocity();
	// Normalises direction in place and returns its former length, so the trace below has both the
	// course and the speed.
	const float speed = NormalizeVector(direction);
	TraceResult trace;
	// Starts 8 units back, so that a bullet already at the surface still crosses it, and reaches
	// as far ahead as the bullet would fly in one second.
	UTIL_TraceLine(GetAbsOrigin() - direction * 8.0f, GetAbsOrigin() + direction * speed, kImpactMask, nullptr, 0,
				   &trace);
	UTIL_ImpactTrace(&trace, DMG_BULLET);
	// Comes last, since the trace needs the bullet's position and velocity.
	UTIL_Remove(this);
}
