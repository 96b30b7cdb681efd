/*
 * Flies a rocket that is created first and then told how to behave: home on a target, auger after
 * a delay, or burst after a delay. Create only launches it; StartSeeking, AugerAfter or
 * ExplodeAfter then sets the think and calls InitFlight. For homing, ComputeSeekPoint supplies an
 * aim point and a rate, preferring a target found through a map hint over the one the laser dot
 * holds. Hints join a shared list when activated, and missiles sit in a class list that the cone
 * search walks.
 */
#include "server/weapons/apc_missile.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/particle_trails.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/world/brushes.h"
#include "shared/effects/ieffects.h"
#include "shared/entity/entity_consts.h"

QV_ENTITY_FACTORY(apc_missile, CAPCMissile);
QV_ENTITY_FACTORY(info_apc_missile_hint, CInfoAPCMissileHint);

CEntityClassList<CAPCMissile> g_APCMissileList;

ConVar sk_apc_missile_damage("sk_apc_missile_damage", "15");

// The activated hints, oldest first.
CUtlVector<EHANDLE> g_APCMissileHints;

namespace
{

constexpr int kApcMissileSolidNotSolid = 0x4;
constexpr int kApcMissileSolidVolumeContents = 0x20;
constexpr int kFlagStepMovement = 0x8000;
constexpr float kLaunchRate = 0.025f;
constexpr float kBullseyeRate = 0.125f;

// Smooth step from c to d as x runs from a to b; not clamped.
float Spline(float x, float a, float b, float c, float d)
{
	// Works with a above b too, which the distance fade in ComputeSeekPoint relies on. Halfway
	// gives the mean of c and d.
	const float t = (x - a) / (b - a);
	return c + (3.0f * t * t - 2.0f * t * t * t) * (d - c);
}
} // namespace

DATA_BEGIN(CAPCMissile)
DATA_FIELD(m_flReachedTargetTime, FIELD_TIME)
DATA_FIELD(m_flIgnitionTime, FIELD_TIME)
DATA_FIELD(m_bGuidingDisabled, FIELD_BOOLEAN)
DATA_FIELD(m_flLastHomingSpeed, FIELD_FLOAT)
DATA_FIELD(m_hSpecificTarget, FIELD_EHANDLE)
DATA_FIELD(m_strHint, FIELD_STRING)
DATA_THINKFUNC(BeginSeekThink)
DATA_THINKFUNC(AugerStartThink)
DATA_THINKFUNC(ExplodeThink)
DATA_ENTITYFUNC(APCMissileTouch)
DATA_END()

CAPCMissile::CAPCMissile() { g_APCMissileList.Insert(this); }
// Unlinking here keeps FindAPCMissileInCone from walking into a destroyed missile.
CAPCMissile::~CAPCMissile() { g_APCMissileList.Remove(this); }

CAPCMissile* CAPCMissile::Create(const Vector& origin, const QAngle& angles, const Vector& velocity,
								 CBaseEntity* owner)
{
	auto* missile = dynamic_cast<CAPCMissile*>(CBaseEntity::Create("apc_missile", origin, angles, owner));
	if (!missile)
		return nullptr;
	missile->SetOwnerEntity(owner);
	missile->Spawn();
	// Set after Spawn, so the launch velocity is the one that stands.
	missile->SetAbsVelocity(velocity);
	missile->AddFlag(kFlagStepMovement);
	missile->AddEffects(EFFECTF_NOSHADOW);
	return missile;
}

void CAPCMissile::InitFlight()
{
	SetMoveType(MOVETYPE_FLY);
	SetModel("models/weapons/w_missile.mdl");
	UTIL_SetSize(this, vec3_origin, vec3_origin);
	CreateRocketTrail();
	SetTouch(&CAPCMissile::APCMissileTouch);
	m_flLastHomingSpeed = kLaunchRate;
}

void CAPCMissile::StartSeeking()
{
	// Ignition lies 0.3 seconds ahead, and the missile stays non-solid until BeginSeekThink runs
	// then. The age checks in ComputeSeekPoint count from this moment, not from launch.
	m_flIgnitionTime = Now() + 0.3f;
	SetThink(&CAPCMissile::BeginSeekThink);
	SetNextThink(m_flIgnitionTime);
	InitFlight();
	AddSolidFlags(kApcMissileSolidNotSolid);
}

void CAPCMissile::AugerAfter(float delay)
{
	m_flIgnitionTime = Now();
	SetThink(&CAPCMissile::AugerStartThink);
	SetNextThink(Now() + delay);
	InitFlight();
	// Makes ComputeSeekPoint return the missile's own position with rate 0, so no target is
	// followed during the delay.
	m_bGuidingDisabled = true;
}

void CAPCMissile::ExplodeAfter(float delay)
{
	m_flIgnitionTime = Now();
	SetThink(&CAPCMissile::ExplodeThink);
	SetNextThink(Now() + delay);
	InitFlight();
	m_bGuidingDisabled = true;
}

void CAPCMissile::SetGuidanceHint(const char* name)
{
	// Null and empty names both become STRING_NONE, which turns the hint search off.
	m_strHint = name && *name ? AllocPooledString(name) : STRING_NONE;
}

void CAPCMissile::BeginSeekThink()
{
	RemoveSolidFlags(kApcMissileSolidNotSolid);
	SetThink(&CAPCMissile::SeekThink);
	SetNextThink(Now());
}

void CAPCMissile::AugerStartThink()
{
	if (auto* trail = dynamic_cast<RocketTrail*>(m_hRocketTrail.Get()))
		if (!trail->m_bDamaged)
			trail->SetDamaged(true);
	m_flAugerTime = Now() + (enginerandom ? enginerandom->RandomFloat(1.0f, 2.0f) : 1.0f);
	SetThink(&CAPCMissile::AugerThink);
	SetNextThink(Now());
}

void CAPCMissile::ExplodeThink()
{
	// The blast goes off, but the rocket flies on until it touches something.
	SpawnExplosion();
	SetThink(nullptr);
}

void CAPCMissile::APCMissileTouch(CBaseEntity* other)
{
	if (!other)
		return;
	// An entity flagged non-solid is flown through, unless it carries the volume contents flag
	// tested next.
	const bool solid = other->GetSolid() != 0 && !(other->GetSolidFlags() & kApcMissileSolidNotSolid);
	if (solid || (other->GetSolidFlags() & kApcMissileSolidVolumeContents))
		Explode();
}

void CAPCMissile::SpawnExplosion()
{
	// In water only the surface effect is dispatched; the return comes before the damage variable
	// is read.
	if (GetWaterLevel() != 0)
	{
		CEffectData data;
		data.m_vOrigin = WorldSpaceCenter();
		data.m_flScale = 128.0f;
		data.m_flMagnitude = 128.0f;
		data.m_fFlags = 0;
		DispatchEffect("WaterSurfaceExplosion", data);
		return;
	}
	ExplosionCreateByOptions(GetAbsOrigin(), GetAbsAngles(), GetOwnerEntity(),
							 static_cast<int>(sk_apc_missile_damage.GetFloat()), 100, true, 20000.0f);
}

void CAPCMissile::ComputeLeadPosition(const Vector& shooter, CBaseEntity* target, Vector& point)
{
	const Vector body = target->BodyTarget(shooter, false);
	point = body;
	const float speed = GetAbsVelocity().Length();
	if (speed == 0.0f)
		return;
	Vector velocity = target->GetSmoothedVelocity();
	velocity.z = 0.0f;
	const float targetSpeed = NormalizeVector(velocity);
	Vector toShooter = shooter - body;
	const float range = NormalizeVector(toShooter);
	const float cosine = toShooter.Dot(velocity);
	// Solves for the time t at which the missile, flying straight at its present speed, meets the
	// target moving level at its own: a*t*t + b*t + c = 0. With missile speed 500, target speed
	// 300 and range 400 at right angles, a is -160000, b is 0 and c is 160000, so t is 1 and the
	// aim point leads by 300 units. Without a positive solution the point stays on the body.
	const float a = targetSpeed * targetSpeed - speed * speed;
	const float b = -2.0f * range * targetSpeed * cosine;
	const float c = range * range;
	float t = 0.0f;
	if (a == 0.0f)
	{
		if (b == 0.0f)
			return;
		// Equal speeds leave a linear equation. Head on at 500 each from 400 units, b is -400000
		// and t is 0.4.
		t = -c / b;
	}
	else
	{
		const float discriminant = b * b - 4.0f * a * c;
		if (discriminant < 0.0f)
			return;
		const float root = std::sqrt(discriminant);
		// For a target slower than the missile the roots have opposite signs, so the larger is the
		// one in the future.
		t = std::max((-b + root) / (2.0f * a), (-b - root) / (2.0f * a));
	}
	if (t <= 0.0f)
		return;
	point = body + velocity * (targetSpeed * t);
}

void CAPCMissile::ComputeSeekPoint(CLaserDot* dot, Vector& point, float& rate)
{
	if (m_bGuidingDisabled)
	{
		point = GetAbsOrigin();
		rate = 0.0f;
		m_flLastHomingSpeed = 0.0f;
		return;
	}
	const Vector origin = GetAbsOrigin();
	// The search repeats on each call until a hint yields a target. That target is then kept while
	// its handle resolves, even if the dot moves elsewhere.
	if (m_strHint != STRING_NONE && !m_hSpecificTarget.Get())
	{
		Vector aimPoint, aimVelocity;
		if (CBaseEntity* dotTarget = dot->GetTargetEntity())
		{
			aimPoint = dotTarget->BodyTarget(origin, false);
			aimVelocity = dotTarget->GetSmoothedVelocity();
		}
		else
		{
			aimPoint = dot->GetSeekPosition();
			aimVelocity = vec3_origin;
		}
		m_hSpecificTarget = CInfoAPCMissileHint::FindHintTarget(this, m_strHint, aimPoint, aimVelocity);
	}
	CBaseEntity* target = m_hSpecificTarget.Get();
	if (!target)
		target = dot->GetTargetEntity();
	if (!target)
	{
		CMissile::ComputeSeekPoint(dot, point, rate);
		m_flLastHomingSpeed = rate;
		return;
	}
	const float now = Now();
	if (target->ClassMatches("npc_bullseye"))
	{
		float interval = g_engineGlobals ? g_engineGlobals->interval_per_tick : 0.015f;
		if (IsSimulatingOnAlternateTicks())
			interval *= 2.0f;
		// The rate drifts toward kBullseyeRate by 0.01 per second, so going from 0.025 to 0.125
		// takes about ten seconds. The doubled interval above keeps that pace when only every
		// other tick is simulated, and min and max stop it overshooting.
		const float step = 0.01f * interval;
		if (m_flLastHomingSpeed < kBullseyeRate)
			m_flLastHomingSpeed = std::min(m_flLastHomingSpeed + step, kBullseyeRate);
		else
			m_flLastHomingSpeed = std::max(m_flLastHomingSpeed - step, kBullseyeRate);
		rate = m_flLastHomingSpeed;
		point = target->WorldSpaceCenter();
		return;
	}

	Vector shooter;
	GetDotShooterPosition(dot, shooter);
	rate = 0.1f;
	const Vector body = target->BodyTarget(origin, false);
	ComputeLeadPosition(origin, target, point);
	const Vector2D past(origin.x - body.x, origin.y - body.y);
	const Vector2D fromShooter(shooter.x - body.x, shooter.y - body.y);

	if (now - m_flIgnitionTime > 0.2f)
	{
		float nearLimit = 1000.0f;
		float farLimit = 1750.0f;
		// Zero means the missile has not yet come within 250 units above the aim point. Once
		// stamped, the time stays, so climbing again does not bring back the high approach.
		if (m_flReachedTargetTime == 0.0f)
		{
			const Vector above = origin - point;
			if (above.z > 250.0f)
			{
				// Far and high: level out toward the target's height a little ahead.
				const float height = std::min(above.z, 550.0f);
				Vector flat(point.x - origin.x, point.y - origin.y, 0.0f);
				const float across = NormalizeVector(flat);
				if (across > 2000.0f)
				{
					Vector ahead = origin + flat * 2000.0f;
					ahead.z = point.z;
					// At 400 units up and 4000 across, the blend is one half, so the aim point
					// moves from 4000 to 3000 units ahead. The blend starts at zero at 250 units,
					// which avoids a jump in aim.
					point = point + (ahead - point) * Spline(height, 250.0f, 550.0f, 0.0f, 1.0f);
				}
			}
			else
				m_flReachedTargetTime = now;
		}
		else
		{
			// For 0.2 seconds after the stamp the rate eases from 0.2 down to kLaunchRate while
			// both distance limits widen. The clamp is needed because Spline would run past its
			// end values.
			const float since = std::clamp(now - m_flReachedTargetTime, 0.0f, 0.2f);
			rate = Spline(since, 0.0f, 0.2f, 0.2f, kLaunchRate);
			nearLimit = Spline(since, 0.0f, 0.2f, 1000.0f, 1250.0f);
			farLimit = Spline(since, 0.0f, 0.2f, 1750.0f, 2250.0f);
		}
		if (now - m_flIgnitionTime > 0.6f)
		{
			const float distance =
				std::clamp((origin - target->WorldSpaceCenter()).Length(), nearLimit, farLimit);
			// Fades the rate to 0.01 as the target gets close. With limits 1000 and 1750 and a
			// rate of 0.1, a distance of 1375 gives 0.055.
			rate = Spline(distance, farLimit, nearLimit, rate, 0.01f);
		}
	}
	// A negative dot product puts missile and shooter on opposite sides of the target, seen from
	// above: the missile has gone past, and homing stops instead of turning it back.
	if (past.x * fromShooter.x + past.y * fromShooter.y < 0.0f || m_bGuidingDisabled)
		rate = 0.0f;
	m_flLastHomingSpeed = rate;
}

CAPCMissile* FindAPCMissileInCone(const Vector& origin, const Vector& direction, float angle)
{
	// The angle is in degrees from the axis to the edge of the cone, so 60 gives a limit of 0.5.
	// The direction must be of unit length for the comparison to hold.
	const float cosine = std::cos(angle * 3.14159265f / 180.0f);
	for (CAPCMissile* missile = g_APCMissileList.m_pClassList; missile; missile = missile->m_pNext)
	{
		// Passes over missiles still in the non-solid stretch after StartSeeking. The first match
		// in list order is returned, which need not be the nearest.
		if (missile->GetSolid() == 0 || (missile->GetSolidFlags() & kApcMissileSolidNotSolid))
			continue;
		Vector toMissile = missile->GetAbsOrigin() - origin;
		NormalizeVector(toMissile);
		if (toMissile.Dot(direction) > cosine)
			return missile;
	}
	return nullptr;
}

// --- the hints -----------------------------------------------------------------------------------------

DATA_BEGIN(CInfoAPCMissileHint)
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_END()

void CInfoAPCMissileHint::Spawn()
{
	// The volume is the map's brush model, precached here like any brush entity's.
	SetBrushModel(this);
	AddSolidFlags(kApcMissileSolidNotSolid);
	AddEffects(EFFECTF_NODRAW);
}

void CInfoAPCMissileHint::Activate()
{
	BaseClass::Activate();
	// The name is looked up here, not in Spawn, so the target may spawn after the hint. A hint
	// without a target never enters the list.
	m_hTarget = gEntList.FindEntityByName(nullptr, m_target);
	if (m_hTarget.Get())
		g_APCMissileHints.AddToTail(EHANDLE(this));
	else
		DevWarning("%s: Could not find target '%s'!\n", GetClassname(), STRING(m_target));
}

void CInfoAPCMissileHint::UpdateOnRemove()
{
	CUtlVector<EHANDLE>& hints = g_APCMissileHints;
	for (int i = 0; i < hints.Count(); ++i)
		if (hints[i].Get() == this)
		{
			hints.Remove(i);
			break;
		}
	BaseClass::UpdateOnRemove();
}

CBaseEntity* CInfoAPCMissileHint::FindHintTarget(CBaseEntity* missile, string_t hintName, const Vector& aimPoint,
												 const Vector& aimVelocity)
{
	if (hintName == STRING_NONE)
		return nullptr;
	const float speed = missile->GetAbsVelocity().Length();
	const float perUnit = speed != 0.0f ? 1.0f / speed : 0.0f;
	const CUtlVector<EHANDLE>& hints = g_APCMissileHints;
	// Runs from the tail, so among hints sharing a name the one activated last is tried first.
	for (int i = hints.Count() - 1; i >= 0; --i)
	{
		auto* hint = dynamic_cast<CInfoAPCMissileHint*>(hints[i].Get());
		if (!hint || !hint->NameMatches(hintName))
			continue;
		CBaseEntity* target = hint->m_hTarget.Get();
		if (!target)
			continue;
		Vector toTarget = target->WorldSpaceCenter() - missile->GetAbsOrigin();
		const float range = NormalizeVector(toTarget);
		Vector toAim = aimPoint - missile->GetAbsOrigin();
		NormalizeVector(toAim);
		// 0.866 is the cosine of 30 degrees: the hint's target must lie within that angle of the
		// line to the aim point.
		if (toAim.Dot(toTarget) < 0.866f)
			continue;
		BoxTraceInfo crossing;
		const CCollisionProperty* box = hint->CollisionProp();
		// Sweeps the aim point along three seconds of its motion through the hint's volume, in the
		// volume's own frame so that a rotated brush is tested correctly.
		if (!BoxSlabTestInFrame(aimPoint, aimVelocity * 3.0f, box->CollisionToWorldTransform(), box->OBBMins(),
								box->OBBMaxs(), 0.0f, crossing))
			continue;
		// Flight time to the hint's target as a fraction of the same three seconds: 1500 units at
		// speed 1000 gives 0.5. A motionless missile gets 0.
		const float flight = range * perUnit / 3.0f;
		if (crossing.t1 * crossing.t1 <= flight && flight <= crossing.t2 * crossing.t2)
			return target;
	}
	return nullptr;
}
