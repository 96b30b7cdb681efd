/*
 * Finds the nearest hitbox along a ray or swept box by trying them in order and shortening the
 * remaining path at each hit, so a later hitbox can replace an earlier one only within what is
 * left. A ray keeps its full delta and passes the best fraction so far to the box test; a swept
 * box shortens a working copy of the ray instead. Hitboxes whose bone is missing, unplaced or of
 * other contents are skipped. The hit group, bone and contents are filled in once, for the hitbox
 * that won.
 */
#include "shared/animation/hitbox_trace.h"

#include <cmath>

#include "brodel1/math/collision.h"
#include "brodel1/studio/studio.h"

namespace
{
// The ray's half segment h (from its midpoint m) against one oriented box: a
// cheap separating-axis rejection first, then the exact entry in the box's space.
bool RayAgainstHitbox(const Ray& ray, float currentFraction, const Matrix3x4& m, const Vector& mins,
					  const Vector& maxs, float& fraction, int& side, bool& startSolid)
{
	// Only the part up to the best hit so far is tested: with currentFraction 0.5, h is a quarter
	// of the delta and the midpoint lies a quarter of the way along.
	Vector h = ray.m_vecDelta * (0.5f * currentFraction);
	Vector mid = ray.m_vecStart + h;
	Vector centre;
	MatrixTransformPoint((mins + maxs) * 0.5f, m, centre);
	Vector extents = maxs - (mins + maxs) * 0.5f;
	// The matrix columns serve as the box's axes and are compared directly with its half sizes, so
	// they must be perpendicular and of unit length.
	Vector axis[3];
	for (int k = 0; k < 3; ++k)
		MatrixGetColumn(m, k, axis[k]);
	Vector toMid = mid - centre;
	float hAxis[3];
	for (int k = 0; k < 3; ++k)
	{
		hAxis[k] = h.Dot(axis[k]);
		// Along a box axis the two are apart when the midpoint is farther from the centre than the
		// box's half size plus the half segment's reach.
		if (std::fabs(toMid.Dot(axis[k])) > extents[k] + std::fabs(hAxis[k]))
			return false;
	}
	// The remaining candidate axes are the segment crossed with each box axis. They reject a
	// segment that slips past an edge diagonally although its extents overlap the box on all three
	// axes.
	Vector w = CrossProduct(toMid, h);
	if (extents.y * std::fabs(hAxis[2]) + extents.z * std::fabs(hAxis[1]) < std::fabs(w.Dot(axis[0])) ||
		extents.x * std::fabs(hAxis[2]) + extents.z * std::fabs(hAxis[0]) < std::fabs(w.Dot(axis[1])) ||
		extents.x * std::fabs(hAxis[1]) + extents.y * std::fabs(hAxis[0]) < std::fabs(w.Dot(axis[2])))
		return false;

	Vector localStart;
	MatrixInverseTransformPoint(ray.m_vecStart, m, localStart);
	// hAxis already holds the half segment in box space, so doubling it gives the whole shortened
	// delta without another rotation.
	Vector localDelta(2.0f * hAxis[0], 2.0f * hAxis[1], 2.0f * hAxis[2]);
	TraceResult local;
	if (!TraceSegmentAgainstBox(localStart, localDelta, mins, maxs, 0.0f, local))
		return false;
	startSolid = local.startsolid;
	// The local fraction is of the shortened segment: 0.4 of a remaining 0.5 is 0.2 of the full
	// ray.
	fraction = local.fraction * currentFraction;
	// Sides 0 to 2 are the faces whose normal points down the x, y or z axis, 3 to 5 those
	// pointing up it: a normal of -1 on y gives 1, +1 gives 4.
	side = local.plane.type + (local.plane.normal[local.plane.type] >= 0.0f ? 3 : 0);
	return true;
}

// The bone is used without a null test, so the hitbox must be one that HitboxMatrix accepted.
void FillHit(const StudioHdr* header, const StudioHitboxSet* set, int hitbox, TraceResult& trace)
{
	const StudioBBox* box = StudioHitboxSet_Hitbox(set, hitbox);
	const StudioBone* bone = StudioHeader_Bone(header, StudioHitbox_Bone(box));
	trace.hitgroup = StudioHitbox_Group(box);
	trace.hitbox = hitbox;
	trace.contents = StudioBone_Contents(bone) | CONTAINS_HITBOX;
	trace.physicsbone = static_cast<int16_t>(StudioBone_PhysicsBone(bone));
}

// The hitbox's bone matrix when its bone is in the model, placed and its contents match.
const Matrix3x4* HitboxMatrix(const StudioHdr* header, const StudioBBox* box, Matrix3x4* const bones[],
								unsigned int contentsMask)
{
	int bone = StudioHitbox_Bone(box);
	const StudioBone* desc = StudioHeader_Bone(header, bone);
	// One shared contents bit is enough. The test comes before bones is indexed, so a bone the
	// model does not have never reaches the array.
	if (!desc || !(static_cast<unsigned int>(StudioBone_Contents(desc)) & contentsMask))
		return nullptr;
	return bones[bone];
}
} // namespace

bool TraceToHitboxes(const Ray& ray, const StudioHdr* header, const StudioHitboxSet* set,
					 Matrix3x4* const bones[], unsigned int contentsMask, TraceResult& trace)
{
	// Set before the early return, so a miss leaves a full fraction and no startsolid.
	trace.fraction = 1.0f;
	trace.startsolid = false;
	int count = set ? StudioHitboxSet_Count(set) : 0;
	if (count <= 0)
		return false;
	int hit = -1;

	if (ray.m_bIsRay)
	{
		int hitSide = 0;
		for (int i = 0; i < count; ++i)
		{
			const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
			const Matrix3x4* m = HitboxMatrix(header, box, bones, contentsMask);
			float fraction;
			int side;
			bool startSolid;
			if (!m || !RayAgainstHitbox(ray, trace.fraction, *m, StudioHitbox_Mins(box), StudioHitbox_Maxs(box),
										fraction, side, startSolid))
				continue;
			trace.fraction = fraction;
			trace.startsolid = startSolid;
			hit = i;
			hitSide = side;
		}
		if (hit < 0)
			return false;
		// The end point and plane wait until the loop is over, as only the last accepted hitbox
		// counts.
		trace.endpos = ray.m_vecStart + ray.m_vecDelta * trace.fraction;
		const Matrix3x4& m = *bones[StudioHitbox_Bone(StudioHitboxSet_Hitbox(set, hit))];
		Vector normal;
		// Undoes the side number: 4 gives column 1 as it is, 1 gives the same column negated.
		MatrixGetColumn(m, hitSide % 3, normal);
		trace.plane.normal = hitSide < 3 ? -normal : normal;
		trace.plane.dist = trace.endpos.Dot(trace.plane.normal);
		trace.plane.type = 3;
		FillHit(header, set, hit, trace);
		return true;
	}

	// A copy, because its delta shrinks with each hit while the caller's ray must stay whole.
	Ray working = ray;
	for (int i = 0; i < count; ++i)
	{
		const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
		const Matrix3x4* m = HitboxMatrix(header, box, bones, contentsMask);
		TraceResult local;
		if (!m || !TraceRayAgainstOBB(working, *m, StudioHitbox_Mins(box), StudioHitbox_Maxs(box), 0.0f, local))
			continue;
		float current = trace.fraction;
		trace.startpos = local.startpos;
		trace.endpos = local.endpos;
		trace.plane = local.plane;
		trace.startsolid = local.startsolid;
		trace.allsolid = local.allsolid;
		// local.fraction is relative to the shortened sweep, so it is multiplied in: 0.5 followed
		// by 0.4 gives 0.2, the same share of the delta that working now keeps.
		trace.fraction = local.fraction * current;
		working.m_vecDelta *= local.fraction;
		hit = i;
		// A sweep that begins inside a hitbox ends the search; the hitboxes after it are not
		// tried.
		if (local.startsolid)
			break;
	}
	if (hit < 0)
		return false;
	FillHit(header, set, hit, trace);
	return true;
}

// Returns three bytes of a static table, which the caller must not free. Group 9 gets entry 1 and
// group -1 entry 7.
const unsigned char* HitgroupDebugColour(int group)
{
	static const unsigned char kColours[8][3] = {{255, 255, 255}, {255, 127, 127}, {127, 255, 127}, {255, 255, 127},
												 {127, 127, 255}, {255, 127, 255}, {127, 255, 255}, {255, 255, 255}};
	return kColours[group & 7];
}
