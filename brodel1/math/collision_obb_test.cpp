#include <gtest/gtest.h>

#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/math/math_test_util.h"

using mtest::Random;

namespace
{
struct Box
{
	Vector origin;
	QAngle angles;
	Vector mins, maxs;
};

Box RandomBox(Random& rng, float spread)
{
	Box b;
	b.origin = rng.InBox(-spread, spread);
	b.angles = rng.Angles();
	b.mins = rng.InBox(-2, -0.2f);
	b.maxs = rng.InBox(0.2f, 2);
	return b;
}

void Corners(const Box& b, Vector out[8])
{
	Matrix3x4 m;
	AnglesToMatrixWithPosition(b.angles, b.origin, m);
	for (int c = 0; c < 8; ++c)
	{
		Vector local((c & 1) ? b.maxs.x : b.mins.x, (c & 2) ? b.maxs.y : b.mins.y, (c & 4) ? b.maxs.z : b.mins.z);
		MatrixTransformPoint(local, m, out[c]);
	}
}

// True when the corners of the two boxes project onto the axis as disjoint intervals.
bool AxisSeparates(const Vector& axis, const Box& a, const Box& b)
{
	Vector ca[8], cb[8];
	Corners(a, ca);
	Corners(b, cb);
	float loA = 1e30f, hiA = -1e30f, loB = 1e30f, hiB = -1e30f;
	for (int i = 0; i < 8; ++i)
	{
		loA = std::fmin(loA, axis.Dot(ca[i]));
		hiA = std::fmax(hiA, axis.Dot(ca[i]));
		loB = std::fmin(loB, axis.Dot(cb[i]));
		hiB = std::fmax(hiB, axis.Dot(cb[i]));
	}
	float slack = 1e-4f * axis.Length();
	return hiA < loB + slack || hiB < loA + slack;
}

// The box ray's box placed at fraction f of its sweep overlaps the oriented box.
bool SweptBoxOverlapsAt(const Ray& ray, float f, const Box& b)
{
	Vector normal;
	return !FindSeparatingAxisOBB(ray.m_vecStart + ray.m_vecDelta * f, QAngle(0, 0, 0), -ray.m_vecExtents,
								  ray.m_vecExtents, b.origin, b.angles, b.mins, b.maxs, 0, normal);
}
} // namespace

TEST(OrientedBoxes, SeparatingAxesReallySeparate)
{
	Random rng;
	int separated = 0, overlapping = 0;
	for (int i = 0; i < 2000; ++i)
	{
		Box a = RandomBox(rng, 3), b = RandomBox(rng, 3);
		Vector normal;
		if (FindSeparatingAxisOBB(a.origin, a.angles, a.mins, a.maxs, b.origin, b.angles, b.mins, b.maxs, 0, normal))
		{
			++separated;
			EXPECT_TRUE(AxisSeparates(normal, a, b)) << i;
		}
		else
			++overlapping;

		// A box whose centre lies inside the other can never be separated.
		Box inside = b;
		Matrix3x4 m;
		AnglesToMatrixWithPosition(a.angles, a.origin, m);
		Vector world;
		MatrixTransformPoint((a.mins + a.maxs) * 0.5f, m, world);
		Matrix3x4 mb;
		AnglesToMatrix(b.angles, mb);
		Vector bCentreOffset;
		MatrixRotateVector((b.mins + b.maxs) * 0.5f, mb, bCentreOffset);
		inside.origin = world - bCentreOffset;
		EXPECT_FALSE(FindSeparatingAxisOBB(a.origin, a.angles, a.mins, a.maxs, inside.origin, inside.angles,
										   inside.mins, inside.maxs, 0, normal));
	}
	EXPECT_GT(separated, 100);
	EXPECT_GT(overlapping, 100);
}

TEST(OrientedBoxes, OverlapOfEqualAndDifferentOrientations)
{
	const Vector m(-1, -1, -1), M(1, 1, 1);
	EXPECT_TRUE(OBBsOverlap(Vector(0, 0, 0), QAngle(0, 0, 0), m, M, Vector(2, 0, 0), QAngle(0, 0, 0), m, M, 0));
	EXPECT_FALSE(OBBsOverlap(Vector(0, 0, 0), QAngle(0, 0, 0), m, M, Vector(2.01f, 0, 0), QAngle(0, 0, 0), m, M, 0));

	// Unit cube against one turned 45 degrees: its corner reaches 1.414 from its centre.
	EXPECT_TRUE(OBBsOverlap(Vector(0, 0, 0), QAngle(0, 0, 0), m, M, Vector(2.3f, 0, 0), QAngle(0, 45, 0), m, M, 0));
	EXPECT_FALSE(OBBsOverlap(Vector(0, 0, 0), QAngle(0, 0, 0), m, M, Vector(2.5f, 0, 0), QAngle(0, 45, 0), m, M, 0));

	// Equal non-zero angles: the offset between origins is taken in the boxes' own frame.
	// Two long boxes turned 90 degrees lie along world y; stacked 3.5 apart on y they overlap.
	const Vector longMin(-2, -1, -1), longMax(2, 1, 1);
	for (float yaw : {90.0f, 90.001f})
	{
		SCOPED_TRACE(yaw);
		EXPECT_TRUE(OBBsOverlap(Vector(0, 0, 0), QAngle(0, 90, 0), longMin, longMax, Vector(0, 3.5f, 0),
								QAngle(0, yaw, 0), longMin, longMax, 0));
		EXPECT_FALSE(OBBsOverlap(Vector(0, 0, 0), QAngle(0, 90, 0), longMin, longMax, Vector(2.5f, 0, 0),
								 QAngle(0, yaw, 0), longMin, longMax, 0));
	}

	// Parallel edges (both boxes share the z axis) far along that axis but overlapping.
	EXPECT_TRUE(OBBsOverlap(Vector(0, 0, 0), QAngle(0, 30, 0), Vector(-1, -1, -50), Vector(1, 1, 50),
							Vector(0.5f, 0.5f, 40), QAngle(0, 75, 0), Vector(-1, -1, -50), Vector(1, 1, 50), 0));
}

TEST(OrientedBoxes, FrameHelpers)
{
	const Vector mins(-1, -2, -3), maxs(3, 2, 1);
	Matrix3x4 toCentre, fromCentre, product, identity;
	WorldToBoxCentre(mins, maxs, toCentre, Vector(5, 6, 7), QAngle(10, 20, 30));
	BoxCentreToWorld(mins, maxs, fromCentre, Vector(5, 6, 7), QAngle(10, 20, 30));
	ConcatTransforms(toCentre, fromCentre, product);
	MatrixSetIdentity(identity);
	mtest::ExpectMatricesNear(identity, product, 1e-5f);
	Vector local;
	MatrixTransformPoint(Vector(5, 6, 7), toCentre, local);
	EXPECT_VEC_NEAR(Vector(-1, 0, 1), local, 1e-5); // the origin sits at -centre in the centred frame

	Matrix3x4 m(1, -2, 3, 9, -4, 5, -6, 9, 7, -8, 9, 9), a;
	MatrixAbs(m, a);
	EXPECT_EQ(2.0f, a[0][1]);
	EXPECT_EQ(8.0f, a[2][1]);

	float interval[2];
	BoxProjectionInterval(Vector(1, -1, 0), Vector(-1, -1, -1), Vector(1, 2, 1), interval);
	EXPECT_EQ(-3.0f, interval[0]);
	EXPECT_EQ(2.0f, interval[1]);
	BoxProjectionIntervalTwoAxes(Vector(1, -1, 5), 0, 1, Vector(-1, -1, -1), Vector(1, 2, 1), interval);
	EXPECT_EQ(-3.0f, interval[0]);
	EXPECT_EQ(2.0f, interval[1]);

	// A world plane carried into a box's frame holds the carried points.
	Matrix3x4 boxToWorld;
	AnglesToMatrixWithPosition(QAngle(15, 25, 35), Vector(1, 2, 3), boxToWorld);
	PlaneEquation world(Vector(0, 0.6f, 0.8f), 4), inBox;
	MatrixInverseTransformPlane(boxToWorld, world, inBox);
	Vector p = world.ClosestPointToOrigin() + Vector(1, 0.8f, -0.6f) * 2.0f, pl;
	MatrixInverseTransformPoint(p, boxToWorld, pl);
	EXPECT_NEAR(inBox.dist, inBox.normal.Dot(pl), 1e-4);
}

// Turning a box by 90 degrees about z gives an axis-aligned box with x and y
// extents exchanged; every oriented trace must agree with the plain box trace.
TEST(OrientedBoxTraces, QuarterTurnMatchesAxisAlignedTrace)
{
	Random rng;
	const Vector origin(10, -5, 2), mins(-1, -3, -2), maxs(2, 1, 1);
	const QAngle quarter(0, 90, 0);
	// Local (x, y) maps to world (-y, x).
	const Vector worldMins = origin + Vector(-maxs.y, mins.x, mins.z),
				 worldMaxs = origin + Vector(-mins.y, maxs.x, maxs.z);
	int hits = 0;
	for (int i = 0; i < 500; ++i)
	{
		Vector start = origin + rng.InBox(-8, 8), delta = (origin - start) * 2.0f + rng.InBox(-4, 4);
		TraceResult expected, actual;
		bool expectedHit = TraceSegmentAgainstBox(start, delta, worldMins, worldMaxs, 0, expected);
		bool hit = TraceSegmentAgainstOrientedBox(start, delta, origin, quarter, mins, maxs, 0, actual);
		ASSERT_EQ(expectedHit, hit) << i;
		if (!hit)
			continue;
		++hits;
		EXPECT_NEAR(expected.fraction, actual.fraction, 1e-4);
		EXPECT_EQ(expected.startsolid, actual.startsolid);
		if (!expected.startsolid)
		{
			EXPECT_VEC_NEAR(expected.plane.normal, actual.plane.normal, 1e-5);
			EXPECT_NEAR(expected.plane.dist, actual.plane.dist, 1e-3);
			EXPECT_VEC_NEAR(expected.endpos, actual.endpos, 1e-3);
			EXPECT_EQ(3, actual.plane.type);
		}

		// Box rays: the same agreement, swept box against oriented box.
		Ray ray;
		Vector half = rng.InBox(0.1f, 1.5f);
		ray.Init(start, start + delta, -half, half);
		bool boxExpected = TraceRayAgainstBox(ray, worldMins, worldMaxs, 0, expected);
		bool boxHit = TraceRayAgainstOrientedBox(ray, origin, quarter, mins, maxs, 0, actual);
		ASSERT_EQ(boxExpected, boxHit) << i;
		if (boxHit)
		{
			EXPECT_NEAR(expected.fraction, actual.fraction, 1e-4);
			EXPECT_EQ(expected.startsolid, actual.startsolid);
			EXPECT_EQ(expected.allsolid, actual.allsolid);
			if (!expected.startsolid)
			{
				EXPECT_VEC_NEAR(expected.plane.normal, actual.plane.normal, 1e-5);
				EXPECT_NEAR(expected.plane.dist, actual.plane.dist, 1e-3);
			}
			EXPECT_VEC_NEAR(expected.endpos, actual.endpos, 1e-3);
		}
	}
	EXPECT_GT(hits, 100);
}

// Against a box at an arbitrary orientation, a box ray's entry fraction is
// checked by stepping the swept box along its path (2000 steps).
TEST(OrientedBoxTraces, SweptBoxEntryMatchesSteppedSweep)
{
	Random rng(99);
	const int kSteps = 2000;
	int hits = 0;
	for (int i = 0; i < 60; ++i)
	{
		Box box = RandomBox(rng, 1);
		Vector start = rng.InBox(-8, 8), delta = -start * 2.0f + rng.InBox(-2, 2);
		Ray ray;
		Vector half = rng.InBox(0.2f, 1.0f);
		ray.Init(start, start + delta, -half, half);
		if (SweptBoxOverlapsAt(ray, 0, box))
			continue;
		int first = -1;
		for (int s = 0; s <= kSteps && first < 0; ++s)
			if (SweptBoxOverlapsAt(ray, float(s) / kSteps, box))
				first = s;

		Matrix3x4 boxToWorld;
		AnglesToMatrixWithPosition(box.angles, box.origin, boxToWorld);
		TraceResult tr;
		bool hit = TraceRayAgainstOBB(ray, boxToWorld, box.mins, box.maxs, 0, tr);
		EXPECT_EQ(first >= 0, hit) << i;
		if (hit && first >= 0)
		{
			++hits;
			EXPECT_NEAR(float(first) / kSteps, tr.fraction, 1.5f / kSteps) << i;
			EXPECT_NEAR(1.0f, tr.plane.normal.Length(), 1e-4);
			EXPECT_LT(tr.plane.normal.Dot(delta), 0.0f); // the face met is one facing the ray
			EXPECT_TRUE(IsOBBHitByRay(ray, box.origin, box.angles, box.mins, box.maxs));
		}
	}
	EXPECT_GT(hits, 20);
}

TEST(OrientedBoxTraces, RayQueriesAndDispatch)
{
	const Vector mins(-1, -1, -1), maxs(1, 1, 1), origin(5, 0, 0);
	const QAngle turned(0, 45, 0);
	Ray line;
	line.Init(Vector(0, 0, 0), Vector(10, 0, 0));
	EXPECT_TRUE(IsOBBHitByRay(line, origin, turned, mins, maxs));
	EXPECT_TRUE(IsOBBHitByRay(line, origin, QAngle(0, 0, 0), mins, maxs));
	line.Init(Vector(0, 1.3f, 0), Vector(10, 1.3f, 0));
	EXPECT_TRUE(IsOBBHitByRay(line, origin, turned, mins, maxs)); // the turned corner reaches y = 1.414
	EXPECT_FALSE(IsOBBHitByRay(line, origin, QAngle(0, 0, 0), mins, maxs));
	line.Init(Vector(0, 1.5f, 0), Vector(10, 1.5f, 0));
	EXPECT_FALSE(IsOBBHitByRay(line, origin, turned, mins, maxs));

	Ray still;
	still.Init(Vector(5, 2.2f, 0), Vector(5, 2.2f, 0), Vector(-1, -1, -1), Vector(1, 1, 1));
	EXPECT_TRUE(IsOBBHitByRay(still, origin, turned, mins, maxs)); // 1.414 + 1 reaches 2.2
	still.Init(Vector(5, 2.6f, 0), Vector(5, 2.6f, 0), Vector(-1, -1, -1), Vector(1, 1, 1));
	EXPECT_FALSE(IsOBBHitByRay(still, origin, turned, mins, maxs));
	Ray swept;
	swept.Init(Vector(0, 3, 0), Vector(10, 3, 0), Vector(-0.5f, -0.5f, -0.5f), Vector(0.5f, 0.5f, 0.5f));
	EXPECT_FALSE(IsOBBHitByRay(swept, origin, turned, mins, maxs));
	swept.Init(Vector(0, 1.8f, 0), Vector(10, 1.8f, 0), Vector(-0.5f, -0.5f, -0.5f), Vector(0.5f, 0.5f, 0.5f));
	EXPECT_TRUE(IsOBBHitByRay(swept, origin, turned, mins, maxs));

	// Line rays take the segment path; its hit is reported in world space.
	TraceResult tr;
	line.Init(Vector(0, 0, 0), Vector(10, 0, 0));
	ASSERT_TRUE(TraceRayAgainstOrientedBox(line, origin, turned, mins, maxs, 0, tr));
	EXPECT_NEAR((5 - 1.41421356f) / 10, tr.fraction, 1e-5);
	EXPECT_NEAR(0.0f, tr.plane.normal.z, 1e-6);
	EXPECT_NEAR(-0.70710678f, tr.plane.normal.x, 1e-5);
	EXPECT_NEAR(tr.plane.dist, tr.plane.normal.Dot(tr.endpos), 1e-5);
	EXPECT_VEC_NEAR(Vector(5 - 1.41421356f, 0, 0), tr.endpos, 1e-4);

	// Starting inside the turned box.
	ASSERT_TRUE(TraceSegmentAgainstOrientedBox(Vector(5, 0, 0), Vector(10, 0, 0), origin, turned, mins, maxs, 0, tr));
	EXPECT_TRUE(tr.startsolid);
	EXPECT_FALSE(tr.allsolid);
	EXPECT_EQ(0.0f, tr.fraction);

	// Early rejection: a segment passing well clear of the box.
	EXPECT_FALSE(TraceSegmentAgainstOrientedBox(Vector(0, 5, 0), Vector(10, 0, 0), origin, turned, mins, maxs, 0, tr));
	EXPECT_EQ(1.0f, tr.fraction);
	Ray clear;
	clear.Init(Vector(0, 5, 0), Vector(10, 5, 0), Vector(-1, -1, -1), Vector(1, 1, 1));
	EXPECT_FALSE(TraceRayAgainstOrientedBox(clear, origin, turned, mins, maxs, 0, tr));
	EXPECT_EQ(0, tr.contents);
}
