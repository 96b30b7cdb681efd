// The rifle's contact grenade.
#include "server/weapons/grenade_ar2.h"

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/math/collision.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/combat_damage.h"
#include "server/effects/particle_trails.h"
#include "server/effects/soundent.h"
#include "server/effects/temp_entities.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_shared.h"
#include "shared/gameplay/takedamageinfo.h"

namespace
{
// The grenade's damage variables are the ammunition table's; the radius is ours.
ConVar sk_smg1_grenade_radius("sk_smg1_grenade_radius", "0");
// Read once in Spawn, so a change affects only grenades fired afterwards; those already in flight
// keep or lack their trail.
ConVar smoke_trail("smoke_trail", "1");

const char* const kModel = "models/Weapons/ar2_grenade.mdl";
constexpr int kCollisionGroupProjectile = 13;
constexpr float kThinkInterval = 0.05f;
constexpr float kArmDelay = 0.2f;
// Solid, windows, monsters, debris and hitboxes: what the scorch looks for ahead.
constexpr unsigned int kScorchMask = 0x46004003;

float VarValue(const char* name)
{
	// Looks the variable up by name on each call. A missing registry or an unknown name gives 0,
	// so the grenade would still explode but carry no damage.
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	return var ? var->GetFloat() : 0.0f;
}
} // namespace

QV_ENTITY_FACTORY(grenade_ar2, CGrenadeAR2);
QV_PRECACHE_AT_LEVEL_START(grenade_ar2);

DATA_BEGIN(CGrenadeAR2)
DATA_FIELD(m_hSmokeTrail, FIELD_EHANDLE)
DATA_FIELD(m_fSpawnTime, FIELD_TIME)
DATA_FIELD(m_fDangerRadius, FIELD_FLOAT)
DATA_THINKFUNC(GrenadeAR2Think)
DATA_ENTITYFUNC(GrenadeAR2Touch)
DATA_END()

void CGrenadeAR2::Precache()
{
	BaseClass::Precache();
	PrecacheModel(kModel);
}

void CGrenadeAR2::Spawn()
{
	Precache();
	SetSolid(SHAPE_BBOX);
	SetMoveType(MOVETYPE_FLYGRAVITY, COLLIDEMODE_FLY_BOUNCE);
	SetCollisionGroup(kCollisionGroupProjectile);
	SetModel(kModel);
	UTIL_SetSize(this, Vector(-3.0f, -3.0f, -3.0f), Vector(3.0f, 3.0f, 3.0f));

	SetUse(&CBaseGrenade::DetonateUse);
	SetTouch(&CGrenadeAR2::GrenadeAR2Touch);
	SetThink(&CGrenadeAR2::GrenadeAR2Think);
	SetNextThink(Now() + 0.1f);

	// The owner picks the damage here, once, so it has to be set before the entity is spawned.
	// Without an owner, or with one that is not a player, the NPC value applies.
	CBaseEntity* owner = GetOwnerEntity();
	NetworkSet(m_flDamage, (owner && owner->IsPlayer()) ? VarValue("sk_plr_dmg_smg1_grenade")
																  : VarValue("sk_npc_dmg_smg1_grenade"));
	NetworkSet(m_DmgRadius, sk_smg1_grenade_radius.GetFloat());

	m_takedamage = DAMAGEABLE_YES;
	// Detonate does nothing while this flag is off. Being set here, it lets the very first solid
	// contact set the grenade off.
	NetworkSet(m_bIsLive, true);
	SetHealth(1);
	SetGravity(UTIL_ConvarFloatRatio(400.0f));
	SetFriction(0.8f);
	SetSequence(1);
	m_fDangerRadius = 100.0f;
	m_fSpawnTime = Now();

	if (smoke_trail.GetInt() != 0)
	{
		SmokeTrail* trail = SmokeTrail::CreateSmokeTrail();
		if (trail)
		{
			// Kept as a handle because the trail is an entity of its own: Detonate removes it if
			// it still exists and skips it if it has already gone.
			m_hSmokeTrail = trail;
			trail->SetSpawnRate(48.0f);
			trail->SetParticleLifetime(1.0f);
			trail->SetStartColor(Vector(0.1f, 0.1f, 0.1f));
			trail->SetEndColor(Vector(0.0f, 0.0f, 0.0f));
			trail->SetStartSize(12.0f);
			trail->SetEndSize(48.0f);
			trail->SetSpawnRadius(4.0f);
			trail->SetMinSpeed(4.0f);
			trail->SetMaxSpeed(24.0f);
			trail->SetOpacity(0.2f);
			trail->SetLifetime(10.0f);
			trail->FollowEntity(this);
		}
	}
}

void CGrenadeAR2::GrenadeAR2Think()
{
	SetNextThink(Now() + kThinkInterval);
	if (!m_bIsLive && Now() > m_fSpawnTime + kArmDelay)
		NetworkSet(m_bIsLive, true);

	// A grenade that goes off here still leaves its last danger sound: Detonate only marks it for removal.
	if (m_bIsLive && (GetAbsVelocity().Length() == 0.0f || GetGroundEntity() != nullptr))
		Detonate();

	// The radius is tested before it grows, so it ends above 300: from 100 in steps of 15 it
	// reaches 295, grows once more to 310 and stays there.
	if (m_fDangerRadius <= 300.0f)
		m_fDangerRadius += 15.0f;
	// The warning is placed where the grenade will be in half a second at its present velocity,
	// ignoring gravity. At 1000 units per second that is 500 units ahead.
	CSoundEnt::InsertSound(SOUND_DANGER, GetAbsOrigin() + GetAbsVelocity() * 0.5f, static_cast<int>(m_fDangerRadius),
						   0.2f, this, 1);
}

void CGrenadeAR2::GrenadeAR2Touch(CBaseEntity* other)
{
	// Spent and waiting for removal: a touch in the same frame must not arm it again.
	if (IsMarkedForDeletion() || !other->IsSolid() || (other->GetSolidFlags() & SOLIDF_NOT_SOLID))
		return;
	if (!m_bIsLive)
	{
		// Only another fighter arms it early: its own launcher and walls do not.
		if (!other->GetCombatCharacter() || other == GetThrower())
			return;
		NetworkSet(m_bIsLive, true);
	}
	Detonate();
}

void CGrenadeAR2::Detonate()
{
	if (!m_bIsLive)
		return;
	// Cleared before any effect or damage, so a second call, for example one caused by the blast
	// below, returns at the top. Turning damage off likewise keeps the grenade out of its own
	// explosion.
	NetworkSet(m_bIsLive, false);
	m_takedamage = DAMAGEABLE_NO;

	if (CBaseEntity* trail = m_hSmokeTrail.Get())
		UTIL_Remove(trail);
	m_hSmokeTrail = nullptr;

	const Vector origin = GetAbsOrigin();
	CPASFilter filter(origin);
	g_pTempEntsSystem->Explosion(filter, 0.0f, &origin, g_sModelIndexFireball, 2.0f, 15, 0,
								 static_cast<int>(m_DmgRadius), static_cast<int>(m_flDamage), nullptr, 'C');

	// The last direction of flight stands in for the surface normal: whatever lies within 60 units
	// ahead gets the mark.
	Vector direction = GetAbsVelocity();
	NormalizeVector(direction);
	TraceResult trace;
	UTIL_TraceLine(origin, origin + direction * 60.0f, kScorchMask, this, 0, &trace);
	// A fraction of 1 means nothing was hit. The world takes the large scorch only when no hitbox
	// is reported, other entities take the small one, and NPCs take none.
	if (trace.fraction != 1.0f)
	{
		CBaseEntity* hit = TraceHitEntity(trace);
		if (trace.DidHitWorld() && trace.hitbox == 0)
			UTIL_DecalTrace(&trace, "Scorch");
		else if (hit && !hit->IsNPC() && !trace.DidHitWorld())
			hit->DecalTrace(&trace, "SmallScorch");
	}

	UTIL_ScreenShake(origin, 25.0f, 150.0f, 1.0f, 750.0f, SHAKE_START);

	CBaseEntity* thrower = GetThrower();
	// The grenade is the inflictor and the thrower the attacker, so the harm is credited to
	// whoever fired it.
	CTakeDamageInfo info(this, thrower, m_flDamage, DMG_BLAST);
	RadiusDamage(info, origin, m_DmgRadius, 0, nullptr);

	UTIL_Remove(this);
}
