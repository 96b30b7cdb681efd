#include "brodel1/math/collision.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brodel1/math/math_test_util.h"
#include "brodel1/math/vmatrix.h"

namespace
{
const Vector kMins(-1, -1, -1), kMaxs(1, 1, 1);

Ray LineRay(const Vector& start, const Vector& end)
{
	Ray r;
	r.Init(start, end);
	return r;
}
} // namespace

TEST(Overlap, PointsBoxesSpheres)
{
	EXPECT_TRUE(IsPointInBox(Vector(1, -1, 0), kMins, kMaxs)); // on the boundary
	EXPECT_FALSE(IsPointInBox(Vector(1.01f, 0, 0), kMins, kMaxs));

	EXPECT_TRUE(BoxesOverlap(kMins, kMaxs, Vector(1, 1, 1), Vector(2, 2, 2))); // touching
	EXPECT_FALSE(BoxesOverlap(kMins, kMaxs, Vector(1.01f, 0, 0), Vector(2, 2, 2)));
	EXPECT_TRUE(BoxExtentsOverlap(Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 0, 0), Vector(1, 1, 1)));
	EXPECT_FALSE(BoxExtentsOverlap(Vector(0, 0, 0), Vector(1, 1, 1), Vector(0, 0, -2.5f), Vector(1, 1, 1)));
	EXPECT_TRUE(SpheresTouch(Vector(0, 0, 0), 1, Vector(3, 0, 0), 2));
	EXPECT_FALSE(SpheresTouch(Vector(0, 0, 0), 1, Vector(3.01f, 0, 0), 2));

	// Exactly touching: strict in one form, inclusive in the other.
	const Vector touching(3, 0, 0);
	EXPECT_FALSE(IsBoxTouchingSphere(kMins, kMaxs, touching, 2));
	EXPECT_TRUE(IsSphereTouchingBox(touching, 2, kMins, kMaxs));
	EXPECT_TRUE(IsBoxTouchingSphere(kMins, kMaxs, touching, 2.01f));
	EXPECT_FALSE(IsBoxExtentsTouchingSphere(Vector(0, 0, 0), Vector(1, 1, 1), touching, 2));
	EXPECT_TRUE(IsBoxExtentsTouchingSphere(Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 2, 0), 1.5f));
	EXPECT_FALSE(IsRectTouchingCircle(Vector2D(-1, -1), Vector2D(1, 1), Vector2D(3, 0), 2));
	EXPECT_TRUE(IsRectTouchingCircle(Vector2D(-1, -1), Vector2D(1, 1), Vector2D(2, 2), 1.5f));

	const Vector apex(0, 0, 0), axis(1, 0, 0);
	const float cos45 = 0.70710678f;
	EXPECT_TRUE(IsPointInCone(Vector(5, 1, 0), apex, axis, cos45, 10));
	EXPECT_FALSE(IsPointInCone(Vector(5, 6, 0), apex, axis, cos45, 10));  // outside the angle
	EXPECT_FALSE(IsPointInCone(Vector(11, 0, 0), apex, axis, cos45, 10)); // beyond the length
	EXPECT_FALSE(IsPointInCone(apex, apex, axis, cos45, 10));             // the apex has no direction
	EXPECT_TRUE(IsPointInCone(apex, apex, axis, -1.0f, 10));

	EXPECT_TRUE(IsSphereHitBySegment(Vector(-5, 1.5f, 0), Vector(10, 0, 0), Vector(0, 0, 0), 1, 0.5f));
	EXPECT_FALSE(IsSphereHitBySegment(Vector(-5, 1.5f, 0), Vector(10, 0, 0), Vector(0, 0, 0), 1, 0.4f));
	EXPECT_FALSE(IsSphereHitBySegment(Vector(-5, 0, 0), Vector(2, 0, 0), Vector(0, 0, 0), 1, 0));  // stops short
	EXPECT_TRUE(IsSphereHitBySegment(Vector(0.5f, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), 1, 0)); // zero delta
}

TEST(Overlap, BoxAgainstTriangle)
{
	// Triangle in the plane z = 0.5 (normal +z).
	const Vector p1(-5, -5, 0.5f), p2(5, -5, 0.5f), p3(-5, 5, 0.5f);
	Plane plane;
	plane.normal = Vector(0, 0, 1);
	plane.dist = 0.5f;
	plane.type = 2;
	const Vector h(1, 1, 1);
	EXPECT_TRUE(IsBoxTouchingTriangle(Vector(0, 0, 0), h, p1, p2, p3, plane, 0));
	EXPECT_FALSE(IsBoxTouchingTriangle(Vector(0, 0, 3), h, p1, p2, p3, plane, 0));      // above the plane
	EXPECT_FALSE(IsBoxTouchingTriangle(Vector(4, 4, 0), h, p1, p2, p3, plane, 0));      // past the hypotenuse
	EXPECT_TRUE(IsBoxTouchingTriangle(Vector(1.2f, 0.5f, 0), h, p1, p2, p3, plane, 0)); // corner reaches over it
	EXPECT_FALSE(IsBoxTouchingTriangle(Vector(0, -7, 0), h, p1, p2, p3, plane, 0));     // beyond an edge
	EXPECT_TRUE(IsBoxTouchingTriangle(Vector(0, -5.5f, 0), h, p1, p2, p3, plane, 0));   // reaches the edge
}

TEST(PlaneFractions, FractionsAndParallelMotion)
{
	PlaneEquation plane(Vector(0, 0, 1), 5);
	EXPECT_FLOAT_EQ(0.25f, SegmentPlaneFraction(Vector(0, 0, 0), Vector(0, 0, 20), plane));
	EXPECT_EQ(0.0f, SegmentPlaneFraction(Vector(0, 0, 0), Vector(1, 0, 0), plane)); // parallel
	EXPECT_FLOAT_EQ(0.25f, RayPlaneFraction(LineRay(Vector(0, 0, 0), Vector(0, 0, 20)), plane));
	EXPECT_FLOAT_EQ(-0.5f, SegmentPlaneFractionNormal(Vector(0, 0, 10), Vector(0, 0, 10), Vector(0, 0, 1), 5));
	EXPECT_FLOAT_EQ(0.5f, SegmentAxialPlaneFraction(Vector(0, 0, 0), Vector(0, 4, 0), 1, 1, 2));
	EXPECT_FLOAT_EQ(0.5f, SegmentAxialPlaneFraction(Vector(0, 0, 0), Vector(0, -4, 0), 1, -1, 2));
	EXPECT_EQ(0.0f, SegmentAxialPlaneFraction(Vector(0, 1, 0), Vector(5, 1, 0), 1, 1, 2));
}

TEST(Spheres, LineAndSegmentIntersections)
{
	float t1, t2;
	ASSERT_TRUE(IntersectLineWithSphereParams(Vector(-5, 0, 0), Vector(10, 0, 0), Vector(0, 0, 0), 1, t1, t2));
	EXPECT_FLOAT_EQ(0.4f, t1);
	EXPECT_FLOAT_EQ(0.6f, t2);
	EXPECT_FALSE(IntersectLineWithSphereParams(Vector(-5, 2, 0), Vector(10, 0, 0), Vector(0, 0, 0), 1, t1, t2));
	// Zero delta: inside or not.
	EXPECT_TRUE(IntersectLineWithSphereParams(Vector(0.5f, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), 1, t1, t2));
	EXPECT_EQ(0.0f, t1);
	EXPECT_FALSE(IntersectLineWithSphereParams(Vector(5, 0, 0), Vector(0, 0, 0), Vector(0, 0, 0), 1, t1, t2));

	ASSERT_TRUE(IntersectSegmentWithSphere(Vector(0, 0, 0), Vector(10, 0, 0), Vector(0, 0, 0), 1, t1, t2));
	EXPECT_EQ(0.0f, t1); // clamped from -0.1
	EXPECT_FLOAT_EQ(0.1f, t2);
	EXPECT_FALSE(IntersectSegmentWithSphere(Vector(-5, 0, 0), Vector(2, 0, 0), Vector(0, 0, 0), 1, t1, t2));
	EXPECT_FALSE(IntersectSegmentWithSphere(Vector(5, 0, 0), Vector(2, 0, 0), Vector(0, 0, 0), 1, t1, t2));

	float tFar, tNear;
	ASSERT_TRUE(IntersectLineWithSphere(Vector(0, 0, 0), 1, Vector(-5, 0, 0), Vector(1, 0, 0), tFar, tNear));
	EXPECT_FLOAT_EQ(6.0f, tFar);
	EXPECT_FLOAT_EQ(4.0f, tNear);
	EXPECT_FALSE(IntersectLineWithSphere(Vector(0, 0, 0), 1, Vector(-5, 0, 0), Vector(0, 0, 0), tFar, tNear));
	EXPECT_FALSE(
		IntersectLineWithSphere(Vector(0, 0, 0), 1, Vector(-5, 1, 0), Vector(1, 0, 0), tFar, tNear)); // grazing
}

TEST(BoxSegments, SlabTests)
{
	struct Case
	{
		Vector origin, delta;
		float tolerance;
		bool hit;
	};
	const Case cases[] = {
		{Vector(-5, 0, 0), Vector(10, 0, 0), 0, true},
		{Vector(-5, 2, 0), Vector(10, 0, 0), 0, false},      // parallel slab, outside
		{Vector(-5, 1.5f, 0), Vector(10, 0, 0), 0.6f, true}, // the tolerance widens the box
		{Vector(-5, 0, 0), Vector(3, 0, 0), 0, false},       // stops short
		{Vector(5, 0, 0), Vector(3, 0, 0), 0, false},        // behind the start
		{Vector(0, 0, 0), Vector(0, 0, 0), 0, true},         // zero delta inside
		{Vector(3, 0, 0), Vector(0, 0, 0), 0, false},        // zero delta outside
		{Vector(-3, -3, -3), Vector(6, 6, 6), 0, true},
		{Vector(-3, 3, 0), Vector(6, -2, 0), 0, false},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(::testing::Message() << c.origin.x << "," << c.origin.y << " + " << c.delta.x << "," << c.delta.y);
		EXPECT_EQ(c.hit, IsBoxHitBySegment(kMins, kMaxs, c.origin, c.delta, c.tolerance));
		Vector inv(c.delta.x ? 1 / c.delta.x : 0, c.delta.y ? 1 / c.delta.y : 0, c.delta.z ? 1 / c.delta.z : 0);
		EXPECT_EQ(c.hit, IsBoxHitBySegmentInverse(kMins, kMaxs, c.origin, c.delta, inv, c.tolerance));
		Ray r = LineRay(c.origin, c.origin + c.delta);
		if (c.tolerance == 0)
		{
			EXPECT_EQ(c.hit, IsBoxHitByRay(kMins, kMaxs, r, 0));
		}
	}

	// A box ray that is not swept overlaps by extents, grown by the tolerance.
	Ray box;
	box.Init(Vector(2.5f, 0, 0), Vector(2.5f, 0, 0), Vector(-1, -1, -1), Vector(1, 1, 1));
	EXPECT_FALSE(IsBoxHitByRay(kMins, kMaxs, box, 0));
	EXPECT_TRUE(IsBoxHitByRay(kMins, kMaxs, box, 0.5f));
	box.Init(Vector(-5, 1.5f, 0), Vector(5, 1.5f, 0), Vector(-1, -1, -1), Vector(1, 1, 1));
	EXPECT_TRUE(IsBoxHitByRay(kMins, kMaxs, box, 0));
}

TEST(BoxTraces, WorkedValues)
{
	TraceResult tr;
	ASSERT_TRUE(TraceSegmentAgainstBox(Vector(-10, 0, 0), Vector(20, 0, 0), kMins, kMaxs, 0, tr));
	EXPECT_FLOAT_EQ(0.45f, tr.fraction);
	EXPECT_VEC_NEAR(Vector(-1, 0, 0), tr.endpos, 1e-5);
	EXPECT_EQ(Vector(-1, 0, 0), tr.plane.normal);
	EXPECT_EQ(1.0f, tr.plane.dist);
	EXPECT_EQ(0, tr.plane.type);
	EXPECT_EQ(1, tr.contents);
	EXPECT_FALSE(tr.startsolid);
	EXPECT_FALSE(tr.allsolid);

	ASSERT_TRUE(TraceSegmentAgainstBox(Vector(0, 0, 0), Vector(20, 0, 0), kMins, kMaxs, 0, tr));
	EXPECT_TRUE(tr.startsolid);
	EXPECT_FALSE(tr.allsolid); // exits at 0.05
	EXPECT_EQ(0.0f, tr.fraction);
	EXPECT_EQ(Vector(0, 0, 0), tr.endpos);
	EXPECT_EQ(Vector(1, 0, 0), tr.plane.normal);
	EXPECT_EQ(0.0f, tr.plane.dist);

	ASSERT_TRUE(TraceSegmentAgainstBox(Vector(0, 0, 0), Vector(0.5f, 0, 0), kMins, kMaxs, 0, tr));
	EXPECT_TRUE(tr.allsolid);

	// Hitting the top from above: the face at maxs on z.
	ASSERT_TRUE(TraceSegmentAgainstBox(Vector(0.2f, 0.3f, 5), Vector(0, 0, -8), kMins, kMaxs, 0, tr));
	EXPECT_FLOAT_EQ(0.5f, tr.fraction);
	EXPECT_EQ(Vector(0, 0, 1), tr.plane.normal);
	EXPECT_EQ(1.0f, tr.plane.dist);
	EXPECT_EQ(2, tr.plane.type);

	// Both ends beyond maxs on x: a miss whatever the other axes say, and the trace stays clear.
	EXPECT_FALSE(TraceSegmentAgainstBox(Vector(2, -10, -10), Vector(1, 20, 20), kMins, kMaxs, 0, tr));
	EXPECT_EQ(1.0f, tr.fraction);
	BoxTraceInfo info;
	EXPECT_FALSE(BoxSlabTest(Vector(2, -10, -10), Vector(1, 20, 20), kMins, kMaxs, 0, info));
	EXPECT_FALSE(info.startsolid);

	// A tolerance moves the entry back along the segment.
	ASSERT_TRUE(TraceSegmentAgainstBox(Vector(-10, 0, 0), Vector(20, 0, 0), kMins, kMaxs, 1.0f, tr));
	EXPECT_FLOAT_EQ(0.4f, tr.fraction);

	// In a frame: a box moved to x = 100 and turned 90 degrees about z.
	Matrix3x4 frame;
	AnglesToMatrixWithPosition(QAngle(0, 90, 0), Vector(100, 0, 0), frame);
	ASSERT_TRUE(
		BoxSlabTestInFrame(Vector(90, 0, 0), Vector(20, 0, 0), frame, Vector(-1, -2, -1), Vector(1, 2, 1), 0, info));
	EXPECT_NEAR(0.4f, info.t1, 1e-5); // the local y extent of 2 lies along world x
}

// A start exactly on a face counts as inside that face: moving away or along it starts in the box,
// and moving into it does too; only a start beyond the face is outside.
TEST(BoxTraces, AStartOnAFaceIsInside)
{
	struct Case
	{
		const char* name;
		Vector start, delta;
		bool hit, startsolid, allsolid;
		float fraction;
	} cases[] = {
		{"on the top, moving away", Vector(0, 0, 1), Vector(0, 0, 5), true, true, true, 0},
		{"on the top, moving along", Vector(0, 0, 1), Vector(0.5f, 0, 0), true, true, true, 0},
		{"on the top, moving in", Vector(0, 0, 1), Vector(0, 0, -4), true, true, false, 0},
		{"on the top, still", Vector(0, 0, 1), Vector(0, 0, 0), true, true, true, 0},
		{"just above the top, moving in", Vector(0, 0, 1.5f), Vector(0, 0, -1), true, false, false, 0.5f},
		{"just above the top, moving away", Vector(0, 0, 1.5f), Vector(0, 0, 1), false, false, false, 1},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		TraceResult tr;
		EXPECT_EQ(TraceSegmentAgainstBox(c.start, c.delta, kMins, kMaxs, 0, tr), c.hit);
		EXPECT_EQ(tr.startsolid, c.startsolid);
		EXPECT_EQ(tr.allsolid, c.allsolid);
		EXPECT_FLOAT_EQ(tr.fraction, c.fraction);
	}
}

TEST(BoxTraces, BoxRaysGrowTheBoxAndAddTheOffset)
{
	Ray ray;
	ray.Init(Vector(-10, 0, 0), Vector(10, 0, 0), Vector(0, -1, -1), Vector(2, 1, 1)); // box centred 1 ahead
	EXPECT_FALSE(ray.m_bIsRay);
	TraceResult tr;
	ASSERT_TRUE(TraceRayAgainstBox(ray, kMins, kMaxs, 0, tr));
	// Centre starts at -9 and the grown box begins at -2: 7 of 20.
	EXPECT_FLOAT_EQ(0.35f, tr.fraction);
	EXPECT_VEC_NEAR(Vector(-10, 0, 0), tr.startpos, 1e-6);
	EXPECT_VEC_NEAR(Vector(-3, 0, 0), tr.endpos, 1e-5);
	EXPECT_EQ(2.0f, tr.plane.dist);

	Ray line = LineRay(Vector(-10, 0, 0), Vector(10, 0, 0));
	ASSERT_TRUE(TraceRayAgainstBox(line, kMins, kMaxs, 0, tr));
	EXPECT_FLOAT_EQ(0.45f, tr.fraction);
}

TEST(Triangles, RayFractionsAndBarycentrics)
{
	const Vector p1(0, 0, 0), p2(4, 0, 0), p3(0, 4, 0); // e1 × e2 points along +z
	Ray down = LineRay(Vector(1, 1, 5), Vector(1, 1, -5));
	Ray up = LineRay(Vector(1, 1, -5), Vector(1, 1, 5));
	EXPECT_FLOAT_EQ(0.5f, IntersectRayWithTriangleFraction(down, p1, p2, p3, true));
	EXPECT_FLOAT_EQ(0.5f, IntersectRayWithTriangleFraction(up, p1, p2, p3, false));
	EXPECT_EQ(-1.0f, IntersectRayWithTriangleFraction(up, p1, p2, p3, true)); // from behind
	EXPECT_EQ(-1.0f, IntersectRayWithTriangleFraction(LineRay(Vector(3, 3, 5), Vector(3, 3, -5)), p1, p2, p3, false));
	EXPECT_EQ(-1.0f, IntersectRayWithTriangleFraction(LineRay(Vector(1, 1, 5), Vector(1, 1, 1)), p1, p2, p3, false));
	EXPECT_EQ(-1.0f, IntersectRayWithTriangleFraction(LineRay(Vector(-5, 1, 0), Vector(5, 1, 0)), p1, p2, p3,
													  false)); // in the plane
	// Zero-area triangles never divide by their zero determinant.
	EXPECT_EQ(-1.0f, IntersectRayWithTriangleFraction(down, p1, p2, Vector(8, 0, 0), false));
	EXPECT_EQ(-1.0f, IntersectRayWithTriangleFraction(down, p1, p1, p1, false));

	// Ending a hair short of the plane still counts within the line-ray allowance.
	EXPECT_FLOAT_EQ(
		1.0f, IntersectRayWithTriangleFraction(LineRay(Vector(1, 1, 1), Vector(1, 1, 0.0005f)), p1, p2, p3, false));

	float u, v, t;
	ASSERT_TRUE(IntersectRayWithTriangleBarycentric(down, p1, p2, p3, u, v, &t));
	EXPECT_FLOAT_EQ(0.25f, u);
	EXPECT_FLOAT_EQ(0.25f, v);
	EXPECT_FLOAT_EQ(0.5f, t);
	Vector back;
	TrianglePointFromCoords(p1, p2, p3, u, v, back);
	EXPECT_VEC_NEAR(Vector(1, 1, 0), back, 1e-6);
	// Outside the triangle but on its plane: coordinates still written, no range check.
	ASSERT_TRUE(
		IntersectRayWithTriangleBarycentric(LineRay(Vector(3, 3, 5), Vector(3, 3, -5)), p1, p2, p3, u, v, nullptr));
	EXPECT_FLOAT_EQ(1.5f, u + v);
	EXPECT_FALSE(IntersectRayWithTriangleBarycentric(LineRay(Vector(1, 1, 5), Vector(1, 1, 2)), p1, p2, p3, u, v, &t));
	EXPECT_FALSE(IntersectRayWithTriangleBarycentric(down, p1, p1, p1, u, v, &t));

	Vector2D p2d;
	TrianglePointFromCoords2D(Vector2D(0, 0), Vector2D(4, 0), Vector2D(0, 4), 0.25f, 0.5f, p2d);
	EXPECT_EQ(Vector2D(1, 2), p2d);
}

TEST(Triangles, PlaneCrossings)
{
	Vector2D out[2];
	PlaneEquation plane(Vector(1, 0, 0), 0.5f);
	ASSERT_EQ(2, TrianglePlaneCrossings(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), plane, out));
	EXPECT_EQ(Vector2D(0.5f, 0), out[0]);
	EXPECT_EQ(Vector2D(0.5f, 0.5f), out[1]);

	// A plane missing the triangle; one touching only a corner region.
	EXPECT_EQ(0, TrianglePlaneCrossings(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0),
										PlaneEquation(Vector(1, 0, 0), 2), out));
	EXPECT_EQ(2, TrianglePlaneCrossings(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0),
										PlaneEquation(Vector(0.70710678f, 0.70710678f, 0), 0.3f), out));
	// A plane parallel to the triangle: nothing.
	EXPECT_EQ(0, TrianglePlaneCrossings(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0),
										PlaneEquation(Vector(0, 0, 1), 0.5f), out));
}

TEST(Quads, CoordinatesOfPoints)
{
	Vector2D uv;
	EXPECT_EQ(1, QuadCoordinatesOfPoint(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0),
										Vector(0.5f, 0.5f, 0), uv));
	EXPECT_FLOAT_EQ(0.5f, uv.x);
	EXPECT_FLOAT_EQ(0.5f, uv.y);
	EXPECT_EQ(0, QuadCoordinatesOfPoint(Vector(0, 0, 0), Vector(1, 0, 0), Vector(1, 1, 0), Vector(0, 1, 0),
										Vector(1.5f, 0.5f, 0), uv));

	// Quads that are not parallelograms go through the quadratic; the coordinates
	// found must lead back to the point. A trapezoid, and one with its parallel
	// sides the other way (which exchanges the roles of the edges), tilted in 3-D.
	mtest::Random rng;
	Matrix3x4 tilt;
	AnglesToMatrixWithPosition(QAngle(20, 30, 40), Vector(3, -2, 7), tilt);
	const Vector shapes[2][4] = {
		{Vector(0, 0, 0), Vector(2, 0, 0), Vector(1.5f, 1, 0), Vector(0.5f, 1, 0)},
		{Vector(0, 0, 0), Vector(1, 0.5f, 0), Vector(1, 1.5f, 0), Vector(0, 2, 0)},
	};
	for (const auto& shape : shapes)
	{
		Vector p[4];
		for (int i = 0; i < 4; ++i)
			MatrixTransformPoint(shape[i], tilt, p[i]);
		for (int i = 0; i < 50; ++i)
		{
			Vector2D expected(rng.Uniform(0.05f, 0.95f), rng.Uniform(0.05f, 0.95f));
			Vector pt;
			QuadPointFromCoords(p[0], p[1], p[2], p[3], expected, pt);
			ASSERT_EQ(1, QuadCoordinatesOfPoint(p[0], p[1], p[2], p[3], pt, uv));
			EXPECT_NEAR(expected.x, uv.x, 1e-3);
			EXPECT_NEAR(expected.y, uv.y, 1e-3);
		}
	}

	Vector2D out2;
	QuadPointFromCoords2D(Vector2D(0, 0), Vector2D(2, 0), Vector2D(2, 2), Vector2D(0, 2), Vector2D(0.25f, 0.5f), out2);
	EXPECT_EQ(Vector2D(0.5f, 1), out2);

	// A quad collapsed to a point has no coordinates; reported, not divided by zero.
	EXPECT_EQ(2, QuadCoordinatesOfPoint(Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1),
										Vector(1, 1, 1), uv));
	EXPECT_EQ(Vector2D(-99999, -99999), uv);
}
