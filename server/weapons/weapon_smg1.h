#pragma once
// The base game's submachine gun: automatic fire for players and NPCs, and for
// players an underbarrel grenade launcher in place of the fire-mode switch.
#include "server/weapons/krmachinegun.h"

class CWeaponSMG1 : public CKRSelectFireMachineGun
{
public:
	QV_CLASS(CWeaponSMG1, CKRSelectFireMachineGun);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CWeaponSMG1();
	void Precache() override;
	void Equip(CBaseCombatCharacter* owner) override;
	bool Reload() override;
	void SecondaryAttack() override;
	int GetPrimaryAttackActivity() override;
	Vector GetBulletSpread() override { return Vector(0.04362f, 0.04362f, 0.04362f); }
	float GetFireRate() override { return 0.075f; }
	int GetMinBurst() override { return 2; }
	int GetMaxBurst() override { return 5; }
	const ProficiencySpread* GetProficiencyValues() override;
	void AddViewKick() override;
	const acttable_t* ActivityList() override;
	int ActivityListCount() override;
	int CapabilitiesGet() override { return 0x2000; }
	int WeaponRangeAttack2Condition(float, float) override { return 0; }
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;

	Vector m_vecTossVelocity{0.0f, 0.0f, 0.0f};
	float m_flNextGrenadeCheck = 0.0f;
};
