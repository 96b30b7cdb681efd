#include "brodel1/math/vmatrix.h"

#include <cmath>
#include <cstring>

#include "brodel1/math/math_util.h"

VMatrix::VMatrix(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
				 float m21, float m22, float m23, float m30, float m31, float m32, float m33)
{
	Init(m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33);
}

VMatrix::VMatrix(const Matrix3x4& m3x4)
{
	std::memcpy(m, m3x4.Base(), sizeof(float) * 12);
	m[3][0] = m[3][1] = m[3][2] = 0.0f;
	m[3][3] = 1.0f;
}

VMatrix::VMatrix(const VMatrix& other) { std::memcpy(m, other.m, sizeof(m)); }

VMatrix& VMatrix::operator=(const VMatrix& other)
{
	if (this != &other)
		std::memcpy(m, other.m, sizeof(m));
	return *this;
}

void VMatrix::Init(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20,
				   float m21, float m22, float m23, float m30, float m31, float m32, float m33)
{
	const float values[16] = {m00, m01, m02, m03, m10, m11, m12, m13, m20, m21, m22, m23, m30, m31, m32, m33};
	std::memcpy(m, values, sizeof(m));
}

void VMatrix::Identity() { Init(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

bool VMatrix::IsIdentity() const
{
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			if (m[i][j] != (i == j ? 1.0f : 0.0f))
				return false;
	return true;
}

VMatrix VMatrix::operator*(const VMatrix& other) const
{
	VMatrix r;
	MatrixMultiply4x4Unchecked(*this, other, r);
	return r;
}

bool VMatrix::operator==(const VMatrix& other) const
{
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			if (m[i][j] != other.m[i][j])
				return false;
	return true;
}

void VMatrix::GetBasisVectors(Vector& forward, Vector& left, Vector& up) const
{
	forward = GetForward();
	left = GetLeft();
	up = GetUp();
}

void VMatrix::SetBasisVectors(const Vector& forward, const Vector& left, const Vector& up)
{
	SetForward(forward);
	SetLeft(left);
	SetUp(up);
}

void VMatrix::SetupMatrixOrgAngles(const Vector& origin, const QAngle& angles)
{
	Matrix3x4 rotation;
	AnglesToMatrixWithPosition(angles, origin, rotation);
	*this = VMatrix(rotation);
}

void VMatrix::SetupMatrixAngles(const QAngle& angles) { SetupMatrixOrgAngles(vec3_origin, angles); }

void VMatrix::GetAngles(QAngle& angles) const
{
	Matrix3x4 m3x4;
	Set3x4(m3x4);
	MatrixToAngles(m3x4, angles);
}

void VMatrix::Set3x4(Matrix3x4& out) const { std::memcpy(out.Base(), m, sizeof(float) * 12); }

Vector VMatrix::ApplyRotation(const Vector& v) const
{
	return Vector(m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
				  m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z);
}

VMatrix VMatrix::Transposed() const
{
	VMatrix r;
	MatrixTranspose4x4(*this, r);
	return r;
}

VMatrix VMatrix::ScaleColumns(const Vector& s) const
{
	VMatrix r;
	for (int row = 0; row < 4; ++row)
	{
		for (int c = 0; c < 3; ++c)
			r.m[row][c] = m[row][c] * s[c];
		r.m[row][3] = m[row][3];
	}
	r.m[3][3] = 1.0f;
	return r;
}

VMatrix SetupMatrixOrgAngles(const Vector& origin, const QAngle& angles)
{
	VMatrix r;
	r.SetupMatrixOrgAngles(origin, angles);
	return r;
}

VMatrix SetupMatrixAngles(const QAngle& angles)
{
	VMatrix r;
	r.SetupMatrixAngles(angles);
	return r;
}

// ---------------------------------------------------------------------------

void MatrixBuildTranslation(VMatrix& m, float x, float y, float z)
{
	m.Init(1, 0, 0, x, 0, 1, 0, y, 0, 0, 1, z, 0, 0, 0, 1);
}

void MatrixBuildTranslation(VMatrix& m, const Vector& v) { MatrixBuildTranslation(m, v.x, v.y, v.z); }

void MatrixBuildScale(VMatrix& m, float x, float y, float z) { m.Init(x, 0, 0, 0, 0, y, 0, 0, 0, 0, z, 0, 0, 0, 0, 1); }

void MatrixBuildScale(VMatrix& m, const Vector& v) { MatrixBuildScale(m, v.x, v.y, v.z); }

static void SinCosDegreesDouble(float degrees, float& s, float& c)
{
	double radians = degrees * 0.017453292519943295;
	s = static_cast<float>(std::sin(radians));
	c = static_cast<float>(std::cos(radians));
}

void MatrixBuildRotateZ(VMatrix& m, float degrees)
{
	float s, c;
	mathutil::SinCosDegrees(degrees, s, c);
	m.Init(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

void MatrixBuildRotationAboutAxis(VMatrix& m, const Vector& axis, float degrees)
{
	float s, c;
	SinCosDegreesDouble(degrees, s, c);
	float x = axis.x, y = axis.y, z = axis.z;
	float xx = x * x, yy = y * y, zz = z * z;
	float k = 1.0f - c;
	m.Init(xx + (1.0f - xx) * c, k * x * y - s * z, k * x * z + s * y, 0.0f, k * x * y + s * z, yy + (1.0f - yy) * c,
		   k * y * z - s * x, 0.0f, k * x * z - s * y, k * y * z + s * x, zz + (1.0f - zz) * c, 0.0f, 0.0f, 0.0f, 0.0f,
		   1.0f);
}

void MatrixBuildRotationAboutAxisAlt(VMatrix& m, const Vector& axis, float degrees)
{
	float s, c;
	SinCosDegreesDouble(degrees, s, c);
	Vector a = axis * (1.0f - c);
	m.Init(c + axis.x * a.x, axis.y * a.x - s * axis.z, axis.z * a.x + s * axis.y, 0.0f, axis.x * a.y + s * axis.z,
		   c + axis.y * a.y, axis.z * a.y - s * axis.x, 0.0f, axis.x * a.z - s * axis.y, axis.y * a.z + s * axis.x,
		   c + axis.z * a.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void MatrixBuildRotationBetween(VMatrix& m, const Vector& from, const Vector& to)
{
	float d = from.Dot(to);
	if (d - 1.0f > -0.001f)
	{
		m.Identity();
		return;
	}
	Vector axis;
	float angle;
	if (d + 1.0f < 0.001f)
	{
		int smallest = std::fabs(to.y) < std::fabs(to.x) ? 1 : 0;
		if (std::fabs(to.z) < std::fabs(to[smallest]))
			smallest = 2;
		axis[smallest] = 1.0f;
		axis -= to * axis.Dot(to);
		NormalizeVector(axis);
		angle = 180.0f;
	}
	else
	{
		axis = from.Cross(to);
		// A zero-length input leaves no axis; it also has no direction to turn from.
		if (NormalizeVector(axis) == 0.0f)
		{
			m.Identity();
			return;
		}
		angle = static_cast<float>(std::acos(static_cast<double>(d)) * 180.0 * 0.3183098861837907);
	}
	MatrixBuildRotationAboutAxis(m, axis, angle);
}

void MatrixBuildReflection(VMatrix& m, const PlaneEquation& plane)
{
	const Vector& n = plane.normal;
	VMatrix toOrigin, reflect, back, tmp;
	MatrixBuildTranslation(toOrigin, n * -plane.dist);
	MatrixBuildTranslation(back, n * plane.dist);
	reflect.Init(1.0f - 2.0f * n.x * n.x, -2.0f * n.x * n.y, -2.0f * n.x * n.z, 0.0f, -2.0f * n.y * n.x,
				 1.0f - 2.0f * n.y * n.y, -2.0f * n.y * n.z, 0.0f, -2.0f * n.z * n.x, -2.0f * n.z * n.y,
				 1.0f - 2.0f * n.z * n.z, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
	MatrixMultiply4x4(reflect, toOrigin, tmp);
	MatrixMultiply4x4(back, tmp, m);
}

void MatrixBuildPointProjection(VMatrix& m, const Vector& point, const PlaneEquation& plane)
{
	const Vector& n = plane.normal;
	float k = n.Dot(point) - plane.dist;
	for (int r = 0; r < 3; ++r)
	{
		for (int c = 0; c < 3; ++c)
			m[r][c] = (r == c ? k : 0.0f) - point[r] * n[c];
		m[r][3] = point[r] * plane.dist;
	}
	m[3][0] = -n.x;
	m[3][1] = -n.y;
	m[3][2] = -n.z;
	m[3][3] = n.Dot(point);
}

void MatrixBuildPerspectiveUnitCube(VMatrix& m, float fovX, float fovY, float zNear, float zFar)
{
	// A zero field of view or an empty depth range would divide by zero; those
	// terms become 0 so the result stays finite.
	auto cotHalf = [](float fov)
	{
		double t = std::tan(fov * 0.008726646259971648);
		return t == 0.0 ? 0.0f : static_cast<float>(1.0 / t);
	};
	float sx = cotHalf(fovX), sy = cotHalf(fovY);
	float depthScale = 0.0f, depthOffset = 0.0f;
	if (zFar != zNear)
	{
		depthScale = zFar / (zFar - zNear);
		depthOffset = zNear * zFar / (zNear - zFar);
	}
	m.Init(-0.5f * sx, 0.0f, 0.5f, 0.0f, 0.0f, -0.5f * sy, 0.5f, 0.0f, 0.0f, 0.0f, depthScale, depthOffset, 0.0f, 0.0f,
		   1.0f, 0.0f);
}

// ---------------------------------------------------------------------------

void MatrixCopy4x4(const VMatrix& src, VMatrix& dst) { dst = src; }

void MatrixMultiply4x4Unchecked(const VMatrix& a, const VMatrix& b, VMatrix& out)
{
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
}

void MatrixMultiply4x4(const VMatrix& a, const VMatrix& b, VMatrix& out)
{
	if (&out == &a || &out == &b)
	{
		VMatrix r;
		MatrixMultiply4x4Unchecked(a, b, r);
		out = r;
		return;
	}
	MatrixMultiply4x4Unchecked(a, b, out);
}

void MatrixTranspose4x4(const VMatrix& in, VMatrix& out)
{
	VMatrix src = in;
	for (int i = 0; i < 4; ++i)
		for (int j = 0; j < 4; ++j)
			out.m[i][j] = src.m[j][i];
}

bool MatrixInvertGeneral(const VMatrix& in, VMatrix& out)
{
	float rows[4][8];
	int order[4] = {0, 1, 2, 3};
	for (int i = 0; i < 4; ++i)
	{
		for (int j = 0; j < 4; ++j)
		{
			rows[i][j] = in.m[i][j];
			rows[i][4 + j] = i == j ? 1.0f : 0.0f;
		}
	}

	for (int j = 0; j < 4; ++j)
	{
		float best = 0.001f;
		int bestPos = -1;
		for (int pos = j; pos < 4; ++pos)
		{
			float value = std::fabs(rows[order[pos]][j]);
			if (value > best)
			{
				best = value;
				bestPos = pos;
			}
		}
		if (bestPos < 0)
			return false;

		int swap = order[j];
		order[j] = order[bestPos];
		order[bestPos] = swap;

		float* pivot = rows[order[j]];
		const float divisor = pivot[j];
		for (int k = 0; k < 8; ++k)
			pivot[k] /= divisor;
		pivot[j] = 1.0f;

		for (int pos = 0; pos < 4; ++pos)
		{
			if (pos == j)
				continue;
			float* row = rows[order[pos]];
			float factor = row[j];
			for (int k = 0; k < 8; ++k)
				row[k] -= factor * pivot[k];
			row[j] = 0.0f;
		}
	}

	for (int k = 0; k < 4; ++k)
		for (int c = 0; c < 4; ++c)
			out.m[k][c] = rows[order[k]][4 + c];
	return true;
}

void MatrixInvertRigid4x4(const VMatrix& in, VMatrix& out)
{
	VMatrix src = in;
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			out.m[i][j] = src.m[j][i];
	for (int i = 0; i < 3; ++i)
		out.m[i][3] = -(out.m[i][0] * src.m[0][3] + out.m[i][1] * src.m[1][3] + out.m[i][2] * src.m[2][3]);
	out.m[3][0] = out.m[3][1] = out.m[3][2] = 0.0f;
	out.m[3][3] = 1.0f;
}

// A singular input has no inverse; the projection helpers then work with the
// zero matrix, which keeps every result finite.
static void InvertOrZero(const VMatrix& in, VMatrix& out)
{
	if (!MatrixInvertGeneral(in, out))
		out = VMatrix();
}

void MatrixInverseTranspose(const VMatrix& in, VMatrix& out)
{
	InvertOrZero(in, out);
	MatrixTranspose4x4(out, out);
}

Vector MatrixColumnLengths(const VMatrix& m)
{
	Vector r;
	for (int c = 0; c < 3; ++c)
		r[c] = SquareRoot(m.m[0][c] * m.m[0][c] + m.m[1][c] * m.m[1][c] + m.m[2][c] * m.m[2][c]);
	return r;
}

VMatrix MatrixNormalizedBasis(const VMatrix& m)
{
	Vector forward = m.GetForward(), left = m.GetLeft(), up = m.GetUp();
	NormalizeVector(forward);
	NormalizeVector(left);
	NormalizeVector(up);
	VMatrix r = m;
	r.SetBasisVectors(forward, left, up);
	r.m[3][0] = r.m[3][1] = r.m[3][2] = 0.0f;
	r.m[3][3] = 1.0f;
	return r;
}

bool MatrixIsRotation(const VMatrix& m)
{
	Vector rows[3];
	for (int i = 0; i < 3; ++i)
		rows[i].Init(m.m[i][0], m.m[i][1], m.m[i][2]);
	for (int i = 0; i < 3; ++i)
		if (!(std::fabs(1.0f - rows[i].Length()) < 0.01f))
			return false;
	for (int i = 0; i < 3; ++i)
		for (int j = i + 1; j < 3; ++j)
			if (!(std::fabs(rows[i].Dot(rows[j])) < 0.01f))
				return false;
	return true;
}

// ---------------------------------------------------------------------------

void MatrixTransposeRotateVector(const VMatrix& m, const Vector& v, Vector& out)
{
	Vector a = v;
	out.x = m.m[0][0] * a.x + m.m[1][0] * a.y + m.m[2][0] * a.z;
	out.y = m.m[0][1] * a.x + m.m[1][1] * a.y + m.m[2][1] * a.z;
	out.z = m.m[0][2] * a.x + m.m[1][2] * a.y + m.m[2][2] * a.z;
}

void MatrixTransformVector4(const VMatrix& m, const Vector4D& q, Vector4D& out)
{
	Vector4D a = q;
	for (int i = 0; i < 4; ++i)
		out[i] = m.m[i][0] * a.x + m.m[i][1] * a.y + m.m[i][2] * a.z + m.m[i][3] * a.w;
}

void MatrixTransposeTransformVector4(const VMatrix& m, const Vector4D& q, Vector4D& out)
{
	Vector4D a = q;
	for (int i = 0; i < 4; ++i)
		out[i] = m.m[0][i] * a.x + m.m[1][i] * a.y + m.m[2][i] * a.z + m.m[3][i] * a.w;
}

void MatrixTransformPosition4(const VMatrix& m, const Vector& v, Vector4D& out)
{
	MatrixTransformVector4(m, Vector4D(v.x, v.y, v.z, 1.0f), out);
}

void MatrixTransformPointProjective(const VMatrix& m, const Vector& v, Vector& out)
{
	Vector4D r;
	MatrixTransformPosition4(m, v, r);
	if (r.w == 0.0f)
	{
		out.Init();
		return;
	}
	float inverse = 1.0f / r.w;
	out.Init(r.x * inverse, r.y * inverse, r.z * inverse);
}

void MatrixRotateVectorProjective(const VMatrix& m, const Vector& v, Vector& out)
{
	Vector a = v;
	float w = m.m[3][0] * a.x + m.m[3][1] * a.y + m.m[3][2] * a.z;
	if (w == 0.0f)
	{
		out = vec3_origin;
		return;
	}
	const Vector rotated = m.ApplyRotation(a);
	out.Init(rotated.x / w, rotated.y / w, rotated.z / w);
}

void MatrixTransformPlane(const VMatrix& m, const PlaneEquation& plane, PlaneEquation& out)
{
	PlaneEquation src = plane;
	Vector n = m.ApplyRotation(src.normal);
	out.normal = n;
	out.dist = n.LengthSqr() * src.dist + n.Dot(m.GetTranslation());
}

// ---------------------------------------------------------------------------

uint8_t PlaneSignBits(const Plane& plane)
{
	uint8_t bits = 0;
	for (int i = 0; i < 3; ++i)
		if (plane.normal[i] < 0.0f)
			bits |= static_cast<uint8_t>(1 << i);
	return bits;
}

int BoxPlaneSide(const Vector& mins, const Vector& maxs, const Plane& plane)
{
	if (plane.type < 3)
	{
		int a = plane.type;
		if (plane.dist <= mins[a])
			return 1;
		if (plane.dist >= maxs[a])
			return 2;
		return 3;
	}
	float d1 = 0.0f, d2 = 0.0f;
	for (int i = 0; i < 3; ++i)
	{
		bool negative = (plane.signbits >> i) & 1;
		d1 += plane.normal[i] * (negative ? mins[i] : maxs[i]);
		d2 += plane.normal[i] * (negative ? maxs[i] : mins[i]);
	}
	int side = 0;
	if (d1 >= plane.dist)
		side |= 1;
	if (d2 < plane.dist)
		side |= 2;
	return side;
}

void Frustum::SetPlane(int index, int type, const Vector& normal, float dist)
{
	Plane& p = m_Planes[index];
	p.normal = normal;
	p.dist = dist;
	p.type = static_cast<uint8_t>(type);
	p.signbits = PlaneSignBits(p);
	m_AbsNormals[index].Init(std::fabs(normal.x), std::fabs(normal.y), std::fabs(normal.z));
}

bool Frustum::CullBox(const Vector& mins, const Vector& maxs) const
{
	for (int i = 0; i < 6; ++i)
		if (BoxPlaneSide(mins, maxs, m_Planes[i]) == 2)
			return true;
	return false;
}

bool Frustum::CullBoxExceptPlane4(const Vector& mins, const Vector& maxs) const
{
	for (int i = 0; i < 6; ++i)
		if (i != 4 && BoxPlaneSide(mins, maxs, m_Planes[i]) == 2)
			return true;
	return false;
}

void PlaneFromProjectedPoints(const VMatrix& m, const Vector& p1, const Vector& p2, const Vector& p3, Vector& normal,
							  float& dist)
{
	Vector t1, t2, t3;
	MatrixTransformPointProjective(m, p1, t1);
	MatrixTransformPointProjective(m, p2, t2);
	MatrixTransformPointProjective(m, p3, t3);
	normal = (t2 - t1).Cross(t3 - t1);
	NormalizeVector(normal);
	dist = t1.Dot(normal);
}

void FrustumFromInverseProjection(const VMatrix& m, Frustum& frustum)
{
	static const float kCorners[6][3][3] = {
		{{1, 0, 0}, {1, 1, 0}, {1, 1, 1}}, {{0, 0, 0}, {0, 0, 1}, {0, 1, 1}}, {{1, 1, 0}, {0, 1, 1}, {1, 1, 1}},
		{{1, 0, 0}, {1, 0, 1}, {0, 0, 1}}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}},
	};
	static const int kBuildOrder[6] = {4, 5, 0, 1, 2, 3};
	for (int index : kBuildOrder)
	{
		const float(*c)[3] = kCorners[index];
		Vector normal;
		float dist;
		PlaneFromProjectedPoints(m, Vector(c[0][0], c[0][1], c[0][2]), Vector(c[1][0], c[1][1], c[1][2]),
								 Vector(c[2][0], c[2][1], c[2][2]), normal, dist);
		frustum.SetPlane(index, 5, normal, dist);
	}
}

void BoundsAddProjectedPoint(float x, float y, float z, const VMatrix& m, Vector& mins, Vector& maxs)
{
	Vector p;
	MatrixTransformPointProjective(m, Vector(x, y, z), p);
	BoundsAddPoint(p, mins, maxs);
}

void BoundsFromInverseProjection(const VMatrix& m, Vector& mins, Vector& maxs)
{
	BoundsClear(mins, maxs);
	for (int i = 0; i < 8; ++i)
		BoundsAddProjectedPoint(static_cast<float>((i >> 2) & 1), static_cast<float>((i >> 1) & 1),
								static_cast<float>(i & 1), m, mins, maxs);
}

void BoundsFromProjection(const VMatrix& m, Vector& mins, Vector& maxs)
{
	VMatrix inverse;
	InvertOrZero(m, inverse);
	BoundsFromInverseProjection(inverse, mins, maxs);
}

void SphereFromInverseProjection(const VMatrix& m, Vector& centre, float& radius)
{
	Vector n, f, a, b;
	MatrixTransformPointProjective(m, Vector(0.5f, 0.5f, 0.0f), n);
	MatrixTransformPointProjective(m, Vector(0.5f, 0.5f, 1.0f), f);
	MatrixTransformPointProjective(m, Vector(0.0f, 0.0f, 0.0f), a);
	MatrixTransformPointProjective(m, Vector(0.0f, 0.0f, 1.0f), b);
	float length = SquareRoot((f - n).LengthSqr());
	float aSq = (n - a).LengthSqr();
	float bSq = (f - b).LengthSqr();
	if (length == 0.0f)
	{
		// No depth: the sphere about the single axis point that holds both corners.
		centre = n;
		radius = std::sqrt(aSq > bSq ? aSq : bSq);
		return;
	}
	float x = (bSq + length * length - aSq) / (2.0f * length);
	centre = n + (f - n) * (x / length);
	radius = std::sqrt(x * x + aSq);
}

void SphereFromProjection(const VMatrix& m, Vector& centre, float& radius)
{
	VMatrix inverse;
	InvertOrZero(m, inverse);
	SphereFromInverseProjection(inverse, centre, radius);
}

bool PlanesIntersectionPoint(const PlaneEquation& p1, const PlaneEquation& p2, const PlaneEquation& p3, Vector& out)
{
	VMatrix m(p1.normal.x, p1.normal.y, p1.normal.z, -p1.dist, p2.normal.x, p2.normal.y, p2.normal.z, -p2.dist,
			  p3.normal.x, p3.normal.y, p3.normal.z, -p3.dist, 0.0f, 0.0f, 0.0f, 1.0f);
	VMatrix inverse;
	if (!MatrixInvertGeneral(m, inverse))
		return false;
	out = inverse.GetTranslation();
	return true;
}
