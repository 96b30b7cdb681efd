#pragma once
// The server's side of the dirty partition list: an entity found by its handle
// brings its partition entry and lists up to date (UpdatePartition) at any query.
#include "server/entity/baseentity.h"
#include "server/entity/collisionproperty.h"
#include "server/entity/ehandle.h"

inline void RefreshPartitionEntryOf(const CHandleBase& handle)
{
	if (CBaseEntity* entity = EntityFromHandle(handle))
		entity->CollisionProp()->UpdatePartition();
}
inline bool PartitionEntriesMayRefresh() { return true; }
