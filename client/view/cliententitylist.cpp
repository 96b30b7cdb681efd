/*
 * Keeps the client's entities in a fixed table of slots and hands out handles that pair a slot
 * with a serial number. Networked entities take the slot the server names, while client-only ones
 * take the front of a free queue. Both paths meet in Register, which calls the added hook;
 * ReleaseEntitySlot calls the removed hook and then changes the serial, so old handles stop
 * resolving. The client's list uses the hooks to keep its counts, its cached pointers, the
 * visibility notifiers and the list of base entities that CNonDormantEntityIterator walks.
 */
#include "client/view/cliententitylist.h"

#include "brodel1/interface/interface.h"
#include "client/entry/c_baseentity.h"
#include "platform/brodel0/dbg.h"
#include "platform/quenlib/random.h"

namespace
{
// Slot MAX_EDICTS itself is never handed out.
constexpr int kFirstClientOnlySlot = MAX_EDICTS + 1;

bool IsNetworkedSlot(int index) { return index >= 0 && index < MAX_EDICTS; }
} // namespace

// --- the slot table ----------------------------------------------------------------

CBaseEntityList::CBaseEntityList()
{
	// The mask keeps the number within the bits a handle can carry, since lookups compare the two
	// for equality.
	for (EntityListSlot& info : m_EntPtrArray)
		info.m_SerialNumber = RandomInt(0, SERIAL_NUM_MASK) & SERIAL_NUM_MASK;
	for (int slot = kFirstClientOnlySlot; slot < NUM_ENT_ENTRIES; ++slot)
		Append(m_free, slot);
}

CBaseEntityList::~CBaseEntityList()
{
	while (m_active.head != -1)
	{
		const int slot = m_active.head;
		ReleaseEntitySlot(CHandleBase(slot, m_EntPtrArray[slot].m_SerialNumber));
	}
}

void CBaseEntityList::Unlink(Chain& chain, int slot)
{
	// A slot in no chain is left alone, which is what lets AddNetworkableEntity call this on a
	// first registration. The caller must name the chain the slot is really in, or the wrong head
	// or tail is changed.
	EntityListSlot& info = m_EntPtrArray[slot];
	if (!info.m_linked)
		return;
	(info.m_prev == -1 ? chain.head : m_EntPtrArray[info.m_prev].m_next) = info.m_next;
	(info.m_next == -1 ? chain.tail : m_EntPtrArray[info.m_next].m_prev) = info.m_prev;
	info.m_prev = info.m_next = -1;
	info.m_linked = false;
}

void CBaseEntityList::Append(Chain& chain, int slot)
{
	// The slot must be unlinked already: its old links are overwritten, which would break a chain
	// still holding it.
	EntityListSlot& info = m_EntPtrArray[slot];
	info.m_prev = chain.tail;
	info.m_next = -1;
	(chain.tail == -1 ? chain.head : m_EntPtrArray[chain.tail].m_next) = slot;
	chain.tail = slot;
	info.m_linked = true;
}

CHandleBase CBaseEntityList::Register(IHandleEntity* entity, int slot)
{
	// The slot is filled and the entity knows its handle before the hook runs, so the hook can
	// look either of them up.
	EntityListSlot& info = m_EntPtrArray[slot];
	info.m_pEntity = entity;
	Append(m_active, slot);
	CHandleBase handle(slot, info.m_SerialNumber);
	entity->SetRefHandle(handle);
	NotifyEntityAdded(entity, handle);
	return handle;
}

CHandleBase CBaseEntityList::AddNetworkableEntity(IHandleEntity* entity, int index, int serial)
{
	// The index comes from the server's entity messages; one outside the slots would write past them.
	if (index < 0 || index >= NUM_ENT_ENTRIES)
		Error("CBaseEntityList::AddNetworkableEntity: bad slot %d", index);
	EntityListSlot& info = m_EntPtrArray[index];
	// A serial of -1 keeps the number the slot already has.
	if (serial != -1)
		info.m_SerialNumber = serial & SERIAL_NUM_MASK;
	// A networked slot is never in the free queue; re-registering moves it to the back.
	Unlink(m_active, index);
	return Register(entity, index);
}

CHandleBase CBaseEntityList::AddNonNetworkableEntity(IHandleEntity* entity)
{
	if (m_free.head == -1)
		Error("CBaseEntityList::AddNonNetworkableEntity: no free slots!");
	// Taken from the front and given back at the tail, so a freed slot rests until those queued
	// before it have been used.
	const int slot = m_free.head;
	Unlink(m_free, slot);
	return Register(entity, slot);
}

void CBaseEntityList::ReleaseEntitySlot(CHandleBase handle)
{
	if (!handle.IsValid())
		return;
	const int slot = handle.GetEntryIndex();
	EntityListSlot& info = m_EntPtrArray[slot];
	IHandleEntity* entity = info.m_pEntity;
	if (!entity)
		return;
	// Built before the serial changes, so the hook gets the handle the entity was registered
	// under. The slot still holds the entity while the hook runs.
	const CHandleBase old(slot, info.m_SerialNumber);
	entity->SetRefHandle(CHandleBase());
	NotifyEntityRemoved(entity, old);
	info.m_pEntity = nullptr;
	// From here on LookupEntity refuses handles to the old entity, even after the slot is filled
	// again. The mask wraps the highest number to 0.
	info.m_SerialNumber = (info.m_SerialNumber + 1) & SERIAL_NUM_MASK;
	Unlink(m_active, slot);
	// Networked slots stay out of the queue, as AddNetworkableEntity fills them by index.
	if (slot >= MAX_EDICTS)
		Append(m_free, slot);
}

IHandleEntity* CBaseEntityList::LookupEntity(CHandleBase handle) const
{
	if (!handle.IsValid())
		return nullptr;
	const EntityListSlot& info = m_EntPtrArray[handle.GetEntryIndex()];
	return info.m_SerialNumber == handle.GetSerialNumber() ? info.m_pEntity : nullptr;
}

// --- the client's list -----------------------------------------------------------------

// A handle's entity on this side is the client's.
IHandleEntity* CHandleBase::Get() const { return g_EntityList.LookupEntity(*this); }

namespace
{
bool AddressLess(const uintptr_t& a, const uintptr_t& b) { return a < b; }
} // namespace

CClientEntityList g_EntityList;
QV_INTERFACE_GLOBAL(CClientEntityList, IClientEntityList, QV_VERSION_CLIENT_ENTITY_LIST,
								  g_EntityList);

// The table is still empty here, so the call just sets the counts to zero and the highest index to
// -1.
CClientEntityList::CClientEntityList() : m_PVSNotifierMap(AddressLess) { ReleaseAllEntities(); }

CClientEntityList::~CClientEntityList()
{
	// Comes first because the removed hook takes entries out of the containers emptied below. It
	// cannot wait for the base destructor, where a virtual call no longer reaches this class.
	ReleaseAllEntities();
	m_PVSNotifierMap.RemoveAll();
	m_PVSNotifierEntries.Purge();
	m_BaseEntityList.Purge();
}

IClientUnknown* CClientEntityList::UnknownAt(int index) const
{
	// Anything at or beyond the table's end names no slot.
	if (index < 0 || index >= NUM_ENT_ENTRIES)
		return nullptr;
	return static_cast<IClientUnknown*>(m_EntPtrArray[index].m_pEntity);
}

IClientNetworkable* CClientEntityList::NetworkableAtIndex(int index)
{
	// Read from the cache, which is filled for networked slots only, so a client-only entity gives
	// null here even if it has a networkable.
	return index >= 0 && index < NUM_ENT_ENTRIES ? m_EntityCacheInfo[index].m_pNetworkable : nullptr;
}

IClientUnknown* CClientEntityList::ResolveClientUnknown(CHandleBase handle)
{
	return static_cast<IClientUnknown*>(LookupEntity(handle));
}

IClientNetworkable* CClientEntityList::NetworkableFromHandle(CHandleBase handle)
{
	IClientUnknown* unknown = ResolveClientUnknown(handle);
	return unknown ? unknown->GetClientNetworkable() : nullptr;
}

IClientEntity* CClientEntityList::ClientEntityAtIndex(int index)
{
	IClientUnknown* unknown = UnknownAt(index);
	return unknown ? unknown->GetIClientEntity() : nullptr;
}

IClientEntity* CClientEntityList::ClientEntityFromHandle(CHandleBase handle)
{
	IClientUnknown* unknown = ResolveClientUnknown(handle);
	return unknown ? unknown->GetIClientEntity() : nullptr;
}

int CClientEntityList::CountEntities(bool includeClientOnly)
{
	return m_nServerEntities + (includeClientOnly ? m_nSavedClientOnly : 0);
}

CHandleBase EntityHandleOf(int index)
{
	C_BaseEntity* entity = g_EntityList.GetBaseEntity(index);
	return entity ? entity->GetRefEHandle() : CHandleBase();
}

ICollideable* CClientEntityList::CollideableAtIndex(int index) const
{
	IClientUnknown* unknown = UnknownAt(index);
	return unknown ? unknown->GetCollideable() : nullptr;
}

IClientRenderable* CClientEntityList::RenderableFromHandle(CHandleBase handle) const
{
	IClientUnknown* unknown = static_cast<IClientUnknown*>(LookupEntity(handle));
	return unknown ? unknown->GetClientRenderable() : nullptr;
}

ICollideable* CClientEntityList::CollideableFromHandle(CHandleBase handle) const
{
	IClientUnknown* unknown = static_cast<IClientUnknown*>(LookupEntity(handle));
	return unknown ? unknown->GetCollideable() : nullptr;
}

IClientThinkable* CClientEntityList::ThinkableFromHandle(CHandleBase handle) const
{
	IClientUnknown* unknown = static_cast<IClientUnknown*>(LookupEntity(handle));
	return unknown ? unknown->GetClientThinkable() : nullptr;
}

void CClientEntityList::ReleaseAllEntities()
{
	while (FirstActiveSlot() != -1)
	{
		// The head is read afresh on each pass because a release may free other slots too.
		// Releasing the slot at the end makes sure the loop moves on even for an entity with
		// neither interface.
		const int slot = FirstActiveSlot();
		const CHandleBase handle(slot, GetSerialNumber(slot));
		if (IClientNetworkable* networkable = NetworkableFromHandle(handle))
			networkable->Release();
		else if (IClientUnknown* unknown = ResolveClientUnknown(handle))
		{
			if (IClientThinkable* thinkable = unknown->GetClientThinkable())
				thinkable->Release();
		}
		// The entity's own release may already have freed the slot.
		ReleaseEntitySlot(handle);
	}
	m_nServerEntities = 0;
	m_nMaxServerEntities = 0;
	m_nSavedClientOnly = 0;
	m_iHighestServerIndex = -1;
}

void CClientEntityList::AddPVSNotifier(IClientUnknown* unknown)
{
	IClientRenderable* renderable = unknown->GetClientRenderable();
	IPVSNotifier* notifier = renderable ? renderable->GetVisibilityNotifier() : nullptr;
	if (!notifier)
		return;
	// The map goes from the entity's address to this entry's index, so removal needs no search
	// through the list.
	const unsigned short at = m_PVSNotifierEntries.AddToTail(PVSNotifierEntry_t{notifier, renderable, 0, 0});
	m_PVSNotifierEntries[at].m_PVSNotifiersLink = at;
	m_PVSNotifierMap.Insert(reinterpret_cast<uintptr_t>(unknown), at);
}

void CClientEntityList::RemovePVSNotifier(IClientUnknown* unknown)
{
	IClientRenderable* renderable = unknown->GetClientRenderable();
	// The same test as when adding, so an entity that never had a notifier leaves quietly without
	// the warning.
	if (!renderable || !renderable->GetVisibilityNotifier())
		return;
	const unsigned short found = m_PVSNotifierMap.Find(reinterpret_cast<uintptr_t>(unknown));
	if (found == m_PVSNotifierMap.InvalidIndex())
	{
		Warning("PVS notifier not in m_PVSNotifierMap\n");
		return;
	}
	// The entry goes first, because its index is read from the map record removed next.
	m_PVSNotifierEntries.Remove(m_PVSNotifierMap[found]);
	m_PVSNotifierMap.RemoveAt(found);
}

void CClientEntityList::NotifyEntityAdded(IHandleEntity* entity, CHandleBase handle)
{
	const int index = handle.GetEntryIndex();
	IClientUnknown* unknown = static_cast<IClientUnknown*>(entity);
	C_BaseEntity* const base = unknown->GetBaseEntity();
	EntityCacheEntry_t& cache = m_EntityCacheInfo[index];
	m_EntPtrArray[index].m_pBaseEntity = base;
	if (IsNetworkedSlot(index))
	{
		++m_nServerEntities;
		if (index > m_iHighestServerIndex)
			m_iHighestServerIndex = index;
		m_EntityCacheInfo[index].m_pNetworkable = unknown->GetClientNetworkable();
	}
	AddPVSNotifier(unknown);
	if (base)
	{
		// The index is remembered so that removal can go straight to the list node; 0xFFFF marks
		// an entity that is not in the list.
		cache.m_BaseEntitiesIndex = m_BaseEntityList.AddToTail(base);
		if (base->GetClassFlags() & ENTCLASS_SAVED_CLIENT_ONLY)
			++m_nSavedClientOnly;
	}
	else
		cache.m_BaseEntitiesIndex = 0xFFFF;
}

void CClientEntityList::NotifyEntityRemoved(IHandleEntity* entity, CHandleBase handle)
{
	const int index = handle.GetEntryIndex();
	IClientUnknown* unknown = static_cast<IClientUnknown*>(entity);
	EntityCacheEntry_t& cache = m_EntityCacheInfo[index];
	if (IsNetworkedSlot(index))
	{
		cache.m_pNetworkable = nullptr;
		--m_nServerEntities;
		// A search is needed only when the highest slot empties. With 3, 7 and 9 in use, removing
		// 9 scans down and finds 7. The slot being removed must be skipped, as its entity pointer
		// is cleared after this hook; if none is left the index stays -1.
		if (index >= m_iHighestServerIndex)
		{
			m_iHighestServerIndex = -1;
			for (int i = MAX_EDICTS - 1; i >= 0; --i)
			{
				if (i != index && m_EntPtrArray[i].m_pEntity)
				{
					m_iHighestServerIndex = i;
					break;
				}
			}
		}
	}
	RemovePVSNotifier(unknown);
	C_BaseEntity* base = unknown->GetBaseEntity();
	// The flags are read again here, so an entity must keep this flag unchanged while it is listed
	// or the count drifts.
	if (base && (base->GetClassFlags() & ENTCLASS_SAVED_CLIENT_ONLY))
		--m_nSavedClientOnly;
	if (cache.m_BaseEntitiesIndex != 0xFFFF)
	{
		m_BaseEntityList.Remove(cache.m_BaseEntitiesIndex);
		cache.m_BaseEntitiesIndex = 0xFFFF;
	}
	m_EntPtrArray[index].m_pBaseEntity = nullptr;
}

void CNonDormantEntityIterator::Restart() { m_at = g_EntityList.BaseEntities().Head(); }

C_BaseEntity* CNonDormantEntityIterator::Next()
{
	const CUtlLinkedList<C_BaseEntity*, unsigned short>& list = g_EntityList.BaseEntities();
	while (m_at != list.InvalidIndex())
	{
		C_BaseEntity* entity = list[m_at];
		// Moved on before the entity is returned, so the caller may remove that entity without
		// losing the walk's place.
		m_at = list.Next(m_at);
		if (!entity->IsDormant())
			return entity;
	}
	return nullptr;
}
