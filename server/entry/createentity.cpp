// Creation by name and spawning. The global-name rules of spawning arrive with the global state.
#include "server/entry/createentity.h"

#include "platform/brodel0/dbg.h"
#include "platform/engine/eiface.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"

namespace
{
edict_t* g_pForceAttachEdict = nullptr;
} // namespace

edict_t* ConsumePendingEdict()
{
	edict_t* edict = g_pForceAttachEdict;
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
	if (handle.Get() != entity || entity->IsMarkedForDeletion())
		return -1;
	gEntList.NotifySpawn(entity);
	return 0;
}
