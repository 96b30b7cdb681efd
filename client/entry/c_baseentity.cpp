#include "client/entry/c_baseentity.h"

#include "client/view/cliententitylist.h"

bool C_BaseEntity::s_bAbsRecomputationEnabled = true;

C_BaseEntity::~C_BaseEntity() { ClientEntityList().RemoveEntity(m_RefEHandle); }

void C_BaseEntity::Release() { delete this; }

void C_BaseEntity::InterpolateServerEntities() {}
void C_BaseEntity::EnableAbsRecomputations(bool enable) { s_bAbsRecomputationEnabled = enable; }
void C_BaseEntity::MarkFollowersDirty() {}
void C_BaseEntity::CalcFollowerPositions() {}
void C_BaseEntity::AddVisibleEntities() {}

namespace
{
C_BaseEntityClassList* g_pClassLists = nullptr;
} // namespace

C_BaseEntityClassList::C_BaseEntityClassList() : m_pNextClassList(g_pClassLists) { g_pClassLists = this; }

C_BaseEntityClassList::~C_BaseEntityClassList()
{
	for (C_BaseEntityClassList** link = &g_pClassLists; *link; link = &(*link)->m_pNextClassList)
	{
		if (*link == this)
		{
			*link = m_pNextClassList;
			break;
		}
	}
}

void C_BaseEntityClassList::LevelShutdownAll()
{
	for (C_BaseEntityClassList* list = g_pClassLists; list; list = list->m_pNextClassList)
		list->LevelShutdown();
}
