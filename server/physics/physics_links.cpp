#include "server/physics/physics_links.h"

#include <cstdlib>

#include "server/entity/baseentity.h"

// Touch and ground links arrive with the movement code; until then an entity
// holds none, and these keep only the bookkeeping the entity core relies on.

void PhysicsCheckForEntityUntouch(CBaseEntity* entity)
{
	if (entity)
		entity->RemoveEFlags(EFL_CHECK_UNTOUCH);
}

void PhysicsRemoveTouchedList(CBaseEntity* entity)
{
	if (!entity)
		return;
	entity->DestroyDataObject(TOUCHLINK);
	entity->touchStamp = 0;
}

void PhysicsRemoveGroundList(CBaseEntity* entity)
{
	if (entity)
		entity->DestroyDataObject(GROUNDLINK);
}

void PhysicsForEachTouchLink(CBaseEntity*, void (*)(CBaseEntity*, void*), void*) {}

void CBaseEntity::SetGroundEntity(CBaseEntity* ground)
{
	if (m_hGroundEntity.Get() == ground)
		return;
	NotifyGroundEntityChange();
	m_hGroundEntity = ground;
	m_flGroundChangeTime = 0.0f;
	if (ground)
		AddFlag(FL_ONGROUND);
	else
		RemoveFlag(FL_ONGROUND);
}

void* CBaseEntity::GetDataObject(int type) const
{
	return type >= 0 && type < NUM_DATAOBJECT_TYPES && HasDataObjectType(type) ? m_pDataObjects[type] : nullptr;
}

void* CBaseEntity::CreateDataObject(int type)
{
	if (type < 0 || type >= NUM_DATAOBJECT_TYPES)
		return nullptr;
	if (!HasDataObjectType(type))
	{
		// Each kind's record is owned by the code that uses it; a zeroed block stands for it here.
		m_pDataObjects[type] = calloc(1, 256);
		m_fDataObjectTypes |= 1u << type;
	}
	return m_pDataObjects[type];
}

void CBaseEntity::DestroyDataObject(int type)
{
	if (type < 0 || type >= NUM_DATAOBJECT_TYPES || !HasDataObjectType(type))
		return;
	free(m_pDataObjects[type]);
	m_pDataObjects[type] = nullptr;
	m_fDataObjectTypes &= ~(1u << type);
}

void CBaseEntity::DestroyAllDataObjects()
{
	for (int type = 0; type < NUM_DATAOBJECT_TYPES; ++type)
		DestroyDataObject(type);
}
