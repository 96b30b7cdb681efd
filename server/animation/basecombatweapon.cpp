/*
 * Runs a weapon's life as an entity, from reading its script and falling to the ground to being
 * carried, dropped and removed. Spawn loads the script data through Precache and then calls
 * FallInit, whose FallThink waits for the weapon to rest and ends in Materialize. Touch and Use
 * offer the weapon to a player; Equip stops its world behaviour and attaches it to an owner, and
 * Drop reverses that through FallInit. The stages share a single think and a single touch
 * function, so each stage replaces what the one before had set, and the order of those calls
 * matters. The tables describe which fields are saved, networked and predicted.
 */
#include "server/animation/basecombatweapon.h"

#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/animation/basecombatcharacter.h"
#include "server/entity/eventqueue.h"
#include "server/entity/sendprop.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/entry/util_shared.h"
#include "server/physics/physics_hook.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/weapons/weapon_list.h"
#include "shared/entity/entity_consts.h"
#include "shared/gameplay/ammodef.h"
#include "shared/physics/contents.h"
#include "shared/physics/physics_saverestore.h"

// The think and touch functions are listed along with the fields so that a saved weapon can resume
// the stage it was in, such as falling or waiting to materialize. A new function given to SetThink
// or SetTouch needs an entry too.
DATA_BEGIN(CBaseCombatWeapon)
DATA_FIELD(m_flNextPrimaryAttack, FIELD_TIME)
DATA_FIELD(m_flNextSecondaryAttack, FIELD_TIME)
DATA_FIELD(m_flTimeWeaponIdle, FIELD_TIME)
DATA_FIELD(m_bInReload, FIELD_BOOLEAN)
DATA_FIELD(m_bFireOnEmpty, FIELD_BOOLEAN)
DATA_FIELD(m_hOwner, FIELD_EHANDLE)
DATA_FIELD(m_iState, FIELD_INTEGER)
DATA_FIELD(m_iszName, FIELD_STRING)
DATA_FIELD(m_iPrimaryAmmoType, FIELD_INTEGER)
DATA_FIELD(m_iSecondaryAmmoType, FIELD_INTEGER)
DATA_FIELD(m_iClip1, FIELD_INTEGER)
DATA_FIELD(m_iClip2, FIELD_INTEGER)
DATA_FIELD(m_bFiresUnderwater, FIELD_BOOLEAN)
DATA_FIELD(m_fMinRange1, FIELD_FLOAT)
DATA_FIELD(m_fMinRange2, FIELD_FLOAT)
DATA_FIELD(m_fMaxRange1, FIELD_FLOAT)
DATA_FIELD(m_fMaxRange2, FIELD_FLOAT)
DATA_FIELD(m_iPrimaryAmmoCount, FIELD_INTEGER)
DATA_FIELD(m_iSecondaryAmmoCount, FIELD_INTEGER)
DATA_FIELD(m_nViewModelIndex, FIELD_INTEGER)
DATA_FIELD(m_nIdealSequence, FIELD_INTEGER)
DATA_FIELD(m_IdealActivity, FIELD_INTEGER)
DATA_FIELD(m_fFireDuration, FIELD_FLOAT)
DATA_FIELD(m_bReloadsSingly, FIELD_BOOLEAN)
DATA_FIELD(m_iSubType, FIELD_INTEGER)
DATA_FIELD(m_bRemoveable, FIELD_BOOLEAN)
DATA_FIELD(m_flUnlockTime, FIELD_TIME)
DATA_FIELD(m_hLocker, FIELD_EHANDLE)
DATA_CUSTOM_FIELD(m_pConstraint, GetPhysObjSaveRestoreOps(PIID_IPHYSICSCONSTRAINT))
DATA_ENTITYFUNC(DefaultTouch)
DATA_THINKFUNC(FallThink)
DATA_THINKFUNC(Materialize)
DATA_THINKFUNC(AttemptToMaterialize)
DATA_THINKFUNC(DestroyItem)
DATA_THINKFUNC(SetPickupTouch)
DATA_INPUTFUNC(FIELD_VOID, "HideWeapon", InputHideWeapon)
DATA_OUTPUT(m_OnPlayerUse, "OnPlayerUse")
DATA_OUTPUT(m_OnPlayerPickup, "OnPlayerPickup")
DATA_OUTPUT(m_OnNPCPickup, "OnNPCPickup")
DATA_END()

namespace
{
// The local weapon tables go to the owning player's client alone; an NPC's or
// an unowned weapon sends them to nobody.
void* SendProxy_SendLocalWeaponDataTable(const SendProp*, const void* structBase, const void* data,
										 CSendProxyRecipients* recipients, int)
{
	// The list is emptied first, so without a player as owner nobody remains on it. Client slots
	// count from 0 and player entities from 1: entity 1 is slot 0.
	recipients->ClearAllRecipients();
	const CBaseCombatWeapon* weapon = static_cast<const CBaseCombatWeapon*>(structBase);
	if (CBasePlayer* player = weapon->GetPlayerOwner())
		recipients->SetRecipient(player->entindex() - 1);
	return const_cast<void*>(data);
}

// Limit for both the force and the torque that the constraint holding a weapon in place
// withstands.
constexpr float kConstraintLimit = 4545.4546f;
constexpr int kCollisionGroupWeapon = 11;
// The client makes a weapon lying in the world glint.
constexpr int kEffectItemBlink = 0x80;
} // namespace

// The clips are sent with one added, so that -1, which stands for no clip, fits an unsigned value:
// -1 travels as 0 and 30 as 31. The view model number has a single bit and can only be 0 or 1.
SEND_TABLE_BEGIN(CBaseCombatWeapon, DT_LocalWeaponData)
SendPropIntMinusOne(SEND_MEMBER(m_iClip1), 8, SendProxy_IntAddOne),
	SendPropIntMinusOne(SEND_MEMBER(m_iClip2), 8, SendProxy_IntAddOne), SendPropInt(SEND_MEMBER(m_iPrimaryAmmoType), 8),
	SendPropInt(SEND_MEMBER(m_iSecondaryAmmoType), 8), SendPropInt(SEND_MEMBER(m_nViewModelIndex), 1, PROPF_UNSIGNED),
	SEND_TABLE_END()

		SEND_TABLE_BEGIN(CBaseCombatWeapon, DT_LocalActiveWeaponData)
			SendPropTime(SEND_MEMBER(m_flNextPrimaryAttack)),
	SendPropTime(SEND_MEMBER(m_flNextSecondaryAttack)),
	SendPropInt("m_nNextThinkTick", static_cast<int>(offsetof(CBaseCombatWeapon, m_nNextThinkTick)), 4),
	SendPropTime(SEND_MEMBER(m_flTimeWeaponIdle)), SEND_TABLE_END()

		EXTERN_SEND_TABLE(DT_BaseAnimating);

// Models, state and owner go out with the weapon itself, while the two local tables pass through
// the proxy that picks their recipient. Ammunition and attack times therefore reach the owning
// player only.
QV_SERVER_CLASS_IMPL(CBaseCombatWeapon, DT_BaseCombatWeapon)
SEND_TABLE_BEGIN(CBaseCombatWeapon, DT_BaseCombatWeapon)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseAnimating)),
	SendPropDataTable("LocalWeaponData", 0, &REFERENCE_SEND_TABLE(DT_LocalWeaponData),
					  SendProxy_SendLocalWeaponDataTable),
	SendPropDataTable("LocalActiveWeaponData", 0, &REFERENCE_SEND_TABLE(DT_LocalActiveWeaponData),
					  SendProxy_SendLocalWeaponDataTable),
	SendPropInt(SEND_MEMBER(m_iViewModelIndex), 11), SendPropInt(SEND_MEMBER(m_iWorldModelIndex), 11),
	SendPropInt(SEND_MEMBER(m_iState), 8, PROPF_UNSIGNED), SendPropEHandle(SEND_MEMBER(m_hOwner)), SEND_TABLE_END()

	// --- shared weapon resources --------------------------------------------------------------------

	int g_sModelIndexFireball = 0;
// These indexes stay 0 until PrecacheCommonWeaponEffects has filled them.
int g_sModelIndexWExplosion = 0;
int g_sModelIndexBloodDrop = 0;
int g_sModelIndexBloodSpray = 0;
int g_sModelIndexLaser = 0;
int g_sModelIndexLaserDot = 0;
const char* const g_pModelNameLaser = "sprites/laserbeam.vmt";
const char* const g_pModelNameSmoke = "sprites/steam1.vmt";

void PrecacheCommonWeaponEffects()
{
	// Without game rules the key is null, and the scripts are still requested.
	const char* key = g_gameRules ? g_gameRules->GetWeaponScriptKey() : nullptr;
	PrecacheWeaponScripts(filesystem, reinterpret_cast<const unsigned char*>(key));
	g_sModelIndexFireball = CBaseEntity::PrecacheModel("sprites/zerogxplode.vmt");
	g_sModelIndexWExplosion = CBaseEntity::PrecacheModel("sprites/WXplo1.vmt");
	g_sModelIndexSmoke = CBaseEntity::PrecacheModel(g_pModelNameSmoke);
	g_sModelIndexBubbles = CBaseEntity::PrecacheModel("sprites/bubble.vmt");
	g_sModelIndexBloodSpray = CBaseEntity::PrecacheModel("sprites/bloodspray.vmt");
	g_sModelIndexBloodDrop = CBaseEntity::PrecacheModel("sprites/blood.vmt");
	g_sModelIndexLaser = CBaseEntity::PrecacheModel(g_pModelNameLaser);
	g_sModelIndexLaserDot = CBaseEntity::PrecacheModel("sprites/laserdot.vmt");
	// These last resources are only loaded; their indexes are not kept.
	CBaseEntity::PrecacheModel("sprites/fire1.vmt");
	CBaseEntity::PrecacheModel("models/weapons/w_bullet.mdl");
	CBaseEntity::PrecacheScriptSound("BaseCombatWeapon.WeaponDrop");
	CBaseEntity::PrecacheScriptSound("BaseCombatWeapon.WeaponMaterialize");
}

// --- the prediction description ---------------------------------------------------------------------

// The networked fields first (the idle time twice), then those the client keeps for itself.
DATA_PRED_BEGIN(CBaseCombatWeapon)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_nNextThinkTick)
DATA_PRED_NETWORKED_FIELD(FIELD_EHANDLE, m_hOwner)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_iState)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_iViewModelIndex)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_iWorldModelIndex)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flNextPrimaryAttack)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flNextSecondaryAttack)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flTimeWeaponIdle)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_iPrimaryAmmoType)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_iSecondaryAmmoType)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_iClip1)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_iClip2)
DATA_PRED_NETWORKED_FIELD(FIELD_INTEGER, m_nViewModelIndex)
DATA_PRED_NETWORKED_FIELD(FIELD_FLOAT, m_flTimeWeaponIdle)
DATA_PRED_FIELD(FIELD_BOOLEAN, m_bInReload)
DATA_PRED_FIELD(FIELD_BOOLEAN, m_bFireOnEmpty)
DATA_PRED_FIELD(FIELD_FLOAT, m_flNextEmptySoundTime)
DATA_PRED_FIELD(FIELD_INTEGER, m_Activity)
DATA_PRED_FIELD(FIELD_FLOAT, m_fFireDuration)
DATA_PRED_FIELD(FIELD_STRING, m_iszName)
DATA_PRED_FIELD(FIELD_BOOLEAN, m_bFiresUnderwater)
DATA_PRED_FIELD(FIELD_FLOAT, m_fMinRange1)
DATA_PRED_FIELD(FIELD_FLOAT, m_fMinRange2)
DATA_PRED_FIELD(FIELD_FLOAT, m_fMaxRange1)
DATA_PRED_FIELD(FIELD_FLOAT, m_fMaxRange2)
DATA_PRED_FIELD(FIELD_BOOLEAN, m_bReloadsSingly)
DATA_PRED_FIELD(FIELD_BOOLEAN, m_bRemoveable)
DATA_PRED_FIELD(FIELD_INTEGER, m_iPrimaryAmmoCount)
DATA_PRED_FIELD(FIELD_INTEGER, m_iSecondaryAmmoCount)
DATA_PRED_END()

// --- construction ---------------------------------------------------------------------------------

CBaseCombatWeapon::CBaseCombatWeapon() { g_WeaponList.Add(this); }

// Takes the weapon off the list its constructor put it on. The constraint is destroyed only while
// the physics environment still exists; otherwise just the pointer is dropped.
CBaseCombatWeapon::~CBaseCombatWeapon()
{
	if (m_pConstraint && physenv)
		physenv->DestroyConstraint(m_pConstraint);
	m_pConstraint = nullptr;
	g_WeaponList.Remove(this);
}

// --- precache and spawn ---------------------------------------------------------------------------

void CBaseCombatWeapon::Precache()
{
	// Both types start at -1, so a weapon whose script can't be read has no ammunition type rather
	// than a stale one.
	NetworkSet(m_iPrimaryAmmoType, -1);
	NetworkSet(m_iSecondaryAmmoType, -1);
	const char* className = GetClassname();
	// On failure nothing below runs: no models or sounds are precached, and the rest of Spawn
	// continues without them.
	if (!ReadWeaponScript(filesystem, className, &m_hWeaponFileInfo, GetScriptKey()))
	{
		Msg("Error reading weapon data file for: %s\n", className);
		return;
	}
	const FileWeaponInfo_t& data = GetWpnData();
	NetworkSet(m_iPrimaryAmmoType, data.m_iAmmoType);
	NetworkSet(m_iSecondaryAmmoType, data.m_iAmmo2Type);
	// The script names a type but it resolved to -1. That is only reported, and the weapon goes on
	// without a usable type.
	if (data.m_szAmmo1[0] && m_iPrimaryAmmoType == -1)
		Msg("ERROR: Weapon (%s) using undefined primary ammo type (%s)\n", className, data.m_szAmmo1);
	if (data.m_szAmmo2[0] && m_iSecondaryAmmoType == -1)
		Msg("ERROR: Weapon (%s) using undefined secondary ammo type (%s)\n", className, data.m_szAmmo2);
	// An empty model name means there is nothing to load, and the index keeps its value.
	if (GetViewModel()[0])
		NetworkSet(m_iViewModelIndex, PrecacheModel(GetViewModel()));
	if (GetWorldModel()[0])
		NetworkSet(m_iWorldModelIndex, PrecacheModel(GetWorldModel()));
	for (int i = 0; i < NUM_SHOOT_SOUND_TYPES; ++i)
	{
		const char* sound = GetShootSound(i);
		if (sound[0])
			PrecacheScriptSound(sound);
	}
}

void CBaseCombatWeapon::Spawn()
{
	// Must come first: the clips, the world model and FallInit below all depend on the script data
	// it reads.
	Precache();
	SetSolid(SHAPE_BBOX);
	RemoveEFlags(EFLAG_USE_PARTITION_WHEN_NOT_SOLID);
	m_flNextEmptySoundTime = 0.0f;
	NetworkSet(m_iState, WEAPON_NOT_CARRIED);
	NetworkSet(m_nViewModelIndex, 0);
	SetSpawnClips(*this);
	if (GetWorldModel()[0])
		SetModel(GetWorldModel());
	// Starts the fall, the pickup touch and the first think, so a newly spawned weapon can be
	// touched even before it has landed.
	FallInit();
	SetCollisionGroup(kCollisionGroupWeapon);
	SetTakeDamage(DAMAGEABLE_EVENTS_ONLY);
	AddEFlags(EFLAG_DONTBLOCKLOS);
	m_bRemoveable = false;
	// Widens the box that players touch by 36 units, so they needn't stand right on the weapon.
	CollisionProp()->UseTriggerBounds(true, 36.0f);
	AddEffects(kEffectItemBlink);
}

// --- world life ---------------------------------------------------------------------------------------

void CBaseCombatWeapon::FallInit()
{
	// Spawn has just set this model, but Drop comes here too, and a weapon from a player's hands
	// may still have its view model. The physics shape is built from the model, so this comes
	// before it.
	if (GetWorldModel()[0])
		SetModel(GetWorldModel());
	VPhysicsDestroyObject();
	// If no physics object can be made, the weapon falls by simple gravity with a bounding box and
	// is a trigger all the same. FallThink then checks the ground flag instead of the physics
	// object.
	if (!VPhysicsInitNormal(SHAPE_BBOX, SOLIDF_TRIGGER, false))
	{
		SetMoveType(MOVETYPE_FLYGRAVITY);
		SetSolid(SHAPE_BBOX);
		AddSolidFlags(SOLIDF_TRIGGER);
	}
	else if ((m_spawnflags & SF_WEAPON_START_CONSTRAINED) && physenv && g_PhysWorldObject)
	{
		// Pins the weapon where it stands until the constraint breaks or Equip destroys it. This
		// needs the physics object just created as well as the world's.
		constraint_fixedparams_t fixed;
		// The world sits at the origin: the weapon's own transform is its place relative to it.
		const Matrix3x4& toWorld = EntityToWorldTransform();
		std::memcpy(fixed.attachedRefXform, &toWorld, sizeof(fixed.attachedRefXform));
		fixed.constraint.forceLimit = kConstraintLimit;
		fixed.constraint.torqueLimit = kConstraintLimit;
		m_pConstraint = physenv->CreateFixedConstraint(g_PhysWorldObject, VPhysicsGetObject(), nullptr, fixed);
		if (m_pConstraint)
			m_pConstraint->SetGameData(this);
	}
	// SetPickupTouch may install a think that removes the weapon. FallThink is set after it and
	// takes its place.
	SetPickupTouch();
	SetThink(&CBaseCombatWeapon::FallThink);
	SetNextThink(Now() + 0.1f);
}

void CBaseCombatWeapon::FallThink()
{
	// Schedules the next check before testing, so the weapon is looked at every 0.1 seconds until
	// it rests. Materialize then clears the think.
	SetNextThink(Now() + 0.1f);
	IPhysicsObject* physics = VPhysicsGetObject();
	const bool resting = physics ? physics->IsAsleep() : (GetFlags() & FL_ONGROUND) != 0;
	if (!resting)
		return;
	// Only a weapon that has an owner entity makes the landing sound.
	if (GetOwnerEntity())
		EmitSound("BaseCombatWeapon.WeaponDrop");
	Materialize();
}

void CBaseCombatWeapon::Materialize()
{
	// A hidden weapon is a respawned copy whose time has come: it appears with a sound. One that
	// simply fell is already visible and only gets its trigger and touch below.
	if (IsEffectActive(EFFECTF_NODRAW))
	{
		EmitSound("BaseCombatWeapon.WeaponMaterialize");
		RemoveEffects(EFFECTF_NODRAW);
		UpdateTransmitState();
		BumpMuzzleFlashParity();
	}
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_TRIGGER);
	SetPickupTouch();
	// Last, so that it ends the polling of FallThink or AttemptToMaterialize and also cancels a
	// removal that SetPickupTouch has just scheduled.
	SetThink(nullptr);
}

void CBaseCombatWeapon::AttemptToMaterialize()
{
	// The rules answer 0 when the weapon may appear now, otherwise the number of seconds to wait.
	// Only the time is set again below; the think function stays this one, so the question is
	// repeated until the answer is 0.
	const float wait = g_gameRules ? g_gameRules->WeaponTryRespawn(this) : 0.0f;
	if (wait == 0.0f)
	{
		Materialize();
		return;
	}
	SetNextThink(Now() + wait);
}

void CBaseCombatWeapon::CheckRespawn()
{
	if (g_gameRules && g_gameRules->WeaponShouldRespawn(this) == GR_WEAPON_RESPAWN_YES)
		Respawn();
}

// Creates the replacement for this weapon, hidden until its respawn time. It uses the game rules
// without testing them, so callers must make sure they exist, as CheckRespawn does.
CBaseEntity* CBaseCombatWeapon::Respawn()
{
	CBaseEntity* copy = CBaseEntity::Create(GetClassname(), g_gameRules->WeaponRespawnSpot(this), GetLocalAngles(),
											GetOwnerEntity());
	if (!copy)
	{
		Warning("Respawn failed to create %s!\n", GetClassname());
		return nullptr;
	}
	// Creating the copy also spawns it, which gives it a touch function and FallThink. Both are
	// overridden here, so nobody can take the copy before AttemptToMaterialize shows it.
	copy->AddEffects(EFFECTF_NODRAW);
	copy->SetTouch(nullptr);
	copy->SetThink(&CBaseCombatWeapon::AttemptToMaterialize);
	copy->SetNextThink(Now() + g_gameRules->WeaponRespawnTime(this));
	UTIL_DropToFloor(this, HITS_SOLID);
	return copy;
}

// Serves both as a direct call and as the think that Drop schedules. In multiplayer, a weapon that
// must not respawn is also removed after 30 seconds: dropped at 10, it can be touched from 11 and
// goes at 41.
void CBaseCombatWeapon::SetPickupTouch()
{
	SetTouch(&CBaseCombatWeapon::DefaultTouch);
	if (g_engineGlobals && g_engineGlobals->maxClients > 1 && (m_spawnflags & SF_WEAPON_NO_RESPAWN))
	{
		SetThink(&CBaseEntity::SUB_Remove);
		SetNextThink(Now() + 30.0f);
	}
}

void CBaseCombatWeapon::DefaultTouch(CBaseEntity* other)
{
	// A weapon that is dissolving can't be picked up any more.
	if (GetFlags() & FL_DISSOLVING)
		return;
	CBasePlayer* player = other && other->IsPlayer() ? dynamic_cast<CBasePlayer*>(other) : nullptr;
	// BumpWeapon decides whether the player takes the weapon; the pickup output fires only if he
	// does.
	if (player && player->BumpWeapon(this))
		OnPickedUp(player);
}

void CBaseCombatWeapon::Use(CBaseEntity* activator, CBaseEntity* caller, UseMode, float)
{
	CBasePlayer* player = activator && activator->IsPlayer() ? dynamic_cast<CBasePlayer*>(activator) : nullptr;
	if (!player)
		return;
	// Fires for each use by a player, before it is known whether he can take the weapon.
	m_OnPlayerUse.FireOutput(activator, caller);
	// A weapon the player can't take into his inventory is offered to him as an object to carry
	// instead.
	if (player->BumpWeapon(this))
		OnPickedUp(player);
	else
		player->PickupObject(this, true);
}

int CBaseCombatWeapon::ObjectCaps()
{
	int caps = BaseClass::ObjectCaps();
	// A weapon that follows an entity is in somebody's hands, so only a loose one can be used.
	if (!IsFollowingEntity())
		caps |= CAPS_IMPULSE_USE;
	return caps;
}

void CBaseCombatWeapon::OnPickedUp(CBaseCombatCharacter* newOwner)
{
	// A null owner also ends up in the NPC branch, so the output then has no activator.
	if (newOwner && newOwner->IsPlayer())
		m_OnPlayerPickup.FireOutput(newOwner, this);
	else
		m_OnNPCPickup.FireOutput(newOwner, this);
	m_bRemoveable = false;
}

// --- carrying -------------------------------------------------------------------------------------------

void CBaseCombatWeapon::Equip(CBaseCombatCharacter* owner)
{
	// Everything that belongs to lying in the world is switched off from here on: the motion, the
	// trigger, the constraint, the touch, the think and the physics object.
	SetAbsVelocity(vec3_origin);
	RemoveSolidFlags(SOLIDF_TRIGGER);
	FollowEntity(owner);
	SetOwner(owner);
	SetOwnerEntity(owner);
	if (m_pConstraint)
	{
		// Without this, the next Drop would pin the weapon again, since FallInit tests the same
		// flag.
		RemoveSpawnFlags(SF_WEAPON_START_CONSTRAINED);
		if (physenv)
			physenv->DestroyConstraint(m_pConstraint);
		// The constraint refers to the weapon's physics object, so it is destroyed before that
		// object is, further down. Clearing the pointer keeps the destructor from destroying it a
		// second time.
		m_pConstraint = nullptr;
	}
	// Both attacks are available at once, whatever delay the previous owner left behind.
	const float next = Now();
	NetworkSet(m_flNextPrimaryAttack, next);
	NetworkSet(m_flNextSecondaryAttack, next);
	SetTouch(nullptr);
	// Cancels whatever was pending, including the timed removal of a dropped weapon, which would
	// otherwise delete it from its new owner's hands.
	SetThink(nullptr);
	VPhysicsDestroyObject();
	if (owner && owner->IsPlayer())
	{
		// A player's weapon wears the view model while carried, an NPC's the world model. If the
		// name is empty, the current model stays.
		if (GetViewModel()[0])
			SetModel(GetViewModel());
	}
	else if (owner && owner->IsNPC())
	{
		const float next = Now();
		NetworkSet(m_flNextPrimaryAttack, next);
		NetworkSet(m_flNextSecondaryAttack, next);
		if (GetWorldModel()[0])
			SetModel(GetWorldModel());
	}
}

void CBaseCombatWeapon::Drop(const Vector& velocity)
{
	m_bRemoveable = true;
	// Marks a dropped weapon as one that doesn't come back, which in multiplayer also makes
	// SetPickupTouch schedule its removal.
	AddSpawnFlags(SF_WEAPON_NO_RESPAWN);
	SetPlaybackRate(0.0f);
	// Following ends before the movement type is set, so that the weapon moves by itself and not
	// with its owner.
	StopFollowingEntity();
	SetMoveType(MOVETYPE_FLYGRAVITY);
	SetGravity(1.0f);
	NetworkSet(m_iState, WEAPON_NOT_CARRIED);
	RemoveEffects(EFFECTF_NODRAW);
	UpdateTransmitState();
	// Builds the physics object that receives the launch below. It also sets a touch and a think,
	// which is why the replacements for both come after it.
	FallInit();
	SetGroundEntity(nullptr);
	// The dropper would take it straight back.
	SetThink(&CBaseCombatWeapon::SetPickupTouch);
	// For one second the weapon has no touch function; then SetPickupTouch restores it.
	SetNextThink(Now() + 1.0f);
	SetTouch(nullptr);
	// A physics object gets the launch and a fixed spin added to its motion. The gravity fallback
	// has no such object, so the entity's velocity is set directly.
	if (IPhysicsObject* physics = VPhysicsGetObject())
	{
		const Vector spin(200.0f, 200.0f, 200.0f);
		physics->AddVelocity(&velocity, &spin);
	}
	else
	{
		SetAbsVelocity(velocity);
	}
	SetOwnerEntity(nullptr);
	// The earlier UpdateTransmitState still found an owner and so kept the weapon from being sent.
	// SetOwner clears the handle and runs it again, and the clients can now receive the weapon.
	SetOwner(nullptr);
}

void CBaseCombatWeapon::UpdateActiveState(CBaseCombatCharacter* owner)
{
	// The default holds for each weapon that is not the owner's active one, and also when there is
	// no owner. For an active weapon, only a player can raise the state to on target.
	int32_t state = WEAPON_IS_CARRIED_BY_PLAYER;
	if (owner && owner->GetActiveWeapon() == this)
	{
		CBasePlayer* player = owner->IsPlayer() ? dynamic_cast<CBasePlayer*>(owner) : nullptr;
		const bool onTarget = player && player->m_fOnTarget;
		state = onTarget ? WEAPON_IS_ONTARGET : WEAPON_IS_ACTIVE;
	}
	// The state is networked, so it is written and announced only when it really differs.
	if (m_iState != state)
	{
		m_iState = state;
		NetworkStateChanged();
	}
}

// Removal is put off by 0.1 seconds, so code still holding the pointer can finish with it. Without
// a touch function nobody can pick the weapon up in the meantime.
void CBaseCombatWeapon::Delete()
{
	SetTouch(nullptr);
	SetThink(&CBaseEntity::SUB_Remove);
	SetNextThink(Now() + 0.1f);
}

void CBaseCombatWeapon::Kill() { Delete(); }

void CBaseCombatWeapon::DestroyItem()
{
	// The owner must let go of the weapon before it is scheduled for removal.
	if (CBaseCombatCharacter* owner = GetOwner())
		owner->RemovePlayerItem(this);
	Kill();
}

void CBaseCombatWeapon::InputHideWeapon(InputData&)
{
	CBaseCombatCharacter* owner = GetOwner();
	// The input affects only the weapon in use; one that is merely carried, or lies in the world,
	// ignores it.
	if (owner && owner->GetActiveWeapon() == this)
		SetWeaponVisible(false);
}

int CBaseCombatWeapon::UpdateTransmitState()
{
	// A carried weapon travels with its owner.
	if (m_hOwner.Get())
		return SetTransmitState(FL_EDICT_DONTSEND);
	return BaseClass::UpdateTransmitState();
}

// --- owner and lock ---------------------------------------------------------------------------------

CBaseCombatCharacter* CBaseCombatWeapon::GetOwner() const
{
	CBaseEntity* owner = m_hOwner.Get();
	// Gives any combat character, whereas GetPlayerOwner answers only for players. Both give null
	// when the owner no longer exists.
	return owner ? owner->GetCombatCharacter() : nullptr;
}

CBasePlayer* CBaseCombatWeapon::GetPlayerOwner() const
{
	CBaseEntity* owner = m_hOwner.Get();
	return owner ? owner->MyPlayerPointer() : nullptr;
}

void CBaseCombatWeapon::SetOwner(CBaseCombatCharacter* owner)
{
	// The handle is written first because UpdateTransmitState reads it to decide whether the
	// weapon is sent.
	m_hOwner = owner;
	NetworkStateChanged();
	UpdateTransmitState();
}

// Reserves the weapon for one entity for a time. Locked at 50 for 10 seconds, it is refused to
// others until 60, while the locker itself may take it throughout. A new lock replaces the old
// one.
void CBaseCombatWeapon::Lock(float seconds, CBaseEntity* locker)
{
	m_flUnlockTime = Now() + seconds;
	m_hLocker = locker;
}

bool CBaseCombatWeapon::IsLocked(CBaseEntity* asker) const
{
	return Now() < m_flUnlockTime && asker != m_hLocker.Get();
}

const char* CBaseCombatWeapon::GetWeaponEntityName() const { return m_iszName ? STRING(m_iszName) : ""; }

// --- script accessors ---------------------------------------------------------------------------------

const char* CBaseCombatWeapon::GetViewModel(int) const { return GetWpnData().m_szViewModel; }
// Like its neighbours, reads the record that Precache loads from the weapon's script. An empty
// string means no model, which callers check through the first character.
const char* CBaseCombatWeapon::GetWorldModel() const { return GetWpnData().m_szWorldModel; }
const char* CBaseCombatWeapon::GetAnimPrefix() const { return GetWpnData().m_szAnimPrefix; }
// -1 means the weapon fires straight from the reserve; Weapon_Equip then hands over the whole
// default load.
int CBaseCombatWeapon::GetMaxClip1() const { return GetWpnData().m_iMaxClip1; }
int CBaseCombatWeapon::GetMaxClip2() const { return GetWpnData().m_iMaxClip2; }
// May be larger than the clip, in which case Weapon_Equip gives the surplus to the owner as
// reserve.
int CBaseCombatWeapon::GetDefaultClip1() const { return GetWpnData().m_iDefaultClip1; }
int CBaseCombatWeapon::GetDefaultClip2() const { return GetWpnData().m_iDefaultClip2; }
int CBaseCombatWeapon::GetWeight() const { return GetWpnData().m_iWeight; }
bool CBaseCombatWeapon::AllowsAutoSwitchTo() const { return GetWpnData().m_bAutoSwitchTo; }
bool CBaseCombatWeapon::AllowsAutoSwitchFrom() const { return GetWpnData().m_bAutoSwitchFrom; }
int CBaseCombatWeapon::GetWeaponFlags() const { return GetWpnData().m_iFlags; }
// The slot number from the script, not the index in the owner's weapon array; several weapons may
// have the same one.
int CBaseCombatWeapon::GetSlot() const { return GetWpnData().m_iSlot; }
int CBaseCombatWeapon::GetPosition() const { return GetWpnData().m_iPosition; }
const char* CBaseCombatWeapon::GetName() const { return GetWpnData().m_szClassName; }
const char* CBaseCombatWeapon::GetPrintName() const { return GetWpnData().m_szPrintName; }
bool CBaseCombatWeapon::IsMeleeWeapon() const { return GetWpnData().m_bMeleeWeapon; }

const char* CBaseCombatWeapon::GetShootSound(int index) const
{
	// An index outside the range gives an empty string instead of null, so the result can be
	// tested by its first character, as Precache does.
	return index >= 0 && index < NUM_SHOOT_SOUND_TYPES ? GetWpnData().m_aShootSounds[index] : "";
}

const unsigned char* CBaseCombatWeapon::GetScriptKey()
{
	// Null when there are no game rules. Precache passes the result on to the script reader.
	return reinterpret_cast<const unsigned char*>(g_gameRules ? g_gameRules->GetWeaponScriptKey() : nullptr);
}
