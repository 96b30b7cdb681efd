#pragma once
// Ammunition pickups: the boxes a player walks over, the battery, and the ammo
// crate a player opens with use (or the crowbar) that serves whoever opened it
// when its lid is up.
#include "server/animation/baseanimating.h"
#include "server/entity/entityoutput.h"
#include "server/world/item.h"

class CBasePlayer;

// Gives amount scaled by the rules' quantity scale for the type (never below 1);
// answers what the player took. An unknown type prints an error and gives nothing.
int GiveScaledAmmo(CBasePlayer* player, float amount, const char* ammoName, bool suppressSound = false);

// One kind of ammunition box: what it gives and looks like.
struct AmmoItemRow
{
	const char* model;
	const char* ammoName;
	int amount;
};

class CItemAmmo : public CItem
{
public:
	QV_CLASS(CItemAmmo, CItem);
	explicit CItemAmmo(const AmmoItemRow& row) : m_row(row) {}

	void Spawn() override;
	void Precache() override;
	bool MyTouch(CBasePlayer* player) override;

	const AmmoItemRow& Row() const { return m_row; }

private:
	const AmmoItemRow& m_row;
};

class CItemBattery : public CItem
{
public:
	QV_CLASS(CItemBattery, CItem);
	void Spawn() override;
	void Precache() override;
	bool MyTouch(CBasePlayer* player) override;
};

class CItem_AmmoCrate : public CBaseAnimating
{
public:
	QV_CLASS(CItem_AmmoCrate, CBaseAnimating);
	DATA_DECLARE();

	static constexpr int kKinds = 9;
	static constexpr int AE_AMMOCRATE_PICKUP_AMMO = 22;
	static constexpr int kContentsGroup = 1;

	void Precache() override;
	void Spawn() override;
	int ObjectCaps() override;
	void OnRestore() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	bool CreateVPhysics() override;
	void HandleAnimEvent(animevent_t* event) override;

	void CrateThink();

	bool KeyValue(const char* key, const char* value) override;
	// The map's kind: a row of the table.
	int Kind() const;

	int32_t m_nAmmoType = 0;
	int m_nAmmoIndex = -1;
	float m_flCloseTime = 0.0f;
	COutputEvent m_OnUsed;
	EHANDLE m_hActivator;

private:
	void SetupCrate();
};
