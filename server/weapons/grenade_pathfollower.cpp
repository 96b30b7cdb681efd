// The NPC launcher's path-following grenade.
#include "server/weapons/grenade_pathfollower.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/combat_damage.h"
#include "server/effects/particle_trails.h"
#include "server/effects/soundent.h"
#include "server/effects/temp_entities.h"
#include "server/entity/entitylist.h"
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
#include "server/player/kr2_classes.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"

// Flies a grenade along a chain of named corner entities. Create spawns it hidden, motionless and
// not solid, and it waits in that state until Launch finds the first corner, makes it visible and
// solid, and starts the handlers. AimThink then steers toward the current corner, moves on to the
// next when close, and lets the grenade fall once the chain ends. Touch, use and death lead to
// Detonate, except that a touch with sky ahead removes it quietly. UpdateOnRemove silences the
// flying sound however the grenade goes.
QV_ENTITY_FACTORY(grenade_pathfollower, CGrenadePathfollower);

namespace
{
ConVar sk_dmg_pathfollower_grenade("sk_dmg_pathfollower_grenade", "0");
ConVar sk_pathfollower_grenade_radius("sk_pathfollower_grenade_radius", "0");

constexpr char kGrenadePathfollowerStopSounds[] = "GrenadePathfollower.StopSounds";
constexpr int kGrenadePathfollowerSolidNotSolid = 0x4;
constexpr int kGrenadePathfollowerSurfaceSky = 0x4;
constexpr int kGrenadePathfollowerChannelBody = 4;
constexpr int kGrenadePathfollowerFlagObject = 0x2000000;
constexpr float kGrenadePathfollowerThinkInterval = 0.1f;
constexpr float kCornerReached = 300.0f;
} // namespace

// The current corner is saved as a handle, so a loaded grenade continues toward it rather than
// restarting the chain.
DATA_BEGIN(CGrenadePathfollower)
DATA_FIELD(m_hRocketTrail, FIELD_EHANDLE)
DATA_FIELD(m_pPathTarget, FIELD_EHANDLE)
DATA_FIELD(m_flFlySpeed, FIELD_FLOAT)
DATA_FIELD(m_sFlySound, FIELD_SOUNDNAME)
DATA_FIELD(m_flNextFlySoundTime, FIELD_TIME)
DATA_THINKFUNC(AimThink)
DATA_ENTITYFUNC(GrenadeTouch)
DATA_END()

CGrenadePathfollower* CGrenadePathfollower::Create(const char* modelName, const char* flySound, const Vector& origin,
												   const QAngle& angles, EdictSlot* owner)
{
	auto* grenade = dynamic_cast<CGrenadePathfollower*>(CreateEntityByName("grenade_pathfollower"));
	if (!grenade)
	{
		Warning("NULL Ent in CGrenadePathfollower!\n");
		return nullptr;
	}
	// Spawned right here, unlike the homing grenade, so the caller must not spawn it again. Owner,
	// position and model are filled in afterwards.
	grenade->Spawn();
	// The launcher's name may not outlive the shot: the grenade keeps its own.
	grenade->m_sFlySound = flySound && *flySound ? AllocPooledString(flySound) : STRING_NONE;
	grenade->SetOwnerEntity(owner ? CBaseEntity::FromEdict(owner) : UTIL_EntityByIndex(0));
	grenade->SetLocalOrigin(origin);
	grenade->SetLocalAngles(angles);
	// No name is no model: setting an empty one would stop the game.
	if (modelName && *modelName)
		grenade->SetModel(modelName);
	return grenade;
}

void CGrenadePathfollower::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound(kGrenadePathfollowerStopSounds);
}

// Leaves the grenade dormant: not solid, not moving and not drawn. Launch undoes all three, so a
// state added here that blocks flight must be undone there too.
void CGrenadePathfollower::Spawn()
{
	Precache();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(kGrenadePathfollowerSolidNotSolid);
	SetMoveType(MOVETYPE_NONE);
	AddFlag(kGrenadePathfollowerFlagObject);
	AddEffects(EFFECTF_NODRAW);
	UTIL_SetSize(this, vec3_origin, vec3_origin);
	SetDamage(sk_dmg_pathfollower_grenade.GetFloat());
	SetDamageRadius(sk_pathfollower_grenade_radius.GetFloat());
	SetTakeDamage(DAMAGEABLE_YES);
	SetHealth(200);
	// Almost weightless, so the gravity of its later move type barely bends the path between
	// corners. AimThink restores full weight when the chain ends.
	SetGravity(0.00001f);
	SetFriction(0.8f);
	SetSequence(1);
}

int CGrenadePathfollower::Classify() { return CLASS_MISSILE; }

// The corner is looked up before anything changes, so when none is found the grenade simply stays
// dormant. The caller gets only the console warning, not a return value.
void CGrenadePathfollower::Launch(float speed, const char* cornerName)
{
	CBaseEntity* corner = gEntList.FindEntityByName(nullptr, cornerName ? cornerName : "");
	if (!corner)
	{
		Warning("ERROR: Grenade_Pathfollower (%s) with no pathcorner!\n", GetDebugName());
		return;
	}
	m_pPathTarget = corner;
	m_flFlySpeed = speed;
	Vector velocity = corner->GetAbsOrigin() - GetAbsOrigin();
	NormalizeVector(velocity);
	// Sets off at exactly the given speed; the corner steering in AimThink takes over 0.1 s later.
	velocity *= speed;
	SetAbsVelocity(velocity);
	QAngle angles;
	VectorToAngles(velocity, angles);
	SetLocalAngles(angles);

	RemoveSolidFlags(kGrenadePathfollowerSolidNotSolid);
	SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_DEFAULT);
	RemoveEffects(EFFECTF_NODRAW);
	// An undrawn entity is not sent to clients, so this has to come after the no-draw effect is
	// removed.
	UpdateTransmitState();

	SetUse(&CBaseGrenade::DetonateUse);
	SetTouch(&CGrenadePathfollower::GrenadeTouch);
	SetThink(&CGrenadePathfollower::AimThink);
	SetNextThink(Now() + kGrenadePathfollowerThinkInterval);

	if (RocketTrail* trail = RocketTrail::CreateRocketTrail())
	{
		trail->SetOpacity(0.2f);
		trail->SetSpawnRate(100.0f);
		trail->SetParticleLifetime(0.5f);
		trail->SetStartColor(Vector(0.65f, 0.65f, 0.65f));
		trail->SetEndColor(Vector(0.0f, 0.0f, 0.0f));
		trail->SetStartSize(8.0f);
		trail->SetEndSize(16.0f);
		trail->SetSpawnRadius(4.0f);
		trail->SetMinSpeed(2.0f);
		trail->SetMaxSpeed(16.0f);
		trail->SetLifetime(999.0f);
		trail->FollowEntity(this, "0");
		m_hRocketTrail = trail;
	}
}

void CGrenadePathfollower::AimThink()
{
	PlayFlySound();

	CBaseEntity* corner = m_pPathTarget.Get();
	// Within 300 units counts as reached, so the grenade cuts the corner instead of passing
	// through it.
	if (corner && (corner->GetAbsOrigin() - GetAbsOrigin()).Length() < kCornerReached)
	{
		// Corners are linked by name through m_target. At most one link is followed per think, and
		// a failed lookup leaves the handle empty, which ends the steering for good.
		corner = gEntList.FindEntityByName(nullptr, corner->m_target != STRING_NONE ? STRING(corner->m_target) : "");
		m_pPathTarget = corner;
	}
	// The chain ended, or its corner was removed under it: fall like anything else.
	if (!corner)
		SetGravity(1.0f);

	if (corner)
	{
		Vector toCorner = corner->GetAbsOrigin() - GetAbsOrigin();
		NormalizeVector(toCorner);
		Vector heading = GetAbsVelocity();
		NormalizeVector(heading);
		// Not normalised: straight at the corner it flies twice as fast, turning it slows.
		const float frame = g_engineGlobals ? g_engineGlobals->frametime : 0.0f;
		// Both directions have length one, so their sum points halfway between them. At speed 500
		// with the corner at a right angle, the grenade turns 45 degrees and flies at about 707.
		// With no frame time it holds its heading at plain speed.
		SetAbsVelocity(frame > 0.0f ? (heading + toCorner) * m_flFlySpeed : heading * m_flFlySpeed);
	}

	QAngle angles;
	VectorToAngles(GetAbsVelocity(), angles);
	SetLocalAngles(angles);
	SetNextThink(Now() + kGrenadePathfollowerThinkInterval);
}

// Does not look at what was touched, so any contact that gets here ends the flight.
void CGrenadePathfollower::GrenadeTouch(CBaseEntity*)
{
	const Vector origin = GetAbsOrigin();
	TraceResult trace;
	// The velocity serves as an offset, so the sky test reaches one second of flight ahead and
	// sees brushes only.
	UTIL_TraceLine(origin, origin + GetAbsVelocity(), HITS_SOLID_BRUSHONLY, this, 0, &trace);
	if (trace.fraction < 1.0f && (trace.surface.flags & kGrenadePathfollowerSurfaceSky))
	{
		// Flying out of the map: no blast anyone would see.
		if (CBaseEntity* trail = m_hRocketTrail.Get())
			UTIL_Remove(trail);
		m_hRocketTrail = nullptr;
		UTIL_Remove(this);
		return;
	}
	Detonate();
}

// Takes 200 points of damage to reach, where the homing grenade has just 1 health.
void CGrenadePathfollower::OnKilled(const CTakeDamageInfo&) { Detonate(); }

// Covers removals that skip Detonate, such as the sky exit, where the flying sound would otherwise
// be left playing.
void CGrenadePathfollower::UpdateOnRemove()
{
	if (m_sFlySound != STRING_NONE)
		StopSoundOnEntity(entindex(), kGrenadePathfollowerChannelBody, STRING(m_sFlySound));
	BaseClass::UpdateOnRemove();
}

void CGrenadePathfollower::Detonate()
{
	// A touch and a think in the same tick must not blow it up twice.
	if (IsMarkedForDeletion())
		return;
	if (m_sFlySound != STRING_NONE)
		StopSoundOnEntity(entindex(), kGrenadePathfollowerChannelBody, STRING(m_sFlySound));
	// Must come before RadiusDamage. The grenade stands inside its own blast and is not yet marked
	// for deletion, so dying from it would enter Detonate again through OnKilled.
	SetTakeDamage(DAMAGEABLE_NO);
	if (CBaseEntity* trail = m_hRocketTrail.Get())
		UTIL_Remove(trail);
	m_hRocketTrail = nullptr;

	const Vector origin = GetAbsOrigin();
	CPASFilter filter(origin);
	g_pTempEntsSystem->Explosion(filter, 0.0f, &origin, g_sModelIndexFireball, 0.5f, 15, 0,
								 static_cast<int>(m_DmgRadius), static_cast<int>(m_flDamage), nullptr, 'C');

	Vector along = GetAbsVelocity();
	NormalizeVector(along);
	TraceResult trace;
	// The heading has length one here, so the scorch trace is 60 units long at any speed.
	UTIL_TraceLine(origin, origin + along * 60.0f, HITS_SOLID_BRUSHONLY, this, 0, &trace);
	UTIL_DecalTrace(&trace, "Scorch");

	UTIL_ScreenShake(origin, 25.0f, 150.0f, 1.0f, 750.0f, SHAKE_START);
	// Unlike the homing grenade, which warns at launch around its target, this one alerts NPCs
	// within 400 units at the moment of the blast.
	CSoundEnt::InsertSound(SOUND_DANGER, origin, 400, 0.2f);
	RadiusDamage(CTakeDamageInfo(this, GetThrower(), m_flDamage, DMG_BLAST), origin, m_DmgRadius, 0, nullptr);

	EmitSound(kGrenadePathfollowerStopSounds);
	UTIL_Remove(this);
}

void CGrenadePathfollower::PlayFlySound() { PlayGrenadeFlySound(this, m_sFlySound, m_flNextFlySoundTime); }
