// The officer's class: fields and keys, spawn, inputs, the baton, the shove and
// the melee sweep, the manhack on the belt, damage, death and flinching, and
// what the stun stick and the policing behaviour ask of it.
#include "server/npc/npc_metropolice.h"

#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/math/mathlib.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/random.h"
#include "server/ai/ai_memory.h"
#include "server/ai/ai_senses.h"
#include "server/ai/ai_squad.h"
#include "server/ai_behaviors/ai_goal_police.h"
#include "server/ai_navigation/ai_navigator.h"
#include "server/animation/basecombatweapon.h"
#include "server/animation/combat_damage.h"
#include "server/entity/globalstate.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_trace.h"
#include "server/npc/npc_manhack.h"
#include "server/physics/physics_collision.h"
#include "server/physics/props.h"
#include "server/player/gamerules.h"
#include "server/player/kr2_gamerules.h"
#include "server/player/kr2_player.h"
#include "server/player/player.h"
#include "server/player/player_pickup.h"
#include "server/vehicles/vehicle_base.h"
#include "server/weapons/weapon_stunstick.h"
#include "shared/animation/activities.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/eventlist.h"
#include "shared/animation/studio_queries.h"
#include "shared/gameplay/takedamageinfo.h"

// Builds the officer from map settings, then drives him through hooks that the engine, his weapon
// and his policing behaviour call. Decisions are recorded as conditions and flags, while animation
// events carry out the physical acts: the baton switches, the shove lands and the manhack leaves
// his hand on a particular frame. Melee deals its damage inside the trace filter, so sweeping is
// itself the attack. A carried manhack lives in m_hManhack from the deploy event until the throw,
// or until death releases it. The tamber_precriminal global runs through much of this, deciding
// whether a player is hated, heard or hurt.
ConVar sk_metropolice_health("sk_metropolice_health", "0");
ConVar sk_metropolice_simple_health("sk_metropolice_simple_health", "26");
ConVar metropolice_charge("metropolice_charge", "1");
ConVar metropolice_move_and_melee("metropolice_move_and_melee", "1");
ConVar metropolice_chase_use_follow("metropolice_chase_use_follow", "0");
ConVar sk_metropolice_stitch_reaction("sk_metropolice_stitch_reaction", "1.0");
ConVar sk_metropolice_stitch_tight_hitcount("sk_metropolice_stitch_tight_hitcount", "2");
ConVar sk_metropolice_stitch_at_hitcount("sk_metropolice_stitch_at_hitcount", "1");
ConVar sk_metropolice_stitch_behind_hitcount("sk_metropolice_stitch_behind_hitcount", "3");
ConVar sk_metropolice_stitch_along_hitcount("sk_metropolice_stitch_along_hitcount", "2");
ConVar sk_metropolice_stitch_distance("sk_metropolice_stitch_distance", "1000");

namespace
{
constexpr char kDefaultModel[] = "models/police.mdl";
constexpr char kCheapModel[] = "models/police_cheaple.mdl";
constexpr int kCheapWithheldCaps = 0x801000 | 0x20000040;
constexpr int kShotMask = 0x46004003;
constexpr int kFloorSweepMask = 0x600400B;
// The drawn and release events arrive as plain numbers, while the shove, baton and deploy events
// are looked up by name in HandleAnimEvent.
constexpr int kEventWeaponDrawn = 50;
constexpr int kEventReleaseManhack = 51;
constexpr int kDamageShove = 15;
constexpr int kDispositionHate = 1;
// The manhack in hand: packed, carried, and quiet about state changes while carried.
constexpr int kManhackCarriedFlags = 0x90080;
// This bit is part of kManhackCarriedFlags (0x90080 & 0x80 is 0x80), so ReleaseManhack has to
// clear it as well as SF_MANHACK_CARRIED.
constexpr int kManhackStateNoiseFlag = 0x80;
constexpr int kSolidNotSolid = 0x4;
constexpr int kPlayerHeldGameFlag = 4;
// Sounds whose owner a pre-criminal officer does not care about when it is neutral toward it.
constexpr int kSoundContextPrecriminalIgnored = 0x8;

bool WorldIsPrecriminal() { return GlobalEntity_GetStateByName("tamber_precriminal") == GLOBAL_ON; }
// The baton hurts a player only once the pre-criminal state is switched off, not while it is dead.
bool PrecriminalStateOff() { return GlobalEntity_GetStateByName("tamber_precriminal") == GLOBAL_OFF; }

// The officer's melee sweep: a character is struck only when the officer may hurt it, and a player
// only takes damage while the world is not pre-criminal; a suit takes three quarters of it away.
class CTraceFilterMetroPolice : public CTraceFilterEntitiesOnly
{
public:
	// The damage record is kept by pointer, so the caller's CTakeDamageInfo must outlive the
	// filter.
	CTraceFilterMetroPolice(const IHandleEntity* passEntity, int collisionGroup, const CTakeDamageInfo* damage,
							float forceScale, bool damageAnyNPC)
		: m_pPassEnt(passEntity), m_collisionGroup(collisionGroup), m_pDamage(damage), m_flForceScale(forceScale),
		  m_bDamageAnyNPC(damageAnyNPC)
	{
	}

	// Does the striking as well as the filtering: each entity that passes the checks is hurt here,
	// during the trace. Returning false lets the sweep carry on past the entity; returning true
	// stops it there and records the victim for GetHitEntity.
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override
	{
		if (!UTIL_StandardFilterRules(handle, contentsMask) || !UTIL_PassEntityFilter(handle, m_pPassEnt))
			return false;
		CBaseEntity* entity = UTIL_EntityFromHandle(handle);
		if (!entity || !entity->ShouldCollide(m_collisionGroup, contentsMask))
			return false;
		if (g_gameRules && !g_gameRules->ShouldCollide(m_collisionGroup, entity->GetCollisionGroup()))
			return false;
		if (entity->m_takedamage == DAMAGEABLE_NO)
			return false;
		// A blow to an occupied vehicle is passed to its driver, so from here on the disposition,
		// suit and damage checks concern the driver. The vehicle itself must already have passed
		// the damageable test.
		if (IServerVehicle* vehicle = entity->GetServerVehicle())
			if (CBaseEntity* driver = vehicle->GetPassenger())
				entity = driver;

		CBaseEntity* attacker = m_pDamage->GetAttacker();
		if (!attacker)
			return false;
		Vector direction = entity->WorldSpaceCenter() - attacker->WorldSpaceCenter();
		NormalizeVector(direction);
		// Works on a copy because the force and suit scaling below belong to this one victim.
		// Scaling the shared record would carry over to whatever the sweep meets next.
		CTakeDamageInfo hit = *m_pDamage;
		CalculateMeleeDamageForce(&hit, direction, attacker->WorldSpaceCenter(), m_flForceScale);
		// A victim off the ground has no friction to resist the push, so the force is cut to a
		// thousandth.
		if (!(entity->GetFlags() & FL_ONGROUND))
			hit.ScaleDamageForce(0.001f);

		CBaseCombatCharacter* attackerCharacter = attacker->GetCombatCharacter();
		CBaseCombatCharacter* victim = entity->GetCombatCharacter();
		// When either side is not a combat character, such as a loose prop, the thing is knocked
		// from the player's grip and damaged, but false is returned so that it cannot shield a
		// character behind it.
		if (!attackerCharacter || !victim)
		{
			PlayerPickupForceDropIfHeld(entity);
			if (hit.GetDamage() != 0.0f)
				entity->TakeDamage(hit);
			return false;
		}
		// Unless damageAnyNPC is set, characters the officer does not hate are passed through
		// unharmed. Players are exempt from this test, so a neutral player can still be struck.
		if (!m_bDamageAnyNPC && attackerCharacter->GetRelationshipDisposition(entity) != kDispositionHate &&
			!entity->IsPlayer())
			return false;
		CBasePlayer* player = ToBasePlayer(entity);
		if ((hit.GetDamage() != 0.0f && !player) || (player && PrecriminalStateOff()))
		{
			if (player && player->IsSuitEquipped())
			{
				// With a suit, the shove's 15 points become 3.75, and the force shrinks by the
				// same factor.
				hit.ScaleDamage(0.25f);
				hit.ScaleDamageForce(0.25f);
			}
			entity->TakeDamage(hit);
		}
		// Recorded even when no damage was dealt. Shove depends on this to push a player whom the
		// pre-criminal state protects from harm.
		m_pHit = entity;
		return true;
	}
	CBaseEntity* GetHitEntity() const { return m_pHit; }

private:
	const IHandleEntity* m_pPassEnt;
	int m_collisionGroup;
	const CTakeDamageInfo* m_pDamage;
	// Keeps its value between traces, so one filter can serve several sweeps and still report the
	// character struck.
	CBaseEntity* m_pHit = nullptr;
	float m_flForceScale;
	bool m_bDamageAnyNPC;
};
} // namespace

// The save and restore table, which also binds map keys, inputs and outputs. State that must
// survive a saved game needs an entry here; FIELD_TIME entries are adjusted to the clock on
// restore, so deadlines keep their remaining time. PrecriminalUse is listed so that the use
// pointer set in Spawn can be saved by name.
DATA_BEGIN(CNPC_MetroPolice)
DATA_FIELD(m_iPistolClips, FIELD_INTEGER)
DATA_KEYFIELD(m_iManhacks, FIELD_INTEGER, "manhacks")
DATA_KEYFIELD(m_fWeaponDrawn, FIELD_BOOLEAN, "weapondrawn")
DATA_FIELD(m_bSimpleCops, FIELD_BOOLEAN)
DATA_FIELD(m_LastShootSlot, FIELD_INTEGER)
DATA_EMBEDDED(m_TimeYieldShootSlot)
DATA_EMBEDDED(m_BatonSwingTimer)
DATA_EMBEDDED(m_NextChargeTimer)
DATA_FIELD(m_vecBurstTargetPos, FIELD_POSITION_VECTOR)
DATA_FIELD(m_vecBurstDelta, FIELD_VECTOR)
DATA_FIELD(m_nBurstHits, FIELD_INTEGER)
DATA_FIELD(m_nMaxBurstHits, FIELD_INTEGER)
DATA_FIELD(m_nBurstReloadCount, FIELD_INTEGER)
DATA_FIELD(m_vecBurstLineOfDeathDelta, FIELD_VECTOR)
DATA_FIELD(m_vecBurstLineOfDeathOrigin, FIELD_POSITION_VECTOR)
DATA_FIELD(m_nBurstMode, FIELD_INTEGER)
DATA_FIELD(m_nBurstSteerMode, FIELD_INTEGER)
DATA_FIELD(m_flBurstSteerDistance, FIELD_FLOAT)
DATA_FIELD(m_flBurstPredictTime, FIELD_TIME)
DATA_FIELD(m_vecBurstPredictedVelocityDir, FIELD_VECTOR)
DATA_FIELD(m_vecBurstPredictedSpeed, FIELD_FLOAT)
DATA_FIELD(m_flValidStitchTime, FIELD_TIME)
DATA_FIELD(m_flNextLedgeCheckTime, FIELD_TIME)
DATA_FIELD(m_flTaskCompletionTime, FIELD_TIME)
DATA_FIELD(m_bShouldActivateBaton, FIELD_BOOLEAN)
DATA_FIELD(m_flBatonDebounceTime, FIELD_TIME)
DATA_FIELD(m_flLastPhysicsFlinchTime, FIELD_TIME)
DATA_FIELD(m_flLastDamageFlinchTime, FIELD_TIME)
DATA_FIELD(m_flNextPainSoundTime, FIELD_TIME)
DATA_FIELD(m_flNextLostSoundTime, FIELD_TIME)
DATA_FIELD(m_nIdleChatterType, FIELD_INTEGER)
DATA_FIELD(m_bPlayerIsNear, FIELD_BOOLEAN)
DATA_FIELD(m_bPlayerTooClose, FIELD_BOOLEAN)
DATA_FIELD(m_bKeepFacingPlayer, FIELD_BOOLEAN)
DATA_FIELD(m_flChasePlayerTime, FIELD_TIME)
DATA_FIELD(m_vecPreChaseOrigin, FIELD_VECTOR)
DATA_FIELD(m_flPreChaseYaw, FIELD_FLOAT)
DATA_FIELD(m_nNumWarnings, FIELD_INTEGER)
DATA_FIELD(m_iNumPlayerHits, FIELD_INTEGER)
DATA_OUTPUT(m_OnStunnedPlayer, "OnStunnedPlayer")
DATA_FIELD(m_hManhack, FIELD_EHANDLE)
DATA_FIELD(m_hBlockingProp, FIELD_EHANDLE)
DATA_EMBEDDED(m_Sentences)
DATA_FIELD(m_nRecentDamage, FIELD_INTEGER)
DATA_FIELD(m_flRecentDamageTime, FIELD_TIME)
DATA_FIELD(m_flLastHitYaw, FIELD_FLOAT)
DATA_INPUTFUNC(FIELD_VOID, "EnableManhackToss", InputEnableManhackToss)
DATA_INPUTFUNC(FIELD_STRING, "SetPoliceGoal", InputSetPoliceGoal)
DATA_INPUTFUNC(FIELD_BOOLEAN, "ActivateBaton", InputActivateBaton)
DATA_USEFUNC(PrecriminalUse)
DATA_END()

QV_ENTITY_FACTORY(npc_metropolice, CNPC_MetroPolice);

// The shoot-slot timer starts with the same 2 to 6 second range that Spawn sets again, and the
// sentence player is tied to this officer.
CNPC_MetroPolice::CNPC_MetroPolice() : m_TimeYieldShootSlot(2.0f, 6.0f), m_Sentences(this)
{
	EnsureClassRegistered();
}

CNPC_MetroPolice* CNPC_MetroPolice::FromEntity(CBaseEntity* entity) { return dynamic_cast<CNPC_MetroPolice*>(entity); }

// Sentences are set up only after the base components exist; if the base fails, its failure is
// passed on and nothing more is built.
bool CNPC_MetroPolice::CreateComponents()
{
	if (!BaseClass::CreateComponents())
		return false;
	InitSentences();
	return true;
}

bool CNPC_MetroPolice::CreateBehaviors()
{
	AddBehavior(&m_RappelBehavior);
	AddBehavior(&m_FollowBehavior);
	AddBehavior(&m_PolicingBehavior);
	AddBehavior(&m_ActBusyBehavior);
	AddBehavior(&m_AssaultBehavior);
	AddBehavior(&m_StandoffBehavior);
	AddBehavior(&m_FuncTankBehavior);
	// The policing behaviour speaks through the officer's own sentence object rather than one of
	// its own, so a ClearQueue on m_Sentences affects its lines too.
	m_PolicingBehavior.SetSentences(&m_Sentences);
	return BaseClass::CreateBehaviors();
}

void CNPC_MetroPolice::Precache()
{
	// The model name is chosen here from the spawn flags, which is why Spawn must call Precache
	// before SetModel.
	m_ModelName = AllocPooledString((m_spawnflags & SF_METROPOLICE_CHEAP) ? kCheapModel : kDefaultModel);
	PrecacheModel(STRING(GetModelName()));
	// The manhack is created in mid-game by StartDeployManhack, so its assets have to be loaded
	// along with the officer's.
	UTIL_PrecacheOther("npc_manhack");
	PrecacheScriptSound("NPC_Metropolice.Shove");
	PrecacheScriptSound("NPC_MetroPolice.WaterSpeech");
	PrecacheScriptSound("NPC_MetroPolice.HidingSpeech");
	BaseClass::Precache();
}

// Map keys and spawn flags are already in place when this runs. The steps before InitializeNPC
// describe the body and its abilities; those after it adjust what it has set up, such as senses,
// enemy memory and the active weapon.
void CNPC_MetroPolice::Spawn()
{
	Precache();
	SetModel(STRING(GetModelName()));
	SetHullType(0);
	SetHullSizeNormal();
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_NOT_STANDABLE);
	SetMoveType(MOVETYPE_STEP);
	SetBloodColor(247);

	m_nIdleChatterType = 1;
	m_bSimpleCops = (m_spawnflags & SF_METROPOLICE_SIMPLE_VERSION) != 0;
	if (m_spawnflags & SF_METROPOLICE_NOCHATTER)
		AddSpawnFlags(SF_NPC_GAG);
	// The convar is read once, so a later change affects officers spawned afterwards and not those
	// already standing.
	SetHealth(m_bSimpleCops ? sk_metropolice_simple_health.GetInt() : sk_metropolice_health.GetInt());

	m_flFieldOfView = -0.2f;
	SetState(NPC_STATE_NONE);
	// Cheap officers go without these abilities; the set added on the following line is common to
	// both kinds.
	if (!(m_spawnflags & SF_METROPOLICE_CHEAP))
		CapabilitiesAdd(kCheapWithheldCaps);
	CapabilitiesAdd(0x1 | 0x40200000 | 0x4000000 | 0x8000C00 | 0x1000000);

	m_nBurstHits = 0;
	m_HackedGunPos = Vector(0, 0, 55);
	m_iPistolClips = 5;
	InitializeNPC();

	if (m_spawnflags & SF_METROPOLICE_MID_RANGE_ATTACK)
	{
		// Engagement distance and sight are raised together, since a longer reach is of no use
		// against an enemy he cannot see. Weapon_Equip gives the weapon the same 3500 units.
		m_flDistTooFar = 3500.0f;
		if (GetSenses())
			GetSenses()->SetDistLook(3500.0f);
	}
	m_hManhack = nullptr;
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	// Anything but a pistol counts as already drawn. A pistol with the weapondrawn key unset stays
	// invisible until the drawn event clears EFFECTF_NODRAW.
	if (weapon && !weapon->ClassMatches("weapon_pistol"))
		m_fWeaponDrawn = true;
	if (!m_fWeaponDrawn && weapon)
		weapon->AddEffects(EFFECTF_NODRAW);

	m_TimeYieldShootSlot.SetInterval(2.0f, 6.0f);
	m_TimeYieldShootSlot.Force();
	if (GetEnemies())
		GetEnemies()->SetFreeKnowledgeDuration(6.0f);

	m_bShouldActivateBaton = false;
	// A negative time lies before any game time, so no stitch window is open until another
	// officer's interaction grants one.
	m_flValidStitchTime = -1.0f;
	m_flNextLedgeCheckTime = -1.0f;
	m_nBurstReloadCount = 20;
	SetBurstMode(false);

	// The flag demands a weapon he does not own, so it is dropped with a warning, and later checks
	// of the flag will not pick stitching for him.
	if ((m_spawnflags & SF_METROPOLICE_ALWAYS_STITCH) && !Weapon_OwnsThisType("weapon_smg1"))
	{
		Warning("Warning! Metrocop is trying to use the stitch behavior but he has no smg1!\n");
		RemoveSpawnFlags(SF_METROPOLICE_ALWAYS_STITCH);
	}
	m_nNumWarnings = 0;
	m_bPlayerTooClose = false;
	m_bKeepFacingPlayer = false;
	m_flChasePlayerTime = 0.0f;
	m_vecPreChaseOrigin = Vector(0, 0, 0);
	m_flPreChaseYaw = 0.0f;
	SetUse(&CNPC_MetroPolice::PrecriminalUse);
	// Shows the manhack on the model while any are left; StartDeployManhack switches the bodygroup
	// back when the last one goes.
	if (m_iManhacks)
		SetBodygroup(1, 1);
}

// Only a living officer accepts the use key, which is what lets a player reach PrecriminalUse.
int CNPC_MetroPolice::ObjectCaps()
{
	int caps = BaseClass::ObjectCaps();
	if (GetLifeState() == LIFESTATE_ALIVE)
		caps |= CAPS_IMPULSE_USE;
	return caps;
}

// The zero vector means that no origin has been stored, as Spawn leaves it.
bool CNPC_MetroPolice::HasPreChaseOrigin() const { return m_vecPreChaseOrigin != Vector(0, 0, 0); }

// Twice the ideal speed means he reaches full pace in half a second: at 200 units per second the
// acceleration is 400.
float CNPC_MetroPolice::GetIdealAccel() const { return GetIdealSpeed() * 2.0f; }

// The officer looks where his body faces, not along the actor layer's latched eyes or head.
Vector CNPC_MetroPolice::EyeDirection3D() { return BodyDirection3D(); }

// Turning on the spot is quickest and running slowest, 120 against 15, so a running officer swings
// round in a wide arc.
float CNPC_MetroPolice::MaxYawSpeed()
{
	switch (GetActivity())
	{
	case ACT_WALK:
	case ACT_WALK_CROUCH:
	case ACT_RUN_CROUCH:
		return 25.0f;
	case ACT_RUN:
	case ACT_RUN_HURT:
		return 15.0f;
	case ACT_TURN_LEFT:
	case ACT_TURN_RIGHT:
		return 120.0f;
	default:
		return 45.0f;
	}
}

int CNPC_MetroPolice::CalcWeaponProficiency(CBaseCombatWeapon* weapon)
{
	if (weapon && weapon->ClassMatches("weapon_pistol"))
		return WEAPON_PROFICIENCY_POOR;
	if (weapon && weapon->ClassMatches("weapon_smg1"))
		return WEAPON_PROFICIENCY_VERY_GOOD;
	return BaseClass::CalcWeaponProficiency(weapon);
}

void CNPC_MetroPolice::Weapon_Equip(CBaseCombatWeapon* weapon)
{
	BaseClass::Weapon_Equip(weapon);
	if ((m_spawnflags & SF_METROPOLICE_MID_RANGE_ATTACK) && weapon)
	{
		weapon->m_fMaxRange1 = 3500.0f;
		weapon->m_fMaxRange2 = 3500.0f;
	}
}

// The capability is denied to officers who arrest or stitch, whatever the base would answer. The
// cast is needed because ShouldUseStitchBehavior is not const.
bool CNPC_MetroPolice::HasCapabilityBit6() const
{
	auto* self = const_cast<CNPC_MetroPolice*>(this);
	if ((m_spawnflags & SF_METROPOLICE_ARREST_ENEMY) || self->ShouldUseStitchBehavior())
		return false;
	return BaseClass::HasCapabilityBit6();
}

// Any bullet counts as heavy, however little damage it does; other damage is judged by the base
// class.
bool CNPC_MetroPolice::IsHeavyDamage(const CTakeDamageInfo& info)
{
	if (info.GetDamageType() & DMG_BULLET)
		return true;
	return BaseClass::IsHeavyDamage(info);
}

// Not a pure query: when he holds no attack slot it tries to occupy one, and a true result can
// mean that a slot was just claimed. OnFriendUsed gives the slot up again.
bool CNPC_MetroPolice::CanBeUsedAsAFriend()
{
	if (HasStrategySlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2))
		return true;
	return OccupySquadSlotRange(SQUAD_SLOT_ATTACK1, SQUAD_SLOT_ATTACK2);
}

bool CNPC_MetroPolice::OnFriendUsed()
{
	VacateSquadSlot();
	return true;
}

void CNPC_MetroPolice::PlayFlinchGesture()
{
	BaseClass::PlayFlinchGesture();
	// Holds his fire for at least half a second, so that he does not shoot through the flinch.
	GetShotRegulator().FireNoEarlierThan(Now() + 0.5f);
}

// --- the baton and the hooks others call ----------------------------------------------------------------

bool CNPC_MetroPolice::CarriesStunStick()
{
	CBaseCombatWeapon* weapon = GetActiveWeapon();
	return weapon && weapon->ClassMatches("weapon_stunstick");
}

bool CNPC_MetroPolice::IsStunStickOn()
{
	auto* stick = dynamic_cast<CWeaponStunStick*>(GetActiveWeapon());
	return stick && stick->IsStunActive();
}

// Records the wish and raises a condition; the stick itself changes later, when the baton
// animation event calls SetStunActive. The comparison is with the last request, not the stick's
// present state, so repeating a request does not raise the condition again.
void CNPC_MetroPolice::RequestBatonState(bool on)
{
	if (!CarriesStunStick() || on == m_bShouldActivateBaton)
		return;
	m_bShouldActivateBaton = on;
	SetCondition(COND_METROPOLICE_CHANGE_BATON_STATE);
}

bool CNPC_MetroPolice::StunStickShouldKnockOut(CBaseEntity* target)
{
	// Both knock-out hooks defer to the policing behaviour and do nothing unless it is enabled, so
	// an officer without an active police goal never knocks anyone out through them.
	return m_PolicingBehavior.IsEnabled() && m_PolicingBehavior.ShouldKnockOutTarget(target);
}

void CNPC_MetroPolice::OnStunStickKnockOut(CBaseEntity* target)
{
	if (m_PolicingBehavior.IsEnabled())
		m_PolicingBehavior.KnockOutTarget(target);
}

// Any hit refreshes the last attack time, but the output and the hit count are for players alone.
void CNPC_MetroPolice::OnStunStickHit(CBaseEntity* target)
{
	m_flLastAttackTime = Now();
	if (target && target->IsPlayer())
	{
		m_OnStunnedPlayer.FireOutput(this, this);
		++m_iNumPlayerHits;
	}
}

// A hostile policing target makes the player a criminal even in the pre-criminal world. Otherwise
// only GLOBAL_ON protects him, so a dead global counts as criminal here although
// PrecriminalStateOff is false for it.
bool CNPC_MetroPolice::IsPlayerTreatedAsCriminal()
{
	if (m_PolicingBehavior.IsEnabled() && m_PolicingBehavior.TargetIsHostile())
		return true;
	return !WorldIsPrecriminal();
}

void CNPC_MetroPolice::InputEnableManhackToss(InputData&)
{
	if (m_spawnflags & SF_METROPOLICE_NO_MANHACK_DEPLOY)
	{
		RemoveSpawnFlags(SF_METROPOLICE_NO_MANHACK_DEPLOY);
		NetworkStateChanged();
	}
}

void CNPC_MetroPolice::InputActivateBaton(InputData& data)
{
	// A value that is not boolean is read as a request to switch off.
	const bool on = data.value.FieldType() == FIELD_BOOLEAN ? data.value.Bool() : false;
	RequestBatonState(on);
}

// Resolves the name in two steps, so that the message tells a missing entity from one of the wrong
// type. Either failure returns early and leaves the current goal as it was.
void CNPC_MetroPolice::InputSetPoliceGoal(InputData& data)
{
	const char* wanted = data.value.String();
	const char* name = GetEntityName() != STRING_NONE ? STRING(GetEntityName()) : "";
	CBaseEntity* found = gEntList.FindEntityByName(nullptr, wanted);
	if (!found)
	{
		DevMsg("SetPoliceGoal: %s (%s) unable to find ai_goal_police: %s\n", name, GetClassname(), wanted);
		return;
	}
	auto* goal = dynamic_cast<CAI_PoliceGoal*>(found);
	if (!goal)
	{
		DevMsg("SetPoliceGoal: %s (%s)'s target %s is not an ai_goal_police entity!\n", name, GetClassname(), wanted);
		return;
	}
	m_PolicingBehavior.Enable(goal);
}

// --- sight of the player, sounds, damage and death --------------------------------------------------------

int CNPC_MetroPolice::GetRelationshipDisposition(CBaseEntity* target)
{
	const int disposition = BaseClass::GetRelationshipDisposition(target);
	if (!target || target->Classify() != 1 || disposition != kDispositionHate || IsPlayerTreatedAsCriminal())
		return disposition;
	// Hatred of a player is softened to 4 before he is a criminal, except while a chase is
	// running. With a chase time of 30, he is hated at 29.9 and no longer at 30.
	return (m_flChasePlayerTime != 0.0f && m_flChasePlayerTime > Now()) ? kDispositionHate : 4;
}

bool CNPC_MetroPolice::QueryHearSound(CSound* sound)
{
	// Before the player counts as a criminal, such a sound is ignored if its owner is still valid
	// and the officer is neutral toward him. During a chase the disposition is hate, so the same
	// sound is heard.
	if (!IsPlayerTreatedAsCriminal() && sound && ((sound->SoundType() & kSoundContextPrecriminalIgnored) && sound->ValidateOwner()))
	{
		CBaseEntity* owner = sound->GetOwner();
		if (owner && GetRelationshipDisposition(owner) == 4)
			return false;
	}
	return BaseClass::QueryHearSound(sound);
}

void CNPC_MetroPolice::TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace)
{
	if (m_bSimpleCops && m_takedamage == DAMAGEABLE_YES)
	{
		// Turns the shot into the officer's own frame and reverses it, giving the yaw toward the
		// shooter. A shot from directly behind travels along his forward axis, (1,0,0); reversed
		// it is (-1,0,0), a yaw of 180, which GetFlinchActivity takes as behind.
		Vector local;
		MatrixInverseRotateVector(direction, EntityToWorldTransform(), local);
		local = -local;
		QAngle angles;
		VectorToAngles(local, angles);
		m_flLastHitYaw = angles.y;
	}
	BaseClass::TraceAttack(info, direction, trace);
}

int CNPC_MetroPolice::OnTakeDamage_Alive(const CTakeDamageInfo& info)
{
	// Being hurt while set to arrest counts as resistance, and the whole squad is told before the
	// damage is applied.
	if (m_spawnflags & SF_METROPOLICE_ARREST_ENEMY)
		SignalSquadResistance();
	if (info.GetAttacker() && info.GetAttacker() == GetEnemy())
	{
		// Only damage from the current enemy is summed, and each hit loses its fraction: 7.9 adds
		// 7.
		m_nRecentDamage += static_cast<int>(info.GetDamage());
		m_flRecentDamageTime = Now();
	}
	return BaseClass::OnTakeDamage_Alive(info);
}

int CNPC_MetroPolice::GetFlinchActivity(bool heavy, bool gesture)
{
	if (m_bSimpleCops && !gesture)
	{
		const int behind = CAI_BaseNPC::GetActivityID("ACT_METROPOLICE_FLINCH_BEHIND");
		// Each special flinch is used only if the model has a sequence for it; otherwise the base
		// class chooses. TraceAttack runs before the damage, so the yaw belongs to the hit being
		// answered.
		if (m_flLastHitYaw > 90.0f && m_flLastHitYaw < 270.0f && behind >= 0 && SelectWeightedSequence(behind) >= 0)
			return behind;
		const int group = m_LastHitGroup;
		if ((group == 2 || group == 6 || group == 7) && SelectWeightedSequence(ACT_FLINCH_STOMACH) >= 0)
			return ACT_FLINCH_STOMACH;
	}
	return BaseClass::GetFlinchActivity(heavy, gesture);
}

void CNPC_MetroPolice::OnKilled(const CTakeDamageInfo& info)
{
	// A manhack still in hand is set free when its carrier dies, so it fights on instead of
	// staying parented to the body. This happens before the base class handles the death, while
	// his enemy and squad can still be passed to it.
	if (CBaseEntity* held = m_hManhack.Get())
	{
		if (held->GetLifeState() == LIFESTATE_ALIVE)
			ReleaseManhack();
		m_hManhack = nullptr;
	}
	CBasePlayer* player = ToBasePlayer(info.GetAttacker());
	auto* rules = dynamic_cast<CKestrune2*>(g_gameRules);
	if (player && rules && rules->ShouldNPCDropHealth(player))
	{
		const Vector offset = RandomVectorInRange(-4.0f, 4.0f);
		// Each angle is drawn in its own statement because C++ does not fix the order in which
		// constructor arguments are evaluated, and the random sequence would depend on it.
		const float pitch = EngineRandomFloat(0.0f, 360.0f);
		const float yaw = EngineRandomFloat(0.0f, 360.0f);
		const float roll = EngineRandomFloat(0.0f, 360.0f);
		const QAngle angles(pitch, yaw, roll);
		DropItem("item_healthvial", WorldSpaceCenter() + offset, angles);
		// Reported after the drop so that the rules can take it into account when next asked by
		// ShouldNPCDropHealth.
		rules->NoteNPCDroppedHealth();
	}
	BaseClass::OnKilled(info);
}

void CNPC_MetroPolice::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	BaseClass::VPhysicsCollision(index, event);
	if (!event)
		return;
	// Of the two colliding objects, index is the officer's own, so !index picks the other one: 0
	// gives 1, and 1 gives 0.
	IPhysicsObject* other = event->pObjects[!index];
	if (!other || !(other->GetGameFlags() & kPlayerHeldGameFlag))
		return;
	auto* holder = dynamic_cast<CKR2_Player*>(UTIL_GetLocalPlayer());
	auto* object = static_cast<CBaseEntity*>(other->GetGameData());
	// The game flag alone does not settle it; the player must really be holding this entity.
	// During a shove the touch is ignored, so the same contact does not set off another.
	if (!holder || !object || !holder->IsHoldingEntity(object) || IsCurSchedule(SCHED_METROPOLICE_SHOVE))
		return;
	SetCondition(COND_METROPOLICE_PLAYER_TOO_CLOSE);
	m_bPlayerTooClose = true;
}

bool CNPC_MetroPolice::OnMoveBlocked(AIMoveOutcome* result)
{
	CBaseEntity* blocker = GetNavigator()->GetBlockingEntity();
	auto* prop = dynamic_cast<CPhysicsProp*>(blocker);
	// Remembers a prop only if it has health left and so can be broken. Any other blocker clears
	// the handle, so an earlier prop is not mistaken for the present obstacle.
	m_hBlockingProp = prop && prop->GetHealth() > 0 ? prop : nullptr;
	return BaseClass::OnMoveBlocked(result);
}

// --- interactions, activities and animation events ---------------------------------------------------------

bool CNPC_MetroPolice::HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity)
{
	if (interactionType == InteractionStitch())
	{
		// Opens a window of 1.0 to 1.2 seconds from now; the random part keeps officers signalled
		// together from all expiring at once.
		m_flValidStitchTime = Now() + EngineRandomFloat(1.0f, 1.2f);
		return true;
	}
	if (interactionType == InteractionIdleChatter())
	{
		// The chatter type travels in the pointer value itself, so data must not be dereferenced
		// here.
		m_nIdleChatterType = static_cast<int>(reinterpret_cast<intptr_t>(data));
		return true;
	}
	if (interactionType == InteractionSentence())
	{
		m_Sentences.ClearQueue();
		return true;
	}
	if (interactionType == InteractionHitByPlayerThrownPhysObj())
	{
		// A script would keep the condition from steering him, so there the chase is started
		// directly; otherwise the condition leaves the response to his normal schedule choice.
		if (m_bInAScript || GetState() == NPC_STATE_SCRIPT)
			StartPlayerChase();
		else
			SetCondition(COND_METROPOLICE_PHYSOBJECT_ASSAULT);
		return true;
	}
	return BaseClass::HandleInteraction(interactionType, data, sourceEntity);
}

// A burning run and a push after more than two warnings skip the base translation; at the third
// warning the push becomes a melee attack. The idle check comes last so that it also catches idles
// produced by the base class.
int CNPC_MetroPolice::NPC_TranslateActivity(int activity)
{
	int translated = activity;
	if (activity == ACT_RUN && (GetFlags() & FL_ONFIRE))
		translated = ACT_RUN_ON_FIRE;
	else if (activity == CAI_BaseNPC::GetActivityID("ACT_PUSH_PLAYER") && m_nNumWarnings > 2)
		translated = ACT_MELEE_ATTACK1;
	else
		translated = BaseClass::NPC_TranslateActivity(activity);
	if (m_fWeaponDrawn && translated == ACT_IDLE && (GetState() == NPC_STATE_COMBAT || IsStunStickOn()))
		translated = ACT_IDLE_ANGRY;
	return translated;
}

void CNPC_MetroPolice::HandleAnimEvent(animevent_t* event)
{
	const int e = event->event;
	if (e == EventList_FindNumber("AE_METROPOLICE_SHOVE"))
	{
		Shove();
		return;
	}
	if (e == EventList_FindNumber("AE_METROPOLICE_BATON_ON") || e == EventList_FindNumber("AE_METROPOLICE_BATON_OFF"))
	{
		// The held weapon may have changed since the animation began, so the event is swallowed
		// quietly if it is no longer a stun stick.
		if (auto* stick = dynamic_cast<CWeaponStunStick*>(GetActiveWeapon()))
			stick->SetStunActive(e == EventList_FindNumber("AE_METROPOLICE_BATON_ON"));
		return;
	}
	if (e == EventList_FindNumber("AE_METROPOLICE_START_DEPLOY"))
	{
		StartDeployManhack();
		return;
	}
	if (e == kEventWeaponDrawn)
	{
		m_fWeaponDrawn = true;
		if (CBaseCombatWeapon* weapon = GetActiveWeapon())
			weapon->RemoveEffects(EFFECTF_NODRAW);
		return;
	}
	if (e == kEventReleaseManhack)
	{
		ThrowManhack();
		return;
	}
	BaseClass::HandleAnimEvent(event);
}

// --- melee --------------------------------------------------------------------------------------------------

CBaseEntity* CNPC_MetroPolice::CheckTraceHullAttack(const Vector& start, const Vector& end, const Vector& mins,
													 const Vector& maxs, int damage, int, float forceScale,
													 bool damageAnyNPC)
{
	// Every baton hit is a slash, whatever kind the caller names.
	CTakeDamageInfo hit(this, this, static_cast<float>(damage), DMG_SLASH);
	CTraceFilterMetroPolice filter(this, 0, &hit, forceScale, damageAnyNPC);
	TraceResult trace;
	UTIL_TraceHull(start, end, mins, maxs, kShotMask, &filter, &trace);
	if (CBaseEntity* struck = filter.GetHitEntity())
		return struck;
	Vector worldMins, worldMaxs;
	CollisionProp()->WorldSpaceAABB(&worldMins, &worldMaxs);
	const Vector low(GetAbsOrigin().x, GetAbsOrigin().y, worldMins.z + 1.0f);
	UTIL_TraceHull(low, end, mins, maxs, kFloorSweepMask, &filter, &trace);
	return filter.GetHitEntity();
}

void CNPC_MetroPolice::Shove()
{
	CBaseEntity* hurt = CheckTraceHullAttackForward(16.0f, Vector(-16, -16, -16), Vector(16, 16, 16), kDamageShove,
													DMG_CLUB, 1.0f, false);
	if (CBasePlayer* player = ToBasePlayer(hurt))
	{
		player->ViewPunch(QAngle(8.0f, 14.0f, 0.0f));
		QAngle angles;
		VectorToAngles(player->GetAbsOrigin() - GetAbsOrigin(), angles);
		Vector push;
		// The push replaces the player's velocity with 250 units per second directly away from the
		// officer. A direction of (0.6, 0, 0.8) gives (150, 0, 200), or (150, 0, 0) if he is
		// already in the air, so he is not thrown higher.
		AnglesToForward(angles, push);
		push *= 250.0f;
		if (!(player->GetFlags() & FL_ONGROUND))
			push.z = 0.0f;
		player->SetAbsVelocity(push);
		player->ForceDropOfCarriedPhysObjects(nullptr);
	}
	EmitSound("NPC_Metropolice.Shove");
}

// --- the belt manhack ----------------------------------------------------------------------------------------

void CNPC_MetroPolice::StartDeployManhack()
{
	if (m_iManhacks <= 0)
	{
		DevMsg("Error: Throwing manhack but out of manhacks!\n");
		return;
	}
	if (--m_iManhacks == 0)
		SetBodygroup(1, 0);
	CBaseEntity* manhack = CreateEntityByName("npc_manhack");
	if (!manhack)
		return;
	const int hand = LookupAttachment("LHand");
	Vector position = WorldSpaceCenter();
	QAngle angles = GetAbsAngles();
	// Without a left-hand attachment the manhack starts from the officer's centre with his own
	// angles.
	if (hand > 0)
		GetAttachment(hand, position, angles);
	manhack->SetAbsOrigin(position);
	manhack->SetAbsAngles(angles);
	// Set before DispatchSpawn so that the manhack spawns already in its carried state.
	manhack->AddSpawnFlags(kManhackCarriedFlags);
	DispatchSpawn(manhack);
	manhack->SetParent(this, hand);
	m_hManhack = manhack;
}

// Turns the carried manhack into a free one, but leaves m_hManhack set: ThrowManhack and OnKilled
// both clear it afterwards.
void CNPC_MetroPolice::ReleaseManhack()
{
	auto* manhack = dynamic_cast<CAI_BaseNPC*>(m_hManhack.Get());
	if (!manhack)
		return;
	manhack->RemoveSpawnFlags(SF_MANHACK_CARRIED);
	manhack->CreateVPhysics();
	manhack->RemoveSolidFlags(kSolidNotSolid);
	manhack->SetMoveType(MOVETYPE_VPHYSICS);
	// The world position and angles are read while it is still parented and written back after
	// detaching, so that it stays where the hand held it.
	const Vector at = manhack->GetAbsOrigin();
	const QAngle facing = manhack->GetAbsAngles();
	manhack->SetParent(nullptr);
	manhack->SetAbsOrigin(at);
	manhack->SetAbsAngles(facing);
	// Cleared before the state is set below, so the manhack is no longer held quiet when it enters
	// combat.
	manhack->RemoveSpawnFlags(kManhackStateNoiseFlag);
	manhack->ClearSchedule();
	if (CBaseEntity* enemy = GetEnemy())
	{
		manhack->SetEnemy(enemy);
		manhack->SetState(NPC_STATE_COMBAT);
		// Hands over the enemy's position as well, so the manhack can hunt at once without having
		// to see the target first.
		manhack->UpdateEnemyMemory(enemy, enemy->GetAbsOrigin());
	}
	if (CAI_Squad* squad = GetSquad())
		squad->AddMember(manhack);
}

// Release comes first because it reads m_hManhack and creates the physics object that the velocity
// is applied to. The handle is cleared last, after which the officer's death no longer concerns
// this manhack.
void CNPC_MetroPolice::ThrowManhack()
{
	CBaseEntity* manhack = m_hManhack.Get();
	if (!manhack)
		return;
	ReleaseManhack();
	if (IPhysicsObject* physics = manhack->VPhysicsGetObject())
	{
		Vector forward, right;
		AnglesToVectors(GetAbsAngles(), &forward, &right, nullptr);
		// Mostly a toss upward: forward is a unit vector and the sideways part is at most 16.
		// Facing along x with a random 0.5, the velocity is about (1, -8, 250).
		Vector velocity = forward + right * (16.0f * EngineRandomFloat(-1.0f, 1.0f));
		velocity.z += 250.0f;
		const Vector spin(0, 0, 0);
		physics->SetVelocity(&velocity, &spin);
	}
	m_hManhack = nullptr;
}
