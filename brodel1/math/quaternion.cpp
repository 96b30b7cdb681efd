/*
 * Implements quaternion arithmetic, interpolation and conversion to and from matrices, Euler
 * angles and axis-angle form. A quaternion and its negative stand for the same rotation, so most
 * two-input operations first call QuaternionAlign to pick the sign of q nearer to p; the Unaligned
 * variants skip that. Conversions to angles go through a matrix, and conversions from angles end
 * in RadianEulerToQuaternion. Inputs are expected to have unit length unless a function normalises
 * them.
 */
#include <cmath>

#include "brodel1/math/math_util.h"
#include "brodel1/math/mathlib.h"

using namespace mathutil;

float QuaternionDot(const Quaternion& p, const Quaternion& q) { return p.x * q.x + p.y * q.y + p.z * q.z + p.w * q.w; }

void QuaternionAlign(const Quaternion& p, const Quaternion& q, Quaternion& out)
{
	// a and b are the squared distances from p to q and to -q; a is larger exactly when the dot
	// product is negative. For p = (0, 0, 0, 1) and q = (0, 0, 0, -1), a is 4 and b is 0, so q is
	// negated. A tie keeps q as it is.
	float a = 0.0f, b = 0.0f;
	for (int i = 0; i < 4; ++i)
	{
		a += (p[i] - q[i]) * (p[i] - q[i]);
		b += (p[i] + q[i]) * (p[i] + q[i]);
	}
	if (a > b)
		out = Quaternion(-q.x, -q.y, -q.z, -q.w);
	else if (&out != &q)
		out = q;
}

float QuaternionNormalize(Quaternion& q)
{
	float n = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
	// A zero quaternion has no direction; it is left unchanged and 0 tells the caller so.
	if (n == 0.0f)
		return 0.0f;
	float length = std::sqrt(n);
	q.x /= length;
	q.y /= length;
	q.z /= length;
	q.w /= length;
	return length;
}

void QuaternionAdd(const Quaternion& p, const Quaternion& q, Quaternion& out)
{
	Quaternion aligned;
	QuaternionAlign(p, q, aligned);
	out = Quaternion(p.x + aligned.x, p.y + aligned.y, p.z + aligned.z, p.w + aligned.w);
}

void QuaternionMultiply(const Quaternion& p, const Quaternion& q, Quaternion& out)
{
	// Both inputs are copied before out is written, so out may be p or q. Aligning q can flip the
	// sign of the whole product, which is still the same rotation.
	Quaternion a = p;
	Quaternion b;
	QuaternionAlign(a, q, b);
	out.x = a.x * b.w + a.y * b.z - a.z * b.y + a.w * b.x;
	out.y = -a.x * b.z + a.y * b.w + a.z * b.x + a.w * b.y;
	out.z = a.x * b.y - a.y * b.x + a.z * b.w + a.w * b.z;
	out.w = -a.x * b.x - a.y * b.y - a.z * b.z + a.w * b.w;
}

// Multiplies the rotation angle by t; t = -1 gives the inverse. The vector part's length is the
// sine of the half angle. For 90 degrees about z (z = w = 0.7071) and t = 0.5, a is 0.785, k is
// 0.383 and w is 0.924, which is 45 degrees.
void QuaternionScale(const Quaternion& p, float t, Quaternion& out)
{
	float r = SquareRoot(p.x * p.x + p.y * p.y + p.z * p.z);
	// Rounding can push the length just past 1, where asin would return NaN.
	float s = r < 1.0f ? r : 1.0f;
	float a = std::asin(s);
	float k = std::sin(a * t);
	float scale = k / (s + MATH_FLT_EPSILON);
	float w2 = 1.0f - k * k;
	float w = std::sqrt(w2 > 0.0f ? w2 : 0.0f);
	// The root loses the sign of w, so it is taken from p.
	if (p.w < 0.0f)
		w = -w;
	out = Quaternion(p.x * scale, p.y * scale, p.z * scale, w);
}

namespace
{
// QuaternionSlerpUnaligned's body, inlined into both slerps: QuaternionSlerp runs
// for every bone of every blended sequence.
inline void SlerpUnaligned(const Quaternion& p, const Quaternion& q, float t, Quaternion& out)
{
	float c = QuaternionDot(p, q);
	Quaternion r;
	if (1.0f + c > 1e-6f)
	{
		float a = 1.0f - t, b = t;
		// For nearly equal inputs sin(omega) approaches 0, so the plain linear weights are kept.
		// This test and the one above also keep acos away from a dot product rounded beyond 1 or
		// -1. With c = 0 and t = 0.5 both weights are 0.7071.
		if (1.0f - c > 1e-6f)
		{
			float omega = std::acos(c);
			float k = 1.0f / std::sin(omega);
			a = std::sin((1.0f - t) * omega) * k;
			b = std::sin(t * omega) * k;
		}
		for (int i = 0; i < 4; ++i)
			r[i] = a * p[i] + b * q[i];
	}
	else
	{
		// Opposite rotations: go the perpendicular way round.
		Quaternion perpendicular(-q.y, q.x, -q.w, q.z);
		float a = std::sin((1.0f - t) * (0.5f * 3.14159265f));
		float b = std::sin(t * (0.5f * 3.14159265f));
		for (int i = 0; i < 3; ++i)
			r[i] = a * p[i] + b * perpendicular[i];
		r.w = q.z;
	}
	// The result is built in r first, so out may be the same object as p or q.
	out = r;
}
} // namespace

void QuaternionSlerpUnaligned(const Quaternion& p, const Quaternion& q, float t, Quaternion& out)
{
	SlerpUnaligned(p, q, t, out);
}

void QuaternionSlerp(const Quaternion& p, const Quaternion& q, float t, Quaternion& out)
{
	Quaternion aligned;
	QuaternionAlign(p, q, aligned);
	// After alignment the dot product is not negative, so unit inputs do not reach the branch for
	// opposite rotations.
	SlerpUnaligned(p, aligned, t, out);
}

void QuaternionBlendUnaligned(const Quaternion& p, const Quaternion& q, float t, Quaternion& out)
{
	float s = 1.0f - t;
	Quaternion r(s * p.x + t * q.x, s * p.y + t * q.y, s * p.z + t * q.z, s * p.w + t * q.w);
	// A linear mix of unit quaternions is shorter than 1: halfway between two perpendicular ones
	// it is 0.7071 long. Normalising restores the length, though the turn rate over t is not
	// constant as in a slerp.
	QuaternionNormalize(r);
	out = r;
}

void QuaternionBlend(const Quaternion& p, const Quaternion& q, float t, Quaternion& out)
{
	Quaternion aligned;
	QuaternionAlign(p, q, aligned);
	QuaternionBlendUnaligned(p, aligned, t, out);
}

void QuaternionBlendTowardIdentity(const Quaternion& p, float t, Quaternion& out)
{
	float s = 1.0f - t;
	// Identity is taken as w = 1 or w = -1, whichever matches the sign of p.w, which does the work
	// of QuaternionAlign. With p.w = -1 and t = 0.25, w becomes -0.75 - 0.25 = -1.
	Quaternion r(s * p.x, s * p.y, s * p.z, p.w < 0.0f ? s * p.w - t : s * p.w + t);
	QuaternionNormalize(r);
	out = r;
}

float QuaternionAngleBetween(const Quaternion& p, const Quaternion& q)
{
	Quaternion aligned;
	QuaternionAlign(p, q, aligned);
	float d = QuaternionDot(aligned, p);
	if (1.0f + d <= 1e-6f)
		return 180.0f;
	// The dot product is the cosine of half the angle, hence the factor 2. Angles under about 0.16
	// degrees come back as 0, which also covers a dot product rounded above 1.
	if (1.0f - d > 1e-6f)
		return std::fabs(std::acos(d)) * 2.0f * kRadToDeg;
	return 0.0f;
}

// Fills only the 3x3 rotation part; column 3 keeps whatever it held. The formula assumes a unit
// quaternion: z = w = 0.7071 gives a first column of (0, 1, 0), turning x onto y.
void QuaternionToMatrix(const Quaternion& q, Matrix3x4& m)
{
	m[0][0] = 1.0f - 2.0f * q.y * q.y - 2.0f * q.z * q.z;
	m[1][0] = 2.0f * q.x * q.y + 2.0f * q.w * q.z;
	m[2][0] = 2.0f * q.x * q.z - 2.0f * q.w * q.y;

	m[0][1] = 2.0f * q.x * q.y - 2.0f * q.w * q.z;
	m[1][1] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.z * q.z;
	m[2][1] = 2.0f * q.y * q.z + 2.0f * q.w * q.x;

	m[0][2] = 2.0f * q.x * q.z + 2.0f * q.w * q.y;
	m[1][2] = 2.0f * q.y * q.z - 2.0f * q.w * q.x;
	m[2][2] = 1.0f - 2.0f * q.x * q.x - 2.0f * q.y * q.y;
}

void QuaternionToMatrixWithPosition(const Quaternion& q, const Vector& origin, Matrix3x4& m)
{
	QuaternionToMatrix(q, m);
	MatrixSetColumn(origin, 3, m);
}

void QuaternionToAngles(const Quaternion& q, QAngle& angles)
{
	Matrix3x4 m;
	QuaternionToMatrix(q, m);
	MatrixToAngles(m, angles);
}

void QuaternionToRadianEuler(const Quaternion& q, RadianEuler& e)
{
	QAngle a;
	QuaternionToAngles(q, a);
	// RadianEuler orders its angles differently from QAngle: z, x, y become x, y, z.
	// AnglesToQuaternion uses the same mapping, and the two must stay in step.
	e = RadianEuler(a.z * kDegToRad, a.x * kDegToRad, a.y * kDegToRad);
}

void RadianEulerToQuaternion(const RadianEuler& e, Quaternion& q)
{
	// Single precision is enough for the half angles, and this runs for every
	// animated bone of every frame of bone setup.
	float sr = std::sin(e.x * 0.5f), cr = std::cos(e.x * 0.5f);
	float sp = std::sin(e.y * 0.5f), cp = std::cos(e.y * 0.5f);
	float sy = std::sin(e.z * 0.5f), cy = std::cos(e.z * 0.5f);
	// The products below multiply out the three half-angle rotations, with x applied first, then
	// y, then z. For e = (0, 0, pi/2) only sy and cy matter, giving (0, 0, 0.7071, 0.7071).
	float srcp = sr * cp, crsp = cr * sp;
	q.x = srcp * cy - crsp * sy;
	q.y = crsp * cy + srcp * sy;
	float crcp = cr * cp, srsp = sr * sp;
	q.z = crcp * sy - srsp * cy;
	q.w = crcp * cy + srsp * sy;
}

void AnglesToQuaternion(const QAngle& angles, Quaternion& q)
{
	RadianEulerToQuaternion(RadianEuler(angles.z * kDegToRad, angles.x * kDegToRad, angles.y * kDegToRad), q);
}

void MatrixToQuaternionPosition(const Matrix3x4& m, Quaternion& q, Vector& origin)
{
	RadianEuler e;
	MatrixToRadianEulerPosition(m, e, origin);
	RadianEulerToQuaternion(e, q);
}

void BasisToQuaternion(const Vector& forward, const Vector& right, const Vector& up, Quaternion& q)
{
	Matrix3x4 m;
	// The second matrix axis points left, so right is negated; passing it unchanged would give a
	// mirrored basis, which no quaternion can represent.
	MatrixFromBasis(m, vec3_origin, forward, -right, up);
	QAngle angles;
	MatrixToAngles(m, angles);
	AnglesToQuaternion(angles, q);
}

void QuaternionToAxisAngle(const Quaternion& q, Vector& axis, float& degrees)
{
	// A w a rounding step beyond 1 would make acos undefined.
	float w = q.w > 1.0f ? 1.0f : (q.w < -1.0f ? -1.0f : q.w);
	degrees = 2.0f * std::acos(w) * kRadToDeg;
	// acos yields 0 to 360 degrees here; larger turns are given as the shorter negative one. For w
	// = -0.7071, 270 becomes -90 about the same axis.
	if (degrees > 180.0f)
		degrees -= 360.0f;
	axis.Init(q.x, q.y, q.z);
	NormalizeVector(axis);
}

// The axis must already have unit length, since it is scaled but not normalised here.
void AxisAngleToQuaternion(const Vector& axis, float degrees, Quaternion& q)
{
	float half = degrees * kDegToRad * 0.5f;
	float s, c;
	SinCos(half, s, c);
	q = Quaternion(axis.x * s, axis.y * s, axis.z * s, c);
}

void AngleChangeAxisAngle(const QAngle& from, const QAngle& to, Vector& axis, float& degrees)
{
	Quaternion qFrom, qTo, inverse, change;
	AnglesToQuaternion(from, qFrom);
	AnglesToQuaternion(to, qTo);
	QuaternionScale(qFrom, -1.0f, inverse);
	// Inverse of from times to, so from followed by this product gives to, and the axis is
	// expressed in the frame of the starting orientation.
	QuaternionMultiply(inverse, qTo, change);
	// Removes the small length error left by the steps above before acos reads w.
	QuaternionNormalize(change);
	QuaternionToAxisAngle(change, axis, degrees);
}
