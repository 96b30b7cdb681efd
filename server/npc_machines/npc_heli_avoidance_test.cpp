// The avoidance volumes: the push a path gets from a sphere or a box, the lists
// the volumes keep of themselves, and the sphere an airboat carries.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/testing/qv_testing.h"
#include "server/entry/util.h"
#include "server/npc_machines/npc_heli_avoidance.h"
#include "server/world/logic_test_util.h"

TEST(AvoidSpherePush, PushesByDepthOverEntryTime)
{
	const Vector centre(0, 0, 0);
	struct Case
	{
		const char* what;
		Vector start, delta;
		bool passBelow;
		Vector expected;
	};
	// Radius 100 throughout; pushes are direction x depth / max(entry, 0.25) x 1.25.
	const Case cases[] = {
		{"at rest outside", Vector(150, 0, 0), Vector(0, 0, 0), false, Vector(0, 0, 0)},
		{"path that misses", Vector(-300, 0, 150), Vector(600, 0, 0), false, Vector(0, 0, 0)},
		// At rest inside: the segment of length 0 enters at 0, taken as 0.25.
		{"at rest inside, above the middle", Vector(0, 0, 60), Vector(0, 0, 0), false,
		 Vector(0, 0, 1) * (40.0f / 0.25f * 1.25f)},
		{"through the very centre", Vector(-200, 0, 0), Vector(400, 0, 0), false,
		 Vector(0, 0, 1) * (100.0f / 0.25f * 1.25f)},
	};
	for (const Case& c : cases)
	{
		const Vector push = CAvoidSphere::SpherePush(c.start, c.delta, centre, 100.0f, c.passBelow);
		for (int i = 0; i < 3; ++i)
			EXPECT_NEAR(push[i], c.expected[i], 0.01f) << c.what << " axis " << i;
	}

	// A path through the lower half goes over the top, unless the sphere lets it pass below.
	const Vector low = CAvoidSphere::SpherePush(Vector(-400, 0, -50), Vector(800, 0, 0), centre, 100.0f, false);
	EXPECT_GT(low.z, 0.0f);
	const Vector below = CAvoidSphere::SpherePush(Vector(-400, 0, -50), Vector(800, 0, 0), centre, 100.0f, true);
	EXPECT_LT(below.z, 0.0f);
	// Entering later pushes less: the entry time divides the push.
	const Vector soon = CAvoidSphere::SpherePush(Vector(-150, 0, 50), Vector(400, 0, 0), centre, 100.0f, false);
	const Vector late = CAvoidSphere::SpherePush(Vector(-350, 0, 50), Vector(400, 0, 0), centre, 100.0f, false);
	EXPECT_GT(soon.Length(), late.Length());
}

TEST(SmoothRemapClamped, BlendsSmoothlyAndClamps)
{
	struct Case
	{
		float x, a, b, c, d, expected;
	};
	const Case cases[] = {
		{-5, 0, 10, 100, 200, 100},	  {0, 0, 10, 100, 200, 100}, {5, 0, 10, 100, 200, 150},
		{10, 0, 10, 100, 200, 200},	  {50, 0, 10, 100, 200, 200},
		// Falling ranges and the lead rule's point: 250 on 150..300 toward 500..-1000.
		{250, 150, 300, 500, -1000, 500.0f + (20.0f / 27.0f) * -1500.0f}, {7, 6, 11, 256, 64, 256 - 0.104f * 192},
	};
	for (const Case& c : cases)
		EXPECT_NEAR(SmoothRemapClamped(c.x, c.a, c.b, c.c, c.d), c.expected, 0.05f) << c.x;
}

class AvoidVolumeTest : public LogicTest
{
};

TEST_F(AvoidVolumeTest, VolumesListThemselvesUntilRemoved)
{
	const int spheres = CAvoidSphere::Count();
	CBaseEntity* sphere = Make("npc_heli_avoidsphere", "tower", {{"origin", "0 0 500"}, {"radius", "200"}});
	ASSERT_NE(sphere, nullptr);
	EXPECT_EQ(CAvoidSphere::Count(), spheres + 1);
	EXPECT_FLOAT_EQ(static_cast<CAvoidSphere*>(sphere)->GetRadius(), 200.0f);

	// A flyer heading into it from the side is pushed away and up.
	CBaseEntity* flyer = Make("info_target", "flyer", {{"origin", "-700 0 450"}});
	flyer->SetAbsVelocity(Vector(300, 0, 0));
	Vector force;
	CAvoidSphere::ComputeAvoidanceForces(flyer, 350.0f, 2.0f, &force);
	EXPECT_LT(force.x, 0.0f);
	EXPECT_GT(force.z, 0.0f);

	UTIL_Remove(sphere);
	EXPECT_EQ(CAvoidSphere::Count(), spheres) << "gone from the list at once";
	CAvoidSphere::ComputeAvoidanceForces(flyer, 350.0f, 2.0f, &force);
	EXPECT_EQ(force, Vector(0, 0, 0));
}

TEST_F(AvoidVolumeTest, ABoxPushesMostlyUpAndKeepsItsOwnList)
{
	const int boxes = CAvoidBox::Count();
	// "office1" has no brush models: the test gives the volume its bounds.
	CBaseEntity* box = Make("npc_heli_avoidbox", "yard", {{"origin", "0 0 300"}});
	ASSERT_NE(box, nullptr);
	UTIL_SetSize(box, Vector(-100, -100, -50), Vector(100, 100, 50));
	EXPECT_EQ(CAvoidBox::Count(), boxes + 1);
	EXPECT_TRUE(box->GetSolidFlags() & SOLIDF_NOT_SOLID);
	EXPECT_TRUE(box->GetEffects() & EFFECTF_NODRAW);

	const Vector centre = box->WorldSpaceCenter();
	CBaseEntity* flyer = Make("info_target", "flyer");
	flyer->SetAbsOrigin(centre + Vector(-600, 0, 30));
	flyer->SetAbsVelocity(Vector(400, 0, 0));
	Vector force;
	CAvoidBox::ComputeAvoidanceForces(flyer, 350.0f, 2.0f, &force);
	EXPECT_GT(force.z, 0.0f);
	EXPECT_GT(std::fabs(force.z), std::fabs(force.x)) << "the push is mostly vertical";

	flyer->SetAbsOrigin(centre + Vector(5000, 0, 0));
	flyer->SetAbsVelocity(Vector(0, 0, 0));
	CAvoidBox::ComputeAvoidanceForces(flyer, 350.0f, 2.0f, &force);
	EXPECT_EQ(force, Vector(0, 0, 0)) << "at rest far away";

	UTIL_Remove(box);
	EXPECT_EQ(CAvoidBox::Count(), boxes);
}

TEST_F(AvoidVolumeTest, CreateRidesOnItsParent)
{
	CBaseEntity* boat = Make("info_target", "boat", {{"origin", "100 200 0"}});
	CAvoidSphere* sphere = CAvoidSphere::Create(boat, 0, 50.0f, true);
	ASSERT_NE(sphere, nullptr);
	EXPECT_FLOAT_EQ(sphere->GetRadius(), 50.0f);
	EXPECT_TRUE(sphere->m_spawnflags & CAvoidSphere::SF_AVOID_PASS_BELOW);
	EXPECT_EQ(sphere->GetOwnerEntity(), boat);
	EXPECT_EQ(sphere->GetMoveParent(), boat);
	boat->SetAbsOrigin(Vector(-300, 0, 40));
	EXPECT_EQ(sphere->GetAbsOrigin(), Vector(-300, 0, 40));
}
