#pragma once
// The base game's crowbar, for players and NPCs, and the placeholder weapon a
// cheat impulse hands out. The swing itself is the melee base's; the crowbar
// brings its numbers, its kick, and how an NPC decides on and lands a blow.
#include "server/weapons/basekrbludgeonweapon.h"

class CBaseCombatCharacter;

class CWeaponCrowbar : public CBaseKRBludgeonWeapon
{
public:
	QV_CLASS(CWeaponCrowbar, CBaseKRBludgeonWeapon);
	QV_SERVER_CLASS();

	void SecondaryAttack() override {}
	float GetFireRate() override { return 0.4f; }
	void AddViewKick() override;
	int WeaponMeleeAttack1Condition(float dot, float distance) override;
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;
	const acttable_t* ActivityList() override;
	int ActivityListCount() override;
	float GetRange() override { return 75.0f; }
	float GetDamageForActivity(int activity) override;

	void HandleNPCMeleeHit(animevent_t* event, CBaseCombatCharacter* operatorCharacter);
};

class CWeaponCubemap : public CBaseCombatWeapon
{
public:
	QV_CLASS(CWeaponCubemap, CBaseCombatWeapon);
	QV_SERVER_CLASS();

	bool HasAnyAmmo() override { return true; }
};

// The melee weapons' shared NPC arithmetic.
// Where the owner's enemy will be, relative to the owner's centre, after the
// lead time an NPC anticipates (a random share of sk_crowbar_lead_time) moving
// at the given velocity.
Vector PredictedMeleeOffset(CBaseCombatCharacter* owner, CBaseEntity* enemy, const Vector& enemyVelocity);
// The direction an operator's blow travels: the weapon's facing, or straight at
// the operator's enemy when the facing is within about 37 degrees of it.
Vector NPCMeleeHitDirection(CBaseCombatWeapon* weapon, CBaseCombatCharacter* operatorCharacter);
