#include "server/animation/combat_test_util.h"

#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

LINK_ENTITY_TO_CLASS(test_character, CTestCharacter);

CTestCharacter* CreateTestCharacter(int classType, const Vector& origin)
{
	CTestCharacter* character = static_cast<CTestCharacter*>(CreateEntityByName("test_character"));
	character->m_class = classType;
	DispatchSpawn(character);
	UTIL_SetSize(character, Vector(-16, -16, 0), Vector(16, 16, 32));
	UTIL_SetOrigin(character, origin);
	return character;
}
