#pragma once
// "weapon_ar2": the pulse rifle. Automatic fire whose view-model recoil and vent
// grow with the burst; its secondary attack charges for half a second and then
// launches an energy ball. Soldiers fire it through their animation events.
#include "server/weapons/krmachinegun.h"

class CWeaponAR2 : public CKRMachineGun
{
public:
	QV_CLASS(CWeaponAR2, CKRMachineGun);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CWeaponAR2();
	void Precache() override;
	void ItemPostFrame() override;
	void SecondaryAttack() override;
	bool Reload() override;
	bool CanHolster() override { return !m_bShotDelayed; }
	int GetPrimaryAttackActivity() override;
	void AddViewKick() override;
	void DoImpactEffect(TraceResult& trace, int damageType) override;
	const char* GetTracerType() override { return "AR2Tracer"; }
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;

	float GetFireRate() override { return 0.1f; }
	int GetMinBurst() override { return 2; }
	int GetMaxBurst() override { return 5; }
	int CapabilitiesGet() override { return 0x2000; }
	const ProficiencySpread* GetProficiencyValues() override;
	const acttable_t* ActivityList() override;
	int ActivityListCount() override;

	// The charged shot going off: the energy ball, the flash and the kick.
	void DelayedAttack();

	float m_flDelayedFire = 0.0f;
	bool m_bShotDelayed = false;
	// The view model's vent pose parameter; -1 until looked up. Not saved.
	int32_t m_nVentPose = -1;
};
