/*
 * Checks that CUtlSymbolTable hands out dense symbol numbers, keeps text intact across pools and
 * returns its memory, and that CUtlSymbol reaches the process-wide table. The second half covers
 * CStringIndexMap, whose walk order depends on when a name was first mentioned, by a lookup or by
 * an addition. Most tests use a local table or map, so numbering starts at 0 and exact indices can
 * be expected.
 */
#include "brodel1/containers/utlsymbol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/containers/containers_test_util.h"
#include "brodel1/containers/stringindexmap.h"

TEST(UtlSymbolTable, InterningByCase)
{
	CUtlSymbolTable sensitive;
	CUtlSymbolTable insensitive(0, 32, true);

	CUtlSymbol a = sensitive.AddString("Name");
	EXPECT_EQ(SymbolId(a), 0);
	EXPECT_EQ(sensitive.AddString("Name"), a);
	EXPECT_NE(sensitive.AddString("NAME"), a);
	EXPECT_EQ(sensitive.Find("Name"), a);
	EXPECT_FALSE(sensitive.Find("name").IsValid());

	CUtlSymbol b = insensitive.AddString("Name");
	EXPECT_EQ(insensitive.AddString("NAME"), b);
	EXPECT_EQ(insensitive.Find("nAmE"), b);
	// The text keeps the spelling that was added first; later variants only find it.
	EXPECT_STREQ(insensitive.String(b), "Name");
	EXPECT_EQ(insensitive.GetNumStrings(), 1);

	// Bytes compare as unsigned: a high byte sorts after plain letters.
	CUtlSymbol high = sensitive.AddString("\xC3\xA9t\xC3\xA9");
	CUtlSymbol low = sensitive.AddString("zeta");
	EXPECT_NE(high, low);
	EXPECT_STREQ(sensitive.String(high), "\xC3\xA9t\xC3\xA9");
}

TEST(UtlSymbolTable, NullInvalidAndStaleSymbols)
{
	CUtlSymbolTable t;
	EXPECT_FALSE(t.AddString(nullptr).IsValid());
	EXPECT_FALSE(t.Find(nullptr).IsValid());
	EXPECT_FALSE(t.Find("absent").IsValid());
	EXPECT_STREQ(t.String(CUtlSymbol(UTL_INVAL_SYMBOL)), "");

	CUtlSymbol first = t.AddString("first");
	CUtlSymbol second = t.AddString("second");
	EXPECT_EQ(SymbolId(second), 1);
	t.RemoveAll();
	EXPECT_FALSE(t.Find("first").IsValid());
	// The symbol object still holds 1, but the emptied tree has no such node.
	EXPECT_STREQ(t.String(second), "");     // the pool behind it is gone
	EXPECT_EQ(t.AddString("other"), first); // numbering restarts at 0
	EXPECT_STREQ(t.String(first), "other");
}

TEST(UtlSymbolTable, ManyStringsAcrossPoolsKeepTheirText)
{
	qv_test::ScopedCountingAlloc alloc;
	size_t before = alloc.BytesInUse();
	{
		CUtlSymbolTable t(0, 32, true);
		std::vector<CUtlSymbol> syms;
		// The strings take 14 to 17 bytes with their terminators, 49890 bytes in all, so they
		// spread over at least 25 pools of 2048 bytes.
		for (int i = 0; i < 3000; ++i)
			syms.push_back(t.AddString(("entity_name_" + std::to_string(i)).c_str()));
		for (int i = 0; i < 3000; ++i)
		{
			ASSERT_EQ(SymbolId(syms[i]), i);
			ASSERT_EQ(t.String(syms[i]), "entity_name_" + std::to_string(i));
			ASSERT_EQ(t.Find(("ENTITY_NAME_" + std::to_string(i)).c_str()), syms[i]);
		}

		// A string longer than a pool gets a pool of exactly its size; short
		// strings still go into the older pools with room.
		std::string longText(3000, 'x');
		// Drops the sizes logged so far, so the count below sees only the requests made by this
		// one addition.
		alloc.sizes.clear();
		CUtlSymbol longSym = t.AddString(longText.c_str());
		int poolsOfItsSize = 0;
		for (size_t size : alloc.sizes)
			poolsOfItsSize += size >= longText.size() + 1 && size < longText.size() + 1 + 16;
		EXPECT_EQ(poolsOfItsSize, 1);
		int requests;
		EXPECT_EQ(t.String(longSym), longText);
		requests = alloc.Requests();
		t.AddString("s");
		// Pool 0 ended with 14 bytes free, too few for the 16- and 17-byte names but enough for
		// the 2 bytes of "s". An unchanged count shows that the tree did not grow either.
		EXPECT_EQ(alloc.Requests(), requests);
	}
	EXPECT_EQ(alloc.BytesInUse(), before);
}

TEST(UtlSymbol, ProcessWideTableComparesCaseSensitively)
{
	CUtlSymbol sym("utl_symbol_test_text");
	EXPECT_TRUE(sym.IsValid());
	EXPECT_EQ(CUtlSymbol("utl_symbol_test_text"), sym);
	EXPECT_STREQ(sym.String(), "utl_symbol_test_text");
	EXPECT_TRUE(sym == "utl_symbol_test_text");
	EXPECT_FALSE(sym == "UTL_SYMBOL_TEST_TEXT");

	CUtlSymbol none;
	EXPECT_STREQ(none.String(), "");
	// String() gives "" for the invalid symbol, yet the two must not compare equal.
	EXPECT_FALSE(none == "");
}

TEST(StringIndexMap, LookupsAndEntriesThatAreNotThere)
{
	CStringIndexMap map;
	EXPECT_EQ(map.GetValue("missing"), -1);
	EXPECT_EQ(map.Find("missing"), map.InvalidIndex());
	EXPECT_EQ(map.First(), map.InvalidIndex());

	int walk = map.AddString("walk", 7);
	int run = map.AddString("RUN", 9);
	map.AddString("jog", 7);
	EXPECT_EQ(map.Find("Walk"), walk);
	EXPECT_EQ(map.GetValue("run"), 9);
	EXPECT_STREQ(map.NameAt(run), "RUN");
	EXPECT_EQ(map.ValueAt(walk), 7);
	EXPECT_STREQ(map.NameForValue(7), "walk"); // first in storage order
	EXPECT_EQ(map.NameForValue(8), nullptr);
	EXPECT_EQ(map.AddString(nullptr, 1), -1);

	// Covers a negative index, the one just past the three entries, and 70000, which cut to 16
	// bits would become 4464.
	for (int bad : {-1, 3, 500, 0xFFFF, 70000})
	{
		EXPECT_EQ(map.NameAt(bad), nullptr) << bad;
		EXPECT_EQ(map.ValueAt(bad), 0) << bad;
		EXPECT_EQ(map.Next(bad), -1) << bad;
	}

	map.Clear();
	EXPECT_EQ(map.Count(), 0);
	EXPECT_EQ(map.GetValue("walk"), -1);
	EXPECT_EQ(map.NameAt(walk), nullptr);
	EXPECT_EQ(map.AddString("sprint", 3), 0);
}

TEST(StringIndexMap, WalkFollowsFirstMentionNotTheAlphabet)
{
	struct Case
	{
		// Names asked for before anything is added; such a lookup fails but still fixes the name's
		// place in the walk.
		std::vector<std::string> lookupsFirst;
		std::vector<std::string> adds;
		std::vector<std::string> walk;
	};
	const Case cases[] = {
		{{}, {"b", "a"}, {"b", "a"}},
		{{}, {"a", "c", "b"}, {"a", "c", "b"}},
		// Asking for a name interns it, fixing its place before it is added.
		{{"z"}, {"y", "z"}, {"z", "y"}},
		// A name added twice is held twice, spelled as first interned.
		{{}, {"x", "w", "X"}, {"x", "x", "w"}},
	};
	for (const Case& c : cases)
	{
		CStringIndexMap map;
		for (const auto& name : c.lookupsFirst)
			EXPECT_EQ(map.GetValue(name.c_str()), -1);
		int value = 0;
		for (const auto& name : c.adds)
			map.AddString(name.c_str(), value++);
		std::vector<std::string> walk;
		for (int i = map.First(); i != map.InvalidIndex(); i = map.Next(i))
			walk.push_back(map.NameAt(i));
		EXPECT_EQ(walk, c.walk) << c.adds.front();
		// Counts additions rather than distinct names: "x", "w", "X" gives 3, although "X" is
		// walked as a second "x".
		EXPECT_EQ(map.Count(), (int)c.adds.size());
	}
}
