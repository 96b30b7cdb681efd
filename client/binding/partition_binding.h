#pragma once
// The client's side of the dirty partition list: an entity found by its handle
// in the client entity list refreshes its entry, but only while absolute
// positions may be computed (a query made while they may not leaves the queue to the next).
#include "client/entry/c_baseentity.h"
#include "client/entry/collisionproperty.h"
#include "client/view/cliententitylist.h"

inline void RefreshPartitionEntryOf(const CHandleBase& handle)
{
	if (C_BaseEntity* entity = ClientEntityList().GetBaseEntityFromHandle(handle))
		entity->CollisionProp()->RefreshPartitionEntry();
}
inline bool PartitionEntriesMayRefresh() { return C_BaseEntity::IsAbsQueriesValid(); }
