// The navigation mesh's records, geometry, storage and queries, on small meshes
// built by hand inside a running level.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/nav_mesh/nav_test_util.h"

namespace
{
TEST(NavAreaGeometry, HeightAtInterpolatesTheFourCornersAndFlatAreasAnswerTheNorthEastHeight)
{
	NavTestAreas areas;
	CNavArea* slope = areas.Make(0, 0, 100, 100, 0);
	slope->m_northEastZ = 10;
	slope->m_bounds[1].z = 30;
	slope->m_southWestZ = 20;
	struct Case
	{
		float x, y, z;
	};
	const Case cases[] = {{0, 0, 0},    {100, 0, 10},  {100, 100, 30}, {0, 100, 20},
						  {50, 50, 15}, {-50, -50, 0}, {200, 200, 30}};
	for (const Case& c : cases)
		EXPECT_FLOAT_EQ(slope->HeightAt(c.x, c.y), c.z) << c.x << "," << c.y;

	CNavArea* line = areas.Make(0, 0, 0, 100, 5);
	line->m_northEastZ = 42;
	EXPECT_FLOAT_EQ(line->HeightAt(0, 50), 42);
	EXPECT_FLOAT_EQ(line->HeightAt(-300, 900), 42);
}

TEST(NavAreaGeometry, DistanceSquaredBySideCornerAndHeightOverTheArea)
{
	NavTestAreas areas;
	CNavArea* area = areas.Make(0, 0, 100, 100, 10);
	struct Case
	{
		Vector point;
		float expected;
	};
	const Case cases[] = {
		{Vector(130, 50, 500), 900},         // east, within y: only x counts
		{Vector(-20, 50, -99), 400},         // west
		{Vector(50, -10, 10), 100},          // north
		{Vector(50, 103, 10), 9},            // south
		{Vector(50, 50, 14), 16},            // over: height difference
		{Vector(-3, -4, 10), 25},            // beyond the north-west corner, in 3-D
		{Vector(103, 104, 10), 25},          // beyond the south-east corner
		{Vector(-3, 104, 22), 9 + 16 + 144}, // beyond the south-west corner
	};
	for (const Case& c : cases)
		EXPECT_FLOAT_EQ(area->DistanceSquaredTo(c.point), c.expected) << c.point.x << "," << c.point.y;
}

TEST(NavAreaGeometry, SideOfPointDirectionsAndSquarishShape)
{
	NavTestAreas areas;
	CNavArea* area = areas.Make(0, 0, 100, 100, 0);
	struct Case
	{
		float x, y;
		int side;
	};
	const Case cases[] = {{50, -10, NAV_NORTH},   {50, 110, NAV_SOUTH}, {-10, 50, NAV_WEST},  {110, 50, NAV_EAST},
						  {200, -150, NAV_NORTH}, {200, -50, NAV_EAST}, {-150, 120, NAV_WEST}};
	for (const Case& c : cases)
		EXPECT_EQ(area->SideOfPoint(Vector(c.x, c.y, 0)), c.side) << c.x << "," << c.y;

	const int reverse[][2] = {{0, 2}, {1, 3}, {2, 0}, {3, 1}, {4, 0}, {-1, 0}};
	for (const auto& r : reverse)
		EXPECT_EQ(ReverseDirection(r[0]), r[1]) << r[0];

	EXPECT_TRUE(areas.Make(0, 0, 300, 100, 0)->HasSquarishShape());
	EXPECT_FALSE(areas.Make(0, 0, 302, 100, 0)->HasSquarishShape());
	EXPECT_TRUE(areas.Make(0, 0, 100, 300, 0)->HasSquarishShape());
	EXPECT_FALSE(areas.Make(0, 0, 100, 302, 0)->HasSquarishShape());
}

TEST(NavAreaGeometry, SharedEdgeAndCornerHotspots)
{
	NavTestAreas areas;
	CNavArea* area = areas.Make(0, 0, 100, 100, 0);
	CNavArea* east = areas.Make(100, 50, 200, 300, 0);
	Vector center;
	float half = 0;
	area->SharedEdge(east, NAV_EAST, &center, &half);
	EXPECT_FLOAT_EQ(center.x, 100);
	EXPECT_FLOAT_EQ(center.y, 75);
	EXPECT_FLOAT_EQ(half, 25);

	const Vector expected[4] = {Vector(12.5f, 12.5f, 0), Vector(87.5f, 12.5f, 0), Vector(87.5f, 87.5f, 0),
								Vector(12.5f, 87.5f, 0)};
	for (int corner = 0; corner < 4; ++corner)
		EXPECT_EQ(area->CornerHotspot(corner), expected[corner]) << corner;
	// A narrow area falls back to its middle across.
	CNavArea* narrow = areas.Make(0, 0, 100, 10, 0);
	EXPECT_EQ(narrow->CornerHotspot(NAV_CORNER_NW), Vector(12.5f, 5, 0));
}

TEST(NavAreaGeometry, CornerShiftAndFitToGroundTruncateTowardsZero)
{
	NavTestAreas areas;
	CNavArea* area = areas.Make(0, 0, 100, 100, 0);
	area->ShiftCornerHeight(NAV_CORNERS, 8);
	EXPECT_FLOAT_EQ(area->Lo().z, 8);
	EXPECT_FLOAT_EQ(area->m_northEastZ, 8);
	EXPECT_FLOAT_EQ(area->m_midpoint.z, 8);
	area->ShiftCornerHeight(NAV_CORNER_SE, 4);
	EXPECT_FLOAT_EQ(area->Hi().z, 12);
	EXPECT_FLOAT_EQ(area->m_midpoint.z, 10);
	area->ShiftCornerHeight(7, 100); // no such corner: only the midpoint is recomputed
	EXPECT_FLOAT_EQ(area->m_midpoint.z, 10);
}

TEST(NavAreaGeometry, AnAreaBuiltOnNodesClaimsOnlyTheNodesInsideItsCorners)
{
	// A 3 x 3 grid of nodes 25 apart; the area's corners are its outer nodes, so it covers the 2 x 2 in the north-west.
	CNavNode* grid[3][3];
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 3; ++x)
			grid[y][x] = new CNavNode(Vector(25.0f * x, 25.0f * y, 0), Vector(0, 0, 1), nullptr);
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 3; ++x)
		{
			grid[y][x]->m_link[NAV_EAST] = x < 2 ? grid[y][x + 1] : nullptr;
			grid[y][x]->m_link[NAV_WEST] = x > 0 ? grid[y][x - 1] : nullptr;
			grid[y][x]->m_link[NAV_SOUTH] = y < 2 ? grid[y + 1][x] : nullptr;
			grid[y][x]->m_link[NAV_NORTH] = y > 0 ? grid[y - 1][x] : nullptr;
		}
	auto* area = new CNavArea(grid[0][0], grid[0][2], grid[2][2], grid[2][0]);
	for (int y = 0; y < 3; ++y)
		for (int x = 0; x < 3; ++x)
			EXPECT_EQ(grid[y][x]->m_builtArea == area, x < 2 && y < 2) << x << " " << y;
	delete area;
	CNavNode::DeleteAll();
}

// The search's cost decides what may be entered; the general form names the area that came nearest a goal
// position it could not reach.
TEST(NavAreaSearch, TheCostForbidsAreasAndTheNearestAreaIsNamed)
{
	NavTestAreas areas;
	CNavArea* west = areas.Make(0, 0, 100, 100, 0);
	CNavArea* middle = areas.Make(100, 0, 200, 100, 0);
	CNavArea* east = areas.Make(200, 0, 300, 100, 0);
	west->AddConnection(middle, NAV_EAST);
	middle->AddConnection(east, NAV_EAST);
	const CNavArea* forbidden = nullptr;
	auto cost = [&forbidden](CNavArea* area, CNavArea* from, const CNavLadderSpan*)
	{
		if (area == forbidden)
			return -1.0f;
		return from ? from->GetSearchPathCost() + area->m_midpoint.DistTo(from->m_midpoint) : 0.0f;
	};
	ASSERT_TRUE(NavAreaSearch(west, east, cost));
	EXPECT_EQ(east->m_searchParent, middle);
	EXPECT_EQ(east->m_searchParentHow, NAV_EAST);
	EXPECT_FLOAT_EQ(east->GetSearchPathCost(), 200.0f);

	forbidden = middle;
	EXPECT_FALSE(NavAreaSearch(west, east, cost));
	forbidden = west;
	EXPECT_FALSE(NavAreaSearch(west, east, cost)) << "a start the cost refuses fails at once";

	forbidden = east;
	CNavArea* closest = nullptr;
	EXPECT_FALSE(NavAreaSearch(west, east, nullptr, cost, &closest));
	EXPECT_EQ(closest, middle);
	const Vector beyond(1000, 50, 0);
	forbidden = nullptr;
	EXPECT_FALSE(NavAreaSearch(west, nullptr, &beyond, cost, &closest)) << "no goal area: nothing is reached";
	EXPECT_EQ(closest, east);
}

TEST(NavAreaSearch, MasterMarkerSkipsZeroAndTheOpenListStaysSorted)
{
	CNavArea::s_masterMarker = std::numeric_limits<uint32_t>::max();
	CNavArea::ResetSearchLists();
	EXPECT_EQ(CNavArea::s_masterMarker, 1u);

	NavTestAreas areas;
	CNavArea* a = areas.Make(0, 0, 10, 10, 0);
	CNavArea* b = areas.Make(0, 0, 10, 10, 0);
	CNavArea* c = areas.Make(0, 0, 10, 10, 0);
	EXPECT_FALSE(a->IsOnOpenList()); // a cleared marker is never the master marker
	a->SetSearchTotalCost(5);
	b->SetSearchTotalCost(1);
	c->SetSearchTotalCost(5);
	a->OpenListInsert();
	b->OpenListInsert();
	c->OpenListInsert();
	c->SetSearchTotalCost(0);
	c->OpenListRaise();
	EXPECT_EQ(CNavArea::TakeOpenListHead(), c);
	EXPECT_EQ(CNavArea::TakeOpenListHead(), b);
	EXPECT_EQ(CNavArea::TakeOpenListHead(), a);
	EXPECT_TRUE(CNavArea::OpenListIsEmpty());
	EXPECT_FALSE(a->IsOnOpenList());
}

class NavMeshLevelTest : public ::testing::Test
{
protected:
	void SetUp() override { StartNavTestLevel("tests/nav_tables"); }
	void TearDown() override { EndNavTestLevel(); }
	CNavMesh& Mesh() { return *NavMeshInstance; }
};

TEST_F(NavMeshLevelTest, DangerDecaysOneUnitIn120SecondsAndNeverBelowZero)
{
	CNavArea* area = NavTestMesh({{0, 0, 100, 100, 0}})[0];
	const float saved = g_engineGlobals->curtime;
	g_engineGlobals->curtime = 10.0f;
	area->m_dangerUpdateTime[0] = area->m_dangerUpdateTime[1] = 10.0f;
	area->AddDanger(2, 1.0f);
	g_engineGlobals->curtime = 70.0f;
	EXPECT_NEAR(area->DangerOf(0), 0.5f, 1e-4);
	g_engineGlobals->curtime = 400.0f;
	EXPECT_FLOAT_EQ(area->DangerOf(0), 0.0f);
	EXPECT_FLOAT_EQ(area->DangerOf(1), 0.0f);
	g_engineGlobals->curtime = saved;
}

TEST_F(NavMeshLevelTest, ConnectionsAreOneWayUniqueAndNeverToItself)
{
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}, {100, 0, 200, 100, 0}, {0, 100, 100, 200, 0}});
	a[0]->AddConnection(a[0], NAV_EAST);
	a[0]->AddConnection(a[1], NAV_EAST);
	a[0]->AddConnection(a[1], NAV_EAST);
	EXPECT_EQ(a[0]->NeighbourCount(NAV_EAST), 1);
	EXPECT_TRUE(a[0]->HasConnectionTo(a[0], NAV_WEST));
	EXPECT_TRUE(a[0]->HasConnectionTo(a[1], NAV_EAST));
	EXPECT_FALSE(a[1]->HasConnectionTo(a[0], NAV_WEST));
	EXPECT_TRUE(a[0]->HasNoTwoWayNeighbour(NAV_EAST));
	EXPECT_TRUE(a[0]->HasNoTwoWayNeighbour(NAV_SOUTH));
	a[1]->AddConnection(a[0], NAV_WEST);
	EXPECT_FALSE(a[0]->HasNoTwoWayNeighbour(NAV_EAST));

	// Over ladders: an up ladder's top and a down ladder's foot count for "any direction".
	CNavLadderSpan* ladder = new CNavLadderSpan;
	Mesh().Ladders().push_back(ladder);
	ladder->m_bottomPoint = Vector(50, 50, 0);
	ladder->m_topPoint = Vector(50, 50, 100);
	ladder->m_leftTopArea = a[2];
	EXPECT_FALSE(a[0]->HasConnectionTo(a[2], NAV_DIRECTIONS));
	a[0]->FileLadderByHeight(ladder); // midpoint 0 is below the ladder's middle: up
	EXPECT_EQ(a[0]->LadderSpans(NAV_LADDER_UP).size(), 1u);
	EXPECT_TRUE(a[0]->HasConnectionTo(a[2], NAV_DIRECTIONS));
	ladder->m_footArea = a[1];
	a[2]->ShiftCornerHeight(NAV_CORNERS, 200);
	a[2]->FileLadderByHeight(ladder);
	EXPECT_TRUE(a[2]->HasConnectionTo(a[1], NAV_DIRECTIONS));
	// An area whose middle is at the ladder's middle height files it among its up ladders.
	a[1]->ShiftCornerHeight(NAV_CORNERS, 50);
	a[1]->FileLadderByHeight(ladder);
	EXPECT_EQ(a[1]->LadderSpans(NAV_LADDER_UP).size(), 1u);
	EXPECT_TRUE(a[1]->LadderSpans(NAV_LADDER_DOWN).empty());
}

TEST_F(NavMeshLevelTest, RenumberingFindsEveryAreaUnderItsNewId)
{
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 10, 10, 0}, {20, 0, 30, 10, 0}, {40, 0, 50, 10, 0}});
	const uint32_t ids[3] = {5, 300, 7};
	for (int i = 0; i < 3; ++i)
	{
		Mesh().UnindexArea(a[i]);
		a[i]->m_areaId = ids[i];
		Mesh().IndexArea(a[i]);
	}
	CNavArea* sameBucket = NavTestMesh({{60, 0, 70, 10, 0}}, false)[0];
	Mesh().UnindexArea(sameBucket);
	sameBucket->m_areaId = 261; // the bucket of 5
	Mesh().IndexArea(sameBucket);
	EXPECT_EQ(Mesh().FindAreaById(261), sameBucket);
	EXPECT_EQ(Mesh().FindAreaById(5), a[0]);
	CNavArea::RenumberAreas();
	for (int i = 0; i < 3; ++i)
	{
		EXPECT_EQ(a[i]->m_areaId, static_cast<uint32_t>(i + 1));
		EXPECT_EQ(Mesh().FindAreaById(i + 1), a[i]);
	}
	EXPECT_EQ(Mesh().FindAreaById(4), sameBucket);
	EXPECT_EQ(Mesh().FindAreaById(5), nullptr);
	EXPECT_EQ(Mesh().FindAreaById(0), nullptr);
	EXPECT_EQ(Mesh().IndexedAreaCount(), 4);
}

TEST_F(NavMeshLevelTest, LaddersAreRenumberedInListOrderAndTheNextIdFollows)
{
	CNavLadderSpan* first = Mesh().CreateLadderFromBounds(Vector(-20, 200, 0), Vector(20, 210, 100));
	CNavLadderSpan* second = Mesh().CreateLadderFromBounds(Vector(100, 200, 0), Vector(140, 210, 100));
	first->m_ladderId = 9;
	second->m_ladderId = 4;
	CNavLadderSpan::s_nextLadderId = 10;
	Mesh().RenumberLadders();
	EXPECT_EQ(first->m_ladderId, 1u);
	EXPECT_EQ(second->m_ladderId, 2u);
	EXPECT_EQ(CNavLadderSpan::s_nextLadderId, 3u);
}

TEST_F(NavMeshLevelTest, GetAreaAtLooksFiveUpAndTheLimitDownAndClampsIntoTheGrid)
{
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}, {0, 0, 100, 100, 100}, {2000, 2000, 2100, 2100, 0}});
	struct Case
	{
		Vector point;
		int area; // index, -1 none
	};
	const Case cases[] = {
		{Vector(50, 50, -4), 0},    // 4 units below the surface: the test point is raised by 5
		{Vector(50, 50, -6), -1},   // 6 below: not
		{Vector(50, 50, 10), 0},    // the upper floor is more than 5 above
		{Vector(50, 50, 110), 1},   // over the upper floor
		{Vector(50, 50, 300), -1},  // more than 120 above both
		{Vector(2050, 2050, 1), 2}, // a far area in its own cell
		{Vector(-5000, 50, 1), -1}, // outside the grid: clamped into a border cell, holding no area there
		{Vector(100, 100, 0), 0},   // bounds count
	};
	for (const Case& c : cases)
	{
		CNavArea* found = Mesh().GetAreaAt(c.point);
		EXPECT_EQ(found, c.area < 0 ? nullptr : a[static_cast<size_t>(c.area)]) << c.point.x << "," << c.point.z;
	}
	// A grid too small for a far point still answers from its border cell.
	Mesh().Reset();
	std::vector<CNavArea*> small = NavTestMesh({{0, 0, 100, 100, 0}}, true, 0, 100, 0, 100);
	EXPECT_EQ(Mesh().GetAreaAt(Vector(50, 50, 0)), small[0]);
	EXPECT_EQ(Mesh().GetAreaAt(Vector(50, 5000, 0)), nullptr);

	EXPECT_TRUE(small[0]->OwnsPoint(Vector(50, 50, 10)));
	Mesh().Reset();
	EXPECT_FALSE(Mesh().HasGrid());
	EXPECT_EQ(Mesh().GetAreaAt(Vector(50, 50, 0)), nullptr);
	EXPECT_EQ(CNavArea::s_nextAreaId, 1u);
	EXPECT_EQ(CNavLadderSpan::s_nextLadderId, 1u);
}

TEST_F(NavMeshLevelTest, OwnsPointBelongsToTheHigherFloorBelowThePoint)
{
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}, {0, 0, 100, 100, 60}});
	a[0]->m_overlappingAreas.push_back(a[1]);
	a[1]->m_overlappingAreas.push_back(a[0]);
	EXPECT_TRUE(a[0]->OwnsPoint(Vector(50, 50, 30)));
	EXPECT_FALSE(a[1]->OwnsPoint(Vector(50, 50, 30)));
	EXPECT_FALSE(a[0]->OwnsPoint(Vector(50, 50, 70)));
	EXPECT_TRUE(a[1]->OwnsPoint(Vector(50, 50, 70)));
}

TEST_F(NavMeshLevelTest, GroundHeightPrefersASurfaceWithStandingRoom)
{
	float height = 0;
	Vector normal;
	// On the floor under the 30-unit table: too little room over the floor, the table top counts.
	ASSERT_TRUE(Mesh().FindGroundHeight(Vector(-350, -350, 5), &height, &normal));
	EXPECT_NEAR(height, 30, 0.1);
	// Under the 40-unit table: the floor.
	ASSERT_TRUE(Mesh().FindGroundHeight(Vector(-150, -350, 5), &height, &normal));
	EXPECT_NEAR(height, 0, 0.1);
	EXPECT_FLOAT_EQ(normal.z, 1);
	// Above a table the probes never see the floor beneath it.
	ASSERT_TRUE(Mesh().FindGroundHeight(Vector(-150, -350, 50), &height));
	EXPECT_NEAR(height, 40, 0.1);
	ASSERT_TRUE(Mesh().FindGroundHeight(Vector(0, 0, 10), &height));
	EXPECT_NEAR(height, 0, 0.1);
}

// Fitting all four corners measures each against the heights the corners had before any was moved: the
// south-east corner's walks start at its neighbours' old heights, above a shelf, and land on it, though the
// neighbours themselves came down to the floor.
TEST_F(NavMeshLevelTest, FittingTheCornersWalksFromTheHeightsTheyHadBefore)
{
	TestHost().EngineTrace().AddWorldBox(Vector(900, 900, -16), Vector(1200, 1200, 0), 1);
	TestHost().EngineTrace().AddWorldBox(Vector(1020, 1020, 55), Vector(1110, 1110, 60), 1);
	CNavArea* area = NavTestMesh({{1000, 1000, 1100, 1100, 100}})[0];
	area->FitCornersToGround(NAV_CORNERS, 0.0f);
	EXPECT_NEAR(area->Lo().z, 0.0f, 1.5f) << "north-west, on the floor";
	EXPECT_NEAR(area->m_northEastZ, 0.0f, 1.5f);
	EXPECT_NEAR(area->m_southWestZ, 0.0f, 1.5f);
	EXPECT_NEAR(area->Hi().z, 60.0f, 1.5f) << "south-east, on the shelf";
}

TEST_F(NavMeshLevelTest, NearestAreaFindsTheAreaUnderOrTheClosestVisibleOne)
{
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}, {400, 0, 500, 100, 0}});
	EXPECT_EQ(Mesh().GetNearestNavArea(Vector(50, 50, 5)), a[0]);
	EXPECT_EQ(Mesh().GetNearestNavArea(Vector(380, 50, 5)), a[1]);
	EXPECT_EQ(Mesh().GetNearestNavArea(Vector(200, 50, 5), false, 50.0f), nullptr);
	EXPECT_EQ(Mesh().GetPlaceAt(Vector(50, 50, 5)), 0u);
}

TEST_F(NavMeshLevelTest, DeletingAnAreaTakesItOutOfEveryListAndLink)
{
	std::vector<CNavArea*> a = NavTestMesh({{0, 0, 100, 100, 0}, {100, 0, 200, 100, 0}});
	a[0]->AddConnection(a[1], NAV_EAST);
	CNavLadderSpan* ladder = new CNavLadderSpan;
	Mesh().Ladders().push_back(ladder);
	ladder->m_footArea = a[1];
	ladder->m_aheadTopArea = a[1];
	const uint32_t id = a[1]->m_areaId;
	Mesh().DestroyArea(a[1]);
	EXPECT_EQ(a[0]->NeighbourCount(NAV_EAST), 0);
	EXPECT_EQ(Mesh().FindAreaById(id), nullptr);
	EXPECT_EQ(ladder->m_footArea, nullptr);
	EXPECT_EQ(ladder->m_aheadTopArea, nullptr);
	EXPECT_EQ(Mesh().GetAreaAt(Vector(150, 50, 0)), nullptr);
	EXPECT_EQ(AllNavAreas().size(), 1u);
}
} // namespace
