#include "client/effects/c_basetempentity.h"

namespace
{
C_BaseTempEntity* s_pTempEnts = nullptr;
C_BaseTempEntity* s_pDynamicEntities = nullptr;
} // namespace

RECV_TABLE_BEGIN(C_BaseTempEntity, DT_BaseTempEntity)
RECV_TABLE_END()

// The base kind is made afresh for each event and joins the dynamic list through Init.
static IClientNetworkable* CreateClientClass_C_BaseTempEntity(int entityIndex, int serialNumber)
{
	C_BaseTempEntity* object = new C_BaseTempEntity;
	object->Init(entityIndex, serialNumber);
	return object;
}
ClientClass g_C_BaseTempEntity_ClassReg("CBaseTempEntity", CreateClientClass_C_BaseTempEntity, nullptr,
										&REFERENCE_RECV_TABLE(DT_BaseTempEntity));
ClientClass* C_BaseTempEntity::GetClientClass() { return &g_C_BaseTempEntity_ClassReg; }

C_BaseTempEntity::C_BaseTempEntity()
{
	m_pNextTempEnt = s_pTempEnts;
	s_pTempEnts = this;
	m_pNextDynamicTempEnt = nullptr;
}

// The class list is walked for precaching only, but a deleted object leaves it
// (and the dynamic list), so no later walk meets a freed object.
C_BaseTempEntity::~C_BaseTempEntity()
{
	for (C_BaseTempEntity** link = &s_pTempEnts; *link; link = &(*link)->m_pNextTempEnt)
	{
		if (*link == this)
		{
			*link = m_pNextTempEnt;
			break;
		}
	}
	for (C_BaseTempEntity** link = &s_pDynamicEntities; *link; link = &(*link)->m_pNextDynamicTempEnt)
	{
		if (*link == this)
		{
			*link = m_pNextDynamicTempEnt;
			break;
		}
	}
}

const CHandleBase& C_BaseTempEntity::GetRefHandle() const
{
	static const CHandleBase s_none;
	return s_none;
}

bool C_BaseTempEntity::Init(int, int)
{
	m_pNextDynamicTempEnt = s_pDynamicEntities;
	s_pDynamicEntities = this;
	return true;
}

C_BaseTempEntity* C_BaseTempEntity::GetClassList() { return s_pTempEnts; }
C_BaseTempEntity* C_BaseTempEntity::GetDynamicList() { return s_pDynamicEntities; }

void C_BaseTempEntity::PrecacheAll()
{
	for (C_BaseTempEntity* e = s_pTempEnts; e; e = e->m_pNextTempEnt)
		e->Precache();
}

void C_BaseTempEntity::ClearDynamicList()
{
	while (C_BaseTempEntity* e = s_pDynamicEntities)
	{
		s_pDynamicEntities = e->m_pNextDynamicTempEnt;
		e->m_pNextDynamicTempEnt = nullptr;
		delete e;
	}
}

void C_BaseTempEntity::PruneDynamicList()
{
	// The list is taken off its head while it is walked: a deleted object is on no list.
	C_BaseTempEntity* kept = nullptr;
	C_BaseTempEntity* next = nullptr;
	C_BaseTempEntity* e = s_pDynamicEntities;
	s_pDynamicEntities = nullptr;
	for (; e; e = next)
	{
		next = e->m_pNextDynamicTempEnt;
		e->m_pNextDynamicTempEnt = nullptr;
		if (e->IsExpired())
		{
			delete e;
			continue;
		}
		e->m_pNextDynamicTempEnt = kept;
		kept = e;
	}
	s_pDynamicEntities = kept;
}
