// Oriented boxes: separating-axis tests and traces against boxes in their own frame.
#include <cmath>

#include "brodel1/math/collision.h"

namespace
{
// Decides whether oriented boxes overlap and traces segments and swept boxes against them. Overlap
// tests express one box in the other's centred frame and look for an axis on which the two
// projections are disjoint. Traces carry the start and delta into the target box's frame, clip
// there, and bring the plane they find back to world space. The hit and trace functions that take
// angles hand over to the plain axis-aligned routines when the angles are exactly zero, while
// those that take a matrix do the oriented work regardless.
bool IsZeroAngles(const QAngle& a) { return a.x == 0.0f && a.y == 0.0f && a.z == 0.0f; }

Vector Column(const Matrix3x4& m, int j) { return Vector(m[0][j], m[1][j], m[2][j]); }
Vector Row(const Matrix3x4& m, int i) { return Vector(m[i][0], m[i][1], m[i][2]); }

// Without a floor under the absolute rotation, rounding noise on nearly parallel
// axes can make their cross products look separating for boxes that overlap.
const float kParallelEpsilon = 1e-6f;
} // namespace

// Only the 3x3 part is written; the fourth column of out keeps whatever it held.
void MatrixAbs(const Matrix3x4& in, Matrix3x4& out)
{
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			out[i][j] = std::fabs(in[i][j]);
}

void MatrixInverseTransformPlane(const Matrix3x4& m, const PlaneEquation& plane, PlaneEquation& out)
{
	PlaneEquation src = plane;
	Vector n, t, localT;
	MatrixInverseRotateVector(src.normal, m, n);
	MatrixGetColumn(m, 3, t);
	MatrixInverseRotateVector(t, m, localT);
	out.normal = n;
	// Substituting p = R*l + t into n.p = d gives (R^T n).l = d - n.t, and n.t is the same number
	// when both vectors are rotated into the local frame. The squared length is 1 for a unit
	// normal and a pure rotation.
	out.dist = n.LengthSqr() * src.dist - n.Dot(localT);
}

void BoxProjectionInterval(const Vector& normal, const Vector& mins, const Vector& maxs, float out[2])
{
	out[0] = out[1] = 0.0f;
	for (int i = 0; i < 3; ++i)
	{
		// A negative component swaps which end of the box gives the minimum, so the ends are
		// ordered per axis. Normal (1, -1, 0) with mins (-1, -1, -1) and maxs (1, 2, 1) adds [-1,
		// 1] and [-2, 1], giving [-3, 2].
		float a = normal[i] * mins[i], b = normal[i] * maxs[i];
		out[0] += a < b ? a : b;
		out[1] += a < b ? b : a;
	}
}

// The component of normal on the remaining axis is ignored, not checked, so the result is the full
// interval only when that component is zero, as it is for a cross product with that box axis.
void BoxProjectionIntervalTwoAxes(const Vector& normal, int i, int j, const Vector& mins, const Vector& maxs,
								  float out[2])
{
	out[0] = out[1] = 0.0f;
	const int axes[2] = {i, j};
	for (int axis : axes)
	{
		float a = normal[axis] * mins[axis], b = normal[axis] * maxs[axis];
		out[0] += a < b ? a : b;
		out[1] += a < b ? b : a;
	}
}

void WorldToBoxCentre(const Vector& mins, const Vector& maxs, Matrix3x4& frame, const Vector& origin,
					  const QAngle& angles)
{
	AnglesToInverseMatrixWithPosition(angles, origin, frame);
	// The inverse transform already yields coordinates along the box's axes, so the local centre
	// can be subtracted from the translation without rotating it.
	Vector centre = (mins + maxs) * 0.5f;
	for (int i = 0; i < 3; ++i)
		frame[i][3] -= centre[i];
}

void BoxCentreToWorld(const Vector& mins, const Vector& maxs, Matrix3x4& frame, const Vector& origin,
					  const QAngle& angles)
{
	AnglesToMatrix(angles, frame);
	Vector centre;
	// Here the local centre must be rotated first, because the translation column is in world
	// units. The result is the exact inverse of the WorldToBoxCentre frame for the same box, up to
	// rounding.
	MatrixRotateVector((mins + maxs) * 0.5f, frame, centre);
	MatrixSetColumn(centre + origin, 3, frame);
}

// Tests the 15 candidate axes of two boxes: three face normals of A, three of B and nine edge
// cross products. Both frames must be centred on their boxes, since only half extents are passed;
// note that B's come before A's. The normal is in world space, its sign says nothing about which
// side B lies on, and it is left untouched when the function returns false.
bool FindSeparatingAxis(Vector& normal, const Vector& extentsB, const Vector& extentsA, const Matrix3x4& worldToA,
						const Matrix3x4& bToWorld, float tolerance)
{
	Matrix3x4 R;
	// R holds B's axes as columns in A's frame and T is B's centre seen from A's centre, so
	// projections onto A's axes are plain component reads.
	ConcatTransforms(worldToA, bToWorld, R);
	Vector T = Column(R, 3);
	float absR[3][3];
	for (int i = 0; i < 3; ++i)
		for (int j = 0; j < 3; ++j)
			absR[i][j] = std::fabs(R[i][j]) + kParallelEpsilon;

	for (int i = 0; i < 3; ++i)
	{
		float rb = absR[i][0] * extentsB.x + absR[i][1] * extentsB.y + absR[i][2] * extentsB.z;
		// The comparison is strict, so with a zero tolerance boxes that merely touch count as
		// overlapping. A positive tolerance also reports separation for boxes that overlap by less
		// than that amount on the axis.
		if (rb + extentsA[i] < std::fabs(T[i]) + tolerance)
		{
			// The rotation part of worldToA is the transpose of A's, so its rows are A's axes in
			// world space.
			normal = Row(worldToA, i);
			return true;
		}
	}

	for (int j = 0; j < 3; ++j)
	{
		float ra = absR[0][j] * extentsA.x + absR[1][j] * extentsA.y + absR[2][j] * extentsA.z;
		float t = T.x * R[0][j] + T.y * R[1][j] + T.z * R[2][j];
		if (ra + extentsB[j] < std::fabs(t) + tolerance)
		{
			normal = Column(bToWorld, j);
			return true;
		}
	}

	for (int i = 0; i < 3; ++i)
	{
		int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
		for (int j = 0; j < 3; ++j)
		{
			int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
			// On the axis A_i x B_j, box A's extent along i and box B's extent along j contribute
			// nothing, which leaves two terms for each box.
			float r = extentsA[i1] * absR[i2][j] + extentsA[i2] * absR[i1][j] + extentsB[j1] * absR[i][j2] +
					  extentsB[j2] * absR[i][j1];
			float t = T[i2] * R[i1][j] - T[i1] * R[i2][j];
			if (r < std::fabs(t) + tolerance)
			{
				// A cross product of two unit axes is shorter than 1 unless they are
				// perpendicular, so this normal is not of unit length in general.
				normal = Row(worldToA, i).Cross(Column(bToWorld, j));
				return true;
			}
		}
	}
	return false;
}

bool FindSeparatingAxisOBB(const Vector& origin1, const QAngle& angles1, const Vector& mins1, const Vector& maxs1,
						   const Vector& origin2, const QAngle& angles2, const Vector& mins2, const Vector& maxs2,
						   float tolerance, Vector& normal)
{
	Matrix3x4 worldToA, bToWorld;
	WorldToBoxCentre(mins1, maxs1, worldToA, origin1, angles1);
	BoxCentreToWorld(mins2, maxs2, bToWorld, origin2, angles2);
	Vector extentsA = (maxs1 - mins1) * 0.5f;
	Vector extentsB = (maxs2 - mins2) * 0.5f;
	return FindSeparatingAxis(normal, extentsB, extentsA, worldToA, bToWorld, tolerance);
}

bool OBBsOverlap(const Vector& origin1, const QAngle& angles1, const Vector& mins1, const Vector& maxs1,
				 const Vector& origin2, const QAngle& angles2, const Vector& mins2, const Vector& maxs2,
				 float tolerance)
{
	// The comparison is exact: angles that differ slightly, such as yaw 90 and 90.001, take the
	// general test.
	if (angles1 != angles2)
	{
		Vector normal;
		return !FindSeparatingAxisOBB(origin1, angles1, mins1, maxs1, origin2, angles2, mins2, maxs2, tolerance,
									  normal);
	}
	// Shared orientation: compare in the boxes' common frame, where the offset
	// between the origins has to be rotated too (it only equals the world offset
	// when the angles are zero).
	Vector offset = origin2 - origin1;
	if (!IsZeroAngles(angles1))
	{
		Matrix3x4 rotation;
		AnglesToMatrix(angles1, rotation);
		// With yaw 90 the box's x axis lies along world y, so a world offset of (0, 3.5, 0)
		// becomes (3.5, 0, 0). Two boxes spanning -2 to 2 on local x then overlap from 1.5 to 2.
		MatrixInverseRotateVector(origin2 - origin1, rotation, offset);
	}
	return BoxesOverlap(mins1, maxs1, mins2 + offset, maxs2 + offset);
}

// ---------------------------------------------------------------------------

bool IsOBBHitByRay(const Ray& ray, const Vector& origin, const QAngle& angles, const Vector& mins, const Vector& maxs)
{
	if (IsZeroAngles(angles))
		return IsBoxHitByRay(origin + mins, origin + maxs, ray, 0.0f);

	if (ray.m_bIsRay)
	{
		Matrix3x4 worldToBox;
		AnglesToInverseMatrixWithPosition(angles, origin, worldToBox);
		Ray local;
		MatrixTransformPoint(ray.m_vecStart, worldToBox, local.m_vecStart);
		// The delta is a direction, so it is rotated but not translated; only the start takes the
		// box's position into account.
		MatrixRotateVector(ray.m_vecDelta, worldToBox, local.m_vecDelta);
		local.m_vecExtents.Init();
		local.m_vecStartOffset.Init();
		local.m_bIsRay = true;
		local.m_bIsSwept = ray.m_bIsSwept;
		return IsBoxHitByRay(mins, maxs, local, 0.0f);
	}

	Vector normal;
	if (!ray.m_bIsSwept)
	{
		// A ray that does not move is just an axis-aligned box around its start, so one
		// box-against-box test settles it.
		return !FindSeparatingAxisOBB(ray.m_vecStart, vec3_angle, -ray.m_vecExtents, ray.m_vecExtents, origin, angles,
									  mins, maxs, 0.0f, normal);
	}

	// The whole sweep inside one axis-aligned box first.
	const Vector& delta = ray.m_vecDelta;
	Vector sweepCentre = ray.m_vecStart + delta * 0.5f;
	// Half the travel plus the ray box's extents covers the sweep from start to end. Separation
	// from this larger box proves a miss; overlap proves nothing yet, because a diagonal sweep
	// leaves much of it empty.
	Vector sweepHalf(std::fabs(delta.x) * 0.5f + ray.m_vecExtents.x, std::fabs(delta.y) * 0.5f + ray.m_vecExtents.y,
					 std::fabs(delta.z) * 0.5f + ray.m_vecExtents.z);
	if (FindSeparatingAxisOBB(sweepCentre, vec3_angle, -sweepHalf, sweepHalf, origin, angles, mins, maxs, 0.0f, normal))
		return false;

	Matrix3x4 boxToWorld;
	AnglesToMatrixWithPosition(angles, origin, boxToWorld);
	Vector direction = delta;
	NormalizeVector(direction);
	Vector centre;
	MatrixTransformPoint((mins + maxs) * 0.5f, boxToWorld, centre);
	Vector Q = centre - ray.m_vecStart;
	Vector e = (maxs - mins) * 0.5f;
	Vector localDirection;
	MatrixInverseRotateVector(direction, boxToWorld, localDirection);
	Vector l(std::fabs(localDirection.x), std::fabs(localDirection.y), std::fabs(localDirection.z));
	for (int j = 0; j < 3; ++j)
	{
		int k = (j + 1) % 3, m = (j + 2) % 3;
		// These axes are perpendicular to the travel, so the sweep projects onto them as the ray
		// box alone and Q may be measured from the start, or from any other point on the path.
		Vector n = direction.Cross(Column(boxToWorld, j));
		// The target's extent along its own axis j drops out of a cross product with that axis.
		// Its half width along n is therefore e[k] * |d.m| + e[m] * |d.k|.
		float limit = DotProductAbsolute(n, ray.m_vecExtents) + e[k] * l[m] + e[m] * l[k];
		if (std::fabs(n.Dot(Q)) > limit)
			return false;
	}
	return true;
}

bool TraceSegmentAgainstOBB(const Vector& start, const Vector& delta, const Matrix3x4& boxToWorld, const Vector& mins,
							const Vector& maxs, float tolerance, TraceResult& trace)
{
	// The trace is initialised before the rejections below, so a miss still leaves it filled in.
	TraceResultInit(trace, start, delta);

	Vector c = (mins + maxs) * 0.5f;
	Vector e = maxs - c;
	Vector C;
	MatrixTransformPoint(c, boxToWorld, C);
	// D runs from the box centre to the segment's end, not its midpoint. Allowing the full delta
	// in the loop below therefore makes those tests coarse: they discard clear misses and leave
	// the rest to the exact clip.
	Vector D = start + delta - C;
	Vector axes[3] = {Column(boxToWorld, 0), Column(boxToWorld, 1), Column(boxToWorld, 2)};
	Vector localDelta(delta.Dot(axes[0]), delta.Dot(axes[1]), delta.Dot(axes[2]));
	for (int j = 0; j < 3; ++j)
		if (e[j] + std::fabs(localDelta[j]) < std::fabs(D.Dot(axes[j])))
			return false;
	// The cross product is the same for every point on the segment's line, so these three tests
	// measure how far that line passes from the box. For a unit-extent box at (5, 0, 0) turned 45
	// degrees, start (0, 5, 0) and delta (10, 0, 0) give D = (5, 5, 0) and w2 = 50 against a limit
	// of about 14.1, a miss.
	Vector W = delta.Cross(D);
	float w0 = W.Dot(axes[0]), w1 = W.Dot(axes[1]), w2 = W.Dot(axes[2]);
	Vector ad(std::fabs(localDelta.x), std::fabs(localDelta.y), std::fabs(localDelta.z));
	if (std::fabs(w0) > e.y * ad.z + e.z * ad.y)
		return false;
	if (std::fabs(w1) > e.x * ad.z + e.z * ad.x)
		return false;
	if (std::fabs(w2) > e.x * ad.y + e.y * ad.x)
		return false;

	Vector localStart;
	MatrixInverseTransformPoint(start, boxToWorld, localStart);
	if (!TraceSegmentAgainstBox(localStart, localDelta, mins, maxs, tolerance, trace))
		return false;

	// Back to world space: positions along the world segment, the plane through the end.
	int axis = trace.plane.type;
	// The local trace names the face by axis index, and its signed component picks the side. The
	// index has to be read before type is overwritten with 3, the value used here for planes that
	// are not tied to a world axis.
	trace.plane.normal = axes[axis] * trace.plane.normal[axis];
	trace.plane.type = 3;
	trace.startpos = start;
	// A rigid transform keeps proportions along the segment, so the local fraction holds in world
	// space. The plane distance below relies on this new end position.
	trace.endpos = start + delta * trace.fraction;
	trace.plane.dist = trace.plane.normal.Dot(trace.endpos);
	return true;
}

bool TraceSegmentAgainstOrientedBox(const Vector& start, const Vector& delta, const Vector& origin,
									const QAngle& angles, const Vector& mins, const Vector& maxs, float tolerance,
									TraceResult& trace)
{
	if (IsZeroAngles(angles))
		return TraceSegmentAgainstBox(start, delta, origin + mins, origin + maxs, tolerance, trace);
	Matrix3x4 boxToWorld;
	AnglesToMatrixWithPosition(angles, origin, boxToWorld);
	return TraceSegmentAgainstOBB(start, delta, boxToWorld, mins, maxs, tolerance, trace);
}

bool TraceRayAgainstOBB(const Ray& ray, const Matrix3x4& boxToWorld, const Vector& mins, const Vector& maxs,
						float tolerance, TraceResult& trace)
{
	if (ray.m_bIsRay)
		return TraceSegmentAgainstOBB(ray.m_vecStart, ray.m_vecDelta, boxToWorld, mins, maxs, tolerance, trace);

	// m_vecStart is the point the extents are centred on; adding the offset gives the position
	// that is reported, while the clipping below works from the centre.
	trace.startpos = ray.m_vecStart + ray.m_vecStartOffset;
	trace.endpos = trace.startpos + ray.m_vecDelta;
	trace.fraction = 1.0f;
	trace.contents = 0;
	trace.allsolid = false;
	trace.startsolid = false;

	Vector centre;
	MatrixTransformPoint((mins + maxs) * 0.5f, boxToWorld, centre);
	// The sum of both half diagonals bounds the two boxes at any orientation, which makes this a
	// cheap test that cannot discard a real contact.
	float radius = ray.m_vecExtents.Length() + ((maxs - mins) * 0.5f).Length();
	if (!IsSphereHitBySegment(ray.m_vecStart, ray.m_vecDelta, centre, radius, tolerance))
		return false;

	Vector S, localDelta;
	MatrixInverseTransformPoint(ray.m_vecStart, boxToWorld, S);
	MatrixInverseRotateVector(ray.m_vecDelta, boxToWorld, localDelta);
	Vector E = S + localDelta;

	const Vector boxAxes[3] = {Vector(1, 0, 0), Vector(0, 1, 0), Vector(0, 0, 1)};
	// t1 is the latest entry and t2 the earliest exit over all axes. The -1 marks that no face has
	// been entered yet.
	float t1 = -1.0f, t2 = 1.0f;
	bool startsolid = true;
	Vector hitNormal;
	float hitDist = 0.0f;

	// Clips one face pair; false when the sweep stays outside a face throughout.
	auto clipFace = [&](float d1, float d2, const Vector& faceNormal, float faceDist)
	{
		// d1 and d2 are the distances outside the face at the start and at the end of the sweep,
		// positive when outside.
		if (d1 > 0.0f && d2 > 0.0f)
			return false;
		if (d1 <= 0.0f && d2 <= 0.0f)
			return true;
		if (d1 > 0.0f)
			startsolid = false;
		if (d1 > d2)
		{
			// The entry is pulled back by the tolerance but not before the start. Past the two
			// early returns d1 and d2 lie on different sides of the face, so the divisor is not
			// zero.
			float entry = d1 - tolerance;
			float t = (entry > 0.0f ? entry : 0.0f) / (d1 - d2);
			// On a tie the earlier axis stays, so a true face is preferred to an edge cross
			// product that is entered at the same moment.
			if (t > t1)
			{
				t1 = t;
				hitNormal = faceNormal;
				hitDist = faceDist;
			}
		}
		else
		{
			float t = (d1 + tolerance) / (d1 - d2);
			if (t < t2)
				t2 = t;
		}
		return true;
	};

	for (int k = 0; k < 15; ++k)
	{
		Vector axis;
		float interval[2];
		if (k < 3)
		{
			axis = boxAxes[k];
			interval[0] = mins[k];
			interval[1] = maxs[k];
		}
		else if (k < 6)
		{
			// A row of boxToWorld is a world axis, and so a face normal of the ray's box, in the
			// target's frame.
			axis = Row(boxToWorld, k - 3);
			BoxProjectionInterval(axis, mins, maxs, interval);
		}
		else
		{
			int boxAxis = (k - 6) / 3, worldAxis = (k - 6) % 3;
			// For exactly parallel edges this axis is zero; both intervals and both distances are
			// then zero, and clipFace passes it without changing anything.
			axis = boxAxes[boxAxis].Cross(Row(boxToWorld, worldAxis));
			BoxProjectionIntervalTwoAxes(axis, (boxAxis + 1) % 3, (boxAxis + 2) % 3, mins, maxs, interval);
		}
		Vector worldAxis;
		MatrixRotateVector(axis, boxToWorld, worldAxis);
		// Growing the target by the ray box's half width on this axis reduces the sweep to a point
		// moving from S to E.
		float grow = DotProductAbsolute(worldAxis, ray.m_vecExtents);
		float lo = interval[0] - grow, hi = interval[1] + grow;
		float s = S.Dot(axis), e = E.Dot(axis);
		if (!clipFace(lo - s, lo - e, -axis, -lo))
			return false;
		if (!clipFace(s - hi, e - hi, axis, hi))
			return false;
	}

	// A sweep that only reaches the surface at its very end has t1 = 1, which is not below t2, and
	// counts as a miss when the tolerance is zero.
	if (t1 < t2 && t1 >= 0.0f)
	{
		trace.fraction = t1;
		trace.endpos = trace.startpos + ray.m_vecDelta * t1;
		trace.contents = 1;
		// The face found in the box's frame, carried to world space with the forward
		// transform and scaled to a unit normal.
		float length = hitNormal.Length();
		Vector worldNormal;
		MatrixRotateVector(hitNormal, boxToWorld, worldNormal);
		Vector translation;
		MatrixGetColumn(boxToWorld, 3, translation);
		// A point l on the local plane maps to R*l + t, which adds normal.t to the distance. Edge
		// axes are not of unit length, so normal and distance are both divided by the same length
		// below.
		float dist = hitDist + worldNormal.Dot(translation);
		if (length > 0.0f)
		{
			worldNormal *= 1.0f / length;
			dist /= length;
		}
		trace.plane.normal = worldNormal;
		trace.plane.dist = dist;
		trace.plane.type = 3;
		return true;
	}
	if (startsolid)
	{
		trace.startsolid = true;
		// t2 still at 1 means no face was left on the way, so the end is inside as well.
		trace.allsolid = t2 <= 0.0f || t2 >= 1.0f;
		trace.fraction = 0.0f;
		trace.endpos = trace.startpos;
		trace.contents = 1;
		// No face was crossed, so the plane is a stand-by one through the start position, facing
		// along world x.
		trace.plane.normal.Init(1.0f, 0.0f, 0.0f);
		trace.plane.dist = trace.startpos.x;
		trace.plane.type = 0;
		return true;
	}
	return false;
}

bool TraceRayAgainstOrientedBox(const Ray& ray, const Vector& origin, const QAngle& angles, const Vector& mins,
								const Vector& maxs, float tolerance, TraceResult& trace)
{
	// The plain routine keeps an axis-aligned box on the axis-aligned path, avoiding the matrix
	// and the 15-axis loop.
	if (IsZeroAngles(angles))
		return TraceRayAgainstBox(ray, origin + mins, origin + maxs, tolerance, trace);
	if (ray.m_bIsRay)
		return TraceSegmentAgainstOrientedBox(ray.m_vecStart, ray.m_vecDelta, origin, angles, mins, maxs, tolerance,
											  trace);
	Matrix3x4 boxToWorld;
	AnglesToMatrixWithPosition(angles, origin, boxToWorld);
	return TraceRayAgainstOBB(ray, boxToWorld, mins, maxs, tolerance, trace);
}
