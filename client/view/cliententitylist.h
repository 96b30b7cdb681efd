#pragma once
// Every entity that exists on the client, networked or client-only, by slot
// and by handle. Networked entities take the server's slot (below 2048);
// client-only ones take slots from 2049 up, oldest freed last. Each slot keeps
// a serial number, so a handle to a freed entity resolves to nothing. The list
// also keeps its C_BaseEntity objects in registration order for the per-frame
// passes, and the records of entities that want to hear when they enter or
// leave the potentially visible set.
#include <cstdint>

#include "brodel1/containers/utllinkedlist.h"
#include "brodel1/containers/utlmap.h"
#include "platform/engine/handle_base.h"
#include "platform/engine/icliententitylist.h"
#include "platform/engine/iclientnetworkable.h"

class C_BaseEntity;
class ICollideable;

// The client's twin of the server's slot table.
class CBaseEntityList
{
public:
	CBaseEntityList();
	CBaseEntityList(const CBaseEntityList&) = delete;
	CBaseEntityList& operator=(const CBaseEntityList&) = delete;

	// A serial of -1 keeps the slot's own.
	CHandleBase AddNetworkableEntity(IHandleEntity* entity, int index, int serial = -1);
	// Fatal when every client-only slot is taken.
	CHandleBase AddNonNetworkableEntity(IHandleEntity* entity);
	// The serial part of the handle is ignored; a free slot is left alone.
	void ReleaseEntitySlot(CHandleBase handle);
	// Null for the invalid handle and stale ones.
	IHandleEntity* LookupEntity(CHandleBase handle) const;
	int GetSerialNumber(int index) const { return m_EntPtrArray[index].m_SerialNumber; }
	// The slots in registration order, oldest first (-1 past the last).
	int FirstActiveSlot() const { return m_active.head; }
	int NextActiveSlot(int slot) const { return m_EntPtrArray[slot].m_next; }

protected:
	virtual void NotifyEntityAdded(IHandleEntity* entity, CHandleBase handle) {}
	virtual void NotifyEntityRemoved(IHandleEntity* entity, CHandleBase handle) {}

public:
	virtual ~CBaseEntityList();

protected:
	// 32 bytes on a 32-byte boundary: a lookup by handle (thousands a frame, over a table of 4096)
	// reads the serial, the occupant and the client's answer from one cache line.
	struct alignas(32) EntityListSlot
	{
		IHandleEntity* m_pEntity = nullptr;
		// The occupant's own answer to GetBaseEntity, asked once as the slot is taken; kept by the
		// client's list (null while the slot is free).
		C_BaseEntity* m_pBaseEntity = nullptr;
		int32_t m_SerialNumber = 0;
		int m_prev = -1;
		int m_next = -1;
		bool m_linked = false;
	};
	static_assert(sizeof(EntityListSlot) == 32, "a slot fills half a cache line");
	EntityListSlot m_EntPtrArray[NUM_ENT_ENTRIES];

private:
	struct Chain
	{
		int head = -1;
		int tail = -1;
	};
	void Unlink(Chain& chain, int slot);
	void Append(Chain& chain, int slot);
	CHandleBase Register(IHandleEntity* entity, int slot);

	Chain m_active;
	Chain m_free; // client-only slots, taken from the front and returned at the back
};

struct PVSNotifierEntry_t
{
	IPVSNotifier* m_pNotifier;
	IClientRenderable* m_pRenderable;
	uint8_t m_InPVSStatus; // bit 0: in the set; bit 1: found in it this frame
	unsigned short m_PVSNotifiersLink;
};

enum
{
	INPVS_YES = 0x1,
	INPVS_THISFRAME = 0x2,
};

class CClientEntityList final : public CBaseEntityList, public IClientEntityList
{
public:
	CClientEntityList();
	~CClientEntityList() override;

	// IClientEntityList.
	IClientNetworkable* NetworkableAtIndex(int index) override;
	IClientNetworkable* NetworkableFromHandle(CHandleBase handle) override;
	IClientUnknown* ResolveClientUnknown(CHandleBase handle) override;
	IClientEntity* ClientEntityAtIndex(int index) override;
	IClientEntity* ClientEntityFromHandle(CHandleBase handle) override;
	int CountEntities(bool includeClientOnly) override;
	int GetHighestServerIndex() override { return m_iHighestServerIndex; }
	void SetMaxServerEntities(int count) override { m_nMaxServerEntities = count; }
	int GetMaxServerEntities() override { return m_nMaxServerEntities; }

	// Index lookups answer null for a negative index, one of 4096 or more, or a free slot.
	C_BaseEntity* GetBaseEntity(int index) const
	{
		if (index < 0 || index >= NUM_ENT_ENTRIES || !m_EntPtrArray[index].m_pEntity)
			return nullptr;
		return m_EntPtrArray[index].m_pBaseEntity;
	}
	ICollideable* CollideableAtIndex(int index) const;
	C_BaseEntity* GetBaseEntityFromHandle(CHandleBase handle) const
	{
		if (!handle.IsValid())
			return nullptr;
		const int index = handle.GetEntryIndex();
		const EntityListSlot& info = m_EntPtrArray[index];
		if (info.m_SerialNumber != handle.GetSerialNumber() || !info.m_pEntity)
			return nullptr;
		return info.m_pBaseEntity;
	}
	IClientRenderable* RenderableFromHandle(CHandleBase handle) const;
	ICollideable* CollideableFromHandle(CHandleBase handle) const;
	IClientThinkable* ThinkableFromHandle(CHandleBase handle) const;

	// Every entity releases itself, oldest first; the counters start again.
	void ReleaseAllEntities();

	// The C_BaseEntity objects in registration order.
	const CUtlLinkedList<C_BaseEntity*, unsigned short>& BaseEntities() const { return m_BaseEntityList; }
	CUtlLinkedList<PVSNotifierEntry_t, unsigned short>& PVSNotifiers() { return m_PVSNotifierEntries; }

protected:
	void NotifyEntityAdded(IHandleEntity* entity, CHandleBase handle) override;
	void NotifyEntityRemoved(IHandleEntity* entity, CHandleBase handle) override;

private:
	struct EntityCacheEntry_t
	{
		IClientNetworkable* m_pNetworkable = nullptr;
		unsigned short m_BaseEntitiesIndex = 0xFFFF;
	};

	IClientUnknown* UnknownAt(int index) const;
	void AddPVSNotifier(IClientUnknown* unknown);
	void RemovePVSNotifier(IClientUnknown* unknown);

	int32_t m_nServerEntities = 0;
	int32_t m_nMaxServerEntities = 0;
	int32_t m_nSavedClientOnly = 0;
	int32_t m_iHighestServerIndex = -1;
	EntityCacheEntry_t m_EntityCacheInfo[NUM_ENT_ENTRIES];
	CUtlLinkedList<C_BaseEntity*, unsigned short> m_BaseEntityList;
	CUtlLinkedList<PVSNotifierEntry_t, unsigned short> m_PVSNotifierEntries;
	CUtlMap<uintptr_t, unsigned short> m_PVSNotifierMap;
};

extern CClientEntityList g_EntityList;
inline CClientEntityList& ClientEntityList() { return g_EntityList; }
// The handle of the entity at an index: none when the slot holds no entity, so what holds it
// never reaches whatever takes the slot later.
CHandleBase EntityHandleOf(int index);

// Visits the entities that are not dormant, in registration order.
class CNonDormantEntityIterator
{
public:
	CNonDormantEntityIterator() { Restart(); }
	void Restart();
	// Null at the end.
	C_BaseEntity* Next();

private:
	unsigned short m_at;
};
