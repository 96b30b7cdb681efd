#pragma once
// What the hand weapons share: the bullet an NPC fires on its weapon's
// animation event, and the skill values the ammunition table declares.
#include "brodel1/math/vector.h"

class CBaseCombatCharacter;
class CBaseCombatWeapon;
class CBaseEntity;
struct string_t;

// The operator's aim from src: an NPC's shooting direction, else its facing.
Vector OperatorShootDirection(CBaseCombatCharacter* operatorCharacter, const Vector& src);
// Fires the shots of the weapon's primary ammunition at full range within the
// spread, with the ammunition's damage and no flags, credited to the operator
// (one exact round: CBaseKRCombatWeapon::FireNPCBullet).
void FireOperatorBullets(CBaseCombatWeapon* weapon, CBaseCombatCharacter* operatorCharacter, const Vector& src,
						 const Vector& dir, int shots, const Vector& spread, int tracerFreq);

// A skill variable's value read at the moment of use; 0 when it is missing.
float SkillValue(const char* name);

// A launcher grenade's fly sound from the grenade on the body channel, replayed
// once a second: nothing before nextTime, which it moves on. No sound, no play.
void PlayGrenadeFlySound(CBaseEntity* grenade, string_t sound, float& nextTime);
