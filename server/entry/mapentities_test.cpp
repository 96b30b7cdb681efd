// The map entity parser under the host: spawn order, unknown classes, key
// conversions, templates, and malformed map texts.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entity/eventqueue.h"
#include "server/entity/globalstate.h"
#include "server/entity/io_test_util.h"
#include "server/entity/pointentity.h"
#include "server/entry/createentity.h"
#include "server/entry/mapentities.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/world/templates.h"
#include "server/world/world.h"

namespace
{
// Drives the map parser, the spawn list, point templates and saves inside a live in-process host,
// then reads the results from the global entity list, the probes' shared event record and captured
// log text. Tests on the fixture share one host, so a level left running by one test would be seen
// by the next: StartLevel ends the old level before it starts another, and TearDown ends the last
// one. The MapTokens tests need no level and work on plain character buffers, while the MapProgram
// test runs the host as a separate process and searches its output.
class MapLevelTest : public ::testing::Test
{
protected:
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
	bool StartLevel(const char* map)
	{
		// The order matters: ending the old level destroys its probes, which can add to the event
		// record, so the record is cleared after the end and before the start. Cleared earlier, it
		// would mix two levels.
		TestHost().EndLevel();
		EntityEvents().clear();
		return TestHost().StartLevel(map);
	}
	// Gives the place of the first event equal to the whole string, or -1 when there is none. Two
	// places compare as spawn order because events are appended as they happen.
	static int IndexOf(const std::string& event)
	{
		auto& events = EntityEvents();
		auto it = std::find(events.begin(), events.end(), event);
		return it == events.end() ? -1 : static_cast<int>(it - events.begin());
	}
};

// Uses the list's own search from its start, so a shared name gives the first holder in list
// order, and a name nobody holds gives null.
CBaseEntity* Named(const char* name) { return gEntList.FindEntityByName(nullptr, name); }

void HostCommand(const std::string& text)
{
	// The newline ends the command, and Execute runs the text before returning, so a caller can
	// check the command's effect on its next line.
	HostConsole().AddText((text + "\n").c_str());
	HostConsole().Execute();
}

TEST_F(MapLevelTest, ParentsSpawnFirstAndUnknownClassesAreSkipped)
{
	qv::LogCapture log;
	ASSERT_TRUE(StartLevel("tests/spawnorder")) << TestHost().LastError();

	int grandparent = IndexOf("spawn grandparent");
	int parent = IndexOf("spawn parent parent=grandparent");
	int child = IndexOf("spawn child parent=parent");
	// Only the first event needs this lower bound. A missing later event has index -1, which
	// already fails the less-than checks below.
	ASSERT_GE(grandparent, 0);
	EXPECT_LT(grandparent, parent);
	EXPECT_LT(parent, child);
	EXPECT_GE(IndexOf("spawn orphan"), 0); // a parent name that finds nothing: depth 1, no parent
	EXPECT_EQ(Named("child")->GetMoveParent(), Named("parent"));
	EXPECT_EQ(Named("orphan")->GetMoveParent(), nullptr);

	// The unknown class: the factory's warning and the parser's, and loading went on.
	EXPECT_TRUE(log.Contains("Can't init no_such_class"));
	EXPECT_EQ(Named("ghost"), nullptr);

	// Cycles are cut once each, with a warning; every member still spawns.
	EXPECT_TRUE(log.Contains("closes a parent cycle"));
	EXPECT_GE(IndexOf("spawn self_parent"), 0);
	// The chain walk starts with the entity itself on the chain, so a parent lookup that gives the
	// same entity closes the cycle at the first step. Its parent name is cleared there, before any
	// parent is set.
	EXPECT_EQ(Named("self_parent")->GetMoveParent(), nullptr);
	CBaseEntity* a = Named("cycle_a");
	CBaseEntity* b = Named("cycle_b");
	ASSERT_TRUE(a && b);
	// Exactly one link survives. Walking from a goes a, b and back to a, so b's parent name is
	// cleared and a keeps b; the later walk from b then finds no parent. Starting from b gives the
	// mirror image, so the check accepts either but not both or neither.
	EXPECT_TRUE((a->GetMoveParent() == b) != (b->GetMoveParent() == a));

	CWorld* world = GetWorldEntity();
	ASSERT_NE(world, nullptr);
	EXPECT_EQ(world->entindex(), 0);
	EXPECT_EQ(world->WorldMaxs(), Vector(512, 512, 256));
	EXPECT_NE(gEntList.FindEntityByClassname(nullptr, "event_queue_saveload_proxy"), nullptr);
}

TEST_F(MapLevelTest, EqualDepthsSpawnByClassPriority)
{
	ASSERT_TRUE(StartLevel("office1"));
	const char* classes[] = {"info_target", "prop_physics", "func_wall", "phys_hinge"};
	std::vector<HierarchySpawnEntry> list;
	for (const char* className : classes)
	{
		CIoProbe* probe = CreateProbe(className);
		// SpawnPriority compares the class name string, so a renamed probe takes the table row of
		// that class while it still records its spawn as a probe.
		probe->SetClassname(className);
		// The entity pointer is all this path needs: the depth is computed by
		// SpawnHierarchicalList, and the map text fields are not read there.
		HierarchySpawnEntry entry;
		entry.m_pEntity = probe;
		list.push_back(entry);
	}
	// Drops whatever was recorded up to here, since the check below compares the whole record and
	// not just part of it.
	EntityEvents().clear();
	SpawnHierarchicalList(static_cast<int>(list.size()), list.data(), false);
	// No probe has a parent, so all are at depth 1 and priority alone decides: func_wall 10,
	// phys_hinge 8, prop_physics 7, and info_target -1 because it has no row. The input order was
	// different on purpose, so an unsorted list fails.
	EXPECT_EQ(EntityEvents(), (std::vector<std::string>{"spawn func_wall", "spawn phys_hinge", "spawn prop_physics",
														"spawn info_target"}));
}

// Parent names resolve as the entity list's name search does: the first entity
// of the name in list order, without regard to case, wildcards included.
TEST_F(MapLevelTest, ParentNamesResolveLikeTheNameSearch)
{
	ASSERT_TRUE(StartLevel("office1"));
	std::vector<HierarchySpawnEntry> list;
	auto add = [&](const char* name, const char* parent)
	{
		CIoProbe* probe = CreateProbe(name);
		if (parent)
			probe->KeyValue("parentname", parent);
		HierarchySpawnEntry entry;
		entry.m_pEntity = probe;
		list.push_back(entry);
		return probe;
	};
	// Both names fold to the key "mount" in the parent lookup, which keeps only the first entity
	// it meets. The "MOUNT" child must therefore get the same parent as the list's search gives.
	add("Mount", nullptr);
	add("mount", nullptr);
	const struct
	{
		const char* child;
		const char* parent;
	} cases[] = {{"exact", "Mount"}, {"other_case", "MOUNT"}, {"wildcard", "mou*"}, {"nobody", "nobody_here"}};
	for (const auto& c : cases)
		add(c.child, c.parent);
	// The list is reordered in place, so the checks below find the children by name and not by
	// index.
	SpawnHierarchicalList(static_cast<int>(list.size()), list.data(), false);

	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.child);
		// The expected parent comes from the list's search itself, so the test holds whichever
		// mount stands first. For "nobody" both sides are null.
		EXPECT_EQ(Named(c.child)->GetMoveParent(), gEntList.FindEntityByName(nullptr, c.parent));
	}
	// Without this, a lookup and a search that both found nothing would pass every case above.
	EXPECT_NE(Named("exact")->GetMoveParent(), nullptr);
}

TEST_F(MapLevelTest, KeyValuesConvertAsTheBaseEntityReadsThem)
{
	ASSERT_TRUE(StartLevel("office1"));
	struct
	{
		const char* key;
		const char* value;
		QAngle angles;
	} angleCases[] = {
		{"angle", "-1", QAngle(-90, 0, 0)},  {"angle", "-2", QAngle(90, 0, 0)},    {"angle", "-0.5", QAngle(90, 0, 0)},
		{"angle", "45", QAngle(10, 45, 20)}, {"angles", "1 2 3", QAngle(1, 2, 3)},
	};
	for (const auto& c : angleCases)
	{
		CIoProbe* probe = CreateProbe("probe");
		// A start with pitch 10 and roll 20 shows which parts a key replaces: "angle" 45 changes
		// only the yaw and gives 10 45 20, while the negative angles and "angles" replace all
		// three. Of the negatives, -1 gives pitch -90, and both -2 and -0.5 give 90.
		probe->SetLocalAngles(QAngle(10, 0, 20));
		EXPECT_TRUE(probe->KeyValue(c.key, c.value));
		EXPECT_EQ(probe->GetAbsAngles(), c.angles) << c.key << " " << c.value;
	}

	CIoProbe* probe = CreateProbe("probe");
	// The alpha is set first to show that a three-number colour leaves it alone.
	probe->m_clrRender.a = 77;
	probe->KeyValue("rendercolor", "255 0 0");
	EXPECT_EQ(probe->m_clrRender, (color32{255, 0, 0, 77}));
	probe->KeyValue("renderamt", "300");
	// The alpha is one byte and the value is not clamped: 300 - 256 = 44.
	EXPECT_EQ(probe->m_clrRender.a, 44);
	// The key counts as handled with 0 as well; the return value tells that the key is known, not
	// that the effect was switched on.
	EXPECT_TRUE(probe->KeyValue("disableshadows", "0"));
	EXPECT_FALSE(probe->IsEffectActive(0x10));
	probe->KeyValue("disableshadows", "1");
	EXPECT_TRUE(probe->IsEffectActive(0x10));
	probe->KeyValue("origin", "1 2 3");
	EXPECT_EQ(probe->GetAbsOrigin(), Vector(1, 2, 3));
	probe->KeyValue("mins", "-1 -2 -3");
	probe->KeyValue("maxs", "4 5 6");
	EXPECT_EQ(probe->CollisionProp()->OBBMins(), Vector(-1, -2, -3));
	EXPECT_EQ(probe->CollisionProp()->OBBMaxs(), Vector(4, 5, 6));
	probe->KeyValue("OnEvent", "a,B");
	// The "#7" suffix does not make a separate output: both keys add an action to the same one,
	// hence the count of 2.
	probe->KeyValue("OnEvent#7", "c,D");
	EXPECT_EQ(probe->m_OnEvent.CountActions(), 2);
	EXPECT_FALSE(probe->KeyValue("no_such_key", "1"));
	probe->KeyValue("targetname", "");
	// An empty name is stored as no name at all, so code may test the name itself before looking
	// at its text.
	EXPECT_FALSE(probe->GetEntityName());

	qv::LogCapture log;
	CBaseEntity* point = CreateEntityByName("event_queue_saveload_proxy");
	ASSERT_NE(point, nullptr);
	// A point entity still reports the key as handled; the warning and the unchanged zero bounds
	// are the only signs that the value was dropped.
	EXPECT_TRUE(point->KeyValue("mins", "-8 -8 -8"));
	EXPECT_TRUE(log.Contains("Warning! Can't specify mins/maxs for point entities! (event_queue_saveload_proxy)"));
	EXPECT_EQ(point->CollisionProp()->OBBMins(), Vector(0, 0, 0));
}

TEST_F(MapLevelTest, DebugKeysReportKeysTakenByABaseClass)
{
	ASSERT_TRUE(StartLevel("office1"));
	CIoProbe* probe = CreateProbe("probe");
	qv::LogCapture log;
	HostCommand("ent_debugkeys io_probe");
	probe->KeyValue("health", "5");
	probe->KeyValue("bogus", "1");
	probe->KeyValue("origin", "0 0 0");
	HostCommand("ent_debugkeys \"\"");
	// The key is padded to 16 columns: "health" has 6 letters, so 10 spaces fill the field and one
	// more separates it from "value".
	EXPECT_TRUE(log.Contains("(io_probe) key: health           value: 5"));
	EXPECT_TRUE(log.Contains("!! (io_probe) key not handled: \"bogus\" \"1\""));
	EXPECT_FALSE(log.Contains("key: origin"));
}

TEST(MapTokens, CommentsQuotesBreaksAndLongTokens)
{
	char token[MAPKEY_MAXLENGTH];
	const char* text = "// comment\n { \"a // b\" x/y 'q' \"unterminated";
	std::vector<std::string> tokens;
	for (const char* p = MapEntity_ParseToken(text, token); p; p = MapEntity_ParseToken(p, token))
		tokens.push_back(token);
	// The comment runs to its line end, but "//" inside quotes is text and the single slash in x/y
	// does not break the word. A single quote is a token by itself, and an unclosed double quote
	// still gives its text before the next call returns null.
	EXPECT_EQ(tokens, (std::vector<std::string>{"{", "a // b", "x/y", "'", "q", "'", "unterminated"}));

	std::string longQuoted = "\"" + std::string(5000, 'k') + "\" next";
	const char* rest = MapEntity_ParseToken(longQuoted.c_str(), token);
	// One byte of the buffer is for the terminator. The parser still steps over the whole 5000
	// characters, so the tail does not come back as the next token.
	EXPECT_EQ(strlen(token), static_cast<size_t>(MAPKEY_MAXLENGTH - 1));
	MapEntity_ParseToken(rest, token);
	EXPECT_STREQ(token, "next");

	CEntityMapData reader("\"key  \" \"v\" \"k2\" }");
	char key[MAPKEY_MAXLENGTH], value[MAPKEY_MAXLENGTH];
	ASSERT_TRUE(reader.GetFirstKey(key, value));
	// Trailing spaces are trimmed from a key, and the trimmed form is what ExtractValue matches
	// below. That match is case-sensitive, so "KEY" finds nothing.
	EXPECT_STREQ(key, "key");
	ASSERT_TRUE(reader.ExtractValue("key", value));
	EXPECT_FALSE(reader.ExtractValue("KEY", value));
	EXPECT_EQ(MapEntity_CountKeyValues("\"a\" \"1\" \"b\" \"2\" }"), 2);
}

TEST(MapTokens, SetValueWritesAfterTheKeyAndNeverPastItsBuffer)
{
	char block[64] = "\"targetname\" \"t\" \"OnX\" \"t,Use\" }";
	size_t length = strlen(block);
	{
		// The text is 32 characters, so the reader may use 44 of the 64 bytes. The new value is 5
		// characters longer than the old one and fits.
		CEntityMapData reader(block, static_cast<int>(length + 12));
		EXPECT_TRUE(reader.SetValue("targetname", "t&0001"));
		char value[MAPKEY_MAXLENGTH];
		// The longer value pushes the rest of the block along; reading the pair behind it shows
		// that the move kept it whole.
		ASSERT_TRUE(reader.ExtractValue("OnX", value));
		EXPECT_STREQ(value, "t,Use");
		ASSERT_TRUE(reader.ExtractValue("targetname", value));
		EXPECT_STREQ(value, "t&0001");
	}
	// The value is written one character after its key, and reading goes on with the next pair.
	{
		char spaced[96] = "\"targetname\"   \"t\" \"OnX\" \"t,Use\" }";
		CEntityMapData reader(spaced, static_cast<int>(sizeof(spaced)));
		ASSERT_TRUE(reader.SetValue("targetname", "renamed"));
		EXPECT_STREQ(spaced, "\"targetname\" \"renamed\" \"OnX\" \"t,Use\" }");
		char key[MAPKEY_MAXLENGTH];
		char value[MAPKEY_MAXLENGTH];
		// SetValue must leave the reader behind the value it wrote. A position kept from before
		// the write would point into the middle of the longer value.
		ASSERT_TRUE(reader.GetNextKey(key, value));
		EXPECT_STREQ(key, "OnX");
		EXPECT_STREQ(value, "t,Use");
	}
	std::string before(block);
	qv::LogCapture log;
	// The length is taken again because the first reader made the block longer. The limit covers
	// just the text and its terminator, so a longer value has no room.
	CEntityMapData tight(block, static_cast<int>(strlen(block) + 1));
	EXPECT_FALSE(tight.SetValue("OnX", "a_much_longer_value_than_fits_here"));
	// A refused value must be turned down before anything is moved, or the block would be left
	// half rewritten.
	EXPECT_EQ(std::string(block), before);
	EXPECT_TRUE(log.Contains("no room"));
}

TEST_F(MapLevelTest, MalformedMapTextsEndAsTheirRulesSay)
{
	ASSERT_TRUE(StartLevel("office1"));
	std::string manyKeys = "{ \"classname\" \"io_probe\" ";
	for (int i = 0; i < 1000; ++i)
		manyKeys += "\"key" + std::to_string(i) + "\" \"" + std::to_string(i) + "\" ";
	manyKeys += "}";
	std::string longToken = "{ \"classname\" \"io_probe\" \"targetname\" \"" + std::string(5000, 'n') + "\" }";
	// This case stands last in the table because the fatal report leaves the entities already made
	// in the list, and no slots for a case after it.
	std::string tenThousand;
	for (int i = 0; i < 10000; ++i)
		tenThousand += "{ \"classname\" \"io_probe\" }\n";

	struct
	{
		const char* label;
		std::string text;
		const char* fatal;   // the fatal report, or null
		const char* message; // a warning that must appear, or null
	} cases[] = {
		{"unterminated quote", "{ \"classname\" \"io_probe\" \"targetname\" \"open", nullptr,
		 "CEntityMapData::GetNextKey: EOF without closing brace"},
		{"missing closing brace", "{ \"classname\" \"io_probe\" ", nullptr,
		 "CEntityMapData::GetNextKey: EOF without closing brace"},
		{"missing opening brace", "\"classname\" \"io_probe\" }",
		 "MapEntity_ParseAllEntities: found classname when expecting {", nullptr},
		{"brace without data", "{ \"classname\" \"io_probe\" \"key\" }", nullptr,
		 "CEntityMapData::GetNextKey: closing brace without data"},
		{"block without classname", "{ \"targetname\" \"x\" }", "classname missing from entity!", nullptr},
		{"5,000-character token", longToken, nullptr, nullptr},
		{"1,000 keys", manyKeys, nullptr, nullptr},
		{"10,000 entities", tenThousand, "CBaseEntityList::AddNonNetworkableEntity: no free slots!", nullptr},
	};
	for (const auto& c : cases)
	{
		qv::LogCapture log;
		std::string fatal;
		try
		{
			// No filter is passed and nothing is activated. Entities from earlier blocks stay in
			// the list when a later block ends the parse with a fatal report.
			MapEntity_ParseAllEntities(c.text.c_str());
		}
		catch (const qv::FatalError& error)
		{
			fatal = error.what();
		}
		if (c.fatal)
		{
			EXPECT_NE(fatal.find(c.fatal), std::string::npos) << c.label << ": " << fatal;
		}
		else
		{
			EXPECT_EQ(fatal, "") << c.label;
		}
		if (c.message)
		{
			EXPECT_TRUE(log.Contains(c.message)) << c.label << ": " << log.Text();
		}
		// Entities a case marked for deletion go now, so they do not take up slots during the next
		// one.
		gEntList.CleanupDeleteList();
	}
	// The over-long name was cut to the key buffer.
	bool foundLong = false;
	for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
		foundLong |= strlen(STRING(e->GetEntityName())) == static_cast<size_t>(MAPKEY_MAXLENGTH - 1);
	EXPECT_TRUE(foundLong);
}

// A template's text comes back from a saved game as it was saved: one without a class (a damaged
// save) is skipped with the message, where the map's own blocks are refused when parsed.
TEST_F(MapLevelTest, ATemplateTextWithoutAClassIsSkippedWhenPrecached)
{
	qv::LogCapture log;
	EXPECT_NO_THROW(MapEntity_PrecacheEntity("{ \"targetname\" \"x\" }"));
	EXPECT_TRUE(log.Contains("classname missing from entity!"));
	EXPECT_NO_THROW(MapEntity_PrecacheEntity("{ \"classname\" \"io_probe\" }"));
}

// Entities without an edict have only the slots above the edicts: when they run
// out the entity list's fatal error ends the load, and no entity is left half made.
TEST_F(MapLevelTest, ServerOnlyEntitiesPastTheirSlotsEndTheLoadWithTheEntityListsError)
{
	ASSERT_TRUE(StartLevel("office1"));
	const int before = gEntList.NumberOfEntities();
	std::string templates;
	// Ten blocks more than there are slots above the edicts, so the list must run out. Point
	// templates are only collected while the text is read and spawn afterwards, so the error comes
	// before any of them has spawned.
	for (int i = 0; i < NUM_ENT_ENTRIES - MAX_EDICTS + 10; ++i)
		templates += "{ \"classname\" \"point_template\" }\n";
	qv::LogCapture log;
	std::string fatal;
	try
	{
		MapEntity_ParseAllEntities(templates.c_str());
	}
	catch (const qv::FatalError& error)
	{
		fatal = error.what();
	}
	EXPECT_EQ(fatal, "CBaseEntityList::AddNonNetworkableEntity: no free slots!");
	// Every slot above the edicts is taken, by whole entities only.
	int serverOnly = 0;
	for (CBaseEntity* e = gEntList.FirstEnt(); e; e = gEntList.NextEnt(e))
		serverOnly += e->entindex() < 0 || e->GetRefHandle().GetEntryIndex() > MAX_EDICTS;
	// The usable slots run from MAX_EDICTS + 1 to NUM_ENT_ENTRIES - 1, which makes one fewer than
	// the plain difference: the slot at MAX_EDICTS itself is not given out.
	EXPECT_EQ(serverOnly, NUM_ENT_ENTRIES - MAX_EDICTS - 1);
	EXPECT_GT(gEntList.NumberOfEntities(), before);
}

// "ent_pause" belongs to the developer, not to a level: it holds the next
// level's outputs too, until it is toggled off.
TEST_F(MapLevelTest, EntPauseOutlivesTheLevel)
{
	ASSERT_TRUE(StartLevel("office1"));
	HostCommand("ent_pause");
	ASSERT_TRUE(IoPaused());
	HostCommand("ent_step 3");
	ASSERT_TRUE(StartLevel("tests/templates")) << TestHost().LastError();
	EXPECT_TRUE(IoPaused());
	// The unspent steps survive the level change along with the pause.
	EXPECT_EQ(IoStepsLeft(), 3);
	HostCommand("ent_pause");
	ASSERT_FALSE(IoPaused());
	CBaseEntity* maker = Named("maker");
	ASSERT_NE(maker, nullptr);
	// The entity is deleted during the tick, so a plain pointer would dangle; the handle reads as
	// null once its entity is gone.
	EHANDLE handle = maker;
	g_EventQueue.AddEventForEntity(maker, "Kill", 0.0f, nullptr, nullptr);
	TestHost().RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
}

TEST_F(MapLevelTest, GlobalNamesDecideWhetherASpawnLives)
{
	ASSERT_TRUE(StartLevel("office1"));
	// The table of global names is not tied to one entity's life, so it is emptied before the test
	// and again at its end to keep other tests' entries out.
	ResetGlobalState();
	CIoProbe* first = CreateProbe("first");
	first->KeyValue("globalname", "lift");
	EXPECT_EQ(DispatchSpawn(first), 0);
	int index = GlobalEntity_GetIndex("lift");
	ASSERT_GE(index, 0);
	EXPECT_EQ(GlobalEntity_GetState(index), GLOBAL_ON);
	EXPECT_STREQ(GlobalEntity_GetMap(index), "office1");

	// The name is recorded as living on another map, so the entity here still spawns with result 0
	// but goes dormant instead of acting as a second copy.
	GlobalEntity_Add("elsewhere", "office2", GLOBAL_ON);
	CIoProbe* away = CreateProbe("away");
	away->KeyValue("globalname", "elsewhere");
	EXPECT_EQ(DispatchSpawn(away), 0);
	EXPECT_TRUE(away->IsDormant());

	GlobalEntity_SetState(first->m_iGlobalname, GLOBAL_DEAD);
	CIoProbe* second = CreateProbe("second");
	second->KeyValue("globalname", "lift");
	// A dead global name makes the spawn return -1 with the entity marked for deletion, not yet
	// deleted. SpawnAllEntities relies on this pair: it empties the delete list and then clears
	// its own entry.
	EXPECT_EQ(DispatchSpawn(second), -1);
	EXPECT_TRUE(second->IsMarkedForDeletion());
	ResetGlobalState();
}

TEST_F(MapLevelTest, PrecacheModelsAndSizes)
{
	ASSERT_TRUE(StartLevel("office1"));
	qv::LogCapture log;
	EXPECT_EQ(CBaseEntity::PrecacheModel(""), -1);
	EXPECT_TRUE(log.Contains("Attempting to precache model, but model name is NULL"));
	EXPECT_FALSE(CBaseEntity::IsPrecacheAllowed()); // the level is set up
	int index = CBaseEntity::PrecacheModel("models/crate.mdl");
	EXPECT_GE(index, 0);
	EXPECT_TRUE(log.Contains("Late precache of models/crate.mdl"));
	// The first call's message must go, or the check after the second call would find it. The
	// second call is silent because the model is already in the table.
	log.Clear();
	CBaseEntity::PrecacheModel("models/crate.mdl");
	EXPECT_FALSE(log.Contains("Late precache"));

	CIoProbe* probe = CreateProbe("probe");
	UTIL_SetModel(probe, "models/crate.mdl");
	EXPECT_EQ(probe->GetModelIndex(), index);
	EXPECT_STREQ(STRING(probe->GetModelName()), "models/crate.mdl");
	EXPECT_THROW(UTIL_SetModel(probe, "models/never_precached.mdl"), qv::FatalError);
	// The first mins value, 1, is above the first maxs value, 0; one inverted axis is enough for
	// the fatal report.
	EXPECT_THROW(UTIL_SetSize(probe, Vector(1, 0, 0), Vector(0, 1, 1)), qv::FatalError);
	UTIL_SetSize(probe, Vector(-1, -1, -1), Vector(1, 1, 1));
	EXPECT_EQ(probe->CollisionProp()->OBBMaxs(), Vector(1, 1, 1));
	UTIL_SetOrigin(probe, Vector(5, 6, 7));
	EXPECT_EQ(probe->GetLocalOrigin(), Vector(5, 6, 7));

	EntityEvents().clear();
	UTIL_PrecacheOther("test_entity");
	UTIL_PrecacheOther("test_entity");
	UTIL_PrecacheOther("TEST_ENTITY");
	int created = 0;
	for (const std::string& e : EntityEvents())
		created += e.find(":destroyed") != std::string::npos;
	// Three calls make two entities: the repeated "test_entity" is skipped, but the upper-case
	// spelling counts as a new name.
	EXPECT_EQ(created, 2); // once per spelling, each deleted at once
	UTIL_PrecacheOther("no_such_class");
	EXPECT_TRUE(log.Contains("NULL Ent in UTIL_PrecacheOther"));
}

TEST(MapProgram, QvhostRunsTheDemoMap)
{
	std::string qvhost = qv::BinaryDir() + "/bin/qvhost --game " + qv::SourceDir() + "/game";
	std::string out = qv::BinaryDir() + "/logic_demo.out";
	// Both output streams go into one file, so the text searched below holds the messages
	// whichever stream they were written to.
	int status = std::system(
		(qvhost + " --map logic_demo --ticks 120 +developer 2 +cmd ent_fire start FireUser1 > " + out + " 2>&1").c_str());
	// A process ended by a signal has no exit code, so this is checked before the code is read.
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 0);
	FILE* file = fopen(out.c_str(), "rb");
	ASSERT_NE(file, nullptr);
	std::string text;
	char buffer[4096];
	for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;)
		text.append(buffer, n);
	fclose(file);
	// The file is removed before the text checks, so a failed check leaves nothing behind; the
	// whole text is printed with the failure instead.
	remove(out.c_str());
	// The chain ran to its end: the run-time connection killed the door.
	EXPECT_NE(text.find("input relay: relay.AddOutput(OnUser3 door:Kill::0:1)"), std::string::npos) << text;
	EXPECT_NE(text.find("input relay: door.Kill()"), std::string::npos) << text;
}

TEST_F(MapLevelTest, PointTemplateCapturesAndSpawnsRenamedCopies)
{
	ASSERT_TRUE(StartLevel("tests/templates")) << TestHost().LastError();
	EXPECT_EQ(Named("button"), nullptr); // captured, not spawned
	EXPECT_EQ(TemplateStore_Count(), 2);
	CBaseEntity* maker = Named("maker");
	ASSERT_NE(maker, nullptr);
	g_EventQueue.AddEventForEntity(maker, "ForceSpawn", 0.0f, nullptr, nullptr);
	TestHost().RunTicks(1);
	// Read after the tick that spawned the copies, since spawning moves the number on. With
	// instance 1 the lamp would be "lamp&0001".
	int instance = TemplateStore_CurrentInstance();
	// The lamp is named by the button's output, so its copies carry the instance marker.
	char lampName[32];
	snprintf(lampName, sizeof(lampName), "lamp&%04d", instance);
	CIoProbe* button = static_cast<CIoProbe*>(Named("button"));
	ASSERT_NE(button, nullptr);
	ASSERT_EQ(button->m_OnEvent.CountActions(), 1);
	// The copy's output must name the renamed lamp, or it would look for a plain "lamp". The
	// button itself was found above under its plain name.
	EXPECT_STREQ(STRING(button->m_OnEvent.GetActionList()->m_iTarget), lampName);
	EXPECT_NE(Named(lampName), nullptr);
	EXPECT_EQ(button->GetAbsOrigin(), Vector(10, 0, 0));
}

// Two members under one name both take the instance's marker, and a loaded game's
// template still knows its group.
TEST_F(MapLevelTest, TemplateTwinsAreBothRenamedAndTheGroupOutlivesASave)
{
	ASSERT_TRUE(StartLevel("tests/template_twins")) << TestHost().LastError();
	auto copies = [](const char* base) {
		char name[32];
		snprintf(name, sizeof(name), "%s&%04d", base, TemplateStore_CurrentInstance());
		int count = 0;
		// Each search goes on from the last hit, so entities sharing the name are counted one by
		// one. The instance is read anew at each call, so after a second spawn only the newest
		// copies count.
		for (CBaseEntity* e = gEntList.FindEntityByName(nullptr, name); e; e = gEntList.FindEntityByName(e, name))
			++count;
		return count;
	};
	g_EventQueue.AddEventForEntity(Named("maker"), "ForceSpawn", 0.0f, nullptr, nullptr);
	TestHost().RunTicks(1);
	EXPECT_EQ(copies("b"), 2) << "both members named b carry the marker a's output names";
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().SaveGame("template_twins")) << TestHost().LastError();
		ASSERT_TRUE(TestHost().LoadGame("template_twins")) << TestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	// Taken after the load, so the check below measures one spawn from whatever number the loaded
	// game holds.
	const int before = TemplateStore_CurrentInstance();
	qv::LogCapture log;
	g_EventQueue.AddEventForEntity(Named("maker"), "ForceSpawn", 0.0f, nullptr, nullptr);
	TestHost().RunTicks(1);
	EXPECT_FALSE(log.Contains("has no templates"));
	EXPECT_EQ(TemplateStore_CurrentInstance(), before + 1);
	EXPECT_EQ(copies("b"), 2);
}

// A key that comes back after another key is rewritten in its own place: the
// second "OnUser1" is the second one, not the first one again.
TEST_F(MapLevelTest, TemplateFixupRewritesEachRepeatOfAKeyInItsOwnPlace)
{
	ASSERT_TRUE(StartLevel("tests/template_repeats")) << TestHost().LastError();
	g_EventQueue.AddEventForEntity(Named("maker"), "ForceSpawn", 0.0f, nullptr, nullptr);
	TestHost().RunTicks(1);
	char copyOfB[32];
	snprintf(copyOfB, sizeof(copyOfB), "b&%04d", TemplateStore_CurrentInstance());
	ASSERT_NE(Named(copyOfB), nullptr);
	CBaseEntity* a = Named("a");
	ASSERT_NE(a, nullptr);

	std::vector<std::string> actions;
	for (const CEventAction* action = a->m_OnUser1.GetActionList(); action; action = action->m_pNext)
		actions.push_back(std::string(STRING(action->m_iTarget)) + "." + STRING(action->m_iTargetInput));
	// The order of the action list is not under test, so the names are sorted before they are
	// compared.
	std::sort(actions.begin(), actions.end());
	// Both actions must carry the marker. Had the second rewrite gone to the first "OnUser1"
	// again, its own text would have kept the bare name.
	EXPECT_EQ(actions, (std::vector<std::string>{std::string(copyOfB) + ".Kill", std::string(copyOfB) + ".Use"}));
	ASSERT_EQ(a->m_OnUser2.CountActions(), 1);
	// This target is not renamed: it keeps its name without a marker.
	EXPECT_STREQ(STRING(a->m_OnUser2.GetActionList()->m_iTarget), "elsewhere");
}
} // namespace
