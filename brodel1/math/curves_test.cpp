#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "brodel1/math/math_test_util.h"
#include "brodel1/math/remap.h"

TEST(AngleArithmetic, WorkedValues)
{
	EXPECT_EQ(3.0f, ApproachValue(10, 0, 3));
	EXPECT_EQ(1.0f, ApproachValue(1, 0, 3));
	EXPECT_EQ(-3.0f, ApproachValue(-10, 0, 3));

	EXPECT_NEAR(30.0f, ApproachAngle(90, 0, 30), 1e-4);
	EXPECT_NEAR(349.99695f, ApproachAngle(350, 10, 30), 1e-4);
	EXPECT_NEAR(349.99695f, ApproachAngle(350, 10, -30), 1e-4); // speed taken as its magnitude
	EXPECT_NEAR(39.99756f, ApproachAngle(90, 10, -30), 1e-4);
	EXPECT_TRUE(std::isfinite(ApproachAngle(1e30f, 0, 5))); // huge angles reduce without overflow

	struct Case
	{
		float a, b, difference;
	};
	for (Case c : {Case{10, 350, 20}, Case{350, 10, -20}, Case{0, 180, 180}, Case{180, 0, -180}, Case{720, 0, 0},
				   Case{-10, 10, -20}})
		EXPECT_NEAR(c.difference, AngleDifference(c.a, c.b), 1e-4) << c.a << " " << c.b;

	EXPECT_EQ(180.0f, AngleNormalize(540));
	EXPECT_EQ(170.0f, AngleNormalize(-190));
	EXPECT_EQ(-170.0f, AngleNormalize(190));
	EXPECT_EQ(270.0f, AngleNormalizePositive(-90));
	EXPECT_EQ(10.0f, AngleNormalizePositive(370));
	EXPECT_EQ(-20.0f, AngleDelta(350, 10));
	EXPECT_EQ(20.0f, AngleDelta(10, 350));
	EXPECT_TRUE(AnglesWithinTolerance(359, 1, 3));
	EXPECT_FALSE(AnglesWithinTolerance(359, 1, 2)); // strict

	// anglemod steps down to whole 65536ths of a turn: 370 keeps 1820 of them past the turn.
	EXPECT_EQ(270.0f, anglemod(-90));
	EXPECT_NEAR(1820 * 360.0f / 65536.0f, anglemod(370), 1e-5);
	EXPECT_NEAR(1820 * 360.0f / 65536.0f, anglemod(10.003f), 1e-5);
	EXPECT_EQ(0.0f, anglemod(360));
}

TEST(Curves, ShapesAndDegenerateRanges)
{
	for (float x : {0.0f, 0.25f, 0.5f, 1.0f})
	{
		EXPECT_NEAR(x, BiasCurve(x, 0.5f), 1e-4); // bias 0.5 is the identity
		EXPECT_NEAR(x, GainCurve(x, 0.5f), 1e-4);
	}
	EXPECT_GT(BiasCurve(0.5f, 0.8f), 0.5f);
	EXPECT_NEAR(0.5f, GainCurve(0.5f, 0.9f), 1e-6);
	EXPECT_EQ(0.0f, CosineEase(0));
	EXPECT_EQ(1.0f, CosineEase(1));
	EXPECT_NEAR(0.5f, CosineEase(0.5f), 1e-7);
	EXPECT_NEAR(0.5f, PeakRemap(0.3f, 0.3f), 1e-7);
	EXPECT_NEAR(0.75f, PeakRemap(0.65f, 0.3f), 1e-6);
	EXPECT_EQ(1.0f, PeakRemap(1.0f, 1.0f)); // no falling half to divide by
	EXPECT_NEAR(0.5f, PeakGainCosineEase(0.3f, 0.3f, 0.5f), 1e-6);
	EXPECT_NEAR(1.0f, PeakGainCosineEase(1.0f, 0.3f, 0.5f), 1e-6);

	EXPECT_NEAR(5.0f, SoftRangeClamp(5, -10, 10, 0), 1e-5);
	EXPECT_NEAR(10.0f, SoftRangeClamp(30, -10, 10, 0), 1e-5);
	EXPECT_NEAR(-10.0f, SoftRangeClamp(-30, -10, 10, 0), 1e-5);
	float compressed = SoftRangeClamp(8.5f, -10, 10, 0);
	EXPECT_LT(compressed, 8.5f);
	EXPECT_GT(compressed, 7.5f);
	EXPECT_NEAR(2.0f, SoftRangeClamp(2, -10, 10, 3), 1e-5); // inside the middle part with the offset applied
	EXPECT_NEAR(7.0f, SoftRangeClamp(30, -10, 10, 3), 1e-5);
	EXPECT_EQ(4.0f, SoftRangeClamp(30, 4, 4, 0)); // empty range: its only value
}

TEST(Splines, CatmullRomAndHermite)
{
	mtest::Random rng;
	for (int i = 0; i < 50; ++i)
	{
		Vector p1 = rng.InBox(-10, 10), p2 = rng.InBox(-10, 10), p3 = rng.InBox(-10, 10), p4 = rng.InBox(-10, 10), out;
		CatmullRomSpline(p1, p2, p3, p4, 0.0f, out);
		EXPECT_VEC_NEAR(p2, out, 1e-5);
		CatmullRomSpline(p1, p2, p3, p4, 1.0f, out);
		EXPECT_VEC_NEAR(p3, out, 1e-4);

		// The tangent is the derivative of the curve.
		float t = rng.Uniform(0.1f, 0.9f);
		Vector a, b, tangent;
		const float h = 1e-3f;
		CatmullRomSpline(p1, p2, p3, p4, t - h, a);
		CatmullRomSpline(p1, p2, p3, p4, t + h, b);
		CatmullRomTangent(p1, p2, p3, p4, t, tangent);
		EXPECT_VEC_NEAR((b - a) * (1.0f / (2 * h)), tangent, 0.05);

		CatmullRomSplineEvenSpacing(p1, p2, p3, p4, 0.0f, out);
		EXPECT_VEC_NEAR(p2, out, 1e-5);
		CatmullRomSplineEvenX(p1, p2, p3, p4, 1.0f, out);
		EXPECT_VEC_NEAR(p3, out, 1e-4);
	}

	// Coincident control points: the outer points collapse, nothing divides by zero.
	Vector out;
	CatmullRomSplineEvenSpacing(Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), Vector(1, 1, 1), 0.5f, out);
	EXPECT_EQ(Vector(1, 1, 1), out);
	CatmullRomSplineEvenX(Vector(0, 0, 0), Vector(0, 1, 0), Vector(0, 2, 0), Vector(0, 3, 0), 0.5f, out);
	EXPECT_TRUE(mtest::Finite(out));
	// Even x: outer points moved to lie dx before p2 and dx after p3.
	CatmullRomSplineEvenX(Vector(-4, 0, 0), Vector(0, 0, 0), Vector(1, 1, 0), Vector(5, 5, 0), 0.5f, out);
	Vector expected;
	CatmullRomSpline(Vector(-1, 0, 0), Vector(0, 0, 0), Vector(1, 1, 0), Vector(2, 2, 0), 0.5f, expected);
	EXPECT_VEC_NEAR(expected, out, 1e-6);

	float h[4];
	HermiteBasis(0, h);
	EXPECT_EQ(1.0f, h[0]);
	EXPECT_EQ(0.0f, h[1] + h[2] + h[3]);
	HermiteBasis(1, h);
	EXPECT_EQ(0.0f, h[0]);
	EXPECT_EQ(1.0f, h[1]);
	EXPECT_EQ(0.0f, h[2]);
	EXPECT_EQ(0.0f, h[3]);
	EXPECT_EQ(3.0f, HermiteSplineScalarThroughPoints(1, 3, 7, 0));
	EXPECT_EQ(7.0f, HermiteSplineScalarThroughPoints(1, 3, 7, 1));
	HermiteSplineThroughPoints(Vector(0, 0, 0), Vector(1, 0, 0), Vector(2, 0, 0), 0.5f, out);
	EXPECT_VEC_NEAR(Vector(1.5f, 0, 0), out, 1e-6); // evenly spaced points: a straight line

	Quaternion q0(0, 0, 0, 1), q1, q2, qout;
	AxisAngleToQuaternion(Vector(0, 0, 1), 30, q1);
	AxisAngleToQuaternion(Vector(0, 0, 1), 60, q2);
	QuaternionHermiteSpline(q0, q1, q2, 0.0f, qout);
	EXPECT_NEAR(1.0f, QuaternionDot(qout, q1), 1e-6);
	QuaternionHermiteSpline(q0, Quaternion(-q1.x, -q1.y, -q1.z, -q1.w), q2, 1.0f, qout);
	EXPECT_NEAR(1.0f, QuaternionDot(qout, q2), 1e-6);
}

TEST(ClosestPoints, LinesSegmentsAndDegenerateLines)
{
	const Vector A(0, 0, 0), B(10, 0, 0);
	struct Case
	{
		Vector p;
		float lineT, segmentT, segmentDistance;
	};
	const Case cases[] = {
		{Vector(5, 3, 0), 0.5f, 0.5f, 3.0f},
		{Vector(15, 0, 4), 1.5f, 1.0f, std::sqrt(25.0f + 16.0f)},
		{Vector(-2, 0, 0), -0.2f, 0.0f, 2.0f},
	};
	for (const Case& c : cases)
	{
		float t;
		Vector out;
		ClosestPointOnLine(c.p, A, B, out, &t);
		EXPECT_NEAR(c.lineT, t, 1e-6);
		EXPECT_VEC_NEAR(Vector(c.lineT * 10, 0, 0), out, 1e-5);
		ClosestPointOnSegment(c.p, A, B, out, &t);
		EXPECT_NEAR(c.segmentT, t, 1e-6);
		EXPECT_NEAR(c.segmentDistance, DistanceToSegment(c.p, A, B), 1e-5);
		EXPECT_NEAR(c.segmentDistance * c.segmentDistance, DistanceSquaredToSegment(c.p, A, B), 1e-4);
		EXPECT_NEAR(Vector(0, c.p.y, c.p.z).Length(), DistanceToLine(c.p, A, B), 1e-5);

		Vector2D p2(c.p.x, c.p.y), out2;
		ClosestPointOnSegment2D(p2, Vector2D(0, 0), Vector2D(10, 0), out2, &t);
		EXPECT_NEAR(c.segmentT, t, 1e-6);
		EXPECT_NEAR(std::fabs(c.p.y), DistanceToLine2D(p2, Vector2D(0, 0), Vector2D(10, 0)), 1e-5);
		EXPECT_NEAR(Vector2D(p2 - out2).LengthSqr(), DistanceSquaredToSegment2D(p2, Vector2D(0, 0), Vector2D(10, 0)),
					1e-5);
	}

	// A line shorter than sqrt(0.00001) is a point.
	float t = 5.0f;
	Vector out;
	ClosestPointOnSegment(Vector(3, 4, 0), A, Vector(0.001f, 0, 0), out, &t);
	EXPECT_EQ(0.0f, t);
	EXPECT_EQ(A, out);
	EXPECT_EQ(5.0f, DistanceToLine(Vector(3, 4, 0), A, A));
	EXPECT_EQ(5.0f, DistanceToSegment2D(Vector2D(3, 4), Vector2D(0, 0), Vector2D(0, 0)));
	Vector dir;
	EXPECT_EQ(0.0f, LineParameterOfClosestPoint(Vector(1, 1, 1), A, A, dir));
	EXPECT_EQ(Vector(0, 0, 0), dir);
}

TEST(ClosestPoints, BetweenTwoLines)
{
	Vector pa, pb;
	float ta, tb;
	ASSERT_TRUE(ClosestPointsBetweenLines(Vector(0, 0, 0), Vector(2, 0, 0), Vector(1, -1, 3), Vector(1, 1, 3), pa, pb,
										  &ta, &tb));
	EXPECT_VEC_NEAR(Vector(1, 0, 0), pa, 1e-6);
	EXPECT_VEC_NEAR(Vector(1, 0, 3), pb, 1e-6);
	EXPECT_NEAR(0.5f, ta, 1e-6);
	EXPECT_NEAR(0.5f, tb, 1e-6);

	// Parallel lines and zero-length lines report false and leave the outputs alone.
	pa = pb = Vector(7, 7, 7);
	ta = tb = 7.0f;
	EXPECT_FALSE(ClosestPointsBetweenLines(Vector(0, 0, 0), Vector(1, 0, 0), Vector(0, 1, 0), Vector(3, 1, 0), pa, pb,
										   &ta, &tb));
	EXPECT_FALSE(ClosestPointsBetweenLines(Vector(0, 0, 0), Vector(0, 0, 0), Vector(0, 1, 0), Vector(3, 1, 0), pa, pb,
										   &ta, &tb));
	EXPECT_EQ(Vector(7, 7, 7), pa);
	EXPECT_EQ(7.0f, tb);
}

TEST(Bounds, ClearAddDistanceClosest)
{
	Vector mins, maxs;
	BoundsClear(mins, maxs);
	EXPECT_EQ(Vector(99999, 99999, 99999), mins);
	BoundsAddPoint(Vector(1, -2, 3), mins, maxs);
	EXPECT_EQ(Vector(1, -2, 3), mins);
	EXPECT_EQ(Vector(1, -2, 3), maxs);
	BoundsAddPoint(Vector(-1, 5, 3), mins, maxs);
	EXPECT_EQ(Vector(-1, -2, 3), mins);
	EXPECT_EQ(Vector(1, 5, 3), maxs);

	const Vector bmin(-1, -1, -1), bmax(1, 1, 1);
	EXPECT_EQ(0.0f, BoxDistanceSquared(bmin, bmax, Vector(0.5f, 0, -1)));
	EXPECT_EQ(4.0f + 9.0f, BoxDistanceSquared(bmin, bmax, Vector(3, 0, -4)));
	Vector closest;
	BoxClosestPoint(bmin, bmax, Vector(3, 0.5f, -4), closest);
	EXPECT_EQ(Vector(1, 0.5f, -1), closest);
}

TEST(Solvers, QuadraticsAndFits)
{
	struct Case
	{
		float a, b, c;
		bool ok;
		float r1, r2;
	};
	const Case cases[] = {
		{1, 0, -4, true, 2, -2}, {0, 2, -4, true, 2, 2}, {0, 0, 1, false, 0, 0},
		{0, 0, 0, true, 0, 0},   {1, 0, 4, false, 0, 0}, {2, -6, 4, true, 2, 1},
	};
	for (const Case& c : cases)
	{
		float r1 = 99, r2 = 99;
		EXPECT_EQ(c.ok, QuadraticRoots(c.a, c.b, c.c, r1, r2)) << c.a << " " << c.b << " " << c.c;
		EXPECT_EQ(c.ok ? c.r1 : 99.0f, r1);
		EXPECT_EQ(c.ok ? c.r2 : 99.0f, r2);
	}

	float a, b, c;
	ASSERT_TRUE(FitQuadraticThroughPoints(-1, 6, 0, 1, 2, 3, a, b, c));
	for (float x : {-1.0f, 0.0f, 2.0f})
	{
		float y = x == -1 ? 6 : (x == 0 ? 1 : 3);
		EXPECT_NEAR(y, a * x * x + b * x + c, 1e-5);
	}
	a = b = c = 42;
	EXPECT_FALSE(FitQuadraticThroughPoints(1, 1, 1, 2, 3, 3, a, b, c));
	EXPECT_EQ(42.0f, a);
	ASSERT_TRUE(FitReciprocalQuadraticThroughPoints(1, 0.5f, 2, 0.25f, 3, 0.1f, a, b, c));
	EXPECT_NEAR(0.25f, 1.0f / (a * 4 + b * 2 + c), 1e-5);
	EXPECT_FALSE(FitReciprocalQuadraticThroughPoints(1, 0.5f, 2, 0.0f, 3, 0.1f, a, b, c));

	Vector normal;
	float dist;
	TrianglePlane(Vector(0, 0, 2), Vector(1, 0, 2), Vector(0, 1, 2), normal, dist);
	EXPECT_VEC_NEAR(Vector(0, 0, 1), normal, 1e-6);
	EXPECT_NEAR(2.0f, dist, 1e-6);
	TrianglePlane(Vector(0, 0, 0), Vector(1, 1, 1), Vector(2, 2, 2), normal, dist); // no area
	EXPECT_EQ(Vector(0, 0, 0), normal);
	EXPECT_EQ(0.0f, dist);
}

TEST(Integers, DivisionLogsPowers)
{
	struct Div
	{
		double n, d;
		int q, r;
	};
	for (Div c :
		 {Div{7, 2, 3, 1}, Div{-7, 2, -4, 1}, Div{-6, 2, -3, 0}, Div{0, 5, 0, 0}, Div{7.5, 2, 3, 1}, Div{5, 0, 0, 0}})
	{
		int q = 99, r = 99;
		FloorDivideWithRemainder(c.n, c.d, q, r);
		EXPECT_EQ(c.q, q) << c.n << "/" << c.d;
		EXPECT_EQ(c.r, r) << c.n << "/" << c.d;
	}
	int q, r;
	FloorDivideWithRemainder(1e300, 1e-300, q, r); // saturates instead of an undefined conversion
	EXPECT_EQ(INT_MAX, q);

	struct Gcd
	{
		int a, b, g;
	};
	for (Gcd c :
		 {Gcd{12, 18, 6}, Gcd{18, 12, 6}, Gcd{7, 7, 7}, Gcd{0, 5, 5}, Gcd{5, 0, 5}, Gcd{-4, -6, 2}, Gcd{-12, 18, 6}})
		EXPECT_EQ(c.g, IntegerGcd(c.a, c.b)) << c.a << " " << c.b;

	struct Log
	{
		int n, log;
	};
	for (Log c : {Log{0, 0}, Log{1, 0}, Log{2, 1}, Log{3, 1}, Log{4, 2}, Log{7, 2}, Log{1024, 10}, Log{-8, 0}})
		EXPECT_EQ(c.log, IntegerLog2(c.n)) << c.n;

	EXPECT_EQ(8, NextPowerOfTwo(5));
	EXPECT_EQ(8, NextPowerOfTwo(8));
	EXPECT_EQ(1, NextPowerOfTwo(-3));
	EXPECT_EQ(1 << 30, NextPowerOfTwo((1 << 30) - 1));
	EXPECT_EQ(0, NextPowerOfTwo((1 << 30) + 1));
	EXPECT_EQ(4, PreviousPowerOfTwo(5));
	EXPECT_EQ(2, PreviousPowerOfTwo(4));
	EXPECT_EQ(0, PreviousPowerOfTwo(1));

	EXPECT_EQ(1024.0f, PowerInteger(2, 10));
	EXPECT_EQ(0.125f, PowerInteger(2, -3));
	EXPECT_EQ(1.0f, PowerInteger(3, 0));
	EXPECT_EQ(0.0f, PowerInteger(2, INT_MIN));
	EXPECT_FLOAT_EQ(8.0f, PowerFloat(4, 1.5f));

	EXPECT_TRUE(IsDenormalFloat(1e-40f));
	EXPECT_FALSE(IsDenormalFloat(0.0f));
	EXPECT_FALSE(IsDenormalFloat(1e-30f));
	EXPECT_FALSE(IsDenormalFloat(std::numeric_limits<float>::infinity()));
}

TEST(SplineRemapValue, SmoothStepBetweenTheEnds)
{
	struct Case
	{
		float value, expected;
	};
	// [0, 10] onto [100, 200]: the ends, the middle, a quarter (3/16 - 2/64 = 0.15625) and beyond the range.
	const Case cases[] = {{0, 100}, {10, 200}, {5, 150}, {2.5f, 115.625f}, {20, 100 + (12 - 16) * 100.0f}};
	for (const Case& c : cases)
		EXPECT_NEAR(SplineRemapValue(c.value, 0, 10, 100, 200), c.expected, 1e-3f) << c.value;
	// An empty range has nothing to divide by: below it the start, from it on the end.
	EXPECT_EQ(SplineRemapValue(4, 5, 5, 1, 2), 1.0f);
	EXPECT_EQ(SplineRemapValue(5, 5, 5, 1, 2), 2.0f);
}

TEST(RemapValClamped, HeldInsideTheTargetSpan)
{
	struct Row
	{
		float value, a, b, c, d, expect;
	} rows[] = {
		{5, 0, 10, 0, 1, 0.5f},	  {-5, 0, 10, 0, 1, 0},	{15, 0, 10, 0, 1, 1},	 {364, 128, 600, 0, 1, 0.5f},
		{0.25f, 0, 0.5f, 0, 1, 0.5f}, {5, 10, 0, 1, 0, 0.5f}, {2, 0, 10, 4, 2, 3.6f},
		{4, 5, 5, 1, 2, 1},	  {5, 5, 5, 1, 2, 2}, // no width: a step at b
	};
	for (const Row& r : rows)
		EXPECT_NEAR(RemapValClamped(r.value, r.a, r.b, r.c, r.d), r.expect, 1e-5f) << r.value << " " << r.a;
}
