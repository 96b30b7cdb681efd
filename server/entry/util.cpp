/*
 * Precaches entity classes and functions for a level, and gives entities their model, bounds and
 * origin. Static registrar objects fill two lists at load time; one is later walked through
 * UTIL_PrecacheOther, the other called directly. UTIL_PrecacheOther builds a throwaway entity for
 * each new class name, and the name set it checks is emptied at level start and shutdown.
 */
#include <set>
#include <string>

#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/modelinfo.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/hierarchy.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "shared/entry/gamesystem.h"

#include <vector>

namespace
{
// Class names precached this level, compared with regard to case.
std::set<std::string>& PrecachedOthers()
{
	static std::set<std::string> names;
	return names;
}

class CPrecacheOtherList final : public CAutoGameSystem
{
public:
	void LevelInitPreEntity() override { PrecachedOthers().clear(); }
	void LevelShutdownPostEntity() override { PrecachedOthers().clear(); }
};
CPrecacheOtherList g_PrecacheOtherList;
} // namespace

void UTIL_PrecacheOther(const char* className, const char* modelName)
{
	// The name goes in before the entity is made, so a class whose Precache asks for itself ends
	// here instead of recursing, and one that can't be created warns once per level.
	if (!className || !PrecachedOthers().insert(className).second)
		return;
	CBaseEntity* entity = CreateEntityByName(className);
	if (!entity)
	{
		Warning("NULL Ent in UTIL_PrecacheOther\n");
		return;
	}
	// Set before Precache runs, so that a class which reads m_ModelName there finds it.
	if (modelName && modelName[0])
	{
		entity->m_ModelName = AllocPooledString(modelName);
		entity->UpdateTransmitState();
	}
	entity->Precache();
	UTIL_RemoveImmediate(entity);
}

namespace
{
// A function-local static is built on first use, so registrars in other source files can add to it
// in whatever order static initialisation runs. Only the pointer is kept: the name must outlive
// the list, as a literal does.
std::vector<const char*>& RegisteredPrecaches()
{
	static std::vector<const char*> classes;
	return classes;
}
} // namespace

PrecacheAtLevelStart::PrecacheAtLevelStart(const char* className) { RegisteredPrecaches().push_back(className); }

void UTIL_PrecacheRegisteredClasses()
{
	for (const char* className : RegisteredPrecaches())
		UTIL_PrecacheOther(className);
}

namespace
{
std::vector<void (*)()>& RegisteredPrecacheFunctions()
{
	static std::vector<void (*)()> functions;
	return functions;
}
} // namespace

PrecacheFunctionAtLevelStart::PrecacheFunctionAtLevelStart(void (*function)())
{
	RegisteredPrecacheFunctions().push_back(function);
}

void UTIL_RunPrecacheFunctions()
{
	for (void (*function)() : RegisteredPrecacheFunctions())
		function();
}

void UTIL_SetModel(CBaseEntity* entity, const char* modelName)
{
	if (!entity)
		return;
	// A missing name or model interface also gives -1. The lines after the check dereference both,
	// so they depend on Error not returning.
	int index = modelinfo && modelName ? modelinfo->GetModelIndex(modelName) : -1;
	if (index < 0)
	{
		Error("%i/%s - %s:  UTIL_SetModel:  not precached: %s\n", entity->entindex(), STRING(entity->GetEntityName()),
			  entity->GetClassname(), modelName ? modelName : "");
	}
	entity->SetModelIndex(index);
	entity->m_ModelName = modelName[0] ? AllocPooledString(modelName) : STRING_NONE;
	entity->UpdateTransmitState();
	Vector mins, maxs;
	modelinfo->GetModelBounds(modelinfo->GetModel(index), mins, maxs);
	entity->SetCollisionBounds(mins, maxs);
}

void UTIL_SetSize(CBaseEntity* entity, const Vector& mins, const Vector& maxs)
{
	if (mins.x > maxs.x || mins.y > maxs.y || mins.z > maxs.z)
		Error("%s: backwards mins/maxs", entity ? entity->GetDebugName() : "<NULL>");
	if (entity)
		entity->SetCollisionBounds(mins, maxs);
}

void UTIL_SetOrigin(CBaseEntity* entity, const Vector& origin, bool fireTriggers)
{
	if (!entity)
		return;
	entity->SetLocalOrigin(origin);
	if (fireTriggers)
		entity->TouchTriggersAfterMove();
}

bool UTIL_IsMasterTriggered(string_t masterName, CBaseEntity* activator)
{
	if (!masterName)
		return true;
	// Only the first match is asked: a non-master that shares the name and is found first gives
	// the warning and true.
	CBaseEntity* master = gEntList.FindEntityByName(nullptr, masterName, activator);
	if (master && (master->ObjectCaps() & CAPS_MASTER))
		return master->IsTriggered(activator);
	Warning("Master was null or not a master!\n");
	return true;
}

int UTIL_EntityInSolid(CBaseEntity* entity)
{
	CBaseEntity* owner = entity ? entity->GetOwnerEntity() : nullptr;
	if (!entity || (owner && owner->IsPlayer()) || !enginetrace)
		return 0;
	// A parented entity is judged by the centre of its topmost parent, not its own. The result is
	// the matching content bits, not 0 or 1.
	CBaseEntity* root = GetRootMoveParent(entity);
	Vector centre = root->WorldSpaceCenter();
	return enginetrace->GetPointContents(centre, nullptr) & 0x200400B;
}

bool UTIL_ExtrapolatedPosition(CBaseEntity* entity, float time, Vector* point)
{
	if (!entity)
		return false;
	*point = entity->GetAbsOrigin() + entity->GetSmoothedVelocity() * time;
	return true;
}
