// The NPC launcher's homing grenade.
#include "server/weapons/grenade_homer.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/combat_damage.h"
#include "server/effects/particle_trails.h"
#include "server/effects/soundent.h"
#include "server/effects/temp_entities.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/weapons/hand_weapon_util.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"

// Flies a homing grenade from an NPC launcher to its target. The launcher calls Create, spawns the
// entity, sets homing and spin, then calls Launch, which installs the touch, use and think
// handlers. AimThink then reruns itself, blending the current heading with the direction to the
// target, adding spin and gravity, and turning the model to match. Touch, use, death and an
// expired detonation time lead to Detonate, though a touch with sky ahead removes the grenade
// without a blast. The trail type chosen at launch decides when smoke appears and whether the
// blast adds rings.
QV_ENTITY_FACTORY(grenade_homer, CGrenadeHomer);

namespace
{
ConVar sk_dmg_homer_grenade("sk_dmg_homer_grenade", "0");
ConVar sk_homer_grenade_radius("sk_homer_grenade_radius", "0");

constexpr char kStopSounds[] = "GrenadeHomer.StopSounds";
constexpr char kRingSprite[] = "sprites/lgtning.vmt";
constexpr int kCollisionGroupHomer = 20;
constexpr int kGrenadeHomerSolidNotSolid = 0x4;
constexpr int kGrenadeHomerSurfaceSky = 0x4;
constexpr int kChannelBody = 4;
constexpr unsigned int kMaskObstacle = 0x46004003;
constexpr float kThinkInterval = 0.1f;
constexpr float kNoSteeringRange = 200.0f;
constexpr float kLookAhead = 50.0f;

// Looked up on each call, so a change to sv_gravity reaches grenades in flight. Falls back to 600
// when the variable cannot be found.
float Gravity()
{
	ConVar* gravity = cvar ? cvar->FindVar("sv_gravity") : nullptr;
	return gravity ? gravity->GetFloat() : 600.0f;
}
} // namespace

// Saves the homing profile together with its launch time, so a loaded grenade resumes at the same
// point of its ramp. The think and touch handlers must be registered here to be restored.
DATA_BEGIN(CGrenadeHomer)
DATA_ARRAY(m_hRocketTrail, FIELD_EHANDLE, 3)
DATA_FIELD(m_sFlySound, FIELD_STRING)
DATA_FIELD(m_flNextFlySoundTime, FIELD_TIME)
DATA_FIELD(m_flHomingStrength, FIELD_FLOAT)
DATA_FIELD(m_flHomingDelay, FIELD_FLOAT)
DATA_FIELD(m_flHomingRampUp, FIELD_FLOAT)
DATA_FIELD(m_flHomingDuration, FIELD_FLOAT)
DATA_FIELD(m_flHomingRampDown, FIELD_FLOAT)
DATA_FIELD(m_flHomingSpeed, FIELD_FLOAT)
DATA_FIELD(m_flSpinMagnitude, FIELD_FLOAT)
DATA_FIELD(m_flSpinSpeed, FIELD_FLOAT)
DATA_FIELD(m_nRocketTrailType, FIELD_INTEGER)
DATA_FIELD(m_flHomingLaunchTime, FIELD_TIME)
DATA_FIELD(m_flHomingStartTime, FIELD_TIME)
DATA_FIELD(m_flHomingEndTime, FIELD_TIME)
DATA_FIELD(m_flSpinOffset, FIELD_FLOAT)
DATA_FIELD(m_hTarget, FIELD_EHANDLE)
DATA_THINKFUNC(AimThink)
DATA_ENTITYFUNC(GrenadeHomerTouch)
DATA_END()

CGrenadeHomer* CGrenadeHomer::Create(const char* modelName, const char* flySound, const Vector& origin,
									 const QAngle& angles, EdictSlot* owner)
{
	// The cast also yields null if the name is ever registered to another class, so both failures
	// end in the same warning.
	auto* grenade = dynamic_cast<CGrenadeHomer*>(CreateEntityByName("grenade_homer"));
	if (!grenade)
	{
		Warning("NULL Ent in Create!\n");
		return nullptr;
	}
	// The launcher's name may not outlive the shot: the grenade keeps its own.
	grenade->m_sFlySound = flySound && *flySound ? AllocPooledString(flySound) : STRING_NONE;
	// Without an owner slot the world, entity 0, becomes the owner. Launch replaces this with its
	// own owner.
	grenade->SetOwnerEntity(owner ? CBaseEntity::FromEdict(owner) : UTIL_EntityByIndex(0));
	grenade->SetLocalOrigin(origin);
	grenade->SetLocalAngles(angles);
	// No name is no model: setting an empty one would stop the game.
	if (modelName && *modelName)
		grenade->SetModel(modelName);
	return grenade;
}

void CGrenadeHomer::SetSpin(float magnitude, float speed)
{
	m_flSpinMagnitude = magnitude;
	m_flSpinSpeed = speed;
	// The fraction is cut off, so a speed of 4.7 gives a whole offset from -4 to 4. It shifts the
	// phase of the spin, so grenades fired together need not corkscrew in step.
	const int range = static_cast<int>(speed);
	m_flSpinOffset = static_cast<float>(enginerandom ? enginerandom->RandomInt(-range, range) : 0);
}

// Times are in seconds and run one after another from Launch. Call this after Spawn, which zeroes
// the strength, delay and duration, and before Launch, which runs the first AimThink at once.
void CGrenadeHomer::SetHoming(float strength, float delay, float rampUp, float duration, float rampDown)
{
	m_flHomingStrength = strength;
	m_flHomingDelay = delay;
	m_flHomingRampUp = rampUp;
	m_flHomingDuration = duration;
	m_flHomingRampDown = rampDown;
}

void CGrenadeHomer::Precache()
{
	m_spriteTexture = PrecacheModel(kRingSprite);
	PrecacheScriptSound(kStopSounds);
	// Create stores the sound name before the launcher spawns the grenade, so the name is already
	// known when Spawn gets here.
	if (m_sFlySound != STRING_NONE)
		PrecacheScriptSound(STRING(m_sFlySound));
}

void CGrenadeHomer::Spawn()
{
	Precache();
	SetSolid(SHAPE_BBOX);
	// This move type gets no gravity from the engine; AimThink applies its own share instead.
	SetMoveType(MOVETYPE_FLY);
	UTIL_SetSize(this, vec3_origin, vec3_origin);
	SetDamage(sk_dmg_homer_grenade.GetFloat());
	SetDamageRadius(sk_homer_grenade_radius.GetFloat());
	SetTakeDamage(DAMAGEABLE_YES);
	SetHealth(1);
	SetGravity(1.0f);
	SetFriction(0.8f);
	SetSequence(1);
	// No homing by default: with zero strength AimThink never bends the flight.
	m_flHomingStrength = 0.0f;
	m_flHomingDelay = 0.0f;
	m_flHomingDuration = 0.0f;
	SetCollisionGroup(kCollisionGroupHomer);
}

void CGrenadeHomer::Launch(CBaseEntity* owner, CBaseEntity* target, const Vector& velocity, float homingSpeed,
						   float gravity, int rocketTrailType)
{
	SetOwnerEntity(owner);
	m_hTarget = target;
	SetAbsVelocity(velocity);
	SetGravity(gravity);
	m_flHomingSpeed = homingSpeed;
	m_nRocketTrailType = rocketTrailType;
	// The whole homing schedule is measured from this moment.
	m_flHomingLaunchTime = Now();
	// Types 1 and 3 smoke from the start. Type 2 gets its trail from AimThink, once homing has
	// begun.
	if (rocketTrailType == 1 || rocketTrailType == 3)
		CreateRocketTrail();

	SetUse(&CBaseGrenade::DetonateUse);
	SetTouch(&CGrenadeHomer::GrenadeHomerTouch);
	SetThink(&CGrenadeHomer::AimThink);
	// Takes the first step immediately, so the angles already follow the velocity. It schedules
	// the next think 0.1 s ahead, which the line below moves up to now.
	AimThink();
	SetNextThink(Now());

	if (target)
	{
		// Warn whoever stands at the target for as long as the flight should take;
		// a grenade launched at rest still warns for the shortest time.
		const float speed = velocity.Length();
		const float distance = (target->WorldSpaceCenter() - WorldSpaceCenter()).Length();
		// 1500 units at 1000 units/s warns for 1.5 s; 200 units would give 0.2 s and is raised to
		// 0.5 s.
		const float duration = speed > 0.0f ? std::max(distance / speed, 0.5f) : 0.5f;
		CSoundEnt::InsertSound(SOUND_DANGER, target->GetAbsOrigin(), 300, duration, owner, 0);
	}
}

void CGrenadeHomer::AimThink()
{
	const float now = Now();
	// Zero means no time limit.
	if (m_flDetonateTime != 0.0f && m_flDetonateTime < now)
	{
		Detonate();
		return;
	}
	PlayFlySound();

	const float frame = FrameTime();
	if (CBaseEntity* target = m_hTarget.Get())
	{
		const Vector origin = GetAbsOrigin();
		Vector toTarget = target->EyePosition() - origin;
		const float range = NormalizeVector(toTarget);

		// Sideways around what lies just ahead, while there is room to come back.
		if (range > kNoSteeringRange)
		{
			Vector ahead = GetAbsVelocity();
			NormalizeVector(ahead);
			ahead *= kLookAhead;
			TraceResult trace;
			// The target is the ignored entity, so it never counts as an obstacle to steer around.
			UTIL_TraceLine(origin, origin + ahead, kMaskObstacle, target, 0, &trace);
			if (trace.fraction != 1.0f)
			{
				const Vector& normal = trace.plane.normal;
				// Heading into a surface makes the dot product negative, so the minus sign turns
				// the push outward along the normal. Dropping z keeps the detour level.
				Vector away = normal * -DotProduct(normal, ahead);
				away.z = 0.0f;
				NormalizeVector(away);
				// Both vectors have length one, so the detour weighs as much as the target. With
				// the target along (1, 0, 0) and a wall normal of (-0.6, 0.8, 0), the sum is (0.4,
				// 0.8, 0), which slides along the wall.
				toTarget += away;
				NormalizeVector(toTarget);
			}
		}

		float strength = 0.0f;
		float speed = 0.0f;
		// The phases are delay, ramp up, hold and ramp down. A phase of zero length fails its own
		// test, so neither ramp ever divides by zero.
		const float start = m_flHomingLaunchTime + m_flHomingDelay;
		const float holdEnd = start + m_flHomingRampUp + m_flHomingDuration;
		if (now < start)
		{
		}
		else if (now < start + m_flHomingRampUp)
		{
			// With strength 0.5, delay 1 and ramp 2, a grenade launched at time 10 has strength
			// (12 - 11) / 2 * 0.5 = 0.25 at time 12. Speed is scaled by the same figure, but the
			// current speed remains the floor below.
			strength = (now - start) / m_flHomingRampUp * m_flHomingStrength;
			speed = strength * m_flHomingSpeed;
		}
		else if (now < holdEnd)
		{
			strength = m_flHomingStrength;
			speed = m_flHomingSpeed;
		}
		else if (now < holdEnd + m_flHomingRampDown)
		{
			// Only the turning fades out here; the homing speed stays at its full value.
			strength = (1.0f - (now - holdEnd) / m_flHomingRampDown) * m_flHomingStrength;
			speed = m_flHomingSpeed;
		}

		if (strength > 0.0f)
		{
			if (m_nRocketTrailType == 2)
				UpdateRocketTrail(strength);
			Vector heading = GetAbsVelocity();
			// Homing bends the flight; it never slows it.
			speed = std::max(speed, NormalizeVector(heading));
			Vector direction = heading;
			if (frame > 0.0f)
			{
				// Strength is the share of the new direction taken from the target. At 0.25, with
				// the target at a right angle, the mix is 0.75 to 0.25 and the flight turns about
				// 18 degrees in this think.
				direction = heading * (1.0f - strength) + toTarget * strength;
				NormalizeVector(direction);
			}
			SetAbsVelocity(direction * speed);
		}
	}

	Vector impulse(0.0f, 0.0f, 0.0f);
	if (m_flSpinMagnitude > 0.0f)
	{
		const float theta = m_flSpinSpeed * now + m_flSpinOffset;
		// Added to the velocity on each think, so the pushes build a corkscrew. Theta is in
		// radians, and its sine and cosine make the push circle as time passes.
		impulse = Vector(std::sin(theta), std::cos(theta), -std::cos(theta)) * m_flSpinMagnitude;
	}
	// One frame's worth of gravity each think, as the launcher's profiles were tuned to.
	impulse.z -= Gravity() * GetGravity() * frame;
	ApplyAbsVelocityImpulse(impulse);

	QAngle angles;
	VectorToAngles(GetAbsVelocity(), angles);
	SetLocalAngles(angles);
	SetNextThink(now + kThinkInterval);
}

void CGrenadeHomer::GrenadeHomerTouch(CBaseEntity* other)
{
	// Contact with another homer is ignored, so a tight volley does not set itself off.
	if (!other || other->ClassMatches("grenade_homer") || other->GetSolid() == 0 ||
		(other->GetSolidFlags() & kGrenadeHomerSolidNotSolid))
		return;
	const Vector origin = GetAbsOrigin();
	TraceResult trace;
	// The velocity serves as an offset, so the trace covers one second of flight: 800 units at 800
	// units/s.
	UTIL_TraceLine(origin, origin + GetAbsVelocity(), HITS_SOLID_BRUSHONLY, this, 0, &trace);
	if (trace.fraction < 1.0f && (trace.surface.flags & kGrenadeHomerSurfaceSky))
	{
		// Flying out of the map: no blast anyone would see.
		StopRocketTrail();
		UTIL_Remove(this);
		return;
	}
	Detonate();
}

int CGrenadeHomer::OnTakeDamage(const CTakeDamageInfo& info)
{
	// One homer's blast never sets off its neighbours.
	CBaseEntity* inflictor = info.GetInflictor();
	if (inflictor && inflictor->ClassMatches("grenade_homer"))
		return 0;
	return BaseClass::OnTakeDamage(info);
}

void CGrenadeHomer::OnKilled(const CTakeDamageInfo&) { Detonate(); }

void CGrenadeHomer::Detonate()
{
	// A touch and a think in the same tick must not blow it up twice.
	if (IsMarkedForDeletion())
		return;
	StopRocketTrail();
	if (m_sFlySound != STRING_NONE)
		StopSoundOnEntity(entindex(), kChannelBody, STRING(m_sFlySound));
	// The entity is marked for deletion only at the end, so the check above would not stop a
	// second entry while the blast is dealing damage.
	SetTakeDamage(DAMAGEABLE_NO);

	const Vector origin = GetAbsOrigin();
	CPASFilter filter(origin);
	g_pTempEntsSystem->Explosion(filter, 0.0f, &origin, g_sModelIndexFireball, 2.0f, 15, 0,
								 static_cast<int>(m_DmgRadius), static_cast<int>(m_flDamage), nullptr, 'C');
	// Two rings grow from radius 16 in the same 0.3 s, one to 1000 and one to 500, so the first
	// spreads about twice as fast. They go to all players, while the explosion goes only to those
	// in its audible set.
	if (m_nRocketTrailType == 3)
	{
		CBroadcastRecipientFilter everyone;
		g_pTempEntsSystem->BeamRingPoint(everyone, 0.0f, origin, 16.0f, 1000.0f, m_spriteTexture, 0, 0, 2, 0.3f,
										 128.0f, 16.0f, 0.0f, 100, 0, 200, 50, 128, 0);
		g_pTempEntsSystem->BeamRingPoint(everyone, 0.0f, origin, 16.0f, 500.0f, m_spriteTexture, 0, 0, 2, 0.3f,
										 128.0f, 16.0f, 0.0f, 200, 0, 100, 50, 128, 0);
	}

	Vector along = GetAbsVelocity();
	NormalizeVector(along);
	TraceResult trace;
	// Finds the surface to scorch, if one lies within 60 units along the flight.
	UTIL_TraceLine(origin, origin + along * 60.0f, HITS_SOLID_BRUSHONLY, this, 0, &trace);
	UTIL_DecalTrace(&trace, "Scorch");

	UTIL_ScreenShake(origin, 25.0f, 150.0f, 1.0f, 750.0f, SHAKE_START);
	RadiusDamage(CTakeDamageInfo(this, GetOwnerEntity(), m_flDamage, DMG_BLAST), origin, m_DmgRadius, 0, nullptr);

	EmitSound(kStopSounds);
	UTIL_Remove(this);
}

void CGrenadeHomer::CreateRocketTrail()
{
	// UpdateRocketTrail calls this on each homing think, so an existing trail must be kept.
	if (m_hRocketTrail[0].Get())
		return;
	RocketTrail* trail = RocketTrail::CreateRocketTrail();
	if (!trail)
		return;
	trail->SetSpawnRate(80.0f);
	trail->SetParticleLifetime(2.0f);
	trail->SetStartColor(m_nRocketTrailType == 3 ? Vector(0.5f, 0.0f, 0.5f) : Vector(0.75f, 0.75f, 0.75f));
	trail->SetOpacity(0.35f);
	trail->SetEndColor(Vector(0.4f, 0.4f, 0.4f));
	trail->SetStartSize(8.0f);
	trail->SetEndSize(16.0f);
	trail->SetSpawnRadius(3.0f);
	trail->SetMinSpeed(2.0f);
	trail->SetMaxSpeed(10.0f);
	trail->SetLifetime(120.0f);
	trail->FollowEntity(this);
	m_hRocketTrail[0] = trail;
}

void CGrenadeHomer::UpdateRocketTrail(float strength)
{
	CreateRocketTrail();
	if (auto* trail = dynamic_cast<RocketTrail*>(m_hRocketTrail[0].Get()))
	{
		// Particle life follows homing strength: 0.5 gives 0.05 s, so the trail shortens as homing
		// fades.
		trail->SetParticleLifetime(strength * 0.1f);
	}
}

// Clears all the slots, though CreateRocketTrail fills only the first. Emission is switched off
// before the trail is removed.
void CGrenadeHomer::StopRocketTrail()
{
	for (EHANDLE& slot : m_hRocketTrail)
	{
		if (auto* trail = dynamic_cast<RocketTrail*>(slot.Get()))
		{
			trail->SetEmit(false);
			UTIL_Remove(trail);
		}
		slot = nullptr;
	}
}

void CGrenadeHomer::PlayFlySound() { PlayGrenadeFlySound(this, m_sFlySound, m_flNextFlySoundTime); }
