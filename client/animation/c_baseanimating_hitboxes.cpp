// The animated entity's hitboxes: rays traced against them with the bones of a
// recent frame, their bounds, and their debug boxes.
#include <algorithm>
#include <cfloat>

#include "brodel1/math/collision.h"
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "client/entry/client_clock.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/physics.h"
#include "client/physics/ragdoll.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/debug_overlay.h"
#include "platform/engine/engine_client.h"
#include "shared/animation/bone_cache.h"
#include "shared/animation/hitbox_trace.h"

namespace
{
// Hitbox bones are reused this long before they are set up again.
const float kBoneCacheTolerance = 0.1f;
// Bits of the collision property's solid flags, read in TestHitboxes: the first lets rays be
// tested here, the second boxes.
const int kSolidCustomRayTest = 0x1;
const int kSolidCustomBoxTest = 0x2;
const int kSurfaceHitbox = 0x8000;
} // namespace

const StudioHitboxSet* C_BaseAnimating::CurrentHitboxSet() const
{
	// The set number comes from the network: one outside the model is no set.
	return StudioHeader_HitboxSet(GetModelPtr(), m_nHitboxSet);
}

// There are three ways through: a fresh cache is returned as it is, a stale one is filled again
// under the same handle, and a missing one is created. The result is null when there is no model
// or the bones cannot be set up.
CBoneCache* C_BaseAnimating::GetBoneCache()
{
	const StudioHdr* header = GetModelPtr();
	if (!header)
		return nullptr;
	float now = ClientCurTime();
	CBoneCache* cache = BoneCache_Lookup(m_hBoneCacheEntry);
	if (cache && cache->IsFresh(now, kBoneCacheTolerance))
		return cache;
	// A cache made for other bones has no hitbox bones to refresh. It is destroyed and its handle
	// cleared, so the code below creates one with the right mask.
	if (cache && !(cache->BoneMask() & BONE_USED_BY_HITBOX))
	{
		BoneCache_Destroy(m_hBoneCacheEntry);
		m_hBoneCacheEntry = 0;
		cache = nullptr;
	}
	// On failure a stale cache keeps its handle but is not handed out; the next call tries the
	// set-up again.
	if (!SetupBones(nullptr, -1, BONE_USED_BY_HITBOX, now) || m_CachedBones.empty())
		return nullptr;
	if (cache)
	{
		cache->StoreBones(m_CachedBones.data(), now);
		return cache;
	}
	bonecacheparams_t params;
	params.pStudioHdr = header;
	params.pBoneToWorld = m_CachedBones.data();
	params.curtime = now;
	params.boneMask = BONE_USED_BY_HITBOX;
	m_hBoneCacheEntry = BoneCache_Create(params);
	return BoneCache_Lookup(m_hBoneCacheEntry);
}

// False means only that there is no model or no such bone. When the cache cannot supply the
// matrix, the entity's own transform is used and the result is still true.
bool C_BaseAnimating::GetCachedBoneMatrix(int bone, Matrix3x4& out)
{
	const StudioHdr* header = GetModelPtr();
	if (!header || bone < 0 || bone >= StudioHeader_BoneCount(header))
		return false;
	CBoneCache* cache = GetBoneCache();
	const Matrix3x4* matrix = cache ? cache->FindBoneMatrix(bone) : nullptr;
	out = matrix ? *matrix : EntityToWorldTransform();
	return true;
}

bool C_BaseAnimating::GetCachedBoneOrigin(int bone, Vector& origin, QAngle& angles)
{
	Matrix3x4 matrix;
	if (!GetCachedBoneMatrix(bone, matrix))
		return false;
	MatrixToAngles(matrix, angles);
	// Column 3 of the matrix is the bone's position; the first three hold its rotation.
	MatrixGetColumn(matrix, 3, origin);
	return true;
}

bool C_BaseAnimating::HitboxToWorldTransforms(Matrix3x4* out[STUDIO_MAX_BONES])
{
	const StudioHdr* header = GetModelPtr();
	const StudioHitboxSet* set = CurrentHitboxSet();
	if (!header || !set || StudioHitboxSet_Count(set) <= 0)
		return false;
	CBoneCache* cache = GetBoneCache();
	if (!cache)
		return false;
	// Only as many pointers as the model has bones are read below. Clearing the array first leaves
	// the rest null and not undefined for the caller.
	for (int i = 0; i < STUDIO_MAX_BONES; ++i)
		out[i] = nullptr;
	cache->ReadCachedBonePointers(out, std::min(StudioHeader_BoneCount(header), STUDIO_MAX_BONES));
	return true;
}

bool C_BaseAnimating::GetHitboxWorldCentre(int number, Vector& centre)
{
	const StudioHitboxSet* set = CurrentHitboxSet();
	// Numbers start at 1 here, while the set counts from 0: number 1 is box 0, and 0 is turned
	// down.
	if (!set || number < 1 || number > StudioHitboxSet_Count(set))
		return false;
	const StudioBBox* box = StudioHitboxSet_Hitbox(set, number - 1);
	CBoneCache* cache = box ? GetBoneCache() : nullptr;
	const Matrix3x4* bone = cache ? cache->FindBoneMatrix(StudioHitbox_Bone(box)) : nullptr;
	// Unlike GetCachedBoneMatrix, this does not fall back to the entity's transform: without the
	// bone there is no centre.
	if (!bone)
		return false;
	// The middle is taken in the bone's space and then moved into the world: corners (-2, 0, 0)
	// and (4, 2, 2) give (1, 1, 1) before the transform.
	MatrixTransformPoint((StudioHitbox_Mins(box) + StudioHitbox_Maxs(box)) * 0.5f, *bone, centre);
	return true;
}

bool C_BaseAnimating::TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace)
{
	QV_PROFILE("C_BaseAnimating::TestCollision");
	const StudioHdr* header = GetModelPtr();
	const StudioHitboxSet* set = CurrentHitboxSet();
	// False says that no test took place: the query is a box, or there are no hitboxes. A ray that
	// was tested returns true even when it missed, so the caller must look at the trace.
	if (!ray.m_bIsRay || !set || StudioHitboxSet_Count(set) <= 0)
		return false;
	CBoneCache* cache = GetBoneCache();
	if (!cache)
		return false;
	Matrix3x4* bones[STUDIO_MAX_BONES];
	cache->ReadCachedBonePointers(bones, std::min(StudioHeader_BoneCount(header), STUDIO_MAX_BONES));
	if (!TraceToHitboxes(ray, header, set, bones, contentsMask, trace))
		return true;
	// The hitbox number is valid only after a hit, so the surface is filled in after the miss has
	// returned. Without a surface table or a bone the property is 0.
	const StudioBone* bone = StudioHeader_Bone(header, StudioHitbox_Bone(StudioHitboxSet_Hitbox(set, trace.hitbox)));
	trace.surface.name = "**studio**";
	trace.surface.flags = kSurfaceHitbox;
	trace.surface.surfaceProps =
		static_cast<int16_t>(g_SurfaceProps && bone ? g_SurfaceProps->GetSurfaceIndex(StudioBone_SurfaceProp(bone)) : 0);
	// A ragdoll answers with the element the shot hit, so what pushes the entity pushes that part.
	if (m_pRagdoll && trace.physicsbone >= 0 && trace.physicsbone < m_pRagdoll->GetElementCount())
	{
		// Only a hit on an existing element gets here; another hit leaves the entity's physics
		// object as it was.
		VPhysicsSetObject(nullptr);
		VPhysicsSetObject(m_pRagdoll->GetElementObject(trace.physicsbone));
	}
	return true;
}

bool C_BaseAnimating::TestHitboxes(const Ray& ray, unsigned int contentsMask, TraceResult& trace)
{
	int solidFlags = CollisionProp()->m_usSolidFlags;
	if (ray.m_bIsRay && (solidFlags & kSolidCustomRayTest))
	{
		if (!TestCollision(ray, contentsMask, trace))
			return true;
		// A ray that starts inside a hitbox counts as a hit even if its fraction was left at 1.
		return trace.fraction < 1.0f || trace.allsolid || trace.startsolid;
	}
	if (!ray.m_bIsRay && (solidFlags & kSolidCustomBoxTest))
	{
		TestCollision(ray, contentsMask, trace);
		return true;
	}
	return false;
}

bool C_BaseAnimating::HitboxBounds(bool worldSpace, Vector& mins, Vector& maxs)
{
	const StudioHitboxSet* set = CurrentHitboxSet();
	if (!set || StudioHitboxSet_Count(set) <= 0)
		return false;
	// The bounds start inside out, so the first box replaces both corners whatever its
	// coordinates.
	mins = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	maxs = Vector(-FLT_MAX, -FLT_MAX, -FLT_MAX);
	Matrix3x4 worldToEntity;
	// The rigid inverse holds for a transform of rotation and translation only.
	MatrixInvertRigid(EntityToWorldTransform(), worldToEntity);
	for (int i = 0; i < StudioHitboxSet_Count(set); ++i)
	{
		const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
		Matrix3x4 bone;
		if (!GetCachedBoneMatrix(StudioHitbox_Bone(box), bone))
			continue;
		// The cached bones are in world space. For local bounds each one is first brought into the
		// entity's space, so the box is measured along the entity's axes and not turned from a
		// world box.
		Matrix3x4 frame = bone;
		if (!worldSpace)
			ConcatTransforms(worldToEntity, bone, frame);
		Vector boxMins, boxMaxs;
		// The result is aligned to the axes and encloses the turned box, so it can be larger than
		// the hitbox: a unit square turned by 45 degrees spans about 1.41 each way.
		TransformBoundingBox(frame, StudioHitbox_Mins(box), StudioHitbox_Maxs(box), boxMins, boxMaxs);
		for (int axis = 0; axis < 3; ++axis)
		{
			mins[axis] = std::min(mins[axis], boxMins[axis]);
			maxs[axis] = std::max(maxs[axis], boxMaxs[axis]);
		}
	}
	return true;
}

bool C_BaseAnimating::GetHitboxWorldBounds(Vector& mins, Vector& maxs) { return HitboxBounds(true, mins, maxs); }
bool C_BaseAnimating::GetHitboxLocalBounds(Vector& mins, Vector& maxs) { return HitboxBounds(false, mins, maxs); }

void C_BaseAnimating::DrawHitboxOverlays(float duration, bool singleColour)
{
	const StudioHitboxSet* set = CurrentHitboxSet();
	if (!set || !debugoverlay)
		return;
	for (int i = 0; i < StudioHitboxSet_Count(set); ++i)
	{
		const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
		Matrix3x4 bone;
		// A hitbox whose bone number is outside the model is left out, and the others are still
		// drawn.
		if (!GetCachedBoneMatrix(StudioHitbox_Bone(box), bone))
			continue;
		Vector origin;
		QAngle angles;
		// The overlay gets the corners in the bone's space along with the bone's place and angles,
		// so the box appears turned with the bone, unlike the enclosing boxes of HitboxBounds.
		MatrixGetColumn(bone, 3, origin);
		MatrixToAngles(bone, angles);
		const unsigned char red[3] = {255, 0, 0};
		const unsigned char* colour = singleColour ? red : HitgroupDebugColour(StudioHitbox_Group(box));
		Vector mins = StudioHitbox_Mins(box), maxs = StudioHitbox_Maxs(box);
		// The overlay reads plain floats, so each vector is passed by the address of its x and
		// relies on y and z lying right behind it.
		debugoverlay->OverlayBox(&origin.x, &mins.x, &maxs.x, &angles.x, colour[0], colour[1], colour[2], 0, duration);
	}
}
