#include <gtest/gtest.h>

#include <cstring>

#include "platform/quenlib/commandline.h"
#include "platform/quenlib/keyvaluessystem.h"
#include "platform/quenlib/random.h"
#include "platform/quenlib/strtools.h"

TEST(QuenlibStrings, BoundedCopiesAlwaysTerminate)
{
	char buf[6];
	Q_strncpy(buf, "overflowing", sizeof(buf));
	EXPECT_STREQ(buf, "overf");
	EXPECT_EQ(Q_snprintf(buf, sizeof(buf), "%d-%d", 1234, 5678), 5);
	EXPECT_STREQ(buf, "1234-");
	Q_strncpy(buf, "ab", sizeof(buf));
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
	EXPECT_NE(Q_strncmp("HelloX", "hello", 5), 0);
	const char* hay = "module.DLL";
	EXPECT_EQ(Q_stristr(hay, ".dll"), hay + 6);
	EXPECT_EQ(Q_stristr(hay, ".so"), nullptr);
	EXPECT_EQ(Q_atoi("42abc"), 42);
	EXPECT_EQ(Q_atoi(nullptr), 0);
}

TEST(QuenlibStrings, PathHelpers)
{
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
	EXPECT_FALSE(Q_binarytohex(bytes, 3, hex, 6));
}

TEST(QuenlibRandom, DeterministicAfterSeedAndInRange)
{
	RandomSeed(7);
	int a[8];
	for (int& v : a)
		v = RandomInt(-3, 3);
	RandomSeed(7);
	for (int v : a)
		EXPECT_EQ(RandomInt(-3, 3), v);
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
	EXPECT_EQ(RandomInt(5, 5), 5);
}

TEST(QuenlibCommandLine, SwitchesAndValues)
{
	const char* argv[] = {"qvhost", "-game", "game", "-tickrate", "33", "-allowdebug", "+map", "office", "-dev", "-5"};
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
	EXPECT_EQ(CommandLine()->ParmCount(), 4);
}

TEST(QuenlibKeyValuesSystem, SymbolsIgnoreCase)
{
	IKeyValuesSystem* kv = KeyValuesSystem();
	HKeySymbol a = kv->GetSymbolForString("SomeName");
	EXPECT_EQ(kv->GetSymbolForString("SOMENAME"), a);
	EXPECT_EQ(kv->FindSymbolForString("somename"), a);
	EXPECT_STREQ(kv->GetStringForSymbol(a), "SomeName");
	EXPECT_NE(kv->GetSymbolForString("Other"), a);
	EXPECT_EQ(kv->FindSymbolForString("never-seen-name"), INVALID_KEY_SYMBOL);
	EXPECT_STREQ(kv->GetStringForSymbol(-1), "");
	EXPECT_STREQ(kv->GetStringForSymbol(1 << 30), "");
}
