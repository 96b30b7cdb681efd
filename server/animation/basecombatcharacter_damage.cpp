// What happens to a fighting character when it is hurt and when it dies. Damage
// is taken by life state: the living keep the fractions of every hit so that
// many small hits add up, the dying ignore it, the dead lose whole points only.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/animation/basecombatcharacter.h"
#include "server/animation/basecombatweapon.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/ragdoll_magnet.h"
#include "server/entity/eventqueue.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_collision.h"
#include "server/physics/physics_hook.h"
#include "server/physics/physics_impact.h"
#include "server/physics/ragdoll_gibs.h"
#include "server/player/gamerules.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"
#include "server/weapons/physcannon_state.h"
#include "server/world/world.h"
#include "shared/animation/activities.h"
#include "shared/movement/movement_vars.h"
#include "shared/entity/entity_consts.h"

// The limit VPhysicsUpdate puts on stress divided by mass. At 5, with an impact scale of 1, a body
// of mass 100 is crushed once the stress on it passes 500.
ConVar phys_stressbodyweights("phys_stressbodyweights", "5.0");
ConVar phys_impactforcescale("phys_impactforcescale", "1.0");
ConVar phys_upimpactforcescale("phys_upimpactforcescale", "0.375");

namespace
{
constexpr int DMG_VEHICLE = 0x10;
constexpr int DMG_SHOCK = 0x100;
constexpr int DMG_REMOVENORAGDOLL = 0x400000;
// Damage the dead still count when a gib would follow.
constexpr int kGibbingDamage = 0x2E1;
// How long after a death the killer hears of it.
constexpr float kKilledNotifyDelay = 0.3f;
constexpr int SF_NPC_DROP_HEALTHKIT = 8;
constexpr int COLGROUP_NONE = 0;
constexpr int COLGROUP_INTERACTIVE_DEBRIS = 3;
// What the sequence choice answers for an activity the model lacks.
constexpr int ACTIVITY_NOT_AVAILABLE = -1;
// A physics attacker counts for this long after it last touched the object.
constexpr float kPhysicsAttackerWindow = 1.0f;

// Whether a console variable owned elsewhere exists and is switched off.
bool ConVarIsOff(const char* name)
{
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	// A variable that is not registered counts as not switched off, so gibs stay allowed without
	// it.
	return var && !var->GetBool();
}
}

int CBaseCombatCharacter::OnTakeDamage(const CTakeDamageInfo& info)
{
	if (m_takedamage == DAMAGEABLE_NO)
		return 0;
	// Sparks and smoke come before the life state is looked at, so a shock shows on the dead and
	// dying too, as long as they are damageable.
	if (info.GetDamageType() & DMG_SHOCK)
	{
		g_pEffectsInterface->Sparks(info.GetDamagePosition(), 2, 2, nullptr);
		int scale = enginerandom ? enginerandom->RandomInt(10, 15) : 10;
		UTIL_Smoke(info.GetDamagePosition(), static_cast<float>(scale), 10.0f);
	}
	switch (m_lifeState)
	{
	case LIFESTATE_ALIVE:
	{
		int result = OnTakeDamage_Alive(info);
		// Health is tested after the hit whatever the hit did to it. The order below matters:
		// OnKilled moves the character to the dying state before gibbing is tried, and
		// Event_Gibbed may then move it on to dead.
		if (m_iHealth <= 0)
		{
			if (IPhysicsObject* physics = VPhysicsGetObject())
				physics->EnableCollisions(false);
			OnKilled(info);
			// A true result from Event_Gibbed means gibs were made and the death is finished. When
			// it answers false, for instance because gibs are forbidden, Event_Dying still has to
			// run.
			if (ShouldGib(info) && Event_Gibbed(info))
				return 1;
			Event_Dying();
		}
		return result;
	}
	case LIFESTATE_DYING:
		return OnTakeDamage_Dying(info);
	default:
	{
		int result = OnTakeDamage_Dead(info);
		// A corpse worn down below 1 health can still burst, but just from the damage types in the
		// mask. The result is then 0, as the body has been dealt with.
		if (m_iHealth < 1 && (info.GetDamageType() & kGibbingDamage) && ShouldGib(info))
		{
			Event_Gibbed(info);
			return 0;
		}
		return result;
	}
	}
}

int CBaseCombatCharacter::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	Vector direction(0.0f, 0.0f, 0.0f);
	if (CBaseEntity* inflictor = info.GetInflictor())
	{
		// Points from the victim to the inflictor, not along the blow, which is why
		// GetDeathActivity flips the sign. The aim point is 10 units below the inflictor's center.
		// Without an inflictor the direction stays zero.
		direction = inflictor->WorldSpaceCenter() - Vector(0.0f, 0.0f, 10.0f) - WorldSpaceCenter();
		NormalizeVector(direction);
	}
	// Stored before the early return, so hits that do no harm still update it. GetDeathActivity
	// reads it when the character dies.
	SetLastAttackDirection(direction);

	if (m_takedamage == DAMAGEABLE_EVENTS_ONLY)
		return 1;

	float whole = std::trunc(info.GetDamage());
	// The fraction is kept for later hits. Three hits of 0.4 bring the store to 0.4, 0.8 and 1.2:
	// the first two return 0, and the third takes one point of health and leaves 0.2.
	m_flDamageAccumulator += info.GetDamage() - whole;
	if (m_flDamageAccumulator >= 1.0f)
	{
		m_flDamageAccumulator -= 1.0f;
		whole += 1.0f;
	}
	if (whole <= 0.0f)
		return 0;
	// The subtraction is done in 64 bits and held at the lowest int, so a huge hit on an already
	// negative health cannot wrap round to a positive one.
	SetHealth(static_cast<int>(std::max<int64_t>(INT32_MIN, int64_t(m_iHealth) - DamageAsInt(whole))));
	return 1;
}

int CBaseCombatCharacter::OnTakeDamage_Dead(const CTakeDamageInfo& info)
{
	// The cast drops the fraction, and nothing is carried over as it is for the living: a hit of
	// 0.9 on a corpse takes no health.
	if (m_takedamage != DAMAGEABLE_EVENTS_ONLY)
		SetHealth(m_iHealth - static_cast<int>(info.GetDamage()));
	return 1;
}

void CBaseCombatCharacter::OnKilled(const CTakeDamageInfo& info)
{
	// Set first, so that damage arriving while the death is handled goes to OnTakeDamage_Dying and
	// does not kill the character a second time.
	SetLifeState(LIFESTATE_DYING);
	Vector forceVector = CalcDeathForceVector(info);
	FindBestRagdollMagnet(this, &forceVector);

	if (CBaseCombatWeapon* weapon = GetActiveWeapon())
	{
		if (IPhysicsObject* physics = VPhysicsGetObject())
		{
			// Force times inverse mass gives a speed, so the weapon leaves with the velocity the
			// blow gives the body: a force of 3000 on a mass of 100 throws it at 30 units a
			// second.
			Vector velocity = forceVector * physics->GetInvMass();
			Weapon_Drop(weapon, nullptr, &velocity);
		}
		else
			Weapon_Drop(weapon);
	}
	if ((m_spawnflags & SF_NPC_DROP_HEALTHKIT))
		CBaseEntity::Create("item_healthvial", GetAbsOrigin(), GetAbsAngles());
	EmitSound("BaseCombatCharacter.StopWeaponSounds");

	// A body that should gib leaves here, before the dissolve, the KilledNPC event and the
	// ragdoll. OnTakeDamage makes the gibs after this method returns.
	if (ShouldGib(info))
		return;

	bool dissolved = false;
	// Dissolving replaces the ragdoll: the flag keeps BecomeRagdoll from running below. A body
	// that cannot become a ragdoll does not dissolve and goes on to the other branches.
	if ((info.GetDamageType() & DMG_DISSOLVE) && CanBecomeRagdoll())
	{
		int type = (info.GetDamageType() & DMG_SHOCK) ? 1 : 0;
		Dissolve(nullptr, g_engineGlobals->curtime, false, type);
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
			weapon->Dissolve(nullptr, g_engineGlobals->curtime, false, type);
		dissolved = true;
	}
	else if (IsSuperPhysGunActive())
	{
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
			weapon->Dissolve(nullptr, g_engineGlobals->curtime, false, 0);
	}

	if (CBaseEntity* attacker = info.GetAttacker())
		g_EventQueue.AddEventForEntity(attacker, "KilledNPC", kKilledNotifyDelay, this, this);

	if (!dissolved && !(info.GetDamageType() & DMG_REMOVENORAGDOLL))
		BecomeRagdoll(info, forceVector);
}

bool CBaseCombatCharacter::BecomeRagdoll(const CTakeDamageInfo& info, const Vector& forceVector)
{
	// Without game rules the game counts as single player, so the vehicle case still applies.
	bool singlePlayer = !g_gameRules || !g_gameRules->IsMultiplayer();
	if ((info.GetDamageType() & DMG_VEHICLE) && singlePlayer)
	{
		// Works on a copy, since the caller's damage info is const and the force and position are
		// changed for the ragdoll.
		CTakeDamageInfo hit = info;
		hit.SetDamageForce(forceVector);
		// A body run over low down still flies off from above the wheels.
		Vector position = hit.GetDamagePosition();
		// The floor is 24 units above the bottom of the box. With the origin at height 100 and a
		// box starting at 0, a hit at 110 is raised to 124, while one at 130 stays where it is.
		float floor = CollisionProp()->OBBMins().z + GetAbsOrigin().z + 24.0f;
		if (position.z < floor)
		{
			position.z = floor;
			hit.SetDamagePosition(position);
		}
		CreateServerRagdoll(this, m_nForceBone, hit, COLGROUP_INTERACTIVE_DEBRIS, true);
		ScheduleRemove();
		return true;
	}
	// With the charged gravity gun on, a killed NPC is removed at once. The one class named below
	// leaves a server ragdoll behind, the others leave nothing.
	if (IsSuperPhysGunActive() && !IsPlayer())
	{
		if (ClassMatches("npc_combine_s"))
			CreateServerRagdoll(this, m_nForceBone, info, COLGROUP_INTERACTIVE_DEBRIS, true);
		ScheduleRemove();
		return true;
	}
	return BecomeRagdollOnClient(forceVector);
}

// Uses the force the damage carries if there is one, and otherwise works one out from the damage
// and the place of its source. With no force and no source the result is zero.
Vector CBaseCombatCharacter::CalcDeathForceVector(const CTakeDamageInfo& info)
{
	const Vector& force = info.GetDamageForce();
	bool blast = (info.GetDamageType() & DMG_BLAST) != 0;
	// The flag for no physics force lets a zero force through as it is, so nothing is made up for
	// it below.
	if (force != vec3_origin || (info.GetDamageType() & DMG_NO_PHYSICS_FORCE))
	{
		if (!blast)
			return force;
		float factor = enginerandom ? enginerandom->RandomFloat(0.85f, 1.15f) : 1.0f;
		// Sideways force varies by up to 15 percent either way, but an upward part gets the full
		// 1.15, so blasts lift bodies evenly. A downward part takes the same random factor as the
		// sides.
		return Vector(force.x * factor, force.y * factor, force.z * (force.z > 0.0f ? 1.15f : factor));
	}

	CBaseEntity* source = info.GetInflictor();
	if (!source)
		source = info.GetAttacker();
	if (!source)
		return vec3_origin;

	float push = info.GetDamage() * 300.0f;
	Vector direction;
	if (blast)
	{
		// Aiming at the top of the box gives the blast an upward lean. For 10 damage from 100
		// units west and a box 32 high, the force is about 3929 sideways and 1257 up.
		direction = GetAbsOrigin() + Vector(0.0f, 0.0f, CollisionProp()->OBBMaxs().z) - source->GetAbsOrigin();
		NormalizeVector(direction);
		direction *= 1.375f;
	}
	else if (source == this)
	{
		direction = Vector(0.0f, 0.0f, 0.0f);
		if (enginerandom)
		{
			direction.x = enginerandom->RandomFloat(-1.0f, 1.0f);
			direction.y = enginerandom->RandomFloat(-1.0f, 1.0f);
		}
		// The damage does not matter for a character that kills itself. The direction is flat and
		// not normalized, so the force can reach about 2828 when both parts are at their ends.
		push = enginerandom ? enginerandom->RandomFloat(1000.0f, 2000.0f) : 1000.0f;
	}
	else if (source->GetMoveType() == MOVETYPE_VPHYSICS)
	{
		IPhysicsObject* physics = VPhysicsGetObject();
		if (!physics)
			physics = source->VPhysicsGetObject();
		direction = vec3_origin;
		push = 0.0f;
		if (physics)
		{
			// The velocity is left unnormalized and multiplied by the mass, so this branch returns
			// a momentum and ignores the damage. The character's own physics object is asked
			// first, the source's second; with neither, the push is zero.
			physics->GetVelocity(&direction, nullptr);
			push = physics->GetMass();
		}
	}
	else
	{
		direction = GetAbsOrigin() - source->GetAbsOrigin();
		NormalizeVector(direction);
	}
	return direction * push;
}

// --- gibs and corpses ----------------------------------------------------------------------------------

bool CBaseCombatCharacter::Event_Gibbed(const CTakeDamageInfo& info)
{
	// Each console variable counts just for bodies of its own kind: switching off human gibs
	// leaves a headcrab free to burst.
	bool forbidden = (HasHumanGibs() && ConVarIsOff("violence_hgibs")) ||
					 (HasAlienGibs() && ConVarIsOff("violence_agibs"));
	// These three steps come before the choice between gibs and a corpse, so either way the body
	// is dead, takes no more damage and no longer blocks.
	m_takedamage = DAMAGEABLE_NO;
	AddSolidFlags(SOLIDF_NOT_SOLID);
	SetLifeState(LIFESTATE_DEAD);
	if (forbidden)
	{
		// Without gibs the body stays visible as a still corpse, and false tells OnTakeDamage to
		// go on with Event_Dying.
		BecomeCorpseStill();
		return false;
	}
	AddEffects(EFFECTF_NODRAW);
	return CorpseGib(info);
}

bool CBaseCombatCharacter::CorpseGib(const CTakeDamageInfo&)
{
	EmitSound("BaseCombatCharacter.CorpseGib");
	if (HasHumanGibs())
	{
		SpawnHeadGib(this);
		ThrowRandomGibs(this, 4, GIB_HUMAN);
		return true;
	}
	if (HasAlienGibs())
	{
		ThrowRandomGibs(this, 4, GIB_ALIEN);
		return true;
	}
	// Classes in neither list make no gibs, though the sound has already played by then.
	return false;
}

bool CBaseCombatCharacter::HasHumanGibs()
{
	switch (Classify())
	{
	case CLASS_PLAYER:
	case CLASS_CITIZEN_PASSIVE:
	case CLASS_CITIZEN_REBEL:
	case CLASS_COMBINE:
	case CLASS_CONSCRIPT:
	case CLASS_METROPOLICE:
		return true;
	default:
		return false;
	}
}

bool CBaseCombatCharacter::HasAlienGibs()
{
	switch (Classify())
	{
	case CLASS_BARNACLE:
	case CLASS_HEADCRAB:
	case CLASS_STALKER:
	case CLASS_SKARNETH:
	case CLASS_ZOMBIE:
		return true;
	default:
		return false;
	}
}

void CBaseCombatCharacter::BecomeCorpseStill()
{
	SetPlaybackRate(0.0f);
	SetAbsVelocity(vec3_origin);
	SetMoveType(MOVETYPE_NONE);
	SetLocalAngularVelocity(QAngle(0.0f, 0.0f, 0.0f));
	NetworkSet(m_flAnimTime, g_engineGlobals->curtime);
	AddEffects(EFFECTF_NOINTERP);
	// The corpse lies for 10 seconds before the fade itself begins.
	SUB_StartFadeOut(10.0f, true);
}

// --- the death activity ------------------------------------------------------------------------------

int CBaseCombatCharacter::GetDeathActivity()
{
	if (IsPlayer())
	{
		static const int kPlayerDeaths[] = {ACT_DIESIMPLE,	  ACT_DIEBACKWARD,	 ACT_DIEFORWARD,	ACT_DIEVIOLENT,
											ACT_DIE_HEADSHOT, ACT_DIE_CHESTSHOT, ACT_DIE_GUTSHOT, ACT_DIE_BACKSHOT};
		// Both ends of the range are included, so 7 must stay the last index of the table above.
		int pick = enginerandom ? enginerandom->RandomInt(0, 7) : 0;
		return kPlayerDeaths[pick];
	}

	Vector forward;
	AnglesToForward(GetLocalAngles(), forward);
	// The stored direction points at the attacker, so the sign is flipped: a hit from straight
	// ahead gives -1 and one from behind gives 1. The 0.3 limits leave out hits within about 17
	// degrees of straight sideways, which take the fallback.
	float facing = -DotProduct(GetLastAttackDirection(), forward);
	auto byDirection = [facing](int otherwise) {
		if (facing > 0.3f)
			return static_cast<int>(ACT_DIEFORWARD);
		if (facing <= -0.3f)
			return static_cast<int>(ACT_DIEBACKWARD);
		return otherwise;
	};

	int activity;
	bool byHitGroup = true;
	if (m_LastHitGroup == HITZONE_HEAD)
		activity = ACT_DIE_HEADSHOT;
	else if (m_LastHitGroup == HITZONE_STOMACH)
		activity = ACT_DIE_GUTSHOT;
	else
	{
		activity = byDirection(ACT_DIESIMPLE);
		byHitGroup = false;
	}

	// A head or stomach death the model lacks falls back to the direction. From the side that
	// gives the same activity again, which the next test turns into the simple death. A missing
	// directional death becomes the simple one at once.
	if (SelectWeightedSequence(activity) == ACTIVITY_NOT_AVAILABLE)
		activity = byHitGroup ? byDirection(activity) : ACT_DIESIMPLE;

	if (SelectWeightedSequence(activity) != ACTIVITY_NOT_AVAILABLE)
	{
		if (activity != ACT_DIEFORWARD && activity != ACT_DIEBACKWARD)
			return activity;
		// Falling needs room: a wall within reach turns it into a simple death.
		Vector start = WorldSpaceCenter();
		// Sweeps a box 32 units wide for 64 units to the side the body would fall to, so a wall on
		// the other side does not matter.
		Vector end = start + forward * (activity == ACT_DIEFORWARD ? 64.0f : -64.0f);
		TraceResult trace;
		UTIL_TraceHull(start, end, Vector(-16.0f, -16.0f, -18.0f), Vector(16.0f, 16.0f, 18.0f), HITS_SOLID, this,
					   COLGROUP_NONE, &trace);
		return trace.fraction != 1.0f ? static_cast<int>(ACT_DIESIMPLE) : activity;
	}
	// The simple death is returned even when the model lacks it, with a message naming the model,
	// so callers get an activity and not an error value.
	if (SelectWeightedSequence(ACT_DIESIMPLE) == ACTIVITY_NOT_AVAILABLE)
		Msg("ERROR! %s missing ACT_DIESIMPLE\n", GetModelName() ? STRING(GetModelName()) : "");
	return ACT_DIESIMPLE;
}

// --- physics damage ----------------------------------------------------------------------------------

const physdamagetable_t& CBaseCombatCharacter::GetPhysicsImpactDamageTable() { return gDefaultNPCImpactDamageTable; }

void CBaseCombatCharacter::VPhysicsShadowCollision(int index, gamevcollisionevent_t* event)
{
	// The event holds two bodies at 0 and 1, and index is this character's place in it, so the
	// other is always 1 minus index.
	int other = 1 - index;
	CBaseEntity* hitter = event->pEntities[other];
	IPhysicsObject* hitterPhysics = event->pObjects[other];
	// Without the ground test, the object a character stands on could hurt it through their
	// constant contact.
	if (!hitter || hitter->m_lifeState == LIFESTATE_DYING || hitter->GetMoveType() != MOVETYPE_VPHYSICS ||
		!hitterPhysics || !hitterPhysics->IsMoveable() || hitter == GetGroundEntity())
		return;

	// What the character threw itself does not hurt it.
	float window = IsSuperPhysGunActive() ? kPhysicsAttackerWindow : 0.0f;
	// The window is one second while the charged gravity gun is on and zero otherwise. It is apart
	// from the one below, which decides who gets the blame.
	CBasePlayer* thrower = hitter->HasPhysicsAttacker(window);
	if (thrower && thrower == static_cast<CBaseEntity*>(this))
		return;

	const physdamagetable_t& table =
		IsPlayer() ? gDefaultPlayerImpactDamageTable : GetPhysicsImpactDamageTable();
	int damageType = 0;
	float damage = PhysImpactDamage(index, event, table, m_impactEnergyScale, false, damageType);
	if (damage <= 0.0f)
		return;

	IPhysicsObject* physics = event->pObjects[index];
	// Mass times the velocity after the collision is the momentum the character was left with.
	// Without a physics object the force is zero, but the damage still counts.
	Vector force = event->postVelocity[index] * (physics ? physics->GetMass() : 0.0f) * phys_impactforcescale.GetFloat();
	// A driven vehicle throws what it hits upward as well as away.
	IServerVehicle* vehicle = hitter->GetServerVehicle();
	if (vehicle && vehicle->GetPassenger(VEHICLE_ROLE_DRIVER))
	{
		damageType |= DMG_VEHICLE;
		// The length is taken before the upward part is added. At the default 0.375, a level force
		// of 1000 gains 375 upward.
		force.z += force.Length() * phys_upimpactforcescale.GetFloat();
	}

	CBaseEntity* attacker = hitter;
	// A player who handled the object within the last second is blamed for the hit, while the
	// object stays the inflictor.
	if (CBasePlayer* physicsAttacker = hitter->HasPhysicsAttacker(kPhysicsAttackerWindow))
		attacker = physicsAttacker;
	Vector position;
	event->GetContactPoint(position);
	NetworkSet(m_nForceBone, 0);
	// Damage from a physics callback goes through the collision queue and not straight to
	// TakeDamage, because changing or removing bodies in the middle of the simulation is not
	// allowed.
	PhysCallbackDamage(this, CTakeDamageInfo(hitter, attacker, force, position, damage, damageType), *event, index);
}

void CBaseCombatCharacter::VPhysicsUpdate(IPhysicsObject* physics)
{
	contactstress_t stress;
	PhysContactStress(physics, this, &stress);
	float mass = physics->GetMass();
	// The mass test stands before the division, so a body without mass cannot divide by zero.
	// Bodies stuck inside something are left out, since their stress comes from the overlap and
	// not from a load.
	if (stress.hasNonStaticStress && mass > 0.0f &&
		m_impactEnergyScale * stress.receivedStress / mass > phys_stressbodyweights.GetFloat() &&
		!(physics->GetGameFlags() & PHYSF_PENETRATING))
	{
		CBaseEntity* world = GetWorldEntity();
		Vector force(0.0f, 0.0f, -sv_gravity.GetFloat() * g_engineGlobals->frametime * stress.receivedStress);
		TakeDamage(CTakeDamageInfo(world, world, force, GetAbsOrigin(), 200.0f, DMG_CRUSH));
	}
	// Runs after the crush damage and whether or not there was any, so the base class gets each
	// update.
	BaseClass::VPhysicsUpdate(physics);
}
