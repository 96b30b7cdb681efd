/*
 * Runs a pickup from placement through touch to removal or a timed return. Spawning sets the touch
 * handler and builds a physics body, or a box on the floor if that fails. A touch passes through
 * the game rules and then MyTouch, which decides whether the player takes the item. A taken item
 * is either removed or hidden by Respawn, whose think later calls Materialize to rebuild the body
 * and accept touches again. Touch and think handlers hold the current stage, so each step must set
 * or clear them.
 */
#include "server/world/item.h"

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/entityfactory.h"
#include "server/entry/server_clock.h"
#include "server/entry/util.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"

namespace
{
constexpr int kCollisionGroupWeapon = 11;
constexpr float kTriggerBloat = 24.0f;
constexpr float kHeldTriggerBloat = 48.0f;
constexpr unsigned int kFloorMask = 0x0200400B;
constexpr int kEFlagItem = 0x200000;
// A player marked this way takes no items.
constexpr int kEFlagNoItemPickup = 0x20000000;
constexpr int kRulesRespawnYes = 5;
constexpr int kDamageEventsOnly = 1;
constexpr int kPickupByPhysGun = 0;
} // namespace

DATA_BEGIN(CItem)
DATA_FIELD(m_bActivateWhenAtRest, FIELD_BOOLEAN)
DATA_OUTPUT(m_OnPlayerTouch, "OnPlayerTouch")
DATA_ENTITYFUNC(ItemTouch)
DATA_THINKFUNC(Materialize)
DATA_THINKFUNC(ComeToRest)
DATA_END()

void CItem::Precache()
{
	BaseClass::Precache();
	PrecacheScriptSound("Item.Materialize");
}

void CItem::Spawn()
{
	SetMoveType(MOVETYPE_FLYGRAVITY);
	SetSolid(SHAPE_BBOX);
	AddEFlags(EFLAG_DONTBLOCKLOS | kEFlagItem);
	SetCollisionGroup(kCollisionGroupWeapon);
	CollisionProp()->UseTriggerBounds(true, kTriggerBloat);
	SetTouch(&CItem::ItemTouch);
	if (CreateItemVPhysicsObject())
		SetTakeDamage(kDamageEventsOnly);
}

// True means the item has a body, physics or box; false means it fell out of the level and is
// already being removed.
bool CItem::CreateItemVPhysicsObject()
{
	// While the item waits to come to rest it is built without the trigger flag, which ComeToRest
	// adds later.
	int flags = GetSolidFlags() | SOLIDF_NOT_STANDABLE;
	if (!m_bActivateWhenAtRest)
		flags |= SOLIDF_TRIGGER;
	if (VPhysicsInitNormal(SHAPE_VPHYSICS, flags, false))
		return true;
	// No physics: a box that sits on the floor below it.
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(flags);
	if (UTIL_DropToFloor(this, kFloorMask) == -1)
	{
		const Vector origin = GetAbsOrigin();
		Warning("Item %s fell out of level at %f,%f,%f\n", GetClassname(), origin.x, origin.y, origin.z);
		UTIL_Remove(this);
		return false;
	}
	return true;
}

// Rest is assumed rather than measured: pickup opens after half a second, or sooner on water event
// 0.
void CItem::ActivateWhenAtRest()
{
	RemoveSolidFlags(SOLIDF_TRIGGER);
	m_bActivateWhenAtRest = true;
	SetThink(&CItem::ComeToRest);
	SetNextThink(Now() + 0.5f);
}

void CItem::ComeToRest()
{
	// Water contact can arrive when nothing is waiting; going on would clear another think, such
	// as a pending Materialize.
	if (!m_bActivateWhenAtRest)
		return;
	m_bActivateWhenAtRest = false;
	AddSolidFlags(SOLIDF_TRIGGER);
	SetThink(nullptr);
}

void CItem::TouchWaterContents(int event, int contents)
{
	BaseClass::TouchWaterContents(event, contents);
	if (event == 0)
		ComeToRest();
}

void CItem::Use(CBaseEntity* activator, CBaseEntity*, UseMode, float)
{
	if (CBasePlayer* player = ToBasePlayer(activator))
		player->PickupObject(this);
}

void CItem::ItemTouch(CBaseEntity* other)
{
	// A vehicle hands the touch to its driver.
	if (IServerVehicle* vehicle = other ? other->GetServerVehicle() : nullptr)
		other = vehicle->GetPassenger(VEHICLE_ROLE_DRIVER);
	CBasePlayer* player = ToBasePlayer(other);
	if (!player || (player->GetEFlags() & kEFlagNoItemPickup))
		return;
	if (!g_gameRules || !g_gameRules->CanHaveItem(player, this))
		return;
	if (!MyTouch(player))
	{
		// A refused item stays in place for another try, unless everything is being given out.
		if (IsGivingEverything())
			UTIL_Remove(this);
		return;
	}
	m_OnPlayerTouch.FireOutput(player, this);
	// Both handlers go before the item's fate is decided, so a taken item can't be touched again
	// or run an old think.
	SetTouch(nullptr);
	SetThink(nullptr);
	g_gameRules->PlayerGotItem(player, this);
	if (g_gameRules->ItemShouldRespawn(this) == kRulesRespawnYes)
		Respawn();
	else
		UTIL_Remove(this);
}

CBaseEntity* CItem::Respawn()
{
	SetTouch(nullptr);
	AddEffects(EFFECTF_NODRAW);
	VPhysicsDestroyObject();
	SetMoveType(MOVETYPE_NONE);
	SetSolid(SHAPE_BBOX);
	AddSolidFlags(SOLIDF_TRIGGER);
	if (g_gameRules)
		UTIL_SetOrigin(this, g_gameRules->ItemRespawnSpot(this));
	UTIL_DropToFloor(this, kFloorMask);
	SetThink(&CItem::Materialize);
	SetNextThink(g_gameRules ? g_gameRules->ItemRespawnTime(this) : Now());
	return this;
}

void CItem::Materialize()
{
	CreateItemVPhysicsObject();
	// Only an item hidden by Respawn makes the sound and reappears.
	if (IsEffectActive(EFFECTF_NODRAW))
	{
		EmitSound("Item.Materialize");
		RemoveEffects(EFFECTF_NODRAW);
		UpdateTransmitState();
		BumpMuzzleFlashParity();
	}
	SetTouch(&CItem::ItemTouch);
}

void CItem::OnPhysGunPickup(CBasePlayer*, int reason)
{
	// Other pickup reasons keep the usual bounds of 24 units; a drop restores them whatever its
	// reason.
	if (reason == kPickupByPhysGun)
		CollisionProp()->UseTriggerBounds(true, kHeldTriggerBloat);
}

void CItem::OnPhysGunDrop(CBasePlayer*, int) { CollisionProp()->UseTriggerBounds(true, kTriggerBloat); }
