/*
 * Keeps entities in the order they were added, as handles, so an item whose entity is gone reads
 * as null. Items of the lists come from one shared pool, and each list gives its own back when
 * destroyed.
 */
#include "server/entity/entityhandlelist.h"

#include <new>

#include "brodel1/mempool/mempool.h"
#include "platform/brodel0/dbg.h"
#include "server/entity/baseentity.h"

struct entitem_t
{
	EHANDLE hEnt;
	entitem_t* pNext;
};

namespace
{
CMemoryPool& EntListPool()
{
	static CMemoryPool pool(sizeof(entitem_t), ENTITY_LIST_POOL_SIZE, CMemoryPool::GROW_NONE, "g_EntListMemPool");
	return pool;
}
} // namespace

int EntityListPoolCount() { return EntListPool().Count(); }

CEntityList::~CEntityList()
{
	entitem_t* next;
	for (entitem_t* item = m_pItemList; item; item = next)
	{
		// Read before the item goes back to the pool.
		next = item->pNext;
		EntListPool().Free(item);
	}
}

int CEntityList::AddEntity(CBaseEntity* entity)
{
	// Addresses the link the new item is written to: the head in an empty list, otherwise the last
	// item's pNext.
	entitem_t** tail = &m_pItemList;
	for (entitem_t* item = m_pItemList; item; item = item->pNext)
	{
		if (item->hEnt.ToInt() == HandleOfEntity(entity).ToInt())
			return m_iNumItems;
		tail = &item->pNext;
	}
	void* memory = EntListPool().Alloc(sizeof(entitem_t));
	if (!memory)
	{
		Warning("CEntityList: out of entity list items\n");
		return m_iNumItems;
	}
	entitem_t* item = new (memory) entitem_t;
	item->hEnt = entity;
	item->pNext = nullptr;
	*tail = item;
	return ++m_iNumItems;
}

const entitem_t* CEntityList::NextItem(const entitem_t* item) { return item ? item->pNext : nullptr; }

CBaseEntity* CEntityList::ItemEntity(const entitem_t* item) { return item ? item->hEnt.Get() : nullptr; }

void CEntityList::DeleteEntity(CBaseEntity* entity)
{
	entitem_t** link = &m_pItemList;
	while (*link)
	{
		entitem_t* item = *link;
		CBaseEntity* listed = item->hEnt.Get();
		// A null entity therefore drops just the items whose entity is gone.
		if (listed == entity || !listed)
		{
			*link = item->pNext;
			EntListPool().Free(item);
			--m_iNumItems;
			link = &m_pItemList; // the walk restarts from the head after each removal
			continue;
		}
		link = &item->pNext;
	}
}
