// The animated entity's bones: setup with inverse kinematics, the bone cache,
// bone and attachment queries, hitbox tests and the step origin.
#include <cfloat>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "brodel1/studio/studio.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/enginetrace.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/physics_engine.h"
#include "server/animation/baseanimating.h"
#include "server/entry/debugoverlay.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"
#include "server/entry/util_trace.h"
#include "server/physics/physics_hook.h"
#include "shared/animation/bone_arrays.h"
#include "shared/animation/bone_cache.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/hitbox_trace.h"

// Builds a model's world bone matrices and answers the server's bone, attachment, hitbox and foot
// placement queries from them. Queries go through RefreshBoneCache, which runs SetupBones when the
// stored matrices are too old; SetupBones takes the local pose from GetSkeleton, bends it by
// inverse kinematics if EnableServerIK made a state, then places it under the entity or merges it
// with a parent's bones. UpdateStepOrigin turns the ground heights given to SetIKGroundContactInfo
// into m_flEstIkOffset, which shifts both the skeleton and the reported step origin. Results can
// therefore lag behind the current pose by the cache's tolerance.
ConVar npc_height_adjust("npc_height_adjust", "1", 0x80, "Enable test mode for ik height adjustment");

namespace
{
// The cache is filled for these bones alone, so a lookup of a bone outside the mask can come back
// empty and callers must handle that.
const int kBoneCacheMask = BONE_USED_BY_HITBOX | BONE_USED_BY_ATTACHMENT;
// How far behind Now() the cached matrices may be and still be reused; a larger value saves setups
// but makes hitboxes and attachments trail the animation.
const float kBoneCacheTolerance = 0.1f;
const int kSolidCustomRayTest = 0x1;
const int kSolidCustomBoxTest = 0x2;
const int kFlagNPC = 0x2000;
const int kSurfaceHitbox = 0x8000;
const unsigned int kMaskSolid = 0x200400B;

// The simple filter that also lets nothing through that is an NPC.
class CTraceFilterSkipNPCs final : public CTraceFilterSimple
{
public:
	CTraceFilterSkipNPCs(const IHandleEntity* pass, int collisionGroup) : CTraceFilterSimple(pass, collisionGroup) {}
	// The base filter's refusal is final; this only narrows what it accepts. A handle with no base
	// entity still counts as a hit.
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override
	{
		if (!CTraceFilterSimple::ShouldHitEntity(handle, contentsMask))
			return false;
		CBaseEntity* entity = static_cast<IServerUnknown*>(handle)->GetBaseEntity();
		return !entity || !entity->IsNPC();
	}
};
} // namespace

// --- bone setup --------------------------------------------------------------------------------------------

void CBaseAnimating::SetupBones(Matrix3x4* boneToWorld, int boneMask)
{
	QV_PROFILE_BUDGET("CBaseAnimating::SetupBones", "Server Animation");
	CEngineCacheLock lock;
	const StudioHdr* header = GetStudioHeader();
	if (!header)
		return;

	Vector origin = GetAbsOrigin();
	// Only this local copy is lowered, so the skeleton sinks towards the ground while the entity's
	// own origin stays put.
	origin.z += m_flEstIkOffset;
	QAngle angles = GetAbsAngles();
	CBoneArray<Vector> pos(StudioHeader_BoneCount(header));
	CBoneArray<Quaternion> q(StudioHeader_BoneCount(header));
	if (m_pIk)
	{
		// Raised before use, so each setup hands Init a different number; the first after
		// EnableServerIK passes 1.
		++m_iIKCounter;
		m_pIk->Init(header, angles, origin, Now(), m_iIKCounter, boneMask);
		// Must follow Init, because GetSkeleton passes m_pIk on to the sequence blending.
		GetSkeleton(pos, q, boneMask);
		BonesDoneBits computed;
		// The order matters: goals are first updated from the animated pose, then CalculateIKLocks
		// moves the ground goals onto traced surfaces, and only then are the chains solved towards
		// them.
		m_pIk->UpdateGoals(pos, q, boneToWorld, computed);
		CalculateIKLocks(Now());
		m_pIk->SolveChains(pos, q, boneToWorld, computed);
	}
	else
	{
		GetSkeleton(pos, q, boneMask);
	}

	CBaseAnimating* parent = GetMoveParent() ? GetMoveParent()->GetBaseAnimating() : nullptr;
	// Refreshing the parent may run its own SetupBones, which does the same for its parent, so a
	// chain of attached models is set up from the top down.
	CBoneCache* parentCache = parent ? parent->RefreshBoneCache() : nullptr;
	if (parentCache)
		MergeBonesFromParent(parent, parentCache, pos, q, angles, origin, boneToWorld);
	else
		BuildBoneToWorld(header, angles, origin, pos, q, -1, boneToWorld, boneMask);
}

// Gives each bone that shares a name with a cached parent bone the parent's matrix, so a worn or
// carried model follows its wearer. The other bones keep their own pose, hung from their parent
// bone. It takes no bone mask and fills every bone up to STUDIO_MAX_BONES.
void CBaseAnimating::MergeBonesFromParent(CBaseAnimating* parent, CBoneCache* parentCache, const Vector pos[],
										  const Quaternion q[], const QAngle& angles, const Vector& origin,
										  Matrix3x4* boneToWorld)
{
	const StudioHdr* header = GetStudioHeader();
	const StudioHdr* parentHeader = parent->GetStudioHeader();
	Matrix3x4 root;
	AnglesToMatrixWithPosition(angles, origin, root);
	int boneCount = StudioHeader_BoneCount(header);
	for (int i = 0; i < boneCount && i < STUDIO_MAX_BONES; ++i)
	{
		const StudioBone* bone = StudioHeader_Bone(header, i);
		int parentBone = StudioHdr_FindBone(parentHeader, StudioBone_Name(bone));
		if (Matrix3x4* shared = parentBone >= 0 ? parentCache->FindBoneMatrix(parentBone) : nullptr)
		{
			boneToWorld[i] = *shared;
			continue;
		}
		Matrix3x4 local;
		QuaternionToMatrixWithPosition(q[i], pos[i], local);
		int up = StudioBone_Parent(bone);
		// A parent bone is used only if its index is lower, since only then has its matrix been
		// written in this loop; it may itself be a merged one, which carries the child along. Any
		// other bone hangs from the entity's root.
		ConcatTransforms(up >= 0 && up < i ? boneToWorld[up] : root, local, boneToWorld[i]);
	}
}

// Layers the pose in a fixed order: the model's base pose, the current sequence at full weight,
// the autoplay sequences, then the bone controllers on top. Results are relative to parent bones,
// not to the world. Without a model the arrays are left untouched.
void CBaseAnimating::GetSkeleton(Vector pos[], Quaternion q[], int boneMask)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header)
		return;
	InitBonePose(header, pos, q);
	AccumulateSequencePose(header, m_pIk, pos, q, m_nSequence, m_flCycle, m_flPoseParameter, boneMask, 1.0f, Now());
	if (m_pIk)
	{
		// Autoplay sequences get a temporary state, so what they do to it does not reach the goals
		// held in m_pIk.
		CIKState autoplay;
		autoplay.Init(header, GetAbsAngles(), GetAbsOrigin(), Now(), 0, boneMask);
		AddAutoplaySequences(header, &autoplay, pos, q, m_flPoseParameter, boneMask, Now());
	}
	else
	{
		AddAutoplaySequences(header, nullptr, pos, q, m_flPoseParameter, boneMask, Now());
	}
	ApplyBoneControllers(header, pos, q, m_flEncodedController, boneMask);
}

// Returns the shared matrices, rebuilding them only when stale; null without a model. A stale
// cache with the right mask is refilled in place and keeps its handle, while one with another mask
// is replaced.
CBoneCache* CBaseAnimating::RefreshBoneCache()
{
	const StudioHdr* header = GetStudioHeader();
	if (!header)
		return nullptr;
	CBoneCache* cache = BoneCache_Lookup(m_boneCacheHandle);
	if (cache && cache->IsFresh(Now(), kBoneCacheTolerance))
		return cache;
	if (cache && cache->BoneMask() != kBoneCacheMask)
	{
		BoneCache_Destroy(m_boneCacheHandle);
		// Clearing the handle along with the pointer makes the code below create a new cache
		// instead of storing into the destroyed one.
		m_boneCacheHandle = 0;
		cache = nullptr;
	}
	Matrix3x4 bones[STUDIO_MAX_BONES];
	SetupBones(bones, kBoneCacheMask);
	if (cache)
	{
		cache->StoreBones(bones, Now());
		return cache;
	}
	bonecacheparams_t params;
	params.pStudioHdr = header;
	params.pBoneToWorld = bones;
	params.curtime = Now();
	params.boneMask = kBoneCacheMask;
	m_boneCacheHandle = BoneCache_Create(params);
	return BoneCache_Lookup(m_boneCacheHandle);
}

CBoneCache* CBaseAnimating::InvalidateBoneCache() { return BoneCache_Invalidate(m_boneCacheHandle); }

// A valid bone that the cache does not hold yields the entity's own transform. With no model or a
// bad index, out is not written, so callers must check the index or preset it.
void CBaseAnimating::GetBoneTransform(int bone, Matrix3x4& out)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header || bone < 0 || bone >= StudioHeader_BoneCount(header))
		return;
	CBoneCache* cache = RefreshBoneCache();
	if (Matrix3x4* cached = cache ? cache->FindBoneMatrix(bone) : nullptr)
		out = *cached;
	else
		out = EntityToWorldTransform();
}

void CBaseAnimating::GetBonePosition(int bone, Vector& origin, QAngle& angles)
{
	const StudioHdr* header = GetStudioHeader();
	if (!header || bone < 0 || bone >= StudioHeader_BoneCount(header))
		return;
	Matrix3x4 m;
	GetBoneTransform(bone, m);
	MatrixGetColumn(m, 3, origin);
	MatrixToAngles(m, angles);
}

int CBaseAnimating::LookupBone(const char* name) { return StudioHdr_FindBone(GetStudioHeader(), name); }

int CBaseAnimating::GetPhysicsBone(int bone)
{
	const StudioBone* desc = StudioHeader_Bone(GetStudioHeader(), bone);
	return desc ? StudioBone_PhysicsBone(desc) : 0;
}

// --- attachments ----------------------------------------------------------------------------------------

int CBaseAnimating::LookupAttachment(const char* name) { return StudioHdr_FindAttachment(GetStudioHeader(), name) + 1; }

bool CBaseAnimating::GetAttachmentMatrix(int attachment, Matrix3x4& out)
{
	const StudioHdr* header = GetStudioHeader();
	// With 3 attachments the valid numbers are 1 to 3, hence the inclusive upper bound here and
	// the minus one below.
	if (!header || attachment <= 0 || attachment > StudioHeader_AttachmentCount(header))
		return false;
	Matrix3x4 bone;
	GetBoneTransform(StudioHeader_AttachmentBone(header, attachment - 1), bone);
	StudioHdr_AttachmentToWorld(header, attachment - 1, bone, out);
	return true;
}

bool CBaseAnimating::GetAttachment(int attachment, Vector& origin, QAngle& angles)
{
	Matrix3x4 m;
	if (!GetAttachmentMatrix(attachment, m))
	{
		// On failure the outputs still hold something usable, the entity's own position and
		// angles, so a caller may ignore the result.
		origin = GetAbsOrigin();
		angles = GetAbsAngles();
		return false;
	}
	MatrixGetColumn(m, 3, origin);
	MatrixToAngles(m, angles);
	return true;
}

bool CBaseAnimating::GetAttachmentByName(const char* name, Vector& origin, QAngle& angles)
{
	return GetAttachment(LookupAttachment(name), origin, angles);
}

bool CBaseAnimating::GetAttachmentVectors(int attachment, Vector& origin, Vector* forward, Vector* right, Vector* up)
{
	Matrix3x4 m;
	bool found = GetAttachmentMatrix(attachment, m);
	if (!found)
		m = Matrix3x4();
	// Column 3 holds the position and columns 0 to 2 the axes. The outputs are written even when
	// the attachment is not found, from a default matrix, so check the result before using them.
	MatrixGetColumn(m, 3, origin);
	if (forward)
		MatrixGetColumn(m, 0, *forward);
	if (right)
		MatrixGetColumn(m, 1, *right);
	if (up)
		MatrixGetColumn(m, 2, *up);
	return found;
}

bool CBaseAnimating::GetAttachmentVectorsByName(const char* name, Vector& origin, Vector* forward, Vector* right,
												Vector* up)
{
	return GetAttachmentVectors(LookupAttachment(name), origin, forward, right, up);
}

bool CBaseAnimating::GetAttachmentLocal(int attachment, Matrix3x4& out)
{
	Matrix3x4 world, worldToEntity;
	if (!GetAttachmentMatrix(attachment, world))
		return false;
	// World to entity times attachment to world gives the attachment relative to the entity. On
	// failure out is left alone.
	MatrixInvertRigid(EntityToWorldTransform(), worldToEntity);
	ConcatTransforms(worldToEntity, world, out);
	return true;
}

// --- hitboxes -------------------------------------------------------------------------------------------

bool CBaseAnimating::TestCollision(const Ray& ray, unsigned int contentsMask, TraceResult& trace)
{
	int flags = GetSolidFlags();
	// Rays and swept boxes are opted into separately, each by its own solid flag.
	bool tested = ray.m_bIsRay ? (flags & kSolidCustomRayTest) != 0 : (flags & kSolidCustomBoxTest) != 0;
	if (!tested)
		return false;
	if (!TestHitboxes(ray, contentsMask, trace))
		return true;
	// TestHitboxes also returns true when it ran but met nothing, so the trace itself has to tell
	// whether something was hit.
	return trace.fraction < 1.0f || trace.allsolid || trace.startsolid;
}

// True means the test could be made, not that a hitbox was struck; false means there was no model,
// hitbox or bone cache to test with.
bool CBaseAnimating::TestHitboxes(const Ray& ray, unsigned int contentsMask, TraceResult& trace)
{
	const StudioHdr* header = GetStudioHeader();
	const StudioHitboxSet* set = StudioHeader_HitboxSet(header, m_nHitboxSet);
	if (!header || !set || StudioHitboxSet_Count(set) <= 0)
		return false;
	CBoneCache* cache = RefreshBoneCache();
	if (!cache)
		return false;
	Matrix3x4* bones[STUDIO_MAX_BONES];
	int boneCount = StudioHeader_BoneCount(header);
	cache->ReadCachedBonePointers(bones, boneCount < STUDIO_MAX_BONES ? boneCount : STUDIO_MAX_BONES);
	if (!TraceToHitboxes(ray, header, set, bones, contentsMask, trace))
		return true;
	// Only reached after a hit, as it reads trace.hitbox to find the struck box and its bone.
	SetHitboxSurface(header, set, trace);
	return true;
}

void CBaseAnimating::SetHitboxSurface(const StudioHdr* header, const StudioHitboxSet* set, TraceResult& trace)
{
	const StudioBBox* box = StudioHitboxSet_Hitbox(set, trace.hitbox);
	const StudioBone* bone = StudioHeader_Bone(header, StudioHitbox_Bone(box));
	trace.surface.name = "**studio**";
	trace.surface.flags = kSurfaceHitbox;
	trace.surface.surfaceProps =
		static_cast<int16_t>(physprops ? physprops->GetSurfaceIndex(StudioBone_SurfaceProp(bone)) : 0);
}

void CBaseAnimating::DrawServerHitboxes(float duration, bool singleColour)
{
	const StudioHdr* header = GetStudioHeader();
	const StudioHitboxSet* set = StudioHeader_HitboxSet(header, m_nHitboxSet);
	if (!set)
		return;
	for (int i = 0; i < StudioHitboxSet_Count(set); ++i)
	{
		const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
		Vector origin;
		QAngle angles;
		GetBonePosition(StudioHitbox_Bone(box), origin, angles);
		int r = 0, g = 0, b = 255;
		if (!singleColour)
		{
			const unsigned char* colour = HitgroupDebugColour(StudioHitbox_Group(box));
			r = colour[0];
			g = colour[1];
			b = colour[2];
		}
		DebugOverlay_BoxAngles(origin, StudioHitbox_Mins(box), StudioHitbox_Maxs(box), angles, r, g, b, 0, duration);
	}
}

int CBaseAnimating::GetHitboxBone(int hitbox)
{
	const StudioHitboxSet* set = StudioHeader_HitboxSet(GetStudioHeader(), m_nHitboxSet);
	// A bad index gives 0, which is also a valid bone number, so callers cannot tell the two
	// apart.
	if (!set || hitbox < 0 || hitbox >= StudioHitboxSet_Count(set))
		return 0;
	return StudioHitbox_Bone(StudioHitboxSet_Hitbox(set, hitbox));
}

namespace
{
// Encloses every hitbox whose bone's matrix the cache holds, each placed by 'frame' x the bone's matrix.
bool HitboxBounds(CBaseAnimating* entity, const Matrix3x4* frame, Vector* mins, Vector* maxs)
{
	const StudioHdr* header = entity->GetStudioHeader();
	const StudioHitboxSet* set = StudioHeader_HitboxSet(header, entity->GetHitboxSet());
	if (!set || StudioHitboxSet_Count(set) <= 0)
		return false;
	CBoneCache* cache = entity->RefreshBoneCache();
	*mins = Vector(FLT_MAX, FLT_MAX, FLT_MAX);
	*maxs = Vector(-FLT_MAX, -FLT_MAX, -FLT_MAX);
	for (int i = 0; cache && i < StudioHitboxSet_Count(set); ++i)
	{
		const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
		const Matrix3x4* bone = cache->FindBoneMatrix(StudioHitbox_Bone(box));
		if (!bone)
			continue;
		Matrix3x4 placed;
		if (frame)
			ConcatTransforms(*frame, *bone, placed);
		else
			placed = *bone;
		Vector boxMins, boxMaxs;
		// The box is stored in bone space and may be rotated, so it is first enclosed in an
		// axis-aligned box of the target space; the result can be looser than the hitboxes
		// themselves.
		TransformBoundingBox(placed, StudioHitbox_Mins(box), StudioHitbox_Maxs(box), boxMins, boxMaxs);
		for (int k = 0; k < 3; ++k)
		{
			(*mins)[k] = std::fmin((*mins)[k], boxMins[k]);
			(*maxs)[k] = std::fmax((*maxs)[k], boxMaxs[k]);
		}
	}
	return true;
}
} // namespace

bool CBaseAnimating::ComputeHitboxSurroundingBox(Vector* mins, Vector* maxs)
{
	return HitboxBounds(this, nullptr, mins, maxs);
}

bool CBaseAnimating::ComputeEntitySpaceHitboxSurroundingBox(Vector* mins, Vector* maxs)
{
	Matrix3x4 worldToEntity;
	// The cached bones are in world space, so the inverse entity transform brings them into the
	// entity's space before the boxes are merged.
	MatrixInvertRigid(EntityToWorldTransform(), worldToEntity);
	return HitboxBounds(this, &worldToEntity, mins, maxs);
}

int CBaseAnimating::GetHitboxesInFrontOfPlane(int* list, int capacity, const Vector& normal, float distance)
{
	const StudioHitboxSet* set = StudioHeader_HitboxSet(GetStudioHeader(), m_nHitboxSet);
	if (!set)
		return 0;
	CBoneCache* cache = RefreshBoneCache();
	int count = 0;
	for (int i = 0; cache && i < StudioHitboxSet_Count(set); ++i)
	{
		const StudioBBox* box = StudioHitboxSet_Hitbox(set, i);
		const Matrix3x4* bone = cache->FindBoneMatrix(StudioHitbox_Bone(box));
		if (!bone)
			continue;
		Vector centre;
		MatrixTransformPoint((StudioHitbox_Mins(box) + StudioHitbox_Maxs(box)) * 0.5f, *bone, centre);
		// Judges a hitbox by its centre alone, so one that straddles the plane counts only if its
		// middle is on or beyond it. With normal (0,0,1) and distance 50, a centre at height 50 is
		// listed and one at 49 is not. Once the list is full, further matches are dropped and not
		// counted.
		if (centre.Dot(normal) >= distance && count < capacity)
			list[count++] = i;
	}
	return count;
}

// --- inverse kinematics and stepping --------------------------------------------------------------------

void CBaseAnimating::EnableServerIK()
{
	// Calling this again keeps the existing state and only restarts the counter.
	if (!m_pIk)
		m_pIk = new CIKState;
	m_iIKCounter = 0;
}

// Drops each active ground goal onto the surface near it by sweeping a box along the entity's up
// axis. Goals of other types are skipped, and a goal whose sweep finds nothing keeps the position
// the animation gave it.
void CBaseAnimating::CalculateIKLocks(float currentTime)
{
	if (!m_pIk || !enginetrace)
		return;
	CTraceFilterSkipNPCs filter(this, GetCollisionGroup());
	Vector up;
	GetVectors(nullptr, nullptr, &up);
	for (int i = 0; i < m_pIk->GoalCount(); ++i)
	{
		CIKGoal& goal = m_pIk->Goal(i);
		if (!goal.IsActive() || goal.type != IK_GROUND)
			continue;
		// The foot box is at least 1 unit to each side: a radius of 0.5 gives a box from (-1,-1,0)
		// to (1,1,1).
		float r = goal.radius > 1.0f ? goal.radius : 1.0f;
		Vector mins(-r, -r, 0), maxs(r, r, 1);
		// The sweep runs from height above the ideal position to height below it, so it finds
		// ground both higher and lower than the animated foot.
		Vector above = goal.idealPos + up * goal.height, below = goal.idealPos - up * goal.height;
		Ray ray;
		ray.Init(above, below, mins, maxs);
		TraceResult trace;
		enginetrace->TraceRay(ray, kMaskSolid, &filter, &trace);
		if (trace.startsolid)
		{
			// Reach the goal from its trace start instead, then drop onto what is below it.
			ray.Init(goal.traceClosest, goal.idealPos, mins, maxs);
			TraceResult across;
			enginetrace->TraceRay(ray, kMaskSolid, &filter, &across);
			ray.Init(across.endpos, across.endpos - up * goal.height, mins, maxs);
			enginetrace->TraceRay(ray, kMaskSolid, &filter, &trace);
			// Even the second try began inside something solid, so its end point says nothing
			// about the ground.
			if (trace.startsolid)
				continue;
		}
		if (trace.fraction >= 1.0f)
			continue;
		CBaseEntity* hit = TraceHitEntity(trace);
		// The world has entity index 0. There the foot is tilted to the surface normal; on any
		// other entity it takes this entity's angles instead.
		if (!hit || hit->entindex() == 0)
		{
			goal.SetPositionOnSlope(trace.endpos, trace.plane.normal);
			goal.SetNormal(trace.plane.normal);
		}
		else
		{
			goal.SetPosition(trace.endpos);
			goal.SetAngles(GetAbsAngles());
		}
	}
}

void CBaseAnimating::SetIKGroundContactInfo(float minHeight, float maxHeight)
{
	m_flIKGroundContactTime = Now();
	m_flIKGroundMinHeight = minHeight;
	m_flIKGroundMaxHeight = maxHeight;
}

// Estimates how far to lower the skeleton so that its feet reach the ground. The offset is never
// positive and reaches at most 18 units down when set from a contact.
void CBaseAnimating::UpdateStepOrigin()
{
	if (!npc_height_adjust.GetBool())
	{
		m_flEstIkOffset = 0.0f;
		m_flEstIkFloor = GetLocalOrigin().z;
		return;
	}
	CBaseEntity* ground = GetGroundEntity();
	bool groundStill =
		ground && ground->GetAbsVelocity() == Vector(0, 0, 0) && ground->GetLocalAngularVelocity() == QAngle(0, 0, 0);
	// The estimate needs a recent contact, no parent and ground that neither moves nor turns. The
	// first test keeps the initial contact time of 0 from passing as recent just after the clock
	// starts.
	if (m_flIKGroundContactTime > 0.2f && m_flIKGroundContactTime > Now() - 0.2f && !(GetFlags() & 0xC00) &&
		!GetMoveParent() && groundStill && GetAbsOrigin().z == GetLocalOrigin().z)
	{
		// Blending in a fifth of the old floor smooths jumps between contacts: an old floor of 100
		// and a new minimum of 90 give 92.
		m_flEstIkFloor = m_flEstIkFloor * 0.2f + m_flIKGroundMinHeight * 0.8f;
		float h = m_flIKGroundMaxHeight - m_flIKGroundMinHeight - 18.0f;
		h = h < 0.0f ? 0.0f : (h > 18.0f ? 18.0f : h);
		float d = m_flEstIkFloor - GetAbsOrigin().z;
		// Clamps the drop to between h - 18 and 0. With the origin at 100 and the floor at 92, d
		// is -8. Contacts from 90 to 100 give h = 0 and a limit of -18, so the offset is -8;
		// contacts from 90 to 120 give h = 12 and a limit of -6, so it is -6.
		m_flEstIkOffset = d > 0.0f ? 0.0f : (d < h - 18.0f ? h - 18.0f : d);
		return;
	}
	// Without a usable contact the offset halves on each call, -8 to -4 to -2, so the body rises
	// back smoothly instead of snapping. The floor restarts at the origin's height for the next
	// blend.
	m_flEstIkOffset *= 0.5f;
	m_flEstIkFloor = GetLocalOrigin().z;
}

const Vector& CBaseAnimating::GetStepOrigin() const
{
	// The reference returned is to a member that the next call overwrites; copy it if it must
	// outlast that.
	m_vecStepOrigin = GetLocalOrigin();
	m_vecStepOrigin.z += m_flEstIkOffset;
	return m_vecStepOrigin;
}

const QAngle& CBaseAnimating::GetStepAngles() const { return GetLocalAngles(); }

void CBaseAnimating::Teleport(const Vector* newPosition, const QAngle* newAngles, const Vector* newVelocity)
{
	BaseClass::Teleport(newPosition, newAngles, newVelocity);
	// The goals describe footing at the old place, so they are dropped once the base class has
	// moved the entity.
	if (m_pIk)
		m_pIk->ClearGoals();
}
