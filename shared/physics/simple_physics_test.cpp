// The fixed-step integrator: whole steps only, draw positions between the last
// two, damping, and the helper's accelerations and constraints.
#include <gtest/gtest.h>

#include "shared/physics/simple_physics.h"

namespace
{
// Constant acceleration; counts the constraint passes.
class CTestHelper final : public CSimplePhysics::IHelper
{
public:
	void ComputeNodeAcceleration(SimpleNode_t*, int, Vector* acceleration) override { *acceleration = accel; }
	void EnforceNodeConstraints(SimpleNode_t*, int) override { ++constraintCalls; }
	Vector accel;
	int constraintCalls = 0;
};

TEST(SimplePhysicsTest, WholeStepsAndDrawFractions)
{
	CSimplePhysics physics;
	physics.Init(0.02f);
	SimpleNode_t node;
	node.position = Vector(1, 0, 0); // moving 1 unit a step along x
	node.previousPosition = Vector(0, 0, 0);
	CTestHelper helper;

	physics.Simulate(&node, 1, &helper, 0.05f, 1.0f);
	EXPECT_EQ(physics.TicksDone(), 3) << "2.5 steps: a step begun counts";
	EXPECT_EQ(helper.constraintCalls, 3);
	EXPECT_NEAR(node.position.x, 4.0f, 1e-4f) << "damping 1 keeps the velocity";
	EXPECT_NEAR(node.drawPosition.x, 3.5f, 1e-3f) << "half-way between the last two";

	physics.Simulate(&node, 1, &helper, 0.005f, 1.0f);
	EXPECT_EQ(physics.TicksDone(), 3) << "no step";
	EXPECT_NEAR(node.drawPosition.x, 3.75f, 1e-3f);
}

TEST(SimplePhysicsTest, AChainWithoutNodesKeepsItsClock)
{
	CSimplePhysics physics;
	physics.Init(0.02f);
	CTestHelper helper;
	physics.Simulate(nullptr, 0, &helper, 0.05f, 1.0f);
	EXPECT_EQ(physics.TicksDone(), 3);
	EXPECT_EQ(helper.constraintCalls, 3) << "the constraints still run each step";
	physics.Init(0.0f);
	physics.Simulate(nullptr, 0, &helper, 0.05f, 1.0f);
	EXPECT_EQ(physics.TicksDone(), 0) << "a step of no length takes none";
}

TEST(SimplePhysicsTest, DampingAndAcceleration)
{
	struct Row
	{
		float damping;
		Vector accel;
		float x; // after one step of 0.1 s from rest at 0 with one unit of last-step motion
	} rows[] = {
		{1.0f, Vector(0, 0, 0), 2.0f},
		{0.0f, Vector(0, 0, 0), 1.0f},
		{0.0f, Vector(200, 0, 0), 2.0f}, // 0.5 x 200 x 0.01
	};
	for (const Row& row : rows)
	{
		CSimplePhysics physics;
		physics.Init(0.1f);
		SimpleNode_t node;
		node.position = Vector(1, 0, 0);
		node.previousPosition = Vector(0, 0, 0);
		CTestHelper helper;
		helper.accel = row.accel;
		physics.Simulate(&node, 1, &helper, 0.1f, row.damping);
		EXPECT_NEAR(node.position.x, row.x, 1e-4f) << row.damping << " " << row.accel.x;
	}
}
} // namespace
