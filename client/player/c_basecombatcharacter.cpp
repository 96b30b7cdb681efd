/*
 * Receives a character's weapons as handles and resolves them on each use, so a weapon that has
 * gone reads as null. Ammunition is counted per type in one array, and every access by index is
 * checked first. Switching runs in a fixed order: the new weapon must be allowed, the old one must
 * holster, the active handle changes, and the new one deploys.
 */
#include "client/player/c_basecombatcharacter.h"

#include <cstring>

#include "client/entry/c_gamerules.h"
#include "client/player/c_basecombatweapon.h"
#include "shared/gameplay/ammodef.h"

EXTERN_RECV_TABLE(DT_BaseFlex);

namespace
{
bool UnlimitedCarry(int ammoIndex) { return GetAmmoDef()->MaxCarry(ammoIndex) == AMMO_UNLIMITED_CARRY; }

// Weapons use -1 for having no ammunition type, so callers may pass it on and rely on this check.
bool ValidAmmoIndex(int ammoIndex) { return ammoIndex >= 0 && ammoIndex < C_BaseCombatCharacter::MAX_AMMO_TYPES; }
} // namespace

// What only the character's own client receives (the server sends it to no other).
RECV_TABLE_BEGIN(C_BaseCombatCharacter, DT_BCCLocalPlayerExclusive)
RecvPropFloat(RECV_MEMBER(m_flNextAttack)),
	RecvPropInternalArray("m_hMyWeapons", static_cast<int>(offsetof(C_BaseCombatCharacter, m_hMyWeapons)),
						  sizeof(CHandleBase), C_BaseCombatCharacter::MAX_WEAPONS,
						  RecvPropEHandle(nullptr, 0, sizeof(CHandleBase), RecvProxy_IntToEHandle)),
	RECV_TABLE_END()

		QV_CLIENT_CLASS_IMPL(C_BaseCombatCharacter, DT_BaseCombatCharacter, CBaseCombatCharacter);
RECV_TABLE_BEGIN(C_BaseCombatCharacter, DT_BaseCombatCharacter)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseFlex)),
	RecvPropDataTable("bcc_localdata", 0, 0, &REFERENCE_RECV_TABLE(DT_BCCLocalPlayerExclusive)),
	RecvPropEHandle(RECV_MEMBER(m_hActiveWeapon), RecvProxy_IntToEHandle),
	RECV_TABLE_END()

		C_BaseCombatWeapon* C_BaseCombatCharacter::GetActiveWeapon() const
{
	C_BaseEntity* entity = ClientEntityFromHandle(m_hActiveWeapon);
	return entity ? entity->MyCombatWeaponPointer() : nullptr;
}

C_BaseCombatWeapon* C_BaseCombatCharacter::GetWeapon(int slot) const
{
	if (slot < 0 || slot >= MAX_WEAPONS)
		return nullptr;
	C_BaseEntity* entity = ClientEntityFromHandle(m_hMyWeapons[slot]);
	return entity ? entity->MyCombatWeaponPointer() : nullptr;
}

int C_BaseCombatCharacter::GetAmmoCount(int ammoIndex) const
{
	// The range check comes first because both the carry lookup and the array need a valid index.
	if (!ValidAmmoIndex(ammoIndex))
		return 0;
	if (UnlimitedCarry(ammoIndex))
		return UNLIMITED_AMMO_COUNT;
	return m_iAmmo[ammoIndex];
}

int C_BaseCombatCharacter::GetAmmoCount(const char* ammoName) const
{
	// A null name becomes index -1, which counts as 0 rounds.
	return GetAmmoCount(ammoName ? GetAmmoDef()->Index(ammoName) : -1);
}

void C_BaseCombatCharacter::RemoveAmmo(int count, int ammoIndex)
{
	if (count <= 0 || !ValidAmmoIndex(ammoIndex) || UnlimitedCarry(ammoIndex))
		return;
	// Comparing before subtracting stops the count at zero: taking 8 from 5 leaves 0, not -3.
	m_iAmmo[ammoIndex] = m_iAmmo[ammoIndex] > count ? m_iAmmo[ammoIndex] - count : 0;
}

void C_BaseCombatCharacter::RemoveAmmo(int count, const char* ammoName)
{
	RemoveAmmo(count, ammoName ? GetAmmoDef()->Index(ammoName) : -1);
}

void C_BaseCombatCharacter::SetAmmoCount(int count, int ammoIndex)
{
	// The count is stored as given, and a type of unlimited carry still reads as 999 afterwards.
	if (ValidAmmoIndex(ammoIndex))
		m_iAmmo[ammoIndex] = count;
}

void C_BaseCombatCharacter::RemoveAllAmmo()
{
	for (int32_t& count : m_iAmmo)
		count = 0;
}

C_BaseCombatWeapon* C_BaseCombatCharacter::Weapon_OwnsThisType(const char* className, int subType) const
{
	if (!className)
		return nullptr;
	for (int slot = 0; slot < MAX_WEAPONS; ++slot)
	{
		C_BaseCombatWeapon* weapon = GetWeapon(slot);
		if (weapon && std::strcmp(weapon->GetWeaponClassName(), className) == 0 && weapon->GetSubType() == subType)
			return weapon;
	}
	return nullptr;
}

bool C_BaseCombatCharacter::Weapon_CanSwitchTo(C_BaseCombatWeapon* weapon)
{
	if (!weapon || !UsingStandardWeaponsInVehicle())
		return false;
	// HasAnyAmmo judges the weapon with its present owner, who need not be this character. An
	// unowned empty weapon therefore still passes when this character holds rounds of its primary
	// type.
	if (!weapon->HasAnyAmmo())
	{
		const int type = weapon->GetPrimaryAmmoType();
		if (type < 0)
			return false;
		if (!UnlimitedCarry(type) && GetAmmoCount(type) <= 0)
			return false;
	}
	if (!weapon->CanDeploy())
		return false;
	C_BaseCombatWeapon* active = GetActiveWeapon();
	return !active || active->CanHolster();
}

bool C_BaseCombatCharacter::SwitchToNextWeaponChoice(C_BaseCombatWeapon* current)
{
	C_GameRules* rules = GameRules();
	C_BaseCombatWeapon* next = rules ? rules->GetNextBestWeapon(this, current) : nullptr;
	// Without the check against current, Weapon_Switch could take the same weapon as a request to
	// redeploy it.
	if (!next || next == current)
		return false;
	return Weapon_Switch(next, 0);
}

bool C_BaseCombatCharacter::Weapon_Switch(C_BaseCombatWeapon* weapon, int viewModelIndex)
{
	if (!weapon)
		return false;
	C_BaseCombatWeapon* active = GetActiveWeapon();
	// The weapon already in hand is deployed again only if it is hidden; if it is showing, nothing
	// happens and the result is false.
	if (weapon == active)
		return !weapon->IsWeaponVisible() && weapon->Deploy();
	if (!Weapon_CanSwitchTo(weapon))
		return false;
	// Holstering comes before the handle changes, so a weapon that refuses to be put away stays
	// the active one.
	if (active && !active->Holster(weapon))
		return false;
	m_hActiveWeapon = weapon->GetRefEHandle();
	return weapon->Deploy();
}
