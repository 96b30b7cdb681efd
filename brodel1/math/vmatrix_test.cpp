/*
 * Checks the 4x4 matrix, plane and frustum routines against independent answers: a cofactor
 * inverse in double precision, an axis-angle reference, the closed-form pinhole formulas and small
 * matrices worked by hand. Matrices are row-major and act on column vectors, so translation sits
 * in the last column and the product a * b applies b first. Random cases come from a generator
 * local to each test that needs one, so tests share no state. A tolerance of zero marks places
 * where two routes must give equal floats; wider tolerances allow for rounding.
 */
#include "brodel1/math/vmatrix.h"

#include <gtest/gtest.h>

#include <cmath>

#include "brodel1/math/math_test_util.h"

using mtest::Random;

namespace
{
// Inverse by cofactors and determinant in double precision.
bool ReferenceInverse(const VMatrix& in, double out[4][4])
{
	// The sixteen floats are widened first, so the reference's own rounding stays far below the
	// 1e-5 the tests allow.
	double m[16];
	for (int i = 0; i < 16; ++i)
		m[i] = in.Base()[i];
	// Gathers the nine elements outside the given row and column, in row order, and returns their
	// 3x3 determinant. The cofactor sign is not included; both uses below apply it.
	auto minor3 = [&](int skipRow, int skipCol)
	{
		double s[9];
		int k = 0;
		for (int r = 0; r < 4; ++r)
			for (int c = 0; c < 4; ++c)
				if (r != skipRow && c != skipCol)
					s[k++] = m[r * 4 + c];
		return s[0] * (s[4] * s[8] - s[5] * s[7]) - s[1] * (s[3] * s[8] - s[5] * s[6]) +
			   s[2] * (s[3] * s[7] - s[4] * s[6]);
	};
	// Expansion along row 0 with signs + - + -.
	double det = 0;
	for (int c = 0; c < 4; ++c)
		det += ((c & 1) ? -1 : 1) * m[c] * minor3(0, c);
	// On this path out is left unwritten, so callers must check the result before reading it.
	if (std::fabs(det) < 1e-12)
		return false;
	// Storing to [c][r] transposes the cofactors into the adjugate: row 0, column 1 gives
	// -minor3(0, 1) / det, which lands in out[1][0].
	for (int r = 0; r < 4; ++r)
		for (int c = 0; c < 4; ++c)
			out[c][r] = (((r + c) & 1) ? -1 : 1) * minor3(r, c) / det;
	return true;
}

// A failed element does not stop the loop, so one run lists each element that differs. A tolerance
// of 0.0f demands equality, though 0 and -0 still match.
void ExpectVMatrixNear(const VMatrix& a, const VMatrix& b, float tol)
{
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			EXPECT_NEAR(a[i][j], b[i][j], tol) << "element " << i << "," << j;
}

// C++ leaves the order of the two draws open, so the exact matrix can differ between compilers;
// callers should depend only on its being rigid.
VMatrix RandomRigid(Random& rng) { return SetupMatrixOrgAngles(rng.InBox(-50, 50), rng.Angles()); }
} // namespace

// General inverse against the cofactor reference: 1e-5 on every element.
TEST(VMatrixInverse, AgreesWithCofactorReference)
{
	Random rng;
	for (int n = 0; n < 300; ++n)
	{
		VMatrix m;
		// The diagonal falls in 2 to 4 and the rest in -1 to 1, which steers the samples away from
		// singular matrices without ruling them out.
		for (int i = 0; i < 4; ++i)
			for (int j = 0; j < 4; ++j)
				m[i][j] = rng.Uniform(-1, 1) + (i == j ? 3.0f : 0.0f);
		double ref[4][4];
		// ASSERT rather than EXPECT: ref holds no values when the reference fails.
		ASSERT_TRUE(ReferenceInverse(m, ref));
		VMatrix inv;
		ASSERT_TRUE(MatrixInvertGeneral(m, inv));
		for (int i = 0; i < 4; ++i)
			for (int j = 0; j < 4; ++j)
				EXPECT_NEAR(ref[i][j], inv[i][j], 1e-5);

		// Zero tolerance ties MatrixInverseTranspose to the general inverse: changing the
		// arithmetic of one without the other can fail here.
		VMatrix inverseTranspose;
		MatrixInverseTranspose(m, inverseTranspose);
		ExpectVMatrixNear(inv.Transposed(), inverseTranspose, 0.0f);

		// The rigid shortcut must match the general inverse. Offsets reach 50 on each axis and
		// enlarge the rounding, hence a tolerance ten times wider than above.
		VMatrix rigid = RandomRigid(rng), rigidInv, generalInv;
		MatrixInvertRigid4x4(rigid, rigidInv);
		ASSERT_TRUE(MatrixInvertGeneral(rigid, generalInv));
		ExpectVMatrixNear(generalInv, rigidInv, 1e-4f);
	}
}

TEST(VMatrixInverse, SingularAndPivotThreshold)
{
	// Powers of two have exact float reciprocals (1/2, 1/4, 1/8), so zero tolerance is fair.
	VMatrix d(2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 0, 0, 0, 1), inv;
	ASSERT_TRUE(MatrixInvertGeneral(d, inv));
	ExpectVMatrixNear(VMatrix(0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, 0, 0, 0, 1), inv, 0.0f);

	// A pivot must be strictly above 0.001; a failed inversion leaves the output alone.
	VMatrix marker(7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7);
	VMatrix out = marker;
	EXPECT_FALSE(MatrixInvertGeneral(VMatrix(0.001f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), out));
	EXPECT_TRUE(out == marker);
	EXPECT_TRUE(MatrixInvertGeneral(VMatrix(0.0011f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1), out));
	// Row 1 is twice row 0, so elimination wipes one of them out and leaves no usable pivot.
	EXPECT_FALSE(MatrixInvertGeneral(VMatrix(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1), out));

	// Row exchanges: a permutation matrix inverts to its transpose.
	VMatrix perm(0, 1, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 1);
	// Element [0][0] is zero, so the inversion cannot start without exchanging rows.
	ASSERT_TRUE(MatrixInvertGeneral(perm, out));
	ExpectVMatrixNear(perm.Transposed(), out, 0.0f);

	// The routines that ignore a failed inversion still give finite results.
	VMatrix singular;
	Vector mins, maxs, centre;
	float radius;
	BoundsFromProjection(singular, mins, maxs);
	SphereFromProjection(singular, centre, radius);
	MatrixInverseTranspose(singular, out);
	// Only finiteness is asked for, since a matrix without an inverse has no correct bounds or
	// sphere to compare with.
	EXPECT_TRUE(mtest::Finite(mins) && mtest::Finite(maxs) && mtest::Finite(centre));
	EXPECT_TRUE(std::isfinite(radius));
}

TEST(VMatrixBuild, RotationsAgreeWithRodrigues)
{
	Random rng;
	for (int i = 0; i < 200; ++i)
	{
		Vector axis = rng.UnitVector();
		// The range covers negative angles and up to a full turn either way.
		float degrees = rng.Uniform(-360, 360);
		mtest::Mat3 ref = mtest::ReferenceAxisAngle(axis.x, axis.y, axis.z, degrees);
		VMatrix m, alt;
		MatrixBuildRotationAboutAxis(m, axis, degrees);
		MatrixBuildRotationAboutAxisAlt(alt, axis, degrees);
		for (int r = 0; r < 3; ++r)
			for (int c = 0; c < 3; ++c)
			{
				EXPECT_NEAR(ref.m[r][c], m[r][c], 1e-5);
				EXPECT_NEAR(ref.m[r][c], alt[r][c], 1e-5);
			}
		// The loop above sees only the 3x3 part; these two spot-check the fourth row and column.
		EXPECT_EQ(1.0f, m[3][3]);
		EXPECT_EQ(0.0f, m[0][3]);
		EXPECT_TRUE(MatrixIsRotation(m));
	}
	// Ties the general axis routine to the dedicated z routine, including the sense of the turn.
	VMatrix z, about;
	MatrixBuildRotateZ(z, 30);
	MatrixBuildRotationAboutAxis(about, Vector(0, 0, 1), 30);
	ExpectVMatrixNear(about, z, 1e-6f);
}

TEST(VMatrixBuild, RotationBetweenVectors)
{
	VMatrix m;
	MatrixBuildRotationBetween(m, Vector(0, 0, 1), Vector(0, 0, 1));
	EXPECT_TRUE(m.IsIdentity());
	// Opposite vectors have a zero cross product, so it cannot supply an axis. This pins the
	// choice for x to -x: a half turn about y.
	MatrixBuildRotationBetween(m, Vector(1, 0, 0), Vector(-1, 0, 0));
	VMatrix expected;
	MatrixBuildRotationAboutAxis(expected, Vector(0, 1, 0), 180);
	ExpectVMatrixNear(expected, m, 1e-6f);

	Random rng;
	for (int i = 0; i < 100; ++i)
	{
		Vector from = rng.UnitVector(), to = rng.UnitVector();
		MatrixBuildRotationBetween(m, from, to);
		EXPECT_VEC_NEAR(to, m.ApplyRotation(from), 2e-3); // within the 2.6 degree identity band
		// Many half turns carry from onto -from, so the test checks where the vector lands and not
		// the matrix itself.
		MatrixBuildRotationBetween(m, from, -from);
		EXPECT_VEC_NEAR(-from, m.ApplyRotation(from), 1e-5);
	}

	// A zero-length input has nothing to turn: identity rather than a collapsed matrix.
	MatrixBuildRotationBetween(m, Vector(0, 0, 0), Vector(1, 0, 0));
	EXPECT_TRUE(m.IsIdentity());
}

TEST(VMatrixBuild, TranslationScaleReflectionProjection)
{
	VMatrix t, s;
	MatrixBuildTranslation(t, Vector(1, 2, 3));
	MatrixBuildScale(s, 2, 3, 4);
	Vector out;
	// The scale acts first: (1,1,1) becomes (2,3,4), then (3,5,7). The other order would give
	// (4,9,16).
	MatrixTransformPointProjective(t * s, Vector(1, 1, 1), out);
	EXPECT_EQ(Vector(3, 5, 7), out);

	// Reflection in the plane x + y = sqrt(2): a point and its mirror image are
	// symmetric about the plane.
	Vector n(0.70710678f, 0.70710678f, 0);
	PlaneEquation plane(n, 1.41421356f);
	VMatrix r;
	MatrixBuildReflection(r, plane);
	// The point is 0.7071 in front of the plane, so its image is (2,-1,5), 0.7071 behind it. The
	// difference (1,1,0) is parallel to n, which the zero cross product confirms.
	Vector p(3, 0, 5), mirrored;
	MatrixTransformPointProjective(r, p, mirrored);
	EXPECT_NEAR(n.Dot(p) - plane.dist, -(n.Dot(mirrored) - plane.dist), 1e-5);
	EXPECT_VEC_NEAR(Vector(0, 0, 0), (p - mirrored).Cross(n), 1e-5);

	// Point projection: x lands on the plane, on the line from the point through x.
	PlaneEquation floor(Vector(0, 0, 1), 0);
	Vector light(1, 2, 10);
	VMatrix proj;
	MatrixBuildPointProjection(proj, light, floor);
	Random rng;
	for (int i = 0; i < 20; ++i)
	{
		Vector x = rng.InBox(-5, 5);
		// Heights of 1 to 5 keep x below the light at 10, so the divisor stays away from zero. For
		// example, (3,4,5) is halfway down and lands at (5,6,0).
		x.z = rng.Uniform(1, 5);
		MatrixTransformPointProjective(proj, x, out);
		EXPECT_NEAR(0.0f, out.z, 1e-5);
		EXPECT_VEC_NEAR(Vector(0, 0, 0), (out - light).Cross(x - light), 1e-3);
	}
	// A point already on the plane must map to itself.
	MatrixTransformPointProjective(proj, Vector(4, 4, 0), out);
	EXPECT_VEC_NEAR(Vector(4, 4, 0), out, 1e-5);
}

// Perspective against the textbook pinhole mapping: u = 0.5 − 0.5·x·cot(fovX/2)/depth.
TEST(VMatrixBuild, PerspectiveAgreesWithPinholeReference)
{
	Random rng;
	for (int i = 0; i < 200; ++i)
	{
		float fovX = rng.Uniform(30, 120), fovY = rng.Uniform(30, 120);
		// The far plane is at least 10 beyond the near one, which keeps the denominator of the
		// depth formula below well away from zero.
		float zNear = rng.Uniform(0.5f, 5), zFar = zNear + rng.Uniform(10, 1000);
		VMatrix m;
		MatrixBuildPerspectiveUnitCube(m, fovX, fovY, zNear, zFar);
		Vector v(rng.Uniform(-10, 10), rng.Uniform(-10, 10), rng.Uniform(zNear, zFar));
		// Dividing by 360 halves the angle and converts it to radians in one step; 90 degrees
		// gives a cotangent of 1.
		double cx = 1.0 / std::tan(fovX * mtest::kPi / 360.0), cy = 1.0 / std::tan(fovY * mtest::kPi / 360.0);
		// The minus sign flips the axes: at 90 degrees, x = 1 and z = 2 give u = 0.25, left of the
		// centre at 0.5.
		double u = 0.5 - 0.5 * v.x * cx / v.z, w = 0.5 - 0.5 * v.y * cy / v.z;
		// Depth is linear in 1/z, not in z. With planes at 1 and 100, z = 2 already gives about
		// 0.505.
		double depth = (1.0 / zNear - 1.0 / v.z) / (1.0 / zNear - 1.0 / zFar);
		Vector out;
		MatrixTransformPointProjective(m, v, out);
		// Points may lie far outside the view, where u can reach tens, so the tolerance becomes
		// relative once |u| exceeds 1.
		EXPECT_NEAR(u, out.x, 1e-5 * std::fmax(1.0, std::fabs(u)));
		EXPECT_NEAR(w, out.y, 1e-5 * std::fmax(1.0, std::fabs(w)));
		EXPECT_NEAR(depth, out.z, 1e-5);
	}

	VMatrix m;
	MatrixBuildPerspectiveUnitCube(m, 90, 90, 1, 100);
	Vector out;
	MatrixTransformPointProjective(m, Vector(0, 0, 1), out);
	EXPECT_VEC_NEAR(Vector(0.5f, 0.5f, 0), out, 1e-6);
	MatrixTransformPointProjective(m, Vector(0, 0, 100), out);
	EXPECT_VEC_NEAR(Vector(0.5f, 0.5f, 1), out, 1e-6);

	// Degenerate set-ups stay finite.
	MatrixBuildPerspectiveUnitCube(m, 0, 90, 5, 5);
	for (int i = 0; i < 16; ++i)
		EXPECT_TRUE(std::isfinite(m.Base()[i]));
}

TEST(VMatrixOps, ProductsTransposesAndApplications)
{
	Random rng;
	VMatrix a = RandomRigid(rng), b = RandomRigid(rng), product;
	MatrixMultiply4x4(a, b, product);
	// The destination may be either operand. Writing results straight into it would spoil elements
	// still to be read, so both aliasings must equal the separate-output product.
	VMatrix aliased = a;
	MatrixMultiply4x4(aliased, b, aliased);
	ExpectVMatrixNear(product, aliased, 0.0f);
	aliased = b;
	MatrixMultiply4x4(a, aliased, aliased);
	ExpectVMatrixNear(product, aliased, 0.0f);
	ExpectVMatrixNear(product, a * b, 0.0f);

	// The VMatrix and 3x4 routines agree.
	Matrix3x4 a34, b34, p34;
	// The 3x4 form can drop the bottom row because it is (0,0,0,1) for rigid matrices.
	a.Set3x4(a34);
	b.Set3x4(b34);
	ConcatTransforms(a34, b34, p34);
	ExpectVMatrixNear(VMatrix(p34), product, 1e-4f);

	VMatrix t = a;
	MatrixTranspose4x4(t, t);
	ExpectVMatrixNear(a.Transposed(), t, 0.0f);
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			EXPECT_EQ(a[i][j], t[j][i]);

	Vector v(1, 2, 3), out;
	// For a rotation the transpose is the inverse, so rotating forward and then by the transpose
	// returns v.
	MatrixTransposeRotateVector(a, a.ApplyRotation(v), out);
	EXPECT_VEC_NEAR(v, out, 1e-5);
	Vector4D q(1, 2, 3, 1), q4;
	MatrixTransformVector4(a, q, q4);
	Vector4D p4;
	MatrixTransformPosition4(a, v, p4);
	EXPECT_EQ(q4.x, p4.x);
	EXPECT_EQ(1.0f, p4.w);
	Vector4D back;
	MatrixTransposeTransformVector4(t, q, back); // t is a transposed: the same as a·q
	for (int i = 0; i < 4; ++i)
		EXPECT_NEAR(q4[i], back[i], 1e-5);
	// This overwrites q, so the comparisons that need the original vector have to come first.
	MatrixTransformVector4(a, q, q); // in place
	EXPECT_EQ(q4.z, q.z);

	// w = 0 gives the zero vector instead of a division by zero.
	VMatrix zeroW(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0);
	MatrixTransformPointProjective(zeroW, Vector(1, 2, 3), out);
	EXPECT_EQ(Vector(0, 0, 0), out);
	MatrixRotateVectorProjective(zeroW, Vector(1, 2, 3), out);
	EXPECT_EQ(Vector(0, 0, 0), out);
	// The bottom row makes w = 2z, so (1,2,4) is divided by 8.
	VMatrix projective(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0);
	MatrixRotateVectorProjective(projective, Vector(1, 2, 4), out);
	EXPECT_EQ(Vector(0.125f, 0.25f, 0.5f), out);
}

TEST(VMatrixOps, SetupAnglesColumnsAndPlanes)
{
	QAngle angles(10, 20, 30);
	VMatrix m = SetupMatrixOrgAngles(Vector(1, 2, 3), angles);
	Matrix3x4 ref;
	AnglesToMatrixWithPosition(angles, Vector(1, 2, 3), ref);
	ExpectVMatrixNear(VMatrix(ref), m, 0.0f);
	QAngle back;
	m.GetAngles(back);
	EXPECT_NEAR(10, back.x, 1e-3);
	EXPECT_NEAR(30, back.z, 1e-3);
	EXPECT_EQ(Vector(1, 2, 3), m.GetTranslation());

	// The basis columns start with unit length, so after scaling their lengths are the scale
	// factors themselves.
	VMatrix scaled = m.ScaleColumns(Vector(2, 3, 4));
	EXPECT_VEC_NEAR(Vector(2, 3, 4), MatrixColumnLengths(scaled), 1e-5);
	EXPECT_FALSE(MatrixIsRotation(scaled));
	VMatrix normalized = MatrixNormalizedBasis(scaled);
	EXPECT_TRUE(MatrixIsRotation(normalized));
	EXPECT_VEC_NEAR(m.GetForward(), normalized.GetForward(), 1e-5);
	EXPECT_EQ(m.GetTranslation(), normalized.GetTranslation());

	// A plane carried by a rigid transform still holds the carried points.
	PlaneEquation plane(Vector(0, 0.6f, 0.8f), 5), moved;
	MatrixTransformPlane(m, plane, moved);
	// The closest point (0,3,4) plus three times a direction at right angles to the normal gives
	// (3,5.4,2.2), which still satisfies the plane: 3.24 + 1.76 = 5.
	Vector onPlane = plane.ClosestPointToOrigin() + Vector(1, 0.8f, -0.6f) * 3.0f, carried;
	MatrixTransformPointProjective(m, onPlane, carried);
	EXPECT_NEAR(moved.dist, moved.normal.Dot(carried), 1e-4);

	Vector p;
	ASSERT_TRUE(PlanesIntersectionPoint(PlaneEquation(Vector(1, 0, 0), 1), PlaneEquation(Vector(0, 1, 0), 2),
										PlaneEquation(Vector(0, 0, 1), 3), p));
	EXPECT_VEC_NEAR(Vector(1, 2, 3), p, 1e-6);
	// The marker shows that parallel planes, x = 1 and x = 2, leave the output untouched.
	p = Vector(9, 9, 9);
	EXPECT_FALSE(PlanesIntersectionPoint(PlaneEquation(Vector(1, 0, 0), 1), PlaneEquation(Vector(1, 0, 0), 2),
										 PlaneEquation(Vector(0, 0, 1), 3), p));
	EXPECT_EQ(Vector(9, 9, 9), p);
}

TEST(Frustum, PlaneSidesAndCulling)
{
	Plane axial;
	axial.normal = Vector(0, 1, 0);
	axial.type = 1;
	axial.dist = -1;
	// The sides are bits: 1 for in front, 2 for behind, 3 for both. A box that only touches the
	// plane counts as on one side, as the distances -1 and 1 show.
	const Vector mins(-1, -1, -1), maxs(1, 1, 1);
	EXPECT_EQ(1, BoxPlaneSide(mins, maxs, axial));
	axial.dist = 1;
	EXPECT_EQ(2, BoxPlaneSide(mins, maxs, axial));
	axial.dist = 0;
	EXPECT_EQ(3, BoxPlaneSide(mins, maxs, axial));

	Plane slanted;
	slanted.normal = Vector(0.6f, -0.8f, 0);
	slanted.type = 3;
	slanted.signbits = PlaneSignBits(slanted);
	// Bit 1 is set because only the y component of the normal is negative.
	EXPECT_EQ(2, slanted.signbits);
	struct Case
	{
		float dist;
		int side;
	};
	// The corners of the box reach 0.6 + 0.8 = 1.4 along the normal, so distances of -1.5 and 1.5
	// clear it while 0 and 1 cut through.
	for (Case c : {Case{-1.5f, 1}, Case{1.5f, 2}, Case{0.0f, 3}, Case{1.0f, 3}})
	{
		slanted.dist = c.dist;
		EXPECT_EQ(c.side, BoxPlaneSide(mins, maxs, slanted)) << c.dist;
	}

	// The unit cube: planes 0-3 and 5 face out of it, plane 4 faces in.
	Frustum cube;
	// With an identity inverse the unit cube is its own world-space volume, so the normals can be
	// written down directly.
	VMatrix identity;
	identity.Identity();
	FrustumFromInverseProjection(identity, cube);
	const Vector expectedNormals[6] = {Vector(1, 0, 0),  Vector(-1, 0, 0), Vector(0, 1, 0),
									   Vector(0, -1, 0), Vector(0, 0, 1),  Vector(0, 0, 1)};
	for (int i = 0; i < 6; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_VEC_NEAR(expectedNormals[i], cube.GetPlane(i)->normal, 1e-6);
		EXPECT_EQ(5, cube.GetPlane(i)->type);
		EXPECT_EQ(PlaneSignBits(*cube.GetPlane(i)), cube.GetPlane(i)->signbits);
	}
	EXPECT_VEC_NEAR(Vector(0, 1, 0), cube.GetAbsNormal(3), 1e-6);

	// Culling drops a box wholly behind any plane but 4 when asked.
	Frustum inward;
	const Vector inwardNormals[6] = {Vector(1, 0, 0),  Vector(-1, 0, 0), Vector(0, 1, 0),
									 Vector(0, -1, 0), Vector(0, 0, 1),  Vector(0, 0, -1)};
	// Six inward planes at -10 enclose the cube from -10 to 10 on each axis.
	for (int i = 0; i < 6; ++i)
		inward.SetPlane(i, 3, inwardNormals[i], -10.0f);
	Vector small(0.5f, 0.5f, 0.5f);
	EXPECT_FALSE(inward.CullBox(-small, small));
	EXPECT_FALSE(inward.CullBox(Vector(9, 0, 0) - small, Vector(9, 0, 0) + small)); // crossing
	// Beyond z = 10 a box is behind plane 5; below z = -10 it is behind plane 4. Only the second
	// is kept when plane 4 is left out.
	EXPECT_TRUE(inward.CullBox(Vector(0, 0, 20) - small, Vector(0, 0, 20) + small));
	EXPECT_TRUE(inward.CullBox(Vector(0, 0, -20) - small, Vector(0, 0, -20) + small));
	EXPECT_FALSE(inward.CullBoxExceptPlane4(Vector(0, 0, -20) - small, Vector(0, 0, -20) + small));
	EXPECT_TRUE(inward.CullBoxExceptPlane4(Vector(0, 0, 20) - small, Vector(0, 0, 20) + small));

	// A real view: each plane of the inverse projection holds all four of its face's corners.
	VMatrix projection, inverse;
	MatrixBuildPerspectiveUnitCube(projection, 90, 60, 1, 100);
	ASSERT_TRUE(MatrixInvertGeneral(projection, inverse));
	Frustum view;
	FrustumFromInverseProjection(inverse, view);
	// Pairs a frustum plane with the unit-cube face it comes from: the coordinate held fixed and
	// its value. Planes 4 and 5 are the near (z = 0) and far (z = 1) faces.
	struct Face
	{
		int plane, axis;
		float value;
	};
	for (Face f : {Face{0, 0, 1}, Face{1, 0, 0}, Face{2, 1, 1}, Face{3, 1, 0}, Face{4, 2, 0}, Face{5, 2, 1}})
	{
		for (int c = 0; c < 4; ++c)
		{
			Vector corner;
			// The bits of c run through the other two coordinates: for axis 0 and c = 2 the corner
			// is (value, 0, 1).
			corner[f.axis] = f.value;
			corner[(f.axis + 1) % 3] = float(c & 1);
			corner[(f.axis + 2) % 3] = float((c >> 1) & 1);
			Vector world;
			MatrixTransformPointProjective(inverse, corner, world);
			const Plane* p = view.GetPlane(f.plane);
			EXPECT_NEAR(p->dist, p->normal.Dot(world), 1e-3) << f.plane << " " << c;
		}
	}

	MatrixBuildPerspectiveUnitCube(projection, 90, 90, 1, 100);
	ASSERT_TRUE(MatrixInvertGeneral(projection, inverse));
	Vector bmins, bmaxs;
	BoundsFromProjection(projection, bmins, bmaxs);
	// At 90 degrees the half-width equals the depth, so the far face at 100 sets x and y while the
	// near plane sets the lowest z.
	EXPECT_VEC_NEAR(Vector(-100, -100, 1), bmins, 1e-2);
	EXPECT_VEC_NEAR(Vector(100, 100, 100), bmaxs, 1e-2);

	// The bounding sphere lies on the view axis and passes through the near and far corners.
	Vector centre;
	float radius;
	SphereFromProjection(projection, centre, radius);
	EXPECT_NEAR(0.0f, centre.x, 1e-3);
	EXPECT_NEAR(0.0f, centre.y, 1e-3);
	Vector nearCorner, farCorner;
	// These corners are (1,1,1) and (100,100,100). Equal distance from both puts the centre near z
	// = 151.5, beyond the far plane, with a radius of about 150.5. By symmetry one corner stands
	// for its whole face.
	MatrixTransformPointProjective(inverse, Vector(0, 0, 0), nearCorner);
	MatrixTransformPointProjective(inverse, Vector(0, 0, 1), farCorner);
	EXPECT_NEAR(radius, (nearCorner - centre).Length(), 1e-2);
	EXPECT_NEAR(radius, (farCorner - centre).Length(), 1e-2);
}
