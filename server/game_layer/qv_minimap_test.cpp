// The minimap's volume and marker under the host: one event per contact, and
// what the client holds of both without any event.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "server/game_layer/gamelayer_test_util.h"

namespace
{
// Two opposite corners, each given in map and in world coordinates. Zoom is the one key here that
// the expected event lacks; the last test reads it from the client instead.
const KeyList kOfficeFloor = {{"imagePath", "minimap/floor1"}, {"mapA_x", "10"},    {"mapA_y", "20"},
							  {"mapB_x", "300"},               {"mapB_y", "-40"},   {"worldA_x", "-512"},
							  {"worldA_y", "512"},             {"worldB_x", "512"}, {"worldB_y", "-512"},
							  {"zoom", "1.5"}};
// Compared as one whole line, so field order and spelling count: the key is "imagePath" but the
// event's field is "imagepath".
const char* kFloorEvent = "minimap_trigger imagepath=minimap/floor1 mapA_x=10 mapA_y=20 mapB_x=300 mapB_y=-40 "
						  "worldA_x=-512 worldA_y=512 worldB_x=512 worldB_y=-512";

using MinimapTest = GameLayerTest;
} // namespace

TEST_F(MinimapTest, OneEventPerContactAndAnyEndOfContactRearms)
{
	CBaseEntity* volume = Make("qv_minimap_info", "floor1", kOfficeFloor);
	ASSERT_NE(volume, nullptr);
	CBaseEntity* walker = CreateTestEntity("walker");
	CBaseEntity* visitor = CreateTestEntity("visitor");

	// Every entity counts, and touches keep coming while it stands inside.
	struct Step
	{
		CBaseEntity* who;
		bool ends;
		bool fires;
	} steps[] = {
		{walker, false, true},  {walker, false, false}, {walker, false, false}, // walks in and stands
		{visitor, false, false},                                                // a second toucher
		{visitor, true, false},                                                 // leaves: re-armed
		{walker, false, true},                                                  // the next touch fires
		{walker, true, false},  {walker, false, true},                          // out and in again
	};
	// Order matters, as each step starts from the arming the last one left. The visitor's EndTouch
	// at the fifth step re-arms the volume while the walker still stands inside, so the walker's
	// next touch fires.
	for (size_t i = 0; i < sizeof(steps) / sizeof(steps[0]); ++i)
	{
		SCOPED_TRACE(i);
		if (steps[i].ends)
			volume->EndTouch(steps[i].who);
		else
			volume->Touch(steps[i].who);
		// Fired() hands over the events since its last call: the second step expects none although
		// the first has just fired.
		EXPECT_EQ(Fired(), steps[i].fires ? Lines{kFloorEvent} : Lines{});
	}
}

TEST_F(MinimapTest, WithoutTheEventDeclaredTheVolumeStaysQuiet)
{
	CBaseEntity* volume = Make("qv_minimap_info", "floor1", kOfficeFloor);
	// Declares an event other than minimap_trigger, after the volume has been made, so the touch
	// itself meets the missing declaration.
	DeclareOnly("\"ModEvents\" { \"QV_BoolEvent\" { \"eventName\" \"string\" } }");
	qv::LogCapture log;
	volume->Touch(CreateTestEntity("walker"));
	// An EXPECT does not leave the test, so the declarations are restored even when this fails.
	EXPECT_EQ(log.Warnings(), "") << "the volume gives no warning of its own";
	RestoreDeclarations();
	EXPECT_EQ(Fired(), Lines{});
}

TEST_F(MinimapTest, TheClientHoldsTheVolumeAndTheMarkerWithoutAnyEvent)
{
	CBaseEntity* volume = Make("qv_minimap_info", "floor1", kOfficeFloor);
	CBaseEntity* marker = Make("qv_minimap_marker", "copier", {{"text", "Copier room"}, {"origin", "64 -32 8"}});
	ASSERT_TRUE(volume && marker);
	ASSERT_NE(ConnectPlayer(), nullptr);
	RunTicks(2);
	CHostClients& clients = TestHost().Clients();
	struct Row
	{
		CBaseEntity* entity;
		const char* path;
		const char* value;
	} rows[] = {
		{volume, "m_ImagePath", "\"minimap/floor1\""}, {volume, "m_MapB_y", "-40"}, {volume, "m_WorldA_x", "-512"},
		{volume, "m_Zoom", "1.5"},                     {marker, "m_text", "\"Copier room\""},
		{marker, "m_vecOrigin", "64 -32 8"},
	};
	// The client's strings come back in quotes, numbers and vectors bare, which is why the
	// expected values mix both forms.
	for (const Row& row : rows)
		EXPECT_EQ(clients.Value(1, row.entity->entindex(), row.path), row.value) << row.path;
	EXPECT_EQ(Fired(), Lines{});
}
