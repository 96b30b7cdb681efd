/*
 * Unit tests for the strings, random numbers, command line and key symbol system of this library.
 * The string tests work on local buffers, while the others go through process-wide objects: the
 * random stream, CommandLine(), KeyValuesSystem() and g_pMemAlloc. Those tests therefore set up
 * their own starting point, by seeding, by building a new command line, or by taking a byte count
 * first and comparing with it at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/brodel0/memalloc.h"

#include "platform/quenlib/commandline.h"
#include "platform/quenlib/keyvaluessystem.h"
#include "platform/quenlib/random.h"
#include "platform/quenlib/qstrings.h"

TEST(QuenlibStrings, BoundedCopiesAlwaysTerminate)
{
	char buf[6];
	Q_strncpy(buf, "overflowing", sizeof(buf));
	EXPECT_STREQ(buf, "overf");
	// The whole text has 9 characters; the result counts the 5 that were stored, not the 9 wanted.
	EXPECT_EQ(Q_snprintf(buf, sizeof(buf), "%d-%d", 1234, 5678), 5);
	EXPECT_STREQ(buf, "1234-");
	Q_strncpy(buf, "ab", sizeof(buf));
	// With "ab" in place, six bytes leave room for three more and the terminator, hence "cde".
	Q_strncat(buf, "cdefgh", sizeof(buf));
	EXPECT_STREQ(buf, "abcde");
	Q_strncpy(buf, "ab", sizeof(buf));
	Q_strncat(buf, "cdefgh", sizeof(buf), 1);
	EXPECT_STREQ(buf, "abc");
}

TEST(QuenlibStrings, ComparisonsAndSearch)
{
	EXPECT_EQ(Q_strcasecmp("Hello", "hELLO"), 0);
	EXPECT_EQ(Q_strnicmp("HelloX", "helloY", 5), 0);
	// Unlike the two calls above, this one respects case, so 'H' against 'h' already differs.
	EXPECT_NE(Q_strncmp("HelloX", "hello", 5), 0);
	const char* hay = "module.DLL";
	EXPECT_EQ(Q_stristr(hay, ".dll"), hay + 6);
	EXPECT_EQ(Q_stristr(hay, ".so"), nullptr);
	EXPECT_EQ(Q_atoi("42abc"), 42);
	EXPECT_EQ(Q_atoi(nullptr), 0);
}

TEST(QuenlibStrings, PathHelpers)
{
	// The rows cover both separators, a path without a folder, and a dot that belongs to a folder
	// and must not be taken for an extension.
	struct
	{
		const char* path;
		const char* base;
		const char* stripped;
	} cases[] = {
		{"maps\\graphs\\office.ain", "office", "maps\\graphs"},
		{"scripts/weapon_pistol.txt", "weapon_pistol", "scripts"},
		{"plain", "plain", "."},
		{"dir.d/noext", "noext", "dir.d"},
	};
	for (const auto& c : cases)
	{
		char base[64], path[64];
		Q_FileBase(c.path, base, sizeof(base));
		EXPECT_STREQ(base, c.base) << c.path;
		Q_strncpy(path, c.path, sizeof(path));
		Q_StripFilename(path);
		EXPECT_STREQ(path, c.stripped) << c.path;
	}
	char path[32] = "maps/office.bsp";
	Q_SetExtension(path, ".nav", sizeof(path));
	EXPECT_STREQ(path, "maps/office.nav");
	char slashes[] = "a\\b/c";
	Q_FixSlashes(slashes);
	EXPECT_STREQ(slashes, "a/b/c");
	EXPECT_TRUE(Q_IsAbsolutePath("/usr/lib"));
	EXPECT_TRUE(Q_IsAbsolutePath("c:\\game"));
	EXPECT_FALSE(Q_IsAbsolutePath("bin/server.dll"));
	const unsigned char bytes[] = {0x00, 0xab, 0x7f};
	char hex[7];
	EXPECT_TRUE(Q_binarytohex(bytes, 3, hex, sizeof(hex)));
	EXPECT_STREQ(hex, "00ab7f");
	// Six bytes hold the digits but not the terminator, so the conversion must refuse.
	EXPECT_FALSE(Q_binarytohex(bytes, 3, hex, 6));
}

TEST(QuenlibStrings, PretifiedMemoryCounts)
{
	EXPECT_STREQ(Q_pretifymem(0.0f, 2), "0 bytes");
	EXPECT_STREQ(Q_pretifymem(1023.0f, 2), "1023 bytes");
	EXPECT_STREQ(Q_pretifymem(1024.0f, 2), "1.00 KB");
	// 5008 / 1024 is 4.890625, printed with two decimals.
	EXPECT_STREQ(Q_pretifymem(5008.0f, 2), "4.89 KB");
	EXPECT_STREQ(Q_pretifymem(3.5f * 1024 * 1024, 1), "3.5 MB");
	// Several on one line each keep their own text.
	const char* first = Q_pretifymem(2048.0f, 0);
	const char* second = Q_pretifymem(100.0f, 0);
	EXPECT_STREQ(first, "2 KB");
	EXPECT_STREQ(second, "100 bytes");
}

TEST(QuenlibRandom, DeterministicAfterSeedAndInRange)
{
	RandomSeed(7);
	int a[8];
	for (int& v : a)
		v = RandomInt(-3, 3);
	// Seeding again restarts the stream, so the same eight draws must come back in order.
	RandomSeed(7);
	for (int v : a)
		EXPECT_EQ(RandomInt(-3, 3), v);
	// Both ends must turn up, which catches a range that leaves out high. The draws carry on from
	// seed 7, so the outcome is the same on each run.
	bool seenLow = false, seenHigh = false;
	for (int i = 0; i < 2000; ++i)
	{
		int v = RandomInt(-3, 3);
		ASSERT_GE(v, -3);
		ASSERT_LE(v, 3);
		seenLow |= v == -3;
		seenHigh |= v == 3;
		float f = RandomFloat(1.0f, 2.0f);
		ASSERT_GE(f, 1.0f);
		ASSERT_LE(f, 2.0f);
	}
	EXPECT_TRUE(seenLow && seenHigh);
	// Equal bounds answer low at once, without taking a draw from the stream.
	EXPECT_EQ(RandomInt(5, 5), 5);
}

TEST(QuenlibCommandLine, SwitchesAndValues)
{
	const char* argv[] = {"qvhost", "-game", "game", "-tickrate", "33", "-allowdebug", "+map", "office", "-dev", "-5"};
	// The count must match the entries of argv, program name included.
	CommandLine()->CreateCmdLine(10, argv);
	EXPECT_TRUE(CommandLine()->HasParm("-allowdebug"));
	EXPECT_TRUE(CommandLine()->HasParm("-ALLOWDEBUG"));
	EXPECT_FALSE(CommandLine()->HasParm("-missing"));
	EXPECT_STREQ(CommandLine()->ParmValue("-game", "x"), "game");
	EXPECT_EQ(CommandLine()->ParmValue("-tickrate", 66), 33);
	EXPECT_EQ(CommandLine()->ParmValue("-allowdebug", 9), 9); // followed by a switch: no value
	EXPECT_EQ(CommandLine()->ParmValue("-dev", 0), -5);       // negative numbers are values
	EXPECT_STREQ(CommandLine()->ParmValue("+map"), "office");
	CommandLine()->CreateCmdLine("prog -path \"with space\" -x");
	EXPECT_STREQ(CommandLine()->ParmValue("-path"), "with space");
	// The quoted words count as one parameter: prog, -path, "with space" and -x. The ten from the
	// first command line are gone.
	EXPECT_EQ(CommandLine()->ParmCount(), 4);
}

TEST(QuenlibKeyValuesSystem, SymbolsIgnoreCase)
{
	IKeySymbolSystem* kv = KeyValuesSystem();
	HKeySymbol a = kv->GetSymbolForString("SomeName");
	EXPECT_EQ(kv->GetSymbolForString("SOMENAME"), a);
	EXPECT_EQ(kv->FindSymbolForString("somename"), a);
	EXPECT_STREQ(kv->GetStringForSymbol(a), "SomeName");
	EXPECT_NE(kv->GetSymbolForString("Other"), a);
	// This name must not be added by any other test in the process, or the lookup would find it.
	EXPECT_EQ(kv->FindSymbolForString("never-seen-name"), INVALID_KEY_SYMBOL);
	// Symbols outside the table, negative or too large, give an empty string rather than null.
	EXPECT_STREQ(kv->GetStringForSymbol(-1), "");
	EXPECT_STREQ(kv->GetStringForSymbol(1 << 30), "");
}

TEST(QuenlibKeyValuesSystem, ManySymbolsKeepTheirFirstSpellingAndCaseRules)
{
	IKeySymbolSystem* kv = KeyValuesSystem();
	// Enough names to grow the table several times; lengths across the word edges.
	std::vector<HKeySymbol> symbols;
	// The run of x is 0 to 12 long and the number keeps each name unique: i = 14 gives "Grow_x14".
	for (int i = 0; i < 5000; ++i)
		symbols.push_back(kv->GetSymbolForString(
			("Grow_" + std::string(static_cast<size_t>(i % 13), 'x') + std::to_string(i)).c_str()));
	// Checked in a second pass, after all the names are in, so symbols handed out before the table
	// grew must still be valid.
	for (int i = 0; i < 5000; ++i)
	{
		std::string name = "Grow_" + std::string(static_cast<size_t>(i % 13), 'x') + std::to_string(i);
		ASSERT_STREQ(kv->GetStringForSymbol(symbols[static_cast<size_t>(i)]), name.c_str());
		for (char& c : name)
			c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
		ASSERT_EQ(kv->FindSymbolForString(name.c_str()), symbols[static_cast<size_t>(i)]) << name;
	}
	// Only ASCII letters fold; other bytes, 0x80 and up among them, stay distinct.
	EXPECT_NE(kv->GetSymbolForString("a@"), kv->GetSymbolForString("a`"));
	// 0xA9 and 0x89 differ only in bit 0x20, as do '[' and '{' below. Folding by that bit without
	// checking for a letter would merge each pair.
	EXPECT_NE(kv->GetSymbolForString("\xC3\xA9"), kv->GetSymbolForString("\xC3\x89"));
	EXPECT_NE(kv->GetSymbolForString("[x"), kv->GetSymbolForString("{x"));
	// The counted form reads only the bytes it is given.
	EXPECT_EQ(kv->GetSymbolForString("Counted name", 7), kv->GetSymbolForString("COUNTED"));
	EXPECT_NE(kv->GetSymbolForString("Counted name", 7), kv->GetSymbolForString("Counted name"));
}

TEST(QuenlibKeyValuesSystem, NodeMemoryReturnsWhenEveryNodeIsFree)
{
	IKeySymbolSystem* kv = KeyValuesSystem();
	// Taken before the first node, because the last check expects exactly this count again.
	size_t before = g_pMemAlloc->BytesInUse();
	std::vector<void*> nodes;
	for (int i = 0; i < 3000; ++i) // several slabs
	{
		void* node = kv->AllocKeyValuesMemory(72);
		ASSERT_NE(node, nullptr);
		// Fills the whole block, so one smaller than requested would be written past its end.
		memset(node, i & 0xff, 72);
		nodes.push_back(node);
	}
	void* large = kv->AllocKeyValuesMemory(4096);
	ASSERT_NE(large, nullptr);
	memset(large, 1, 4096);
	EXPECT_GT(g_pMemAlloc->BytesInUse(), before + 3000 * 72);

	// Blocks are distinct, and freed blocks are handed out again.
	std::set<void*> distinct(nodes.begin(), nodes.end());
	EXPECT_EQ(distinct.size(), nodes.size());
	std::mt19937 rng(5);
	// Mixes the order so that frees do not follow allocation. From here on, the first 1000 entries
	// are the freed ones and the rest are still held.
	std::shuffle(nodes.begin(), nodes.end(), rng);
	for (size_t i = 0; i < 1000; ++i)
		kv->FreeKeyValuesMemory(nodes[i]);
	void* again = kv->AllocKeyValuesMemory(72);
	EXPECT_TRUE(std::find(nodes.begin(), nodes.begin() + 1000, again) != nodes.begin() + 1000);
	// This block is one of the first 1000, which the loop below skips, so it has to be freed here
	// and is freed once.
	kv->FreeKeyValuesMemory(again);

	for (size_t i = 1000; i < nodes.size(); ++i)
		kv->FreeKeyValuesMemory(nodes[i]);
	kv->FreeKeyValuesMemory(large);
	EXPECT_EQ(g_pMemAlloc->BytesInUse(), before);
}
