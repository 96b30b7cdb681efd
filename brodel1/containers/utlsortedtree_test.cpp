/*
 * Exercises CUtlSortedTree, CUtlMap and CStringPool against expected orders, slot numbers and
 * allocation balances. CheckSubtree walks a tree recursively through its links and serves two
 * wrappers: ExpectRedBlack where no single node has been removed, ExpectLinkedAndRedRule once
 * removals have happened. InOrder flattens a tree into key and serial pairs, so a whole walk can
 * be compared with a literal list or a std::multimap. Nodes are named by slot index, and several
 * tests hold on to those indices to see that they survive changes elsewhere in the tree.
 */
#include "brodel1/containers/utlsortedtree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "brodel1/containers/containers_test_util.h"
#include "brodel1/containers/stringpool.h"
#include "brodel1/containers/utlmap.h"
#include "platform/testing/qv_testing.h"

namespace
{
struct Item
{
	int key;
	int serial; // tells equal keys apart
};

// Leaves serial out, so items with the same key are equal to the tree and their serials show the
// order it gave them.
bool ItemLess(const Item& a, const Item& b) { return a.key < b.key; }

bool IntLess(const int& a, const int& b) { return a < b; }

typedef CUtlSortedTree<Item> ItemTree;

std::vector<std::pair<int, int>> InOrder(const ItemTree& t)
{
	std::vector<std::pair<int, int>> out;
	for (unsigned short i = t.First(); i != t.InvalidIndex(); i = t.Next(i))
		out.emplace_back(t[i].key, t[i].serial);
	return out;
}

// Checks the links and the red-black rules (the equal black heights only when asked); gives the
// black height.
template <class Tree>
int CheckSubtree(const Tree& t, typename Tree::IndexType_t i, typename Tree::IndexType_t parent, int& nodes,
				 bool blackHeights = true)
{
	// A missing node counts as one black, so a lone black root has height 2 and a red leaf has
	// height 1.
	if (i == t.InvalidIndex())
		return 1;
	++nodes;
	EXPECT_TRUE(t.IsValidIndex(i));
	// The caller passes the index it came from, so a parent link left stale by a rotation or
	// removal shows up here.
	EXPECT_EQ(t.Parent(i), parent) << "node " << int(i);
	if (t.IsRed(i))
	{
		// A red leaf asks for the colour of the invalid index here, which must therefore not
		// answer red.
		EXPECT_FALSE(t.IsRed(t.LeftChild(i))) << "red node " << int(i) << " has a red child";
		EXPECT_FALSE(t.IsRed(t.RightChild(i))) << "red node " << int(i) << " has a red child";
	}
	int left = CheckSubtree(t, t.LeftChild(i), i, nodes, blackHeights);
	int right = CheckSubtree(t, t.RightChild(i), i, nodes, blackHeights);
	if (blackHeights)
	{
		EXPECT_EQ(left, right) << "black heights differ under node " << int(i);
	}
	return std::max(left, right) + (t.IsBlack(i) ? 1 : 0);
}

template <class Tree> void ExpectRedBlack(const Tree& t)
{
	EXPECT_TRUE(t.IsBlack(t.Root()));
	int nodes = 0;
	CheckSubtree(t, t.Root(), t.InvalidIndex(), nodes);
	// Nodes reached through the links must match the tree's own count, which catches a subtree
	// that was cut off or a removed node that is still linked.
	EXPECT_EQ(nodes, (int)t.Count());
}

// After removals: a black node spliced out without a child to stand in its place leaves its side a
// black short, so only the links, the count and the red rule still hold.
template <class Tree> void ExpectLinkedAndRedRule(const Tree& t)
{
	EXPECT_TRUE(t.IsBlack(t.Root()));
	int nodes = 0;
	CheckSubtree(t, t.Root(), t.InvalidIndex(), nodes, false);
	EXPECT_EQ(nodes, (int)t.Count());
}

// The black nodes on the way down the left edge from i, counting the "no node" below the last.
template <class Tree> int LeftEdgeBlackHeight(const Tree& t, typename Tree::IndexType_t i)
{
	int height = 1;
	for (; i != t.InvalidIndex(); i = t.LeftChild(i))
		height += t.IsBlack(i) ? 1 : 0;
	return height;
}
} // namespace

TEST(UtlSortedTree, EmptyTreeAndTheInvalidIndex)
{
	ItemTree t(0, 0, ItemLess);
	EXPECT_EQ(t.Find(Item{1, 0}), t.InvalidIndex());
	EXPECT_EQ(t.First(), t.InvalidIndex());
	EXPECT_FALSE(t.IsValidIndex(t.InvalidIndex()));
	EXPECT_EQ(t.InvalidIndex(), 0xFFFF);
	// Removing the invalid index, or a slot that was never handed out, must change nothing.
	t.Remove(t.InvalidIndex());
	t.Remove(3);
	EXPECT_EQ(t.Count(), 0u);

	unsigned short only = t.Insert(Item{5, 0});
	EXPECT_EQ(t.First(), only);
	EXPECT_EQ(t.Next(only), t.InvalidIndex());
	EXPECT_FALSE(t.IsValidIndex(only + 1));
}

TEST(UtlSortedTree, EqualElementsWalkInInsertionOrder)
{
	ItemTree t(0, 0, ItemLess);
	int serial = 0;
	for (int key : {5, 3, 5, 8, 5, 3})
		t.Insert(Item{key, serial++});
	EXPECT_EQ(InOrder(t), (std::vector<std::pair<int, int>>{{3, 1}, {3, 5}, {5, 0}, {5, 2}, {5, 4}, {8, 3}}));
	// Serial -1 matches no stored item, so the search can succeed by key alone. Which of the three
	// fives comes back is left open.
	unsigned short found = t.Find(Item{5, -1});
	ASSERT_TRUE(t.IsValidIndex(found));
	EXPECT_EQ(t[found].key, 5);
	ExpectRedBlack(t);
}

TEST(UtlSortedTree, RemoveAllRestartsAtSlotZeroWithoutGrowth)
{
	ItemTree t(0, 0, ItemLess);
	for (int i = 0; i < 10; ++i)
		t.Insert(Item{i, i});
	int allocated = t.NumAllocated();
	t.RemoveAll();
	EXPECT_EQ(t.Count(), 0u);
	EXPECT_EQ(t.First(), t.InvalidIndex());
	EXPECT_FALSE(t.IsValidIndex(4));
	// Falling keys make each new item the smallest, yet slots come out as 0 to 9: the slot follows
	// insertion order, not sort order.
	for (unsigned short i = 0; i < 10; ++i)
		EXPECT_EQ(t.Insert(Item{100 - i, 0}), i);
	EXPECT_EQ(t.NumAllocated(), allocated);
	ExpectRedBlack(t);
}

TEST(UtlSortedTree, RemovingAChildlessBlackNodeRunsNoFixUp)
{
	ItemTree t(0, 0, ItemLess);
	std::vector<unsigned short> idx;
	for (int key : {1, 2, 3, 4})
		idx.push_back(t.Insert(Item{key, key}));
	// 2 black at the root, 1 and 3 black below it, 4 red under 3.
	ASSERT_EQ(t.Root(), idx[1]);
	ASSERT_TRUE(t.IsBlack(idx[0]) && t.IsBlack(idx[2]) && t.IsRed(idx[3]));
	// Key 1 is a black leaf, so no child can take over its black.
	t.Remove(idx[0]);
	// Nothing moved: 2 keeps the root with no left child, one black short of its right side.
	EXPECT_EQ(t.Root(), idx[1]);
	EXPECT_EQ(t.LeftChild(idx[1]), t.InvalidIndex());
	EXPECT_EQ(t.RightChild(idx[1]), idx[2]);
	// Left of 2 there is no node, giving 1; right of it black 3 with no left child gives 2. The
	// sides differ by exactly the removed black, 1 + 1 = 2.
	EXPECT_EQ(LeftEdgeBlackHeight(t, t.LeftChild(idx[1])) + 1, LeftEdgeBlackHeight(t, t.RightChild(idx[1])));
	EXPECT_EQ(InOrder(t), (std::vector<std::pair<int, int>>{{2, 2}, {3, 3}, {4, 4}}));
	ExpectLinkedAndRedRule(t);

	// A black node with a red child hands its black to the child.
	t.Remove(idx[2]);
	// Node 4 moves up by relinking and keeps its own slot, so idx[3] still names it.
	EXPECT_EQ(t.RightChild(idx[1]), idx[3]);
	EXPECT_TRUE(t.IsBlack(idx[3]));
	ExpectLinkedAndRedRule(t);
}

TEST(UtlSortedTree, RandomInsertsAndRemovalsStayLinkedAndOrdered)
{
	// The fixed seed repeats the same sequence on each run, so a failing round can be reproduced.
	std::mt19937 rng(777);
	ItemTree t(0, 0, ItemLess);
	// A multimap also keeps equal keys in insertion order, so its walk can be compared with the
	// tree's directly, serials included.
	std::multimap<int, int> model;
	std::vector<unsigned short> live;
	int serial = 0;
	auto removeAt = [&](size_t pos)
	{
		unsigned short i = live[pos];
		// Copied before the removal, because the slot's contents may not be read once it is
		// released.
		Item item = t[i];
		auto range = model.equal_range(item.key);
		for (auto it = range.first; it != range.second; ++it)
		{
			// Several entries can share the key; only the serial tells which one the tree is about
			// to lose.
			if (it->second == item.serial)
			{
				model.erase(it);
				break;
			}
		}
		t.Remove(i);
		// The last index fills the gap, since the order of live does not matter. For the last
		// position this is a harmless self-assignment.
		live[pos] = live.back();
		live.pop_back();
	};
	for (int round = 0; round < 6; ++round)
	{
		// Grow, then shrink hard, so removal meets every fix-up case.
		for (int k = 0; k < 1500; ++k)
		{
			// About two steps in three insert, so 1500 steps add roughly 500 items net. An empty
			// list forces an insertion, which also keeps the modulo below from dividing by zero.
			if (live.empty() || rng() % 3 != 0)
			{
				Item item{int(rng() % 400), serial++};
				live.push_back(t.Insert(item));
				model.emplace(item.key, item.serial);
			}
			else
				removeAt(rng() % live.size());
		}
		ExpectLinkedAndRedRule(t);
		while (live.size() > 50)
			removeAt(rng() % live.size());
		ExpectLinkedAndRedRule(t);

		std::vector<std::pair<int, int>> expected(model.begin(), model.end());
		ASSERT_EQ(InOrder(t), expected) << "round " << round;
		for (unsigned short i : live)
			ASSERT_TRUE(t.IsValidIndex(i));
	}

	// Balanced: height stays within 2 log2(n + 1).
	for (int k = 0; k < 4000; ++k)
		t.Insert(Item{k, serial++});
	// Rising keys would turn an unbalanced tree into a chain. At most 50 older items remain, so
	// there are at most 4050 nodes; 2 * log2(4051) is about 23.97, which allows a height of 23.
	int height = 0;
	for (unsigned short i = 0; i < t.MaxElement(); ++i)
	{
		if (!t.IsValidIndex(i))
			continue;
		int depth = 0;
		// Counts the node itself and its ancestors, so the root has depth 1.
		for (unsigned short p = i; p != t.InvalidIndex(); p = t.Parent(p))
			++depth;
		height = std::max(height, depth);
	}
	EXPECT_LE(height, 2 * std::log2(t.Count() + 1.0));
}

TEST(UtlSortedTree, RemoveKeepsOtherIndicesAndReusesTheSlot)
{
	ItemTree t(0, 0, ItemLess);
	std::vector<unsigned short> idx;
	for (int i = 0; i < 20; ++i)
		idx.push_back(t.Insert(Item{i, i}));
	t.Remove(idx[7]); // an inner node with two children: its successor moves into its place
	// The second removal meets a slot that is already free and must not lower the count again.
	t.Remove(idx[7]);
	EXPECT_EQ(t.Count(), 19u);
	for (int i = 0; i < 20; ++i)
	{
		if (i == 7)
			continue;
		ASSERT_TRUE(t.IsValidIndex(idx[i]));
		// The successor has to be relinked rather than have its value copied across, or idx[8]
		// would no longer name key 8.
		EXPECT_EQ(t[idx[i]].key, i);
	}
	EXPECT_EQ(t.Insert(Item{50, 0}), idx[7]);
	ExpectLinkedAndRedRule(t);
}

TEST(UtlSortedTree, RunningOutOfIndicesIsFatal)
{
	// With 8-bit indices 0xFF is the invalid index, which leaves slots 0 to 254, or 255 nodes.
	CUtlSortedTree<int, unsigned char> t(0, 0, IntLess);
	for (int i = 0; i < 255; ++i)
		t.Insert(i);
	try
	{
		t.Insert(255);
		FAIL() << "the 256th node of an 8-bit tree cannot be named";
	}
	catch (const qv::FatalError& e)
	{
		EXPECT_STREQ(e.what(), "CUtlSortedTree overflow!\n");
	}
	// The failed insertion must leave the tree usable: freeing one slot makes room for one more
	// element. 300 is a value here, so the index width does not limit it.
	t.Remove(t.Find(10));
	EXPECT_TRUE(t.IsValidIndex(t.Insert(300)));
	ExpectLinkedAndRedRule(t);
}

TEST(UtlMap, KeysOrderEntriesAndFindAnswersInvalid)
{
	CUtlMap<int, std::pair<int, int>> m(IntLess);
	EXPECT_EQ(m.Find(1), m.InvalidIndex());
	// Count() is evaluated before the insertion, so the second numbers run 0, 1, 2, 3 in call
	// order and tell the two tens apart.
	for (int k : {30, 10, 20, 10})
		m.Insert(k, {k, (int)m.Count()});
	EXPECT_EQ(m.Count(), 4u);

	std::vector<std::pair<int, int>> walk;
	for (unsigned short i = m.First(); i != m.InvalidIndex(); i = m.Next(i))
	{
		EXPECT_EQ(m.Key(i), m[i].first);
		walk.push_back(m.Element(i));
	}
	EXPECT_EQ(walk, (std::vector<std::pair<int, int>>{{10, 1}, {10, 3}, {20, 2}, {30, 0}}));

	unsigned short twenty = m.Find(20);
	ASSERT_TRUE(m.IsValidIndex(twenty));
	EXPECT_EQ(m[twenty].second, 2);
	// Removal by key takes one entry per call, so two tens need two calls and the third finds
	// nothing.
	EXPECT_TRUE(m.Remove(10));
	EXPECT_TRUE(m.Remove(10));
	EXPECT_FALSE(m.Remove(10));
	EXPECT_EQ(m.Find(10), m.InvalidIndex());
	m.RemoveAt(twenty);
	EXPECT_EQ(m.Count(), 1u);
	EXPECT_EQ(m.Key(m.First()), 30);

	unsigned short i = m.Insert(5);
	m[i] = {5, 5};
	EXPECT_EQ(m.Key(m.First()), 5);
}

TEST(StringPool, ThousandsOfStringsFoundInAnyCaseAcrossGrowth)
{
	CStringPool pool;
	std::vector<const char*> pooled;
	// The temporary string dies at the end of the statement, so the pool must keep its own copy.
	// The trailing high byte is the same in the spellings searched below; only the plain letters
	// change case.
	for (int i = 0; i < 5000; ++i)
		pooled.push_back(pool.Intern(("Name_" + std::to_string(i) + "_Ix\xC9").c_str()));
	EXPECT_EQ(pool.Count(), 5000u);
	for (int i = 0; i < 5000; ++i)
	{
		// Comparing const char* values compares addresses, so this proves that the same stored
		// string came back, even after growth.
		EXPECT_EQ(pool.Find(("nAME_" + std::to_string(i) + "_iX\xC9").c_str()), pooled[i]);
		EXPECT_EQ(pool.Intern(("NAME_" + std::to_string(i) + "_IX\xC9").c_str()), pooled[i]);
	}
	EXPECT_EQ(pool.Count(), 5000u);
	EXPECT_EQ(pool.Find("Name_5000_Ix\xC9"), nullptr);
	EXPECT_EQ(pool.Find(""), nullptr);
	const char* empty = pool.Intern("");
	EXPECT_STREQ(empty, "");
	EXPECT_EQ(pool.Find(""), empty);
	// A caseless lookup by hash needs spellings that differ only in case to hash alike.
	EXPECT_EQ(CaselessHash("Relay.FireUser1"), CaselessHash("rELAY.fIREuSER1"));
}

TEST(StringPool, CaseVariantsShareTheFirstSpellingAndReleaseFreesAll)
{
	qv_test::ScopedCountingAlloc alloc;
	size_t before = alloc.BytesInUse();
	{
		CStringPool pool;
		const char* foo = pool.Intern("Foo");
		EXPECT_EQ(pool.Intern("FOO"), foo);
		EXPECT_STREQ(foo, "Foo");
		EXPECT_EQ(pool.Find("foo"), foo);
		EXPECT_EQ(pool.Find("bar"), nullptr);
		EXPECT_EQ(pool.Find(nullptr), nullptr);
		EXPECT_EQ(pool.Intern(nullptr), nullptr);

		char buffer[16];
		strcpy(buffer, "Temp");
		const char* temp = pool.Intern(buffer);
		EXPECT_NE(temp, buffer); // the pool owns a copy
		strcpy(buffer, "xxxx");
		EXPECT_STREQ(temp, "Temp");
		EXPECT_EQ(pool.Count(), 2u);

		pool.ReleaseAll();
		EXPECT_EQ(pool.Count(), 0u);
		EXPECT_EQ(pool.Find("Foo"), nullptr);
		// Gives the destructor something to free as well, so the final balance covers both
		// ReleaseAll and destruction.
		pool.Intern("again");
	}
	EXPECT_EQ(alloc.BytesInUse(), before);
}
