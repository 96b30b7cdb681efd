/*
 * Checks the angle, matrix, vector and box functions in three ways: against double-precision
 * references, against small cases worked by hand, and by round trips that must return to the
 * start. Tests with random input build their own generator, so no state passes from one to
 * another. Exact comparison is kept for results that are copied or computed by the same steps; the
 * rest get a tolerance suited to the size of the numbers. Several checks pass one object as both
 * input and output, which the functions concerned must allow.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "brodel1/math/math_test_util.h"

using mtest::Random;

// Conversions against the rotation composed from elementary turns in double
// precision: tolerance 1e-5 on every matrix element and vector component.
TEST(AngleConversions, MatchComposedRotations)
{
	Random rng;
	for (int i = 0; i < 300; ++i)
	{
		QAngle a = rng.Angles(180.0f);
		mtest::Mat3 ref = mtest::ReferenceAnglesMatrix(a);
		Matrix3x4 m;
		AnglesToMatrix(a, m);
		mtest::ExpectRotationNear(ref, m, 1e-5);
		EXPECT_EQ(0.0f, m[0][3]);

		Vector forward, right, up;
		AnglesToVectors(a, &forward, &right, &up);
		EXPECT_VEC_NEAR(Vector(ref.m[0][0], ref.m[1][0], ref.m[2][0]), forward, 1e-5);
		// Column 1 of the reference is left, so right is compared with its negative.
		EXPECT_VEC_NEAR(Vector(-ref.m[0][1], -ref.m[1][1], -ref.m[2][1]), right, 1e-5);
		EXPECT_VEC_NEAR(Vector(ref.m[0][2], ref.m[1][2], ref.m[2][2]), up, 1e-5);

		Vector row0, row2;
		// The null middle pointer checks that one row can be skipped without disturbing the
		// others.
		AnglesToVectorsTransposed(a, &row0, nullptr, &row2);
		EXPECT_VEC_NEAR(Vector(ref.m[0][0], ref.m[0][1], ref.m[0][2]), row0, 1e-5);
		EXPECT_VEC_NEAR(Vector(ref.m[2][0], ref.m[2][1], ref.m[2][2]), row2, 1e-5);

		Matrix3x4 inv;
		// The inverse is a plain transpose of the same matrix, with no arithmetic on the elements,
		// so equality is exact.
		AnglesToInverseMatrix(a, inv);
		for (int r = 0; r < 3; ++r)
			for (int c = 0; c < 3; ++c)
				EXPECT_EQ(m[c][r], inv[r][c]);
	}
}

TEST(AngleConversions, AxisConventions)
{
	Vector forward, right, up;
	// Yaw 90 turns forward from +x to +y and right from -y to +x; below, pitch 90 looks straight
	// down.
	AnglesToVectors(QAngle(0, 90, 0), &forward, &right, &up);
	EXPECT_VEC_NEAR(Vector(0, 1, 0), forward, 1e-6);
	EXPECT_VEC_NEAR(Vector(1, 0, 0), right, 1e-6);
	EXPECT_VEC_NEAR(Vector(0, 0, 1), up, 1e-6);
	AnglesToForward(QAngle(90, 0, 0), forward);
	EXPECT_VEC_NEAR(Vector(0, 0, -1), forward, 1e-6);
	AnglesToVectors(QAngle(0, 0, 0), nullptr, nullptr, nullptr); // all outputs skipped

	struct Case
	{
		Vector v;
		QAngle expected;
	};
	// Covers both vertical directions, the wrap of negative angles (yaw -90 becomes 270), the sign
	// of pitch, and the zero vector, which answers like straight down.
	const Case cases[] = {
		{Vector(0, 0, 5), QAngle(270, 0, 0)},  {Vector(0, 0, -5), QAngle(90, 0, 0)},
		{Vector(-1, 0, 0), QAngle(0, 180, 0)}, {Vector(0, -1, 0), QAngle(0, 270, 0)},
		{Vector(1, 1, 0), QAngle(0, 45, 0)},   {Vector(1, 0, -1), QAngle(45, 0, 0)},
		{Vector(0, 0, 0), QAngle(90, 0, 0)},
	};
	for (const Case& c : cases)
	{
		QAngle a, exact;
		VectorToAngles(c.v, a);
		VectorToAnglesExact(c.v, exact);
		EXPECT_NEAR(c.expected.x, a.x, 1e-4) << c.v.x << " " << c.v.y << " " << c.v.z;
		EXPECT_NEAR(c.expected.y, a.y, 1e-4);
		EXPECT_EQ(0.0f, a.z);
		EXPECT_NEAR(a.x, exact.x, 1e-5);
		EXPECT_NEAR(a.y, exact.y, 1e-5);
	}
}

TEST(AngleConversions, VectorToAnglesInvertsForward)
{
	Random rng;
	for (int i = 0; i < 200; ++i)
	{
		// Varying the length shows that the angles depend on direction alone; the result is
		// compared with v scaled to unit length.
		Vector v = rng.UnitVector() * rng.Uniform(0.1f, 50.0f);
		QAngle a;
		VectorToAngles(v, a);
		EXPECT_GE(a.x, 0.0f);
		EXPECT_LT(a.x, 360.0f);
		EXPECT_GE(a.y, 0.0f);
		EXPECT_LT(a.y, 360.0f);
		Vector forward;
		AnglesToForward(a, forward);
		EXPECT_VEC_NEAR(v * (1.0f / v.Length()), forward, 1e-5);
	}
}

TEST(AngleConversions, MatrixToAnglesRoundTripAndGimbal)
{
	Random rng;
	for (int i = 0; i < 200; ++i)
	{
		// The limit of 89 keeps pitch off the vertical, where yaw and roll merge. At 89 degrees
		// cos(pitch) is about 0.0175, so rounding errors in the elements weigh some 57 times more
		// in yaw and roll, hence the looser 2e-3.
		QAngle a = rng.Angles(89.0f);
		Matrix3x4 m;
		AnglesToMatrix(a, m);
		QAngle back;
		MatrixToAngles(m, back);
		EXPECT_NEAR(a.x, back.x, 2e-3);
		EXPECT_NEAR(a.y, back.y, 2e-3);
		EXPECT_NEAR(a.z, back.z, 2e-3);

		RadianEuler e;
		Vector origin;
		// A translation is planted to check that it is read out as the origin without affecting
		// the angles. It is cleared again below because RadianEulerToMatrix produces none.
		m[1][3] = 7.0f;
		MatrixToRadianEulerPosition(m, e, origin);
		EXPECT_EQ(Vector(0, 7, 0), origin);
		Matrix3x4 fromEuler;
		RadianEulerToMatrix(e, fromEuler);
		m[1][3] = 0.0f;
		mtest::ExpectMatricesNear(m, fromEuler, 1e-5f);
	}

	// Looking straight down: roll folds into yaw and the rotation is unchanged.
	Matrix3x4 m, back;
	// At pitch 90 the rotation depends on yaw minus roll alone, so 30 and 20 come back as yaw 10
	// and roll 0. The angles differ from the input, which is why the matrices are compared.
	AnglesToMatrix(QAngle(90, 30, 20), m);
	QAngle a;
	MatrixToAngles(m, a);
	EXPECT_EQ(0.0f, a.z);
	AnglesToMatrix(a, back);
	mtest::ExpectMatricesNear(m, back, 1e-5f);
}

TEST(AngleConversions, BasisFromForward)
{
	Vector right, up;
	// The vertical branch assigns constants and a negated z, so exact equality holds.
	VectorToBasis(Vector(0, 0, 1), right, up);
	EXPECT_EQ(Vector(0, -1, 0), right);
	EXPECT_EQ(Vector(-1, 0, 0), up);

	Random rng;
	for (int i = 0; i < 50; ++i)
	{
		Vector f = rng.UnitVector();
		VectorToBasis(f, right, up);
		EXPECT_NEAR(0.0f, right.Dot(f), 1e-5);
		EXPECT_NEAR(0.0f, up.Dot(f), 1e-5);
		EXPECT_NEAR(1.0f, right.Length(), 1e-5);
		EXPECT_NEAR(1.0f, up.Length(), 1e-5);
		EXPECT_VEC_NEAR(f.Cross(up), right, 1e-5); // a right-handed frame forward, right, up

		Matrix3x4 m;
		m[0][3] = 5.0f;
		VectorToMatrix(f, m);
		EXPECT_EQ(5.0f, m[0][3]); // translation untouched
		Vector left;
		MatrixGetColumn(m, 1, left);
		// The matrix form stores left where the basis form returns right, so the two must be
		// opposite.
		EXPECT_VEC_NEAR(-right, left, 1e-5);
	}

	// Zero forward: the vertical fallback, nothing divides by the zero length.
	Matrix3x4 m;
	VectorToMatrix(Vector(0, 0, 0), m);
	for (int r = 0; r < 3; ++r)
		for (int c = 0; c < 3; ++c)
			EXPECT_TRUE(std::isfinite(m[r][c]));
}

TEST(Transforms, PointsDirectionsAndRigidInverse)
{
	Random rng;
	for (int i = 0; i < 100; ++i)
	{
		Matrix3x4 m, inv, product;
		AnglesToMatrixWithPosition(rng.Angles(), rng.InBox(-100, 100), m);
		Vector p = rng.InBox(-50, 50), d = rng.InBox(-1, 1);

		Vector q, back, rd, rdBack;
		MatrixTransformPoint(p, m, q);
		MatrixInverseTransformPoint(q, m, back);
		// Adding and removing a translation of up to 100 per axis costs low digits of p, so points
		// get 1e-3 while the directions below, which skip the translation, get 1e-5.
		EXPECT_VEC_NEAR(p, back, 1e-3);
		MatrixRotateVector(d, m, rd);
		MatrixInverseRotateVector(rd, m, rdBack);
		EXPECT_VEC_NEAR(d, rdBack, 1e-5);

		Vector q2, rd2;
		MatrixTransformPointAndDirection(p, d, m, q2, rd2);
		// The combined call runs the same two functions, so its results match exactly.
		EXPECT_EQ(q, q2);
		EXPECT_EQ(rd, rd2);

		MatrixInvertRigid(m, inv);
		ConcatTransforms(m, inv, product);
		Matrix3x4 identity;
		MatrixSetIdentity(identity);
		mtest::ExpectMatricesNear(identity, product, 1e-4f);

		// Alias-safe forms give the same result as separate outputs.
		Matrix3x4 aliased = m;
		MatrixInvertRigid(aliased, aliased);
		mtest::ExpectMatricesNear(inv, aliased, 0.0f);
		Matrix3x4 a = m, b = inv, expected;
		ConcatTransforms(a, b, expected);
		// out is the left operand here and the right operand below; a must be restored from m in
		// between, as this call overwrites it.
		ConcatTransforms(a, b, a);
		mtest::ExpectMatricesNear(expected, a, 0.0f);
		a = m;
		ConcatTransforms(a, b, b);
		mtest::ExpectMatricesNear(expected, b, 0.0f);

		Matrix3x4 invWithPos;
		AnglesToInverseMatrixWithPosition(QAngle(10, 20, 30), Vector(1, 2, 3), invWithPos);
		Matrix3x4 fwd;
		AnglesToMatrixWithPosition(QAngle(10, 20, 30), Vector(1, 2, 3), fwd);
		// Building the inverse directly from angles must match inverting the forward matrix. inv
		// is reused here, so this has to follow the checks that need its earlier value.
		MatrixInvertRigid(fwd, inv);
		mtest::ExpectMatricesNear(inv, invWithPos, 1e-5f);
	}

	// b swaps the first two columns of a, turning row 1 2 3 into 2 1 3. With the operands
	// reversed, rows would swap instead and the result would start with 4 5 6. Small whole numbers
	// are exact in float, so no tolerance is needed.
	float a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10}, b[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1}, out[9];
	Matrix3x3Multiply(a, b, out);
	const float expected[9] = {2, 1, 3, 5, 4, 6, 8, 7, 10};
	for (int i = 0; i < 9; ++i)
		EXPECT_EQ(expected[i], out[i]);
	Matrix3x3Multiply(a, b, a);
	for (int i = 0; i < 9; ++i)
		EXPECT_EQ(expected[i], a[i]);
}

// The transformed box must hold every transformed corner, and be no larger than needed.
// The product's every bit, signed zeros, infinities and tiny values included, is the one each
// element's sum gives in its written order: the first two products, the third, then the
// translation. Where the sum is not a number, so is the product (which of two not-a-numbers an
// addition hands on is the compiler's choice of operand order, in either form).
TEST(Transforms, ConcatenationKeepsTheWrittenSumsBitForBit)
{
	auto written = [](const Matrix3x4& a, const Matrix3x4& b)
	{
		Matrix3x4 r;
		for (int i = 0; i < 3; ++i)
			for (int j = 0; j < 4; ++j)
			{
				// Storing each step in a volatile float forces it to be rounded to float and keeps
				// the order, so the compiler cannot fuse a product with a sum or carry extra
				// precision into the reference.
				volatile float first = a[i][0] * b[0][j];
				volatile float second = a[i][1] * b[1][j];
				volatile float third = a[i][2] * b[2][j];
				volatile float sum = first + second;
				sum = sum + third;
				if (j == 3)
					sum = sum + a[i][3];
				r[i][j] = sum;
			}
		return r;
	};
	// Besides signed zeros, infinities and NaN, the list has subnormal values (1e-42) and values
	// close to the float maximum, whose products can overflow to infinity.
	const float specials[] = {0.0f, -0.0f, 1.0f, -1.0f, 1e-42f, -1e-42f, 3.4e38f, -3.4e38f, INFINITY, -INFINITY, NAN};
	Random rng(77);
	for (int round = 0; round < 2000; ++round)
	{
		Matrix3x4 a, b;
		for (int i = 0; i < 3; ++i)
			for (int j = 0; j < 4; ++j)
			{
				// Mostly ordinary values; every fourth element of a quarter of the rounds a special one.
				const bool special = round % 4 == 0 && rng.Uniform(0.0f, 1.0f) < 0.25f;
				// a gets one special value per round. Special rounds are multiples of 4, which
				// shares no factor with 11, so round % 11 still visits the whole list. In b
				// specials go to odd columns alone, and the value changes with the column.
				a[i][j] = special ? specials[round % 11] : rng.Uniform(-1000.0f, 1000.0f);
				b[i][j] = special && j % 2 ? specials[(round / 4 + j) % 11] : rng.Uniform(-1000.0f, 1000.0f);
			}
		// A rotation's products of zeros give zeros of either sign.
		if (round % 8 == 1)
		{
			// These rounds are not multiples of 4, so b is ordinary and row 0 yields nothing but
			// zeros. With a column 5, -3, 2 in b all three products are -0 and so is the sum;
			// adding +0 to it anywhere would flip the sign, which the byte comparison notices.
			a[0][0] = -0.0f;
			a[0][1] = 0.0f;
			a[0][2] = -0.0f;
			a[0][3] = -0.0f;
		}
		const Matrix3x4 expected = written(a, b);
		Matrix3x4 out;
		ConcatTransforms(a, b, out);
		for (int i = 0; i < 3; ++i)
			for (int j = 0; j < 4; ++j)
			{
				// NaNs may differ in their bits, so being NaN is enough. Elsewhere memcmp is used
				// because == would take -0 for 0.
				if (std::isnan(expected[i][j]))
					ASSERT_TRUE(std::isnan(out[i][j])) << "round " << round << " " << i << " " << j;
				else
					ASSERT_EQ(0, std::memcmp(&expected[i][j], &out[i][j], sizeof(float)))
						<< "round " << round << " " << i << " " << j << ": " << expected[i][j] << " " << out[i][j];
			}
	}
}

TEST(Transforms, BoundingBoxesEncloseTransformedCorners)
{
	Random rng;
	for (int i = 0; i < 100; ++i)
	{
		Matrix3x4 m;
		AnglesToMatrixWithPosition(rng.Angles(), rng.InBox(-10, 10), m);
		// The added size is positive on each axis, which keeps mins below maxs.
		Vector mins = rng.InBox(-5, 0), maxs = mins + rng.InBox(0.1f, 5);
		// form picks a point function in the first switch and the matching box function in the
		// second, so the two switches must keep the same order.
		for (int form = 0; form < 4; ++form)
		{
			Vector outMins, outMaxs;
			// lo and hi start inside out, so the first corner added replaces both.
			Vector lo(1e30f, 1e30f, 1e30f), hi(-1e30f, -1e30f, -1e30f);
			for (int c = 0; c < 8; ++c)
			{
				// The bits of c choose the corner: c = 5 takes maxs.x, mins.y and maxs.z.
				Vector p((c & 1) ? maxs.x : mins.x, (c & 2) ? maxs.y : mins.y, (c & 4) ? maxs.z : mins.z), q;
				switch (form)
				{
				case 0:
					MatrixTransformPoint(p, m, q);
					break;
				case 1:
					MatrixInverseTransformPoint(p, m, q);
					break;
				case 2:
					MatrixRotateVector(p, m, q);
					break;
				default:
					MatrixInverseRotateVector(p, m, q);
					break;
				}
				BoundsAddPoint(q, lo, hi);
			}
			switch (form)
			{
			case 0:
				TransformBoundingBox(m, mins, maxs, outMins, outMaxs);
				break;
			case 1:
				InverseTransformBoundingBox(m, mins, maxs, outMins, outMaxs);
				break;
			case 2:
				RotateBoundingBox(m, mins, maxs, outMins, outMaxs);
				break;
			default:
				InverseRotateBoundingBox(m, mins, maxs, outMins, outMaxs);
				break;
			}
			// Comparing both faces with the corners' own bounds catches a box that is too large as
			// well as one that is too small.
			EXPECT_VEC_NEAR(lo, outMins, 1e-4);
			EXPECT_VEC_NEAR(hi, outMaxs, 1e-4);
		}
	}
}

TEST(Transforms, SpaceChangesOfAngles)
{
	Random rng;
	for (int i = 0; i < 50; ++i)
	{
		Matrix3x4 frame;
		AnglesToMatrixWithPosition(rng.Angles(60), rng.InBox(-10, 10), frame);
		QAngle a = rng.Angles(60), local, world;
		AnglesToLocalSpace(local, a, frame);
		AnglesToWorldSpace(world, local, frame);
		Matrix3x4 m1, m2;
		// Matrices are compared rather than angles, since different angle triples can describe the
		// same rotation.
		AnglesToMatrix(a, m1);
		AnglesToMatrix(world, m2);
		mtest::ExpectMatricesNear(m1, m2, 1e-4f);

		// AngleChange: the rotation that carries from onto to.
		QAngle from = rng.Angles(60), to = rng.Angles(60), change;
		AngleChange(from, to, &change);
		Matrix3x4 mFrom, mTo, mChange, composed;
		AnglesToMatrix(from, mFrom);
		AnglesToMatrix(to, mTo);
		AnglesToMatrix(change, mChange);
		// The change goes on the left because it is applied after from.
		ConcatTransforms(mChange, mFrom, composed);
		mtest::ExpectMatricesNear(mTo, composed, 1e-4f);
	}
	// A null output must simply return; the test passes by getting past this line.
	AngleChange(QAngle(1, 2, 3), QAngle(4, 5, 6), nullptr);
}

TEST(VectorOps, SmallOperations)
{
	Vector out;
	VectorMultiplyAdd(Vector(1, 2, 3), 2.0f, Vector(1, 0, -1), out);
	EXPECT_EQ(Vector(3, 2, 1), out);
	Vector2D out2;
	Vector2DMultiplyAdd(Vector2D(1, 1), 0.5f, Vector2D(2, 4), out2);
	EXPECT_EQ(Vector2D(2, 3), out2);
	VectorScaleTo(Vector(1, 2, 3), -1.0f, out);
	EXPECT_EQ(Vector(-1, -2, -3), out);
	Vector a(1, 0, 0), b(0, 1, 0);
	VectorCross(a, b, a); // output aliases an input
	EXPECT_EQ(Vector(0, 0, 1), a);
	// The products are -1, 2 and 3: the plain dot product would be 4, the absolute sum is 6.
	EXPECT_EQ(6.0f, DotProductAbsolute(Vector(1, -2, 3), Vector(-1, -1, 1)));
	EXPECT_TRUE(VectorsEqual(Vector(1, 2, 3), Vector(1, 2, 3)));
	EXPECT_FALSE(VectorsEqual(Vector(1, 2, 3), Vector(1, 2, 3.0001f)));

	Vector v(1, 0, 5);
	// Input and output are the same vector, and z must pass through unchanged.
	VectorRotateYaw(v, 90.0f, v);
	EXPECT_VEC_NEAR(Vector(0, 1, 5), v, 1e-6);

	struct Case
	{
		float x;
		int r;
	};
	// The ties 2.5 and -2.5 go to the even 2 and -2, which tells this rounding from half away from
	// zero, where they would give 3 and -3.
	for (Case c : {Case{2.5f, 2}, Case{3.5f, 4}, Case{-2.5f, -2}, Case{1.4f, 1}, Case{-1.6f, -2}})
		EXPECT_EQ(c.r, RoundToInt(c.x)) << c.x;
}
