/*
 * Answers overlap and intersection questions about points, boxes, spheres, triangles, planes and
 * rays with plain arithmetic on the arguments and no shared state. Box traces pass through
 * BoxSlabTest, which finds entry and exit fractions per face, and TraceSegmentAgainstBox turns
 * those into a trace result. A moving box is reduced to a moving point by growing the target by
 * the box's half extents. Fractions are measured along the delta, 0 at the start and 1 at the end,
 * so deltas must not be normalised first.
 */
#include "brodel1/math/collision.h"

#include <cmath>

#include "brodel1/math/vmatrix.h"

void Ray::Init(const Vector& start, const Vector& end)
{
	m_vecDelta = end - start;
	m_bIsSwept = m_vecDelta.LengthSqr() != 0.0f;
	m_vecExtents.Init();
	m_bIsRay = true;
	m_vecStartOffset.Init();
	m_vecStart = start;
}

// A box of mins (-16, -16, 0) and maxs (16, 16, 72) gives extents (16, 16, 36) and a centre offset
// of (0, 0, 36). The ray then starts 36 higher than the caller's start, and m_vecStartOffset is
// (0, 0, -36).
void Ray::Init(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs)
{
	m_vecDelta = end - start;
	m_bIsSwept = m_vecDelta.LengthSqr() != 0.0f;
	m_vecExtents = (maxs - mins) * 0.5f;
	// A box this small is traced as a line, so later tests skip the growing of the target.
	m_bIsRay = m_vecExtents.LengthSqr() < 1e-6f;
	// The ray runs from the box's centre; the offset leads back to the caller's origin.
	Vector centreOffset = (mins + maxs) * 0.5f;
	m_vecStart = start + centreOffset;
	m_vecStartOffset = -centreOffset;
}

// ---------------------------------------------------------------------------

bool IsPointInBox(const Vector& p, const Vector& mins, const Vector& maxs)
{
	return p.x >= mins.x && p.x <= maxs.x && p.y >= mins.y && p.y <= maxs.y && p.z >= mins.z && p.z <= maxs.z;
}

bool BoxesOverlap(const Vector& min1, const Vector& max1, const Vector& min2, const Vector& max2)
{
	for (int i = 0; i < 3; ++i)
		if (min1[i] > max2[i] || max1[i] < min2[i])
			return false;
	return true;
}

bool BoxExtentsOverlap(const Vector& c1, const Vector& h1, const Vector& c2, const Vector& h2)
{
	// Two centred boxes are apart on an axis when their centres are further apart than both half
	// sizes together.
	for (int i = 0; i < 3; ++i)
		if (std::fabs(c1[i] - c2[i]) > h1[i] + h2[i])
			return false;
	return true;
}

bool SpheresTouch(const Vector& c1, float r1, const Vector& c2, float r2)
{
	// Comparing squares spares the square root; spheres that just touch count.
	return (r1 + r2) * (r1 + r2) >= (c2 - c1).LengthSqr();
}

bool IsBoxTouchingSphere(const Vector& mins, const Vector& maxs, const Vector& centre, float radius)
{
	// The strict comparison leaves out a sphere that only grazes the box, and a radius of 0 can't
	// pass at all.
	return BoxDistanceSquared(mins, maxs, centre) < radius * radius;
}

bool IsSphereTouchingBox(const Vector& centre, float radius, const Vector& mins, const Vector& maxs)
{
	return BoxDistanceSquared(mins, maxs, centre) <= radius * radius;
}

bool IsBoxExtentsTouchingSphere(const Vector& boxCentre, const Vector& halfExtents, const Vector& centre, float radius)
{
	float sum = 0.0f;
	for (int i = 0; i < 3; ++i)
	{
		// Positive just where the centre lies beyond the box on this axis. Half extents of 1 and a
		// centre at (4, 5, 0) give 3, 4 and -1, so the squared distance is 9 + 16 = 25 and a
		// radius of 5 still misses.
		float d = std::fabs(centre[i] - boxCentre[i]) - halfExtents[i];
		if (d > 0.0f)
			sum += d * d;
	}
	return sum < radius * radius;
}

bool IsRectTouchingCircle(const Vector2D& mins, const Vector2D& maxs, const Vector2D& centre, float radius)
{
	float sum = 0.0f;
	for (int i = 0; i < 2; ++i)
	{
		if (centre[i] < mins[i])
			sum += (mins[i] - centre[i]) * (mins[i] - centre[i]);
		else if (centre[i] > maxs[i])
			sum += (centre[i] - maxs[i]) * (centre[i] - maxs[i]);
	}
	return sum < radius * radius;
}

bool IsPointInCone(const Vector& p, const Vector& apex, const Vector& axis, float cosHalfAngle, float length)
{
	Vector d = p - apex;
	// Normalising leaves a unit direction in d, so its dot product with axis is a cosine. That
	// needs axis to be a unit vector too.
	float distance = NormalizeVector(d);
	float c = d.Dot(axis);
	if (c < cosHalfAngle)
		return false;
	// distance * c is the depth along the axis, so the cone ends in a flat cap. A point at (3, 4,
	// 0) from the apex with the axis on x has distance 5 and c 0.6, hence depth 3.
	if (distance * c > length)
		return false;
	return true;
}

bool IsSphereHitBySegment(const Vector& start, const Vector& delta, const Vector& centre, float radius, float tolerance)
{
	float s = (centre - start).Dot(delta);
	float lengthSq = delta.LengthSqr();
	float t;
	// Takes the nearest point of the segment to the centre. A zero delta gives s = 0 and ends
	// here, before any division by lengthSq.
	if (s <= 0.0f)
		t = 0.0f;
	else if (s > lengthSq)
		t = 1.0f;
	else
		t = s / lengthSq;
	// With start at the origin, delta (10, 0, 0) and centre (4, 3, 0), s is 40 and t is 40 / 100 =
	// 0.4. The nearest point is (4, 0, 0), 3 away from the centre.
	Vector closest = start + delta * t;
	float r = radius + tolerance;
	return (closest - centre).LengthSqr() <= r * r;
}

bool IsBoxTouchingTriangle(const Vector& centre, const Vector& halfExtents, const Vector& p1, const Vector& p2,
						   const Vector& p3, const Plane& plane, float tolerance)
{
	// A separating axis test in the box's own frame: with the box centred on the origin, its
	// projection on an axis runs from -radius to +radius. One axis that keeps the two apart is
	// enough to answer false.
	Vector v[3] = {p1 - centre, p2 - centre, p3 - centre};
	const Vector& h = halfExtents;

	for (int i = 0; i < 3; ++i)
	{
		float lo = std::fmin(v[0][i], std::fmin(v[1][i], v[2][i]));
		float hi = std::fmax(v[0][i], std::fmax(v[1][i], v[2][i]));
		if (lo > h[i] + tolerance || hi < -(h[i] + tolerance))
			return false;
	}

	const Vector edges[3] = {v[1] - v[0], v[2] - v[1], v[0] - v[2]};
	for (const Vector& e : edges)
	{
		// Axes e × x, e × y, e × z; each vertex projected on them, and the box's
		// projected radius.
		for (int axis = 0; axis < 3; ++axis)
		{
			float projection[3];
			float radius;
			for (int k = 0; k < 3; ++k)
			{
				const Vector& p = v[k];
				switch (axis)
				{
				case 0:
					projection[k] = e.z * p.y - e.y * p.z;
					break;
				case 1:
					projection[k] = -e.z * p.x + e.x * p.z;
					break;
				default:
					projection[k] = e.y * p.x - e.x * p.y;
					break;
				}
			}
			// The box reaches furthest at the corner whose signs match the axis, hence the
			// absolute values. An edge parallel to the box axis makes projections and radius 0, so
			// it separates nothing.
			switch (axis)
			{
			case 0:
				radius = std::fabs(e.z) * h.y + std::fabs(e.y) * h.z;
				break;
			case 1:
				radius = std::fabs(e.z) * h.x + std::fabs(e.x) * h.z;
				break;
			default:
				radius = std::fabs(e.y) * h.x + std::fabs(e.x) * h.y;
				break;
			}
			float lo = std::fmin(projection[0], std::fmin(projection[1], projection[2]));
			float hi = std::fmax(projection[0], std::fmax(projection[1], projection[2]));
			if (lo > radius + tolerance || hi < -(radius + tolerance))
				return false;
		}
	}

	// The triangle's own normal is the last axis, so plane must be the plane of p1, p2 and p3, in
	// the same space as centre.
	return BoxPlaneSide(centre - h, centre + h, plane) == 3;
}

// ---------------------------------------------------------------------------

float SegmentPlaneFractionNormal(const Vector& start, const Vector& delta, const Vector& n, float dist)
{
	float denominator = n.Dot(delta);
	// A segment parallel to the plane gives 0, the same value as one starting on it. Other results
	// aren't limited to 0..1: start z 20, delta z -30 and a plane at z 5 give -15 / -30 = 0.5.
	if (denominator == 0.0f)
		return 0.0f;
	return (dist - n.Dot(start)) / denominator;
}

float RayPlaneFraction(const Ray& ray, const PlaneEquation& plane)
{
	return SegmentPlaneFractionNormal(ray.m_vecStart, ray.m_vecDelta, plane.normal, plane.dist);
}

float SegmentPlaneFraction(const Vector& start, const Vector& delta, const PlaneEquation& plane)
{
	return SegmentPlaneFractionNormal(start, delta, plane.normal, plane.dist);
}

float SegmentAxialPlaneFraction(const Vector& start, const Vector& end, int axis, float sign, float dist)
{
	float s = start[axis];
	float denominator = (end[axis] - s) * sign;
	if (denominator == 0.0f)
		return 0.0f;
	// The plane's normal is sign along the axis. For z = 5 facing down, sign is -1 and dist is -5;
	// from z 20 to -10 this gives (-5 + 20) / 30 = 0.5.
	return (dist - s * sign) / denominator;
}

// ---------------------------------------------------------------------------

bool IntersectLineWithSphereParams(const Vector& start, const Vector& delta, const Vector& centre, float radius,
								   float& t1, float& t2)
{
	Vector offset = start - centre;
	float a = delta.LengthSqr();
	float f = offset.LengthSqr();
	// Without a direction the quadratic has no leading term, so the start point alone decides.
	if (a == 0.0f)
	{
		t1 = t2 = 0.0f;
		return f <= radius * radius;
	}
	float b = 2.0f * delta.Dot(offset);
	float discriminant = b * b - 4.0f * a * (f - radius * radius);
	if (discriminant < 0.0f)
		return false;
	float root = std::sqrt(discriminant);
	float scale = 0.5f / a;
	// With start (-10, 0, 0), delta (20, 0, 0) and radius 5 at the origin, a is 400, b is -400 and
	// the root 200, which gives t1 = 0.25 and t2 = 0.75. As a is positive, t1 is never the larger.
	t1 = scale * (-b - root);
	t2 = scale * (root - b);
	return true;
}

bool IntersectSegmentWithSphere(const Vector& start, const Vector& delta, const Vector& centre, float radius, float& t1,
								float& t2)
{
	if (!IntersectLineWithSphereParams(start, delta, centre, radius, t1, t2))
		return false;
	// The line meets the sphere, but entirely past the end or before the start of the segment.
	if (t1 > 1.0f || t2 < 0.0f)
		return false;
	// A start inside the sphere puts the entry behind it, so the hit begins at the start itself.
	if (t1 < 0.0f)
		t1 = 0.0f;
	if (t2 > 1.0f)
		t2 = 1.0f;
	return true;
}

bool IntersectLineWithSphere(const Vector& centre, float radius, const Vector& start, const Vector& dir, float& tFar,
							 float& tNear)
{
	Vector offset = start - centre;
	float a = dir.LengthSqr();
	float b = 2.0f * dir.Dot(offset);
	float discriminant = b * b - 4.0f * a * (offset.LengthSqr() - radius * radius);
	// Lines that merely graze are rejected too. A zero dir makes the discriminant 0 and leaves
	// here, before the division by a.
	if (discriminant <= 1e-6f)
		return false;
	float root = std::sqrt(discriminant);
	tFar = (root - b) / (2.0f * a);
	tNear = (-b - root) / (2.0f * a);
	return true;
}

// ---------------------------------------------------------------------------

static bool SlabTest(const Vector& boxMin, const Vector& boxMax, const Vector& origin, const Vector& delta,
					 const Vector* invDelta, float tolerance)
{
	// The segment is inside the box while it is inside the slabs of all three axes, so the largest
	// entry and the smallest exit are kept.
	float tmin = -3.4028235e38f, tmax = 3.4028235e38f;
	for (int i = 0; i < 3; ++i)
	{
		// No movement on this axis means the start must already lie within the slab. Skipping the
		// axis also keeps a huge or infinite inverse out of the sums.
		if (std::fabs(delta[i]) < 1e-8f)
		{
			if (boxMin[i] - tolerance > origin[i] || origin[i] > boxMax[i] + tolerance)
				return false;
			continue;
		}
		float k = invDelta ? (*invDelta)[i] : 1.0f / delta[i];
		float a = (boxMin[i] - tolerance - origin[i]) * k;
		float b = (boxMax[i] + tolerance - origin[i]) * k;
		// A negative delta meets the upper face first, so the two are swapped to keep a as the
		// entry.
		if (a > b)
		{
			float t = a;
			a = b;
			b = t;
		}
		if (a > tmin)
			tmin = a;
		if (b < tmax)
			tmax = b;
		// No common stretch, a box wholly behind the start, or one beyond the end.
		if (tmin > tmax || tmax < 0.0f || tmin > 1.0f)
			return false;
	}
	return true;
}

bool IsBoxHitBySegment(const Vector& boxMin, const Vector& boxMax, const Vector& origin, const Vector& delta,
					   float tolerance)
{
	return SlabTest(boxMin, boxMax, origin, delta, nullptr, tolerance);
}

bool IsBoxHitBySegmentInverse(const Vector& boxMin, const Vector& boxMax, const Vector& origin, const Vector& delta,
							  const Vector& invDelta, float tolerance)
{
	return SlabTest(boxMin, boxMax, origin, delta, &invDelta, tolerance);
}

bool IsBoxHitByRay(const Vector& boxMin, const Vector& boxMax, const Ray& ray, float tolerance)
{
	if (ray.m_bIsSwept)
	{
		// Growing the box by the ray's half extents lets the ray's centre stand for its whole box.
		return IsBoxHitBySegment(boxMin - ray.m_vecExtents, boxMax + ray.m_vecExtents, ray.m_vecStart, ray.m_vecDelta,
								 tolerance);
	}
	Vector rayMin = ray.m_vecStart - ray.m_vecExtents;
	Vector rayMax = ray.m_vecStart + ray.m_vecExtents;
	if (tolerance != 0.0f)
	{
		Vector grow(tolerance, tolerance, tolerance);
		rayMin -= grow;
		rayMax += grow;
	}
	return BoxesOverlap(boxMin, boxMax, rayMin, rayMax);
}

bool BoxSlabTest(const Vector& start, const Vector& delta, const Vector& mins, const Vector& maxs, float tolerance,
				 BoxTraceInfo& info)
{
	info = BoxTraceInfo();
	for (int i = 0; i < 6; ++i)
	{
		float d1, d2;
		if (i < 3)
		{
			d1 = mins[i] - start[i];
			d2 = d1 - delta[i];
		}
		else
		{
			int a = i - 3;
			d1 = start[a] - maxs[a];
			d2 = d1 + delta[a];
		}

		// d1 and d2 are how far outside this face the start and the end lie; on the face counts as inside.
		if (d1 > 0.0f && d2 > 0.0f)
		{
			info.startsolid = false;
			return false;
		}
		// After this test the two distances have different signs or one is 0, so d1 - d2 can't be
		// 0 below, even when delta has no part on this axis.
		if (d1 <= 0.0f && d2 <= 0.0f)
			continue;

		if (d1 > 0.0f)
			info.startsolid = false;
		if (d1 > d2)
		{
			// Entry is brought forward by tolerance so the trace stops short of the face. For a
			// face at 10, start 0, delta 20 and tolerance 1, t is 9 / 20 = 0.45 instead of 0.5.
			// The clamp gives 0 for a start already within the tolerance.
			float entry = d1 - tolerance;
			float t = (entry > 0.0f ? entry : 0.0f) / (d1 - d2);
			if (t > info.t1)
			{
				info.t1 = t;
				info.hitside = i;
			}
		}
		else
		{
			float t = (d1 + tolerance) / (d1 - d2);
			if (t < info.t2)
				info.t2 = t;
		}
	}
	if (info.startsolid)
		return true;
	return info.t1 < info.t2 && info.t1 >= 0.0f;
}

bool BoxSlabTestInFrame(const Vector& start, const Vector& delta, const Matrix3x4& frame, const Vector& mins,
						const Vector& maxs, float tolerance, BoxTraceInfo& info)
{
	Vector localStart, localDelta;
	// The start is a position and the delta a direction, so the frame's translation applies to the
	// start alone. The fractions hold in either space, while hitside refers to the box's own axes.
	MatrixInverseTransformPoint(start, frame, localStart);
	MatrixInverseRotateVector(delta, frame, localDelta);
	return BoxSlabTest(localStart, localDelta, mins, maxs, tolerance, info);
}

void TraceResultInit(TraceResult& trace, const Vector& start, const Vector& delta)
{
	trace.startpos = start;
	trace.endpos = start + delta;
	trace.fraction = 1.0f;
	trace.contents = 0;
	trace.allsolid = false;
	trace.startsolid = false;
}

bool TraceSegmentAgainstBox(const Vector& start, const Vector& delta, const Vector& mins, const Vector& maxs,
							float tolerance, TraceResult& trace)
{
	TraceResultInit(trace, start, delta);
	BoxTraceInfo info;
	if (!BoxSlabTest(start, delta, mins, maxs, tolerance, info))
		return false;

	trace.startsolid = info.startsolid;
	// An entry needs a face with the start outside it, which also clears startsolid. This branch
	// and the one below therefore never compete.
	if (info.t1 < info.t2 && info.t1 >= 0.0f)
	{
		trace.fraction = info.t1;
		trace.endpos = start + delta * info.t1;
		trace.contents = 1;
		trace.plane.normal.Init();
		if (info.hitside < 3)
		{
			trace.plane.normal[info.hitside] = -1.0f;
			// The normal points along -axis here, so the plane's distance is the negated
			// coordinate: a face at x = 10 gives normal (-1, 0, 0) and dist -10.
			trace.plane.dist = -mins[info.hitside];
			trace.plane.type = static_cast<uint8_t>(info.hitside);
		}
		else
		{
			int axis = info.hitside - 3;
			trace.plane.normal[axis] = 1.0f;
			trace.plane.dist = maxs[axis];
			trace.plane.type = static_cast<uint8_t>(axis);
		}
		return true;
	}
	if (trace.startsolid)
	{
		// t2 keeps its initial 1 when no face is left behind. Leaving at 0.7 sets startsolid but
		// not allsolid.
		trace.allsolid = info.t2 <= 0.0f || info.t2 >= 1.0f;
		trace.fraction = 0.0f;
		trace.endpos = start;
		trace.contents = 1;
		// A start inside crosses no entry face, so the plane is a fixed one through the start
		// point.
		trace.plane.normal.Init(1.0f, 0.0f, 0.0f);
		trace.plane.dist = start.x;
		trace.plane.type = 0;
		return true;
	}
	return false;
}

bool TraceRayAgainstBox(const Ray& ray, const Vector& mins, const Vector& maxs, float tolerance, TraceResult& trace)
{
	Vector boxMin = mins, boxMax = maxs;
	if (!ray.m_bIsRay)
	{
		boxMin -= ray.m_vecExtents;
		boxMax += ray.m_vecExtents;
	}
	bool hit = TraceSegmentAgainstBox(ray.m_vecStart, ray.m_vecDelta, boxMin, boxMax, tolerance, trace);
	if (!ray.m_bIsRay)
	{
		// The trace ran along the box's centre; this moves both ends back to the caller's origin.
		// The plane stays that of the grown box.
		trace.startpos += ray.m_vecStartOffset;
		trace.endpos += ray.m_vecStartOffset;
	}
	return hit;
}

// ---------------------------------------------------------------------------

static float RayBoxOffset(const Ray& ray)
{
	if (ray.m_bIsRay)
		return 0.001f;
	// The box's reach along the path as a fraction of its length: extents of 1 and a delta of (10,
	// 0, 0) give 10 / 100 = 0.1.
	const Vector& e = ray.m_vecExtents;
	const Vector& d = ray.m_vecDelta;
	return (std::fabs(e.x * d.x) + std::fabs(e.y * d.y) + std::fabs(e.z * d.z)) * InverseLengthSquared(d);
}

namespace
{
// Steps 2 to 5 of the ray-triangle test. Returns false when the determinant is
// degenerate; u, v and t are written otherwise.
bool TriangleParameters(const Ray& ray, const Vector& p1, const Vector& e1, const Vector& e2, float& u, float& v,
						float& t)
{
	Vector p = ray.m_vecDelta.Cross(e2);
	float det = p.Dot(e1);
	// The ray runs parallel to the triangle's plane, or the triangle has next to no area; dividing
	// by det would blow up.
	if (std::fabs(det) < 1e-6f)
		return false;
	Vector s = ray.m_vecStart - p1;
	u = p.Dot(s) / det;
	Vector q = s.Cross(e1);
	v = q.Dot(ray.m_vecDelta) / det;
	t = q.Dot(e2) / det;
	return true;
}
} // namespace

float IntersectRayWithTriangleFraction(const Ray& ray, const Vector& p1, const Vector& p2, const Vector& p3,
									   bool oneSided)
{
	Vector e1 = p2 - p1, e2 = p3 - p1;
	// Rejects rays that run along the winding normal e1 × e2 or parallel to the face.
	if (oneSided && e1.Cross(e2).Dot(ray.m_vecDelta) >= 0.0f)
		return -1.0f;
	float u, v, t;
	if (!TriangleParameters(ray, p1, e1, e2, u, v, t))
		return -1.0f;
	if (u < 0.0f || u > 1.0f)
		return -1.0f;
	// With u and v both at least 0, u + v up to 1 keeps the point on the near side of the edge
	// from p2 to p3.
	if (v < 0.0f || u + v > 1.0f)
		return -1.0f;
	float offset = RayBoxOffset(ray);
	if (t < -offset || t > 1.0f + offset)
		return -1.0f;
	// A t let in by the offset is pulled back to 0..1, so -1 stays reserved for a miss.
	return t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
}

bool IntersectRayWithTriangleBarycentric(const Ray& ray, const Vector& p1, const Vector& p2, const Vector& p3, float& u,
										 float& v, float* t)
{
	float tt;
	if (!TriangleParameters(ray, p1, p2 - p1, p3 - p1, u, v, tt))
		return false;
	if (t)
	{
		*t = tt;
		float offset = RayBoxOffset(ray);
		if (tt < -offset || tt > 1.0f + offset)
			return false;
	}
	return true;
}

int TrianglePlaneCrossings(const Vector& origin, const Vector& edgeU, const Vector& edgeV, const PlaneEquation& plane,
						   Vector2D out[2])
{
	float a = plane.normal.Dot(edgeV);
	float b = plane.normal.Dot(edgeU);
	float h = plane.normal.Dot(origin);
	int count = 0;
	// A point on the triangle is origin + u * edgeU + v * edgeV. This solves the plane equation on
	// the edge u = 0, the next block on v = 0, and the last on u + v = 1.
	if (a != 0.0f)
	{
		float s = -(h - plane.dist) / a;
		// Written before the range check; if the check fails, count stays and the next edge
		// overwrites the slot.
		out[count] = Vector2D(0.0f, s);
		if (s >= 0.0f && s <= 1.0f)
			++count;
	}
	if (b != 0.0f)
	{
		float s = -(h - plane.dist) / b;
		out[count] = Vector2D(s, 0.0f);
		if (s >= 0.0f && s <= 1.0f)
			++count;
	}
	// Two crossings already fill out, so the third edge must not be tried then. a == b means that
	// edge runs parallel to the plane.
	if (count < 2 && a != b)
	{
		float s = -(a + h - plane.dist) / (b - a);
		out[count] = Vector2D(s, 1.0f - s);
		if (s >= 0.0f && s <= 1.0f && 1.0f - s >= 0.0f && 1.0f - s <= 1.0f)
			++count;
	}
	return count;
}

void TrianglePointFromCoords(const Vector& p1, const Vector& p2, const Vector& p3, float u, float v, Vector& out)
{
	out = p1 + (p2 - p1) * u + (p3 - p1) * v;
}

void TrianglePointFromCoords2D(const Vector2D& p1, const Vector2D& p2, const Vector2D& p3, float u, float v,
							   Vector2D& out)
{
	out = p1 + (p2 - p1) * u + (p3 - p1) * v;
}

void QuadPointFromCoords(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, const Vector2D& uv,
						 Vector& out)
{
	// Goes up both sides by uv.y, then across by uv.x. (0, 0) gives p1, (1, 0) p2, (1, 1) p3 and
	// (0, 1) p4.
	Vector a = p1 + (p4 - p1) * uv.y;
	Vector b = p2 + (p3 - p2) * uv.y;
	out = a + (b - a) * uv.x;
}

void QuadPointFromCoords2D(const Vector2D& p1, const Vector2D& p2, const Vector2D& p3, const Vector2D& p4,
						   const Vector2D& uv, Vector2D& out)
{
	Vector2D a = p1 + (p4 - p1) * uv.y;
	Vector2D b = p2 + (p3 - p2) * uv.y;
	out = a + (b - a) * uv.x;
}
