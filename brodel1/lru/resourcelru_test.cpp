/*
 * Drives the resource cache through a small derived manager that logs what it frees, so the tests
 * can check which resources went and in what order. Create wraps the creation sequence,
 * FreeResource appends each name to freed, and LruOrder turns the collected handles back into
 * names. Sizes and limits are chosen so that one eviction too many or too few changes the result.
 * Handles are also compared as plain numbers, since serial and index are packed into them.
 */
#include "brodel1/lru/resourcelru.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/testing/qv_testing.h"

namespace
{
struct TestResource
{
	std::string name;
	uint32_t size;
};

// Create allocates each resource and FreeResource deletes it, so once stored it must leave through
// the cache and not be deleted by a test.
class CTestLRU : public CResourceLRUBase
{
public:
	explicit CTestLRU(uint32_t limit) : CResourceLRUBase(limit) {}
	// FreeResource is virtual, so the freeing has to happen here: once the base destructor runs,
	// this class's override can no longer be reached.
	~CTestLRU() override { FreeAll(); }

	// Room is made before the entry exists, so the new entry can't be evicted to make room for
	// itself.
	lruhandle_t Create(const char* name, uint32_t size)
	{
		MakeRoom(size);
		uint16_t index = CreateEntry();
		return StoreResource(index, new TestResource{name, size}, size);
	}

	static std::string NameOf(void* resource) { return resource ? static_cast<TestResource*>(resource)->name : ""; }
	std::string Name(lruhandle_t handle) const { return NameOf(PeekResource(handle)); }

	// The next entry to be evicted comes first. Locked entries are absent, which the lock tests
	// rely on.
	std::vector<std::string> LruOrder() const
	{
		std::vector<lruhandle_t> handles;
		CollectHandles(handles);
		std::vector<std::string> names;
		for (lruhandle_t h : handles)
			names.push_back(Name(h));
		return names;
	}

	std::vector<std::string> freed;
	uint32_t sizeSkew = 0; // added to every reported size

protected:
	void FreeResource(void* resource) override
	{
		// The name has to be copied out before the delete destroys it.
		freed.push_back(NameOf(resource));
		delete static_cast<TestResource*>(resource);
	}
	uint32_t ResourceSize(void* resource) override { return static_cast<TestResource*>(resource)->size + sizeSkew; }

public:
	using CResourceLRUBase::DestroyEntryAt;
};

using Names = std::vector<std::string>;
} // namespace

TEST(ResourceLRU, HandlesCarrySerialAndIndex)
{
	CTestLRU lru(1000);
	lruhandle_t a = lru.Create("A", 10);
	lruhandle_t b = lru.Create("B", 10);
	// Serial 0 and index 0 give 0 << 16 | 0 + 1 = 1. The added 1 keeps 0 free to mean no handle.
	EXPECT_EQ(a, 0x00000001u);
	EXPECT_EQ(b, 0x00000002u);
	EXPECT_EQ(lru.HandleToIndex(b), 1);
	EXPECT_EQ(lru.MemoryUsed(), 20u);

	lru.DestroyEntry(a);
	EXPECT_EQ(lru.freed, Names{"A"});
	EXPECT_EQ(lru.MemoryUsed(), 10u);
	// The freed entry comes back with a raised serial.
	lruhandle_t c = lru.Create("C", 10);
	// Index 0 again, now with serial 1: 1 << 16 | 1 = 0x00010001, so the old handle 1 no longer
	// matches.
	EXPECT_EQ(c, 0x00010001u);

	// Invalid handles: 0, wrong serial, out of range, a free entry.
	lru.DestroyEntry(b);
	// 3 names index 2, which was never created, and 0x0000FFFF names index 65534. 0x00010000
	// carries a serial, but its low half is 0 and so names no entry.
	for (lruhandle_t bad : {0u, a, 0x00000003u, 0x0000FFFFu, b, 0x00010000u})
	{
		EXPECT_EQ(lru.HandleToIndex(bad), CResourceLRUBase::INVALID_INDEX) << std::hex << bad;
		EXPECT_EQ(lru.PeekResource(bad), nullptr);
		EXPECT_EQ(lru.LockEntry(bad), nullptr);
		EXPECT_EQ(lru.UnlockEntry(bad), 0);
		EXPECT_EQ(lru.GetTouched(bad), nullptr);
		EXPECT_EQ(lru.BreakLock(bad), 0);
		lru.DestroyEntry(bad);
		lru.TouchEntry(bad);
		lru.MarkStale(bad);
	}
	EXPECT_EQ(lru.freed, (Names{"A", "B"}));
	EXPECT_EQ(lru.Name(c), "C");
}

TEST(ResourceLRU, EvictedHandleStaysDeadAfterEntryReuse)
{
	CTestLRU lru(100);
	lruhandle_t a = lru.Create("A", 60);
	// 60 + 60 is over the limit of 100, so A has to go before B gets its entry.
	lruhandle_t b = lru.Create("B", 60); // evicts A and takes over its entry
	EXPECT_EQ(lru.freed, Names{"A"});
	// Adding 0x10000 raises the serial by one and leaves the index half alone.
	EXPECT_EQ(b, a + 0x10000);
	EXPECT_EQ(lru.PeekResource(a), nullptr);
	EXPECT_EQ(lru.LockEntry(a), nullptr);
	EXPECT_EQ(lru.Name(b), "B");
}

TEST(ResourceLRU, EvictionOrderFollowsUse)
{
	struct Case
	{
		const char* what;
		void (*before)(CTestLRU&, lruhandle_t a, lruhandle_t b, lruhandle_t c);
		Names evicted;
	};
	const Case cases[] = {
		{"oldest first", [](CTestLRU&, lruhandle_t, lruhandle_t, lruhandle_t) {}, {"A"}},
		{"touch A", [](CTestLRU& l, lruhandle_t a, lruhandle_t, lruhandle_t) { l.TouchEntry(a); }, {"B"}},
		{"get touched A", [](CTestLRU& l, lruhandle_t a, lruhandle_t, lruhandle_t) { l.GetTouched(a); }, {"B"}},
		// Peeking is not use.
		{"peek A", [](CTestLRU& l, lruhandle_t a, lruhandle_t, lruhandle_t) { l.PeekResource(a); }, {"A"}},
		{"touch A by index",
		 [](CTestLRU& l, lruhandle_t a, lruhandle_t, lruhandle_t) { l.TouchEntry(l.HandleToIndex(a)); },
		 {"B"}},
		{"stale C", [](CTestLRU& l, lruhandle_t, lruhandle_t, lruhandle_t c) { l.MarkStale(c); }, {"C"}},
		{"stale C by index",
		 [](CTestLRU& l, lruhandle_t, lruhandle_t, lruhandle_t c) { l.MarkStale(l.HandleToIndex(c)); },
		 {"C"}},
		{"lock A twice, unlock once",
		 [](CTestLRU& l, lruhandle_t a, lruhandle_t, lruhandle_t)
		 {
			 l.LockEntry(a);
			 l.LockEntry(a);
			 EXPECT_EQ(l.UnlockEntry(a), 1);
		 },
		 {"B"}},
		// Unlocking puts an entry at the most recently used end.
		{"lock and unlock A",
		 [](CTestLRU& l, lruhandle_t a, lruhandle_t, lruhandle_t)
		 {
			 l.LockEntry(a);
			 EXPECT_EQ(l.UnlockEntry(a), 0);
		 },
		 {"B"}},
	};
	for (const Case& c : cases)
	{
		CTestLRU lru(1000);
		lruhandle_t a = lru.Create("A", 300);
		lruhandle_t b = lru.Create("B", 300);
		lruhandle_t cc = lru.Create("C", 300);
		EXPECT_EQ(lru.freed, Names{}) << c.what;
		c.before(lru, a, b, cc);
		// 900 bytes are in use, so 400 more would make 1300. Freeing one entry of 300 leaves
		// exactly 600 + 400 = 1000, which still fits, so a single eviction must be enough.
		lru.MakeRoom(400);
		EXPECT_EQ(lru.freed, c.evicted) << c.what;
		EXPECT_EQ(lru.MemoryUsed(), 600u) << c.what;
	}
}

TEST(ResourceLRU, LockedEntriesAreNeverEvicted)
{
	CTestLRU lru(1000);
	lruhandle_t a = lru.Create("A", 600);
	lruhandle_t b = lru.Create("B", 300);
	EXPECT_EQ(CTestLRU::NameOf(lru.LockEntry(a)), "A");
	EXPECT_NE(lru.LockEntry(b), nullptr);
	// Touching or staling a locked entry leaves it where it is.
	lru.MarkStale(a);
	lru.TouchEntry(b);
	// Both entries are locked, so neither call may have put one back among the evictable entries.
	EXPECT_EQ(lru.LruOrder(), Names{});

	lruhandle_t c = lru.Create("C", 500);
	EXPECT_EQ(lru.freed, Names{});
	EXPECT_EQ(lru.MemoryUsed(), 1400u); // above the limit; the caller still gets its entry
	EXPECT_EQ(lru.Name(c), "C");

	// Room is made from the unlocked entries only.
	lru.TrimToLimit();
	// C is the one unlocked entry. Without it 900 bytes remain, which is within the limit although
	// A and B are still locked.
	EXPECT_EQ(lru.freed, Names{"C"});
	EXPECT_EQ(lru.MemoryUsed(), 900u);
	lru.MakeRoom(500);
	EXPECT_EQ(lru.freed, Names{"C"});
	// With just locked entries left there is nothing to evict, and the call reports that instead
	// of looping or failing.
	EXPECT_FALSE(lru.EvictOldest());
}

TEST(ResourceLRU, BreakingLocks)
{
	CTestLRU lru(1000);
	lruhandle_t a = lru.Create("A", 1);
	lruhandle_t b = lru.Create("B", 1);
	lruhandle_t c = lru.Create("C", 1);
	lru.LockEntry(a);
	lru.LockEntry(a);
	lru.LockEntry(a);
	lru.LockEntry(c);
	EXPECT_EQ(lru.LruOrder(), Names{"B"});

	// The result is the number of locks dropped, here all three at once. The entry then joins the
	// most recently used end, behind B.
	EXPECT_EQ(lru.BreakLock(a), 3);
	EXPECT_EQ(lru.BreakLock(a), 0);
	EXPECT_EQ(lru.BreakLock(b), 0);
	EXPECT_EQ(lru.LruOrder(), (Names{"B", "A"}));
	// Unlocking an entry without locks must stay at 0; a 16-bit count that went below zero would
	// make it look locked 65535 times.
	EXPECT_EQ(lru.UnlockEntry(a), 0);

	lru.LockEntry(b);
	EXPECT_EQ(lru.BreakAllLocks(), 2);
	EXPECT_EQ(lru.BreakAllLocks(), 0);
	// A was already unlocked and keeps its place. C and B follow in the order they were locked.
	EXPECT_EQ(lru.LruOrder(), (Names{"A", "C", "B"}));
}

TEST(ResourceLRU, CollectHandlesOldestFirst)
{
	CTestLRU lru(1000);
	lruhandle_t a = lru.Create("A", 1);
	lruhandle_t b = lru.Create("B", 1);
	lruhandle_t c = lru.Create("C", 1);
	lru.TouchEntry(a);
	std::vector<lruhandle_t> handles;
	lru.CollectHandles(handles);
	EXPECT_EQ(handles, (std::vector<lruhandle_t>{b, c, a}));
}

TEST(ResourceLRU, FreeAllAndFreeAllUnlocked)
{
	CTestLRU lru(1000);
	lruhandle_t a = lru.Create("A", 10);
	lru.Create("B", 20);
	lruhandle_t c = lru.Create("C", 30);
	lru.LockEntry(c);
	lru.FreeAllUnlocked();
	EXPECT_EQ(lru.freed, (Names{"A", "B"}));
	EXPECT_EQ(lru.MemoryUsed(), 30u);
	EXPECT_EQ(lru.Name(c), "C");

	lru.FreeAll();
	EXPECT_EQ(lru.freed, (Names{"A", "B", "C"}));
	EXPECT_EQ(lru.MemoryUsed(), 0u);
	EXPECT_EQ(lru.PeekResource(c), nullptr);

	// Every entry is reusable, each under a new serial; the free list is first in, first out.
	lruhandle_t d = lru.Create("D", 1);
	// A was freed first, so D takes its entry. a + 0x10000 is the handle that entry has under
	// serial 1.
	EXPECT_EQ(lru.HandleToIndex(d), lru.HandleToIndex(a + 0x10000));
	EXPECT_EQ(d >> 16, 1u);
	// A reused entry that was destroyed while locked starts unlocked and evictable.
	lru.Create("E", 1);
	lruhandle_t f = lru.Create("F", 1);
	// F is the third entry created since FreeAll, so it gets C's entry, the one that was locked
	// when it was freed.
	EXPECT_EQ(lru.HandleToIndex(f), lru.HandleToIndex(c + 0x10000));
	EXPECT_EQ(lru.LruOrder(), (Names{"D", "E", "F"}));
	EXPECT_EQ(lru.UnlockEntry(f), 0);
}

TEST(ResourceLRU, DestroyLockedEntryDoesNotLeaveItLocked)
{
	CTestLRU lru(1000);
	lruhandle_t a = lru.Create("A", 5);
	lru.LockEntry(a);
	lru.DestroyEntry(a);
	EXPECT_EQ(lru.freed, Names{"A"});
	lruhandle_t b = lru.Create("B", 5);
	// B reuses the entry A held while locked. Seeing it in the list shows that the old lock count
	// did not survive.
	EXPECT_EQ(lru.LruOrder(), Names{"B"});
	EXPECT_NE(lru.LockEntry(b), nullptr);
	EXPECT_EQ(lru.UnlockEntry(b), 0);
	EXPECT_EQ(lru.LruOrder(), Names{"B"});
}

TEST(ResourceLRU, EntryEvictedBeforeItsResourceArrives)
{
	CTestLRU lru(100);
	lruhandle_t a = lru.Create("A", 100);
	// A manager reserves an entry, then makes room again while building.
	uint16_t index = lru.CreateEntry();
	// The request equals the whole limit, so both A and the reserved entry, which has no resource
	// yet, are evicted.
	lru.MakeRoom(100);
	EXPECT_EQ(lru.freed, Names{"A"}); // the empty entry went without a free call
	// The index was freed in between, yet storing into it must bring the entry back into use with
	// a handle that resolves.
	lruhandle_t b = lru.StoreResource(index, new TestResource{"B", 50}, 50);
	EXPECT_EQ(lru.Name(b), "B");
	EXPECT_EQ(lru.PeekResource(a), nullptr);
	EXPECT_EQ(lru.LruOrder(), Names{"B"});
	EXPECT_EQ(lru.MemoryUsed(), 50u);
	EXPECT_EQ(lru.StoreResource(CResourceLRUBase::INVALID_INDEX, nullptr, 1), 0u);
}

TEST(ResourceLRU, SizeDriftDoesNotWrapMemoryUsed)
{
	CTestLRU lru(100);
	lruhandle_t a = lru.Create("A", 10);
	// A was stored as 10 bytes but now reports 60 when freed. 10 - 60 in unsigned arithmetic would
	// wrap to more than four billion, so the total has to stop at 0.
	lru.sizeSkew = 50;
	lru.DestroyEntry(a);
	EXPECT_EQ(lru.MemoryUsed(), 0u);
	// With nothing wrapped, a fresh resource fits without evicting anything.
	lru.sizeSkew = 0;
	lruhandle_t b = lru.Create("B", 90);
	lru.Create("C", 10);
	EXPECT_EQ(lru.Name(b), "B");
	EXPECT_EQ(lru.freed, Names{"A"});
}

TEST(ResourceLRU, RunningOutOfEntriesIsFatal)
{
	CTestLRU lru(0xFFFFFFFFu);
	// Index + 1 has to fit in the low 16 bits of a handle, which leaves indices 0 to 65534 and
	// therefore 65535 entries.
	for (int i = 0; i < 65535; ++i)
		lru.CreateEntry();
	lruhandle_t last = lru.StoreResource(65534, new TestResource{"last", 1}, 1);
	EXPECT_EQ(last, 0x0000FFFFu);
	EXPECT_EQ(lru.Name(last), "last");
	// The next index would be 65535, the value of INVALID_INDEX, so creation must fail instead of
	// handing it out.
	EXPECT_THROW(lru.CreateEntry(), qv::FatalError);
}
