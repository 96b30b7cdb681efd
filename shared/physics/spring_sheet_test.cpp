// The spring sheet: snapping on a long move, the speed limit, springs, control
// points traced into walls, the incremental sweeps and the planes nodes use.
#include <gtest/gtest.h>

#include <cmath>

#include "shared/physics/spring_sheet.h"

namespace
{
// A wall facing -x at x = 50, or everything solid, as the test's world.
struct TestWorld
{
	bool solid = false;
	bool wall = true;
	const SpringSheetTraceResult* answer = nullptr; // when set, every trace answers this
	int traces = 0;
};

void TraceTestWorld(const Vector& start, const Vector& end, const Vector&, const Vector&, unsigned int, void* context,
					SpringSheetTraceResult* result)
{
	TestWorld& world = *static_cast<TestWorld*>(context);
	++world.traces;
	if (world.answer)
	{
		*result = *world.answer;
		return;
	}
	if (world.solid)
	{
		result->startSolid = result->allSolid = true;
		return;
	}
	if (world.wall && end.x > 50.0f && start.x < 50.0f)
	{
		result->fraction = (50.0f - start.x) / (end.x - start.x);
		result->planeNormal = Vector(-1, 0, 0);
		result->planeDistance = -50.0f;
	}
}

// One node, one control point 100 ahead of the origin (forward is +x at zero angles).
struct OnePointSheet
{
	OnePointSheet(int width = 1, int height = 1, int controlPoints = 1) : sheet(nullptr, TraceTestWorld)
	{
		sheet.Init(width, height, controlPoints);
		sheet.SetTraceContext(&world);
		for (int j = 0; j < controlPoints; ++j)
			sheet.SetControlPoint(j, Vector(0, 100, 0));
		sheet.SetPosition(Vector(0, 0, 0), QAngle(0, 0, 0));
	}
	TestWorld world;
	CSpringSheet sheet;
};
} // namespace

TEST(SpringSheetTest, ALongMoveSnapsEveryNode)
{
	struct
	{
		float move;
		bool snaps;
	} cases[] = {{40.0f, true}, {30.0f, false}};
	for (const auto& c : cases)
	{
		CSpringSheet sheet(nullptr, nullptr);
		sheet.Init(2, 2, 0);
		for (int i = 0; i < 4; ++i)
		{
			sheet.Node(i).position = Vector(static_cast<float>(i), 5, 0);
			sheet.Node(i).velocity = Vector(0, 0, 9);
		}
		sheet.SetPosition(Vector(c.move, 0, 0), QAngle(0, 0, 0));
		for (int i = 0; i < 4; ++i)
		{
			EXPECT_EQ(sheet.Node(i).position == Vector(c.move, 0, 0), c.snaps) << c.move << " node " << i;
			EXPECT_EQ(sheet.Node(i).velocity == Vector(0, 0, 0), c.snaps) << c.move << " node " << i;
		}
	}
}

TEST(SpringSheetTest, SpeedIsCutTo1000)
{
	CSpringSheet sheet(nullptr, nullptr);
	sheet.Init(1, 1, 0);
	sheet.Node(0).velocity = Vector(0, 2000, 0);
	sheet.EulerStep(0.01f);
	EXPECT_NEAR(sheet.Node(0).velocity.y, 1000.0f, 0.01f);
	EXPECT_NEAR(sheet.Node(0).position.y, 20.0f, 1e-3f) << "the position moves by the speed before the cut";
}

TEST(SpringSheetTest, SpringsPullAlongTheirLengthAndCoincidentEndsPullNothing)
{
	CSpringSheet sheet(nullptr, nullptr);
	sheet.Init(2, 1, 0);
	sheet.SetSpringConstant(2.0f);
	sheet.AddSpring(0, 1, 10.0f);
	sheet.Node(0).position = Vector(5, 5, 5);
	sheet.Node(1).position = Vector(5, 5, 5);
	sheet.ComputeForces();
	EXPECT_EQ(sheet.Node(0).force, Vector(0, 0, 0));
	EXPECT_EQ(sheet.Node(1).force, Vector(0, 0, 0));
	// Stretched 5 beyond its rest length: 10 units of pull each way.
	sheet.Node(1).position = Vector(20, 5, 5);
	sheet.ComputeForces();
	EXPECT_NEAR(sheet.Node(0).force.x, 10.0f, 1e-4f);
	EXPECT_NEAR(sheet.Node(1).force.x, -10.0f, 1e-4f);
}

TEST(SpringSheetTest, ControlPointsTracedIntoTheWorld)
{
	OnePointSheet clear;
	clear.world.wall = false;
	clear.sheet.FullTraceControlPoint(0);
	EXPECT_FALSE(clear.sheet.PlaneValid(0));
	EXPECT_EQ(clear.sheet.Node(0).position, Vector(100, 0, 0)) << "nothing hit: the node goes to its point";

	OnePointSheet walled;
	walled.sheet.FullTraceControlPoint(0);
	ASSERT_TRUE(walled.sheet.PlaneValid(0));
	EXPECT_EQ(walled.sheet.Plane(0).normal, Vector(-1, 0, 0));
	EXPECT_FLOAT_EQ(walled.sheet.Plane(0).distance, -44.0f) << "6 units off the hit, on the origin's side";
	EXPECT_EQ(walled.sheet.Node(0).position, Vector(44, 0, 0));

	OnePointSheet buried;
	buried.world.solid = true;
	buried.sheet.Node(0).position = Vector(1, 2, 3);
	buried.sheet.FullTraceControlPoint(0);
	ASSERT_TRUE(buried.sheet.PlaneValid(0));
	EXPECT_EQ(buried.sheet.Plane(0).normal, Vector(-1, 0, 0)) << "from the point back to the origin";
	EXPECT_FLOAT_EQ(buried.sheet.Plane(0).distance, -6.0f);
	EXPECT_EQ(buried.sheet.Plane(0).kind, 3);
	EXPECT_EQ(buried.sheet.Node(0).position, Vector(1, 2, 3));
}

TEST(SpringSheetTest, AStoppedTraceTakesTheHitPlaneBeforeTheSolidRule)
{
	// The control point lies 100 along +x; the answers are planes facing -x.
	struct
	{
		const char* what;
		float fraction;
		bool startSolid;
		float planeDistance; // before the 6-unit raise
		uint8_t kind;
		Vector node;
	} cases[] = {
		{"starts in solid, then stops at the wall", 0.5f, true, -50.0f, 0, Vector(44, 0, 0)},
		{"the hit plane keeps its kind", 0.5f, false, -50.0f, 2, Vector(44, 0, 0)},
		{"a wall beyond the point holds the node at the point", 0.5f, false, -150.0f, 0, Vector(100, 0, 0)},
		{"a plane behind the origin pulls the node back to it", 0.5f, false, 50.0f, 0, Vector(-56, 0, 0)},
	};
	for (const auto& c : cases)
	{
		SpringSheetTraceResult answer;
		answer.fraction = c.fraction;
		answer.startSolid = c.startSolid;
		answer.planeNormal = Vector(-1, 0, 0);
		answer.planeDistance = c.planeDistance;
		answer.planeKind = c.kind;
		OnePointSheet sheet;
		sheet.world.answer = &answer;
		sheet.sheet.FullTraceControlPoint(0);
		ASSERT_TRUE(sheet.sheet.PlaneValid(0)) << c.what;
		EXPECT_EQ(sheet.sheet.Plane(0).normal, Vector(-1, 0, 0)) << c.what;
		EXPECT_FLOAT_EQ(sheet.sheet.Plane(0).distance, c.planeDistance + 6.0f) << c.what;
		EXPECT_EQ(sheet.sheet.Plane(0).kind, c.kind) << c.what;
		EXPECT_EQ(sheet.sheet.Node(0).position, c.node) << c.what;
	}
}

TEST(SpringSheetTest, IncrementalSweepsTightenThePlanes)
{
	struct
	{
		int passes;
		float secondSweepDistance; // the wall at -50, raised by the pass's tolerance
	} cases[] = {{1, -50.0f}, {3, -47.0f}};
	for (const auto& c : cases)
	{
		OnePointSheet s;
		s.sheet.SetupIncrementalCollision(0.01f, c.passes, 1, 1);
		EXPECT_FALSE(s.sheet.SimulateIncremental()) << "the first sweep traces";
		EXPECT_FLOAT_EQ(s.sheet.Plane(0).distance, -44.0f);
		EXPECT_TRUE(s.sheet.SimulateIncremental()) << "then it simulates";
		EXPECT_FALSE(s.sheet.SimulateIncremental());
		EXPECT_TRUE(std::isfinite(s.sheet.Plane(0).distance)) << c.passes;
		EXPECT_FLOAT_EQ(s.sheet.Plane(0).distance, c.secondSweepDistance) << c.passes;
	}

	// More control points than a byte counts: every one is traced once a sweep.
	OnePointSheet many(20, 10, 200);
	many.sheet.SetupIncrementalCollision(0.01f, 2, 1, 64);
	int calls = 0;
	while (!many.sheet.SimulateIncremental() && calls < 100)
		++calls;
	EXPECT_EQ(calls, 4) << "200 points, 64 a frame";
	EXPECT_EQ(many.world.traces, 200);
}

TEST(SpringSheetTest, NodesUseTheirOwnAndNeighbouringPlanesOnly)
{
	// Three nodes in a row and one control point: only nodes 0 and 1 can see its plane.
	OnePointSheet s(3, 1, 1);
	s.sheet.FullTraceControlPoint(0);
	for (int i = 0; i < 3; ++i)
		s.sheet.Node(i).position = Vector(80, 0, 0);
	s.sheet.ChoosePlanes(false);
	EXPECT_EQ(s.sheet.Node(0).planeIndex, 0);
	EXPECT_EQ(s.sheet.Node(1).planeIndex, 0);
	EXPECT_EQ(s.sheet.Node(2).planeIndex, -1) << "no plane past the control points";
	EXPECT_NEAR(s.sheet.Node(1).planeFraction, 44.0f / 80.0f, 1e-5f);
	// Within the segment only: a node short of the plane takes none.
	s.sheet.Node(0).position = Vector(20, 0, 0);
	s.sheet.ChoosePlanes(true);
	EXPECT_EQ(s.sheet.Node(0).planeIndex, -1);

	// A step pulls a node with a plane back along its line by the plane's fraction, and stops
	// its motion into the plane.
	s.sheet.Node(1).velocity = Vector(500, 0, 0);
	s.sheet.ChoosePlanes(false);
	s.sheet.EulerStep(0.01f);
	EXPECT_NEAR(s.sheet.Node(1).position.x, 85.0f * 44.0f / 80.0f, 1e-3f);
	EXPECT_FLOAT_EQ(s.sheet.Node(1).velocity.x, 0.0f);
	Vector mins, maxs;
	s.sheet.GetBounds(mins, maxs);
	EXPECT_NEAR(mins.x, 44.0f, 1e-3f) << "node 0 was pushed out to the plane it lay short of";
	EXPECT_EQ(maxs, Vector(80, 0, 0));
}

TEST(SpringSheetTest, AFixedSpringAndGravitySettleTheNode)
{
	OnePointSheet s;
	s.world.wall = false;
	s.sheet.SetFixedPointSpringConstant(50.0f);
	s.sheet.SetSpringDamping(10.0f);
	s.sheet.SetViscousDrag(1.0f);
	s.sheet.SetGravity(100.0f);
	s.sheet.AddFixedPointSpring(0, 0, 0.0f);
	s.sheet.AddGravityNode(0);
	for (int i = 0; i < 1500; ++i)
		s.sheet.Simulate(0.02f, 4);
	// Hanging below its point by gravity over the spring constant.
	EXPECT_NEAR(s.sheet.Node(0).position.x, 100.0f, 0.1f);
	EXPECT_NEAR(s.sheet.Node(0).position.z, -2.0f, 0.1f);
}
