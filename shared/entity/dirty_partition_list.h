#pragma once
// The queue of entities whose entries in the engine's spatial partition are out
// of date, in either library. A change that moves or reshapes an entity only
// queues it (once, guarded by its entity flag 0x8000); the partition calls back
// before it answers any query, and the queue is emptied from its end, each
// entity still alive refreshing its entry. How an entity is found by its handle
// and refreshed, and when refreshing may run, is each library's
// (partition_binding.h).
class CHandleBase;

void DirtyPartitionList_Add(const CHandleBase& entity);
// Refreshes every queued entity now, as the partition's query callback does.
void DirtyPartitionList_Flush();
// How many entities are queued.
int DirtyPartitionList_Count();
