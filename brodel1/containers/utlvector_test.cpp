#include "brodel1/containers/utlvector.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "brodel1/containers/containers_test_util.h"
#include "platform/testing/qv_testing.h"

namespace
{
template <int N> struct Bytes
{
	char b[N];
};

// The allocation count after each append that changed it.
template <class T> std::vector<int> GrowthSteps(int growSize, int initSize, int appends)
{
	CUtlVector<T> v(growSize, initSize);
	std::vector<int> steps;
	int last = v.NumAllocated();
	for (int i = 0; i < appends; ++i)
	{
		v.AddToTail();
		if (v.NumAllocated() != last)
			steps.push_back(last = v.NumAllocated());
	}
	return steps;
}

// Counts destructor runs, which the containers must never cause.
struct Tracked
{
	static int s_destroyed;
	int value = 0;
	Tracked() = default;
	Tracked(int v) : value(v) {}
	~Tracked() { ++s_destroyed; }
	bool operator==(const Tracked& o) const { return value == o.value; }
};
int Tracked::s_destroyed = 0;

// An entity-handle-like type whose default construction is "none".
struct Handle
{
	Handle() : index(-1) {}
	int index;
};

std::vector<int> Contents(const CUtlVector<int>& v) { return std::vector<int>(v.Base(), v.Base() + v.Count()); }
} // namespace

TEST(UtlVector, GrowthFollowsFirstLineThenGrowSizeOrDoubling)
{
	using Steps = std::vector<int>;
	EXPECT_EQ(GrowthSteps<Bytes<8>>(0, 0, 32), (Steps{4, 8, 16, 32}));
	EXPECT_EQ(GrowthSteps<Bytes<1>>(0, 0, 33), (Steps{32, 64}));
	EXPECT_EQ(GrowthSteps<Bytes<2>>(0, 0, 17), (Steps{16, 32}));
	EXPECT_EQ(GrowthSteps<Bytes<12>>(0, 0, 7), (Steps{3, 6, 12}));
	EXPECT_EQ(GrowthSteps<Bytes<16>>(0, 0, 3), (Steps{2, 4}));
	EXPECT_EQ(GrowthSteps<Bytes<28>>(0, 0, 3), (Steps{2, 4}));
	EXPECT_EQ(GrowthSteps<Bytes<32>>(0, 0, 3), (Steps{1, 2, 4}));
	EXPECT_EQ(GrowthSteps<Bytes<4>>(5, 0, 14), (Steps{8, 13, 18}));
	// 256 preallocated, grow size 32: the 257th element takes it to 288.
	EXPECT_EQ(GrowthSteps<Bytes<12>>(32, 256, 257), (Steps{288}));
}

TEST(UtlVector, InsertionAndRemovalKeepOrder)
{
	CUtlVector<int> v;
	for (int i : {10, 20, 30})
		v.AddToTail(i);

	EXPECT_EQ(v.InsertBefore(0, 5), 0);
	EXPECT_EQ(Contents(v), (std::vector<int>{5, 10, 20, 30}));

	EXPECT_EQ(v.InsertCountBefore(2, 0, nullptr), 2);
	EXPECT_EQ(Contents(v), (std::vector<int>{5, 10, 20, 30}));

	const int src[] = {1, 2};
	EXPECT_EQ(v.InsertCountBefore(2, 2, src), 2);
	EXPECT_EQ(Contents(v), (std::vector<int>{5, 10, 1, 2, 20, 30}));

	v.AddToTail(10);
	EXPECT_TRUE(v.FindAndRemove(10)); // only the first one
	EXPECT_EQ(Contents(v), (std::vector<int>{5, 1, 2, 20, 30, 10}));
	EXPECT_FALSE(v.FindAndRemove(99));
	v.Remove(0);
	v.RemoveMultiple(1, 2);
	EXPECT_EQ(Contents(v), (std::vector<int>{1, 30, 10}));
	EXPECT_EQ(v.Find(10), 2);
	EXPECT_EQ(v.Find(99), -1);
}

TEST(UtlVector, RemoveAllKeepsMemoryAndPurgeFreesIt)
{
	qv_test::ScopedCountingAlloc alloc;
	size_t before = alloc.BytesInUse();
	{
		CUtlVector<int> v;
		for (int i = 0; i < 9; ++i)
			v.AddToTail(i);
		EXPECT_EQ(v.NumAllocated(), 16);

		int requests = alloc.Requests();
		v.RemoveAll();
		EXPECT_EQ(v.NumAllocated(), 16);
		v.AddToTail(1);
		EXPECT_EQ(alloc.Requests(), requests);

		v.Purge();
		EXPECT_EQ(v.NumAllocated(), 0);
		EXPECT_EQ(v.Base(), nullptr);
		EXPECT_EQ(alloc.BytesInUse(), before);
		v.AddToTail(1);
		EXPECT_EQ(v.NumAllocated(), 8); // the first-growth size again
	}
	EXPECT_EQ(alloc.BytesInUse(), before);
}

TEST(UtlVector, ElementsAreNeverDestroyedButOwnedPointersCanBeDeleted)
{
	Tracked::s_destroyed = 0;
	{
		CUtlVector<Tracked> v;
		for (int i = 0; i < 20; ++i)
			v.AddToTail(Tracked(i));
		Tracked::s_destroyed = 0; // the temporaries above
		v.Remove(3);
		EXPECT_TRUE(v.FindAndRemove(Tracked(7)));
		Tracked::s_destroyed = 0;
		v.RemoveAll();
		v.Purge();
	}
	EXPECT_EQ(Tracked::s_destroyed, 0);

	CUtlVector<Tracked*> owned;
	owned.AddToTail(new Tracked(1));
	owned.AddToTail(nullptr);
	owned.AddToTail(new Tracked(2));
	owned.PurgeAndDeleteElements();
	EXPECT_EQ(Tracked::s_destroyed, 2);
	EXPECT_EQ(owned.Count(), 0);
}

TEST(UtlVector, ConstructionOfNewElements)
{
	struct Plain
	{
		int a, b;
	};
	CUtlVector<Plain> plain;
	plain.EnsureCapacity(4);
	memset(static_cast<void*>(plain.Base()), 0xAB, sizeof(Plain) * 4);
	int i = plain.AddToTail();
	EXPECT_EQ(plain[i].a, 0); // zero-filled in place
	EXPECT_EQ(plain[i].b, 0);

	CUtlVector<Handle> handles;
	handles.Resize(3);
	ASSERT_EQ(handles.Count(), 3);
	for (int k = 0; k < 3; ++k)
		EXPECT_EQ(handles[k].index, -1);

	CUtlVector<int> ints;
	ints.ExtendBy(5);
	EXPECT_EQ(ints.Count(), 5);
	EXPECT_GE(ints.NumAllocated(), 5);
}

TEST(UtlVector, SourceInsideTheArraySurvivesGrowth)
{
	// Each append below reallocates with the source still pointing into the old block.
	CUtlVector<int> v;
	v.AddToTail(42);
	for (int i = 0; i < 40; ++i)
		v.AddToTail(v[0]);
	for (int i = 0; i < v.Count(); ++i)
		ASSERT_EQ(v[i], 42);

	CUtlVector<int> w;
	for (int i = 0; i < 4; ++i)
		w.AddToTail(i);
	w.InsertCountBefore(0, 4, w.Base()); // the source moves right as the tail shifts
	EXPECT_EQ(Contents(w), (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3}));
}

TEST(UtlVector, CopiesAreDeep)
{
	CUtlVector<int> a;
	for (int i = 0; i < 5; ++i)
		a.AddToTail(i);
	CUtlVector<int> b(a);
	CUtlVector<int> c;
	c.AddToTail(99);
	c = a;
	a[0] = 100;
	EXPECT_EQ(Contents(b), (std::vector<int>{0, 1, 2, 3, 4}));
	EXPECT_EQ(Contents(c), (std::vector<int>{0, 1, 2, 3, 4}));
	EXPECT_NE(b.Base(), a.Base());
}

TEST(UtlVector, ExternalMemoryIsNeverGrownFreedOrOverrun)
{
	int buffer[5] = {0, 0, 0, 0, 777};
	CUtlMemory<int> mem(buffer, 4);
	mem.Purge();
	mem.Grow(10);
	EXPECT_EQ(mem.Base(), buffer);
	EXPECT_EQ(mem.NumAllocated(), 4);
	EXPECT_TRUE(mem.IsExternallyAllocated());

	CUtlVector<int> v(buffer, 4);
	for (int i = 0; i < 4; ++i)
		v.AddToTail(i + 1);
	EXPECT_EQ(v.Base(), buffer);
	try
	{
		v.AddToTail(5);
		FAIL() << "a full external vector must not grow";
	}
	catch (const qv::FatalError& e)
	{
		EXPECT_STREQ(e.what(), "CUtlVector overflow!\n");
	}
	EXPECT_EQ(buffer[4], 777);
	v.Purge(); // leaves the caller's memory alone
	EXPECT_EQ(buffer[0], 1);
}

TEST(UtlMemory, GrowToAtLeastTakesExactSize)
{
	CUtlMemory<char> bytes;
	bytes.GrowToAtLeast(100);
	EXPECT_EQ(bytes.NumAllocated(), 100);
	bytes.GrowToAtLeast(50);
	EXPECT_EQ(bytes.NumAllocated(), 100);

	char ext[8];
	CUtlMemory<char> external(ext, 8);
	external.GrowToAtLeast(100);
	EXPECT_EQ(external.NumAllocated(), 8);
	EXPECT_EQ(external.Base(), ext);
}

TEST(UtlMemory, FailedAllocationIsFatalNotANullBlock)
{
	qv_test::ScopedCountingAlloc alloc;
	alloc.failing = true;
	CUtlVector<int> v;
	EXPECT_THROW(v.AddToTail(1), qv::FatalError);
}

TEST(UtlVector, LayoutIsPointerCountsAndPointerCopy)
{
	// The host engine fills vectors inside the combined-model record, so field
	// order is fixed: memory, allocation count, grow size, element count, pointer copy.
	static_assert(sizeof(CUtlVector<int>) == 2 * sizeof(void*) + 16, "vector record size");
	CUtlVector<int> v(7);
	v.AddToTail(1);
	v.AddToTail(2);
	unsigned char raw[sizeof(v)];
	memcpy(raw, static_cast<const void*>(&v), sizeof(v));
	void* p0;
	void* p1;
	int32_t alloc, grow, count;
	memcpy(&p0, raw, sizeof(p0));
	memcpy(&alloc, raw + sizeof(void*), 4);
	memcpy(&grow, raw + sizeof(void*) + 4, 4);
	memcpy(&count, raw + sizeof(void*) + 8, 4);
	memcpy(&p1, raw + sizeof(v) - sizeof(void*), sizeof(p1));
	EXPECT_EQ(p0, v.Base());
	EXPECT_EQ(alloc, v.NumAllocated());
	EXPECT_EQ(grow, 7);
	EXPECT_EQ(count, 2);
	EXPECT_EQ(p1, v.Base());
}
