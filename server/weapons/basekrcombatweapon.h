#pragma once
// The common base of the base game's weapons: a lowered pose near friends, a
// holstered weapon that reloads itself after a while, and the NPC aiming table.
#include "server/animation/basecombatweapon.h"

class CBaseKRCombatWeapon : public CBaseCombatWeapon
{
public:
	QV_CLASS(CBaseKRCombatWeapon, CBaseCombatWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	datadesc_t* GetPredictionDescMap() override;

	bool Deploy() override;
	bool Holster(CBaseCombatWeapon* switchingTo = nullptr) override;
	void ItemHolsterFrame() override;
	void WeaponIdle() override;
	Vector GetBulletSpreadForProficiency(int proficiency) override;
	float GetSpreadBias(int proficiency) override;
	const ProficiencySpread* GetProficiencyValues() override;

	// Whether the weapon can be lowered at all: its view model has a lowered idle.
	virtual bool CanLower();
	virtual bool ShouldBeLowered();
	virtual bool Raise();
	virtual bool Lower();

	bool m_bLowered = false;
	float m_flRaiseTime = 0.0f;
	float m_flHolsterTime = 0.0f;

protected:
	// One round of the primary ammunition from an NPC's hands along direction: no spread (the
	// direction carries the NPC's aim error), full range, a tracer every tracerFreq-th (0 none).
	void FireNPCBullet(CBaseCombatCharacter* shooter, const Vector& source, const Vector& direction, int tracerFreq);

private:
	bool ViewModelHas(int activity) const;
};
