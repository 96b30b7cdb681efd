// Coordinates of a point inside a quadrilateral.
#include <cmath>

#include "brodel1/math/collision.h"

namespace
{
// Finds the (u, v) position of a point in a quadrilateral with p1 at (0, 0), p2 at u = 1 and p4 at
// v = 1. Near parallelograms are solved by intersecting lines parallel to the edges, other shapes
// by a quadratic in v from which u follows. The result is 1 when both coordinates lie in 0 to 1, 0
// when they do not, and 2 when they are undefined, in which case both hold this constant.
const float kUnsolvable = -99999.0f;

// Parameters of the mutually closest points of two lines; false when they are
// parallel or do not meet exactly.
bool LinesClosestParameters(const Vector& pA, const Vector& dirA, const Vector& pB, const Vector& dirB, float& tA,
							float& tB)
{
	// Unit directions make tA and tB distances along the lines, which callers divide by an edge
	// length.
	Vector dA = dirA, dB = dirB;
	NormalizeVector(dA);
	NormalizeVector(dB);
	Vector n = dA.Cross(dB);
	float nSq = n.LengthSqr();
	if (nSq == 0.0f)
	{
		tA = tB = 0.0f;
		return false;
	}
	Vector d = pB - pA;
	tA = d.Dot(dB.Cross(n)) / nSq;
	tB = d.Dot(dA.Cross(n)) / nSq;
	return (pA + dA * tA) == (pB + dB * tB);
}

bool InUnitRange(float x) { return x >= 0.0f && x <= 1.0f; }

int QuadEdgeParameters(const Vector& p1, const Vector& dirA, float lenA, const Vector& dirD, float lenD,
					   const Vector& pt, Vector2D& uv)
{
	// A collapsed edge leaves the coordinates undefined.
	if (lenA == 0.0f || lenD == 0.0f)
	{
		uv = Vector2D(kUnsolvable, kUnsolvable);
		return 2;
	}
	float tA, tB;
	// The line through pt parallel to D cuts edge A at distance u * lenA. With edges of 4 along x
	// and 2 along y, the point (1, 1) gives u = 0.25 and v = 0.5.
	LinesClosestParameters(p1, dirA, pt, dirD, tA, tB);
	float u = tA / lenA;
	LinesClosestParameters(p1, dirD, pt, dirA, tA, tB);
	float v = tA / lenD;
	uv = Vector2D(u, v);
	return InUnitRange(u) && InUnitRange(v) ? 1 : 0;
}

// The two axes of the plane the normal's largest component leaves out.
void ProjectionAxesForNormal(const Vector& n, int out[2])
{
	float x = std::fabs(n.x), y = std::fabs(n.y), z = std::fabs(n.z);
	if (x > y && x > z)
	{
		out[0] = 1;
		out[1] = 2;
	}
	else if (y >= x && y > z)
	{
		out[0] = 0;
		out[1] = 2;
	}
	else
	{
		out[0] = 0;
		out[1] = 1;
	}
}
} // namespace

int QuadCoordinatesOfPoint(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, const Vector& pt,
						   Vector2D& uv)
{
	Vector A = p2 - p1, C = p3 - p4, D = p4 - p1, B = p3 - p2;
	Vector unitA = A, unitC = C, unitD = D, unitB = B;
	float lenA = NormalizeVector(unitA);
	float lenC = NormalizeVector(unitC);
	float lenD = NormalizeVector(unitD);
	float lenB = NormalizeVector(unitB);

	if (unitA.Dot(unitC) > 0.99f && std::fabs(lenA - lenC) < 0.1f)
		return QuadEdgeParameters(p1, unitA, lenA, unitD, lenD, pt, uv);

	bool swapped = false;
	// When B and D are parallel the quadratic term below vanishes. Exchanging the edge pairs, and
	// with them the roles of u and v, avoids that.
	if (unitB.Dot(unitD) > 0.99f)
	{
		Vector t = A;
		A = D;
		D = t;
		t = C;
		C = B;
		B = t;
		swapped = true;
	}

	int axes[2];
	ProjectionAxesForNormal(A.Cross(D), axes);
	// j is the axis on which A is longer, which keeps the divisor in uFor away from zero.
	int j = std::fabs(A[axes[1]]) > std::fabs(A[axes[0]]) ? axes[1] : axes[0];
	int i = j == axes[0] ? axes[1] : axes[0];
	Vector w = pt - p1;

	// From w = u * ((1 - v)A + vC) + vD, eliminating u leaves a*v*v - b*v + c = 0. For corners
	// (0,0), (4,0), (2,2), (0,2) and point (1.5, 1), a = -4, b = -10 and c = -4, so v is 0.5 or 2.
	float a = A[i] * D[j] - A[j] * D[i] + C[j] * D[i] - C[i] * D[j];
	float c = A[i] * w[j] - A[j] * w[i];
	float b = c + C[j] * w[i] - C[i] * w[j] + A[i] * D[j] - A[j] * D[i];

	if (a > -0.1f && a < 0.1f)
	{
		// The unit vectors and lengths were never swapped, so this result needs no exchange.
		return QuadEdgeParameters(p1, (unitA + unitC) * 0.5f, (lenA + lenC) * 0.5f, (unitD + unitB) * 0.5f,
								  (lenD + lenB) * 0.5f, pt, uv);
	}

	float discriminant = b * b - 4.0f * a * c;
	if (discriminant < 0.0f)
	{
		uv = Vector2D(kUnsolvable, kUnsolvable);
		return 2;
	}
	float root = std::sqrt(discriminant);
	float v1 = (b + root) / (2.0f * a);
	float v2 = (b - root) / (2.0f * a);
	auto uFor = [&](float v)
	{
		float divisor = (1.0f - v) * A[j] + v * C[j];
		// In the example above v = 2 makes this divisor zero; the constant falls outside 0 to 1,
		// so that root is rejected.
		if (std::fabs(divisor) < 0.00001f)
			return kUnsolvable;
		return (w[j] - D[j] * v) / divisor;
	};
	float u1 = uFor(v1), u2 = uFor(v2);

	float u, v;
	if (InUnitRange(u1) && InUnitRange(v1))
	{
		u = u1;
		v = v1;
	}
	else if (InUnitRange(u2) && InUnitRange(v2))
	{
		u = u2;
		v = v2;
	}
	else
	{
		auto reduce = [](float& x)
		{
			if (x >= 1.0f)
				x -= 1.0f;
		};
		reduce(u1);
		reduce(v1);
		reduce(u2);
		reduce(v2);
		float worst1 = std::fmax(std::fabs(u1), std::fabs(v1));
		float worst2 = std::fmax(std::fabs(u2), std::fabs(v2));
		if (worst2 < worst1)
		{
			u = u2;
			v = v2;
		}
		else
		{
			u = u1;
			v = v1;
		}
	}

	// Undoes the exchange of edge pairs so that u runs along p1 to p2 again.
	uv = swapped ? Vector2D(v, u) : Vector2D(u, v);
	return InUnitRange(u) && InUnitRange(v) ? 1 : 0;
}
