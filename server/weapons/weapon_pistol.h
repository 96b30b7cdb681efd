#pragma once
// The base game's pistol: as fast as the trigger is clicked (at most ten shots a
// second), every 0.5 s while held, a recoil that grows over a quick series and
// a bullet cone that widens with every shot and narrows while the trigger rests.
#include "server/weapons/basekrcombatweapon.h"

class CWeaponPistol : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CWeaponPistol, CBaseKRCombatWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CWeaponPistol();
	void ItemPreFrame() override;
	void ItemPostFrame() override;
	void ItemBusyFrame() override;
	bool Reload() override;
	void PrimaryAttack() override;
	int GetPrimaryAttackActivity() override;
	Vector GetBulletSpread() override;
	float GetFireRate() override { return 0.5f; }
	int GetMinBurst() override { return 1; }
	int GetMaxBurst() override { return 3; }
	void AddViewKick() override;
	const acttable_t* ActivityList() override;
	int ActivityListCount() override;
	int CapabilitiesGet() override { return 0x2000; }
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;

	void UpdatePenaltyTime();
	void DryFire();

	float m_flSoonestPrimaryAttack = 0.0f;
	float m_flLastAttackTime = 0.0f;
	float m_flAccuracyPenalty = 0.0f;
	int32_t m_nNumShotsFired = 0;
};
