// Routes: joining waypoint lists, walking them, their goal distances and the goal's facing and speed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/ai_navigation/ai_waypoint.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"

namespace
{
// A list of waypoints at x = 100 * i, on the nodes given (-1: none).
AI_Waypoint_t* MakeList(const std::vector<int>& nodes, float xStart = 0.0f)
{
	// An empty node list leaves this null. Otherwise the returned head stands for the whole list,
	// which the caller must delete or hand to a path.
	AI_Waypoint_t* first = nullptr;
	AI_Waypoint_t* last = nullptr;
	float x = xStart;
	for (int node : nodes)
	{
		// The flag bits_WP_TO_NODE promises a valid iNode, so a waypoint given -1 goes without it.
		auto* waypoint = AI_Waypoint_t::New(Vector(x, 0, 0), 0.0f, NAV_GROUND, node == -1 ? 0 : bits_WP_TO_NODE, node);
		x += 100.0f;
		if (last)
			last->SetNext(waypoint);
		else
			first = waypoint;
		last = waypoint;
	}
	return first;
}

std::vector<int> NodesOf(const AI_Waypoint_t* first)
{
	std::vector<int> nodes;
	for (; first; first = first->pNext)
		nodes.push_back(first->iNode);
	return nodes;
}

int GoalFlagCount(const AI_Waypoint_t* first)
{
	int count = 0;
	for (; first; first = first->pNext)
		count += (first->m_fWaypointFlags & bits_WP_TO_GOAL) ? 1 : 0;
	return count;
}
} // namespace

// Joining has to free a merged waypoint, keep the links sound both ways and leave the goal flag on
// the new end alone. The {5}, {5} case merges two heads, and the caller's first pointer must
// survive it.
TEST(AIWaypointTest, JoiningListsMergesOnlyAWaypointSharedOnANode)
{
	struct Case
	{
		std::vector<int> first, second, joined;
	};
	const Case cases[] = {
		{{1, 2}, {2, 3}, {1, 2, 3}},
		{{1, 2}, {4, 3}, {1, 2, 4, 3}},
		{{1, -1}, {-1, 3}, {1, -1, -1, 3}},
		{{5}, {5}, {5}},
	};
	// The count is compared with this starting value, so waypoints already taken from the pool
	// don't matter.
	const int pooled = AI_Waypoint_t::PoolCount();
	for (const Case& c : cases)
	{
		AI_Waypoint_t* first = MakeList(c.first);
		// Starting at x = 1000 keeps the junction waypoints apart: in the first case node 2 stands
		// at 100 in one list and at 1000 in the other. They still merge, so the node decides and
		// not the position.
		AI_Waypoint_t* second = MakeList(c.second, 1000.0f);
		// Only the first list carries a goal flag, on its old end. After the join that flag must
		// be found on the last waypoint and nowhere else.
		GetLastWaypoint(first)->ModifyFlags(bits_WP_TO_GOAL, true);
		// From here second must not be used, since its head may have been merged away.
		AddWaypointLists(first, second);
		EXPECT_EQ(NodesOf(first), c.joined);
		EXPECT_EQ(GoalFlagCount(first), 1);
		EXPECT_TRUE(GetLastWaypoint(first)->m_fWaypointFlags & bits_WP_TO_GOAL);
		for (AI_Waypoint_t* w = first; w->pNext; w = w->pNext)
			EXPECT_EQ(w->pNext->pPrev, w);
		DeleteAllWaypoints(first);
	}
	// The merged waypoint went back to the pool with the rest.
	EXPECT_EQ(AI_Waypoint_t::PoolCount(), pooled);
}

TEST(AIWaypointTest, ACopyForgetsItsLinksAndDistance)
{
	AI_Waypoint_t* list = MakeList({7, 8});
	list->flDistToGoal = 12.0f;
	list->flYaw = 90.0f;
	AI_Waypoint_t* copy = AI_Waypoint_t::Copy(*list);
	EXPECT_EQ(copy->iNode, 7);
	EXPECT_EQ(copy->flYaw, 90.0f);
	EXPECT_EQ(copy->flDistToGoal, -1.0f);
	EXPECT_EQ(copy->pNext, nullptr);
	EXPECT_EQ(list->pNext->pPrev, list);
	// The copy hangs on no list, so deleting the list would not free it.
	AI_Waypoint_t::Delete(copy);
	DeleteAllWaypoints(list);
}

TEST(AIPathTest, AdvanceRecordsNodesAndNeverPassesTheGoal)
{
	CAI_Path path;
	// Passing true flags the last waypoint as the goal and takes the goal position from it: the
	// third waypoint, at x = 200.
	path.SetWaypoints(MakeList({3, -1, 9}), true);
	EXPECT_EQ(path.GetGoalPosition(), Vector(200, 0, 0));
	path.Advance();
	EXPECT_EQ(path.GetLastNodeReached(), 3);
	path.Advance();
	EXPECT_EQ(path.GetLastNodeReached(), 3) << "a waypoint off the graph is no node reached";
	EXPECT_TRUE(path.CurWaypointIsGoal());
	// The goal is already current, so both of these calls must leave it in place.
	path.Advance();
	path.Advance();
	ASSERT_FALSE(path.IsEmpty());
	EXPECT_EQ(path.GetCurWaypoint()->iNode, 9);

	// A route whose last waypoint lost its goal flag is ended by force, with a message.
	DeveloperLevel developer(1);
	CAI_Path open;
	// Without the second argument no waypoint is flagged as the goal.
	open.SetWaypoints(MakeList({1}));
	qv::LogCapture log;
	// The sole waypoint is flagged as the goal and stays current. It was never passed, so node 1
	// is not recorded as reached.
	open.Advance();
	EXPECT_TRUE(log.Contains("!!ERROR!! Force end of route with no goal!\n"));
	EXPECT_TRUE(open.CurWaypointIsGoal());
	EXPECT_EQ(open.GetLastNodeReached(), -1);
}

TEST(AIPathTest, GoalDistancesAreFlatOnTheGroundOnly)
{
	CAI_Path path;
	AI_Waypoint_t* a = AI_Waypoint_t::New(Vector(0, 0, 0), 0, NAV_GROUND, 0);
	AI_Waypoint_t* b = AI_Waypoint_t::New(Vector(30, 40, 100), 0, NAV_GROUND, 0);
	AI_Waypoint_t* c = AI_Waypoint_t::New(Vector(30, 40, 160), 0, NAV_FLY, 0);
	a->SetNext(b);
	b->SetNext(c);
	path.SetWaypoints(a, true);
	// A leg is measured by the kind of the waypoint it leads to. The ground leg to b ignores the
	// climb of 100 and gives sqrt(30² + 40²) = 50; the flying leg to c is purely vertical and
	// counts in full, 60.
	EXPECT_FLOAT_EQ(path.GetPathDistanceToGoal(), 50.0f + 60.0f);
	// The way to the first waypoint is added, flat as well: 10 along y, with the height of 500
	// ignored.
	EXPECT_FLOAT_EQ(path.GetPathLength(Vector(0, -10, 500)), 10.0f + 110.0f);
	path.Advance();
	EXPECT_FLOAT_EQ(path.GetPathDistanceToGoal(), 60.0f);
	// Distances are worked out again once a waypoint is put in front.
	path.PrependWaypoint(Vector(0, 0, 100), NAV_FLY, 0);
	EXPECT_FLOAT_EQ(path.GetPathDistanceToGoal(), 50.0f + 60.0f);
	EXPECT_EQ(path.CurWaypointNavType(), NAV_FLY);

	CAI_Path empty;
	EXPECT_EQ(empty.GetPathDistanceToGoal(), 0.0f);
	EXPECT_EQ(empty.GetPathLength(Vector(5, 5, 5)), 0.0f);
	EXPECT_EQ(empty.CurWaypointNavType(), NAV_NONE);
	EXPECT_EQ(empty.NextWaypointPos(), Vector());
}

TEST(AIPathTest, ArrivalActivityAndSequenceExcludeEachOther)
{
	CAI_Path path;
	path.SetArrivalActivity(5);
	EXPECT_EQ(path.GetArrivalActivity(), -1) << "nothing arrives without a route";
	path.SetWaypoints(MakeList({-1}), true);
	// Setting either the sequence or the activity resets the other to -1.
	path.SetArrivalSequence(12);
	EXPECT_EQ(path.GetArrivalSequence(), 12);
	EXPECT_EQ(path.GetArrivalActivity(), -1);
	path.SetArrivalActivity(5);
	EXPECT_EQ(path.GetArrivalActivity(), 5);
	EXPECT_EQ(path.GetArrivalSequence(), -1);

	path.SetWaypointTolerance(3.0f);
	path.SetGoalFlags(1);
	path.SetGoalType(GOALTYPE_LOCATION);
	// Clearing drops the route and what is known of the goal, but the waypoint tolerance outlives
	// it.
	path.Clear();
	EXPECT_TRUE(path.IsEmpty());
	EXPECT_EQ(path.GetWaypointTolerance(), 3.0f);
	EXPECT_EQ(path.GetGoalFlags(), 0);
	EXPECT_EQ(path.GetGoalType(), GOALTYPE_NONE);
	EXPECT_EQ(path.GetGoalSpeed(Vector()), -1.0f);
}

TEST(AIPathTest, GoalDirectionFromTheRouteWhenNoneWasGiven)
{
	CAI_Path path;
	// A zero vector counts as no direction given, so the route's last leg decides.
	path.SetGoalDirection(Vector(0, 0, 0));
	path.SetWaypoints(MakeList({-1, -1}), true);
	// With two waypoints the leg runs from (0,0,0) to (100,0,0), and the position passed in has no
	// effect.
	EXPECT_EQ(path.GetGoalDirection(Vector(900, 900, 0)), Vector(1, 0, 0));
	// A one-waypoint route measures from the position asked about.
	path.Advance();
	EXPECT_EQ(path.GetGoalDirection(Vector(100, -50, 0)), Vector(0, 1, 0));
	// A direction that was given wins over the route and comes back at unit length.
	path.SetGoalDirection(Vector(0, 0, -4));
	EXPECT_EQ(path.GetGoalDirection(Vector()), Vector(0, 0, -1));
}

class AIPathEntityTest : public EntityLevelTest
{
};

namespace
{
// A mover whose smoothed velocity is its own, apart from its instantaneous one.
class CSmoothedMover : public CBaseEntity
{
public:
	QV_CLASS(CSmoothedMover, CBaseEntity);
	Vector GetSmoothedVelocity() override { return smoothed; }
	Vector smoothed{0.0f, 0.0f, 0.0f};
};
} // namespace
QV_ENTITY_FACTORY(test_smoothed_mover, CSmoothedMover);

TEST_F(AIPathEntityTest, GoalSpeedAndDirectionFollowTheirTargets)
{
	auto* mover = static_cast<CSmoothedMover*>(CreateEntityByName("test_smoothed_mover"));
	ASSERT_NE(mover, nullptr);
	mover->SetAbsOrigin(Vector(60, 80, 0));
	CAI_Path path;
	path.SetWaypoints(MakeList({-1, -1}), true); // (0,0,0) -> (100,0,0)
	path.SetGoalDirection(mover);
	// The mover stands 100 units from the first waypoint, so (60, 80) becomes (0.6, 0.8).
	const Vector direction = path.GetGoalDirection(Vector(500, 500, 0));
	EXPECT_NEAR(direction.x, 0.6f, 1e-5f) << "from the waypoint before the last";
	EXPECT_NEAR(direction.y, 0.8f, 1e-5f);

	// A fixed direction replaces the mover as the source, so the speeds below are measured along x
	// alone.
	path.SetGoalDirection(Vector(1, 0, 0));
	path.SetGoalSpeed(mover);
	struct Case
	{
		Vector velocity;
		float ownSpeed, expected;
	};
	// The expected speed is the target's velocity along the goal direction, no less than zero,
	// plus the path's own speed unless that is negative. For (30, 70) the sideways 70 is ignored:
	// 30 + 40 = 70, or 30 alone with -1.
	const Case cases[] = {
		{Vector(-50, 0, 0), 40.0f, 40.0f}, // moving away from the goal direction adds nothing
		{Vector(-50, 0, 0), -1.0f, 0.0f},
		{Vector(30, 70, 0), 40.0f, 70.0f},
		{Vector(30, 70, 0), -1.0f, 30.0f},
	};
	for (const Case& c : cases)
	{
		// The speed follows the smoothed velocity, not a momentary jolt.
		mover->smoothed = c.velocity;
		// Were this velocity used instead, the first case would give 540 rather than 40.
		mover->SetAbsVelocity(Vector(500, 0, 0));
		path.SetGoalSpeed(c.ownSpeed);
		EXPECT_FLOAT_EQ(path.GetGoalSpeed(Vector()), c.expected);
	}
	UTIL_Remove(mover);
}
