#pragma once
// The supply crate that breaks open into the items it was given, and the suit
// a player picks up.
#include "server/physics/props.h"
#include "server/world/item.h"

class CItem_ItemCrate : public CPhysicsProp
{
public:
	QV_CLASS(CItem_ItemCrate, CPhysicsProp);
	DATA_DECLARE();

	// The one kind that releases anything: the class "ItemClass" names.
	static constexpr int CRATE_SPECIFIC_ITEM = 0;

	void Precache() override;
	void Spawn() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	void OnBreaking(const Vector& velocity, const Vector& angularImpulse, CBaseEntity* breaker) override;

	int32_t m_CrateType = CRATE_SPECIFIC_ITEM;
	string_t m_strItemClass;
	int32_t m_nItemCount = 0;
};

class CItemSuit : public CItem
{
public:
	QV_CLASS(CItemSuit, CItem);

	// Spawn flag: the short log-on sentence.
	static constexpr int SF_SUIT_SHORTLOGON = 0x1;

	void Spawn() override;
	void Precache() override;
	bool MyTouch(CBasePlayer* player) override;
};
