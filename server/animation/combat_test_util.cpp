#include "server/animation/combat_test_util.h"

#include <cstring>

#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

QV_ENTITY_FACTORY(test_character, CTestCharacter);
QV_ENTITY_FACTORY(test_weapon, CTestWeapon);
// A weapon whose class name the character's rules single out (the SMG1 is a
// real weapon of the game: CreateTestWeapon names a test weapon after it).
QV_ENTITY_FACTORY(weapon_bugbait, CTestWeapon);

void CTestCharacter::OnChangeActiveWeapon(CBaseCombatWeapon*, CBaseCombatWeapon*) { ++m_activeChanges; }

bool CTestWeapon::Holster(CBaseCombatWeapon* switchingTo)
{
	++m_holsters;
	return !m_bRefuseHolster && BaseClass::Holster(switchingTo);
}

bool CTestWeapon::Deploy()
{
	++m_deploys;
	return BaseClass::Deploy();
}

CTestCharacter* CreateTestCharacter(int classType, const Vector& origin)
{
	CTestCharacter* character = static_cast<CTestCharacter*>(CreateEntityByName("test_character"));
	character->m_class = classType;
	DispatchSpawn(character);
	UTIL_SetSize(character, Vector(-16, -16, 0), Vector(16, 16, 32));
	UTIL_SetOrigin(character, origin);
	return character;
}

CTestWeapon* CreateTestWeapon(int primaryAmmo, const Vector& origin, const char* className)
{
	const bool real = std::strcmp(className, "weapon_smg1") == 0;
	CTestWeapon* weapon = static_cast<CTestWeapon*>(CreateEntityByName(real ? "test_weapon" : className));
	DispatchSpawn(weapon);
	if (real)
		weapon->SetClassname(className);
	// Test weapons have no script to name their ammunition.
	weapon->m_iPrimaryAmmoType = primaryAmmo;
	UTIL_SetOrigin(weapon, origin);
	return weapon;
}
