#pragma once
// The client's weapon, as far as the characters that carry it ask: it may
// always be deployed, holstered and shown, and has ammunition. The weapon's own
// behaviour, scripts and drawing replace these answers.
#include "client/animation/c_baseanimating.h"

class C_BaseCombatWeapon : public C_BaseAnimating
{
public:
	static const char* ClassName() { return "C_BaseCombatWeapon"; }
	virtual bool HasAnyAmmo() { return true; }
	virtual bool CanDeploy() { return true; }
	virtual bool CanHolster() { return true; }
	virtual bool Deploy() { return true; }
	virtual bool Holster(C_BaseCombatWeapon* switchingTo = nullptr) { return true; }
	virtual bool IsWeaponVisible() { return true; }
	virtual int GetSubType() { return 0; }
	// The ammunition-table index of the primary ammunition, -1 for none.
	int GetPrimaryAmmoType() const { return m_iPrimaryAmmoType; }
	// The class name the weapon was made under ("weapon_..."); empty until one is given.
	virtual const char* GetWeaponClassName() const { return m_szClassName; }

	int m_iPrimaryAmmoType = -1;
	const char* m_szClassName = "";
};
