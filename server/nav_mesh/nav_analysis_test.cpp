// Places and the commands, editing operations on small meshes, hiding spots,
// blocking, approach records and ladders.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/game_events.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ifilesystem.h"
#include "platform/host/host_console.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/nav_mesh/nav_test_util.h"
#include "server/player/player.h"
#include "shared/physics/contents.h"

namespace
{
class NavEditTest : public ::testing::Test
{
protected:
	void SetUp() override { StartNavTestLevel("tests/nav_tables"); }
	void TearDown() override
	{
		SetCommandClientIndex(-1);
		Mesh().LoadPlaceNames();
		EndNavTestLevel();
	}
	CNavMesh& Mesh() { return *NavMeshInstance; }
	// Replaces the place table with these lines.
	void Places(const std::string& lines) { Mesh().SetPlaceNamesFromText(lines.data(), lines.size()); }
	std::string Run(const char* line)
	{
		qv::LogCapture log;
		HostConsole().ExecuteLine(line);
		return log.Text();
	}
};

TEST_F(NavEditTest, PlacePrefixLookupsPreferAnExactNameAndRefuseAmbiguity)
{
	Places("Alley\nAlleyway\nBridge");
	struct Case
	{
		const char* command;
		const char* output;
		uint32_t place;
	};
	const Case cases[] = {
		{"nav_use_place al", "Ambiguous\n", 0},
		{"nav_use_place alley", "Current place set to 'Alley'\n", 1},
		{"nav_use_place bri", "Current place set to 'Bridge'\n", 3},
		{"nav_use_place x", "Ambiguous\n", 3},
	};
	for (const Case& c : cases)
	{
		EXPECT_EQ(Run(c.command), c.output) << c.command;
		EXPECT_EQ(Mesh().GetEditPlace(), c.place) << c.command;
	}
	// Sorted, three a line, the current place pointed out.
	EXPECT_EQ(Run("nav_use_place"), "Alley" + std::string(25, ' ') + "Alleyway" + std::string(22, ' ') + "--> Bridge" +
										std::string(20, ' ') + "\n\n");
	std::vector<std::string> completions;
	EXPECT_EQ(Mesh().CompletePlaceName("nav_use_place al", &completions), 2);
	EXPECT_EQ(completions[1], "nav_use_place Alleyway");

	Places("");
	EXPECT_EQ(Run("nav_use_place"), "There are no entries in the Place database.\n");
	EXPECT_EQ(Mesh().FindPlaceByPrefix("a"), 0u);
}

TEST_F(NavEditTest, PlaceCommandsReplaceAndListAndOnlyTheOperatorIsHeard)
{
	Places("Lobby\nBreakroom\nStairwell");
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 10, 10, 0}, {20, 0, 30, 10, 0}, {40, 0, 50, 10, 0}});
	a[0]->m_placeIndex = 2;
	a[1]->m_placeIndex = 1;
	a[2]->m_placeIndex = 2;
	EXPECT_EQ(Run("nav_place_replace break"), "Usage: nav_place_replace <OldPlace> <NewPlace>\n");
	EXPECT_EQ(Run("nav_place_replace break nowhere"), "Ambiguous\n");
	EXPECT_EQ(Run("nav_place_list"), "Map uses 2 place names:\n    Breakroom\n    Lobby\n");
	EXPECT_EQ(Run("nav_place_replace break stair"), "");
	EXPECT_EQ(a[0]->m_placeIndex, 3u);
	EXPECT_EQ(a[2]->m_placeIndex, 3u);
	EXPECT_EQ(a[1]->m_placeIndex, 1u);

	SetCommandClientIndex(1); // player 2 typed it
	EXPECT_EQ(Run("nav_use_place lobby"), "");
	EXPECT_EQ(Run("nav_place_replace lobby stair"), "");
	EXPECT_EQ(a[1]->m_placeIndex, 1u);
	EXPECT_EQ(Mesh().GetEditPlace(), 0u);
}

TEST_F(NavEditTest, ThePlaceTableReadsLinesWithEitherLineEnd)
{
	const std::string text = "Lobby\r\nCopy Room\r\nRoof\n";
	Mesh().SetPlaceNamesFromText(text.data(), text.size());
	ASSERT_EQ(Mesh().PlaceCount(), 3);
	EXPECT_STREQ(Mesh().GetPlaceName(2), "Copy Room");
	EXPECT_STREQ(Mesh().GetPlaceName(3), "Roof");
	EXPECT_EQ(Mesh().GetPlaceName(4), nullptr);
	EXPECT_EQ(Mesh().GetPlaceName(0), nullptr);
	EXPECT_EQ(Mesh().FindPlace("ROOF"), 3u);

	// A line the 128-byte reader cannot take whole goes on as further names.
	const std::string longLine = std::string(130, 'x') + "\nAttic\n";
	Mesh().SetPlaceNamesFromText(longLine.data(), longLine.size());
	ASSERT_EQ(Mesh().PlaceCount(), 3);
	EXPECT_EQ(std::string(Mesh().GetPlaceName(1)), std::string(127, 'x'));
	EXPECT_STREQ(Mesh().GetPlaceName(2), "xxx");
	EXPECT_STREQ(Mesh().GetPlaceName(3), "Attic");
}

TEST_F(NavEditTest, SplitsAreRefusedNearAnEdgeAndKeepTheNeighboursLinks)
{
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}, {0, -100, 100, 0, 0}, {0, 100, 40, 200, 0}});
	CNavArea* area = a[0];
	CNavArea* north = a[1];
	CNavArea* south = a[2];
	area->AddConnection(north, NAV_NORTH); // one way out of the area
	area->AddConnection(south, NAV_SOUTH); // two ways
	south->AddConnection(area, NAV_NORTH);
	EXPECT_FALSE(area->SplitAlongLine(true, 0.5f, nullptr, nullptr));
	EXPECT_FALSE(area->SplitAlongLine(false, 99.5f, nullptr, nullptr));
	EXPECT_EQ(AllNavAreas().size(), 3u);

	CNavArea* west = nullptr;
	CNavArea* east = nullptr;
	ASSERT_TRUE(area->SplitAlongLine(false, 50, &west, &east));
	EXPECT_EQ(AllNavAreas().size(), 4u);
	EXPECT_FLOAT_EQ(west->Hi().x, 50);
	EXPECT_FLOAT_EQ(east->Lo().x, 50);
	EXPECT_TRUE(west->HasConnectionTo(east, NAV_EAST));
	EXPECT_TRUE(east->HasConnectionTo(west, NAV_WEST));
	// The one-way link goes on from each half, and only one way.
	EXPECT_TRUE(west->HasConnectionTo(north, NAV_NORTH));
	EXPECT_TRUE(east->HasConnectionTo(north, NAV_NORTH));
	EXPECT_EQ(north->ConnectionCount(), 0);
	// The two-way neighbour overlaps only the west half along the edge.
	EXPECT_TRUE(west->HasConnectionTo(south, NAV_SOUTH));
	EXPECT_TRUE(south->HasConnectionTo(west, NAV_NORTH));
	EXPECT_FALSE(east->HasConnectionTo(south, NAV_SOUTH));
	EXPECT_EQ(south->NeighbourCount(NAV_NORTH), 1);
	EXPECT_EQ(Mesh().GetAreaAt(Vector(25, 50, 0)), west);
	EXPECT_EQ(Mesh().GetAreaAt(Vector(75, 50, 0)), east);
}

TEST_F(NavEditTest, MergesTakeOverLinksWithoutDuplicatesAndNeedAMatchingEdge)
{
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}, {0, 100, 100, 200, 0}, {100, 100, 200, 200, 0}});
	a[0]->AddConnection(a[1], NAV_SOUTH);
	a[1]->AddConnection(a[0], NAV_NORTH);
	a[2]->AddConnection(a[1], NAV_WEST);
	a[2]->AddConnection(a[0], NAV_WEST);
	ASSERT_TRUE(a[0]->AbsorbNeighbour(a[1]));
	EXPECT_EQ(AllNavAreas().size(), 2u);
	EXPECT_FLOAT_EQ(a[0]->Hi().y, 200);
	EXPECT_EQ(a[2]->NeighbourCount(NAV_WEST), 1);
	EXPECT_EQ(a[2]->NeighbourAt(NAV_WEST, 0), a[0]);
	EXPECT_EQ(a[0]->NeighbourCount(NAV_SOUTH), 0); // no link to itself
	EXPECT_EQ(Mesh().GetAreaAt(Vector(50, 150, 0)), a[0]);

	std::vector<CNavArea*> b = NavTestMesh({{0, 0, 100, 100, 0}, {1.5f, 100, 101.5f, 190, 0}});
	EXPECT_FALSE(b[0]->AbsorbNeighbour(b[1]));
	EXPECT_EQ(AllNavAreas().size(), 2u);
}

TEST_F(NavEditTest, SplicesBridgeAGapAndRefuseOverlaps)
{
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}, {140, 20, 240, 120, 10}, {50, 50, 150, 150, 0}});
	EXPECT_FALSE(a[0]->BridgeTo(a[2]));
	ASSERT_TRUE(a[1]->BridgeTo(a[0]));
	ASSERT_EQ(AllNavAreas().size(), 4u);
	CNavArea* bridge = AllNavAreas().back();
	EXPECT_FLOAT_EQ(bridge->Width(), 40);
	EXPECT_FLOAT_EQ(bridge->Lo().y, 20);
	EXPECT_FLOAT_EQ(bridge->Hi().y, 100);
	EXPECT_FLOAT_EQ(bridge->Lo().z, 0);
	EXPECT_FLOAT_EQ(bridge->Hi().z, 10);
	EXPECT_TRUE(a[1]->HasConnectionTo(bridge, NAV_WEST));
	EXPECT_TRUE(bridge->HasConnectionTo(a[1], NAV_EAST));
	EXPECT_TRUE(a[0]->HasConnectionTo(bridge, NAV_EAST));
	EXPECT_TRUE(bridge->HasConnectionTo(a[0], NAV_WEST));
}

TEST_F(NavEditTest, SniperCellsAreDisconnectedPiecesOfAtMostOneStep)
{
	NavTestMesh({{0, 0, 60, 60, 0}});
	ASSERT_TRUE(ChopIntoCells(AllNavAreas()[0]));
	EXPECT_GT(AllNavAreas().size(), 4u);
	float covered = 0;
	for (const CNavArea* piece : AllNavAreas())
	{
		EXPECT_LE(piece->Width(), 25.0f);
		EXPECT_LE(piece->Depth(), 25.0f);
		EXPECT_EQ(piece->ConnectionCount(), 0);
		covered += piece->Width() * piece->Depth();
	}
	EXPECT_FLOAT_EQ(covered, 3600);
	NavTestMesh({{0, 0, 20, 20, 0}});
	EXPECT_FALSE(ChopIntoCells(AllNavAreas()[0]));
}

TEST_F(NavEditTest, HidingSpotsSitInOpenCornersAwayFromEachOther)
{
	struct Case
	{
		NavTestRect rect;
		uint16_t attributes;
		size_t spots;
	};
	const Case cases[] = {
		{{-800, 100, -700, 200, 0}, 0, 4},
		{{-800, 100, -775, 125, 0}, 0, 1},
		{{-800, 100, -700, 200, 0}, NAV_ATTR_JUMP, 0},
		{{-800, 100, -700, 200, 0}, NAV_ATTR_DONT_HIDE, 0},
	};
	for (const Case& c : cases)
	{
		CNavArea* area = NavTestMesh({c.rect})[0];
		area->m_attributeBits = c.attributes;
		area->PlaceHidingSpots();
		EXPECT_EQ(area->m_spotsInArea.size(), c.spots) << c.rect.x1 - c.rect.x0 << " " << c.attributes;
		EXPECT_EQ(AllHidingSpots().size(), c.spots);
	}
	CNavArea* area = NavTestMesh({{-800, 100, -700, 200, 0}})[0];
	area->PlaceHidingSpots();
	EXPECT_EQ(area->m_spotsInArea[0]->m_spotPos, Vector(-787.5f, 112.5f, 0));
	EXPECT_EQ(area->m_spotsInArea[0]->m_spotFlags, HidingSpot::SPOT_UNCOVERED); // open floor
	// Placing again replaces the spots; none of the old ones is left in the global list.
	area->PlaceHidingSpots();
	EXPECT_EQ(AllHidingSpots().size(), 4u);

	// A two-way neighbour along the whole north edge closes both north corners.
	std::vector<CNavArea*> pair = NavTestMesh({{-800, 100, -700, 200, 0}, {-800, 0, -700, 100, 0}});
	pair[0]->AddConnection(pair[1], NAV_NORTH);
	pair[1]->AddConnection(pair[0], NAV_SOUTH);
	pair[0]->PlaceHidingSpots();
	EXPECT_EQ(pair[0]->m_spotsInArea.size(), 2u);
	// One that stops 10 short of the north-east corner leaves it closed still; 30 short opens it.
	pair = NavTestMesh({{-800, 100, -700, 200, 0}, {-800, 0, -710, 100, 0}, {-800, 300, -700, 400, 0}});
	pair[0]->AddConnection(pair[1], NAV_NORTH);
	pair[1]->AddConnection(pair[0], NAV_SOUTH);
	pair[0]->PlaceHidingSpots();
	EXPECT_EQ(pair[0]->m_spotsInArea.size(), 2u);
	pair[1]->m_bounds[1].x = -730;
	pair[0]->PlaceHidingSpots();
	EXPECT_EQ(pair[0]->m_spotsInArea.size(), 3u);
}

TEST_F(NavEditTest, BlockingIsReportedOnlyWhenItChanges)
{
	struct Listener : IGameEventListener2
	{
		void FireGameEvent(IGameEvent* event) override
		{
			heard.push_back(std::to_string(event->GetInt("area")) + ":" + std::to_string(event->GetInt("blocked")));
		}
		std::vector<std::string> heard;
	} listener;
	TestHost().GameEvents().AddListener(&listener, "nav_blocked", true);
	// Open floor, and the region filled by the 80-unit box.
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}, {610, 610, 690, 690, 0}, {5000, 5000, 5100, 5100, 0}});
	for (int pass = 0; pass < 2; ++pass)
		for (CNavArea* area : a)
			area->RecheckBlocked();
	EXPECT_FALSE(a[0]->m_blocked);
	EXPECT_TRUE(a[1]->m_blocked);
	// Beyond the floor: no floor below, blocked once and never cleared by the floor test.
	a[2]->TestFloorBelow(nullptr);
	a[2]->TestFloorBelow(nullptr);
	a[0]->TestFloorBelow(nullptr);
	TestHost().GameEvents().RemoveListener(&listener);
	EXPECT_EQ(listener.heard,
			  (std::vector<std::string>{std::to_string(a[1]->m_areaId) + ":1", std::to_string(a[2]->m_areaId) + ":1"}));
	EXPECT_TRUE(a[2]->m_blocked);
	EXPECT_FALSE(a[0]->m_blocked);
}

TEST_F(NavEditTest, ApproachRecordsNameTheLastVisibleAreaOnEachRoute)
{
	// The 80-unit box at 600..700 hides the far area east of it from the watcher west of it; the way round
	// runs north of the box, through an area the watcher sees.
	std::vector<CNavArea*> a = NavTestMesh({
		{400, 600, 580, 700, 0}, // 0: the watcher's area
		{400, 500, 920, 600, 0}, // 1: the way round, seen, too shallow to be a far area itself
		{720, 550, 920, 750, 0}, // 2: the far area, 200 x 200, behind the box
	});
	a[0]->AddConnection(a[1], NAV_NORTH);
	a[1]->AddConnection(a[0], NAV_SOUTH);
	a[1]->AddConnection(a[2], NAV_SOUTH);
	a[2]->AddConnection(a[1], NAV_NORTH);
	const Vector eye(490, 650, 64.8f);
	EXPECT_TRUE(a[1]->IsVisibleFrom(eye));
	EXPECT_FALSE(a[2]->IsVisibleFrom(eye));

	a[0]->FindApproachAreas();
	// The far area is the first one out of sight: the record's next is the area before it, and its here the
	// watcher's own area, with nothing before; the second pass finds the same here and adds nothing.
	ASSERT_EQ(a[0]->ApproachRecordCount(), 1);
	const ApproachRecord& record = a[0]->ApproachRecordAt(0);
	EXPECT_EQ(record.area, a[0]);
	EXPECT_EQ(record.fromArea, nullptr);
	EXPECT_EQ(record.toArea, a[1]);
	EXPECT_EQ(record.toHow, NAV_NORTH);

	// From the far area itself nothing large is out of sight; with the quick save nothing is computed at all.
	a[2]->FindApproachAreas();
	EXPECT_EQ(a[2]->ApproachRecordCount(), 0);
	Run("nav_quicksave 1");
	a[0]->FindApproachAreas();
	EXPECT_EQ(a[0]->ApproachRecordCount(), 0);
	Run("nav_quicksave 0");
}

TEST_F(NavEditTest, LaddersFaceAwayFromTheirWallAndLinkTheirEnds)
{
	NavTestMesh({{-600, 320, -100, 600, 0}, {-600, -100, -100, 300, 0}, {-600, 200, -100, 300, 100}});
	// Wall on the north side of the box: the ladder faces south.
	CNavLadderSpan* west = Mesh().CreateLadderFromBounds(Vector(-487, 310, 0), Vector(-423, 320, 100));
	EXPECT_EQ(west->m_facing, NAV_SOUTH);
	EXPECT_FLOAT_EQ(west->m_spanWidth, 64);
	// Wall covering the probe south of the box: it faces north.
	CNavLadderSpan* east = Mesh().CreateLadderFromBounds(Vector(-277, 290, 0), Vector(-213, 300, 100));
	EXPECT_EQ(east->m_facing, NAV_NORTH);
	EXPECT_EQ(Mesh().Ladders().size(), 2u);
	EXPECT_NE(west->m_footArea, nullptr);
	EXPECT_TRUE(west->m_footArea->LadderSpans(NAV_LADDER_UP).size() >= 1u);

	// By hand: an area below the ladder's middle always becomes its foot.
	CNavArea* low = AllNavAreas()[0];
	west->m_footArea = nullptr;
	west->ConnectArea(low);
	EXPECT_EQ(west->m_footArea, low);
	// An area split under the ladder: the piece nearer the top takes its links.
	CNavArea* high = AllNavAreas()[2];
	west->m_aheadTopArea = west->m_leftTopArea = high;
	CNavArea* first = nullptr;
	CNavArea* second = nullptr;
	ASSERT_TRUE(high->SplitAlongLine(false, -450, &first, &second));
	EXPECT_EQ(west->m_aheadTopArea, west->m_leftTopArea);
	EXPECT_TRUE(west->m_aheadTopArea == first || west->m_aheadTopArea == second);
	EXPECT_TRUE(west->m_aheadTopArea->ContainsPoint2D(Vector(-455, 250, 0)));
}
} // namespace

namespace
{
// The host player stands at the middle of a 3 x 3 block of areas and looks straight down at the middle one.
class NavEditorTest : public NavEditTest
{
protected:
	void SetUp() override
	{
		NavEditTest::SetUp();
		player = UTIL_GetListenServerHost();
		ASSERT_NE(player, nullptr);
		areas = NavTestMesh({{-150, -150, -50, -50, 0},
							 {-50, -150, 50, -50, 0},
							 {50, -150, 150, -50, 0},
							 {-150, -50, -50, 50, 0},
							 {-50, -50, 50, 50, 0},
							 {50, -50, 150, 50, 0},
							 {-150, 50, -50, 150, 0},
							 {-50, 50, 50, 150, 0},
							 {50, 50, 150, 150, 0}});
		for (int d = 0; d < NAV_DIRECTIONS; ++d)
			areas[4]->AddConnection(areas[d == NAV_NORTH ? 1 : d == NAV_EAST ? 5 : d == NAV_SOUTH ? 7 : 3], d);
		areas[4]->RemoveConnection(areas[7]);
		const Vector origin(10, 10, 0);
		player->Teleport(&origin, nullptr, nullptr);
		player->SnapEyeAngles(QAngle(89, 0, 0));
	}
	CBasePlayer* player = nullptr;
	std::vector<CNavArea*> areas;
};

TEST_F(NavEditorTest, ALadderIsClearUnlessALivingPlayerStandsAtIt)
{
	CNavLadderSpan* ladder = Mesh().CreateLadderFromBounds(Vector(-20, 200, 0), Vector(20, 210, 100));
	ASSERT_NE(ladder, nullptr);
	const Vector bottom = ladder->m_bottomPoint;
	const struct
	{
		Vector offset; // from the ladder's bottom
		bool clear;
	} rows[] = {
		{Vector(0, 0, 0), false},     {Vector(49, 0, 0), false},   {Vector(51, 0, 0), true},
		{Vector(0, 0, -108), false},  {Vector(0, 0, -109), true},  {Vector(0, 0, 136), false},
		{Vector(0, 0, 137), true},
	};
	for (const auto& row : rows)
	{
		const Vector at = bottom + row.offset;
		player->Teleport(&at, nullptr, nullptr);
		EXPECT_EQ(ladder->IsClearOfPlayers(nullptr), row.clear) << row.offset.x << " " << row.offset.z;
		EXPECT_TRUE(ladder->IsClearOfPlayers(player)) << "the ignored player never counts";
	}
}

TEST_F(NavEditorTest, MarkingCornersAndAttributesFollowTheAreaUnderTheCursor)
{
	TestHost().EngineSound().m_log.clear();
	EXPECT_EQ(Run("nav_end_area"), "");
	EXPECT_EQ(AllNavAreas().size(), 9u);
	EXPECT_EQ(Run("nav_mark"), "Marked Area is connected to 3 other Areas\n");
	// Each answer is heard on the host player.
	const std::vector<std::string>& heard = TestHost().EngineSound().m_log;
	ASSERT_EQ(heard.size(), 2u);
	EXPECT_EQ(heard[0], std::to_string(player->entindex()) +
							" 3 qvsfx/nav_edit/edit_end_area_notcreating.wav EDIT_END_AREA.NotCreating");
	EXPECT_EQ(heard[1], std::to_string(player->entindex()) + " 3 qvsfx/nav_edit/edit_mark_disable.wav EDIT_MARK.Disable");
	EXPECT_EQ(Mesh().MarkedArea(), areas[4]);
	const float before = areas[4]->Lo().z;
	for (int corner = 0; corner < 4; ++corner)
		Run("nav_corner_select");
	Run("nav_corner_raise"); // corner 3, the south-west
	EXPECT_FLOAT_EQ(areas[4]->m_southWestZ, 1);
	EXPECT_FLOAT_EQ(areas[4]->Lo().z, before);
	Run("nav_corner_select"); // none: all four
	Run("nav_corner_lower");
	EXPECT_FLOAT_EQ(areas[4]->Lo().z, before - 1);
	EXPECT_FLOAT_EQ(areas[4]->m_southWestZ, 0);
	Run("nav_crouch");
	EXPECT_EQ(areas[4]->m_attributeBits, NAV_ATTR_CROUCH);
	EXPECT_EQ(Mesh().MarkedArea(), nullptr); // toggling unmarks
	Run("nav_crouch");
	EXPECT_EQ(areas[4]->m_attributeBits, 0);

	// Drawing the editor's view each frame leaves the mesh as it was.
	Run("nav_edit 1");
	TestHost().RunTicks(3);
	Run("nav_edit 0");
	EXPECT_EQ(AllNavAreas().size(), 9u);
}

// Destroying the whole mesh (as generation does before it builds) drops the marked and selected objects, but the
// editor stays in place mode, and a drawing in progress can still be finished.
TEST_F(NavEditorTest, DestroyingTheMeshDropsTheMarksButKeepsTheEditorsModes)
{
	Run("nav_mark");
	ASSERT_EQ(Mesh().MarkedArea(), areas[4]);
	Run("nav_begin_area");
	Mesh().DestroyAll();
	EXPECT_EQ(Mesh().MarkedArea(), nullptr);
	areas = NavTestMesh({{-50, -50, 50, 50, 0}}, false);
	const Vector corner(60, 60, 0);
	player->Teleport(&corner, nullptr, nullptr);
	TestHost().RunTicks(1);
	Run("nav_edit 1");
	TestHost().RunTicks(1); // the editor's drawing renews the cursor
	TestHost().EngineSound().m_log.clear();
	Run("nav_end_area");
	Run("nav_edit 0");
	ASSERT_EQ(TestHost().EngineSound().m_log.size(), 1u);
	EXPECT_NE(TestHost().EngineSound().m_log[0].find("EDIT_END_AREA.Creating"), std::string::npos);
	EXPECT_EQ(AllNavAreas().size(), 2u);

	Run("nav_toggle_place_mode");
	Mesh().DestroyAll();
	TestHost().EngineSound().m_log.clear();
	Run("nav_set_place_mode 1");
	EXPECT_TRUE(TestHost().EngineSound().m_log.empty()) << "still in place mode: nothing to toggle";
	Run("nav_set_place_mode 0");
	EXPECT_EQ(TestHost().EngineSound().m_log.size(), 1u);
}

TEST_F(NavEditorTest, TheCursorFollowsTheViewWithItsKick)
{
	// Looking down at 89 degrees, a kick of 45 degrees up lands the cursor some 60 units east, on the next area.
	player->SetPunchAngle(QAngle(-45, 0, 0));
	Run("nav_mark");
	EXPECT_EQ(Mesh().MarkedArea(), areas[5]);
	Run("nav_unmark");
	player->SetPunchAngle(QAngle(0, 0, 0));
	Run("nav_mark");
	EXPECT_EQ(Mesh().MarkedArea(), areas[4]);
}

TEST_F(NavEditorTest, TheEditorSplitsDeletesAndCreatesAreas)
{
	player->SnapEyeAngles(QAngle(89, 0, 0)); // looking along x: the split line runs along x
	Run("nav_split");
	EXPECT_EQ(AllNavAreas().size(), 10u);
	EXPECT_EQ(Mesh().GetAreaAt(Vector(10, 10, 0))->Lo().y, 0);
	Run("nav_delete");
	EXPECT_EQ(AllNavAreas().size(), 9u);
	EXPECT_EQ(Mesh().GetAreaAt(Vector(10, 10, 0)), nullptr);
	Run("nav_begin_area");
	const Vector corner(60, 60, 0);
	player->Teleport(&corner, nullptr, nullptr);
	TestHost().RunTicks(1);
	Run("nav_edit 1");
	TestHost().RunTicks(1); // the editor's drawing renews the cursor
	Run("nav_end_area");
	Run("nav_edit 0");
	ASSERT_EQ(AllNavAreas().size(), 10u);
	EXPECT_TRUE(AllNavAreas().back()->ContainsPoint2D(Vector(30, 30, 0)));
}

TEST_F(NavEditorTest, WalkableMarksAreSnappedToTheGridAndPutOnTheGround)
{
	const Vector spot(37, -61, 20);
	player->Teleport(&spot, nullptr, nullptr);
	TestHost().RunTicks(1);
	EXPECT_EQ(Run("nav_mark_walkable"), "Walkable position marked.\n");
	ASSERT_EQ(Mesh().WalkableMarks().size(), 1u);
	EXPECT_FLOAT_EQ(Mesh().WalkableMarks()[0].position.x, 25);
	EXPECT_FLOAT_EQ(Mesh().WalkableMarks()[0].position.y, -50);
	EXPECT_NEAR(Mesh().WalkableMarks()[0].position.z, 0, 0.1);
	Run("nav_clear_walkable_marks");
	EXPECT_TRUE(Mesh().WalkableMarks().empty());
}

TEST_F(NavEditorTest, AnAreasWalkGlyphIsAFlatArrowInBothPasses)
{
	Run("nav_walk"); // the area under the cursor, areas[4] around the origin
	ASSERT_EQ(areas[4]->m_attributeBits, NAV_ATTR_WALK);
	// The editor draws the area the cursor is on, and the host's drawing is culled to what lies
	// ahead of its feet: it stands back and looks down at the area.
	const Vector back(-100, 0, 0);
	player->Teleport(&back, nullptr, nullptr);
	player->SnapEyeAngles(QAngle(35, 0, 0));
	Run("nav_edit 1");
	TestHost().DebugOverlay().m_log.clear();
	TestHost().RunTicks(1);
	Run("nav_edit 0");
	// The glyph spans 8 units either side of the midpoint and its arrow 4 units across, 1 unit up.
	int dim = 0, full = 0;
	for (const std::string& line : TestHost().DebugOverlay().m_log)
	{
		Vector a, b;
		int end = 0;
		if (sscanf(line.c_str(), "line (%f %f %f) (%f %f %f)%n", &a.x, &a.y, &a.z, &b.x, &b.y, &b.z, &end) != 6 ||
			end == 0)
			continue;
		auto inGlyph = [](const Vector& p)
		{ return std::fabs(p.x) <= 8.01f && std::fabs(p.y) <= 4.01f && std::fabs(p.z - 1.0f) < 0.01f; };
		if (!inGlyph(a) || !inGlyph(b))
			continue;
		dim += line.find(" nodepth 0.1") != std::string::npos;
		full += line.find(" depth 0.15") != std::string::npos;
	}
	EXPECT_EQ(dim, 6) << "the arrow's outline, dimmed through walls";
	EXPECT_EQ(full, 6) << "and again in full colour";
}

// What the editor tells about the selected area or ladder is screen text in the middle, yellow and half seen. An
// area's text stays for "nav_show_area_info" seconds after it is first selected; a ladder's shows once when it is
// selected, or every frame while "nav_show_area_info" has a whole part.
TEST_F(NavEditorTest, TheSelectedAreasAndLaddersInfoIsScreenText)
{
	auto infoTexts = [](const char* prefix)
	{
		std::vector<std::string> texts;
		const std::string head = std::string("screentext (0.5 0.53) rgba 255 255 0 128 ");
		for (const std::string& line : TestHost().DebugOverlay().m_log)
			if (line.rfind(head, 0) == 0 && line.find(prefix, head.size()) != std::string::npos)
				texts.push_back(line.substr(head.size()));
		return texts;
	};
	Run("nav_edit 1");
	TestHost().DebugOverlay().m_log.clear();
	TestHost().RunTicks(1);
	std::vector<std::string> shown = infoTexts("Area #");
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0], "0.1 Area #" + std::to_string(areas[4]->m_areaId) + "  \n");
	TestHost().RunTicks(static_cast<int>(0.6f / g_engineGlobals->interval_per_tick));
	TestHost().DebugOverlay().m_log.clear();
	TestHost().RunTicks(1);
	EXPECT_TRUE(infoTexts("Area #").empty()) << "past its half second";

	// A ladder before the host: its text once, then no more until it is selected anew. The host's own commands
	// turn it back each tick, so it is turned to the ladder before every one.
	TestHost().EngineTrace().AddWorldBox(Vector(-20, 210, 0), Vector(20, 220, 100), CONTAINS_SOLID | CONTAINS_LADDER);
	CNavLadderSpan* ladder = Mesh().CreateLadderFromBounds(Vector(-20, 200, 0), Vector(20, 210, 100));
	ASSERT_NE(ladder, nullptr);
	const Vector before(0, 120, 0);
	player->Teleport(&before, nullptr, nullptr);
	auto facingLadder = [&](int ticks)
	{
		for (int i = 0; i < ticks; ++i)
		{
			player->SnapEyeAngles(QAngle(0, 90, 0));
			TestHost().RunTicks(1);
		}
	};
	TestHost().DebugOverlay().m_log.clear();
	facingLadder(1);
	shown = infoTexts("Ladder #");
	ASSERT_EQ(shown.size(), 1u);
	EXPECT_EQ(shown[0], "0.5 Ladder #" + std::to_string(ladder->m_ladderId) + "\n");
	TestHost().DebugOverlay().m_log.clear();
	facingLadder(2);
	EXPECT_TRUE(infoTexts("Ladder #").empty());
	HostConsole().ExecuteLine("nav_show_area_info 1");
	facingLadder(2);
	shown = infoTexts("Ladder #");
	ASSERT_EQ(shown.size(), 2u) << "every frame";
	EXPECT_EQ(shown[1].rfind("0.1 Ladder #", 0), 0u) << "for a tenth of a second";
	HostConsole().ExecuteLine("nav_show_area_info 0.5");
	Run("nav_edit 0");
}

TEST_F(NavEditorTest, WalkableSeedsAreDrawnEveryFrameButNotWhileGenerating)
{
	auto magentaLines = []()
	{
		int count = 0;
		for (const std::string& line : TestHost().DebugOverlay().m_log)
			count += line.rfind("line ", 0) == 0 && line.find(" rgb 255 0 255 nodepth 0.1") != std::string::npos;
		return count;
	};
	// The host's drawing is culled to what lies ahead of its feet: it stands back and looks along the marks.
	const Vector back(-200, 0, 0);
	player->Teleport(&back, nullptr, nullptr);
	player->SnapEyeAngles(QAngle(0, 0, 0));
	Mesh().AddWalkableMark(Vector(0, 0, 0), Vector(0, 0, 1));
	Mesh().AddWalkableMark(Vector(100, 0, 0), Vector(0, 0, 1));
	TestHost().DebugOverlay().m_log.clear();
	TestHost().RunTicks(2);
	EXPECT_EQ(magentaLines(), 2 * 2 * 5);
	Mesh().StartAnalysis();
	TestHost().DebugOverlay().m_log.clear();
	Mesh().Update();
	EXPECT_EQ(magentaLines(), 0);
	Mesh().Reset();
}
} // namespace
