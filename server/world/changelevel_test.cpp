// Level changes under the host: the names a trigger keeps, the adjacent-map
// list with its landmarks, which entities travel, and the change itself.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/server_game_library.h"
#include "platform/engine/saverestoredata.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entitylist.h"
#include "server/entity/entitysaverestore.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/world/logic_test_util.h"
#include "server/world/trigger_changelevel.h"
#include "server/world/triggers.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/world/host_trace.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "shared/physics/physics_setup.h"

namespace
{
// Drives level changes through the test host, from the helper functions up to complete changes
// between maps. Some tests call AddTransitionToList or InTransitionVolume directly on entities
// they make; others start a map with StartMap, let its trigger fire and then read the current map
// name, the save data or the captured log. Entities found before a change belong to the old level
// and must be looked up again afterwards. Tests that build or keep save data free it through the
// host when done.
class ChangeLevelTest : public LogicTest
{
protected:
	void StartMap(const char* map)
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel(map)) << TestHost().LastError();
	}
};
} // namespace

TEST_F(ChangeLevelTest, NamesOf32OrMoreCharactersAreCutTo31WithAMessage)
{
	// The shortest name that is too long: 31 characters and the terminator fill the 32 bytes a
	// list entry has for a map name.
	const std::string longMap(32, 'm');
	qv::LogCapture log;
	CBaseEntity* trigger = Make("trigger_changelevel", "exit", {{"map", longMap.c_str()}, {"landmark", "gate"}});
	ASSERT_NE(trigger, nullptr);
	EXPECT_TRUE(log.Contains("Map name '" + longMap + "' too long (32 chars)"));
	levellist_t list[2] = {};
	CBaseEntity* landmark = Make("info_landmark", "gate");
	// The cut name has to fit the entry whole, without losing another character.
	ASSERT_TRUE(AddTransitionToList(list, 0, longMap.substr(0, 31).c_str(), "gate", landmark));
	EXPECT_EQ(std::string(list[0].mapName), longMap.substr(0, 31));
}

TEST_F(ChangeLevelTest, TheListNeverHoldsTheCurrentMapOrTheSameMapThroughTheSameLandmarkTwice)
{
	CBaseEntity* gate = Make("info_landmark", "gate");
	CBaseEntity* door = Make("info_landmark", "door");
	levellist_t list[4] = {};
	int count = 0;
	struct Row
	{
		const char* map;
		CBaseEntity* landmark;
		bool added;
	};
	// The current map is refused, "NEXT" counts as "next" because case is ignored, and an empty
	// name is refused. The same map through another landmark is an entry of its own, so three rows
	// remain.
	const Row rows[] = {{g_engineGlobals->mapname, gate, false}, {"next", gate, true}, {"NEXT", gate, false},
						{"next", door, true},			   {"other", gate, true}, {"", gate, false}};
	for (const Row& row : rows)
	{
		bool added = AddTransitionToList(list, count, row.map, STRING(row.landmark->GetEntityName()), row.landmark);
		EXPECT_EQ(added, row.added) << row.map;
		// The count moves on only after an accepted row, so the next candidate is written to the
		// slot a refused one left free.
		count += added ? 1 : 0;
	}
	EXPECT_EQ(count, 3);
	// Entry 1 is "next" through the door, the second row to be accepted.
	EXPECT_EQ(list[1].vecLandmarkOrigin, door->GetAbsOrigin());
}

TEST_F(ChangeLevelTest, TheAdjacentMapListMarksWhoTravelsThroughEachLandmark)
{
	StartMap("transition_a");
	// The order matters: the save data must exist and PreSave must have filled its entity table
	// before the list is built, as the travel flags are written into that table.
	CSaveRestoreData* data = TestHost().Server()->SaveInit(0);
	ASSERT_NE(data, nullptr);
	TestHost().Server()->PreSave(data);
	TestHost().Server()->BuildAdjacentMapList();
	ASSERT_EQ(data->levelCount, 1);
	EXPECT_STREQ(data->levelList[0].mapName, "transition_b");
	EXPECT_STREQ(data->levelList[0].landmarkName, "gate");
	EXPECT_EQ(data->levelList[0].vecLandmarkOrigin, Vector(100, 0, 0));
	// The entry keeps the landmark's edict as a whole pointer.
	EXPECT_EQ(sizeof(levellist_t), 32u + 32u + sizeof(EdictSlot*) + 3 * sizeof(float) + 4u);

	CBaseEntity* crate = gEntList.FindEntityByName(nullptr, "crate");
	CBaseEntity* far = gEntList.FindEntityByName(nullptr, "far");
	int crateFlags = 0, farFlags = 0;
	// Rows are matched by entity handle, since the test does not know at which index an entity was
	// stored.
	for (int i = 0; i < data->tableCount; ++i)
	{
		if (data->table[i].hEnt.Get() == crate)
			crateFlags = data->table[i].flags;
		if (data->table[i].hEnt.Get() == far)
			farFlags = data->table[i].flags;
	}
	// The list has a single entry, so bit 0 stands for travelling to transition_b.
	EXPECT_EQ(crateFlags & 0x1, 0x1);
	EXPECT_EQ(farFlags & 0x1, 0);
	// The result has three values: 2 for inside a volume of that name, 0 for outside, and 1 when
	// no volume bears the name.
	EXPECT_EQ(InTransitionVolume(crate, "gate"), 2);
	EXPECT_EQ(InTransitionVolume(far, "gate"), 0);
	EXPECT_EQ(InTransitionVolume(far, "nowhere"), 1);
	TestHost().FreeSaveData();
}

TEST_F(ChangeLevelTest, TheHostChangesLevelAndTheCrateKeepsItsPlaceAtTheLandmark)
{
	StartMap("transition_a");
	{
		qv::LogCapture log;
		// Long enough for the map's own trigger to fire and the new level to load; nothing here
		// fires it by hand.
		RunTicks(120);
		EXPECT_TRUE(log.Contains("1 entity came along from transition_a")) << log.Text();
	}
	EXPECT_STREQ(g_engineGlobals->mapname, "transition_b");
	// A joining client ends the restore of a level reached by a change; the test host has none.
	CServerGameDLL::EndRestoreEntities();
	CBaseEntity* crate = gEntList.FindEntityByName(nullptr, "crate");
	ASSERT_NE(crate, nullptr);
	// The crate keeps its offset from the landmark, not its coordinates: what it was away from
	// (100, 0, 0) in the old map is added to the landmark's place in the new one.
	EXPECT_EQ(crate->GetAbsOrigin(), Vector(1120, 10, -10));
	// It stood outside the transition volume and stays behind.
	EXPECT_EQ(gEntList.FindEntityByName(nullptr, "far"), nullptr);
}

TEST_F(ChangeLevelTest, OnlyAChangeThroughALandmarkCarriesTheLevelOverAndSavesOnArrival)
{
	// transition_a's trigger changes level through its landmark a second and a half in; the
	// multiplayer rules' next map names none, and starts as a new game.
	struct Row
	{
		const char* from;
		bool landmark;
	};
	for (const Row& row : {Row{"transition_a", true}, Row{"office1", false}})
	{
		// Each round needs a fresh start, because the one before it ended in transition_b.
		StartMap(row.from);
		if (!row.landmark)
			engine->ChangeLevel("transition_b", nullptr);
		qv::LogCapture log;
		// Stops at the tick the map changes, with 200 ticks as the limit so that a change that
		// never comes fails the test instead of hanging it.
		for (int i = 0; i < 200 && strcmp(g_engineGlobals->mapname, "transition_b") != 0; ++i)
			RunTicks(1);
		EXPECT_STREQ(g_engineGlobals->mapname, "transition_b") << row.from;
		// A joining client ends the restore of a level reached by a change; the test host has none.
		CServerGameDLL::EndRestoreEntities();
		// Gives the autosave on arrival time to be written and logged.
		RunTicks(100);
		EXPECT_EQ(log.Contains("came along from"), row.landmark) << row.from;
		EXPECT_EQ(log.Contains("qvhost: saved autosave"), row.landmark) << row.from << ": " << log.Text();
	}
}

TEST_F(ChangeLevelTest, AMapNameThatNamesNoMapFileLeavesTheLevelRunning)
{
	Make("info_landmark", "gate");
	// The first name is refused for its characters, before any file is looked for; the second is
	// well formed but has no map file. Each must log its own message.
	const std::pair<const char*, const char*> rows[] = {{"../secret;quit", "is not a map name"},
														{"nosuchmap", "there is no map nosuchmap"}};
	for (const auto& row : rows)
	{
		CBaseEntity* trigger =
			Make("trigger_changelevel", "exit", {{"map", row.first}, {"landmark", "gate"}, {"spawnflags", "2"}});
		qv::LogCapture log;
		// Copied into a string, since a level change could replace the text behind the pointer.
		const std::string before = g_engineGlobals->mapname;
		Fire(trigger, "ChangeLevel");
		RunTicks(2);
		EXPECT_EQ(std::string(g_engineGlobals->mapname), before);
		EXPECT_TRUE(log.Contains(row.second)) << log.Text();
		UTIL_Remove(trigger);
	}
}

namespace
{
// Two boxes of physics apart, held by one entity whose bounds span both.
class CTwoPieceThing : public CBaseEntity
{
public:
	QV_CLASS(CTwoPieceThing, CBaseEntity);
	// Skips empty slots and respects the caller's limit. With no pieces set it returns 0, which
	// sends the volume test on to the model's collision.
	int VPhysicsGetObjectList(IPhysicsObject** list, int listMax) override
	{
		int count = 0;
		for (IPhysicsObject* piece : pieces)
			if (piece && count < listMax)
				list[count++] = piece;
		return count;
	}
	IPhysicsObject* pieces[2] = {};
};
QV_ENTITY_FACTORY(test_two_piece_thing, CTwoPieceThing);
} // namespace

TEST_F(ChangeLevelTest, AnEntityIsInAVolumeOnlyWhenOneOfItsPiecesIs)
{
	// The volume is a box from (-10, -10, 0) to (10, 10, 20).
	TestHost().EngineTrace().LoadWorld("maps/transition_pieces.world", "*7 -10 -10 0  10 10 20  0\n");
	CBaseEntity* volume = Make("trigger_transition", "hall", {{"model", "*7"}});
	ASSERT_NE(volume, nullptr);
	auto* thing = static_cast<CTwoPieceThing*>(CreateEntityByName("test_two_piece_thing"));
	ASSERT_NE(thing, nullptr);
	DispatchSpawn(thing);
	thing->SetSolid(SHAPE_BBOX);
	// These bounds run straight through the volume, so a test of the bounds alone would wrongly
	// find the entity inside.
	thing->SetCollisionBounds(Vector(-100, -8, 0), Vector(100, 8, 16));
	UTIL_SetOrigin(thing, Vector(0, 0, 0));
	// The pieces cover x from -88 to -72 and from 72 to 88, both clear of the volume's -10 to 10.
	thing->pieces[0] = PhysModelCreateBox(thing, Vector(-8, -8, 0), Vector(8, 8, 16), Vector(-80, 0, 0), false);
	thing->pieces[1] = PhysModelCreateBox(thing, Vector(-8, -8, 0), Vector(8, 8, 16), Vector(80, 0, 0), false);
	EXPECT_EQ(InTransitionVolume(thing, "hall"), 0) << "the volume lies between the pieces";
	// Now this piece covers x from -3 to 13 and overlaps the volume; one piece is enough.
	thing->pieces[1]->SetPosition(Vector(5, 0, 0), QAngle(0, 0, 0), true);
	EXPECT_EQ(InTransitionVolume(thing, "hall"), 2);

	// Without pieces, the collision of the entity's model where it stands counts; without
	// a model there is no shape, and nothing is inside, wherever the entity stands.
	CBaseEntity* bare = CBaseEntity::Create("test_two_piece_thing", Vector(0, 0, 0), vec3_angle);
	bare->SetSolid(SHAPE_BBOX);
	bare->SetCollisionBounds(Vector(-4, -4, 0), Vector(4, 4, 8));
	UTIL_SetOrigin(bare, Vector(0, 0, 0));
	EXPECT_EQ(InTransitionVolume(bare, "hall"), 0);
	CBaseEntity* crate = CBaseEntity::Create("test_two_piece_thing", Vector(0, 0, 0), vec3_angle);
	CBaseEntity::PrecacheModel("models/props/crate.mdl");
	crate->SetModel("models/props/crate.mdl");
	crate->SetSolid(SHAPE_BBOX);
	UTIL_SetOrigin(crate, Vector(0, 0, 0));
	EXPECT_EQ(InTransitionVolume(crate, "hall"), 2);
	// Its box reaches into the volume, its model's collision does not.
	crate->SetCollisionBounds(Vector(-40, -40, 0), Vector(40, 40, 32));
	// The box now covers x from -5 to 75 and so still reaches the volume, which ends at 10.
	UTIL_SetOrigin(crate, Vector(35, 0, 0));
	EXPECT_EQ(InTransitionVolume(crate, "hall"), 0);
	UTIL_SetOrigin(crate, Vector(0, 0, 500));
	EXPECT_EQ(InTransitionVolume(crate, "hall"), 0);
	// The test made the pieces and destroys them itself. The entity lives on, so its pointers are
	// cleared to keep its list from handing out destroyed objects.
	for (IPhysicsObject* piece : thing->pieces)
		PhysDestroyObject(piece);
	thing->pieces[0] = thing->pieces[1] = nullptr;
}

// With g_debug_transitions 2 a change is only rehearsed: the list is built as a save
// would build it, each entity's verdict is printed, and the level stays.
TEST_F(ChangeLevelTest, ADebuggedChangeRehearsesTheTransitionAndStays)
{
	StartMap("transition_a");
	// Drops the data left from starting the level, so what is checked at the end comes from the
	// rehearsal.
	TestHost().FreeSaveData();
	ConVar* debug = cvar->FindVar("g_debug_transitions");
	ASSERT_NE(debug, nullptr);
	debug->SetValueInt(2);
	qv::LogCapture log;
	Fire(gEntList.FindEntityByName(nullptr, "exit"), "ChangeLevel");
	RunTicks(2);
	// Reset before the checks: the variable outlives this test, and a failed assertion would
	// return early and leave it set for later ones.
	debug->SetValueInt(0);
	EXPECT_STREQ(g_engineGlobals->mapname, "transition_a");
	EXPECT_TRUE(log.Contains("CHANGE LEVEL: transition_b gate\n")) << log.Text();
	EXPECT_TRUE(log.Contains("Trying prop_physics (crate): ADDED.\n")) << log.Text();
	EXPECT_TRUE(log.Contains("Trying prop_physics (far): IGNORED, outside transition volume.\n")) << log.Text();
	ASSERT_NE(g_engineGlobals->pSaveData, nullptr);
	EXPECT_EQ(g_engineGlobals->pSaveData->levelCount, 1);
	TestHost().FreeSaveData();
}
