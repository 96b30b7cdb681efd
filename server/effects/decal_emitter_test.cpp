// Decal groups under the host: lookups by group name, the weighted choice,
// material translations, and what a bad or missing script leaves.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/engine/engine_server.h"
#include "platform/testing/qv_testing.h"
#include "server/effects/effect_entities_test_util.h"
#include "shared/effects/decal_emitter.h"

namespace
{
// Each section covers one case, and the order matters. Impact.Concrete comes first, so variant 0
// is decals/c1, and Words is the last section with entries, so its two decals are the last two
// variants.
const char* const kScript = R"(
"Impact.Concrete" { "decals/c1" "1" "decals/c2" "1" }
"Impact.Wood" { "decals/w1" "1" }
"Split" { "decals/left" "2" "decals/middle" "0" "decals/right" "2" }
"Nothing" { "decals/n1" "0" "decals/n2" "0" "decals/n3" "0" }
"Words" { "decals/x1" "heavy" "decals/x2" "7" }
"Empty" { }
"TranslationData" { "C" "Impact.Wood" "W" "impact.wood" "G" "" "Q" "Impact.Glass" }
)";

// Compared with the whole captured log, so the spacing and the newline have to match exactly.
const char* const kMissing = "CDecalEmitterSystem::LoadDecalsFromScript:  Script 'test' missing section "
							 "'TranslationData'\n";

class DecalEmitterTest : public EffectEntityTest
{
protected:
	// The engine's index of the decal texture, precaching it when it is new.
	static int Index(const char* texture) { return engine->PrecacheDecal(texture, false); }
	// A system made while the game systems run starts with the game's script: the tests start empty.
	void SetUp() override
	{
		// The base set-up starts the host and runs a tick; only then is the system emptied, so
		// nothing loaded up to that point reaches a test.
		EffectEntityTest::SetUp();
		m_system.Shutdown();
	}
	// Each test gets its own system, separate from the global one that the last test reads.
	CDecalEmitterSystem m_system;
};

TEST_F(DecalEmitterTest, GroupsAreFoundByNameWhateverTheCase)
{
	// Loading this script logs a complaint about the 'Q' translation; the capture takes it, as
	// this test is not about the log.
	qv::LogCapture quiet;
	m_system.LoadDecalsFromText("test", kScript);
	EXPECT_EQ(m_system.GetDecalIndexForGroup("Impact.Wood"), -1) << "nothing is precached before a level starts";
	// This is the step that gives the decals their engine indices, so it has to come between
	// loading and any lookup that expects one.
	m_system.LevelInitPreEntity();
	struct Row
	{
		const char* name;
		int expected;
	} rows[] = {{"impact.wood", Index("decals/w1")}, {"IMPACT.WOOD", Index("decals/w1")}, {"decals/w1", -1},
				{"", -1},			 {nullptr, -1},	  {"Empty", -1}, {"TranslationData", -1}};
	for (const Row& row : rows)
		EXPECT_EQ(m_system.GetDecalIndexForGroup(row.name), row.expected) << (row.name ? row.name : "null");
	// Both decals weigh 1, so either may be drawn and the test accepts both.
	const int concrete = m_system.GetDecalIndexForGroup("impact.concrete");
	EXPECT_TRUE(concrete == Index("decals/c1") || concrete == Index("decals/c2"));
	// Seven sections less Empty and TranslationData leave five.
	EXPECT_EQ(m_system.GroupCount(), 5) << "the empty section is no group";
	// Each entry its own, in script order; a weight that is not a number reads as 0.
	EXPECT_EQ(std::string(m_system.DecalName(0)), "decals/c1");
	// Counted from the end, these are decals/x1, whose weight is the word "heavy", and decals/x2,
	// whose weight is 7.
	EXPECT_EQ(m_system.Variant(m_system.VariantCount() - 2).m_flWeight, 0.0f);
	EXPECT_EQ(m_system.Variant(m_system.VariantCount() - 1).m_flWeight, 7.0f);
}

TEST_F(DecalEmitterTest, TheWeightedChoiceOverManyDraws)
{
	qv::LogCapture quiet;
	m_system.LoadDecalsFromText("test", kScript);
	m_system.LevelInitPreEntity();
	std::map<int, int> split, nothing;
	for (int i = 0; i < 10000; ++i)
	{
		++split[m_system.GetDecalIndexForGroup("Split")];
		++nothing[m_system.GetDecalIndexForGroup("Nothing")];
	}
	// Uses count because operator[] would insert the missing key.
	EXPECT_EQ(split.count(Index("decals/middle")), 0u) << "a weight of 0 is never chosen";
	// With weights 2, 0 and 2 each side has a chance of one half. Over 10000 draws the standard
	// deviation is sqrt(10000 * 0.5 * 0.5) = 50, so a margin of 300 is six deviations and a chance
	// failure is very unlikely.
	EXPECT_NEAR(split[Index("decals/left")], 5000, 300);
	EXPECT_NEAR(split[Index("decals/right")], 5000, 300);
	// Checked before the next line, since operator[] there would add an entry if decals/n3 had
	// never been drawn.
	EXPECT_EQ(nothing.size(), 1u);
	EXPECT_EQ(nothing[Index("decals/n3")], 10000) << "all weights 0: always the last";
}

TEST_F(DecalEmitterTest, MaterialTranslations)
{
	qv::LogCapture log;
	m_system.LoadDecalsFromText("test", kScript);
	// 'Q' points at Impact.Glass, and the script has no group of that name.
	EXPECT_TRUE(log.Contains("CDecalEmitterSystem::LoadDecalsFromScript:  Translation for game material type 'Q' "
							 "references unknown decal 'Impact.Glass'\n"));
	EXPECT_FALSE(log.Contains("'G'")) << "an empty value is skipped silently";
	EXPECT_FALSE(log.Contains("missing section"));
	struct Row
	{
		const char* name;
		unsigned char material;
		const char* expected;
	} rows[] = {
		{"Impact.Concrete", 'C', "Impact.Concrete"}, // the concrete test comes first
		{"impact.concrete", 'c', "Impact.Wood"},	 // lower case c is looked up, as C
		{"impact.concrete", 'W', "Impact.Wood"},	 // the spelling the group was entered with
		{"Impact.Concrete", '-', ""},
		{"Impact.Concrete", 'Q', "Impact.Concrete"}, // its translation was refused
		{"Impact.Concrete", 'G', "Impact.Concrete"},
		{"Impact.Wood", 'W', "Impact.Wood"},
		{"Scorch", '-', "Scorch"},
	};
	// The answers are turned into std::string so that text and not pointers are compared, which
	// also means the function must not return null for these rows. In the third row the script
	// writes "impact.wood" for 'W', yet the answer has the group's own spelling, "Impact.Wood".
	// The '-' material empties Impact.Concrete but leaves Scorch alone.
	for (const Row& row : rows)
		EXPECT_EQ(std::string(m_system.TranslateGroupForMaterial(row.name, row.material)), row.expected)
			<< row.name << " on " << row.material;
}

TEST_F(DecalEmitterTest, WhatAMissingOrIncompleteScriptLeaves)
{
	{
		// Each block has its own capture, so its log can be compared whole without lines from the
		// other load.
		qv::LogCapture log;
		m_system.LoadDecalsFromScript("scripts/no_such_decals.txt");
		const std::string unable = "CDecalEmitterSystem::LoadDecalsFromScript:  Unable to load "
								   "'scripts/no_such_decals.txt'\n";
		const std::string missing = "CDecalEmitterSystem::LoadDecalsFromScript:  Script "
									"'scripts/no_such_decals.txt' missing section 'TranslationData'\n";
		// Equality fixes the order as well: first the failed load, then the missing section, and
		// no other line.
		EXPECT_EQ(log.Text(), unable + missing);
		m_system.LevelInitPreEntity();
		EXPECT_EQ(m_system.GetDecalIndexForGroup("Impact.Concrete"), -1);
	}
	{
		qv::LogCapture log;
		// Scorch has one decal, so its index can be predicted despite the weighted draw.
		m_system.LoadDecalsFromText("test", "\"Scorch\" { \"decals/s1\" \"1\" }\n\"TranslationData\" { }\n");
		EXPECT_EQ(log.Text(), kMissing) << "a translation section without keys counts as missing";
		m_system.LevelInitPreEntity();
		EXPECT_EQ(m_system.GetDecalIndexForGroup("Scorch"), Index("decals/s1"));
		EXPECT_EQ(m_system.GroupCount(), 1);
		// The '-' rule needs no translation data, while a material without an entry gives back the
		// name it was asked for.
		EXPECT_EQ(std::string(m_system.TranslateGroupForMaterial("Impact.Concrete", '-')), "");
		EXPECT_EQ(std::string(m_system.TranslateGroupForMaterial("Impact.Concrete", 'W')), "Impact.Concrete");
	}
	// Shutdown must drop the groups and variants of a system that has already been through a level
	// start.
	m_system.Shutdown();
	EXPECT_EQ(m_system.GetDecalIndexForGroup("Scorch"), -1);
	EXPECT_EQ(m_system.VariantCount(), 0);
}

TEST_F(DecalEmitterTest, TheLibraryLoadsTheGameScriptAtStart)
{
	// An ASSERT, because the lines below dereference the pointer.
	ASSERT_NE(g_pDecalEmitterSystem, nullptr);
	EXPECT_NE(g_pDecalEmitterSystem->GetDecalIndexForGroup("Scorch"), -1);
	EXPECT_STREQ(g_pDecalEmitterSystem->TranslateGroupForMaterial("Impact.Concrete", 'W'), "Impact.Wood");
}
} // namespace
