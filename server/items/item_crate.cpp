/*
 * Breaks a crate into spawned copies of one item class, and lets a player put on the suit. A crate
 * is checked and precached in Spawn, its damage and impact energy are raised for airboats on the
 * way to the base class, and OnBreaking makes the contents. The suit needs only a touch: MyTouch
 * answers whether it was taken.
 */
#include "server/items/item_crate.h"

#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/entity/collisionproperty.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_clock.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/physics/physics_collision.h"
#include "server/player/player.h"
#include "server/world/sentences.h"

namespace
{
const char* const kCrateModel = "models/items/item_item_crate.mdl";
const char* const kSuitModel = "models/items/vuxsuit.mdl";
constexpr int kDamageAirboat = 0x2000000;
constexpr float kAirboatDamageScale = 10.0f;
constexpr float kAirboatImpactScale = 100.0f;
// A helicopter's rotor wash does not push the crate.
constexpr int kEFlagNoRotorWashPush = 0x200000;
constexpr int kResupplyAlwaysSpawn = 0x4;
} // namespace

// --- the supply crate -----------------------------------------------------------------------------

QV_ENTITY_FACTORY(item_item_crate, CItem_ItemCrate);

DATA_BEGIN(CItem_ItemCrate)
DATA_KEYFIELD(m_CrateType, FIELD_INTEGER, "CrateType")
DATA_KEYFIELD(m_strItemClass, FIELD_STRING, "ItemClass")
DATA_KEYFIELD(m_nItemCount, FIELD_INTEGER, "ItemCount")
DATA_END()

void CItem_ItemCrate::Precache()
{
	PrecacheModel(kCrateModel);
	SetModel(kCrateModel);
	BaseClass::Precache();
	// The contents are made in the middle of play, so their class is precached along with the
	// crate.
	if (m_CrateType == CRATE_SPECIFIC_ITEM && m_strItemClass != STRING_NONE)
		UTIL_PrecacheOther(STRING(m_strItemClass));
}

void CItem_ItemCrate::Spawn()
{
	ForceFadeScaleAlwaysVisible();
	m_ModelName = AllocPooledString(kCrateModel);
	// This check comes ahead of Precache and the base Spawn, so a crate with no class to release
	// does neither.
	if (m_strItemClass == STRING_NONE || !STRING(m_strItemClass)[0])
	{
		Warning("CItem_ItemCrate(%i):  CRATE_SPECIFIC_ITEM with NULL ItemClass string (deleted)!!!\n", entindex());
		UTIL_Remove(this);
		return;
	}
	Precache();
	SetModel(kCrateModel);
	AddEFlags(kEFlagNoRotorWashPush);
	BaseClass::Spawn();
}

int CItem_ItemCrate::OnTakeDamage(const CTakeDamageInfo& info)
{
	if (info.GetDamageType() & kDamageAirboat)
	{
		// The incoming info is const and belongs to the caller, so a copy is scaled: 5 points of
		// airboat damage reach the base class as 50.
		CTakeDamageInfo scaled = info;
		scaled.SetDamage(info.GetDamage() * kAirboatDamageScale);
		return BaseClass::OnTakeDamage(scaled);
	}
	return BaseClass::OnTakeDamage(info);
}

void CItem_ItemCrate::VPhysicsCollision(int index, gamevcollisionevent_t* event)
{
	// The event holds both colliding entities and index is this crate's own place, so 1 - index is
	// the other one.
	CBaseEntity* other = event->pEntities[1 - index];
	if (other && other->ClassMatches("prop_vehicle_airboat"))
	{
		// The larger scale holds for this one base call and is divided out again, or later impacts
		// with other things would keep it.
		m_impactEnergyScale *= kAirboatImpactScale;
		BaseClass::VPhysicsCollision(index, event);
		m_impactEnergyScale /= kAirboatImpactScale;
		return;
	}
	BaseClass::VPhysicsCollision(index, event);
}

void CItem_ItemCrate::OnBreaking(const Vector&, const Vector& angularImpulse, CBaseEntity* breaker)
{
	// A class no factory makes breaks the crate quietly, with nothing inside.
	if (m_CrateType != CRATE_SPECIFIC_ITEM || !EntityFactoryDictionary()->FindFactory(STRING(m_strItemClass)))
		return;
	for (int i = 0; i < m_nItemCount; ++i)
	{
		CBaseEntity* item = CreateEntityByName(STRING(m_strItemClass));
		if (!item)
			return;
		Vector origin;
		// Each axis is drawn from the middle half of the bounds: across a width of 40, an item
		// starts 10 to 30 units from the low side.
		CollisionProp()->RandomPointInBounds(Vector(0.25f, 0.25f, 0.25f), Vector(0.75f, 0.75f, 0.75f), &origin);
		item->SetAbsOrigin(origin);
		const float pitch = EngineRandomFloat(-20.0f, 20.0f);
		const float yaw = EngineRandomFloat(0.0f, 360.0f);
		const float roll = EngineRandomFloat(-20.0f, 20.0f);
		item->SetAbsAngles(QAngle(pitch, yaw, roll));
		item->SetAbsVelocity(RandomVectorInRange(-10.0f, 10.0f));
		item->SetLocalAngularVelocity(QAngle(angularImpulse.y, angularImpulse.z, angularImpulse.x));
		// Run over by a vehicle, the driver takes them at once; otherwise they settle first.
		CItem* pickup = dynamic_cast<CItem*>(item);
		if (pickup && (!breaker || !breaker->GetServerVehicle()))
			pickup->ActivateWhenAtRest();
		// Spawning sets a resupply's first think 0.2 to 0.4 seconds ahead. The changes below must
		// follow it, or that delay would replace the immediate think.
		DispatchSpawn(item);
		if (item->ClassMatches("item_dynamic_resupply"))
		{
			// One resupply of the batch gives something even to a full player; the others may give
			// nothing.
			if (i == 0)
				item->AddSpawnFlags(kResupplyAlwaysSpawn);
			item->SetNextThink(Now());
		}
	}
}

// --- the suit -------------------------------------------------------------------------------------

QV_ENTITY_FACTORY(item_suit, CItemSuit);

void CItemSuit::Precache() { PrecacheModel(kSuitModel); }

void CItemSuit::Spawn()
{
	Precache();
	SetModel(kSuitModel);
	BaseClass::Spawn();
	// The player must walk onto the suit itself.
	CollisionProp()->UseTriggerBounds(false, 0.0f);
}

bool CItemSuit::MyTouch(CBasePlayer* player)
{
	// False leaves the suit lying in the world for someone who still needs it.
	if (player->IsSuitEquipped())
		return false;
	UTIL_EmitSoundSuit(player->edict(), (m_spawnflags & SF_SUIT_SHORTLOGON) ? "!VUX_A0" : "!VUX_AAx");
	player->EquipSuit();
	return true;
}
