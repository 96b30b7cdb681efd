#pragma once
// What a weapon asks of the weapon HUD: the selection element that hears of a
// pickup, and the loader of a weapon's HUD textures into its script record.
#include <cstdint>

class C_BaseCombatWeapon;

class CBaseHudWeaponSelection
{
public:
	virtual ~CBaseHudWeaponSelection() = default;
	virtual void OnWeaponPickup(C_BaseCombatWeapon* weapon) = 0;
};

// The weapon selection element; none until the weapon HUD makes one.
// Stand-in: waits for CHudWeaponSelection.
CBaseHudWeaponSelection* GetHudWeaponSelection();
// A test (or the weapon HUD) puts its selection element in place; null takes it away.
void SetHudWeaponSelection(CBaseHudWeaponSelection* selection);

namespace WeaponHudResource
{
// Reads the weapon's texture definitions into its record once.
// Stand-in: waits for WeaponHudResource::LoadAllWeaponIcons.
inline void LoadWeaponIcons(uint16_t) {}
} // namespace WeaponHudResource
