/*
 * Flies a rocket from launch to blast as a chain of think functions: Spawn sets IgniteThink, which
 * hands over to SeekThink, and enough defence damage swaps in AugerThink for a last dive. A solid
 * touch, a loss of all speed or the end of the dive leads to Explode, which reports to the
 * launcher and removes the missile. Two owners matter: the entity owner is the shooter, matched
 * against the owners of the dots in g_LaserDotList, while m_hOwner is the launcher waiting for
 * word. SetGracePeriod must follow Create, because Spawn clears the deadline.
 */
#include <algorithm>

#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/explosion_shake.h"
#include "server/effects/particle_trails.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/player/player.h"
#include "server/weapons/weapon_rpg.h"
#include "shared/effects/ieffects.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"

QV_ENTITY_FACTORY(rpg_missile, CMissile);

namespace
{
constexpr char kLaunchModel[] = "models/weapons/w_missile_launch.mdl";
constexpr char kFlyModel[] = "models/weapons/w_missile.mdl";
constexpr char kClosedModel[] = "models/weapons/w_missile_closed.mdl";
constexpr char kIgniteSound[] = "Missile.Ignite";
constexpr int kRpgMissileSolidNotSolid = 0x4;
constexpr int kSolidNotStandable = 0x8;
constexpr int kSolidVolumeContents = 0x20;
constexpr int kSurfaceSky = 0x4;
constexpr int kCollisionGroupWeapon = 11;
// The top bit of a 32-bit mask does not fit a positive int, hence the cast from unsigned.
constexpr int kDamageMissileDefense = static_cast<int>(0x80000000u);
constexpr int kDamageAirboat = 0x02000000;
constexpr int kFlagObject = 0x2000000;
constexpr int kLifeDying = 1;
constexpr float kRpgMissileLongestTrace = 56755.84f;
constexpr float kFlySpeed = 1500.0f;
constexpr float kHomingRate = 0.125f;
} // namespace

// The deadlines are clock values built from Now(), hence FIELD_TIME; m_flDamage is a plain amount.
DATA_BEGIN(CMissile)
DATA_FIELD(m_hOwner, FIELD_EHANDLE)
DATA_FIELD(m_hRocketTrail, FIELD_EHANDLE)
DATA_FIELD(m_flAugerTime, FIELD_TIME)
DATA_FIELD(m_flMarkDeadTime, FIELD_TIME)
DATA_FIELD(m_flDamage, FIELD_FLOAT)
DATA_FIELD(m_flGracePeriodEndsAt, FIELD_TIME)
DATA_ENTITYFUNC(MissileTouch)
DATA_THINKFUNC(IgniteThink)
DATA_THINKFUNC(SeekThink)
DATA_THINKFUNC(AugerThink)
DATA_END()

CMissile* CMissile::Create(const Vector& origin, const QAngle& angles, const EdictSlot* shooterEdict)
{
	CBaseEntity* shooter = shooterEdict ? CBaseEntity::FromEdict(shooterEdict) : nullptr;
	auto* missile = dynamic_cast<CMissile*>(CBaseEntity::Create("rpg_missile", origin, angles, shooter));
	if (!missile)
		return nullptr;
	missile->SetOwnerEntity(shooter);
	missile->Spawn();
	missile->AddEffects(EFFECTF_NOSHADOW);
	Vector forward;
	AnglesToForward(angles, forward);
	// The lift is along world up whatever the aim: fired level at yaw 0 this gives (300, 0, 128),
	// which gravity bends until IgniteThink replaces it.
	missile->SetAbsVelocity(forward * 300.0f + Vector(0, 0, 128));
	return missile;
}

void CMissile::Precache()
{
	PrecacheModel(kLaunchModel);
	PrecacheModel(kFlyModel);
	PrecacheModel(kClosedModel);
}

void CMissile::Spawn()
{
	Precache();
	SetSolid(SHAPE_BBOX);
	SetModel(kLaunchModel);
	UTIL_SetSize(this, Vector(-4, -4, -4), Vector(4, 4, 4));
	SetTouch(&CMissile::MissileTouch);
	SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
	SetThink(&CMissile::IgniteThink);
	SetNextThink(Now() + 0.3f);
	SetDamage(200.0f);
	m_takedamage = DAMAGEABLE_YES;
	m_iMaxHealth = 100;
	SetHealth(m_iMaxHealth);
	m_bloodColor = -1;
	m_flGracePeriodEndsAt = 0.0f;
	AddFlag(kFlagObject);
}

unsigned int CMissile::PhysicsSolidMaskForEntity() const
{
	// Onto hitboxes too.
	return BaseClass::PhysicsSolidMaskForEntity() | 0x40000000u;
}

void CMissile::SetGracePeriod(float seconds)
{
	// The missile stays non-solid until SeekThink sees this deadline pass or IgniteThink clears
	// the flag, whichever comes first.
	m_flGracePeriodEndsAt = Now() + seconds;
	AddSolidFlags(kRpgMissileSolidNotSolid);
}

void CMissile::FireUnguided()
{
	// With no think set the missile neither steers nor ends a grace period; its velocity is left
	// as it was.
	SetThink(nullptr);
	SetMoveType(MOVETYPE_FLY);
	SetModel(kFlyModel);
	UTIL_SetSize(this, vec3_origin, vec3_origin);
	EmitSound(kIgniteSound);
	CreateRocketTrail();
}

void CMissile::IgniteThink()
{
	SetMoveType(MOVETYPE_FLY);
	SetModel(kFlyModel);
	UTIL_SetSize(this, vec3_origin, vec3_origin);
	RemoveSolidFlags(kRpgMissileSolidNotSolid);
	EmitSound(kIgniteSound);
	Vector forward;
	AnglesToForward(GetLocalAngles(), forward);
	// Overwrites the launch velocity, lift and fall included, so the flight starts straight along
	// the facing.
	SetAbsVelocity(forward * kFlySpeed);
	SetThink(&CMissile::SeekThink);
	SetNextThink(Now());

	// The cast is to the general weapon class, so the flash needs just a weapon held by a player;
	// an NPC's launcher or a missing one skips it.
	auto* launcher = dynamic_cast<CBaseCombatWeapon*>(m_hOwner.Get());
	if (CBasePlayer* player = launcher ? ToBasePlayer(launcher->GetOwner()) : nullptr)
		UTIL_ScreenFade(player, color32{255, 225, 205, 64}, 0.1f, 0.0f, 1);
	CreateRocketTrail();
}

void CMissile::CreateRocketTrail()
{
	if (m_hRocketTrail.Get())
		return;
	RocketTrail* trail = RocketTrail::CreateRocketTrail();
	if (!trail)
		return;
	trail->SetOpacity(0.2f);
	trail->SetSpawnRate(100.0f);
	trail->SetParticleLifetime(0.5f);
	trail->SetStartColor(Vector(0.65f, 0.65f, 0.65f));
	trail->SetEndColor(Vector(0, 0, 0));
	trail->SetStartSize(8.0f);
	trail->SetEndSize(32.0f);
	trail->SetSpawnRadius(4.0f);
	trail->SetMinSpeed(2.0f);
	trail->SetMaxSpeed(16.0f);
	// Far longer than a flight is meant to last; Explode cuts it short.
	trail->SetLifetime(999.0f);
	trail->FollowEntity(this, "0");
	m_hRocketTrail = trail;
}

CLaserDot* CMissile::FindGuidingDot()
{
	CBaseEntity* shooter = GetOwnerEntity();
	CLaserDot* best = nullptr;
	float bestDistance = kRpgMissileLongestTrace;
	for (CLaserDot* dot = g_LaserDotList.m_pClassList; dot; dot = dot->m_pNext)
	{
		// Two null owners compare equal, so an ownerless missile follows ownerless dots.
		if (!dot->IsOn() || dot->GetOwnerEntity() != shooter)
			continue;
		const float distance = (dot->GetAbsOrigin() - GetAbsOrigin()).Length();
		if (distance < bestDistance)
		{
			bestDistance = distance;
			best = dot;
		}
	}
	return best;
}

void CMissile::GetDotShooterPosition(CLaserDot* dot, Vector& position)
{
	// Without an owner the dot's own seek point stands in for the shooter, so the laser line has
	// length 0 and the missile cannot count as nearer the shooter than the dot.
	if (CBaseEntity* owner = dot->GetOwnerEntity())
		position = owner->WorldSpaceCenter();
	else
		position = dot->GetSeekPosition();
}

void CMissile::ComputeSeekPoint(CLaserDot* dot, Vector& point, float& rate)
{
	rate = kHomingRate;
	if (dot->GetTargetEntity())
	{
		point = dot->GetSeekPosition();
		return;
	}
	Vector shooter;
	GetDotShooterPosition(dot, shooter);
	const Vector seek = dot->GetSeekPosition();
	Vector line = seek - shooter;
	const float dotFromShooter = NormalizeVector(line);
	const float missileFromShooter = (GetAbsOrigin() - shooter).Length();
	const float missileFromDot = (GetAbsOrigin() - seek).Length();
	// Example with the shooter at the origin and the seek point at x = 1000: a missile at (300,
	// 40) is 300 along the line and aims at x = 556, which draws it onto the beam. At x = 900 it
	// aims at 1156, past the dot, so it does not slow its turn toward a point it is about to
	// reach.
	if (missileFromShooter < dotFromShooter || missileFromDot <= 512.0f)
	{
		// Ride the laser line, aiming a little ahead of where the missile is along it.
		const float along = (GetAbsOrigin() - shooter).Dot(line);
		point = shooter + line * (along + 256.0f);
	}
	else
		point = seek;
}

void CMissile::SeekThink()
{
	const float now = Now();
	if (m_flGracePeriodEndsAt != 0.0f && m_flGracePeriodEndsAt < now)
	{
		RemoveSolidFlags(kRpgMissileSolidNotSolid);
		m_flGracePeriodEndsAt = 0.0f;
	}
	CLaserDot* dot = FindGuidingDot();
	// Polls again with the velocity untouched, so the missile flies straight and picks up a dot
	// switched on later.
	if (!dot)
	{
		SetNextThink(now);
		return;
	}
	Vector point;
	float rate = kHomingRate;
	ComputeSeekPoint(dot, point, rate);
	// Half as many thinks run in that mode, so each one turns twice as hard.
	if (IsSimulatingOnAlternateTicks())
		rate *= 2.0f;

	Vector toTarget = point - GetAbsOrigin();
	const float targetDistance = NormalizeVector(toTarget);
	Vector heading = GetAbsVelocity();
	const float speed = NormalizeVector(heading);
	Vector next;
	if (!(g_engineGlobals && g_engineGlobals->frametime > 0.0f))
		next = heading;
	else if (speed == 0.0f)
		next = toTarget;
	else
	{
		// At right angles the blend is 0.875 of the heading and 0.125 of the target direction, a
		// turn of atan(1/7), about 8 degrees. The result is made unit length again, so the turn
		// does not cost speed.
		next = heading * (1.0f - rate) + toTarget * rate;
		// Opposite directions leave a length of 0.75 at rate 0.125 and 0.5 at 0.25; they cancel
		// near a rate of 0.5, which an override of ComputeSeekPoint may return.
		if (NormalizeVector(next) < 0.001f)
			next = targetDistance != 0.0f ? toTarget : heading;
	}
	QAngle angles;
	VectorToAngles(next, angles);
	angles.z = 0.0f;
	SetAbsAngles(angles);
	SetAbsVelocity(next * speed);
	// A speed of 0 on entry stays 0 whatever direction was chosen, so a stopped missile ends here.
	if (GetAbsVelocity() == vec3_origin)
		Explode();
	else
		SetNextThink(now);
}

void CMissile::MissileTouch(CBaseEntity* other)
{
	// Entities with either flag are flown through unless they are in the weapon group; a null
	// other counts as a hit.
	if (other && (other->GetSolidFlags() & (kSolidNotStandable | kSolidVolumeContents)) &&
		other->GetCollisionGroup() != kCollisionGroupWeapon)
		return;
	Explode();
}

void CMissile::NotifyLauncher()
{
	// The cast yields null once the launcher is gone. Clearing the handle makes a second call do
	// nothing, as when Explode follows ShotDown.
	if (auto* launcher = dynamic_cast<CWeaponRPG*>(m_hOwner.Get()))
		launcher->NotifyRocketDied();
	m_hOwner = nullptr;
}

void CMissile::Explode()
{
	Vector forward;
	AnglesToForward(GetAbsAngles(), forward);
	TraceResult trace;
	UTIL_TraceLine(GetAbsOrigin(), GetAbsOrigin() + forward * 16.0f, HITS_SHOT, this, 0, &trace);
	// Damage and solidity go off before the blast, so whatever it sets off meets an inert missile.
	SetTakeDamage(DAMAGEABLE_NO);
	SetSolid(0);
	// A missile that dives into the sky just vanishes.
	if (!(trace.fraction < 1.0f && (trace.surface.flags & kSurfaceSky)))
		SpawnExplosion();
	if (auto* trail = dynamic_cast<RocketTrail*>(m_hRocketTrail.Get()))
	{
		// The trail is left to fade on its own for a moment instead of vanishing with the missile.
		trail->SetLifetime(0.1f);
		m_hRocketTrail = nullptr;
	}
	NotifyLauncher();
	StopSound(kIgniteSound);
	UTIL_Remove(this);
}

void CMissile::SpawnExplosion()
{
	ExplosionCreate(GetAbsOrigin(), GetAbsAngles(), GetOwnerEntity(), static_cast<int>(GetDamage()), 200, 0x428, 0.0f,
					this);
}

int CMissile::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	if (!(info.GetDamageType() & (kDamageMissileDefense | kDamageAirboat)))
		return 0;
	const int threshold = ShootDownHealth();
	// With 100 health the threshold is 80: a hit of 20 brings the missile down, one of 19 does
	// not. Testing the crossing keeps later hits from restarting the dive.
	const bool wasAbove = m_iHealth > threshold;
	const int result = BaseClass::OnTakeDamage_Alive(info);
	if (wasAbove && m_iHealth <= threshold)
		ShotDown();
	return result;
}

void CMissile::OnKilled(const CTakeDamageInfo&)
{
	// The base class is not called, so a killed missile still gets its dive and ends through
	// Explode.
	SetTakeDamage(DAMAGEABLE_NO);
	ShotDown();
}

void CMissile::ShotDown()
{
	CEffectData data;
	data.m_vOrigin = GetAbsOrigin();
	DispatchEffect("RPGShotDown", data);
	if (auto* trail = dynamic_cast<RocketTrail*>(m_hRocketTrail.Get()))
		if (!trail->m_bDamaged)
			trail->SetDamaged(true);
	SetThink(&CMissile::AugerThink);
	SetNextThink(Now());
	m_flAugerTime = Now() + 1.5f;
	m_flMarkDeadTime = Now() + 0.75f;
	// Reported now rather than at the blast, so the launcher need not wait out the 1.5 second
	// dive.
	NotifyLauncher();
}

void CMissile::AugerThink()
{
	const float now = Now();
	if (m_flAugerTime < now)
	{
		Explode();
		return;
	}
	if (m_flMarkDeadTime < now && GetLifeState() != kLifeDying)
		SetLifeState(kLifeDying);
	QAngle angles = GetLocalAngles();
	angles.y += EngineRandomFloat(-20.0f, 20.0f);
	// The range leans positive, 3.5 degrees a step on average, and positive pitch is nose down, so
	// the random wobble still ends in a dive.
	angles.x += EngineRandomFloat(-1.0f, 8.0f);
	SetLocalAngles(angles);
	Vector forward;
	AnglesToForward(angles, forward);
	SetAbsVelocity(forward * 1000.0f);
	SetNextThink(now + 0.05f);
}
