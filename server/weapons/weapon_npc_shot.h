#pragma once
// The bullet an NPC fires on its weapon's animation event: from a point along
// the operator's aim, with the weapon's ammunition.
#include "brodel1/math/vector.h"

class CBaseCombatCharacter;
class CBaseCombatWeapon;

// The operator's aim from src: an NPC's shooting direction, else its facing.
Vector OperatorShootDirection(CBaseCombatCharacter* operatorCharacter, const Vector& src);
// Fires the shots of the weapon's primary ammunition at full range, with the
// ammunition's damage and no flags, credited to the operator.
void FireOperatorBullets(CBaseCombatWeapon* weapon, CBaseCombatCharacter* operatorCharacter, const Vector& src,
						 const Vector& dir, int shots, const Vector& spread, int tracerFreq);
