#pragma once
// The base game's pump shotgun: shells loaded one at a time through a reload
// the trigger can break off, a pump after every shot that leaves shells, both
// barrels' worth on the second trigger, and a tube that refills itself while
// the shotgun sits holstered.
#include "server/weapons/basekrcombatweapon.h"

class CWeaponShotgun : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CWeaponShotgun, CBaseKRCombatWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CWeaponShotgun();
	void ItemPostFrame() override;
	void ItemHolsterFrame() override;
	void FinishReload() override;
	bool Reload() override;
	void PrimaryAttack() override;
	void SecondaryAttack() override;
	Vector GetBulletSpread() override { return Vector(0.08716f, 0.08716f, 0.08716f); }
	float GetFireRate() override { return 0.7f; }
	int GetMinBurst() override { return 1; }
	int GetMaxBurst() override { return 3; }
	const acttable_t* ActivityList() override;
	int ActivityListCount() override;
	int CapabilitiesGet() override { return 0x2000; }
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;

	bool StartReload();
	void LoadShell();
	void Pump();
	void DryFire();

	bool m_bNeedPump = false;
	bool m_bDelayedFire1 = false;
	bool m_bDelayedFire2 = false;

private:
	// The player's pellets along the auto-aimed view, then the view kick of a
	// single or a double shot, the sound and the suit warning every shot shares.
	void FirePlayerShot(CBasePlayer* player, int pellets, int flags, bool doubleShot);
	// Now plus the weapon's current sequence: when what was just started ends.
	float SequenceTime();
};
