#pragma once
// A server entity for an in-process benchmark: made by class, given its map
// keys, spawned and activated as a level's entity would be.
#include <utility>
#include <vector>

#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"

inline CBaseEntity* BenchSpawn(const char* className, const std::vector<std::pair<const char*, const char*>>& keys)
{
	CBaseEntity* entity = CreateEntityByName(className);
	for (const auto& key : keys)
		entity->KeyValue(key.first, key.second);
	DispatchSpawn(entity);
	entity->Activate();
	return entity;
}

// Removes a round's entities (those the round made; a null one is skipped) and lets the
// entity list release them before the next round.
template <class Entity = CBaseEntity> void BenchRemoveAll(const std::vector<Entity*>& entities)
{
	for (Entity* entity : entities)
		if (entity)
			UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
