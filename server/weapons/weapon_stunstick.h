#pragma once
// The police's electric baton, which a player can carry too: switched on when
// drawn (sparks and a hum), off when holstered or dropped, and an NPC's blow
// that throws the player back, fades the screen and makes it let go of what it
// carries.
#include "server/weapons/basekrbludgeonweapon.h"

class CWeaponStunStick : public CBaseKRBludgeonWeapon
{
public:
	QV_CLASS(CWeaponStunStick, CBaseKRBludgeonWeapon);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	void Spawn() override;
	void Precache() override;
	void Drop(const Vector& velocity) override;
	bool Deploy() override;
	bool Holster(CBaseCombatWeapon* switchingTo = nullptr) override;
	void SecondaryAttack() override {}
	float GetFireRate() override { return 0.6f; }
	const acttable_t* ActivityList() override;
	int ActivityListCount() override;
	int WeaponMeleeAttack1Condition(float dot, float distance) override;
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;
	float GetRange() override { return 75.0f; }
	float GetDamageForActivity(int activity) override;
	void ImpactEffect(TraceResult& trace) override;

	void SetStunActive(bool on);
	bool IsStunActive() const { return m_bActive; }

	bool m_bActive = false;

private:
	void HandleNPCHit(CBaseCombatCharacter* operatorCharacter);
};
