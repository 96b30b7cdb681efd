// "weapon_testgun": the base weapon at ten shots a second, on the test gun's
// script (scripts/weapon_testgun.txt). The samples and benchmarks hand it out.
#include "server/weapons/weapon_testgun.h"

#include "server/entry/entityfactory.h"

QV_ENTITY_FACTORY(weapon_testgun, CWeaponTestGun);
