#pragma once
// Every character that carries weapons and ammunition, as the client holds it:
// the player and the NPCs. It receives the carried weapons, the weapon in hand
// and the next attack time, keeps the ammunition counts, and switches weapons
// the way the server does so the local player's switches can be predicted.
#include <cstdint>

#include "client/animation/c_baseflex.h"

class C_BaseCombatWeapon;

class C_BaseCombatCharacter : public C_BaseFlex
{
public:
	const char* GetNetworkClassName() const override { return "C_BaseCombatCharacter"; }
	QV_CLIENT_CLASS();
	QV_RECV_TABLE_ACCESS(DT_BaseCombatCharacter);
	QV_RECV_TABLE_ACCESS(DT_BCCLocalPlayerExclusive);

	static constexpr int MAX_WEAPONS = 48;
	static constexpr int MAX_AMMO_TYPES = 32;
	// What an ammunition type of unlimited carry counts as.
	static constexpr int UNLIMITED_AMMO_COUNT = 999;

	static const char* ClassName() { return "C_BaseCombatCharacter"; }
	datadesc_t* GetPredictionDescMap() override;
	bool IsBaseCombatCharacter() const override { return true; }
	C_BaseCombatCharacter* MyCombatCharacterPointer() override { return this; }
	int BloodColor() const override { return m_bloodColor; }

	virtual bool Weapon_Switch(C_BaseCombatWeapon* weapon, int viewModelIndex = 0);
	// The weapon slots every combat character has, the player included.
	int WeaponCount() const { return MAX_WEAPONS; }
	// Switches to the game rules' next choice after current; false when they
	// have none (on the client they never do) or choose current itself.
	bool SwitchToNextWeaponChoice(C_BaseCombatWeapon* current);
	virtual bool Weapon_CanSwitchTo(C_BaseCombatWeapon* weapon);
	virtual C_BaseCombatWeapon* GetActiveWeapon() const;

	// 0 for index -1; 999 for a type of unlimited carry; 0 outside the table.
	int GetAmmoCount(int ammoIndex) const;
	int GetAmmoCount(const char* ammoName) const;
	// Takes count away, not below 0; nothing for a count below 1 or an unlimited type.
	void RemoveAmmo(int count, int ammoIndex);
	void RemoveAmmo(int count, const char* ammoName);
	// Out-of-range indices change nothing.
	void SetAmmoCount(int count, int ammoIndex);
	void RemoveAllAmmo();
	C_BaseCombatWeapon* GetWeapon(int slot) const;
	// The first carried weapon (slots 0 to 47) of that exact class name and sub-type.
	C_BaseCombatWeapon* Weapon_OwnsThisType(const char* className, int subType = 0) const;

	float m_flNextAttack = 0.0f;
	int32_t m_bloodColor = 0;
	int32_t m_iAmmo[MAX_AMMO_TYPES] = {};
	CHandleBase m_hMyWeapons[MAX_WEAPONS];
	CHandleBase m_hActiveWeapon;

protected:
	// The player's vehicle seat may forbid its standard weapons; other characters have none.
	virtual bool UsingStandardWeaponsInVehicle() { return true; }
};
