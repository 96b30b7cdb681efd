#pragma once
// A server entity for an in-process benchmark: made by class, given its map
// keys, spawned and activated as a level's entity would be.
#include <utility>
#include <vector>

#include "server/entity/baseentity.h"
#include "server/entry/createentity.h"

inline CBaseEntity* BenchSpawn(const char* className, const std::vector<std::pair<const char*, const char*>>& keys)
{
	CBaseEntity* entity = CreateEntityByName(className);
	for (const auto& key : keys)
		entity->KeyValue(key.first, key.second);
	DispatchSpawn(entity);
	entity->Activate();
	return entity;
}
