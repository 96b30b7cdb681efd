#pragma once
// The base of the pickup items: it falls to the floor as a physics object,
// gives itself to a player who touches it when the game rules allow, and
// comes back after a while when they say so.
#include "server/animation/baseanimating.h"
#include "server/animation/player_pickup_vphysics.h"
#include "server/entity/entityoutput.h"

class CBasePlayer;

class CItem : public CBaseAnimating, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CItem, CBaseAnimating);
	DATA_DECLARE();

	// Spawn flag the multiplayer rules read: the item never comes back.
	static constexpr int SF_ITEM_NO_RESPAWN = 0x40000000;

	void Spawn() override;
	void Precache() override;
	int ObjectCaps() override { return BaseClass::ObjectCaps() | CAPS_IMPULSE_USE; }
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void TouchWaterContents(int event, int contents) override;
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;

	// Whether the player took the item; the base takes nothing.
	virtual bool MyTouch(CBasePlayer* player) { return false; }
	// Hides the item and brings it back at the rules' spot after their delay.
	CBaseEntity* Respawn() override;

	void ItemTouch(CBaseEntity* other);
	void Materialize();
	void ComeToRest();
	// Derived items that must settle first: no touching until they are at rest.
	void ActivateWhenAtRest();

	bool m_bActivateWhenAtRest = false;
	COutputEvent m_OnPlayerTouch;

protected:
	bool CreateItemVPhysicsObject();
};
