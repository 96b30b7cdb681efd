// "weapon_testgun": the base weapon at ten shots a second, on the test gun's
// script (scripts/weapon_testgun.txt). The samples and benchmarks hand it out.
#include "server/weapons/weapon_testgun.h"

#include "server/entity/sendprop.h"
#include "server/entry/entityfactory.h"

QV_ENTITY_FACTORY(weapon_testgun, CWeaponTestGun);

EXTERN_SEND_TABLE(DT_BaseCombatWeapon);
QV_SERVER_CLASS_IMPL(CWeaponTestGun, DT_WeaponTestGun)
SEND_TABLE_BEGIN(CWeaponTestGun, DT_WeaponTestGun)
SendPropDataTable("baseclass", 0, &REFERENCE_SEND_TABLE(DT_BaseCombatWeapon)), SEND_TABLE_END()
