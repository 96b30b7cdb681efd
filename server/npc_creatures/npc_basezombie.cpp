// The zombie's body: spawning, the hits it takes and what they do (head shots,
// buckshot, burning, losing its legs, being chopped or squashed), its headcrab
// leaving alive or as a ragdoll, its claws, its moan and the search for an
// object to swat at its enemy.
#include "server/npc_creatures/npc_basezombie.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "platform/engine/spatial_partition.h"
#include "server/ai/ai_memory.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_localnavigator.h"
#include "server/ai_navigation/ai_motor.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_trace.h"
#include "server/entry/util_world.h"
#include "server/npc_creatures/npc_headcrab.h"
#include "server/physics/physics_hook.h"
#include "server/physics/props.h"
#include "server/physics/ragdoll_gibs.h"
#include "server/player/kr2_classes.h"
#include "server/player/player.h"
#include "shared/animation/activities.h"
#include "shared/entity/entity_consts.h"
#include "shared/animation/studio_queries.h"
#include "shared/entry/gamesystem.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/physics/contents.h"
#include "shared/sound/soundenvelope.h"

// Both slash damages default to 0, so the claws do no damage until a configuration sets them.
// HandleAnimEvent reads them at each swing, which lets a change take effect at once.
ConVar sk_zombie_dmg_one_slash("sk_zombie_dmg_one_slash", "0");
ConVar sk_zombie_dmg_both_slash("sk_zombie_dmg_both_slash", "0");
// The base pair bounds the pitch drawn when a zombie's moan patch is created. The change pair is
// added to that pitch to bound the shift made at each moan.
ConVar zombie_basemin("zombie_basemin", "100");
ConVar zombie_basemax("zombie_basemax", "100");
ConVar zombie_changemin("zombie_changemin", "0");
ConVar zombie_changemax("zombie_changemax", "0");
// Larger values make the sounds rarer: both frequencies multiply the bound of a random draw in
// which just the result 1 lets the sound play.
ConVar zombie_stepfreq("zombie_stepfreq", "4");
ConVar zombie_moanfreq("zombie_moanfreq", "1");
ConVar zombie_decaymin("zombie_decaymin", "0.1");
ConVar zombie_decaymax("zombie_decaymax", "0.4");
ConVar zombie_ambushdist("zombie_ambushdist", "16000");

namespace
{
constexpr unsigned int kMeleeMask = 0x0202400B;
constexpr unsigned int kVehicleCheckMask = 0x4600400B;
constexpr int kDamageBuckshotFlag = 0x20000000;
constexpr int kDamageSniper = 0x40000000;
constexpr int kDamageDirectFire = 0x10000000;
constexpr int kFlagGodMode = 0x4000;
constexpr int kFlagsNoRagdoll = 0x20000000;
constexpr int kChannelStatic = 6;
constexpr int kHeldByPlayer = 0x4;
// The spray's flags: blood drops and a cloud.
constexpr int kBloodSprayFlags = 5;

// Process-wide, as the counts of a single game should be.
int32_t g_zombieLiveCount = 0;
// Shared by all zombies. OnStateChange keeps it up to date, and the moan and footstep tests read
// it so that a crowd does not sound all at once.
int32_t g_zombieAngryCount = 0;

// Resets the fighting count before the level's entities are made.
class CAngryZombieCounter : public CAutoGameSystem
{
public:
	// Without this, zombies that were still fighting when the last level ended would go on
	// thinning out the sounds of the next one.
	void LevelInitPreEntity() override { g_zombieAngryCount = 0; }
};
// The object has to exist for the reset to happen, because a CAutoGameSystem registers itself when
// it is constructed.
CAngryZombieCounter g_angryZombieCounter;

// A random integer from 1 to the bound; a bound below 1 (no zombies fighting, or a factor of 0) is taken as 1.
int RandomUpTo(int bound) { return EngineRandomInt(1, std::max(bound, 1)); }

Vector RandomBloodDirection()
{
	const float x = EngineRandomFloat(-1.0f, 1.0f);
	const float y = EngineRandomFloat(-1.0f, 1.0f);
	// With z at 0 the spray leaves sideways. DieChopped adds a separate upward one.
	Vector direction(x, y, 0.0f);
	NormalizeVector(direction);
	return direction;
}
} // namespace

int32_t ZombieLiveCount() { return g_zombieLiveCount; }
int32_t ZombieAngryCount() { return g_zombieAngryCount; }
void SetZombieAngryCount(int32_t count) { g_zombieAngryCount = count; }

// One envelope for all zombies: the volume rises to 1 within 0.1 seconds and then falls to 0. The
// fall times written here last until the first MoanSound, which overwrites them with the decay
// variables.
EnvelopePoint CNPC_BaseZombie::s_moanEnvelope[2] = {{1.0f, 1.0f, 0.1f, 0.1f}, {0.0f, 0.0f, 0.2f, 0.3f}};

DATA_BEGIN(CNPC_BaseZombie)
DATA_CUSTOM_FIELD(m_pMoanSound, GetSoundSaveRestoreOps())
DATA_FIELD(m_fIsTorso, FIELD_BOOLEAN)
DATA_FIELD(m_fIsHeadless, FIELD_BOOLEAN)
DATA_FIELD(m_flNextFlinch, FIELD_TIME)
DATA_FIELD(m_bHeadShot, FIELD_BOOLEAN)
DATA_FIELD(m_flBurnDamage, FIELD_FLOAT)
DATA_FIELD(m_flBurnDamageResetTime, FIELD_TIME)
DATA_FIELD(m_hPhysicsEnt, FIELD_EHANDLE)
DATA_FIELD(m_flNextMoanSound, FIELD_TIME)
DATA_FIELD(m_flNextSwat, FIELD_TIME)
DATA_FIELD(m_flNextSwatScan, FIELD_TIME)
DATA_FIELD(m_crabHealth, FIELD_FLOAT)
DATA_FIELD(m_flMoanPitch, FIELD_FLOAT)
DATA_FIELD(m_iMoanSound, FIELD_INTEGER)
DATA_FIELD(m_hObstructor, FIELD_EHANDLE)
DATA_END()

int CNPC_BaseZombie::Classify() { return CLASS_ZOMBIE; }

CNPC_BaseZombie::CNPC_BaseZombie()
{
	// The number of zombies alive before this one picks its moan: with three alive it takes 3 and
	// the count becomes 4. Numbers can repeat once zombies have been removed. The destructor must
	// keep its matching decrement.
	m_iMoanSound = g_zombieLiveCount++;
}

CNPC_BaseZombie::~CNPC_BaseZombie() { --g_zombieLiveCount; }

IterationReply CNPC_BaseZombie::CZombieSwatEntitiesEnum::EnumElement(IHandleEntity* handle)
{
	CBaseEntity* entity = UTIL_EntityFromHandle(handle);
	IPhysicsObject* object = entity ? entity->VPhysicsGetObject() : nullptr;
	// An object must be light enough, movable and not frozen. Entities without a physics object
	// drop out here too, which the swat needs because it throws by setting the object's velocity.
	if (!object || object->GetMass() > m_maxMass || !object->IsMoveable() || !object->IsMotionEnabled())
		return ITERATION_CONTINUE;
	// Held by the player, or a shadow the game steers (creatures, players, doors): not free to fly.
	if ((object->GetGameFlags() & kHeldByPlayer) || object->GetShadowPosition(nullptr, nullptr))
		return ITERATION_CONTINUE;
	// The base enumerator applies its own test and adds the entity to the list. The checks above
	// just narrow what reaches it.
	return CFlaggedEntitiesEnum::EnumElement(handle);
}

// --- spawning -------------------------------------------------------------------------------------------------

void CNPC_BaseZombie::Precache()
{
	for (const char* sound : {"E3_Phystown.Slicer", "NPC_BaseZombie.PoundDoor", "NPC_BaseZombie.Swat"})
		PrecacheScriptSound(sound);
	// ReleaseHeadcrab can create this entity in the middle of a fight, so its resources are loaded
	// along with the zombie's.
	UTIL_PrecacheOther(GetHeadcrabClassname());
	BaseClass::Precache();
}

void CNPC_BaseZombie::Spawn()
{
	SetSolid(SHAPE_BBOX);
	SetMoveType(MOVETYPE_STEP);
	m_NPCState = NPC_STATE_NONE;
	CapabilitiesAdd(0x1 | bits_CAP_INNATE_MELEE_ATTACK1 | bits_CAP_SQUAD);
	// Both timers start at the present, so a fresh zombie may look for something to swat straight
	// away.
	m_flNextSwat = Now();
	m_flNextSwatScan = Now();
	m_pMoanSound = nullptr;
	// Pushes the first moan out of reach. The get-up animation event is what brings the time back
	// to the present.
	m_flNextMoanSound = Now() + 9999.0f;
	// The model and hull come before InitializeNPC so that the common set-up finds the zombie with
	// its proper size.
	SetZombieModel();
	InitializeNPC();
	if (GetEnemies())
		GetEnemies()->SetFreeKnowledgeDuration(6.0f);
}

// Applies m_fIsTorso and m_fIsHeadless to the model, the hull and the body group. Both flags must
// be set before the call, as this function reads them and does not change them.
void CNPC_BaseZombie::SetModelAndHull(const char* wholeModel, const char* torsoModel)
{
	// Remembered to tell at the end whether the collision hull really changed.
	const int oldHull = GetHullType();
	if (m_fIsTorso)
	{
		SetModel(torsoModel);
		SetHullType(HULL_TINY);
	}
	else
	{
		SetModel(wholeModel);
		SetHullType(HULL_HUMAN);
	}
	// In body group 1, value 1 shows the headcrab and 0 the bare head. It is set after SetModel
	// because body groups belong to the model.
	SetBodygroup(1, m_fIsHeadless ? 0 : 1);
	SetHullSizeNormal(true);
	SetDefaultEyeOffset();
	SetActivity(ACT_IDLE);
	// An existing physics hull still has the old size after the switch between whole and torso, so
	// it is rebuilt. If the hull type is unchanged, or no physics object exists yet, there is
	// nothing to replace.
	if (oldHull != GetHullType() && VPhysicsGetObject())
	{
		VPhysicsDestroyObject();
		SetupVPhysicsHull();
	}
}

// --- damage ---------------------------------------------------------------------------------------------------

void CNPC_BaseZombie::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// The incoming damage is constant, so the buckshot scaling is done on a copy.
	CTakeDamageInfo copy = info;
	// The mark outlives this call: OnTakeDamage_Alive uses it to decide on bullet scaling and on
	// the fate of the headcrab, and clears it before it returns.
	if (trace && trace->hitgroup == HITZONE_HEAD)
		m_bHeadShot = true;
	// Buckshot is weakened here and made up for at the head from close by. Where both factors
	// apply, 8 points become 5 here and 15 with the triple multiplier.
	if (copy.GetDamageType() & kDamageBuckshotFlag)
		copy.ScaleDamage(0.625f);
	BaseClass::TraceAttack(copy, direction, trace);
}

float CNPC_BaseZombie::GetHitgroupDamageMultiplier(int hitGroup, const CTakeDamageInfo& info)
{
	if (hitGroup != HITZONE_HEAD)
		return BaseClass::GetHitgroupDamageMultiplier(hitGroup, info);
	if (!(info.GetDamageType() & kDamageBuckshotFlag))
		return 2.0f;
	CBaseEntity* attacker = static_cast<CBaseEntity*>(info.GetAttacker());
	// Compares squares to avoid a root: the triple multiplier holds up to 96 units from the
	// attacker. Beyond that, or without an attacker, buckshot gets the base class's head
	// multiplier.
	if (attacker && (attacker->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() <= 96.0f * 96.0f)
		return 3.0f;
	return BaseClass::GetHitgroupDamageMultiplier(hitGroup, info);
}

Vector CNPC_BaseZombie::HeadTarget(const Vector&)
{
	Vector origin;
	QAngle angles;
	// Attachment numbers start at 1, so 0 or less means the model has none by that name, and the
	// eye position stands in for it.
	const int attachment = LookupAttachment("headcrab");
	if (attachment > 0 && GetAttachment(attachment, origin, angles))
		return origin;
	return EyePosition();
}

// Chopping takes a dead zombie, a single blow of more than half the maximum health, and damage
// that is both slashing and crushing. With a maximum of 50, a blow of 30 gives 0.6 and passes,
// while 25 gives exactly 0.5 and does not.
bool CNPC_BaseZombie::IsChopped(const CTakeDamageInfo& info)
{
	if (GetHealth() > 0 || GetMaxHealth() <= 0)
		return false;
	const float ratio = std::min(info.GetDamage() / GetMaxHealth(), 1.0f);
	const int type = info.GetDamageType();
	return ratio > 0.5f && (type & DMG_SLASH) && (type & DMG_CRUSH);
}

// Health is not asked about, so a living zombie can lose its legs as well. Unlike chopping, a
// blast of exactly half the maximum health is enough.
bool CNPC_BaseZombie::ShouldBecomeTorso(const CTakeDamageInfo& info, float ratio)
{
	return !m_fIsTorso && (info.GetDamageType() & DMG_BLAST) && ratio >= 0.5f;
}

// Expects the damage to have been taken off already, since it asks for the health that is left.
// The order of the tests matters: bullets are judged before blasts, and a zombie still alive keeps
// its crab.
HeadcrabRelease_t CNPC_BaseZombie::ShouldReleaseHeadcrab(const CTakeDamageInfo& info, float ratio)
{
	if (GetHealth() > 0)
		return RELEASE_NO;
	const int type = info.GetDamageType();
	if (type & DMG_BULLET)
	{
		// A death by a bullet to the body leaves the crab unhurt, so it gets away alive. A head
		// shot above a quarter of the maximum health kills the crab too. A weaker one goes on to
		// the tests below.
		if (!m_bHeadShot)
			return RELEASE_IMMEDIATE;
		if (ratio > 0.25f)
			return RELEASE_RAGDOLL;
	}
	if (type & DMG_BLAST)
		return RELEASE_RAGDOLL;
	if (m_fIsTorso && IsChopped(info))
		return RELEASE_RAGDOLL_SLICED_OFF;
	return RELEASE_NO;
}

// Scales the damage, lets the base class apply it and then picks the visible result: chopped, crab
// released or legs lost. The order counts, because the later choices look at the health that
// remains and at the head shot mark. Each way out clears that mark, so one hit cannot colour the
// next.
int CNPC_BaseZombie::OnTakeDamage_Alive(const CTakeDamageInfo& rawInfo)
{
	CTakeDamageInfo info = rawInfo;
	const int type = info.GetDamageType();
	if (type & DMG_BURN)
	{
		// Once the zombie burns, burning damage counts just when it is marked as direct fire.
		// Other heat does nothing more to it, and the head shot mark is still cleared on the way
		// out.
		if (IsOnFire() && !(type & kDamageDirectFire))
		{
			m_bHeadShot = false;
			return 0;
		}
		DarkenRenderColor(5, 50);
	}
	// Plain bullets do half damage away from the head. Buckshot and sniper hits are left as they
	// are, so a body hit of 10 becomes 5 for a plain bullet and stays 10 for a sniper's.
	if (!m_bHeadShot && (type & DMG_BULLET) && !(type & (kDamageBuckshotFlag | kDamageSniper)))
		info.ScaleDamage(0.5f);

	if (!IsOnFire() && (type & DMG_BURN))
	{
		// Small burns add up until they reach a tenth of the maximum health. With a maximum of 50,
		// two burns of 3 make 6, which passes 5 and sets the zombie on fire.
		m_flBurnDamage += info.GetDamage();
		m_flBurnDamageResetTime = Now() + 5.0f;
		if (m_flBurnDamage >= GetMaxHealth() * 0.1f)
			Ignite(100.0f);
	}

	// From here on GetHealth gives the health after this hit, which the tests for chopping,
	// squashing and releasing the crab rely on.
	const int result = BaseClass::OnTakeDamage_Alive(info);
	// The share of the maximum health this hit took, after all scaling and capped at 1. A maximum
	// of 0 counts as a full hit and avoids the division.
	const float ratio = GetMaxHealth() > 0 ? std::min(info.GetDamage() / GetMaxHealth(), 1.0f) : 1.0f;

	// A torso has no legs left to part from, so it skips both ways of coming apart. If it is
	// chopped, ShouldReleaseHeadcrab answers with the sliced-off crab instead.
	if (!m_fIsTorso)
	{
		if (IsChopped(info))
		{
			EmitSound("E3_Phystown.Slicer");
			DieChopped(info);
			m_bHeadShot = false;
			return result;
		}
		if (IsSquashed(info))
		{
			DieChopped(info);
			m_bHeadShot = false;
			return result;
		}
	}

	switch (ShouldReleaseHeadcrab(info, ratio))
	{
	case RELEASE_IMMEDIATE:
		// The live crab starts without speed, and the body drops as a ragdoll within the same
		// call.
		ReleaseHeadcrab(EyePosition(), Vector(0, 0, 0), true, true, false);
		break;
	case RELEASE_SCHEDULED:
		SetCondition(COND_ZOMBIE_RELEASECRAB);
		break;
	case RELEASE_VAPORIZE:
		m_fIsHeadless = true;
		SetZombieModel();
		break;
	case RELEASE_RAGDOLL:
		// The dead crab takes a quarter of the blow's force. The body is not turned into a ragdoll
		// by this call.
		ReleaseHeadcrab(EyePosition(), info.GetDamageForce() * 0.25f, true, false, true);
		break;
	case RELEASE_RAGDOLL_SLICED_OFF:
		EmitSound("E3_Phystown.Slicer");
		// The added 2000 upwards makes the sliced-off crab jump clear, while the blow itself
		// counts for a tenth.
		ReleaseHeadcrab(EyePosition(), info.GetDamageForce() * 0.1f + Vector(0, 0, 2000), true, false, true);
		break;
	default:
		break;
	}

	if (ShouldBecomeTorso(info, ratio))
	{
		if (CanBecomeTorso())
		{
			BecomeTorso(Vector(0, 0, 0), info.GetDamageForce() * 0.5f);
			if ((info.GetDamageType() & DMG_BLAST) && EngineRandomInt(0, 1) == 0)
				Ignite(5.0f + EngineRandomFloat(0.0f, 5.0f));
			// BecomeTorso fills the health up again, so a hit worth the whole maximum has to kill
			// the torso explicitly. Otherwise it would crawl away from a blast that should have
			// finished it.
			if (ratio >= 1.0f)
			{
				SetHealth(0);
				BecomeRagdollOnClient(info.GetDamageForce());
			}
		}
		else if (EngineRandomInt(1, 3) == 1)
		{
			DieChopped(info);
		}
	}
	m_bHeadShot = false;
	return result;
}

bool CNPC_BaseZombie::BecomeRagdoll(const CTakeDamageInfo& info, const Vector& forceVector)
{
	// DieChopped has already made separate legs and torso for a whole zombie, so a full ragdoll on
	// top would show the body twice. Other deaths, and those of a torso, go to the base class.
	if (m_fIsTorso || !(IsChopped(info) || IsSquashed(info)))
		return BaseClass::BecomeRagdoll(info, forceVector);
	if (!(GetFlags() & kFlagsNoRagdoll))
	{
		AddEffects(EFFECTF_NODRAW);
		AddSolidFlags(SOLIDF_NOT_SOLID);
		// Hidden and without collision, the entity stays a tenth of a second longer before it is
		// removed.
		SetThink(&CBaseEntity::SUB_Remove, Now() + 0.1f);
	}
	return true;
}

void CNPC_BaseZombie::Ignite(float lifetime, bool npcOnly, float size, bool calledByLevelDesigner)
{
	BaseClass::Ignite(lifetime, npcOnly, size, calledByLevelDesigner);
	// A burning zombie has little health left to lose.
	if (5.0f * (10.0f + EngineRandomFloat(-2.0f, 2.0f)) <= GetHealth())
		SetHealth(static_cast<int>(5.0f * (10.0f + EngineRandomFloat(-2.0f, 2.0f))));
	// The activity is swapped directly so that the fire shows in the current movement at once,
	// without waiting for the next choice of activity.
	const int activity = GetActivity();
	if (activity == ACT_WALK)
		SetActivity(ACT_WALK_ON_FIRE);
	else if (activity == ACT_RUN)
		SetActivity(ACT_RUN_ON_FIRE);
	else if (activity == ACT_IDLE)
		SetActivity(ACT_IDLE_ON_FIRE);
}

int CNPC_BaseZombie::NPC_TranslateActivity(int activity)
{
	// A walk asked for during a combat patrol is played as a run.
	if (activity == ACT_WALK && IsCurSchedule(SCHED_COMBAT_PATROL))
		activity = ACT_RUN;
	if (IsOnFire())
	{
		if (activity == ACT_IDLE)
			activity = ACT_IDLE_ON_FIRE;
		else if (activity == ACT_WALK || activity == ACT_RUN_ON_FIRE)
			activity = ACT_WALK_ON_FIRE;
	}
	return BaseClass::NPC_TranslateActivity(activity);
}

// --- losing legs, being chopped -------------------------------------------------------------------------------

void CNPC_BaseZombie::BecomeTorso(const Vector& torsoForce, const Vector& legsForce)
{
	if (m_fIsTorso)
	{
		DevMsg("*** Zombie is already a torso!\n");
		return;
	}
	// Restarts the fire with 30 seconds to burn. Done first, because Ignite can change the health,
	// which is set anew below.
	if (IsOnFire())
	{
		Extinguish();
		Ignite(30.0f);
	}
	if (!m_fIsHeadless)
	{
		// The torso gets half the maximum and is filled up to it: a zombie with a maximum of 50
		// goes on with 25 of 25, whatever the blast had left it.
		m_iMaxHealth = m_iMaxHealth / 2;
		SetHealth(m_iMaxHealth);
		CapabilitiesRemove(0xC00);
		// The old schedule and path were made for a standing zombie. They are dropped before the
		// fall is started, and the object it meant to swat is forgotten with them.
		ClearSchedule();
		GetNavigator()->ClearGoal();
		m_hPhysicsEnt = nullptr;
		SetSchedule(SCHED_FALL_TO_GROUND);
		// Must be set before SetZombieModel below, since SetModelAndHull picks the torso's model
		// and small hull by it.
		m_fIsTorso = true;
		// Lifts the torso to about where it sat on the legs. Clearing the ground entity keeps it
		// from counting as standing, so it drops from there.
		SetAbsOrigin(GetAbsOrigin() + Vector(0, 0, 40));
		SetGroundEntity(nullptr);
		ApplyAbsVelocityImpulse(torsoForce * 0.01f);
	}
	if (m_fIsTorso)
	{
		// The legs fade after 5 seconds if the zombie was set to leave no corpse. A fade time of 0
		// is passed otherwise.
		CBaseEntity* legs = CreateRagGib(GetLegsModel(), GetAbsOrigin(), GetAbsAngles(), legsForce,
										 (m_spawnflags & SF_NPC_FADE_CORPSE) ? 5.0f : 0.0f);
		if (legs)
			legs->SetOwnerEntity(this);
	}
	SetZombieModel();
}

// Replaces the body with two ragdolls, legs and torso, plus blood, and hides the zombie itself.
// BecomeRagdoll later sees the same damage and removes the entity without making a further body.
void CNPC_BaseZombie::DieChopped(const CTakeDamageInfo& info)
{
	const bool squashed = IsSquashed(info);
	const Vector force = CalcDeathForceVector(info);
	// The crab gets away alive half of the time, but not from a squashed body. If it does,
	// ReleaseHeadcrab sets m_fIsHeadless, which the torso's body group below depends on.
	if (!m_fIsHeadless && !squashed && EngineRandomInt(0, 1) == 0)
		ReleaseHeadcrab(EyePosition(), force * 0.005f, true, false, false);
	SetSolid(SHAPE_NONE);
	AddEffects(EFFECTF_NODRAW);

	const float fade = (m_spawnflags & SF_NPC_FADE_CORPSE) ? 5.0f : 0.0f;
	Vector legsForce = EngineRandomVector(Vector(-400.0f, -400.0f, 0.0f), Vector(400.0f, 400.0f, 250.0f));
	// A squashed zombie is pressed down: an upward 200 becomes 2000 downwards.
	if (squashed && legsForce.z > 0.0f)
		legsForce.z *= -10.0f;
	if (CBaseEntity* legs = CreateRagGib(GetLegsModel(), GetAbsOrigin(), GetAbsAngles(), legsForce, fade))
	{
		CopyRenderColorTo(legs);
		if (IsOnFire())
			if (auto* animating = dynamic_cast<CBaseAnimating*>(legs))
				animating->Ignite(EngineRandomFloat(8.0f, 12.0f));
	}

	Vector torsoForce = force * EngineRandomFloat(0.04f, 0.06f);
	// The upward push replaces the blow's own and lies between 4800 and 7200. For a squashed
	// zombie the sign is turned round.
	torsoForce.z = 6000.0f * EngineRandomFloat(0.8f, 1.2f);
	if (squashed && torsoForce.z > 0.0f)
		torsoForce.z = -torsoForce.z;
	QAngle angles = GetAbsAngles();
	// Tips the torso ragdoll by a quarter turn in pitch, apart from the way the zombie was facing.
	angles.x -= 90.0f;
	if (CBaseEntity* torso =
			CreateRagGib(GetTorsoModel(), GetAbsOrigin() + Vector(0, 0, 64), angles, torsoForce, fade))
	{
		if (auto* animating = dynamic_cast<CBaseAnimating*>(torso))
		{
			// Shows the crab on the flying torso if it has not left, so that it is not seen twice
			// or lost.
			animating->SetBodygroup(1, m_fIsHeadless ? 0 : 1);
			if (IsOnFire())
				animating->Ignite(EngineRandomFloat(8.0f, 12.0f));
		}
		torso->SetOwnerEntity(this);
		CopyRenderColorTo(torso);
	}

	if (UTIL_BloodAllowed(BLOOD_COLOR_RED))
	{
		const Vector centre = WorldSpaceCenter();
		for (int i = 0; i < 10; ++i)
			UTIL_BloodDrips(centre + EngineRandomVector(Vector(-30, -30, -10), Vector(30, 30, 10)), Vector(0, 0, -1),
							BloodColor(), 50);
		for (int i = 0; i < 5; ++i)
		{
			const Vector at = centre + EngineRandomVector(Vector(-15, -15, -8), Vector(15, 15, 8));
			UTIL_BloodSpray(at, RandomBloodDirection(), BloodColor(), 4, kBloodSprayFlags);
		}
		UTIL_BloodSpray(centre, Vector(0, 0, 1), BloodColor(), 4, kBloodSprayFlags);
	}
}

// --- the headcrab ---------------------------------------------------------------------------------------------

bool CNPC_BaseZombie::HeadcrabFits(CBaseAnimating* crab)
{
	const Vector mins = AI_HullMins(HULL_TINY) * 1.1f;
	const Vector maxs = AI_HullMaxs(HULL_TINY) * 1.1f;
	TraceResult trace;
	UTIL_TraceHull(crab->GetAbsOrigin(), crab->GetAbsOrigin() - Vector(0, 0, 1), mins, maxs, HITS_PLAYERSOLID, crab,
				   0, &trace);
	return trace.fraction == 1.0f && !trace.startsolid && !trace.allsolid;
}

// Moves the crab so that its root bone lies exactly on the zombie's attachment, both in position
// and in rotation. If the attachment's matrix cannot be had, the crab stays where it is.
void CNPC_BaseZombie::SetHeadcrabSpawnLocation(int attachment, CBaseAnimating* crab)
{
	Matrix3x4 attachmentToWorld;
	if (!GetAttachmentMatrix(attachment, attachmentToWorld))
		return;
	// At the world's origin without rotation, the bone's world matrix is the same as its offset
	// from the entity, which is what the calculation needs.
	crab->SetAbsOrigin(Vector(0, 0, 0));
	crab->SetAbsAngles(QAngle(0, 0, 0));
	// The crab's root bone where it stands at the world's origin.
	Matrix3x4 rootToWorld;
	crab->GetBoneTransform(0, rootToWorld);
	Matrix3x4 rootInverse;
	MatrixInvertRigid(rootToWorld, rootInverse);
	Matrix3x4 placed;
	// Undoing the bone's offset before applying the attachment gives the entity's own place.
	// Without rotation, a root bone 5 units up and an attachment at height 60 put the crab's
	// origin at 55. The order of the two matrices must not be swapped.
	ConcatTransforms(attachmentToWorld, rootInverse, placed);
	Vector origin;
	QAngle angles;
	MatrixToAngles(placed, angles);
	MatrixGetColumn(placed, 3, origin);
	crab->SetAbsOrigin(origin);
	crab->SetAbsAngles(angles);
}

void CNPC_BaseZombie::CopyRenderColorTo(CBaseEntity* entity)
{
	if (!entity)
		return;
	entity->m_clrRender = m_clrRender;
	// The colour is assigned directly, so the change has to be announced for clients to receive
	// it.
	entity->NetworkStateChanged();
}

// Makes the crab first, dead as a ragdoll or alive as a creature, and changes the zombie only once
// the crab has found room. Each failure returns before the head is removed, so a zombie whose crab
// cannot be placed keeps it. The result tells whether the body became a ragdoll, not whether a
// crab was released: false also follows a good release without a body ragdoll.
bool CNPC_BaseZombie::ReleaseHeadcrab(const Vector& origin, const Vector& velocity, bool removeHead, bool ragdollBody,
									  bool ragdollCrab)
{
	Vector spot = origin;
	// A standing zombie's live crab starts 16 units lower. The ragdoll crab uses the unchanged
	// origin, and an attachment replaces either position.
	if (!m_fIsTorso)
		spot.z -= 16.0f;
	const int attachment = LookupAttachment("headcrab");

	if (ragdollCrab)
	{
		CBaseEntity* gib = CreateRagGib(GetHeadcrabModel(), origin, GetLocalAngles(), velocity, 15.0f);
		auto* animating = dynamic_cast<CBaseAnimating*>(gib);
		if (!gib || !animating)
			return false;
		if (attachment > 0)
			SetHeadcrabSpawnLocation(attachment, animating);
		if (!HeadcrabFits(animating))
		{
			// The ragdoll already exists when its place is tested, so it must be removed again if
			// it is stuck.
			UTIL_Remove(gib);
			return false;
		}
		gib->SetOwnerEntity(this);
		CopyRenderColorTo(gib);
		if (IsOnFire())
			animating->Ignite(EngineRandomFloat(8.0f, 12.0f));
		if (UTIL_BloodAllowed(BLOOD_COLOR_YELLOW))
		{
			const Vector centre = gib->WorldSpaceCenter();
			UTIL_BloodSpray(centre, Vector(0, 0, 1), BLOOD_COLOR_YELLOW, 4, kBloodSprayFlags);
			for (int i = 0; i < 3; ++i)
				UTIL_BloodDrips(centre + EngineRandomVector(Vector(-8, -8, -8), Vector(8, 8, 8)), Vector(0, 0, -1),
								BLOOD_COLOR_YELLOW, 50);
		}
	}
	else
	{
		auto* crab = dynamic_cast<CAI_BaseNPC*>(CreateEntityByName(GetHeadcrabClassname()));
		if (!crab)
		{
			Warning("**%s: Can't make %s!\n", GetClassname(), GetHeadcrabClassname());
			return false;
		}
		// The squad name and spawn flags go in before DispatchSpawn, since spawning is when a
		// creature acts on them.
		if (GetSquadName()[0])
			crab->KeyValue("squadname", GetSquadName());
		crab->AddSpawnFlags(SF_NPC_NO_FALL_TO_GROUND |
							  (m_spawnflags & (SF_NPC_GAG | SF_NPC_LONG_RANGE | SF_NPC_FADE_CORPSE | SF_NPC_ALWAYSTHINK)));
		crab->SetOwnerEntity(this);
		crab->SetAbsOrigin(spot);
		crab->SetAbsAngles(GetAbsAngles());
		DispatchSpawn(crab);
		crab->GetMotor()->SetIdealYaw(GetAbsAngles().y);
		if (attachment > 0)
		{
			// Done after spawning, because the crab needs its model before its bones can be read.
			SetHeadcrabSpawnLocation(attachment, crab);
			QAngle angles = crab->GetAbsAngles();
			crab->GetMotor()->SetIdealYaw(angles.y);
			// The attachment may lean with the zombie's head. Taking out the pitch sets the crab
			// level, and the ideal yaw above keeps it from turning away at once.
			angles.x = 0.0f;
			crab->SetAbsAngles(angles);
		}
		if (!HeadcrabFits(crab))
		{
			UTIL_Remove(crab);
			return false;
		}
		crab->SetActivity(ACT_IDLE);
		crab->SetNextThink(Now());
		crab->PhysicsSimulate();
		crab->SetAbsVelocity(velocity);
		// Holds back the crab's first attack for one second after it has come off.
		crab->NetworkSet(crab->m_flNextAttack, Now() + 1.0f);
		// The crab goes on with the zombie's fight and need not find the enemy anew.
		if (CBaseEntity* enemy = GetEnemy())
			crab->SetEnemy(enemy);
		if (IsOnFire())
			crab->Ignite(30.0f);
		CopyRenderColorTo(crab);
		crab->Activate();
	}

	if (removeHead)
	{
		m_fIsHeadless = true;
		SetZombieModel();
	}
	if (ragdollBody)
		return BecomeRagdollOnClient(Vector(0, 0, 0));
	return false;
}

// --- claws ----------------------------------------------------------------------------------------------------

CBaseEntity* CNPC_BaseZombie::ClawAttack(float distance, int damage, const QAngle& viewPunch,
										 const Vector& velocityPunch, int bloodOrigin)
{
	if (CBaseEntity* enemy = GetEnemy())
	{
		TraceResult trace;
		// A wall between the two centres stops the blow, so the claws do not reach an enemy
		// through it. Just brushes count here; props and creatures in between do not stop the
		// attack. Neither the hit nor the miss sound plays in that case.
		UTIL_TraceHull(WorldSpaceCenter(), enemy->WorldSpaceCenter(), Vector(-8, -8, -8), Vector(8, 8, 8), HITS_SOLID_BRUSHONLY,
					   this, 0, &trace);
		if (trace.fraction < 1.0f)
			return nullptr;
	}
	Vector mins = CollisionProp()->OBBMins();
	Vector maxs = CollisionProp()->OBBMaxs();
	// Makes the hull as high as it is deep, reaching equally far above and below for a body
	// centred on its origin, instead of the full standing height.
	mins.z = mins.x;
	maxs.z = maxs.x;
	CBaseEntity* hurt = CheckTraceHullAttackForward(distance, mins, maxs, damage, DMG_SLASH, 1.0f);
	CBaseEntity* held = m_hPhysicsEnt.Get();
	const bool attackingItem = IsCurSchedule(SCHED_ZOMBIE_ATTACKITEM);
	// An item being attacked may lie outside the hull's path. While that schedule runs, the item
	// takes the damage directly if nothing else was hit.
	if (!hurt && held && attackingItem)
	{
		Vector direction = held->WorldSpaceCenter() - WorldSpaceCenter();
		NormalizeVector(direction);
		held->TakeDamage(CTakeDamageInfo(this, this, direction * 120.0f, GetAbsOrigin(), static_cast<float>(damage),
										 DMG_SLASH));
		hurt = held;
	}
	if (!hurt)
	{
		AttackMissSound();
	}
	else
	{
		AttackHitSound();
		CBasePlayer* player = ToBasePlayer(hurt);
		// Players are kicked and pushed and do not drip here. One in god mode is spared the push
		// and falls through to the blood, like other victims.
		if (player && !(player->GetFlags() & kFlagGodMode))
		{
			player->ViewPunch(viewPunch);
			// Lets go of the ground first, so that the push acts on a player who is in the air.
			player->SetGroundEntity(nullptr);
			player->VelocityPunch(velocityPunch);
		}
		else if (hurt->BloodColor() >= 0)
		{
			const int amount = std::min(damage, 30);
			Vector point;
			QAngle angles;
			if ((bloodOrigin == 0 || bloodOrigin == 2) && GetAttachmentByName("blood_left", point, angles))
				UTIL_BloodDrips(point, Vector(0, 0, -1), hurt->BloodColor(), amount);
			if ((bloodOrigin == 1 || bloodOrigin == 2) && GetAttachmentByName("blood_right", point, angles))
				UTIL_BloodDrips(point, Vector(0, 0, -1), hurt->BloodColor(), amount);
		}
	}
	// After a blow the item is forgotten, and 2 to 4 seconds pass before the next swat.
	if (hurt && hurt == held && attackingItem)
	{
		m_hPhysicsEnt = nullptr;
		m_flNextSwat = Now() + EngineRandomFloat(2.0f, 4.0f);
	}
	return hurt;
}

// Tells whether a claw attack would land now, and if not, why. A dot product below 0.7, about 45
// degrees off, counts as not facing the enemy.
int CNPC_BaseZombie::MeleeAttack1Conditions(float dot, float distance)
{
	CBaseEntity* enemy = GetEnemy();
	const float range = GetClawAttackRange();
	if (distance > range)
	{
		// A driver's centre can lie out of reach while the vehicle's body is close. So for a
		// player in a vehicle, a trace of 64 units checks whether the vehicle itself can be
		// struck.
		CBasePlayer* player = ToBasePlayer(enemy);
		if (!player || !player->GetVehicleEntity())
			return COND_TOO_FAR_TO_ATTACK;
		TraceResult trace;
		Vector towards = player->WorldSpaceCenter() - WorldSpaceCenter();
		NormalizeVector(towards);
		UTIL_TraceHull(WorldSpaceCenter(), WorldSpaceCenter() + towards * 64.0f, Vector(-8, -8, -8), Vector(8, 8, 8),
					   kVehicleCheckMask, this, 0, &trace);
		if (!trace.m_pEnt || trace.fraction == 1.0f)
			return COND_TOO_FAR_TO_ATTACK;
		if (trace.m_pEnt == player->GetVehicleEntity())
			return dot < 0.7f ? COND_NOT_FACING_ATTACK : COND_CAN_MELEE_ATTACK1;
		return COND_TOO_FAR_TO_ATTACK;
	}
	if (dot < 0.7f)
		return COND_NOT_FACING_ATTACK;
	Vector mins = CollisionProp()->OBBMins();
	Vector maxs = CollisionProp()->OBBMaxs();
	// The trace starts at the zombie's centre, but the bounds are measured from its origin. Using
	// the x extents for z centres the box: from -13 to 13 rather than from 0 to 72.
	mins.z = mins.x;
	maxs.z = maxs.x;
	Vector forward;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
	TraceResult trace;
	UTIL_TraceHull(WorldSpaceCenter(), WorldSpaceCenter() + forward * range, mins, maxs, kMeleeMask, this, 0, &trace);
	auto* hit = static_cast<CBaseEntity*>(trace.m_pEnt);
	if (hit && trace.fraction < 1.0f)
	{
		// Any creature in the way is worth striking, not just the enemy.
		if (hit == enemy || hit->IsNPC())
			return COND_CAN_MELEE_ATTACK1;
		if (dynamic_cast<CBreakableProp*>(hit) && hit->GetTakeDamage() == DAMAGEABLE_YES)
			return COND_CAN_MELEE_ATTACK1;
		if (hit->IsBSPModel() || hit->entindex() == 0)
		{
			// A wall counts as an obstruction if the enemy is behind it: the trace stopped after
			// 30 units while the enemy is 50 away. With the enemy nearer than the wall, the answer
			// is merely too far.
			const float traced = (trace.endpos - trace.startpos).Length();
			if (enemy && (enemy->GetAbsOrigin() - GetAbsOrigin()).Length2D() > traced)
				return COND_ZOMBIE_LOCAL_MELEE_OBSTRUCTION;
		}
	}
	return COND_TOO_FAR_TO_ATTACK;
}

// --- swatting -------------------------------------------------------------------------------------------------

bool CNPC_BaseZombie::FindNearestPhysicsObject(int maxMass)
{
	CBaseEntity* enemy = GetEnemy();
	if (!CanSwatPhysicsObjects() || !enemy)
	{
		m_hPhysicsEnt = nullptr;
		return false;
	}
	Vector toEnemy = enemy->GetAbsOrigin() - GetAbsOrigin();
	const float enemyDistance = toEnemy.Length();
	if (enemyDistance > 1000.0f)
		return false;
	NormalizeVector(toEnemy);
	toEnemy.z = 0.0f;

	// There is no point in looking past the enemy, so an enemy 150 units away cuts the search from
	// 240 to 150.
	const float radius = std::min(enemyDistance, 240.0f);
	const float hullLength = AI_HullMaxs(GetHullType()).x - AI_HullMins(GetHullType()).x;
	const Vector extent(radius, radius, 2.0f * hullLength);
	CBaseEntity* list[100];
	// Stops at 100 objects, the size of the list, and drops heavy, held or fixed ones while
	// collecting.
	CZombieSwatEntitiesEnum search(list, 100, static_cast<float>(maxMass));
	const Vector origin = GetAbsOrigin();
	if (partition)
		partition->EnumerateElementsInBox(SPATIAL_SERVER_NON_STATIC_EDICTS, origin - extent, origin + extent, false,
										  &search);
	const int count = search.GetCount();

	Vector knee;
	// A quarter of the way up the zombie's bounds, in the middle. Objects that do not reach this
	// height are too low to swat.
	CollisionProp()->NormalizedToWorldSpace(Vector(0.5f, 0.5f, 0.25f), &knee);
	const float eyeHeight = EyePosition().z;
	// Shrinks with each object accepted, so later ones must be nearer. After one at 120 and one at
	// 90, another at 100 is skipped at the first test.
	float best = radius;
	CBaseEntity* chosen = nullptr;
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* candidate = list[i];
		const Vector centre = candidate->WorldSpaceCenter();
		// Adds the x and y distances instead of taking a root: 30 and 40 make 70, not 50. The same
		// measure is used towards the enemy below, so the two can be compared.
		const float d = std::fabs(origin.x - centre.x) + std::fabs(origin.y - centre.y);
		if (d >= best)
			continue;
		Vector toCandidate = centre - origin;
		toCandidate.z = 0.0f;
		NormalizeVector(toCandidate);
		if (DotProduct(toCandidate, toEnemy) < 0.8f)
			continue;
		const Vector& enemyAt = enemy->GetAbsOrigin();
		// The object must be nearer to the zombie than to the enemy. Equal distances are refused.
		if (std::fabs(enemyAt.x - centre.x) + std::fabs(enemyAt.y - centre.y) <= d)
			continue;
		if (centre.z + candidate->CollisionProp()->BoundingRadius() < knee.z)
			continue;
		if (centre.z > eyeHeight)
			continue;
		// The top of the object as its collision model lies: a crate on its side is judged by its side.
		float top = candidate->GetAbsOrigin().z + candidate->CollisionProp()->OBBMaxs().z;
		IPhysicsObject* physics = candidate->VPhysicsGetObject();
		if (physcollision && physics && physics->GetCollide())
		{
			Vector mins, maxs;
			physcollision->CollideGetAABB(&mins, &maxs, physics->GetCollide(), candidate->GetAbsOrigin(),
										  candidate->GetAbsAngles());
			top = maxs.z;
		}
		if (top < knee.z)
			continue;
		// The sight test needs a trace, so it comes after the cheap tests have thrown out most
		// candidates.
		if (!FVisible(candidate, 0x4081))
			continue;
		const char* className = candidate->GetClassname();
		if (!std::strcmp(className, "physics_prop_ragdoll") || !std::strcmp(className, "prop_ragdoll"))
			continue;
		chosen = candidate;
		best = d;
	}
	// Written even if nothing was found, so an object from an earlier search does not linger.
	m_hPhysicsEnt = chosen;
	return m_hPhysicsEnt.Get() != nullptr;
}

// Measures as FindNearestPhysicsObject does, adding the x and y distances. Without an object it
// answers a fixed 81.
float CNPC_BaseZombie::DistToPhysicsEnt()
{
	CBaseEntity* held = m_hPhysicsEnt.Get();
	if (!held)
		return 81.0f;
	const Vector centre = held->WorldSpaceCenter();
	return std::fabs(GetAbsOrigin().x - centre.x) + std::fabs(GetAbsOrigin().y - centre.y);
}

int CNPC_BaseZombie::GetSwatActivity()
{
	CBaseEntity* held = m_hPhysicsEnt.Get();
	if (!held)
		return ACT_ZOM_SWATRIGHTLOW;
	Vector right;
	AnglesToVectors(GetLocalAngles(), nullptr, &right, nullptr);
	Vector toObject = held->GetAbsOrigin() - GetAbsOrigin();
	toObject.z = 0.0f;
	NormalizeVector(toObject);
	// Centre is compared with centre: an object higher than the zombie's middle gets the raised
	// swing, one level with it or below gets the low one.
	const bool high = held->WorldSpaceCenter().z > WorldSpaceCenter().z;
	// The sign of the projection on the right-hand direction picks the arm. An object straight
	// ahead gives 0 and goes to the right one.
	if (DotProduct(right, toObject) >= 0.0f)
		return high ? ACT_ZOM_SWATRIGHTMID : ACT_ZOM_SWATRIGHTLOW;
	return high ? ACT_ZOM_SWATLEFTMID : ACT_ZOM_SWATLEFTLOW;
}

bool CNPC_BaseZombie::OnInsufficientStopDist(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result)
{
	// Remembers the entity that blocked the direct way, once the zombie may swat again. The false
	// returned leaves the movement's outcome to the caller.
	if (moveGoal->directTrace.status == MOVE_STATUS_BLOCKED_ENTITY && Now() >= m_flNextSwat)
		m_hObstructor = moveGoal->directTrace.pObstruction;
	return false;
}

// --- sounds, events, yaw --------------------------------------------------------------------------------------

void CNPC_BaseZombie::PoundSound()
{
	Vector forward;
	AnglesToVectors(GetAbsAngles(), &forward, nullptr, nullptr);
	TraceResult trace;
	// The door sound needs something solid within 128 units ahead, so a pound into empty air stays
	// silent.
	UTIL_TraceLine(EyePosition(), EyePosition() + forward * 128.0f, HITS_SOLID, this, 0, &trace);
	if (trace.fraction < 1.0f)
		EmitSound("NPC_BaseZombie.PoundDoor");
}

bool CNPC_BaseZombie::ShouldPlayFootstepMoan()
{
	// With the default factor of 4 and four zombies fighting, one step in 16 passes. With none
	// fighting the bound becomes 1 and each step does.
	return RandomUpTo(zombie_stepfreq.GetInt() * g_zombieAngryCount) == 1;
}

bool CNPC_BaseZombie::CanPlayMoanSound()
{
	if ((m_spawnflags & SF_NPC_GAG) || IsOnFire())
		return false;
	if (g_zombieAngryCount <= 4)
		return true;
	// Up to four fighting zombies moan freely. Above that, half their number sets the odds: with
	// six and a factor of 1, one attempt in three passes.
	return RandomUpTo(zombie_moanfreq.GetInt() * (g_zombieAngryCount / 2)) == 1;
}

// Plays one moan by running the volume envelope on a looping patch that is kept between moans. The
// patch is made at the first call, with a base pitch that the zombie keeps for as long as the
// patch lasts.
void CNPC_BaseZombie::MoanSound(EnvelopePoint* envelope, int pointCount)
{
	if (m_spawnflags & SF_NPC_GAG)
		return;
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	if (!m_pMoanSound)
	{
		CPASAttenuationFilter filter(this, 0.8f);
		m_pMoanSound = controller.CreatePatch(filter, entindex(), kChannelStatic, GetMoanSound(m_iMoanSound), 0.8f);
		m_flMoanPitch = static_cast<float>(EngineRandomInt(zombie_basemin.GetInt(), zombie_basemax.GetInt()));
		controller.Play(m_pMoanSound, 1.0f, m_flMoanPitch);
	}
	// The decay variables are copied at each moan, so a change to them is heard at the next one.
	// The array is shared, hence the new times hold for all zombies.
	s_moanEnvelope[1].durationMin = zombie_decaymin.GetFloat();
	s_moanEnvelope[1].durationMax = zombie_decaymax.GetFloat();
	if (EngineRandomInt(1, 2) == 1)
		IdleSound();
	const float duration = controller.PlayEnvelope(m_pMoanSound, SOUNDCTRL_CHANGE_VOLUME, envelope, pointCount);
	const int low = static_cast<int>(m_flMoanPitch) + zombie_changemin.GetInt();
	const int high = static_cast<int>(m_flMoanPitch) + zombie_changemax.GetInt();
	// The upper bound is raised to the lower one if the variables are set the wrong way round.
	// With the defaults both are the base pitch, so a pitch of 100 stays 100.
	controller.ChangePitch(m_pMoanSound, static_cast<float>(EngineRandomInt(low, std::max(low, high))), 0.3f);
	// Puts the next moan far off again; an event has to call for it.
	m_flNextMoanSound = Now() + duration + 9999.0f;
}

void CNPC_BaseZombie::StopLoopingSounds()
{
	if (m_pMoanSound)
	{
		CSoundEnvelopeController::GetController().DestroyPatch(m_pMoanSound);
		// The patch is gone after the line above. Null also tells MoanSound to make a new one with
		// a new pitch.
		m_pMoanSound = nullptr;
	}
	BaseClass::StopLoopingSounds();
}

void CNPC_BaseZombie::OnStateChange(NPC_STATE oldState, NPC_STATE newState)
{
	if (newState == NPC_STATE_COMBAT)
	{
		if (m_spawnflags & SF_NPC_GAG)
		{
			// A gagged zombie finds its voice when it starts to fight, since MoanSound and
			// CanPlayMoanSound both refuse while the flag is set.
			RemoveSpawnFlags(SF_NPC_GAG);
			NetworkStateChanged();
		}
		++g_zombieAngryCount;
	}
	else if (oldState == NPC_STATE_COMBAT)
	{
		// Leaving combat for any other state takes back the count added on entering it, so the two
		// branches have to stay in step.
		--g_zombieAngryCount;
	}
}

// A torso turns at one fixed rate whatever it does. A whole zombie with a move_yaw pose turns
// slowly while moving, because the pose lets it walk in one direction and face another. Attacks
// turn fastest, to keep up with the enemy.
float CNPC_BaseZombie::MaxYawSpeed()
{
	if (m_fIsTorso)
		return 60.0f;
	if (IsMoving() && LookupPoseParameter("move_yaw") >= 0)
		return 15.0f;
	switch (GetActivity())
	{
	case ACT_IDLE:
	case ACT_WALK:
		return 25.0f;
	case ACT_RUN:
		return 15.0f;
	case ACT_RANGE_ATTACK1:
	case ACT_RANGE_ATTACK2:
	case ACT_MELEE_ATTACK1:
	case ACT_MELEE_ATTACK2:
		return 120.0f;
	case ACT_TURN_LEFT:
	case ACT_TURN_RIGHT:
		return 100.0f;
	default:
		return 90.0f;
	}
}

// Parts the direction of walking from the direction of facing: near an enemy the body turns
// towards it while the move_yaw pose keeps the feet on the path. Models without that pose use the
// base class's way.
bool CNPC_BaseZombie::OverrideMovementYaw(const AILocalMoveGoal_t& goal, float interval)
{
	const int pose = LookupPoseParameter("move_yaw");
	if (pose < 0)
		return BaseClass::OverrideMovementYaw(goal, interval);
	const float moveYaw = UTIL_VecToYaw(goal.vecDir);
	float faceYaw = AngleNormalizePositive(moveYaw);
	if (CBaseEntity* enemy = GetEnemy())
	{
		const Vector centre = enemy->WorldSpaceCenter();
		const float d = std::fabs(centre.x - GetAbsOrigin().x) + std::fabs(centre.y - GetAbsOrigin().y);
		if (d < 256.0f)
		{
			const float enemyYaw = UTIL_VecToYaw(centre - GetAbsOrigin());
			// Below 128 units the zombie faces the enemy outright, and from there to 256 the turn
			// fades out evenly. At 192 the factor is 2 - 1.5 = 0.5, so with the path at 0 degrees
			// and the enemy at 60 it faces 30.
			faceYaw = d < 128.0f ? enemyYaw : moveYaw + AngleDifference(enemyYaw, moveYaw) * (2.0f - d / 128.0f);
		}
	}
	GetMotor()->SetIdealYawAndUpdate(faceYaw);
	const float sequenceYaw = SequenceMoveYaw(GetSequence());
	const float current = GetPoseParameter(pose);
	// Worked out after the motor has turned the body, from the yaw it now has. The pose takes up
	// what remains between the path and the direction the animation walks in.
	SetPoseParameter(pose, current + AngleDifference(moveYaw, sequenceYaw + GetLocalAngles().y));
	return true;
}

void CNPC_BaseZombie::HandleAnimEvent(animevent_t* event)
{
	const int number = event->event;
	// Event numbers below 0 match nothing, so an event name without a valid number cannot be
	// triggered by chance.
	auto is = [number](int id) { return id >= 0 && number == id; };
	Vector forward, right;
	AnglesToVectors(GetLocalAngles(), &forward, &right, nullptr);
	if (is(AE_ZOMBIE_POUND))
		PoundSound();
	else if (is(AE_ZOMBIE_STEP_LEFT))
		FootstepSound(false);
	else if (is(AE_ZOMBIE_STEP_RIGHT))
		FootstepSound(true);
	else if (is(AE_ZOMBIE_SCUFF_LEFT))
		FootscuffSound(false);
	else if (is(AE_ZOMBIE_SCUFF_RIGHT))
		FootscuffSound(true);
	else if (is(AE_ZOMBIE_GET_UP))
	{
		if (!IsOnFire())
		{
			m_flNextMoanSound = Now();
			// MoanSound is called directly, without asking CanPlayMoanSound, so a crowd does not
			// silence a zombie that is getting up. A burning one stays quiet by the test above.
			MoanSound(s_moanEnvelope, 2);
		}
	}
	else if (is(AE_ZOMBIE_STARTSWAT) || is(AE_ZOMBIE_ATTACK_SCREAM))
		AttackSound();
	else if (is(AE_ZOMBIE_SWATITEM))
	{
		CBaseEntity* enemy = GetEnemy();
		// The enemy or the object may have gone since the animation began, so both are looked up
		// again. Without either there is no toss.
		if (!enemy)
			return;
		CBaseEntity* held = m_hPhysicsEnt.Get();
		if (!held)
		{
			DevMsg("**Zombie: Missing my physics ent!!");
			return;
		}
		IPhysicsObject* object = held->VPhysicsGetObject();
		if (!object)
		{
			DevMsg("**Zombie: No Physics Object for physics Ent!");
			return;
		}
		EmitSound("NPC_BaseZombie.Swat");
		if (physprops)
			PhysicsImpactSound(enemy, object, 1, object->GetMaterialIndex(), physprops->GetSurfaceIndex("flesh"), 0.5f,
							   800.0f);
		Vector toss = enemy->WorldSpaceCenter() - held->WorldSpaceCenter();
		NormalizeVector(toss);
		// Thrown at 800 units a second towards the enemy's centre, with 200 added upwards to make
		// up for some of the fall on the way.
		Vector velocity = toss * 800.0f + Vector(0, 0, 200);
		const float spinX = EngineRandomFloat(-180.0f, 180.0f);
		const float spinZ = EngineRandomFloat(-360.0f, 360.0f);
		Vector spin(spinX, 20.0f, spinZ);
		// Replaces the object's velocity instead of adding to it, so the toss is the same whatever
		// its mass or earlier movement.
		object->SetVelocity(&velocity, &spin);
		// The object is in flight and no longer the zombie's to swat. The next search waits 5
		// seconds.
		m_hPhysicsEnt = nullptr;
		m_flNextSwatScan = Now() + 5.0f;
	}
	else if (is(AE_ZOMBIE_ATTACK_RIGHT))
		ClawAttack(GetClawAttackRange(), sk_zombie_dmg_one_slash.GetInt(), QAngle(-15, -20, -10),
				   right * 100.0f + forward * 200.0f, 1);
	else if (is(AE_ZOMBIE_ATTACK_LEFT))
		ClawAttack(GetClawAttackRange(), sk_zombie_dmg_one_slash.GetInt(), QAngle(-15, 20, -10),
				   right * -100.0f + forward * 200.0f, 0);
	else if (is(AE_ZOMBIE_ATTACK_BOTH))
	{
		const float yaw = static_cast<float>(EngineRandomInt(-5, 5));
		const float roll = static_cast<float>(EngineRandomInt(-5, 5));
		// With both claws the sideways pushes fall away, leaving just the forward one. The view is
		// thrown down hard with a small random twist.
		ClawAttack(GetClawAttackRange(), sk_zombie_dmg_both_slash.GetInt(), QAngle(45, yaw, roll), forward * 200.0f, 2);
	}
	else
		BaseClass::HandleAnimEvent(event);
}
