#pragma once
// "weapon_357": the six-shot revolver. One heavy round a trigger pull, a hard
// kick that jolts the view, and a spent-shell spray when the cylinder opens.
#include "server/weapons/basekrcombatweapon.h"

class CWeapon357 : public CBaseKRCombatWeapon
{
public:
	QV_CLASS(CWeapon357, CBaseKRCombatWeapon);
	QV_SERVER_CLASS();

	CWeapon357();
	void PrimaryAttack() override;
	void Operator_HandleAnimEvent(animevent_t* event, CBaseCombatCharacter* operatorCharacter) override;
};
