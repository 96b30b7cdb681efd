/*
 * Exercises the two index-linked lists through their public calls, comparing the values met on a
 * walk, the slot indices handed out and the allocation counts with expected ones. Two templated
 * walkers turn either list into a vector, so a forward walk can be checked against a backward one
 * and a broken link in one direction shows up. Slot reuse order is treated as part of the
 * contract, so many expectations name exact indices. Overflow cases rely on the fatal error
 * arriving as an exception, after which the same list is used again.
 */
#include "brodel1/containers/utlfixedlinkedlist.h"
#include "brodel1/containers/utllinkedlist.h"

#include <gtest/gtest.h>

#include <list>
#include <random>
#include <utility>
#include <vector>

#include "brodel1/containers/containers_test_util.h"
#include "platform/testing/qv_testing.h"

namespace
{
template <class List> std::vector<int> Forward(const List& l)
{
	std::vector<int> out;
	for (auto i = l.Head(); i != l.InvalidIndex(); i = l.Next(i))
		out.push_back(l[i]);
	return out;
}

// Prepends while walking from the tail, so the result is in head-to-tail order and equals Forward
// exactly when the previous links mirror the next links.
template <class List> std::vector<int> Backward(const List& l)
{
	std::vector<int> out;
	for (auto i = l.Tail(); i != l.InvalidIndex(); i = l.Previous(i))
		out.insert(out.begin(), l[i]);
	return out;
}

// Counts destructor runs in a static that outlives a test, so a test must zero it before relying
// on it.
struct Counted
{
	static int s_destroyed;
	virtual ~Counted() { ++s_destroyed; }
};
int Counted::s_destroyed = 0;

// Returns the message of the fatal error raised by fn, or an empty string when fn returns
// normally, so comparing with a non-empty text also proves that the error happened.
template <class Fn> std::string FatalText(Fn fn)
{
	try
	{
		fn();
	}
	catch (const qv::FatalError& e)
	{
		return e.what();
	}
	return "";
}
} // namespace

TEST(UtlLinkedList, FirstAllocationIsOneLineOfRecords)
{
	CUtlLinkedList<int, unsigned short> small; // 8-byte records
	EXPECT_EQ(small.AddToTail(1), 0);
	// The first growth takes (31 + 8) / 8 = 4 records.
	EXPECT_EQ(small.NumAllocated(), 4);

	CUtlLinkedList<int, int> wide; // 12-byte records
	std::vector<int> steps;
	for (int i = 0; i < 7; ++i)
	{
		wide.AddToTail(i);
		if (steps.empty() || steps.back() != wide.NumAllocated())
			steps.push_back(wide.NumAllocated());
	}
	// (31 + 12) / 12 gives 3 records; with no grow size the count then doubles, to 6 at the fourth
	// element and 12 at the seventh.
	EXPECT_EQ(steps, (std::vector<int>{3, 6, 12}));
	EXPECT_EQ(CUtlLinkedList<int>::InvalidIndex(), 0xFFFF);
	EXPECT_EQ((CUtlLinkedList<int, int>::InvalidIndex()), -1);
}

TEST(UtlLinkedList, RemovedSlotsAreReusedMostRecentFirst)
{
	CUtlLinkedList<int> l;
	unsigned short a = l.AddToTail(1), b = l.AddToTail(2), c = l.AddToTail(3);
	l.Remove(b);
	EXPECT_EQ(Forward(l), (std::vector<int>{1, 3}));
	EXPECT_EQ(l.Next(a), c);
	EXPECT_EQ(l.Previous(c), a);
	EXPECT_EQ(l.AddToTail(4), b);

	// The free list is a stack: freeing a and then c leaves c on top, so c is handed out first.
	// Slot b is already in use again, holding 4.
	l.Remove(a);
	l.Remove(c);
	EXPECT_EQ(l.AddToHead(5), c);
	EXPECT_EQ(l.AddToHead(6), a);
	EXPECT_EQ(Forward(l), (std::vector<int>{6, 5, 4}));
	EXPECT_EQ(Backward(l), Forward(l));
}

TEST(UtlLinkedList, RemoveAllHandsOutSlotsFromZeroWithoutGrowth)
{
	qv_test::ScopedCountingAlloc alloc;
	CUtlLinkedList<int> empty;
	// With no slot used yet, RemoveAll must leave the free list empty; pointing it at slot 0 would
	// make the next Alloc read a record that has no storage.
	empty.RemoveAll();
	EXPECT_EQ(empty.MaxElementIndex(), 0);
	EXPECT_EQ(empty.AddToTail(1), 0);

	CUtlLinkedList<int> l;
	for (int i = 0; i < 5; ++i)
		l.AddToHead(i);
	// Puts one slot on the free list beforehand, so RemoveAll has to rebuild the chain over both
	// free and linked slots without listing slot 2 twice.
	l.Remove(2);
	l.RemoveAll();
	EXPECT_EQ(l.Count(), 0);
	EXPECT_EQ(l.Head(), l.InvalidIndex());
	int requests = alloc.Requests();
	for (unsigned short i = 0; i < 5; ++i)
		EXPECT_EQ(l.AddToTail(i), i);
	EXPECT_EQ(alloc.Requests(), requests);
}

TEST(UtlLinkedList, LinkingAndSlotStates)
{
	CUtlLinkedList<int> l;
	unsigned short e = l.Alloc();
	l[e] = 7;
	EXPECT_TRUE(l.IsValidIndex(e));
	EXPECT_FALSE(l.IsInList(e));

	l.LinkBefore(l.InvalidIndex(), e); // empty list: head and tail
	EXPECT_EQ(l.Head(), e);
	EXPECT_EQ(l.Tail(), e);
	EXPECT_EQ(l.Count(), 1);

	unsigned short f = l.InsertAfter(e, 8);
	unsigned short g = l.InsertBefore(e, 6);
	unsigned short h = l.InsertAfter(l.InvalidIndex(), 5);
	EXPECT_EQ(Forward(l), (std::vector<int>{5, 6, 7, 8}));
	EXPECT_EQ(Backward(l), Forward(l));

	// h is unlinked before it is relinked, so 5 6 7 8 becomes 6 7 8 5 and the count stays at 4.
	// Moving f before g then gives 8 6 7 5.
	l.LinkAfter(f, h); // move to the tail
	l.LinkBefore(g, f);
	EXPECT_EQ(Forward(l), (std::vector<int>{8, 6, 7, 5}));
	EXPECT_EQ(Backward(l), Forward(l));

	l.Unlink(g);
	EXPECT_TRUE(l.IsValidIndex(g));
	EXPECT_FALSE(l.IsInList(g));
	// An unlinked slot is still allocated, so only the IsInList test in Unlink stops a second call
	// from lowering the count again.
	l.Unlink(g); // already off the list
	EXPECT_EQ(l.Count(), 3);
	l.Remove(g);
	EXPECT_FALSE(l.IsValidIndex(g));
	EXPECT_FALSE(l.IsInList(g));
	// Only four slots have been used, so both values lie above the slots-used mark and are
	// rejected before any record is read.
	for (unsigned short bad : {(unsigned short)l.InvalidIndex(), (unsigned short)40})
	{
		EXPECT_FALSE(l.IsValidIndex(bad));
		EXPECT_FALSE(l.IsInList(bad));
		l.Unlink(bad);
	}
	EXPECT_EQ(Forward(l), (std::vector<int>{8, 7, 5}));
}

TEST(UtlLinkedList, RemovingAFreeSlotTwiceLeavesTheFreeListIntact)
{
	CUtlLinkedList<int> l;
	unsigned short a = l.AddToTail(1);
	unsigned short b = l.AddToTail(2);
	l.Remove(a);
	// The freed slot has itself as previous but not as next, so IsValidIndex rejects it. Freeing
	// it again would make its next link point to itself, and Alloc would hand out the same slot
	// repeatedly.
	l.Remove(a);
	EXPECT_EQ(l.AddToTail(3), a);
	EXPECT_EQ(l.AddToTail(4), 2); // a fresh slot, not a second copy of a
	EXPECT_EQ(Forward(l), (std::vector<int>{2, 3, 4}));
	EXPECT_TRUE(l.IsInList(b));
}

TEST(UtlLinkedList, FindAndRemoveTakesTheOneNearerTheHead)
{
	CUtlLinkedList<int> l;
	l.AddToTail(1);
	unsigned short first = l.AddToTail(2);
	l.AddToTail(3);
	unsigned short second = l.AddToTail(2);
	EXPECT_EQ(l.Find(2), first);
	EXPECT_TRUE(l.FindAndRemove(2));
	EXPECT_EQ(l.Find(2), second);
	EXPECT_FALSE(l.FindAndRemove(9));
	EXPECT_EQ(l.Find(9), l.InvalidIndex());
	EXPECT_EQ(Forward(l), (std::vector<int>{1, 3, 2}));
}

TEST(UtlLinkedList, ElementsAreNotDestroyedButOwnedPointersAreDeleted)
{
	Counted::s_destroyed = 0;
	CUtlLinkedList<Counted*> l;
	l.AddToTail(new Counted);
	// Deleting a null pointer does nothing, so three entries give two destructor runs.
	l.AddToTail(nullptr);
	l.AddToTail(new Counted);
	l.PurgeAndDeleteElements();
	EXPECT_EQ(Counted::s_destroyed, 2);
	EXPECT_EQ(l.Count(), 0);
	EXPECT_EQ(l.NumAllocated(), 0);
	// Purge also resets the slots-used mark, so numbering restarts at 0 instead of continuing at
	// 3.
	EXPECT_EQ(l.AddToTail(nullptr), 0);
}

TEST(UtlLinkedList, SixteenBitListHoldsAllIndicesThenOverflowIsFatal)
{
	CUtlLinkedList<unsigned short> l;
	// Indices 0 to 65534 fill the list; 65535 is the invalid index and can never name a slot.
	for (int i = 0; i < 65535; ++i)
		l.AddToTail((unsigned short)i);
	EXPECT_EQ(l.Count(), 65535);
	EXPECT_EQ(l[65534], 65534);
	EXPECT_EQ(FatalText([&] { l.AddToTail(0); }), "CUtlLinkedList overflow!\n");

	// The overflow check runs before any member changes, so the full list stays usable, and a
	// freed slot can be reused without raising the slots-used mark.
	l.Remove(1234);
	EXPECT_EQ(l.AddToTail(1), 1234);
	EXPECT_EQ(l.Tail(), 1234);
}

// Runs the same random steps on the list and on a std::list of slot and value pairs, then compares
// order, links and count. The fixed seed makes a failing sequence repeatable.
TEST(UtlLinkedList, RandomOperationsMatchStdList)
{
	std::mt19937 rng(12345);
	CUtlLinkedList<int> l;
	std::list<std::pair<unsigned short, int>> model;
	std::vector<unsigned short> unlinked;
	int next = 0;
	auto pick = [&]
	{
		auto it = model.begin();
		std::advance(it, rng() % model.size());
		return it;
	};
	for (int step = 0; step < 4000; ++step)
	{
		int op = rng() % 6;
		// An empty model forces an insertion, which keeps pick from taking a remainder by zero in
		// the later branches.
		if (op == 0 || model.empty())
		{
			int v = next++;
			model.emplace_back(l.AddToTail(v), v);
		}
		else if (op == 1)
		{
			int v = next++;
			model.emplace_front(l.AddToHead(v), v);
		}
		else if (op == 2)
		{
			auto it = pick();
			int v = next++;
			model.emplace(it, l.InsertBefore(it->first, v), v);
		}
		else if (op == 3)
		{
			auto it = pick();
			l.Remove(it->first);
			model.erase(it);
		}
		else if (op == 4)
		{
			auto it = pick();
			l.Unlink(it->first);
			// Writes to the element while its slot is off the list, to show that unlinked slots
			// keep their storage and contents. A value of 5 becomes -6, and a second unlink turns
			// it back into 5.
			l[it->first] = -l[it->first] - 1;
			unlinked.push_back(it->first);
			model.erase(it);
		}
		else if (!unlinked.empty())
		{
			unsigned short e = unlinked.back();
			unlinked.pop_back();
			auto it = pick();
			l.LinkAfter(it->first, e);
			// std::list inserts before the given position, so the next iterator is needed to match
			// LinkAfter. The value is read from the list because it changed at unlinking.
			model.emplace(std::next(it), e, l[e]);
		}
	}
	std::vector<int> expected;
	for (auto& p : model)
		expected.push_back(p.second);
	EXPECT_EQ(Forward(l), expected);
	EXPECT_EQ(Backward(l), expected);
	EXPECT_EQ(l.Count(), (int)model.size());
	for (unsigned short e : unlinked)
	{
		EXPECT_TRUE(l.IsValidIndex(e));
		EXPECT_FALSE(l.IsInList(e));
	}
}

TEST(UtlFixedLinkedList, RecordsNeverMoveAsStorageGrows)
{
	CUtlFixedLinkedList<int> l;
	std::vector<std::pair<CUtlFixedLinkedList<int>::IndexType_t, int>> kept;
	// Enough insertions to force several growth steps, after which every index saved earlier must
	// still lead to its own value.
	for (int i = 0; i < 200; ++i)
		kept.emplace_back(l.AddToTail(i), i);
	for (auto& k : kept)
		ASSERT_EQ(l[k.first], k.second);

	l.Remove(kept[10].first);
	EXPECT_FALSE(l.IsInList(kept[10].first));
	EXPECT_EQ(l.AddToHead(-1), kept[10].first); // freed record reused
	EXPECT_EQ(l.Find(150), kept[150].first);
	EXPECT_TRUE(l.FindAndRemove(150));
	EXPECT_EQ(l.Find(150), l.InvalidIndex());
	// 200 insertions, one removal, one reuse and one more removal leave 199.
	EXPECT_EQ(l.Count(), 199);
	EXPECT_EQ(Forward(l).front(), -1);
	EXPECT_EQ(Backward(l), Forward(l));
}

TEST(UtlFixedLinkedList, BlocksGrowByLineThenDoublingOrGrowSize)
{
	// A 4-byte element with two 8-byte links is a 24-byte record: 55 / 24 = 2 first.
	static_assert(sizeof(CUtlFixedLinkedList<int>::ListRecord) == 24, "record size");
	struct Big
	{
		char b[48];
	};
	static_assert(sizeof(CUtlFixedLinkedList<Big>::ListRecord) == 64, "record size");

	// Collects each new allocation count as records are added, so the result shows the growth
	// steps and not the individual insertions.
	auto steps = [](auto& list, int adds)
	{
		std::vector<int> out;
		for (int i = 0; i < adds; ++i)
		{
			list.AddToTail();
			if (out.empty() || out.back() != list.NumAllocated())
				out.push_back(list.NumAllocated());
		}
		return out;
	};
	CUtlFixedLinkedList<int> doubling;
	EXPECT_EQ(steps(doubling, 9), (std::vector<int>{2, 4, 8, 16}));
	CUtlFixedLinkedList<Big> big;
	// A 64-byte record exceeds the line, and (31 + 64) / 64 still gives 1, so growth starts from
	// one record and doubles.
	EXPECT_EQ(steps(big, 3), (std::vector<int>{1, 2, 4}));
	CUtlFixedLinkedList<int> bySize(5);
	// A grow size also sets the first block here: 5 records rather than the 2 that fit a line.
	EXPECT_EQ(steps(bySize, 11), (std::vector<int>{5, 10, 15}));
	CUtlFixedLinkedList<int> preset(0, 3);
	EXPECT_EQ(preset.NumAllocated(), 3);
}

TEST(UtlFixedLinkedList, RemoveAllHandsOutTheOldestBlockFirst)
{
	qv_test::ScopedCountingAlloc alloc;
	size_t before = alloc.BytesInUse();
	{
		CUtlFixedLinkedList<int> l;
		std::vector<CUtlFixedLinkedList<int>::IndexType_t> order;
		for (int i = 0; i < 8; ++i) // blocks of 2, 2 and 4 records
			order.push_back(l.AddToTail(i));
		// Leaves a free record in the oldest block, so the order checked below must come from
		// RemoveAll rebuilding the chain, not from what was there before.
		l.Remove(order[0]);
		l.RemoveAll();
		EXPECT_EQ(l.Count(), 0);
		EXPECT_FALSE(l.IsValidIndex(order[3]));
		int requests = alloc.Requests();
		for (int i = 0; i < 8; ++i)
			EXPECT_EQ(l.AddToTail(i), order[i]) << i;
		EXPECT_EQ(alloc.Requests(), requests);

		l.Purge();
		EXPECT_EQ(l.NumAllocated(), 0);
		EXPECT_EQ(alloc.BytesInUse(), before);
		// Shows that the list works after Purge and gives the destructor a block to release before
		// the final byte count.
		l.AddToTail(1);
	}
	EXPECT_EQ(alloc.BytesInUse(), before);
}

TEST(UtlFixedLinkedList, StorageThatYieldsNoRecordIsFatal)
{
	qv_test::ScopedCountingAlloc alloc;
	CUtlFixedLinkedList<int> l;
	l.AddToTail(1);
	l.AddToTail(2);
	// The first block holds two records and both are taken, so the third insertion has to request
	// a new block and meets the failure.
	alloc.failing = true;
	EXPECT_EQ(FatalText([&] { l.AddToTail(3); }), "CUtlFixedLinkedList overflow!\n");
	alloc.failing = false;
	// The failed insertion must not leave a half-linked record behind.
	EXPECT_EQ(Forward(l), (std::vector<int>{1, 2}));
}
