#pragma once
#include <cstdint>
#include <vector>

// Keeps expensive derived resources under a memory limit. Each resource sits in
// an entry reached by a 32-bit handle (serial << 16 | index + 1); users lock
// entries while they use them, and unlocked entries are freed least recently
// used first when room is needed. A freed entry is reused with a new serial, so
// stale handles stop resolving. Derived managers free and size the resources.
typedef uint32_t lruhandle_t;

class CResourceLRUBase
{
public:
	enum : uint16_t
	{
		INVALID_INDEX = 0xFFFF,
	};

	explicit CResourceLRUBase(uint32_t memoryLimit);
	virtual ~CResourceLRUBase();

	CResourceLRUBase(const CResourceLRUBase&) = delete;
	CResourceLRUBase& operator=(const CResourceLRUBase&) = delete;

	// Creating a resource: MakeRoom(size), CreateEntry(), build it, StoreResource.
	void MakeRoom(uint32_t bytes);
	uint16_t CreateEntry();
	lruhandle_t StoreResource(uint16_t index, void* resource, uint32_t size);

	void* LockEntry(lruhandle_t handle);
	int UnlockEntry(lruhandle_t handle);
	void* GetTouched(lruhandle_t handle);
	void* PeekResource(lruhandle_t handle) const;

	void TouchEntry(lruhandle_t handle);
	void TouchEntry(uint16_t index);
	void MarkStale(lruhandle_t handle);
	void MarkStale(uint16_t index);

	void DestroyEntry(lruhandle_t handle);
	bool EvictOldest();
	void TrimToLimit();
	void FreeAllUnlocked();
	void FreeAll();
	int BreakLock(lruhandle_t handle);
	int BreakAllLocks();
	// Handles of the unlocked entries, least recently used first.
	void CollectHandles(std::vector<lruhandle_t>& handles) const;
	uint16_t HandleToIndex(lruhandle_t handle) const;

	uint32_t MemoryLimit() const { return m_memoryLimit; }
	uint32_t MemoryUsed() const { return m_memoryUsed; }

protected:
	virtual void FreeResource(void* resource) = 0;
	virtual uint32_t ResourceSize(void* resource) = 0;

	void DestroyEntryAt(uint16_t index);

private:
	enum ListId : uint8_t
	{
		LIST_LRU,
		LIST_LOCKED,
		LIST_FREE,
		LIST_COUNT,
		LIST_NONE = LIST_COUNT,
	};

	struct Entry
	{
		uint16_t lockCount;
		uint16_t serial;
		void* resource;
		uint16_t prev;
		uint16_t next;
		uint8_t list;
	};

	struct ListHead
	{
		uint16_t head;
		uint16_t tail;
	};

	void Unlink(uint16_t index);
	void LinkToTail(ListId list, uint16_t index);
	void LinkToHead(ListId list, uint16_t index);
	lruhandle_t MakeHandle(uint16_t index) const;

	uint32_t m_memoryLimit;
	uint32_t m_memoryUsed;
	std::vector<Entry> m_entries;
	ListHead m_lists[LIST_COUNT];
};
