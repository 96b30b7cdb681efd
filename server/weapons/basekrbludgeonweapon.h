#pragma once
// Melee weapons of the base game: a swing traces a line, then a box, in front of
// the player, deals club damage, and leaves an impact or a water splash.
#include "server/weapons/basekrcombatweapon.h"

struct TraceResult;

class CBaseKRBludgeonWeapon : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CBaseKRBludgeonWeapon, CBaseKRCombatWeapon);
	QV_SERVER_CLASS();

	CBaseKRBludgeonWeapon();
	void Spawn() override;
	void ItemPostFrame() override;
	void PrimaryAttack() override { Swing(false); }
	void SecondaryAttack() override { Swing(true); }
	int GetPrimaryAttackActivity() override;
	int GetSecondaryAttackActivity() override;
	float GetFireRate() override { return 0.2f; }
	int CapabilitiesGet() override { return 0x8000; }
	int WeaponMeleeAttack1Condition(float dot, float distance) override;

	virtual float GetRange() { return 32.0f; }
	virtual float GetDamageForActivity(int) { return 1.0f; }
	virtual void ImpactEffect(TraceResult& trace);

	void Swing(bool secondary);
	// Refines a box hit into the line trace that reaches it; always the centre hit.
	int ChooseHullHitPoint(TraceResult& trace, const Vector& mins, const Vector& maxs, CBaseEntity* owner);
	void ApplyHit(TraceResult& trace, int hitActivity);
	// A swing entering water or slime from above splashes; true when it did enter.
	bool SplashWater(const Vector& start, const Vector& end);
};
