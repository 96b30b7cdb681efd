#include <gtest/gtest.h>

#include <cmath>

#include "brodel1/math/math_test_util.h"

using mtest::Random;

namespace
{
void ExpectQuaternionNear(const Quaternion& a, const Quaternion& b, float tol)
{
	EXPECT_NEAR(a.x, b.x, tol);
	EXPECT_NEAR(a.y, b.y, tol);
	EXPECT_NEAR(a.z, b.z, tol);
	EXPECT_NEAR(a.w, b.w, tol);
}

// Textbook slerp in double precision: sin((1-t)θ)/sin θ · p + sin(tθ)/sin θ · q.
Quaternion ReferenceSlerp(const Quaternion& p, const Quaternion& q, double t)
{
	double dot = double(p.x) * q.x + double(p.y) * q.y + double(p.z) * q.z + double(p.w) * q.w;
	double theta = std::acos(std::fmin(1.0, dot));
	double a = std::sin((1 - t) * theta) / std::sin(theta), b = std::sin(t * theta) / std::sin(theta);
	return Quaternion(float(a * p.x + b * q.x), float(a * p.y + b * q.y), float(a * p.z + b * q.z),
					  float(a * p.w + b * q.w));
}
} // namespace

// Tolerance 1e-5 on every element against the double-precision references.
TEST(Quaternions, MatrixAgreesWithAxisAngleReference)
{
	Random rng;
	for (int i = 0; i < 300; ++i)
	{
		Quaternion q = rng.UnitQuaternion();
		Matrix3x4 m;
		m[2][3] = 9.0f;
		QuaternionToMatrix(q, m);
		mtest::ExpectRotationNear(mtest::ReferenceQuaternionMatrix(q.x, q.y, q.z, q.w), m, 1e-5);
		EXPECT_EQ(9.0f, m[2][3]);

		// And back: the recovered quaternion describes the same rotation.
		Quaternion back;
		Vector origin;
		MatrixToQuaternionPosition(m, back, origin);
		EXPECT_EQ(Vector(0, 0, 9), origin);
		Matrix3x4 again;
		QuaternionToMatrix(back, again);
		mtest::ExpectRotationNear(mtest::ReferenceQuaternionMatrix(q.x, q.y, q.z, q.w), again, 1e-5);
		EXPECT_NEAR(1.0f, std::fabs(QuaternionDot(q, back)), 1e-5);

		// Angles, quaternion and matrix agree.
		QAngle a = rng.Angles(89);
		Quaternion qa;
		AnglesToQuaternion(a, qa);
		Matrix3x4 fromQ, fromA;
		QuaternionToMatrix(qa, fromQ);
		AnglesToMatrix(a, fromA);
		mtest::ExpectRotationNear(mtest::ReferenceAnglesMatrix(a), fromQ, 1e-5);
		QAngle qAngles;
		QuaternionToAngles(qa, qAngles);
		EXPECT_NEAR(a.x, qAngles.x, 1e-2);
		EXPECT_NEAR(a.y, qAngles.y, 1e-2);
		RadianEuler e;
		QuaternionToRadianEuler(qa, e);
		EXPECT_NEAR(a.z * mtest::kPi / 180, e.x, 2e-4);
	}
}

TEST(Quaternions, AxisAngleAgreesWithRodrigues)
{
	Random rng;
	for (int i = 0; i < 200; ++i)
	{
		Vector axis = rng.UnitVector();
		float degrees = rng.Uniform(-179.0f, 179.0f);
		Quaternion q;
		AxisAngleToQuaternion(axis, degrees, q);
		Matrix3x4 m;
		QuaternionToMatrix(q, m);
		mtest::ExpectRotationNear(mtest::ReferenceAxisAngle(axis.x, axis.y, axis.z, degrees), m, 1e-5);

		Vector axisBack;
		float degreesBack;
		QuaternionToAxisAngle(q, axisBack, degreesBack);
		if (degrees < 0)
		{
			// Returned as the positive turn about the opposite axis or the same turn folded.
			degreesBack = -degreesBack;
			axisBack = -axisBack;
		}
		EXPECT_NEAR(std::fabs(degrees), std::fabs(degreesBack), 1e-2);
		EXPECT_NEAR(1.0f, std::fabs(axisBack.Dot(axis)), 1e-4);
	}

	Vector axis(5, 5, 5);
	float degrees = 1.0f;
	QuaternionToAxisAngle(Quaternion(0, 0, 0, 1), axis, degrees);
	EXPECT_EQ(0.0f, degrees);
	EXPECT_EQ(Vector(0, 0, 0), axis);
	// A w a rounding step above 1 must not give NaN.
	QuaternionToAxisAngle(Quaternion(0, 0, 0, 1.0000001f), axis, degrees);
	EXPECT_EQ(0.0f, degrees);

	AngleChangeAxisAngle(QAngle(0, 0, 0), QAngle(0, 90, 0), axis, degrees);
	EXPECT_NEAR(90.0f, degrees, 1e-3);
	EXPECT_VEC_NEAR(Vector(0, 0, 1), axis, 1e-5);
}

TEST(Quaternions, SlerpAgreesWithReference)
{
	Random rng;
	for (int i = 0; i < 300; ++i)
	{
		Quaternion p = rng.UnitQuaternion(), q = rng.UnitQuaternion(), aligned;
		QuaternionAlign(p, q, aligned);
		float t = rng.Uniform(0.0f, 1.0f);
		Quaternion out;
		QuaternionSlerp(p, q, t, out);
		ExpectQuaternionNear(ReferenceSlerp(p, aligned, t), out, 1e-5f);
		EXPECT_GE(QuaternionDot(p, aligned), 0.0f);
	}
}

TEST(Quaternions, SlerpEndsAndOppositeInputs)
{
	Quaternion p(0, 0, 0.38268343f, 0.92387953f), q(0.5f, 0.5f, 0.5f, 0.5f), out, aligned;
	QuaternionAlign(p, q, aligned);
	QuaternionSlerp(p, q, 0.0f, out);
	ExpectQuaternionNear(p, out, 1e-6f);
	QuaternionSlerp(p, q, 1.0f, out);
	ExpectQuaternionNear(aligned, out, 1e-6f);

	Quaternion minusP(-p.x, -p.y, -p.z, -p.w);
	for (float t : {0.0f, 0.3f, 1.0f})
	{
		QuaternionSlerp(p, minusP, t, out);
		ExpectQuaternionNear(p, out, 1e-6f);
	}

	// Unaligned and opposite: the perpendicular path keeps unit length and starts at p.
	QuaternionSlerpUnaligned(p, minusP, 0.0f, out);
	EXPECT_NEAR(p.x, out.x, 1e-6);
	EXPECT_NEAR(p.y, out.y, 1e-6);
	EXPECT_NEAR(p.z, out.z, 1e-6);
	QuaternionSlerpUnaligned(p, minusP, 0.5f, out);
	for (int i = 0; i < 4; ++i)
		EXPECT_TRUE(std::isfinite(out[i]));

	// Nearly equal inputs blend linearly instead of dividing by sin of a tiny angle.
	Quaternion nearP(p.x + 1e-8f, p.y, p.z, p.w);
	QuaternionSlerpUnaligned(p, nearP, 0.5f, out);
	ExpectQuaternionNear(p, out, 1e-6f);
}

TEST(Quaternions, AlignAddMultiplyScale)
{
	// Equal distance keeps q; only a strictly nearer -q is taken.
	Quaternion p(1, 0, 0, 0), q(0, 1, 0, 0), out;
	QuaternionAlign(p, q, out);
	EXPECT_EQ(q, out);
	Quaternion r(-0.6f, 0, 0, 0.8f);
	QuaternionAlign(p, r, out);
	EXPECT_EQ(Quaternion(0.6f, -0.0f, -0.0f, -0.8f), out);
	QuaternionAlign(p, r, r); // output may be q itself
	EXPECT_EQ(out, r);

	QuaternionAdd(p, Quaternion(-1, 0, 0, 0), out);
	EXPECT_EQ(Quaternion(2, 0, 0, 0), out);

	Random rng;
	for (int i = 0; i < 100; ++i)
	{
		Quaternion a = rng.UnitQuaternion(), b = rng.UnitQuaternion(), ab;
		QuaternionMultiply(a, b, ab);
		Matrix3x4 ma, mb, mab, product;
		QuaternionToMatrix(a, ma);
		QuaternionToMatrix(b, mb);
		QuaternionToMatrix(ab, mab);
		ConcatTransforms(ma, mb, product);
		mtest::ExpectMatricesNear(product, mab, 1e-5f);

		Quaternion aliased = a;
		QuaternionMultiply(aliased, b, aliased);
		ExpectQuaternionNear(ab, aliased, 0.0f);

		// Scaling by -1 inverts; by 0.5 twice gives the rotation back.
		Quaternion inverse, identity, half, twice;
		QuaternionScale(a, -1.0f, inverse);
		QuaternionMultiply(a, inverse, identity);
		EXPECT_NEAR(1.0f, std::fabs(identity.w), 1e-4);
		QuaternionScale(a, 0.5f, half);
		QuaternionMultiply(half, half, twice);
		EXPECT_NEAR(1.0f, std::fabs(QuaternionDot(twice, a)), 1e-4);
	}

	Quaternion zero;
	EXPECT_EQ(0.0f, QuaternionNormalize(zero));
	EXPECT_EQ(Quaternion(0, 0, 0, 0), zero);
	Quaternion two(0, 0, 0, 2);
	EXPECT_EQ(2.0f, QuaternionNormalize(two));
	EXPECT_EQ(Quaternion(0, 0, 0, 1), two);
}

TEST(Quaternions, BlendsAndAngles)
{
	Quaternion p(0, 0, 0, 1), q, out;
	AxisAngleToQuaternion(Vector(0, 0, 1), 90.0f, q);
	EXPECT_NEAR(90.0f, QuaternionAngleBetween(p, q), 1e-3);
	EXPECT_EQ(0.0f, QuaternionAngleBetween(q, q));

	QuaternionBlend(p, q, 0.5f, out);
	EXPECT_NEAR(45.0f, QuaternionAngleBetween(p, out), 1e-2);

	// Opposite inputs blend to zero, which stays unscaled instead of becoming NaN.
	QuaternionBlendUnaligned(p, Quaternion(0, 0, 0, -1), 0.5f, out);
	EXPECT_EQ(Quaternion(0, 0, 0, 0), out);

	QuaternionBlendTowardIdentity(q, 1.0f, q);
	ExpectQuaternionNear(Quaternion(0, 0, 0, 1), q, 1e-6f);
	Quaternion negative(0, 0, 0.6f, -0.8f);
	QuaternionBlendTowardIdentity(negative, 1.0f, out);
	ExpectQuaternionNear(Quaternion(0, 0, 0, -1), out, 1e-6f);

	// A basis gives the same rotation as the angles it came from.
	QAngle a(20, 40, 60);
	Vector f, r, u;
	AnglesToVectors(a, &f, &r, &u);
	Quaternion fromBasis, fromAngles;
	BasisToQuaternion(f, r, u, fromBasis);
	AnglesToQuaternion(a, fromAngles);
	EXPECT_NEAR(1.0f, std::fabs(QuaternionDot(fromBasis, fromAngles)), 1e-5);
}
