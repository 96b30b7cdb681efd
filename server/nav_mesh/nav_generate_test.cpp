// Generation in the running server: the sample office floor is sampled, made
// areas, analysed, saved, and the level starts again with the mesh loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/ifilesystem.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/nav_mesh/nav_area.h"
#include "server/nav_mesh/nav_mesh.h"
#include "server/nav_mesh/nav_test_util.h"

namespace
{
// Each test starts its own level, drives the nav commands through the host console and advances
// the server tick by tick, because generation is spread over frames.
class NavGenerateTest : public ::testing::Test
{
protected:
	// Runs after each test, including those that wrote neither file, so a saved mesh cannot be
	// loaded by a later test. The level ends last.
	void TearDown() override
	{
		filesystem->RemoveFile("maps/nav_demo.nav", "MOD");
		filesystem->RemoveFile("maps/tests/nav_steps.nav", "MOD");
		EndNavTestLevel();
	}
	CNavMesh& Mesh() { return *NavMeshInstance; }

	// Generates the level's mesh and runs until the level has started again with it.
	std::string Generate(const std::string& map)
	{
		StartNavTestLevel(map);
		// Capturing starts before the command, since the first message is printed while the
		// command runs.
		qv::LogCapture log;
		HostConsole().ExecuteLine("nav_generate");
		// Waits for the level change at the end of generation, but for 200 ticks at most, so a run
		// that hangs fails in the checks and not by blocking.
		for (int i = 0; i < 200 && !log.Contains("qvhost: changelevel "); ++i)
			TestHost().RunTicks(1);
		// Two more ticks follow the log line, so that the checks look at the restarted level.
		TestHost().RunTicks(2);
		return log.Text();
	}
};

// Returns where the line was found, so feeding the result into the next call checks the order of
// messages as well. A missing line is reported, and the search goes on from the old place to let
// later lines be checked too.
size_t Find(const std::string& text, const std::string& line, size_t from = 0)
{
	const size_t at = text.find(line, from);
	EXPECT_NE(at, std::string::npos) << "missing: " << line;
	return at == std::string::npos ? from : at;
}

// Runs the whole sequence once and then inspects the loaded mesh by position: crouch marking,
// steps, area shapes, one-way drops, the ladder and the hiding spots.
TEST_F(NavGenerateTest, TheSampleFloorIsSampledAnalysedSavedAndLoadedAfterTheRestart)
{
	const std::string log = Generate("nav_demo");
	size_t at = Find(log, "Generating Navigation Mesh...\n");
	for (const char* line :
		 {"Creating navigation areas from sampled data...\n", "Connecting navigation areas...\n",
		  "Merging navigation areas...\n", "Finding hiding spots...DONE\n", "Finding approach areas...DONE\n",
		  "Finding encounter spots...DONE\n", "Finding sniper spots...DONE\n", "Finding earliest occupy times...DONE\n",
		  "Generation complete!\n", "Navigation map 'maps/nav_demo.nav' saved.\n",
		  "qvhost: changelevel nav_demo -> nav_demo"})
		at = Find(log, line, at);
	EXPECT_EQ(log.find("Damaged navigation file"), std::string::npos);

	// The restarted level loaded what was saved.
	ASSERT_TRUE(Mesh().IsLoaded());
	// An assertion, not an expectation: the loops over the areas below would pass on an empty list
	// without checking anything.
	ASSERT_FALSE(AllNavAreas().empty());
	EXPECT_FALSE(Mesh().IsGenerating());
	EXPECT_EQ(CheckMapNavFile("nav_demo.ent"), NAV_OK);

	// Open floor, the floor under the desk (crouch), both steps and the ledge top.
	CNavArea* floor = Mesh().GetAreaAt(Vector(-300, -300, 0));
	ASSERT_NE(floor, nullptr);
	EXPECT_FALSE(floor->m_attributeBits & NAV_ATTR_CROUCH);
	CNavArea* underDesk = Mesh().GetAreaAt(Vector(-50, 0, 0));
	ASSERT_NE(underDesk, nullptr);
	EXPECT_TRUE(underDesk->m_attributeBits & NAV_ATTR_CROUCH);
	// The two steps rise by 16 each, well within the step height, so the fill must have climbed
	// them.
	EXPECT_NE(Mesh().GetAreaAt(Vector(-390, 300, 32)), nullptr);
	EXPECT_NE(Mesh().GetAreaAt(Vector(-280, 300, 16)), nullptr);
	CNavArea* ledge = Mesh().GetAreaAt(Vector(350, -300, 100));
	ASSERT_NE(ledge, nullptr);
	for (const CNavArea* area : AllNavAreas())
	{
		// A side of at most 25 units is one sampling cell, which is accepted even when the shape
		// is not squarish.
		EXPECT_TRUE(area->HasSquarishShape() || area->Width() <= 25.0f || area->Depth() <= 25.0f)
			<< area->Width() << " x " << area->Depth();
		EXPECT_FALSE(area->IsDegenerate());
	}
	// Only down from the ledge: a drop of 100 is taken, a rise of 100 is not.
	bool dropsDown = false;
	for (const CNavArea* top : AllNavAreas())
	{
		// The heights tell the levels apart: above 90 is the ledge, below 10 the floor. Steps at
		// 16 and 32 fall in neither group.
		if (top->m_midpoint.z < 90)
			continue;
		for (int d = 0; d < NAV_DIRECTIONS; ++d)
			for (const CNavArea* other : top->m_adjacent[d])
				if (other->m_midpoint.z < 10)
				{
					dropsDown = true;
					// The direction is reversed because it is seen from the floor. The drop of 100
					// lies between 58 and 200, so it is connected downward, but as a rise it
					// exceeds 58.1.
					EXPECT_FALSE(other->HasConnectionTo(top, ReverseDirection(d)));
				}
	}
	// Without this, a mesh with no drop at all would pass the loop unnoticed.
	EXPECT_TRUE(dropsDown);

	// The ladder against the ledge's west face faces away from it and joins floor and ledge.
	ASSERT_EQ(Mesh().Ladders().size(), 1u);
	const CNavLadderSpan* ladder = Mesh().Ladders()[0];
	// The ledge blocks the probe on the east side, which makes CreateLadderFromBounds choose west.
	EXPECT_EQ(ladder->m_facing, NAV_WEST);
	ASSERT_NE(ladder->m_footArea, nullptr);
	EXPECT_LT(ladder->m_footArea->m_midpoint.z, 10);
	// The link behind the top is left out because ConnectLadder clears it after use.
	const CNavArea* top = ladder->m_aheadTopArea
							  ? ladder->m_aheadTopArea
							  : (ladder->m_leftTopArea ? ladder->m_leftTopArea : ladder->m_rightTopArea);
	ASSERT_NE(top, nullptr);
	EXPECT_GT(top->m_midpoint.z, 90);

	// Hiding spots were placed and kept their areas across the save.
	EXPECT_FALSE(AllHidingSpots().empty());
	for (const HidingSpot* spot : AllHidingSpots())
		EXPECT_NE(spot->m_spotArea, nullptr);

	// A capture of its own keeps the messages of the generation out of this check.
	qv::LogCapture check;
	HostConsole().ExecuteLine("nav_check_file_consistency");
	EXPECT_TRUE(check.Contains("The nav file for nav_demo.ent is up-to-date\n")) << check.Text();
	EXPECT_TRUE(check.Contains("Missing nav file for office1.ent\n"));
}

// Brackets the limit of 58.1 from both sides: platforms at 58 are reached, those at 58.2 and 60
// are not. The floor check at the end shows that the missing areas are not due to an empty mesh.
TEST_F(NavGenerateTest, RisesOverTheStepHeightAreNotClimbed)
{
	Generate("tests/nav_steps");
	ASSERT_TRUE(Mesh().IsLoaded());
	EXPECT_NE(Mesh().GetAreaAt(Vector(-200, 200, 58)), nullptr);
	EXPECT_EQ(Mesh().GetAreaAt(Vector(200, 200, 58.2f)), nullptr);
	EXPECT_EQ(Mesh().GetAreaAt(Vector(200, -200, 60)), nullptr);
	EXPECT_NE(Mesh().GetAreaAt(Vector(0, 0, 0)), nullptr);
}

TEST_F(NavGenerateTest, VisualizedTracesShowTheSamplingInRed)
{
	StartNavTestLevel("tests/nav_steps");
	std::vector<std::string>& overlays = TestHost().DebugOverlay().m_log;
	HostConsole().ExecuteLine("r_visualizetraces 1");
	HostConsole().ExecuteLine("nav_generate");
	// Emptied after the command, so only overlays drawn during the following tick are counted.
	overlays.clear();
	TestHost().RunTicks(1);
	HostConsole().ExecuteLine("r_visualizetraces 0");
	int red = 0;
	// Adds one for each overlay that is both a line and drawn in red.
	for (const std::string& line : overlays)
		red += line.compare(0, 5, "line ") == 0 && line.find("rgb 255 0 0 nodepth -1") != std::string::npos;
	EXPECT_GT(red, 0) << "the sampling's traces";
}

// Covers both outcomes of the seed check in StartGeneration on one level: refusal without any
// seed, then a full run from a single mark.
TEST_F(NavGenerateTest, WithoutASpawnPointOrSeedNothingIsGenerated)
{
	StartNavTestLevel("tests/nav_tables");
	qv::LogCapture log;
	HostConsole().ExecuteLine("nav_generate");
	EXPECT_TRUE(log.Contains("No valid walkable seed positions.  Cannot generate Navigation Mesh.\n"));
	EXPECT_FALSE(Mesh().IsGenerating());
	// The extra ticks show that the refused run does not carry on in the frame update.
	TestHost().RunTicks(2);
	EXPECT_FALSE(log.Contains("Generation complete!"));

	// A walkable seed is enough, and seeds are drawn every frame until generation starts.
	Mesh().AddWalkableMark(Vector(0, 0, 0), Vector(0, 0, 1));
	HostConsole().ExecuteLine("nav_generate");
	EXPECT_TRUE(Mesh().IsGenerating());
	for (int i = 0; i < 200 && !log.Contains("qvhost: changelevel "); ++i)
		TestHost().RunTicks(1);
	EXPECT_TRUE(log.Contains("Generation complete!\n")) << log.Text();
	// Removed here because TearDown does not know this file.
	filesystem->RemoveFile("maps/tests/nav_tables.nav", "MOD");
}

// Starts from areas made by hand and checks that they are still there after saving and restarting.
TEST_F(NavGenerateTest, AnalysisAloneRunsThePhasesOnTheMeshInMemory)
{
	StartNavTestLevel("tests/nav_tables");
	NavTestMesh({{-800, 100, -700, 200, 0}, {-700, 100, -600, 200, 0}});
	// Connected by hand in both directions, because the analysis phases do not call
	// ConnectBuiltAreas.
	AllNavAreas()[0]->AddConnection(AllNavAreas()[1], NAV_EAST);
	AllNavAreas()[1]->AddConnection(AllNavAreas()[0], NAV_WEST);
	qv::LogCapture log;
	HostConsole().ExecuteLine("nav_analyze");
	// Finishing clears the generating flag, so the loop normally ends well before 20 ticks.
	for (int i = 0; i < 20 && Mesh().IsGenerating(); ++i)
		TestHost().RunTicks(1);
	EXPECT_TRUE(log.Contains("Finding hiding spots...DONE\n")) << log.Text();
	EXPECT_TRUE(log.Contains("Navigation map 'maps/tests/nav_tables.nav' saved.\n"));
	EXPECT_EQ(log.Text().find("Sampling"), std::string::npos);
	TestHost().RunTicks(2);
	// Counted after the restart, so the two areas have been through the file.
	EXPECT_EQ(AllNavAreas().size(), 2u);
	filesystem->RemoveFile("maps/tests/nav_tables.nav", "MOD");
}
} // namespace
