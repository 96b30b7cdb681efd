// The antlion's body: its map keys and inputs, spawning above or below ground,
// what it sees and hears, the claws, the damage that flips, drowns and gibs it,
// its wings and sounds, and the animation events that drive them.
#include "server/npc_creatures/npc_antlion.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/convar_registry.h"
#include "server/entry/engine_interfaces.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_squad.h"
#include "server/ai_navigation/ai_hull.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/soundent.h"
#include "server/entity/globalstate.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_world.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/player/player.h"
#include "server/vehicles/prop_vehicle.h"
#include "shared/animation/activities.h"
#include "shared/animation/studio_queries.h"
#include "shared/effects/effect_data.h"
#include "shared/gameplay/takedamageinfo.h"

ConVar g_debug_antlion("g_debug_antlion", "0");
// These defaults are zero, so health and claw damage are whatever the server's settings make them.
// Spawn reads the health once, while HandleAnimEvent reads the swipe damage at each hit, so
// changing the swipe value also affects antlions that are already alive.
ConVar sk_antlion_health("sk_antlion_health", "0");
ConVar sk_antlion_swipe_damage("sk_antlion_swipe_damage", "0");
ConVar sk_antlion_jump_damage("sk_antlion_jump_damage", "0");
ConVar g_test_new_antlion_jump("g_test_new_antlion_jump", "1", 0x80);

namespace
{
constexpr const char* kModel = "models/antlion.mdl";
// Precache walks this list, so a script sound the class begins to emit has to be added here to be
// loaded before play.
constexpr const char* kSounds[] = {
	"NPC_Antlion.RunOverByVehicle", "NPC_Antlion.MeleeAttack",	  "NPC_Antlion.Footstep",
	"NPC_Antlion.BurrowIn",			"NPC_Antlion.BurrowOut",	  "NPC_Antlion.FootstepSoft",
	"NPC_Antlion.FootstepHeavy",	"NPC_Antlion.MeleeAttackSingle", "NPC_Antlion.MeleeAttackDouble",
	"NPC_Antlion.Distracted",		"NPC_Antlion.Idle",			  "NPC_Antlion.Pain",
	"NPC_Antlion.Land",				"NPC_Antlion.WingsOpen",	  "NPC_Antlion.LoopingAgitated",
	"NPC_Antlion.Distracted",
};
// These two are compared with what Classify() returns on other entities, so they must keep the
// numbers those entities use.
constexpr int kClassBullseye = 6;
constexpr int kClassAircraft = 10;
// Each damage constant is a single bit tested with & against GetDamageType(), because one hit can
// carry several types at once.
constexpr int kDamageVehicle = 0x10;
constexpr int kDamageBlast = 0x40;
constexpr int kDamageNeverGib = 0x1000;
constexpr int kDamageDrown = 0x4000;
constexpr int kDamagePhysgun = 0x800000;
constexpr int kDamageRemoveNoRagdoll = 0x4000000;
constexpr int kCollisionGroupAntlion = 28;

// Guards the use of UTIL_GetLocalPlayer in Touch, since "the local player" means nothing with
// several clients. Without engine globals it answers false.
bool ConnectedSinglePlayer() { return g_engineGlobals && g_engineGlobals->maxClients <= 1; }
} // namespace

// Lists what a saved game keeps and what a map can set or fire. Times are marked FIELD_TIME so
// that a restore can rebase them on the new clock. A use, think or touch function stored in a
// function pointer has to be listed too, or a restored entity can't find it again.
DATA_BEGIN(CNPC_Antlion)
DATA_KEYFIELD(m_bStartBurrowed, FIELD_BOOLEAN, "startburrowed")
DATA_FIELD(m_flNextJumpPushTime, FIELD_TIME)
DATA_FIELD(m_flIdleDelay, FIELD_TIME)
DATA_FIELD(m_flBurrowTime, FIELD_TIME)
DATA_FIELD(m_flJumpTime, FIELD_TIME)
DATA_KEYFIELD(m_flAlertRadius, FIELD_FLOAT, "radius")
DATA_FIELD(m_flPounceTime, FIELD_TIME)
DATA_FIELD(m_iContext, FIELD_INTEGER)
DATA_FIELD(m_MoveState, FIELD_INTEGER)
DATA_OUTPUT(m_OnReachFightGoal, "OnReachFightGoal")
DATA_FIELD(m_vecSavedJump, FIELD_VECTOR)
DATA_FIELD(m_vecLastJumpAttempt, FIELD_POSITION_VECTOR)
DATA_FIELD(m_flIgnoreSoundTime, FIELD_TIME)
DATA_FIELD(m_flNextAcknowledgeTime, FIELD_TIME)
DATA_FIELD(m_flSuppressFollowTime, FIELD_TIME)
DATA_FIELD(m_flObeyFollowTime, FIELD_TIME)
DATA_FIELD(m_vecHeardSound, FIELD_POSITION_VECTOR)
DATA_FIELD(m_bHasHeardSound, FIELD_BOOLEAN)
DATA_FIELD(m_bAgitatedSound, FIELD_BOOLEAN)
DATA_FIELD(m_bWingsOpen, FIELD_BOOLEAN)
DATA_KEYFIELD(m_bIgnoreBugbait, FIELD_BOOLEAN, "ignorebugbait")
DATA_FIELD(m_strParentSpawner, FIELD_STRING)
DATA_FIELD(m_hFollowTarget, FIELD_EHANDLE)
DATA_FIELD(m_hFightGoalTarget, FIELD_EHANDLE)
DATA_KEYFIELD(m_flEludeDistance, FIELD_FLOAT, "eludedist")
DATA_FIELD(m_bLeapAttack, FIELD_BOOLEAN)
DATA_FIELD(m_bDisableJump, FIELD_BOOLEAN)
DATA_FIELD(m_flTimeDrown, FIELD_TIME)
DATA_FIELD(m_bForcedStuckJump, FIELD_BOOLEAN)
DATA_INPUTFUNC(FIELD_VOID, "Unburrow", InputUnburrow)
DATA_INPUTFUNC(FIELD_VOID, "Burrow", InputBurrow)
DATA_INPUTFUNC(FIELD_VOID, "BurrowAway", InputBurrowAway)
DATA_INPUTFUNC(FIELD_STRING, "FightToPosition", InputFightToPosition)
DATA_INPUTFUNC(FIELD_VOID, "StopFightToPosition", InputStopFightToPosition)
DATA_INPUTFUNC(FIELD_VOID, "EnableJump", InputEnableJump)
DATA_INPUTFUNC(FIELD_VOID, "DisableJump", InputDisableJump)
DATA_INPUTFUNC(FIELD_VOID, "IgnoreBugbait", InputIgnoreBugbait)
DATA_INPUTFUNC(FIELD_VOID, "HearBugbait", InputHearBugbait)
DATA_ENTITYFUNC(Touch)
DATA_USEFUNC(BurrowUse)
DATA_THINKFUNC(SubmergeThink)
DATA_END()

QV_ENTITY_FACTORY(npc_antlion, CNPC_Antlion);

CNPC_Antlion::CNPC_Antlion()
{
	// The field of view is the cosine of the half angle, so -0.5 means 120 degrees to each side.
	// It's only a starting value, since both view cone tests overwrite it.
	m_flFieldOfView = -0.5f;
	// Activity and event ids are static ints filled at registration, so this has to happen before
	// Spawn uses an activity or an animation event is compared.
	EnsureClassRegistered();
}

CNPC_Antlion::~CNPC_Antlion() = default;

bool IsAntlion(CBaseEntity* entity) { return dynamic_cast<CNPC_Antlion*>(entity) != nullptr; }

// Has to cover the gib models and script sounds as well as the body, as the engine expects assets
// to be precached before they are used.
void CNPC_Antlion::Precache()
{
	PrecacheModel(kModel);
	static const char* const kGibs[] = {"large", "medium", "small"};
	char name[64];
	for (const char* size : kGibs)
	{
		for (int i = 1; i <= 3; ++i)
		{
			// Three sizes with three variants each give nine models, for example
			// "models/gibs/antlion_gib_large_1.mdl". The longest name has 36 characters, well
			// within the buffer.
			snprintf(name, sizeof(name), "models/gibs/antlion_gib_%s_%d.mdl", size, i);
			PrecacheModel(name);
		}
	}
	for (const char* sound : kSounds)
		PrecacheScriptSound(sound);
	BaseClass::Precache();
}

// Map keys and spawnflags must be applied before this runs, because the squad name,
// m_bStartBurrowed and the flags decide which capabilities and which starting state the antlion
// gets.
void CNPC_Antlion::Spawn()
{
	Precache();
	SetModel(kModel);
	SetHullType(HULL_MEDIUM);
	SetHullSizeNormal();
	SetDefaultEyeOffset();

	SetBloodColor(BLOOD_COLOR_YELLOW);
	SetState(NPC_STATE_NONE);
	SetHealth(sk_antlion_health.GetInt());
	// Copies the health just set, so the maximum follows the same setting and a new antlion starts
	// at full health.
	SetMaxHealth(GetHealth());

	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	if (m_SquadName != STRING_NONE)
		CapabilitiesAdd(0x4000000);
	SetCollisionGroup(kCollisionGroupAntlion);
	CapabilitiesAdd(0x180003);
	// The spawnflag works in reverse: setting it withholds this capability.
	if (!(m_spawnflags & SF_ANTLION_USE_GROUNDCHECKS))
		CapabilitiesAdd(0x80);

	InitializeNPC();
	if (GetNavigator())
		GetNavigator()->SetNavType(NAV_GROUND);
	m_flDistTooFar = 9999999.0f;
	// Jumping is enabled on each spawn, so a DisableJump input has an effect only when it arrives
	// after this point.
	m_bDisableJump = false;

	// Overrides the state, solidity and visibility set above: the antlion is unseen, can't be
	// targeted, is non-solid and takes no damage while it waits in the trigger schedule. The gag
	// flag keeps ShouldPlayIdleSound from giving it away.
	if (m_bStartBurrowed)
	{
		AddEffects(EFFECTF_NODRAW);
		AddFlag(FL_NOTARGET);
		AddSpawnFlags(SF_ANTLION_GAG);
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetTakeDamage(0);
		SetState(NPC_STATE_IDLE);
		SetActivity(ACT_ANTLION_BURROW_IDLE);
		SetSchedule(SCHED_ANTLION_WAIT_FOR_UNBORROW_TRIGGER);
		// Using the entity, or sending the unburrow interaction, ends up in BurrowUse, which is
		// how a waiting antlion gets called up.
		SetUse(&CNPC_Antlion::BurrowUse);
	}

	BaseClass::Spawn();
	SetBlocksLineOfSight(false);
	// Picks one of four skins, 0 to 3, and leaves the skin alone when the draw matches the one
	// already set.
	const int skin = EngineRandomInt(0, 3);
	if (m_nSkin != skin)
		SetSkin(skin);
}

// Gives each connected player a liking relationship at priority 99 when the antlions are allied.
// This happens at activation only, so turning the global on later doesn't add it here;
// IsValidEnemy checks the global afresh and still rejects players.
void CNPC_Antlion::Activate()
{
	if (IsAllied())
	{
		// Player indices start at 1, because entity 0 is the world. Empty slots return null and
		// are skipped.
		for (int i = 1; g_engineGlobals && i <= g_engineGlobals->maxClients; ++i)
		{
			if (CBaseEntity* player = UTIL_PlayerByIndex(i))
				AddEntityRelationship(player, D_LI, 99);
		}
	}
	BaseClass::Activate();
}

// Looks the global up on each call, so a change of sides takes effect at the next query. A
// negative index means the global doesn't exist, which counts as not allied, as does a state other
// than GLOBAL_ON.
bool CNPC_Antlion::IsAllied()
{
	const int index = GlobalEntity_GetIndex("antlion_allied");
	return index >= 0 && GlobalEntity_GetState(index) == GLOBAL_ON;
}

// Returns null when there are no senses or no matching sound, so callers have to test the result,
// as OverrideMovementYaw does.
CSound* CNPC_Antlion::RememberedSound(int soundType)
{
	return GetSenses() ? GetSenses()->ClosestHeard(false, soundType) : nullptr;
}

// A push is refused while the antlion moves, lies flipped or is in a jump, and until
// m_flNextJumpPushTime has passed.
bool CNPC_Antlion::CanBePushed()
{
	return !IsMoving() && !IsCurSchedule(SCHED_ANTLION_FLIP) && GetNavigator()->GetNavType() != NAV_JUMP &&
		   m_flNextJumpPushTime <= Now();
}

// --- inputs -------------------------------------------------------------------------------------------------------

void CNPC_Antlion::InputUnburrow(InputData&)
{
	// The three burrow inputs change the schedule only on a living antlion, so that one which is
	// dying isn't pulled out of its death.
	if (GetLifeState() == LIFESTATE_ALIVE)
		SetSchedule(SCHED_ANTLION_WAIT_UNBORROW);
}

void CNPC_Antlion::InputBurrow(InputData&)
{
	if (GetLifeState() == LIFESTATE_ALIVE)
		SetSchedule(SCHED_ANTLION_BURROW_IN);
}

void CNPC_Antlion::InputBurrowAway(InputData&)
{
	if (GetLifeState() == LIFESTATE_ALIVE)
		SetSchedule(SCHED_ANTLION_BURROW_AWAY);
}

void CNPC_Antlion::InputEnableJump(InputData&)
{
	m_bDisableJump = false;
	// Restores the 0x2 bit that Spawn grants as part of 0x180003. The flag and the capability are
	// changed together here and in InputDisableJump, so that code testing either one gets the same
	// answer.
	CapabilitiesAdd(0x2);
}

void CNPC_Antlion::InputDisableJump(InputData&)
{
	m_bDisableJump = true;
	CapabilitiesRemove(0x2);
}

void CNPC_Antlion::InputIgnoreBugbait(InputData&) { m_bIgnoreBugbait = true; }
void CNPC_Antlion::InputHearBugbait(InputData&) { m_bIgnoreBugbait = false; }

// --- senses ---------------------------------------------------------------------------------------------------------

bool CNPC_Antlion::FInViewCone(const Vector& point)
{
	// Chosen anew for each test: with an enemy the cone narrows to about 32 degrees each side
	// (cosine 0.85), and without one it opens to about 134 degrees (cosine -0.7).
	// FInViewConeEntity must use the same pair, or points and entities would be judged by
	// different cones.
	m_flFieldOfView = GetEnemy() ? 0.85f : -0.7f;
	return BaseClass::FInViewCone(point);
}

bool CNPC_Antlion::FInViewConeEntity(CBaseEntity* entity)
{
	m_flFieldOfView = GetEnemy() ? 0.85f : -0.7f;
	return BaseClass::FInViewConeEntity(entity);
}

bool CNPC_Antlion::QuerySeeEntity(CBaseEntity* entity)
{
	// An antlion that isn't drawn is underground, so it sees nothing until the burrow-out event
	// clears the flag.
	if (IsEffectActive(EFFECTF_NODRAW))
		return false;
	return BaseClass::QuerySeeEntity(entity);
}

int CNPC_Antlion::GetSoundInterests() { return BaseClass::GetSoundInterests() | 0x708; }

// Has a side effect for bug bait: accepting a sound stores its place and moves m_flIgnoreSoundTime
// to its expiry. A later bait is accepted only if it lasts longer. After one that expires at 20,
// another that expires at 15 is refused, and so is the first one if it is offered again.
bool CNPC_Antlion::QueryHearSound(CSound* sound)
{
	if (!BaseClass::QueryHearSound(sound))
		return false;
	if (sound->SoundType() != SOUND_BUGBAIT)
		return true;
	// A bait sound that never expires counts as the latest there can be.
	const float expiry = sound->m_flExpireTime == 0.0f ? FLT_MAX : sound->m_flExpireTime;
	if (expiry <= m_flIgnoreSoundTime)
		return false;
	m_vecHeardSound = sound->GetSoundOrigin();
	m_bHasHeardSound = true;
	m_flIgnoreSoundTime = expiry;
	return true;
}

bool CNPC_Antlion::IsValidEnemy(CBaseEntity* entity)
{
	// The checks below narrow the choice before the base class decides; none of them can make an
	// enemy valid by itself.
	if (!entity)
		return false;
	if (IsAllied() && entity->IsPlayer())
		return false;
	// While it runs to bait, only enemies near the goal of the path count, so that distant ones
	// don't draw it off. The limit is bugbait_radius, or 512 units if that variable can't be
	// found.
	if (IsCurSchedule(SCHED_ANTLION_CHASE_BUGBAIT) && GetNavigator() && GetNavigator()->IsGoalActive())
	{
		ConVar* radius = cvar ? cvar->FindVar("bugbait_radius") : nullptr;
		const float limit = radius ? radius->GetFloat() : 512.0f;
		if ((entity->GetAbsOrigin() - GetNavigator()->GetGoalPos()).LengthSqr() > limit * limit)
			return false;
	}
	if (m_FollowBehavior.GetFollowedEntity())
	{
		// A follower takes enemies within 2000 units, but only within 128 while a recent order is
		// in force, until m_flObeyFollowTime. Distances are compared squared, which avoids a
		// square root.
		const float limit = m_flObeyFollowTime > Now() ? 128.0f : 2000.0f;
		if ((entity->GetAbsOrigin() - GetAbsOrigin()).LengthSqr() > limit * limit)
			return false;
	}
	return BaseClass::IsValidEnemy(entity);
}

// With the burrow-on-eluded spawnflag, gives up an enemy that is getting away. One second ahead it
// must be beyond m_flEludeDistance from the antlion, have shifted by more than 512 units and be
// moving away. An enemy predicted to move 600 units straight at the antlion is kept, because the
// dot product is negative.
void CNPC_Antlion::GatherEnemyConditions(CBaseEntity* enemy)
{
	BaseClass::GatherEnemyConditions(enemy);
	if (!(m_spawnflags & SF_ANTLION_BURROW_ON_ELUDED) || HasCondition(COND_ENEMY_UNREACHABLE) || !enemy)
		return;
	const Vector predicted = UTIL_PredictedPosition(enemy, 1.0f);
	const Vector toPredicted = predicted - GetAbsOrigin();
	if (toPredicted.Length() <= m_flEludeDistance)
		return;
	const Vector moved = predicted - enemy->GetAbsOrigin();
	if (moved.Length() <= 512.0f)
		return;
	Vector away = enemy->GetAbsOrigin() - GetAbsOrigin();
	Vector movedDir = moved;
	NormalizeVector(away);
	NormalizeVector(movedDir);
	if (DotProduct(movedDir, away) <= 0.0f)
		return;
	// The memory is marked through the enemy argument, while SetEnemy drops the antlion's current
	// target. The alert ideal state and the unreachable condition then let schedule selection
	// react.
	if (GetEnemies())
		GetEnemies()->SetEluded(enemy);
	SetEnemy(nullptr);
	m_IdealNPCState = NPC_STATE_ALERT;
	SetCondition(COND_ENEMY_UNREACHABLE);
}

// --- attacks --------------------------------------------------------------------------------------------------------

int CNPC_Antlion::MeleeAttack1Conditions(float, float)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy)
		return COND_NONE;
	// Ignores the dot and distance passed in and measures to where the enemy should be half a
	// second from now, so a target running into reach can be attacked early.
	const Vector predicted = UTIL_PredictedPosition(enemy, 0.5f);
	Vector offset = predicted - GetAbsOrigin();
	if (offset.Length() > 100.0f)
		return COND_TOO_FAR_TO_ATTACK;
	// Height is dropped for the facing test only; the 100 unit reach above is measured in three
	// dimensions.
	offset.z = 0.0f;
	if (DotProduct(offset, BodyDirection2D()) < 0.5f)
		return COND_NOT_FACING_ATTACK;
	return COND_CAN_MELEE_ATTACK1;
}

// Pouncing needs the enemy 64 to 175 units away, judged a quarter of a second ahead, and a clear
// hull trace between the two centres.
int CNPC_Antlion::MeleeAttack2Conditions(float, float)
{
	CBaseEntity* enemy = GetEnemy();
	if (!enemy || m_flPounceTime > Now())
		return COND_NONE;
	const float distance = (UTIL_PredictedPosition(enemy, 0.25f) - GetAbsOrigin()).Length();
	if (distance > 175.0f || distance < 64.0f)
	{
		// Delays the next attempt by 0.2 seconds when the range is wrong. The same "too far"
		// answer covers a target closer than 64 units.
		m_flPounceTime = Now() + 0.2f;
		return COND_TOO_FAR_TO_ATTACK;
	}
	TraceResult trace;
	UTIL_TraceHull(WorldSpaceCenter(), enemy->WorldSpaceCenter(), Vector(-8, -8, -8), Vector(8, 8, 8), 0x400B, this,
				   0, &trace);
	if (trace.fraction < 1.0f)
		return COND_NONE;
	// Keeps whether the antlion was moving at the moment the pounce became possible, for use once
	// the attack is under way.
	m_bLeapAttack = IsMoving();
	return COND_CAN_MELEE_ATTACK2;
}

bool CNPC_Antlion::IsLightDamage(const CTakeDamageInfo& info)
{
	// The random draw comes first, so it's used up even for tiny hits. Damage of 3 or less never
	// counts, and above that about half the hits do.
	return EngineRandomInt(0, 1) != 0 && info.GetDamage() > 3.0f;
}

void CNPC_Antlion::MeleeAttack(float distance, float damage, const QAngle& viewPunch, const Vector& shove)
{
	CBaseEntity* enemy = GetEnemy();
	// A bullseye gets its damage directly, without the hull trace. This path and the soldier one
	// below return early, so neither plays the hit sound at the end.
	if (enemy && enemy->Classify() == kClassBullseye)
	{
		CTakeDamageInfo info(this, this, damage, DMG_SLASH);
		Vector toward = enemy->WorldSpaceCenter() - WorldSpaceCenter();
		NormalizeVector(toward);
		CalculateMeleeDamageForce(&info, toward, enemy->WorldSpaceCenter());
		enemy->TakeDamage(info);
		return;
	}
	// The trace deals the damage itself and returns what it struck. The cast drops fractions, so a
	// setting of 2.5 deals 2 here, though the bullseye path would deal 2.5.
	CBaseEntity* hit = CheckTraceHullAttackForward(distance, Vector(-16, -16, -32), Vector(16, 16, 32),
												   static_cast<int>(damage), DMG_SLASH, 5.0f);
	if (!hit)
		return;
	if (std::strcmp(hit->GetClassname(), "npc_combine_s") == 0)
	{
		// Adds a second blow based on the health left after the trace, plus 25, so a soldier down
		// to 45 takes 70.
		CTakeDamageInfo info(this, this, static_cast<float>(hit->GetHealth() + 25), DMG_SLASH);
		Vector toward = hit->WorldSpaceCenter() - WorldSpaceCenter();
		NormalizeVector(toward);
		CalculateMeleeDamageForce(&info, toward, hit->WorldSpaceCenter());
		hit->TakeDamage(info);
		return;
	}
	if (CBasePlayer* player = ToBasePlayer(hit))
	{
		player->ViewPunch(viewPunch);
		Vector direction = player->GetAbsOrigin() - GetAbsOrigin();
		NormalizeVector(direction);
		QAngle angles;
		VectorToAngles(direction, angles);
		Vector forward, right;
		AnglesToVectors(angles, &forward, &right, nullptr);
		// Both terms are negated, so a negative x pushes away from the antlion: a shove of (-250,
		// 1, 1) gives 250 units forward and 1 to the left. The z part isn't used.
		player->VelocityPunch(-(forward * shove.x) - (right * shove.y));
	}
	EmitSound("NPC_Antlion.MeleeAttack");
}

// --- wings and sounds ----------------------------------------------------------------------------------------------

void CNPC_Antlion::SetWings(bool open)
{
	// Keeps a repeated animation event from starting the looping wing sound again.
	if (m_bWingsOpen == open)
		return;
	m_bWingsOpen = open;
	if (open)
	{
		CPASAttenuationFilter filter(this, "NPC_Antlion.WingsOpen");
		// Sent reliably, since a lost start message would leave a client without the loop.
		filter.MakeReliable();
		EmitSound(filter, entindex(), "NPC_Antlion.WingsOpen");
		SetBodygroup(1, 1);
		m_bWingsSoundPlaying = true;
	}
	else
	{
		StopSound("NPC_Antlion.WingsOpen");
		SetBodygroup(1, 0);
	}
}

// Each flag is cleared with its sound, so a second call does nothing for that sound. The base
// class comes last to end its own loops.
void CNPC_Antlion::StopLoopingSounds()
{
	if (m_bWingsSoundPlaying)
	{
		StopSound("NPC_Antlion.WingsOpen");
		m_bWingsSoundPlaying = false;
	}
	if (m_bAgitatedSound)
	{
		StopSound("NPC_Antlion.LoopingAgitated");
		m_bAgitatedSound = false;
	}
	BaseClass::StopLoopingSounds();
}

void CNPC_Antlion::IdleSound()
{
	EmitSound("NPC_Antlion.Idle");
	// ShouldPlayIdleSound stays silent until this time, leaving at least 4 seconds between idle
	// sounds.
	m_flIdleDelay = Now() + 4.0f;
}

void CNPC_Antlion::PainSound(const CTakeDamageInfo*) { EmitSound("NPC_Antlion.Pain"); }

bool CNPC_Antlion::ShouldPlayIdleSound()
{
	if (GetState() != NPC_STATE_IDLE && GetState() != NPC_STATE_ALERT)
		return false;
	if (m_spawnflags & SF_ANTLION_GAG)
		return false;
	if (m_flIdleDelay > Now())
		return false;
	// The last gate passes one call in 21 on average, which spreads the sounds of a group out.
	return EngineRandomInt(0, 20) == 0;
}

float CNPC_Antlion::MaxYawSpeed() { return GetActivity() == ACT_WALK ? 16.0f : 32.0f; }

// Only adds facing targets and returns false, leaving the mover to choose the yaw. A running
// antlion turns toward a near enemy, and one fleeing a thumper keeps the thumper partly in view.
bool CNPC_Antlion::OverrideMovementYaw(const AILocalMoveGoal_t&, float)
{
	CBaseEntity* enemy = GetEnemy();
	if (enemy && GetNavigator() && GetNavigator()->GetMovementActivity() == ACT_RUN)
	{
		const Vector lkp = GetEnemyLKP();
		const Vector delta = lkp - GetAbsOrigin();
		// Sums the three axis distances instead of taking a length. An offset of (300, 250, 0)
		// sums to 550 and fails, although the straight distance is about 390.
		if (std::fabs(delta.x) + std::fabs(delta.y) + std::fabs(delta.z) < 512.0f)
			AddFacingTargetWithOffset(enemy, lkp, 1.0f, 0.2f);
	}
	if (IsCurSchedule(SCHED_ANTLION_FLEE_THUMPER))
	{
		if (CSound* sound = RememberedSound(SOUND_THUMPER))
			AddFacingTargetPosition(sound->GetSoundOrigin(), 1.0f, 0.5f);
	}
	return false;
}

// --- damage ---------------------------------------------------------------------------------------------------------

void CNPC_Antlion::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	// Damage is scaled on a copy, so the caller's info stays as it was and only the base class
	// sees the change.
	CTakeDamageInfo adjusted = info;
	Vector flat = direction;
	// The direction isn't normalized again after this, so a steep hit knocks less sideways: (0.6,
	// 0, -0.8) gives 300 to 600 units of speed where a level one gives 500 to 1000.
	flat.z = 0.0f;
	const int type = info.GetDamageType();
	auto knock = [&]() {
		ApplyAbsVelocityImpulse(flat * EngineRandomFloat(500.0f, 1000.0f) + Vector(0, 0, 64));
		// Leaving the ground lets the impulse lift the body instead of it being held as standing.
		SetGroundEntity(nullptr);
	};
	if (GetActivity() == ACT_ANTLION_FLIP)
	{
		if (type & (kDamagePhysgun | DMG_CRUSH))
		{
			PainSound(&info);
			knock();
		}
		// A flipped antlion takes four times the damage, whatever the type: 10 becomes 40.
		adjusted.ScaleDamage(4.0f);
	}
	else if (((type & kDamagePhysgun) || ((type & (kDamageBlast | DMG_CRUSH)) && info.GetDamage() >= 25.0f)) &&
			 GetGroundEntity())
	{
		// Flipping needs ground underfoot. The physgun flips at whatever damage it does, while
		// blast and crush need 25 or more, so a blast of 30 flips and one of 20 doesn't.
		PainSound(&info);
		SetCondition(COND_ANTLION_FLIPPED);
		knock();
	}
	BaseClass::TraceAttack(adjusted, direction, trace);
}

bool CNPC_Antlion::ShouldGib(const CTakeDamageInfo& info)
{
	const int type = info.GetDamageType();
	// Checked first, so a hit that forbids gibs wins even if it's also a blast.
	if (type & (kDamageNeverGib | kDamageRemoveNoRagdoll))
		return false;
	if (type & (kDamageBlast | DMG_ALWAYSGIB))
		return true;
	// For other damage the body bursts only below -20; at exactly -20 it stays whole.
	return GetHealth() < -20;
}

bool CNPC_Antlion::CorpseGib(const CTakeDamageInfo& info)
{
	CEffectData data;
	data.m_vOrigin = WorldSpaceCenter();
	Vector normal = data.m_vOrigin - info.GetDamagePosition();
	NormalizeVector(normal);
	data.m_vNormal = normal;
	// Deeper overkill makes a bigger burst: health -250 gives scale 2, and from -500 down it stays
	// at 3.
	data.m_flScale = std::clamp(1.0f - 0.004f * static_cast<float>(GetHealth()), 1.0f, 3.0f);
	DispatchEffect("AntlionGib", data);
	return true;
}

void CNPC_Antlion::OnKilled(const CTakeDamageInfo& info)
{
	// Ends the looping wing sound and folds the wings before the base class takes over the death.
	SetWings(false);
	VacateSquadSlot();
	if (IsCurSchedule(SCHED_ANTLION_BURROW_IN) || IsCurSchedule(SCHED_ANTLION_BURROW_OUT))
		AddEFlags(0x10);
	// A crushing death warns others nearby through a physics danger sound, which lasts half a
	// second.
	if (info.GetDamageType() & DMG_CRUSH)
		CSoundEnt::InsertSound(SOUND_PHYSICS_DANGER, GetAbsOrigin(), 256, 0.5f, this);
	BaseClass::OnKilled(info);

	CBaseEntity* attacker = info.GetAttacker() ? static_cast<CBaseEntity*>(info.GetAttacker()) : nullptr;
	// The splat, blood and run-over sound are for a kill by a vehicle that would also gib the
	// body.
	if (attacker && attacker->GetServerVehicle() && ShouldGib(info))
	{
		TraceResult trace;
		UTIL_TraceLine(GetAbsOrigin() + Vector(0, 0, 64), attacker->GetAbsOrigin(), 0x0200400B, this, 0, &trace);
		UTIL_ImpactTrace(&trace, info.GetDamageType(), "Antlion.Splat");
		SpawnBlood(GetAbsOrigin(), Vector(0, 0, 1), BloodColor(), info.GetDamage());
		CPASAttenuationFilter filter(this, 0.8f);
		EmitSound(filter, entindex(), "NPC_Antlion.RunOverByVehicle");
	}
}

void CNPC_Antlion::Touch(CBaseEntity* other)
{
	if (!other)
		return;
	CBasePlayer* local = ConnectedSinglePlayer() ? UTIL_GetLocalPlayer() : nullptr;
	CBaseEntity* vehicle = local ? local->GetVehicleEntity() : nullptr;
	auto* driveable = dynamic_cast<CPropVehicleDriveable*>(vehicle);
	if (driveable && vehicle == other)
	{
		Vector velocity = vehicle->GetSmoothedVelocity();
		NormalizeVector(velocity);
		Vector toward = GetAbsOrigin() - vehicle->GetAbsOrigin();
		NormalizeVector(toward);
		const int rpm = driveable->GetNetworkedRPM();
		// A vehicle hit counts if the engine turns above 75 rpm and the direction test passes, or
		// regardless of both while the antlion is digging itself out.
		if ((rpm > 75 && DotProduct(velocity, toward) <= 0.0f) || IsCurSchedule(SCHED_ANTLION_BURROW_OUT))
		{
			if (GetActivity() == ACT_ANTLION_FLIP || IsCurSchedule(SCHED_ANTLION_BURROW_OUT))
			{
				float damage = static_cast<float>(GetHealth());
				// Draws 5 to 10 out of 0 to 10, so six times in eleven the extra 25 is added. With
				// 30 health, 30 damage leaves 0 and a whole body, while 55 leaves -25, below the
				// -20 limit in ShouldGib.
				if (EngineRandomInt(0, 10) > 4)
					damage += 25.0f;
				CTakeDamageInfo info(vehicle, local, damage, kDamageVehicle);
				CalculateMeleeDamageForce(&info, velocity, GetAbsOrigin());
				TakeDamage(info);
			}
			else
			{
				PainSound(nullptr);
				SetCondition(COND_ANTLION_FLIPPED);
				// Pushed level and away from the vehicle at up to 250, with 64 of lift. The
				// flipped condition makes the next contact during the flip a killing one.
				ApplyAbsVelocityImpulse(Vector(toward.x * 250.0f, toward.y * 250.0f, 0.0f) + Vector(0, 0, 64));
				SetGroundEntity(nullptr);
				CSoundEnt::InsertSound(SOUND_PHYSICS_DANGER, GetAbsOrigin(), 256, 0.5f, this);
			}
		}
	}
	BaseClass::Touch(other);
	// Only a player who isn't a valid enemy can push the antlion aside, and not while it's already
	// moving away or emerging.
	if (other->IsPlayer() && !IsValidEnemy(other) && !IsCurSchedule(SCHED_MOVE_AWAY) &&
		!IsCurSchedule(SCHED_ANTLION_BURROW_OUT) && !HasMemory(0x1))
	{
		PlayerPushing(other);
	}
	if (other->IsNPC() && other->Classify() == kClassAircraft)
	{
		// Contact with this class deals the current health plus 25, whichever state the antlion is
		// in.
		CTakeDamageInfo info(other, other, static_cast<float>(GetHealth() + 25), 0);
		Vector direction = GetAbsOrigin() - other->GetAbsOrigin();
		NormalizeVector(direction);
		GuessDamageForce(&info, direction, GetAbsOrigin());
		TakeDamage(info);
	}
}

// --- interactions and events ---------------------------------------------------------------------------------------

bool CNPC_Antlion::HandleInteraction(int interactionType, void*, CBaseCombatCharacter* sourceEntity)
{
	// The second test covers an id that hasn't been assigned: otherwise an interaction of type 0
	// would match it.
	if (interactionType != g_interactionAntlionUnburrow || g_interactionAntlionUnburrow == 0)
		return false;
	// The random half to one second keeps antlions woken together from all surfacing at once.
	m_flBurrowTime = Now() + EngineRandomFloat(0.5f, 1.0f);
	BurrowUse(sourceEntity, sourceEntity, USEMODE_ON, 0.0f);
	return true;
}

// Compares ids in an if chain because they are variables filled at registration, which can't be
// case labels. Ids that match nothing here go to the base class.
void CNPC_Antlion::HandleAnimEvent(animevent_t* event)
{
	const int id = event->event;
	const QAngle punchHit1(20, 0, -12), punchHit2(20, 0, 0), punchPounce(4, 0, 0);
	if (id == AE_ANTLION_WALK_FOOTSTEP)
		EmitSound("NPC_Antlion.Footstep", event->eventtime);
	else if (id == AE_ANTLION_FOOTSTEP_SOFT)
		EmitSound("NPC_Antlion.FootstepSoft", event->eventtime);
	else if (id == AE_ANTLION_FOOTSTEP_HEAVY)
		EmitSound("NPC_Antlion.FootstepHeavy", event->eventtime);
	else if (id == AE_ANTLION_MELEE_HIT1)
		MeleeAttack(100.0f, sk_antlion_swipe_damage.GetFloat(), punchHit1, Vector(-250, 1, 1));
	else if (id == AE_ANTLION_MELEE_HIT2)
		MeleeAttack(100.0f, sk_antlion_swipe_damage.GetFloat(), punchHit2, Vector(-350, 1, 1));
	else if (id == AE_ANTLION_MELEE_POUNCE)
		MeleeAttack(64.0f, sk_antlion_swipe_damage.GetFloat(), punchPounce, Vector(-250, 1, 1));
	else if (id == AE_ANTLION_MELEE1_SOUND)
		EmitSound("NPC_Antlion.MeleeAttackSingle");
	else if (id == AE_ANTLION_MELEE2_SOUND)
		EmitSound("NPC_Antlion.MeleeAttackDouble");
	else if (id == AE_ANTLION_OPEN_WINGS)
		SetWings(true);
	else if (id == AE_ANTLION_CLOSE_WINGS)
		SetWings(false);
	else if (id == AE_ANTLION_START_JUMP)
		StartJump();
	else if (id == AE_ANTLION_BURROW_IN || id == AE_ANTLION_BURROW_OUT)
	{
		const bool in = id == AE_ANTLION_BURROW_IN;
		EmitSound(in ? "NPC_Antlion.BurrowIn" : "NPC_Antlion.BurrowOut");
		UTIL_ScreenShake(GetAbsOrigin(), 0.5f, 80.0f, 1.0f, 256.0f, SHAKE_START);
		CreateDust(true);
		if (in)
		{
			// The burrow point is released with a 2 second delay, so others can't claim it while
			// this antlion is still sinking.
			if (CAI_Hint* hint = GetHintNode())
				hint->Unlock(2.0f);
		}
		else
		{
			// Becomes visible and targetable as it breaks the surface. This event touches neither
			// the non-solid flag nor the damage setting that hiding changes.
			RemoveEffects(EFFECTF_NODRAW);
			RemoveFlag(FL_NOTARGET);
		}
	}
	else if (id == AE_ANTLION_VANISH)
	{
		// Turns off collision, damage and drawing together, so that nothing hits or sees a body
		// that has gone under.
		AddSolidFlags(SOLIDF_NOT_SOLID);
		SetTakeDamage(0);
		AddEffects(EFFECTF_NODRAW);
		SetWings(false);
	}
	else
		BaseClass::HandleAnimEvent(event);
}
