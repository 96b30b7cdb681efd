#pragma once
// "weapon_testgun", a weapon of the tests alone: the base weapon firing at
// m_flFireRate seconds a shot (ten a second unless a test changes it), predicted,
// on the tests' script shared/gameplay/testdata/scripts/weapon_testgun.txt (30 SMG
// rounds a clip). The test host installs it with the tests' script folder; the
// game has no such weapon.
#include "server/animation/basecombatweapon.h"
#include "server/entry/entityfactory.h"

class CWeaponTestGun : public CBaseCombatWeapon
{
public:
	QV_CLASS(CWeaponTestGun, CBaseCombatWeapon);
	// The client predicts its shots.
	bool IsPredicted() const override { return true; }
	float GetFireRate() override { return m_flFireRate; }
	float m_flFireRate = 0.1f;
};

// Makes "weapon_testgun" a class the entity factories know; once, however often it is asked.
inline void InstallTestGun() { static CEntityFactory<CWeaponTestGun> factory("weapon_testgun"); }
