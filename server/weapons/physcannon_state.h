#pragma once
// Whether the gravity weapon runs in its charged form. Its state is the global
// "super_phys_gun", which the map sets while that form is in play.
#include "server/entity/globalstate.h"

inline bool IsSuperPhysGunActive() { return GlobalEntity_GetStateByName("super_phys_gun") == GLOBAL_ON; }

class CBaseCombatWeapon;
class CBaseEntity;
class IPhysicsObject;

// The gravity weapon's services to the rest of the game; each does nothing (or answers nothing) for
// any other weapon.
// A map's trigger starts the weapon's upgrade sequence.
void PhysCannonBeginUpgrade(CBaseEntity* weapon);
// Drops the entity when the weapon holds it; everything without an entity.
void PhysCannonForceDrop(CBaseCombatWeapon* weapon, CBaseEntity* entity);
float PhysCannonSavedMass(CBaseCombatWeapon* weapon, IPhysicsObject* object);
CBaseEntity* PhysCannonGetHeldEntity(CBaseCombatWeapon* weapon);
