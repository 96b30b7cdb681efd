/*
 * Tracks resources in a vector of entries that are linked by index into three lists: unlocked
 * entries from oldest to newest, locked entries, and free ones for reuse. CreateEntry gives an
 * index, and StoreResource attaches the resource and returns the handle that later calls check
 * before they act. Neither of the two evicts, so the memory limit is enforced through MakeRoom or
 * TrimToLimit. Locking moves an entry off the unlocked list, which is the one eviction takes from.
 */
#include "brodel1/lru/resourcelru.h"

#include "platform/brodel0/dbg.h"

CResourceLRUBase::CResourceLRUBase(uint32_t memoryLimit) : m_memoryLimit(memoryLimit), m_memoryUsed(0)
{
	for (ListHead& list : m_lists)
		list.head = list.tail = INVALID_INDEX;
}

CResourceLRUBase::~CResourceLRUBase() = default;

lruhandle_t CResourceLRUBase::MakeHandle(uint16_t index) const
{
	// The low half is the index plus one, so 0 is never a valid handle. Index 4 with serial 2
	// gives 0x20005.
	return (static_cast<lruhandle_t>(m_entries[index].serial) << 16) | (static_cast<lruhandle_t>(index) + 1);
}

uint16_t CResourceLRUBase::HandleToIndex(lruhandle_t handle) const
{
	uint32_t low = handle & 0xFFFF;
	if (low == 0 || low > m_entries.size())
		return INVALID_INDEX;
	uint16_t index = static_cast<uint16_t>(low - 1);
	const Entry& e = m_entries[index];
	// The serial goes up each time an entry is destroyed, so an old handle does not reach the
	// resource that later reuses its slot.
	if (e.list == LIST_FREE || e.serial != (handle >> 16))
		return INVALID_INDEX;
	return index;
}

void CResourceLRUBase::Unlink(uint16_t index)
{
	Entry& e = m_entries[index];
	// Such an entry is on no list, so there is no head or tail to repair.
	if (e.list == LIST_NONE)
		return;
	ListHead& list = m_lists[e.list];
	if (e.prev == INVALID_INDEX)
		list.head = e.next;
	else
		m_entries[e.prev].next = e.next;
	if (e.next == INVALID_INDEX)
		list.tail = e.prev;
	else
		m_entries[e.next].prev = e.prev;
	e.prev = e.next = index;
	e.list = LIST_NONE;
}

void CResourceLRUBase::LinkToTail(ListId listId, uint16_t index)
{
	// Taking the entry off its old list first lets callers move it in one call, including to the
	// tail of the list it is already on.
	Unlink(index);
	Entry& e = m_entries[index];
	ListHead& list = m_lists[listId];
	e.list = listId;
	e.next = INVALID_INDEX;
	e.prev = list.tail;
	if (list.tail == INVALID_INDEX)
		list.head = index;
	else
		m_entries[list.tail].next = index;
	list.tail = index;
}

void CResourceLRUBase::LinkToHead(ListId listId, uint16_t index)
{
	Unlink(index);
	Entry& e = m_entries[index];
	ListHead& list = m_lists[listId];
	e.list = listId;
	e.prev = INVALID_INDEX;
	e.next = list.head;
	if (list.head == INVALID_INDEX)
		list.tail = index;
	else
		m_entries[list.head].prev = index;
	list.head = index;
}

void CResourceLRUBase::DestroyEntryAt(uint16_t index)
{
	// Frees the resource, retires the handles given out for it and puts the entry on the free
	// list.
	Entry& e = m_entries[index];
	// An entry taken by CreateEntry may be evicted before its resource is stored.
	if (e.resource)
	{
		// Must be asked before FreeResource, while the resource still exists.
		uint32_t size = ResourceSize(e.resource);
		// A size that changed since it was stored must not wrap the total.
		m_memoryUsed = size > m_memoryUsed ? 0 : m_memoryUsed - size;
		FreeResource(e.resource);
	}
	++e.serial;
	e.resource = nullptr;
	// A reused entry starts unlocked even when it was destroyed while locked.
	e.lockCount = 0;
	LinkToTail(LIST_FREE, index);
}

// Evicts from the oldest unlocked entry until bytes more would fit. With a limit of 100 and 80 in
// use, a request for 30 evicts, since just 20 are free. Locked entries are not touched, so it may
// return with too little room once the unlocked list is empty.
void CResourceLRUBase::MakeRoom(uint32_t bytes)
{
	for (;;)
	{
		// The first test keeps the unsigned subtraction from wrapping when the total is over the
		// limit.
		if (m_memoryUsed <= m_memoryLimit && m_memoryLimit - m_memoryUsed >= bytes)
			return;
		uint16_t oldest = m_lists[LIST_LRU].head;
		if (oldest == INVALID_INDEX)
			return;
		Unlink(oldest);
		DestroyEntryAt(oldest);
	}
}

uint16_t CResourceLRUBase::CreateEntry()
{
	// Reuses a destroyed entry before growing the vector, and such an entry keeps its advanced
	// serial.
	uint16_t index = m_lists[LIST_FREE].head;
	if (index == INVALID_INDEX)
	{
		// Index + 1 must fit the handle's low half, so 65535 entries at most.
		if (m_entries.size() >= INVALID_INDEX)
			Error("CUtlLinkedList overflow!\n");
		index = static_cast<uint16_t>(m_entries.size());
		m_entries.push_back(Entry{0, 0, nullptr, index, index, LIST_NONE});
	}
	// The entry is unlocked and evictable from here on, even before it has a resource.
	LinkToTail(LIST_LRU, index);
	return index;
}

lruhandle_t CResourceLRUBase::StoreResource(uint16_t index, void* resource, uint32_t size)
{
	if (index >= m_entries.size())
		return 0;
	Entry& e = m_entries[index];
	// Evicted before its resource arrived: take the entry back into use.
	if (e.list == LIST_FREE)
		LinkToTail(LIST_LRU, index);
	e.resource = resource;
	// Stops at the maximum instead of wrapping to a small total that would look like free room.
	m_memoryUsed = size > UINT32_MAX - m_memoryUsed ? UINT32_MAX : m_memoryUsed + size;
	// Made after any eviction has advanced the serial, so the handle matches the entry as it
	// stands now.
	return MakeHandle(index);
}

void* CResourceLRUBase::LockEntry(lruhandle_t handle)
{
	uint16_t index = HandleToIndex(handle);
	if (index == INVALID_INDEX)
		return nullptr;
	Entry& e = m_entries[index];
	// Only the first lock moves the entry; nested locks just raise the count.
	if (e.lockCount == 0)
		LinkToTail(LIST_LOCKED, index);
	// Stops at 65535, since wrapping to 0 would make a locked entry look unlocked.
	if (e.lockCount < UINT16_MAX)
		++e.lockCount;
	return e.resource;
}

int CResourceLRUBase::UnlockEntry(lruhandle_t handle)
{
	uint16_t index = HandleToIndex(handle);
	if (index == INVALID_INDEX)
		return 0;
	Entry& e = m_entries[index];
	if (e.lockCount == 0)
		return 0;
	// The last unlock puts the entry at the newest end, so the time it was locked counts as use.
	// The return value is the number of locks left, and 0 also stands for a bad handle or an entry
	// that was not locked.
	if (--e.lockCount == 0)
		LinkToTail(LIST_LRU, index);
	return e.lockCount;
}

void* CResourceLRUBase::GetTouched(lruhandle_t handle)
{
	uint16_t index = HandleToIndex(handle);
	if (index == INVALID_INDEX)
		return nullptr;
	TouchEntry(index);
	return m_entries[index].resource;
}

// Unlike GetTouched, this leaves the eviction order as it is.
void* CResourceLRUBase::PeekResource(lruhandle_t handle) const
{
	uint16_t index = HandleToIndex(handle);
	return index == INVALID_INDEX ? nullptr : m_entries[index].resource;
}

void CResourceLRUBase::TouchEntry(lruhandle_t handle)
{
	uint16_t index = HandleToIndex(handle);
	if (index != INVALID_INDEX)
		TouchEntry(index);
}

// Moves the entry to the newest end. Locked entries are left alone, because moving one to this
// list would expose it to eviction.
void CResourceLRUBase::TouchEntry(uint16_t index)
{
	if (index < m_entries.size() && m_entries[index].list == LIST_LRU)
		LinkToTail(LIST_LRU, index);
}

void CResourceLRUBase::MarkStale(lruhandle_t handle)
{
	uint16_t index = HandleToIndex(handle);
	if (index != INVALID_INDEX)
		MarkStale(index);
}

void CResourceLRUBase::MarkStale(uint16_t index)
{
	// The head is where eviction starts, so this entry goes next unless it is touched or locked
	// first.
	if (index < m_entries.size() && m_entries[index].list == LIST_LRU)
		LinkToHead(LIST_LRU, index);
}

void CResourceLRUBase::DestroyEntry(lruhandle_t handle)
{
	uint16_t index = HandleToIndex(handle);
	if (index == INVALID_INDEX)
		return;
	Unlink(index);
	DestroyEntryAt(index);
}

bool CResourceLRUBase::EvictOldest()
{
	uint16_t oldest = m_lists[LIST_LRU].head;
	if (oldest == INVALID_INDEX)
		return false;
	Unlink(oldest);
	DestroyEntryAt(oldest);
	return true;
}

// Asking for zero more bytes evicts just until the total is within the limit.
void CResourceLRUBase::TrimToLimit() { MakeRoom(0); }

void CResourceLRUBase::FreeAllUnlocked()
{
	while (EvictOldest())
	{
	}
}

void CResourceLRUBase::FreeAll()
{
	FreeAllUnlocked();
	// The head is read again each round because destroying an entry takes it off this list.
	for (uint16_t index = m_lists[LIST_LOCKED].head; index != INVALID_INDEX; index = m_lists[LIST_LOCKED].head)
	{
		m_entries[index].lockCount = 0;
		Unlink(index);
		DestroyEntryAt(index);
	}
}

// Drops all locks on one entry at once and returns how many there were; the resource stays and
// becomes evictable.
int CResourceLRUBase::BreakLock(lruhandle_t handle)
{
	uint16_t index = HandleToIndex(handle);
	if (index == INVALID_INDEX)
		return 0;
	Entry& e = m_entries[index];
	int old = e.lockCount;
	if (old != 0)
	{
		e.lockCount = 0;
		LinkToTail(LIST_LRU, index);
	}
	return old;
}

// Returns the number of entries released, not the number of locks. Entries keep their relative
// order, as each goes from the head of one list to the tail of the other.
int CResourceLRUBase::BreakAllLocks()
{
	int count = 0;
	for (uint16_t index = m_lists[LIST_LOCKED].head; index != INVALID_INDEX; index = m_lists[LIST_LOCKED].head)
	{
		m_entries[index].lockCount = 0;
		LinkToTail(LIST_LRU, index);
		++count;
	}
	return count;
}

void CResourceLRUBase::CollectHandles(std::vector<lruhandle_t>& handles) const
{
	// Lists unlocked entries from oldest to newest and appends to what the vector already holds.
	// Locked entries are not included.
	for (uint16_t index = m_lists[LIST_LRU].head; index != INVALID_INDEX; index = m_entries[index].next)
		handles.push_back(MakeHandle(index));
}
