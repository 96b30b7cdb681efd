/*
 * Declares the query types and the routines that work on them. A Ray is set up by one of its Init
 * calls and then passed to the ray tests; segment versions take a start and a delta instead. Box
 * traces report raw fractions in BoxTraceInfo or a full TraceResult, which the caller owns and may
 * reuse. Mins and maxs are opposite corners, with mins not above maxs on any axis.
 */
#pragma once
// Overlap, intersection and trace tests that run without the engine's collision
// service.
#include "brodel1/math/mathlib.h"

class IHandleEntity;

// A line or a swept box. start is the box's centre; startOffset is added back to
// a box trace's start and end positions.
struct Ray
{
	// For a box this is not the start the caller gave unless the box is centred on its origin.
	Vector m_vecStart;
	Vector m_vecDelta;
	Vector m_vecStartOffset;
	Vector m_vecExtents;
	// Set when the extents are close to zero; box traces then neither grow the target nor apply
	// the start offset.
	bool m_bIsRay = true;
	// False when start and end coincide. IsBoxHitByRay then does a plain overlap test in place of
	// a sweep.
	bool m_bIsSwept = false;

	// Leaves the extents and the start offset at zero.
	void Init(const Vector& start, const Vector& end);
	void Init(const Vector& start, const Vector& end, const Vector& mins, const Vector& maxs);
};

// The surface a trace hit: its name, surface-property index and flags.
struct csurface_t
{
	const char* name = nullptr;
	int16_t surfaceProps = 0;
	uint16_t flags = 0;
};

// The trace fields these routines fill. contents 1 means solid. The engine's
// traces also name what they hit (the world's own entity for world geometry)
// and its surface; hitbox tests add where on the entity.
struct TraceResult
{
	Vector startpos;
	Vector endpos;
	Plane plane;
	// Share of the delta covered before the hit. It stays 1 when nothing is in the way and is 0
	// for a start inside the box.
	float fraction = 1.0f;
	int contents = 0;
	bool allsolid = false;
	// Set on its own when the trace starts in solid but gets out before its end; allsolid is set
	// as well when it doesn't.
	bool startsolid = false;
	IHandleEntity* m_pEnt = nullptr;
	csurface_t surface;
	int hitgroup = 0;
	int16_t physicsbone = 0;
	int hitbox = 0;

	// Each game library defines these for its own entities, the world's among them: the world's
	// entity was hit; an entity other than the world was hit; the hit entity's index, -1 without one.
	bool DidHitWorld() const;
	bool DidHitNonWorldEntity() const;
	int GetEntityIndex() const;
};

// Working result of BoxSlabTest, whose default values are its starting state: each face can raise
// t1, lower t2 or clear startsolid.
struct BoxTraceInfo
{
	// Stays -1 until an entry face is found, so a value of 0 or more marks a real entry.
	float t1 = -1.0f;
	// Fraction at which the segment leaves the box, or 1 if it doesn't.
	float t2 = 1.0f;
	int hitside = -1; // 0..2 the faces at mins on x, y, z; 3..5 those at maxs
	// Assumed true until one face shows the start outside it.
	bool startsolid = true;
};

// Points on a face count as inside.
bool IsPointInBox(const Vector& p, const Vector& mins, const Vector& maxs);
// Boxes that share just a face, edge or corner overlap too.
bool BoxesOverlap(const Vector& min1, const Vector& max1, const Vector& min2, const Vector& max2);
// c1 and c2 are centres, h1 and h2 half sizes.
bool BoxExtentsOverlap(const Vector& c1, const Vector& h1, const Vector& c2, const Vector& h2);
bool SpheresTouch(const Vector& c1, float r1, const Vector& c2, float r2);
// Exact contact does not count here, while IsSphereTouchingBox accepts it. The argument order
// differs as well.
bool IsBoxTouchingSphere(const Vector& mins, const Vector& maxs, const Vector& centre, float radius);
bool IsSphereTouchingBox(const Vector& centre, float radius, const Vector& mins, const Vector& maxs);
bool IsBoxExtentsTouchingSphere(const Vector& boxCentre, const Vector& halfExtents, const Vector& centre, float radius);
bool IsRectTouchingCircle(const Vector2D& mins, const Vector2D& maxs, const Vector2D& centre, float radius);
// axis must have unit length and point from the apex into the cone; cosHalfAngle is a cosine, so a
// larger value means a narrower cone.
bool IsPointInCone(const Vector& p, const Vector& apex, const Vector& axis, float cosHalfAngle, float length);
bool OBBsOverlap(const Vector& origin1, const QAngle& angles1, const Vector& mins1, const Vector& maxs1,
				 const Vector& origin2, const QAngle& angles2, const Vector& mins2, const Vector& maxs2,
				 float tolerance);
// plane has to be the triangle's own plane; it is not worked out from the points.
bool IsBoxTouchingTriangle(const Vector& centre, const Vector& halfExtents, const Vector& p1, const Vector& p2,
						   const Vector& p3, const Plane& plane, float tolerance);
// tolerance is added to the radius, and contact counts.
bool IsSphereHitBySegment(const Vector& start, const Vector& delta, const Vector& centre, float radius,
						  float tolerance);

// The plane functions don't limit the result to 0..1, and they return 0 for a parallel path, so
// callers who care must check both. A box ray is measured from its centre, without its extents.
float RayPlaneFraction(const Ray& ray, const PlaneEquation& plane);
float SegmentPlaneFraction(const Vector& start, const Vector& delta, const PlaneEquation& plane);
float SegmentPlaneFractionNormal(const Vector& start, const Vector& delta, const Vector& n, float dist);
// Takes an end point, not a delta. The plane's normal is sign along axis.
float SegmentAxialPlaneFraction(const Vector& start, const Vector& end, int axis, float sign, float dist);

// Treats the segment as an endless line, so t1 and t2 may lie outside 0..1. They aren't written
// when the line misses.
bool IntersectLineWithSphereParams(const Vector& start, const Vector& delta, const Vector& centre, float radius,
								   float& t1, float& t2);
// Limits t1 and t2 to 0..1 on success. After false their values must not be used.
bool IntersectSegmentWithSphere(const Vector& start, const Vector& delta, const Vector& centre, float radius, float& t1,
								float& t2);
// The far crossing comes before the near one in the argument list, and the centre before the line.
bool IntersectLineWithSphere(const Vector& centre, float radius, const Vector& start, const Vector& dir, float& tFar,
							 float& tNear);

bool IsBoxHitBySegment(const Vector& boxMin, const Vector& boxMax, const Vector& origin, const Vector& delta,
					   float tolerance);
// invDelta holds 1 / delta per component, worth preparing when one segment is tested against many
// boxes. delta is still read to spot axes without movement.
bool IsBoxHitBySegmentInverse(const Vector& boxMin, const Vector& boxMax, const Vector& origin, const Vector& delta,
							  const Vector& invDelta, float tolerance);
bool IsBoxHitByRay(const Vector& boxMin, const Vector& boxMax, const Ray& ray, float tolerance);
// Returns true for a start inside the box even when t1 was never set, so check startsolid before
// using t1 or hitside.
bool BoxSlabTest(const Vector& start, const Vector& delta, const Vector& mins, const Vector& maxs, float tolerance,
				 BoxTraceInfo& info);
bool BoxSlabTestInFrame(const Vector& start, const Vector& delta, const Matrix3x4& frame, const Vector& mins,
						const Vector& maxs, float tolerance, BoxTraceInfo& info);
// Resets the positions, fraction, contents and solid flags. The plane, entity, surface and hitbox
// fields keep what they held, which matters when a result is reused.
void TraceResultInit(TraceResult& trace, const Vector& start, const Vector& delta);
// trace is filled in on a miss too, with fraction 1 and the full end position.
bool TraceSegmentAgainstBox(const Vector& start, const Vector& delta, const Vector& mins, const Vector& maxs,
							float tolerance, TraceResult& trace);
// Positions come back relative to the origin the caller passed to Init, not to the box's centre.
bool TraceRayAgainstBox(const Ray& ray, const Vector& mins, const Vector& maxs, float tolerance, TraceResult& trace);
bool IsOBBHitByRay(const Ray& ray, const Vector& origin, const QAngle& angles, const Vector& mins, const Vector& maxs);
bool TraceSegmentAgainstOBB(const Vector& start, const Vector& delta, const Matrix3x4& boxToWorld, const Vector& mins,
							const Vector& maxs, float tolerance, TraceResult& trace);
bool TraceSegmentAgainstOrientedBox(const Vector& start, const Vector& delta, const Vector& origin,
									const QAngle& angles, const Vector& mins, const Vector& maxs, float tolerance,
									TraceResult& trace);
bool TraceRayAgainstOBB(const Ray& ray, const Matrix3x4& boxToWorld, const Vector& mins, const Vector& maxs,
						float tolerance, TraceResult& trace);
bool TraceRayAgainstOrientedBox(const Ray& ray, const Vector& origin, const QAngle& angles, const Vector& mins,
								const Vector& maxs, float tolerance, TraceResult& trace);
bool FindSeparatingAxis(Vector& normal, const Vector& extentsB, const Vector& extentsA, const Matrix3x4& worldToA,
						const Matrix3x4& bToWorld, float tolerance);
bool FindSeparatingAxisOBB(const Vector& origin1, const QAngle& angles1, const Vector& mins1, const Vector& maxs1,
						   const Vector& origin2, const QAngle& angles2, const Vector& mins2, const Vector& maxs2,
						   float tolerance, Vector& normal);
void WorldToBoxCentre(const Vector& mins, const Vector& maxs, Matrix3x4& frame, const Vector& origin,
					  const QAngle& angles);
void BoxCentreToWorld(const Vector& mins, const Vector& maxs, Matrix3x4& frame, const Vector& origin,
					  const QAngle& angles);
void MatrixAbs(const Matrix3x4& in, Matrix3x4& out);
void MatrixInverseTransformPlane(const Matrix3x4& m, const PlaneEquation& plane, PlaneEquation& out);
void BoxProjectionInterval(const Vector& normal, const Vector& mins, const Vector& maxs, float out[2]);
void BoxProjectionIntervalTwoAxes(const Vector& normal, int i, int j, const Vector& mins, const Vector& maxs,
								  float out[2]);

// Fraction 0..1 along the ray's delta, or -1 for a miss.
float IntersectRayWithTriangleFraction(const Ray& ray, const Vector& p1, const Vector& p2, const Vector& p3,
									   bool oneSided);
// u and v are weights of p2 and p3, and they aren't checked against the triangle, so true doesn't
// mean a hit inside it. The range along the ray is checked just when t is given, and t is written
// even if that check fails.
bool IntersectRayWithTriangleBarycentric(const Ray& ray, const Vector& p1, const Vector& p2, const Vector& p3, float& u,
										 float& v, float* t);
// Returns how many entries of out are valid, 0 to 2, as (u, v) weights of the two edges. Entries
// past that count may hold rejected values.
int TrianglePlaneCrossings(const Vector& origin, const Vector& edgeU, const Vector& edgeV, const PlaneEquation& plane,
						   Vector2D out[2]);
void TrianglePointFromCoords(const Vector& p1, const Vector& p2, const Vector& p3, float u, float v, Vector& out);
void TrianglePointFromCoords2D(const Vector2D& p1, const Vector2D& p2, const Vector2D& p3, float u, float v,
							   Vector2D& out);
// The corners go round the quad in order: uv.x runs from p1 to p2 and uv.y from p1 to p4.
void QuadPointFromCoords(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, const Vector2D& uv,
						 Vector& out);
void QuadPointFromCoords2D(const Vector2D& p1, const Vector2D& p2, const Vector2D& p3, const Vector2D& p4,
						   const Vector2D& uv, Vector2D& out);
// 1 inside the quad, 0 outside, 2 unsolvable (uv = -99999, -99999).
int QuadCoordinatesOfPoint(const Vector& p1, const Vector& p2, const Vector& p3, const Vector& p4, const Vector& pt,
						   Vector2D& uv);
