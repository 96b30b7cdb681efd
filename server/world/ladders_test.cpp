// Useable ladders under the host: mount points, dismount points and ladders
// built from end-point pairs.
#include <gtest/gtest.h>

#include <string>

#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/entitylist.h"
#include "server/entry/util.h"
#include "server/world/ladders.h"
#include "server/world/logic_test_util.h"

namespace
{
// A floor whose top is z = 0.
const char* kWorld = "-1000 -1000 -64  1000 1000 0  1\n";

// Each test runs in a world holding only a flat floor, loaded after the base fixture is set up,
// and creates entities from key text as a map would. The helper makes a ladder from two points,
// and the tests then read the settled positions, the log, the overlay bits and the collected
// dismounts.
class LadderTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/ladders.world", kWorld);
	}
	CFuncLadder* Ladder(const char* name, const char* point0, const char* point1)
	{
		return static_cast<CFuncLadder*>(Make("func_useableladder", name, {{"point0", point0}, {"point1", point1}}));
	}
};
} // namespace

TEST_F(LadderTest, MountPointsAreOrderedAndLiftedOntoAFloorTheyAreSunkInto)
{
	CFuncLadder* upward = Ladder("a", "0 0 100", "0 0 -2");
	CFuncLadder* downward = Ladder("b", "0 0 -2", "0 0 100");
	CFuncLadder* deep = Ladder("c", "0 0 100", "0 0 -6");
	EXPECT_EQ(upward->GetTopPosition(), Vector(0, 0, 100));
	// The bottom given as -2 is lifted by a trace, which may stop slightly off the surface, hence
	// the tolerance.
	EXPECT_NEAR(upward->GetBottomPosition().z, 0.0f, 0.05f);
	EXPECT_EQ(downward->GetTopPosition(), upward->GetTopPosition());
	EXPECT_EQ(downward->GetBottomPosition(), upward->GetBottomPosition());
	EXPECT_EQ(upward->GetBottomPosition().x, 0.0f);
	EXPECT_EQ(deep->GetBottomPosition(), Vector(0, 0, -6)) << "too deep: kept where it is";
	EXPECT_NEAR(upward->ComputeLadderDir().z, 100.0f, 0.05f);
	// The list is shared by the whole process, so the test asks for at least its own three
	// ladders.
	EXPECT_GE(CFuncLadder::GetLadderCount(), 3);
	EXPECT_EQ(CFuncLadder::GetLadder(-1), nullptr);
}

TEST_F(LadderTest, ABlockedMountPointIsReportedAndShownAboveDeveloperOne)
{
	struct Row
	{
		const char* developer;
		const char* bottom;
		bool reported;
		bool shown;
	};
	// The depth of -6 stays in the floor and 10 stands clear of it; only a developer level above 1
	// also turns the overlay on.
	for (const Row& row : {Row{"1", "0 0 -6", true, false}, Row{"2", "0 0 -6", true, true}, Row{"2", "0 0 10", false, false}})
	{
		SCOPED_TRACE(std::string(row.developer) + " " + row.bottom);
		CFuncLadder* ladder;
		qv::LogCapture log;
		{
			// The setting is needed only while the ladder spawns, since the overlay bit stays on
			// the ladder afterwards.
			ConVarValue developer("developer", row.developer);
			ladder = Ladder("stuck", "0 0 100", row.bottom);
		}
		EXPECT_EQ(log.Contains("Warning, funcladder with blocked bottom point"), row.reported);
		EXPECT_EQ((ladder->m_debugOverlays & 0x1) != 0, row.shown);
		UTIL_Remove(ladder);
	}
}

TEST_F(LadderTest, DismountPointsNearTheLadderAreCollectedUnlessTheyServeAnother)
{
	// About 70.7 units from the top at (0, 0, 100), so inside the 100-unit limit.
	CBaseEntity* near = Make("info_ladder_dismount", "near", {{"origin", "0 50 50"}});
	// Same place as the one before, so only its target can keep it out.
	Make("info_ladder_dismount", "theirs", {{"origin", "0 50 50"}, {"target", "other"}});
	Make("info_ladder_dismount", "far", {{"origin", "0 200 50"}});
	CBaseEntity* mine = Make("info_ladder_dismount", "mine", {{"origin", "0 -50 100"}, {"target", "ladder"}});
	CFuncLadder* ladder = Ladder("ladder", "0 0 100", "0 0 0");
	Ladder("other", "500 0 100", "500 0 0");
	ASSERT_EQ(ladder->GetDismountCount(), 2);
	EXPECT_EQ(ladder->GetDismount(0), near); // both found around the top, in list order
	EXPECT_EQ(ladder->GetDismount(1), mine);
	EXPECT_EQ(ladder->GetDismount(2), nullptr);
	Fire(ladder, "Disable");
	EXPECT_FALSE(ladder->IsEnabled());
}

TEST_F(LadderTest, TwoEndPointsBuildOneLadderAndGo)
{
	// Handles, not pointers, so the test can see both entities disappear. Only the lower one has a
	// target, so it does the building.
	EHANDLE lower = Make("func_ladderendpoint", "rungs", {{"origin", "300 0 0"}, {"target", "upper"}});
	EHANDLE upper = Make("func_ladderendpoint", "upper", {{"origin", "300 0 120"}});
	lower->Activate(); // as the map loader does once every entity exists
	// One tick lets the queued removals take effect.
	RunTicks(1);
	EXPECT_FALSE(lower.Get());
	EXPECT_FALSE(upper.Get());
	auto* ladder = dynamic_cast<CFuncLadder*>(gEntList.FindEntityByName(nullptr, "rungs"));
	ASSERT_TRUE(ladder);
	// The builder was the lower point, so this also shows that the ends were swapped.
	EXPECT_EQ(ladder->GetTopPosition(), Vector(300, 0, 120));
	EXPECT_NEAR(ladder->GetBottomPosition().z, 0.0f, 0.05f);
}
