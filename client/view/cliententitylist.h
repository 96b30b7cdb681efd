#pragma once
// The client's entities by slot. Until networked entities land it holds only
// the entities the client makes itself, in the slots above the networked ones;
// each slot keeps a serial number, so a handle to a freed entity resolves to
// nothing. It also keeps the objects told when their entity leaves the
// potentially visible set.
#include "brodel1/containers/utllinkedlist.h"
#include "server/entity/ehandle.h"

class C_BaseEntity;

// Told when its entity enters or leaves the potentially visible set.
class IPVSNotify
{
public:
	virtual void OnPVSStatusChanged(bool inPVS) = 0;

protected:
	~IPVSNotify() = default;
};

// Bit 1: in the set; bit 2: in the set this frame.
enum
{
	PVS_NOTIFY_IN_PVS = 1,
	PVS_NOTIFY_IN_PVS_THIS_FRAME = 2,
};

struct CPVSNotifyInfo
{
	IPVSNotify* m_pNotify;
	int m_InPVSStatus;
};

class CClientEntityList
{
public:
	CClientEntityList();

	// An invalid handle when every client slot is taken.
	CBaseHandle AddNonNetworkableEntity(C_BaseEntity* entity);
	void RemoveEntity(CBaseHandle handle);
	// Null for an invalid handle, a freed entity or a reused slot.
	C_BaseEntity* GetBaseEntityFromHandle(CBaseHandle handle) const;
	// Every entity releases itself.
	void ReleaseAllEntities();
	int NumberOfEntities() const { return m_count; }

	// In slot order: the first entity at or after a slot, and its slot (-1 past the last).
	int NextEntitySlot(int slot) const;
	C_BaseEntity* EntityInSlot(int slot) const { return m_slots[slot].entity; }

	CUtlLinkedList<CPVSNotifyInfo, unsigned short>& PVSNotifyInfos() { return m_PVSNotifyInfos; }

private:
	struct Slot
	{
		C_BaseEntity* entity = nullptr;
		int serial = 0;
	};
	Slot m_slots[NUM_ENT_ENTRIES];
	int m_count = 0;
	CUtlLinkedList<CPVSNotifyInfo, unsigned short> m_PVSNotifyInfos;
};

CClientEntityList& ClientEntityList();
