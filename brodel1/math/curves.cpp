/*
 * Stateless maths helpers: stepping and wrapping of angles, easing curves, splines, closest points
 * and distances, bounds, polynomial fitting and integer arithmetic. Results come back by value or
 * through reference parameters, and many functions are thin layers over a few cores. The distance
 * functions go through the closest-point functions to one line parameter, the Hermite variants
 * share HermiteBasis, and the even-spacing Catmull-Rom variants only move the outer control points
 * before calling the plain spline. Where a bool is returned, false means the input was degenerate
 * or has no solution, and the outputs are left unwritten.
 */
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "brodel1/math/mathlib.h"

// Moves value by at most speed and lands exactly on target once it is within reach, so repeated
// calls don't oscillate around it. Speed must not be negative, or the value moves away.
float ApproachValue(float target, float value, float speed)
{
	float d = target - value;
	if (d > speed)
		return value + speed;
	if (d < -speed)
		return value - speed;
	return target;
}

float SplineRemapValue(float value, float a, float b, float c, float d)
{
	if (a == b)
		return value >= b ? d : c;
	// f is not clamped, so a value outside a..b leaves the range c..d: f = 2 gives a weight of -4.
	// Inside, f = 0.25 gives 0.15625. The test above avoids dividing by a zero width.
	const float f = (value - a) / (b - a);
	return c + (3.0f * f * f - 2.0f * f * f * f) * (d - c);
}

// Snaps the angle to one of 65536 steps per turn and wraps it with a bit mask, which also brings
// negative angles into 0 to just under 360: -90 is step -16384, masked to 49152, which is 270.
// Values too large for the integer, and NaN, give 0.
float anglemod(float a)
{
	float scaled = a * 182.04445f;
	int64_t steps = 0;
	if (scaled > -9.0e18f && scaled < 9.0e18f)
		steps = static_cast<int64_t>(scaled);
	return static_cast<float>(steps & 65535) * 0.0054931640625f;
}

float ApproachAngle(float target, float value, float speed)
{
	target = anglemod(target);
	value = anglemod(value);
	speed = std::fabs(speed);
	// Both angles are now within one turn, so one correction is enough to find the shorter way
	// round. The result is not wrapped again: from 350 towards 10 with speed 15 it is about 365.
	float d = target - value;
	if (d < -180.0f)
		d += 360.0f;
	else if (d > 180.0f)
		d -= 360.0f;
	if (d > speed)
		return value + speed;
	if (d < -speed)
		return value - speed;
	return target;
}

float AngleDifference(float a, float b)
{
	// fmod keeps the sign of a - b, so each branch has only one side to correct: 350 against 10
	// gives 340, then -20. A difference of exactly half a turn is -180 when a is larger and 180
	// when b is.
	float r = std::fmod(a - b, 360.0f);
	if (a > b)
	{
		if (r >= 180.0f)
			r -= 360.0f;
	}
	else if (r <= -180.0f)
		r += 360.0f;
	return r;
}

// Corrects by one turn at most, which suits angles already within the same turn; a difference of
// 725 comes out as 365. AngleDifference handles arbitrary distances.
float AngleDelta(float a, float b)
{
	float d = a - b;
	if (d < -180.0f)
		d += 360.0f;
	else if (d > 180.0f)
		d -= 360.0f;
	return d;
}

// Brings an angle into -180..180 with both ends kept: 270 gives -90, while 180 and -180 stay as
// they are.
float AngleNormalize(float a)
{
	float r = std::fmod(a, 360.0f);
	if (r > 180.0f)
		r -= 360.0f;
	if (r < -180.0f)
		r += 360.0f;
	return r;
}

float AngleNormalizePositive(float a)
{
	float r = std::fmod(a, 360.0f);
	if (r < 0.0f)
		r += 360.0f;
	return r;
}

bool AnglesWithinTolerance(float a, float b, float tolerance) { return std::fabs(AngleDifference(a, b)) < tolerance; }

// ---------------------------------------------------------------------------

float BiasCurve(float x, float bias) { return std::pow(x, std::log(bias) * -1.4427f); }

float GainCurve(float x, float gain)
{
	// The factor is close to -1/ln 2, so e is -log2(1 - gain). Gain 0.5 gives e = 1, a straight
	// line; 0.75 gives e = 2, and x = 0.25 becomes 0.125. Gain has to be below 1 for the logarithm
	// to exist.
	float e = std::log(1.0f - gain) * -1.4427f;
	if (x < 0.5f)
		return 0.5f * std::pow(2.0f * x, e);
	return 1.0f - 0.5f * std::pow(2.0f - 2.0f * x, e);
}

float CosineEase(float x) { return static_cast<float>((1.0 - std::cos(3.141592653589793 * x)) * 0.5); }

float PeakRemap(float x, float peak)
{
	if (x < peak)
		return 0.5f * x / peak;
	// A peak at the very end leaves no falling half; the end of the curve is 1.
	if (peak >= 1.0f)
		return 1.0f;
	return 0.5f + 0.5f * (x - peak) / (1.0f - peak);
}

float PeakGainCosineEase(float x, float peak, float gain)
{
	float g = GainCurve(PeakRemap(x, peak), gain);
	return static_cast<float>((1.0 - std::cos(3.141592653589793 * g)) * 0.5);
}

float SoftRangeClamp(float value, float low, float high, float offset)
{
	// A range without width has only one value to give.
	if (high == low)
		return low - offset;
	// Maps the shifted value so that low..high becomes -1..1. Up to 0.75 either side it passes
	// through unchanged, and the offset cancels out at the end.
	float f = 2.0f * (value + offset - low) / (high - low) - 1.0f;
	float magnitude = std::fabs(f);
	if (magnitude > 0.75f)
	{
		// g runs from 0 to 1 as the magnitude goes from 0.75 to 2, and the curve flattens out at
		// 1. With range 0..100 and no offset, 100 gives g = 0.2 and a result of 93.6; the full 100
		// is reached only at 150.
		float g = (magnitude - 0.75f) * 0.8f;
		float soft = g >= 1.0f ? 1.0f : HermiteSplineScalar(0.75f, 1.0f, 0.75f, 0.0f, g);
		f = f < 0.0f ? -soft : soft;
	}
	float h = (f + 1.0f) * 0.5f;
	return low * (1.0f - h) + high * h - offset;
}

// ---------------------------------------------------------------------------

void CatmullRomSpline(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, float t, Vector& out)
{
	float t2 = t * t, t3 = t2 * t;
	// Collected in a temporary so that out may be one of the control points. The curve runs from
	// p2 at t = 0 to p3 at t = 1; p1 and p4 only shape it.
	Vector r;
	for (int i = 0; i < 3; ++i)
	{
		r[i] = 0.5f * (2.0f * p2[i] + (p3[i] - p1[i]) * t + (2.0f * p1[i] - 5.0f * p2[i] + 4.0f * p3[i] - p4[i]) * t2 +
					   (-p1[i] + 3.0f * p2[i] - 3.0f * p3[i] + p4[i]) * t3);
	}
	out = r;
}

// The derivative of CatmullRomSpline with respect to t, so the two formulas must change together.
// At t = 0 it is half of p3 - p1.
void CatmullRomTangent(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, float t, Vector& out)
{
	float t2 = t * t;
	Vector r;
	for (int i = 0; i < 3; ++i)
	{
		r[i] = 0.5f * (p3[i] - p1[i]) + (2.0f * p1[i] - 5.0f * p2[i] + 4.0f * p3[i] - p4[i]) * t +
			   1.5f * (-p1[i] + 3.0f * p2[i] - 3.0f * p3[i] + p4[i]) * t2;
	}
	out = r;
}

void CatmullRomSplineEvenSpacing(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, float t,
								 Vector& out)
{
	// Both outer points keep their direction but are placed as far from their neighbours as p2 is
	// from p3, so uneven spacing doesn't distort the tangents.
	float d = (p3 - p2).Length();
	Vector toP1 = p1 - p2, toP4 = p4 - p3;
	NormalizeVector(toP1);
	NormalizeVector(toP4);
	CatmullRomSpline(p2 + toP1 * d, p2, p3, p3 + toP4 * d, t, out);
}

void CatmullRomSplineEvenX(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, float t, Vector& out)
{
	Vector q1 = p1, q4 = p4;
	float dx = p3.x - p2.x;
	if (dx != 0.0f)
	{
		// Scales the whole offset so that the outer point ends up exactly dx away in x, which
		// makes x advance evenly with t. With x of 0, 2 and 3 for p1 to p3, p1 moves to x = 1. A
		// point sharing its neighbour's x can't be scaled and is kept.
		if (p1.x != p2.x)
			q1 = p2 + (p1 - p2) * (dx / (p2.x - p1.x));
		if (p4.x != p3.x)
			q4 = p3 + (p4 - p3) * (dx / (p4.x - p3.x));
	}
	CatmullRomSpline(q1, p2, p3, q4, t, out);
}

// Weights for start point, end point, start tangent and end tangent, in that order. The two point
// weights add up to 1; at t = 0.5 the four are 0.5, 0.5, 0.125 and -0.125.
void HermiteBasis(float t, float out[4])
{
	float t2 = t * t, t3 = t2 * t;
	out[0] = 2.0f * t3 - 3.0f * t2 + 1.0f;
	out[1] = 1.0f - out[0];
	out[2] = t3 - 2.0f * t2 + t;
	out[3] = t3 - t2;
}

void HermiteSpline(const Vector& p1, const Vector& p2, const Vector& d1, const Vector& d2, float t, Vector& out)
{
	float h[4];
	HermiteBasis(t, h);
	Vector r;
	for (int i = 0; i < 3; ++i)
		r[i] = h[0] * p1[i] + h[1] * p2[i] + h[2] * d1[i] + h[3] * d2[i];
	out = r;
}

float HermiteSplineScalar(float p1, float p2, float d1, float d2, float t)
{
	float h[4];
	HermiteBasis(t, h);
	return h[0] * p1 + h[1] * p2 + h[2] * d1 + h[3] * d2;
}

// The curve covers only p1 to p2; p0 serves to give the starting tangent.
void HermiteSplineThroughPoints(const Vector& p0, const Vector& p1, const Vector& p2, float t, Vector& out)
{
	HermiteSpline(p1, p2, p1 - p0, p2 - p1, t, out);
}

float HermiteSplineScalarThroughPoints(float p0, float p1, float p2, float t)
{
	return HermiteSplineScalar(p1, p2, p1 - p0, p2 - p1, t);
}

void QuaternionHermiteSpline(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, float t, Quaternion& out)
{
	Quaternion a, b;
	// A quaternion and its negative are the same rotation, so both are brought to the sign of q2
	// before components are blended. The blend does not keep unit length, hence the normalisation
	// afterwards.
	QuaternionAlign(q2, q0, a);
	QuaternionAlign(q2, q1, b);
	Quaternion r;
	for (int i = 0; i < 4; ++i)
		r[i] = HermiteSplineScalarThroughPoints(a[i], b[i], q2[i], t);
	QuaternionNormalize(r);
	out = r;
}

// ---------------------------------------------------------------------------

float LineParameterOfClosestPoint(const Vector& P, const Vector& A, const Vector& B, Vector& dir)
{
	dir = B - A;
	float lengthSq = dir.LengthSqr();
	// A line this short has no usable direction. Parameter 0 makes the callers settle on A.
	if (lengthSq < 0.00001f)
		return 0.0f;
	// Projects P onto the line, 0 at A and 1 at B: on a line from x = 0 to x = 10, a point at x =
	// 2.5 gives 0.25. Outside the ends it runs below 0 or above 1.
	return (dir.Dot(P) - dir.Dot(A)) / lengthSq;
}

void ClosestPointOnLine(const Vector& P, const Vector& A, const Vector& B, Vector& out, float* t)
{
	Vector dir;
	float param = LineParameterOfClosestPoint(P, A, B, dir);
	if (t)
		*t = param;
	out = A + dir * param;
}

void ClosestPointOnSegment(const Vector& P, const Vector& A, const Vector& B, Vector& out, float* t)
{
	Vector dir;
	float param = LineParameterOfClosestPoint(P, A, B, dir);
	// Clamping before t is stored means the caller gets the parameter of the returned point, not
	// that of the unbounded line.
	param = param < 0.0f ? 0.0f : (param > 1.0f ? 1.0f : param);
	if (t)
		*t = param;
	out = A + dir * param;
}

float DistanceToLine(const Vector& P, const Vector& A, const Vector& B, float* t)
{
	return SquareRoot(DistanceSquaredToLine(P, A, B, t));
}

float DistanceToSegment(const Vector& P, const Vector& A, const Vector& B, float* t)
{
	return SquareRoot(DistanceSquaredToSegment(P, A, B, t));
}

float DistanceSquaredToLine(const Vector& P, const Vector& A, const Vector& B, float* t)
{
	Vector closest;
	ClosestPointOnLine(P, A, B, closest, t);
	return (P - closest).LengthSqr();
}

float DistanceSquaredToSegment(const Vector& P, const Vector& A, const Vector& B, float* t)
{
	Vector closest;
	ClosestPointOnSegment(P, A, B, closest, t);
	return (P - closest).LengthSqr();
}

// The 2D functions repeat the 3D logic, including the short-line threshold, so a change to one set
// belongs in the other.
float LineParameterOfClosestPoint2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, Vector2D& dir)
{
	dir = B - A;
	float lengthSq = dir.LengthSqr();
	if (lengthSq < 0.00001f)
		return 0.0f;
	return (dir.Dot(P) - dir.Dot(A)) / lengthSq;
}

void ClosestPointOnLine2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, Vector2D& out, float* t)
{
	Vector2D dir;
	float param = LineParameterOfClosestPoint2D(P, A, B, dir);
	if (t)
		*t = param;
	out = A + dir * param;
}

void ClosestPointOnSegment2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, Vector2D& out, float* t)
{
	Vector2D dir;
	float param = LineParameterOfClosestPoint2D(P, A, B, dir);
	param = param < 0.0f ? 0.0f : (param > 1.0f ? 1.0f : param);
	if (t)
		*t = param;
	out = A + dir * param;
}

float DistanceSquaredToLine2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, float* t)
{
	Vector2D closest;
	ClosestPointOnLine2D(P, A, B, closest, t);
	return (P - closest).LengthSqr();
}

float DistanceToLine2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, float* t)
{
	return SquareRoot(DistanceSquaredToLine2D(P, A, B, t));
}

float DistanceSquaredToSegment2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, float* t)
{
	Vector2D closest;
	ClosestPointOnSegment2D(P, A, B, closest, t);
	return (P - closest).LengthSqr();
}

float DistanceToSegment2D(const Vector2D& P, const Vector2D& A, const Vector2D& B, float* t)
{
	return SquareRoot(DistanceSquaredToSegment2D(P, A, B, t));
}

// Treats both pairs as endless lines, so the parameters may fall outside 0..1. For (0,0,0)-(2,0,0)
// and (1,-1,1)-(1,1,1) both are 0.5, giving the points (1,0,0) and (1,0,1).
bool ClosestPointsBetweenLines(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, Vector& pa,
							   Vector& pb, float* ta, float* tb)
{
	Vector u = p2 - p1, v = p4 - p3, w = p1 - p3;
	auto tiny = [](const Vector& d)
	{ return std::fabs(d.x) < 1e-6f && std::fabs(d.y) < 1e-6f && std::fabs(d.z) < 1e-6f; };
	if (tiny(v) || tiny(u))
		return false;
	float uu = u.Dot(u), vv = v.Dot(v), vu = v.Dot(u);
	// Becomes 0 when the directions are parallel, where no single closest pair exists. It scales
	// with the lengths of both direction vectors, so the tolerance is not a fixed angle.
	float denominator = uu * vv - vu * vu;
	if (std::fabs(denominator) < 1e-6f)
		return false;
	float wv = w.Dot(v), wu = w.Dot(u);
	float a = (wv * vu - wu * vv) / denominator;
	float b = (wv + vu * a) / vv;
	pa = p1 + u * a;
	pb = p3 + v * b;
	if (ta)
		*ta = a;
	if (tb)
		*tb = b;
	return true;
}

// ---------------------------------------------------------------------------

void BoundsClear(Vector& mins, Vector& maxs)
{
	// Deliberately inside out, so that the first point added replaces both corners. This works for
	// coordinates within 99999 of the origin.
	mins.Init(99999.0f, 99999.0f, 99999.0f);
	maxs.Init(-99999.0f, -99999.0f, -99999.0f);
}

void BoundsAddPoint(const Vector& p, Vector& mins, Vector& maxs)
{
	for (int i = 0; i < 3; ++i)
	{
		if (p[i] < mins[i])
			mins[i] = p[i];
		// Not an else: the first point after BoundsClear has to set both the minimum and the
		// maximum.
		if (p[i] > maxs[i])
			maxs[i] = p[i];
	}
}

// Sums the squared overshoot per axis, so a point inside or on the box gives 0. For a box of
// -1..1, the point (3,2,0) gives 4 + 1 = 5.
float BoxDistanceSquared(const Vector& mins, const Vector& maxs, const Vector& p)
{
	float sum = 0.0f;
	for (int i = 0; i < 3; ++i)
	{
		if (p[i] < mins[i])
			sum += (mins[i] - p[i]) * (mins[i] - p[i]);
		else if (p[i] > maxs[i])
			sum += (p[i] - maxs[i]) * (p[i] - maxs[i]);
	}
	return sum;
}

void BoxClosestPoint(const Vector& mins, const Vector& maxs, const Vector& p, Vector& out)
{
	for (int i = 0; i < 3; ++i)
		out[i] = p[i] < mins[i] ? mins[i] : (p[i] > maxs[i] ? maxs[i] : p[i]);
}

// ---------------------------------------------------------------------------

bool QuadraticRoots(float a, float b, float c, float& r1, float& r2)
{
	if (a != 0.0f)
	{
		float d = b * b - 4.0f * a * c;
		if (d < 0.0f)
			return false;
		float root = std::sqrt(d);
		// With a positive a, r1 is the larger root: x² - 3x + 2 gives 2 and 1. A double root
		// returns the same value twice.
		r1 = (root - b) / (2.0f * a);
		r2 = (-b - root) / (2.0f * a);
		return true;
	}
	if (b == 0.0f)
	{
		// Without x in the equation, a non-zero constant has no solution; 0 = 0 holds for any x
		// and 0 is reported.
		if (c != 0.0f)
			return false;
		r1 = r2 = 0.0f;
		return true;
	}
	r1 = r2 = -c / b;
	return true;
}

bool FitQuadraticThroughPoints(float x1, float y1, float x2, float y2, float x3, float y3, float& a, float& b, float& c)
{
	// Zero as soon as two x values coincide, where no unique parabola exists. For (0,1), (1,2),
	// (2,5) it is -2 and the fit is a = 1, b = 0, c = 1.
	float denominator = (x1 - x2) * (x1 - x3) * (x2 - x3);
	if (denominator == 0.0f)
		return false;
	a = (x3 * (y2 - y1) + x2 * (y1 - y3) + x1 * (y3 - y2)) / denominator;
	b = (x3 * x3 * (y1 - y2) + x2 * x2 * (y3 - y1) + x1 * x1 * (y2 - y3)) / denominator;
	c = (x2 * x3 * (x2 - x3) * y1 + x3 * x1 * (x3 - x1) * y2 + x1 * x2 * (x1 - x2) * y3) / denominator;
	return true;
}

bool FitReciprocalQuadraticThroughPoints(float x1, float y1, float x2, float y2, float x3, float y3, float& a, float& b,
										 float& c)
{
	// Fits a parabola to 1/y, so besides distinct x values each y must be non-zero; one product
	// tests both.
	if ((x2 - x3) * (x1 - x2) * (x1 - x3) * y1 * y2 * y3 == 0.0f)
		return false;
	return FitQuadraticThroughPoints(x1, 1.0f / y1, x2, 1.0f / y2, x3, 1.0f / y3, a, b, c);
}

void TrianglePlane(const Vector& a, const Vector& b, const Vector& c, Vector& normal, float& dist)
{
	// The order of the points decides which way the normal faces: it points towards a viewer who
	// sees a, b, c counter-clockwise. Points p on the plane satisfy p · normal = dist.
	normal = (b - a).Cross(c - a);
	NormalizeVector(normal);
	dist = a.Dot(normal);
}

// Floor of a double into an int; values an int cannot hold saturate, NaN gives 0.
static int FloorToInt(double v)
{
	v = std::floor(v);
	if (!(v == v))
		return 0;
	if (v <= INT_MIN)
		return INT_MIN;
	if (v >= INT_MAX)
		return INT_MAX;
	return static_cast<int>(v);
}

void FloorDivideWithRemainder(double numerator, double denominator, int& quotient, int& remainder)
{
	// Division by zero has no quotient; report 0 rather than an undefined conversion.
	if (denominator == 0.0)
	{
		quotient = 0;
		remainder = 0;
		return;
	}
	if (numerator >= 0.0)
	{
		quotient = FloorToInt(numerator / denominator);
		remainder = FloorToInt(static_cast<float>(numerator - denominator * quotient));
		return;
	}
	int x = FloorToInt(-numerator / denominator);
	int r = FloorToInt(static_cast<float>(-numerator - denominator * x));
	if (r != 0)
	{
		// Moves the quotient one further down so that the remainder is not negative: -7 by 3 first
		// gives 2 remainder 1, then -3 remainder 2, and -3 * 3 + 2 = -7. This relies on a positive
		// whole denominator.
		quotient = -x - 1;
		remainder = static_cast<int>(denominator) - r;
	}
	else
	{
		quotient = -x;
		remainder = 0;
	}
}

int IntegerGcd(int a, int b)
{
	// Euclid on magnitudes: with negative operands the signed remainder never
	// reaches 0 and the loop would not end.
	uint32_t ua = a < 0 ? 0u - static_cast<uint32_t>(a) : static_cast<uint32_t>(a);
	uint32_t ub = b < 0 ? 0u - static_cast<uint32_t>(b) : static_cast<uint32_t>(b);
	for (;;)
	{
		if (ua <= ub)
		{
			uint32_t t = ua;
			ua = ub;
			ub = t;
		}
		// Tested before the modulo, so zero operands never divide: a zero paired with n returns
		// the magnitude of n, and two zeros return 0. For 12 and 18 the pairs are 18,12 then 12,6
		// then 6,0.
		if (ub == 0)
			return static_cast<int>(ua);
		uint32_t r = ua % ub;
		ua = ub;
		ub = r;
	}
}

// Rounds down: 10 is halved to 5, 2 and 1, giving 3. Anything up to 1 gives 0.
int IntegerLog2(int n)
{
	int count = 0;
	while (n > 1)
	{
		n >>= 1;
		++count;
	}
	return count;
}

// A power of two is returned unchanged: 8 gives 8, 5 gives 8.
int NextPowerOfTwo(int n)
{
	if (n <= 1)
		return 1;
	if (n > (1 << 30))
		return 0; // 2^31 does not fit
	int p = 1;
	while (p < n)
		p <<= 1;
	return p;
}

// Strictly below n, so 8 gives 4 while 9 gives 8. The upper range is handled first because
// NextPowerOfTwo returns 0 there.
int PreviousPowerOfTwo(int n)
{
	if (n <= 1)
		return 0;
	if (n > (1 << 30))
		return 1 << 30;
	return NextPowerOfTwo(n) >> 1;
}

float PowerInteger(float x, int n)
{
	// Negating as unsigned keeps the smallest int defined. The loop then multiplies in one squared
	// power per set bit: exponent 13 uses x, x^4 and x^8. Exponent 0 gives 1 for any x.
	uint32_t e = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
	float result = 1.0f, base = x;
	while (e)
	{
		if (e & 1)
			result *= base;
		base *= base;
		e >>= 1;
	}
	return n < 0 ? 1.0f / result : result;
}

float PowerFloat(float a, float b) { return std::pow(a, b); }

bool IsDenormalFloat(float x)
{
	// Looks at the bits directly: a zero exponent field with a non-zero fraction. Both zeros have
	// an empty fraction and give false, while 1e-40 gives true.
	uint32_t bits;
	std::memcpy(&bits, &x, sizeof(bits));
	return (bits & 0x7f800000u) == 0 && (bits & 0x007fffffu) != 0;
}
