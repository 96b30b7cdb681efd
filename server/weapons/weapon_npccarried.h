#pragma once
// Weapons the base game's NPCs carry: the ally's machine pistol and the rifle
// loaded a round at a time, both fired by the NPC's animation events, and the
// package and suitcase citizens hold, which vanish when dropped.
#include "server/weapons/krmachinegun.h"

class CWeaponIlvaneGun : public CKRSelectFireMachineGun
{
public:
	QV_CLASS(CWeaponIlvaneGun, CKRSelectFireMachineGun);
	QV_SERVER_CLASS();

	CWeaponIlvaneGun();
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;
	float GetFireRate() override { return 0.1f; }
	int GetMinBurst() override { return 4; }
	int GetMaxBurst() override { return 7; }
	Vector GetBulletSpread() override { return Vector(0.01745f, 0.01745f, 0.01745f); }
	int CapabilitiesGet() override { return 0x2000; }
	const acttable_t* ActivityList() override;
	int ActivityListCount() override;
};

class CWeaponMirabet : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CWeaponMirabet, CBaseKRCombatWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CWeaponMirabet();
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;
	// Loads one round a call.
	bool Reload() override;
	void FinishReload() override;
	void ItemHolsterFrame() override;
	float GetFireRate() override { return 1.5f; }
	int GetMinBurst() override { return 1; }
	int GetMaxBurst() override { return 3; }
	float GetMinRestTime() override { return 1.0f; }
	float GetMaxRestTime() override { return 1.5f; }
	Vector GetBulletSpread() override { return Vector(0.0f, 0.0f, 0.0f); }
	int CapabilitiesGet() override { return 0x2000; }
	const acttable_t* ActivityList() override;
	int ActivityListCount() override;

	// Saved with the weapon; nothing here sets or reads them.
	bool m_bNeedPump = false;
	bool m_bDelayedFire1 = false;
	bool m_bDelayedFire2 = false;
};

class CWeaponCitizenPackage : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CWeaponCitizenPackage, CBaseKRCombatWeapon);
	QV_SERVER_CLASS();

	void ItemPostFrame() override {}
	void Drop(const Vector& velocity) override;
	const acttable_t* ActivityList() override;
	int ActivityListCount() override;
};

class CWeaponCitizenSuitcase : public CWeaponCitizenPackage
{
public:
	QV_CLASS(CWeaponCitizenSuitcase, CWeaponCitizenPackage);
	QV_SERVER_CLASS();

	const acttable_t* ActivityList() override;
	int ActivityListCount() override;
};
