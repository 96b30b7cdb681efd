#include "client/view/cliententitylist.h"

#include "client/entry/c_baseentity.h"

CClientEntityList::CClientEntityList() = default;

CBaseHandle CClientEntityList::AddNonNetworkableEntity(C_BaseEntity* entity)
{
	// The networked slots end at MAX_EDICTS; the first client slot is the one after it.
	for (int slot = MAX_EDICTS + 1; slot < NUM_ENT_ENTRIES; ++slot)
	{
		if (m_slots[slot].entity)
			continue;
		m_slots[slot].entity = entity;
		++m_count;
		CBaseHandle handle(slot, m_slots[slot].serial);
		entity->SetRefEHandle(handle);
		return handle;
	}
	return CBaseHandle();
}

void CClientEntityList::RemoveEntity(CBaseHandle handle)
{
	if (!GetBaseEntityFromHandle(handle))
		return;
	Slot& slot = m_slots[handle.GetEntryIndex()];
	slot.entity = nullptr;
	slot.serial = (slot.serial + 1) & SERIAL_NUM_MASK;
	--m_count;
}

C_BaseEntity* CClientEntityList::GetBaseEntityFromHandle(CBaseHandle handle) const
{
	if (!handle.IsValid())
		return nullptr;
	const Slot& slot = m_slots[handle.GetEntryIndex()];
	return slot.serial == handle.GetSerialNumber() ? slot.entity : nullptr;
}

void CClientEntityList::ReleaseAllEntities()
{
	for (int slot = NextEntitySlot(0); slot != -1; slot = NextEntitySlot(slot + 1))
		m_slots[slot].entity->Release();
}

int CClientEntityList::NextEntitySlot(int slot) const
{
	for (; slot >= 0 && slot < NUM_ENT_ENTRIES; ++slot)
		if (m_slots[slot].entity)
			return slot;
	return -1;
}

CClientEntityList& ClientEntityList()
{
	static CClientEntityList list;
	return list;
}
