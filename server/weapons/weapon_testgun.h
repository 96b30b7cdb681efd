#pragma once
// "weapon_testgun": the base weapon firing at m_flFireRate seconds a shot (ten a
// second unless a test changes it), on the script scripts/weapon_testgun.txt.
#include "server/animation/basecombatweapon.h"

class CWeaponTestGun : public CBaseCombatWeapon
{
public:
	QV_CLASS(CWeaponTestGun, CBaseCombatWeapon);
	QV_SERVER_CLASS();
	// The client predicts its shots.
	bool IsPredicted() const override { return true; }
	float GetFireRate() override { return m_flFireRate; }
	float m_flFireRate = 0.1f;
};
