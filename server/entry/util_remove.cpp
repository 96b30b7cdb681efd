/*
 * Removes entities, later or at once, and turns indices into entities. UTIL_Remove marks the
 * object, lets the entity clean up and puts it on the delete list. UTIL_RemoveImmediate deletes on
 * the spot, but falls back to UTIL_Remove while the lock count is above zero. Objects already
 * marked are left alone by both.
 */
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

namespace
{
int g_RemoveImmediateLock = 0;
} // namespace

void UTIL_Remove(IServerNetworkable* networkable)
{
	if (!networkable)
		return;
	CBaseEntity* entity = networkable->GetBaseEntity();
	if (networkable->GetEFlags() & EFLAG_KILLME)
		return;
	// The mark comes before UpdateOnRemove, so a removal requested again from inside it returns at
	// the test above.
	networkable->AddEFlags(EFLAG_KILLME);
	if (entity)
	{
		entity->UpdateOnRemove();
		entity->SetName(STRING_NONE);
	}
	gEntList.AddToDeleteList(networkable);
}

void UTIL_Remove(CBaseEntity* entity)
{
	if (entity)
		UTIL_Remove(entity->NetworkProp());
}

void UTIL_RemoveImmediate(CBaseEntity* entity)
{
	if (!entity || entity->IsMarkedForDeletion())
		return;
	if (g_RemoveImmediateLock > 0)
	{
		UTIL_Remove(entity);
		return;
	}
	entity->AddEFlags(EFLAG_KILLME);
	entity->UpdateOnRemove();
	CBaseEntity::PhysicsRemoveAllTouchLinks(entity);
	// Every pointer to the entity dangles from here on.
	delete entity;
}

// The lock is a count: each disable needs its own enable.
void UTIL_DisableRemoveImmediate() { ++g_RemoveImmediateLock; }

void UTIL_EnableRemoveImmediate()
{
	if (g_RemoveImmediateLock > 0)
		--g_RemoveImmediateLock;
}

CBaseEntity* UTIL_EntityByIndex(int index)
{
	if (index <= 0 || !engine)
		return nullptr;
	EdictSlot* edict = engine->PEntityOfEntIndex(index);
	if (!edict || edict->m_bFree)
		return nullptr;
	return CBaseEntity::FromEdict(edict);
}

CBaseEntity* UTIL_PlayerByIndex(int index)
{
	if (index < 1 || !g_engineGlobals || index > g_engineGlobals->maxClients || !engine)
		return nullptr;
	EdictSlot* edict = engine->PEntityOfEntIndex(index);
	if (!edict || edict->m_bFree)
		return nullptr;
	CBaseEntity* entity = CBaseEntity::FromEdict(edict);
	return entity && entity->IsPlayer() ? entity : nullptr;
}
