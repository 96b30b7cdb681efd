/*
 * Converts between Euler angles in degrees, direction vectors, radian Eulers and 3x4 matrices, and
 * uses those matrices to move points, directions and boxes. A matrix acts on column vectors and
 * holds forward, left and up in columns 0 to 2 and the translation in column 3. AnglesToMatrix and
 * MatrixToAngles are the hub: the radian forms, the inverse forms and the changes of space all go
 * through one or both. Inverses transpose the rotation part instead of solving for it, so they
 * hold for rigid matrices, without scale or shear.
 */
#include <cmath>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "brodel1/math/math_util.h"
#include "brodel1/math/mathlib.h"

using namespace mathutil;

void VectorMultiplyAdd(const Vector& start, float scale, const Vector& direction, Vector& out)
{
	out.x = start.x + scale * direction.x;
	out.y = start.y + scale * direction.y;
	out.z = start.z + scale * direction.z;
}

void Vector2DMultiplyAdd(const Vector2D& start, float scale, const Vector2D& direction, Vector2D& out)
{
	out.x = start.x + scale * direction.x;
	out.y = start.y + scale * direction.y;
}

void VectorScaleTo(const Vector& v, float scale, Vector& out)
{
	out.x = v.x * scale;
	out.y = v.y * scale;
	out.z = v.z * scale;
}

void VectorCross(const Vector& a, const Vector& b, Vector& out)
{
	// The whole product is formed before out is written, so out may be a or b.
	Vector r(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
	out = r;
}

float DotProductAbsolute(const Vector& a, const Vector& b)
{
	// Each product loses its sign before the sum, so terms cannot cancel: (1, 1, 0) with (1, -1,
	// 0) gives 2, where the plain dot product is 0.
	return std::fabs(a.x * b.x) + std::fabs(a.y * b.y) + std::fabs(a.z * b.z);
}

// Exact comparison with no tolerance: 0 equals -0, and a vector holding a NaN is not equal even to
// itself.
bool VectorsEqual(const Vector& a, const Vector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

void VectorRotateYaw(const Vector& in, float yaw, Vector& out)
{
	// With out the same object as in, the y line would otherwise read the x just written.
	Vector v = in;
	float s, c;
	SinCosDegrees(yaw, s, c);
	out.x = c * v.x - s * v.y;
	out.y = c * v.y + s * v.x;
	out.z = v.z;
}

int RoundToInt(float x) { return static_cast<int>(std::nearbyint(x)); }

// ---------------------------------------------------------------------------

void AnglesToVectors(const QAngle& angles, Vector* forward, Vector* right, Vector* up)
{
	// x is pitch, y is yaw and z is roll. The vectors are the columns of AnglesToMatrix, except
	// that right is column 1 (left) negated. Positive pitch tips forward down, hence the -sp. A
	// null output is skipped.
	float sp, cp, sy, cy, sr, cr;
	SinCosDegrees(angles.x, sp, cp);
	SinCosDegrees(angles.y, sy, cy);
	SinCosDegrees(angles.z, sr, cr);
	if (forward)
		forward->Init(cp * cy, cp * sy, -sp);
	if (right)
		right->Init(-sr * sp * cy + cr * sy, -sr * sp * sy - cr * cy, -sr * cp);
	if (up)
		up->Init(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
}

void AnglesToForward(const QAngle& angles, Vector& forward) { AnglesToVectors(angles, &forward, nullptr, nullptr); }

void AnglesToVectorsTransposed(const QAngle& angles, Vector* row0, Vector* row1, Vector* row2)
{
	// Hands out the rows of the rotation, where AnglesToVectors gives columns; row1 is therefore
	// not a right vector.
	Matrix3x4 m;
	AnglesToMatrix(angles, m);
	if (row0)
		row0->Init(m[0][0], m[0][1], m[0][2]);
	if (row1)
		row1->Init(m[1][0], m[1][1], m[1][2]);
	if (row2)
		row2->Init(m[2][0], m[2][1], m[2][2]);
}

// horizontal is the length of forward in the xy plane, worked out by the caller, so the two public
// forms differ just in the square root they use. The length of forward does not matter, and roll
// comes out as 0.
static void VectorToAnglesWith(const Vector& forward, QAngle& angles, float horizontal)
{
	float pitch, yaw;
	// A vertical direction has no yaw, so 0 is chosen. The zero vector also lands here and, its z
	// not being above 0, gets pitch 90 like a vector pointing straight down.
	if (forward.x == 0.0f && forward.y == 0.0f)
	{
		yaw = 0.0f;
		pitch = forward.z > 0.0f ? 270.0f : 90.0f;
	}
	else
	{
		const double toDegrees = 180.0 * 0.3183098861837907;
		yaw =
			static_cast<float>(std::atan2(static_cast<double>(forward.y), static_cast<double>(forward.x)) * toDegrees);
		// atan2 answers within -180 to 180, and negative results gain a full turn: (0, -1, 0)
		// gives -90, then 270.
		if (yaw < 0.0f)
			yaw += 360.0f;
		// z is negated because positive pitch looks down: (1, 0, -1) gives atan2(1, 1), which is
		// 45 degrees.
		pitch = static_cast<float>(std::atan2(static_cast<double>(-forward.z), static_cast<double>(horizontal)) *
								   toDegrees);
		if (pitch < 0.0f)
			pitch += 360.0f;
	}
	angles.Init(pitch, yaw, 0.0f);
}

void VectorToAngles(const Vector& forward, QAngle& angles)
{
	VectorToAnglesWith(forward, angles, SquareRoot(forward.x * forward.x + forward.y * forward.y));
}

void VectorToAnglesExact(const Vector& forward, QAngle& angles)
{
	VectorToAnglesWith(forward, angles, std::sqrt(forward.x * forward.x + forward.y * forward.y));
}

void VectorToBasis(const Vector& forward, Vector& right, Vector& up)
{
	if (forward.x != 0.0f || forward.y != 0.0f)
	{
		// This is forward crossed with world up, so right stays horizontal. It is written before
		// forward is read again, so right must not be the same object as forward.
		right.Init(forward.y, -forward.x, 0.0f);
		NormalizeVector(right);
		VectorCross(right, forward, up);
		NormalizeVector(up);
	}
	else
	{
		// With no horizontal part there is nothing to normalise, so right is fixed at -y. up keeps
		// the length of forward.z, and is a unit vector just when forward is.
		right.Init(0.0f, -1.0f, 0.0f);
		up.Init(-forward.z, 0.0f, 0.0f);
	}
}

void VectorToMatrix(const Vector& forward, Matrix3x4& m)
{
	// Same construction as VectorToBasis, with left in place of right. forward goes into column 0
	// as given, so it must have unit length for the result to be a rotation. Column 3 is not
	// written.
	Vector left, up;
	if (forward.x != 0.0f || forward.y != 0.0f)
	{
		left.Init(-forward.y, forward.x, 0.0f);
		NormalizeVector(left);
		VectorCross(forward, left, up);
		NormalizeVector(up);
	}
	else
	{
		left.Init(0.0f, 1.0f, 0.0f);
		up.Init(-forward.z, 0.0f, 0.0f);
	}
	MatrixSetColumn(forward, 0, m);
	MatrixSetColumn(left, 1, m);
	MatrixSetColumn(up, 2, m);
}

// ---------------------------------------------------------------------------

void MatrixSetIdentity(Matrix3x4& m) { m = Matrix3x4(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0); }

void MatrixCopy(const Matrix3x4& in, Matrix3x4& out)
{
	// memcpy must not be given overlapping memory, so copying a matrix onto itself is skipped.
	if (&in != &out)
		std::memcpy(out.Base(), in.Base(), sizeof(float) * 12);
}

void MatrixGetColumn(const Matrix3x4& m, int column, Vector& out)
{
	out.Init(m[0][column], m[1][column], m[2][column]);
}

void MatrixFromBasis(Matrix3x4& m, const Vector& origin, const Vector& forward, const Vector& left, const Vector& up)
{
	// Column 1 takes left; a vector from AnglesToVectors' right has to be negated first.
	MatrixSetColumn(forward, 0, m);
	MatrixSetColumn(left, 1, m);
	MatrixSetColumn(up, 2, m);
	MatrixSetColumn(origin, 3, m);
}

void MatrixTransformPoint(const Vector& p, const Matrix3x4& m, Vector& out)
{
	// The copy allows out to be p, since every output component reads all three inputs.
	Vector v = p;
	out.x = m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z + m[0][3];
	out.y = m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z + m[1][3];
	out.z = m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z + m[2][3];
}

void MatrixInverseTransformPoint(const Vector& p, const Matrix3x4& m, Vector& out)
{
	// Undoes MatrixTransformPoint in reverse order: the translation comes off first, then the
	// transposed rotation is applied. With a uniform scale of 2 in m the round trip would return 4
	// times the point.
	Vector d(p.x - m[0][3], p.y - m[1][3], p.z - m[2][3]);
	out.x = m[0][0] * d.x + m[1][0] * d.y + m[2][0] * d.z;
	out.y = m[0][1] * d.x + m[1][1] * d.y + m[2][1] * d.z;
	out.z = m[0][2] * d.x + m[1][2] * d.y + m[2][2] * d.z;
}

void MatrixRotateVector(const Vector& v, const Matrix3x4& m, Vector& out)
{
	// Column 3 is left out, as a direction has no position to shift.
	Vector a = v;
	out.x = m[0][0] * a.x + m[0][1] * a.y + m[0][2] * a.z;
	out.y = m[1][0] * a.x + m[1][1] * a.y + m[1][2] * a.z;
	out.z = m[2][0] * a.x + m[2][1] * a.y + m[2][2] * a.z;
}

void MatrixInverseRotateVector(const Vector& v, const Matrix3x4& m, Vector& out)
{
	Vector a = v;
	out.x = m[0][0] * a.x + m[1][0] * a.y + m[2][0] * a.z;
	out.y = m[0][1] * a.x + m[1][1] * a.y + m[2][1] * a.z;
	out.z = m[0][2] * a.x + m[1][2] * a.y + m[2][2] * a.z;
}

void MatrixTransformPointAndDirection(const Vector& p, const Vector& d, const Matrix3x4& m, Vector& outPoint,
									  Vector& outDirection)
{
	// outPoint is written first and may be the same object as d, so d is saved before that.
	Vector dir = d;
	MatrixTransformPoint(p, m, outPoint);
	MatrixRotateVector(dir, m, outDirection);
}

#if defined(__SSE2__)
void ConcatTransforms(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out)
{
	// A row of the result on four lanes at once, each lane's sum in the scalar form's order (the
	// first two products, then the third, then the translation). The rotation lanes add -0 in
	// the translation's place, which leaves every value, zero's sign included, as it was.
	const __m128 b0 = _mm_loadu_ps(b[0]), b1 = _mm_loadu_ps(b[1]), b2 = _mm_loadu_ps(b[2]);
	// _mm_set_epi32 lists the highest lane first, so the set bits cover lane 3, where a row keeps
	// its translation.
	const __m128 translationLane = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
	// Adding +0 would turn a sum of -0 into +0; adding -0 changes neither. Lane 3 holds zero bits
	// here, so the OR leaves the translation as it is.
	const __m128 negativeZeros = _mm_castsi128_ps(_mm_set_epi32(0, INT32_MIN, INT32_MIN, INT32_MIN));
	__m128 rows[3];
	for (int i = 0; i < 3; ++i)
	{
		const __m128 row = _mm_loadu_ps(a[i]);
		// The shuffles 0x00, 0x55 and 0xAA repeat the row's element 0, 1 or 2 in all four lanes,
		// to scale a whole row of b at once.
		__m128 sum = _mm_add_ps(_mm_mul_ps(_mm_shuffle_ps(row, row, 0x00), b0),
								_mm_mul_ps(_mm_shuffle_ps(row, row, 0x55), b1));
		sum = _mm_add_ps(sum, _mm_mul_ps(_mm_shuffle_ps(row, row, 0xAA), b2));
		rows[i] = _mm_add_ps(sum, _mm_or_ps(_mm_and_ps(row, translationLane), negativeZeros));
	}
	// By now b has been loaded whole and every row of a read, so out may be either input.
	for (int i = 0; i < 3; ++i)
		_mm_storeu_ps(out[i], rows[i]);
}
#else
void ConcatTransforms(const Matrix3x4& a, const Matrix3x4& b, Matrix3x4& out)
{
	Matrix3x4 r;
	for (int i = 0; i < 3; ++i)
	{
		for (int j = 0; j < 4; ++j)
			r[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
		// b's implied fourth row is 0 0 0 1, so a's translation enters column 3 alone.
		r[i][3] += a[i][3];
	}
	out = r;
}
#endif

void MatrixInvertRigid(const Matrix3x4& in, Matrix3x4& out)
{
	// The copy lets in and out be the same matrix. The transposed rotation must be in place before
	// the second loop, which uses it to turn the old translation and negates the result.
	Matrix3x4 src = in;
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			out[i][j] = src[j][i];
	for (int i = 0; i < 3; ++i)
		out[i][3] = -(out[i][0] * src[0][3] + out[i][1] * src[1][3] + out[i][2] * src[2][3]);
}

void Matrix3x3Multiply(const float a[9], const float b[9], float out[9])
{
	// Matrices are flat and row by row, element (i, j) at i * 3 + j. The local result lets out be
	// a or b.
	float r[9];
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			r[i * 3 + j] = a[i * 3] * b[j] + a[i * 3 + 1] * b[3 + j] + a[i * 3 + 2] * b[6 + j];
	std::memcpy(out, r, sizeof(r));
}

// ---------------------------------------------------------------------------

void AnglesToMatrix(const QAngle& angles, Matrix3x4& m)
{
	// The product is yaw about z, times pitch about y, times roll about x, so roll acts on a
	// vector first and yaw last.
	float sp, cp, sy, cy, sr, cr;
	SinCosDegrees(angles.x, sp, cp);
	SinCosDegrees(angles.y, sy, cy);
	SinCosDegrees(angles.z, sr, cr);

	m[0][0] = cp * cy;
	m[1][0] = cp * sy;
	m[2][0] = -sp;

	float crcy = cr * cy, crsy = cr * sy, srcy = sr * cy, srsy = sr * sy;
	m[0][1] = sp * srcy - crsy;
	m[1][1] = sp * srsy + crcy;
	m[2][1] = sr * cp;

	m[0][2] = sp * crcy + srsy;
	m[1][2] = sp * crsy - srcy;
	m[2][2] = cr * cp;

	// Any translation already in m is lost, so a position has to be set after this call, as
	// AnglesToMatrixWithPosition does.
	m[0][3] = m[1][3] = m[2][3] = 0.0f;
}

void AnglesToMatrixWithPosition(const QAngle& angles, const Vector& origin, Matrix3x4& m)
{
	AnglesToMatrix(angles, m);
	MatrixSetColumn(origin, 3, m);
}

void AnglesToInverseMatrix(const QAngle& angles, Matrix3x4& m)
{
	Matrix3x4 r;
	AnglesToMatrix(angles, r);
	for (int i = 0; i < 3; ++i)
	{
		for (int j = 0; j < 3; ++j)
			m[i][j] = r[j][i];
		m[i][3] = 0.0f;
	}
}

void AnglesToInverseMatrixWithPosition(const QAngle& angles, const Vector& origin, Matrix3x4& m)
{
	AnglesToInverseMatrix(angles, m);
	// Inverse of p -> R * p + origin: the translation is origin turned by the transposed rotation,
	// then negated.
	for (int i = 0; i < 3; ++i)
		m[i][3] = -(m[i][0] * origin.x + m[i][1] * origin.y + m[i][2] * origin.z);
}

void MatrixToAngles(const Matrix3x4& m, QAngle& angles)
{
	// For a rotation h is the cosine of the pitch, the horizontal length of the forward column.
	float h = std::sqrt(m[0][0] * m[0][0] + m[1][0] * m[1][0]);
	angles.x = Atan2Degrees(-m[2][0], h);
	// Near vertical, the four elements used here all shrink with cos(pitch) and no longer fix yaw
	// and roll apart. The other branch sets roll to 0 and puts the combined turn into yaw: yaw
	// minus roll looking down, yaw plus roll looking up.
	if (h > 0.001f)
	{
		angles.y = Atan2Degrees(m[1][0], m[0][0]);
		angles.z = Atan2Degrees(m[2][1], m[2][2]);
	}
	else
	{
		angles.y = Atan2Degrees(-m[0][1], m[1][1]);
		angles.z = 0.0f;
	}
}

static QAngle RadianEulerDegrees(const RadianEuler& e)
{
	// RadianEuler keeps roll, pitch, yaw in x, y, z, while QAngle keeps pitch, yaw, roll, so the
	// components change places as well as units.
	return QAngle(e.y * kRadToDeg, e.z * kRadToDeg, e.x * kRadToDeg);
}

void RadianEulerToMatrix(const RadianEuler& e, Matrix3x4& m) { AnglesToMatrix(RadianEulerDegrees(e), m); }

void RadianEulerToMatrixWithPosition(const RadianEuler& e, const Vector& origin, Matrix3x4& m)
{
	AnglesToMatrixWithPosition(RadianEulerDegrees(e), origin, m);
}

void RadianEulerToInverseMatrix(const RadianEuler& e, Matrix3x4& m)
{
	AnglesToInverseMatrix(RadianEulerDegrees(e), m);
}

void MatrixToRadianEuler(const Matrix3x4& m, RadianEuler& e)
{
	QAngle a;
	MatrixToAngles(m, a);
	e.x = a.z * kDegToRad;
	e.y = a.x * kDegToRad;
	e.z = a.y * kDegToRad;
}

void MatrixToRadianEulerPosition(const Matrix3x4& m, RadianEuler& e, Vector& origin)
{
	MatrixToRadianEuler(m, e);
	MatrixGetColumn(m, 3, origin);
}

void AnglesToLocalSpace(QAngle& out, const QAngle& angles, const Matrix3x4& frame)
{
	// Computes inverse(frame) * rotation. The frame's position has no effect, since MatrixToAngles
	// reads just the rotation part.
	Matrix3x4 inverse, local, rotation;
	MatrixInvertRigid(frame, inverse);
	AnglesToMatrix(angles, rotation);
	ConcatTransforms(inverse, rotation, local);
	MatrixToAngles(local, out);
}

void AnglesToWorldSpace(QAngle& out, const QAngle& angles, const Matrix3x4& frame)
{
	Matrix3x4 rotation, world;
	AnglesToMatrix(angles, rotation);
	ConcatTransforms(frame, rotation, world);
	MatrixToAngles(world, out);
}

void AngleChange(const QAngle& from, const QAngle& to, QAngle* out)
{
	if (!out)
		return;
	// change = to * inverse(from), so change * from gives to. The turn is expressed in the outer
	// axes, not in those of from.
	Matrix3x4 fromMatrix, fromInverse, toMatrix, change;
	AnglesToMatrix(from, fromMatrix);
	MatrixInvertRigid(fromMatrix, fromInverse);
	AnglesToMatrix(to, toMatrix);
	ConcatTransforms(toMatrix, fromInverse, change);
	MatrixToAngles(change, *out);
}

// ---------------------------------------------------------------------------

namespace
{
// Selects how MapBoundingBox moves the centre, and whether it reads the rotation by rows or, for
// the two inverse forms, by columns.
enum class BoxMapping
{
	Transform,
	InverseTransform,
	Rotate,
	InverseRotate
};

void MapBoundingBox(BoxMapping mapping, const Matrix3x4& m, const Vector& mins, const Vector& maxs, Vector& outMins,
					Vector& outMaxs)
{
	// Works on centre and half-size instead of eight corners. All inputs are read before the
	// outputs are written, so outMins and outMaxs may be mins and maxs.
	Vector centre = (mins + maxs) * 0.5f;
	Vector extents = maxs - centre;
	bool inverse = mapping == BoxMapping::InverseTransform || mapping == BoxMapping::InverseRotate;

	Vector newCentre;
	switch (mapping)
	{
	case BoxMapping::Transform:
		MatrixTransformPoint(centre, m, newCentre);
		break;
	case BoxMapping::InverseTransform:
		MatrixInverseTransformPoint(centre, m, newCentre);
		break;
	case BoxMapping::Rotate:
		MatrixRotateVector(centre, m, newCentre);
		break;
	case BoxMapping::InverseRotate:
		MatrixInverseRotateVector(centre, m, newCentre);
		break;
	}

	Vector newExtents;
	for (int i = 0; i < 3; ++i)
	{
		// The farthest corner along an output axis is reached when every term is positive, hence
		// the absolute values. Half-sizes (1, 1, 0) turned 45 degrees in yaw reach 0.707 + 0.707 =
		// 1.414 in x. The result is the tightest axis-aligned box around the turned one, so
		// turning it back usually gives a larger box than the first.
		float sum = 0.0f;
		for (int j = 0; j < 3; ++j)
			sum += std::fabs((inverse ? m[j][i] : m[i][j]) * extents[j]);
		newExtents[i] = sum;
	}
	outMins = newCentre - newExtents;
	outMaxs = newCentre + newExtents;
}
} // namespace

void TransformBoundingBox(const Matrix3x4& m, const Vector& mins, const Vector& maxs, Vector& outMins,
						  Vector& outMaxs)
{
	MapBoundingBox(BoxMapping::Transform, m, mins, maxs, outMins, outMaxs);
}

void InverseTransformBoundingBox(const Matrix3x4& m, const Vector& mins, const Vector& maxs, Vector& outMins,
								 Vector& outMaxs)
{
	MapBoundingBox(BoxMapping::InverseTransform, m, mins, maxs, outMins, outMaxs);
}

void RotateBoundingBox(const Matrix3x4& m, const Vector& mins, const Vector& maxs, Vector& outMins, Vector& outMaxs)
{
	// The translation is ignored, so a box centred on the origin stays centred there.
	MapBoundingBox(BoxMapping::Rotate, m, mins, maxs, outMins, outMaxs);
}

void InverseRotateBoundingBox(const Matrix3x4& m, const Vector& mins, const Vector& maxs, Vector& outMins,
							  Vector& outMaxs)
{
	MapBoundingBox(BoxMapping::InverseRotate, m, mins, maxs, outMins, outMaxs);
}
