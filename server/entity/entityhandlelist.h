#pragma once
// A small singly linked list of entity handles whose items come from one
// fixed pool of 256 shared by every such list.
#include "server/entity/ehandle.h"

struct entitem_t;

// Items of all lists together; the pool never grows.
constexpr int ENTITY_LIST_POOL_SIZE = 256;

class CEntityList
{
public:
	CEntityList() = default;
	~CEntityList();
	CEntityList(const CEntityList&) = delete;
	CEntityList& operator=(const CEntityList&) = delete;

	// Appends the entity unless listed; answers the count. An exhausted pool adds nothing.
	int AddEntity(CBaseEntity* entity);
	// Drops the entity's items and every item whose entity is gone.
	void DeleteEntity(CBaseEntity* entity);
	int Count() const { return m_iNumItems; }
	// The walk in list order: the first item, the one after an item (null at the end), and an
	// item's entity (null once the entity is gone).
	const entitem_t* FirstItem() const { return m_pItemList; }
	static const entitem_t* NextItem(const entitem_t* item);
	static CBaseEntity* ItemEntity(const entitem_t* item);

private:
	int m_iNumItems = 0;
	entitem_t* m_pItemList = nullptr;
};

// Items in use across all lists.
int EntityListPoolCount();
