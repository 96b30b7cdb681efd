// Rays and swept boxes against a hitbox set placed by bone matrices.
#include <gtest/gtest.h>

#include "brodel1/math/collision.h"
#include "brodel1/studio/studio.h"
#include "server/animation/animation_test_util.h"
#include "shared/animation/bone_setup.h"
#include "shared/animation/hitbox_trace.h"

namespace
{
// Two overlapping boxes along +x (the far one listed first), and one whose bone has other contents.
const char* const kModel = R"(
bone root -1 0 0 0 0 0 0
bone far root 0 0 0 0 0 0 physicsbone 3
bone near root 0 0 0 0 0 0 physicsbone 4
bone glass root 0 0 0 0 0 0 contents 8
hitboxset body
hitbox far 2 15 -5 -5 25 5 5
hitbox near 1 5 -5 -5 20 5 5
hitbox glass 7 -40 -5 -5 -30 5 5
)";

// Kept beside an unscaled, unturned model so hitbox coordinates are also world coordinates until a
// test turns a bone. The index is the bone's place in kModel: 0 root, 1 far, 2 near, 3 glass. The
// pointers aim into this same object, so a copy of it would still refer to the matrices of the one
// it was copied from.
struct Placed
{
	Matrix3x4 matrices[4];
	Matrix3x4* pointers[4];
	Placed()
	{
		for (int i = 0; i < 4; ++i)
		{
			MatrixSetIdentity(matrices[i]);
			pointers[i] = &matrices[i];
		}
	}
};

TEST(TraceToHitboxes, RayFindsTheNearestHitbox)
{
	CTestModel model(kModel);
	const StudioHitboxSet* set = StudioHeader_HitboxSet(model, 0);
	Placed bones;
	Ray ray;
	ray.Init(Vector(-10, 0, 0), Vector(40, 0, 0));
	TraceResult trace;
	ASSERT_TRUE(TraceToHitboxes(ray, model, set, bones.pointers, 1, trace));
	EXPECT_EQ(trace.hitbox, 1) << "the nearer box, though listed second";
	EXPECT_EQ(trace.hitgroup, 1);
	EXPECT_EQ(trace.physicsbone, 4);
	EXPECT_EQ(trace.contents, 1 | CONTAINS_HITBOX);
	// The near box spans x 5 to 20, so the ray from x = -10 travels 15 of its 50 units to reach
	// the face at x = 5.
	EXPECT_NEAR(trace.fraction, 15.0f / 50.0f, 1e-5f);
	EXPECT_TRUE(Near(trace.endpos, Vector(5, 0, 0)));
	EXPECT_TRUE(Near(trace.plane.normal, Vector(-1, 0, 0), 1e-5f));
	// The plane distance is the normal dotted with a point on the face: (-1, 0, 0) with (5, 0, 0)
	// gives -5.
	EXPECT_NEAR(trace.plane.dist, -5.0f, 1e-4f);
	EXPECT_EQ(trace.plane.type, 3);
	EXPECT_FALSE(trace.startsolid);

	// A bone turned a quarter: the hit side's normal follows the bone's axes.
	AnglesToMatrix(QAngle(0, 90, 0), bones.matrices[2]);
	// The quarter turn lays the near box along world y, from 5 to 20, so a ray going up y enters
	// it at y = 5. The far box has not turned and covers x 15 to 25, which a ray at x = 0 misses.
	ray.Init(Vector(0, -10, 0), Vector(0, 40, 0));
	ASSERT_TRUE(TraceToHitboxes(ray, model, set, bones.pointers, 1, trace));
	EXPECT_EQ(trace.hitbox, 1);
	EXPECT_TRUE(Near(trace.plane.normal, Vector(0, -1, 0), 1e-5f));
	EXPECT_TRUE(Near(trace.endpos, Vector(0, 5, 0), 1e-4f));
}

TEST(TraceToHitboxes, StartSolidMissesAndContents)
{
	CTestModel model(kModel);
	const StudioHitboxSet* set = StudioHeader_HitboxSet(model, 0);
	Placed bones;
	Ray ray;
	TraceResult trace;
	// x = 10 is inside the near box (5 to 20) but outside the far one (15 to 25), so the solid
	// start can come from the near box alone.
	ray.Init(Vector(10, 0, 0), Vector(10, 0, 10));
	ASSERT_TRUE(TraceToHitboxes(ray, model, set, bones.pointers, 1, trace));
	EXPECT_TRUE(trace.startsolid);

	// At y = 20 the ray passes beside both boxes, which reach only to y = 5; a miss leaves the
	// fraction at 1.
	ray.Init(Vector(-10, 20, 0), Vector(40, 20, 0));
	EXPECT_FALSE(TraceToHitboxes(ray, model, set, bones.pointers, 1, trace));
	EXPECT_EQ(trace.fraction, 1.0f);

	// This stretch crosses the glass box at x -40 to -30. Its bone's contents, 8, share no bit
	// with mask 1, so the same ray hits only once the mask is 8.
	ray.Init(Vector(-50, 0, 0), Vector(-20, 0, 0));
	EXPECT_FALSE(TraceToHitboxes(ray, model, set, bones.pointers, 1, trace)) << "the glass bone's contents differ";
	ASSERT_TRUE(TraceToHitboxes(ray, model, set, bones.pointers, 8, trace));
	EXPECT_EQ(trace.hitgroup, 7);

	bones.pointers[2] = nullptr;
	ray.Init(Vector(-10, 0, 0), Vector(40, 0, 0));
	ASSERT_TRUE(TraceToHitboxes(ray, model, set, bones.pointers, 1, trace));
	EXPECT_EQ(trace.hitbox, 0) << "a bone without a matrix is not tested";
}

TEST(TraceToHitboxes, SweptBoxes)
{
	CTestModel model(kModel);
	const StudioHitboxSet* set = StudioHeader_HitboxSet(model, 0);
	Placed bones;
	Ray ray;
	TraceResult trace;
	ray.Init(Vector(-10, 0, 0), Vector(40, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1));
	ASSERT_TRUE(TraceToHitboxes(ray, model, set, bones.pointers, 1, trace));
	EXPECT_EQ(trace.hitbox, 1);
	// The moving box reaches 1 unit ahead of its centre, so it touches the face at x = 5 when the
	// centre is at x = 4: 14 of 50 units.
	EXPECT_NEAR(trace.fraction, 14.0f / 50.0f, 1e-4f);

	// Starting inside the first matching box ends the search there, though a later one is nearer.
	ray.Init(Vector(18, 0, 0), Vector(40, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1));
	// Around x = 18 the moving box overlaps both the far box (15 to 25) and the near one (5 to
	// 20), so the result depends on list order, and the far box is hitbox 0.
	ASSERT_TRUE(TraceToHitboxes(ray, model, set, bones.pointers, 1, trace));
	EXPECT_TRUE(trace.startsolid);
	EXPECT_EQ(trace.hitbox, 0);
}
} // namespace
