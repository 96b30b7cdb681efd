// Creation by name and spawning.
#include "server/entry/createentity.h"

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

namespace
{
// Carries the forced slot from CreateEntityByName to whatever calls ConsumePendingEdict while the
// factory runs; null means no slot is waiting.
EdictSlot* g_pForceAttachEdict = nullptr;
} // namespace

EdictSlot* ConsumePendingEdict()
{
	EdictSlot* edict = g_pForceAttachEdict;
	g_pForceAttachEdict = nullptr;
	return edict;
}

CBaseEntity* CreateEntityByName(const char* className, int forceEdictIndex)
{
	if (forceEdictIndex != -1)
	{
		g_pForceAttachEdict = engine ? engine->CreateEdict(forceEdictIndex) : nullptr;
		if (!g_pForceAttachEdict)
			Error("CreateEntityByName( %s, %d ) - CreateEdict failed.", className ? className : "", forceEdictIndex);
	}
	IServerNetworkable* networkable = EntityFactoryDictionary()->Create(className);
	// Drops a slot that nobody consumed, which would otherwise be picked up by a later creation
	// that forced no index.
	g_pForceAttachEdict = nullptr;
	return networkable ? networkable->GetBaseEntity() : nullptr;
}

int DispatchSpawn(CBaseEntity* entity)
{
	if (!entity)
		return 0;
	CEngineCacheLock lock;
	EHANDLE handle = entity;
	entity->Spawn();
	// Spawn can delete the entity, so the handle is compared first and the pointer is read only if
	// it still resolves.
	if (handle.Get() != entity || entity->IsMarkedForDeletion())
		return -1;

	if (entity->m_iGlobalname)
	{
		const char* mapName = g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : "";
		int index = GlobalEntity_GetIndex(STRING(entity->m_iGlobalname));
		// An unknown global name is recorded as on for this map. If known, a dead state removes
		// the entity, while one recorded for map "a" when "b" is running makes it dormant, and the
		// result is still 0.
		if (index < 0)
		{
			GlobalEntity_AddByName(entity->m_iGlobalname, MAKE_STRING(mapName), GLOBAL_ON);
		}
		else if (GlobalEntity_GetState(index) == GLOBAL_DEAD)
		{
			UTIL_Remove(entity);
			return -1;
		}
		else if (Q_strcasecmp(mapName, GlobalEntity_GetMap(index) ? GlobalEntity_GetMap(index) : "") != 0)
		{
			// Its live copy belongs to another level.
			entity->MakeDormant();
		}
	}
	gEntList.NotifySpawn(entity);
	return 0;
}
