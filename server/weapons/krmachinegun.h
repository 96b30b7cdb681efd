#pragma once
// Automatic firearms of the base game: bullets by fire-rate interval, a view kick
// that grows with the burst, NPC shot sounds in real time and the suit's warning
// when the last round goes.
#include "server/weapons/basekrcombatweapon.h"

class CBasePlayer;
struct BulletFireInfo_t;

class CKRMachineGun : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CKRMachineGun, CBaseKRCombatWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	bool Deploy() override;
	void ItemPostFrame() override;
	void PrimaryAttack() override;
	// A player owner fires the record; in any other hands the gun fires nothing here.
	void FireBullets(const BulletFireInfo_t& info) override;
	Vector GetBulletSpread() override { return Vector(0.02618f, 0.02618f, 0.02618f); }
	float GetFireRate() override = 0;
	int WeaponRangeAttack1Condition(float dot, float distance) override;

	static void ApplyMachineGunKick(CBasePlayer* player, float easyDampen, float maxVerticalKick, float fireDuration,
									float slideLimitTime);
	// The NPC shot sounds due within the last animation interval, at most two; the count played.
	int PlayRealtimeShotSounds(int soundType = SINGLE_NPC);

	int32_t m_nShotsFired = 0;
	float m_flNextSoundTime = 0.0f;
};

// A machine gun whose secondary attack toggles between automatic fire and
// three-round bursts.
class CKRSelectFireMachineGun : public CKRMachineGun
{
public:
	QV_CLASS(CKRSelectFireMachineGun, CKRMachineGun);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	CKRSelectFireMachineGun();
	bool Deploy() override;
	void PrimaryAttack() override;
	void SecondaryAttack() override;
	void WeaponSound(int soundType, float soundTime = 0.0f) override;
	float GetFireRate() override { return 0.1f; }
	virtual float GetBurstCycleTime() { return 0.5f; }
	virtual int GetBurstLength() { return 3; }
	int WeaponRangeAttack2Condition(float, float) override { return 0; }
	void BurstThink();

	int32_t m_iBurstSize = 0;
	int32_t m_iFireMode = 1;
};
