/*
 * Fills the networked element poses of a ragdoll and turns them into bone matrices for drawing.
 * Received angles and positions land in two member arrays whose histories are sampled after each
 * data update. When bones are built, AccumulateLayers mixes the overlay sequence into the local
 * pose first, and BuildTransformations then picks, bone by bone, between the network pose and that
 * local pose. The attached variant runs the same build and afterwards shifts the finished bones by
 * one common offset. All of this rests on the element-to-bone map that OnNewModel collects; while
 * it is empty, no bone takes a network pose.
 */
#include "client/physics/c_serverragdoll.h"

#include <cstddef>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "brodel1/studio/studio.h"
#include "client/entry/client_clock.h"
#include "client/entry/dt_recv.h"
#include "client/animation/bone_setup.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/physics/ragdoll.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iclientrender.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "shared/animation/bone_setup.h"

EXTERN_RECV_TABLE(DT_BaseAnimating);

// The receive tables take member offsets inside classes with virtual functions, which GCC reports
// under -Winvalid-offsetof; the pop after the last table limits the silence to these tables.
_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"")

	QV_CLIENT_CLASS_IMPL(C_ServerRagdoll, DT_Ragdoll, CRagdollProp);
// Each vector prop describes one element, and the array prop right after it supplies the count and
// the stride, so the two must stay adjacent and in this order.
RECV_TABLE_BEGIN(C_ServerRagdoll, DT_Ragdoll)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_BaseAnimating)),
	RecvPropVector(RECV_MEMBER_ARRAY(m_ragAngles)),
	RecvPropArray(RAGDOLL_ELEMENT_LIMIT, static_cast<int>(sizeof(QAngle)), "m_ragAngles"),
	RecvPropVector(RECV_MEMBER_ARRAY(m_ragPos)),
	RecvPropArray(RAGDOLL_ELEMENT_LIMIT, static_cast<int>(sizeof(Vector)), "m_ragPos"),
	RecvPropEHandle(RECV_MEMBER(m_hUnragdoll), RecvProxy_IntToEHandle), RecvPropFloat(RECV_MEMBER(m_flBlendWeight)),
	RecvPropInt(RECV_MEMBER(m_nOverlaySequence)), RecvPropFloat(RECV_MEMBER(m_fadeMinDist)),
	RecvPropFloat(RECV_MEMBER(m_fadeMaxDist)), RecvPropFloat(RECV_MEMBER(m_flFadeScale)),
	RECV_TABLE_END()

		QV_CLIENT_CLASS_IMPL(C_ServerRagdollAttached, DT_Ragdoll_Attached, CRagdollPropAttached);
// Chains to DT_Ragdoll, so the attached kind receives all the plain ragdoll's fields besides its
// own four.
RECV_TABLE_BEGIN(C_ServerRagdollAttached, DT_Ragdoll_Attached)
RecvPropDataTable("baseclass", 0, 0, &REFERENCE_RECV_TABLE(DT_Ragdoll)), RecvPropInt(RECV_MEMBER(m_boneIndexAttached)),
	RecvPropInt(RECV_MEMBER(m_ragdollAttachedObjectIndex)), RecvPropVector(RECV_MEMBER(m_attachmentPointBoneSpace)),
	RecvPropVector(RECV_MEMBER(m_attachmentPointRagdollSpace)), RECV_TABLE_END()

		_Pragma("GCC diagnostic pop")

			namespace
{
// Blend weight units per second: a change from 0 to 1 takes 0.2 seconds.
constexpr float kBlendRate = 5.0f;
constexpr float kDetachEase = 0.2f;
constexpr int kAllBones = 0x7FF00;
constexpr int kVariableFlags = 6;

// The highest bit set in word; 0 for none.
int HighestBit(int word)
{
	unsigned int bits = static_cast<unsigned int>(word);
	unsigned int top = 0;
	while (bits)
	{
		// Isolates the lowest set bit, which the next line clears, so the last value kept is the
		// highest. For 0x500, top is 0x100, then 0x400, and 0x400 is returned. Unsigned arithmetic
		// keeps the negation and the subtraction defined when the sign bit is set.
		top = bits & (~bits + 1u);
		bits &= bits - 1u;
	}
	return static_cast<int>(top);
}
} // namespace

C_ServerRagdoll::C_ServerRagdoll()
{
	RegisterInterpVar(m_ragPos, &m_ragPosHistory, kVariableFlags);
	RegisterInterpVar(m_ragAngles, &m_ragAnglesHistory, kVariableFlags);
}

void C_ServerRagdoll::OnNewModel()
{
	C_BaseAnimating::OnNewModel();
	const StudioHdr* header = GetModelPtr();
	// A filled map is kept, so later calls do not collect again. After a failure the count is
	// still 0 and the next call tries once more.
	if (!header || m_elementCount != 0)
		return;
	PhysModelCollide_t* collide = modelinfo ? modelinfo->GetVCollide(GetModelIndex()) : nullptr;
	if (!collide)
	{
		const char* name = GetModel() && modelinfo ? modelinfo->GetModelName(GetModel()) : nullptr;
		Msg("*** ERROR: C_ServerRagdoll::InitModel: %s missing vcollide data ***\n", name ? name : "<null>");
		return;
	}
	m_elementCount = CollectRagdollSolidBones(m_elementBones, header, collide);
}

void C_ServerRagdoll::PostDataUpdate(DataUpdateKind updateType)
{
	C_BaseAnimating::PostDataUpdate(updateType);
	// Both histories are sampled after the base class has handled the update, so an element's
	// position and angles enter interpolation together.
	m_ragPosHistory.RecordSample(ClientCurTime());
	m_ragAnglesHistory.RecordSample(ClientCurTime());
}

bool C_ServerRagdoll::Simulate()
{
	const bool result = C_BaseAnimating::Simulate();
	// Moves the shown weight towards the networked one by a limited step, so a sudden change on
	// the server does not pop. With a 0.02 second frame the step is at most 0.1.
	m_blendWeightNow = ApproachValue(m_flBlendWeight, m_blendWeightNow, kBlendRate * ClientFrameTime());
	return result;
}

const StudioSeqDesc* C_ServerRagdoll::OverlaySequence(const StudioHdr* header) const
{
	// The sequence number comes from the network and may not fit this model, so it is
	// range-checked before the lookup.
	if (!header || m_nOverlaySequence < 0 || m_nOverlaySequence >= StudioHeader_SequenceCount(header))
		return nullptr;
	return StudioHeader_GetSequenceDesc(header, m_nOverlaySequence);
}

void C_ServerRagdoll::AccumulateLayers(const StudioHdr* header, Vector* pos, Quaternion* q,
									   const float* poseParameters, float currentTime, int boneMask)
{
	C_BaseAnimating::AccumulateLayers(header, pos, q, poseParameters, currentTime, boneMask);
	if (!OverlaySequence(header))
		return;
	// Uses the eased weight, not the networked one, the same value BuildTransformations tests when
	// it decides who drives a bone.
	AccumulateSequencePose(header, IKContext(), pos, q, m_nOverlaySequence, GetCycle(), poseParameters, boneMask,
						   m_blendWeightNow, currentTime);
}

void C_ServerRagdoll::BuildTransformations(const StudioHdr* header, Vector pos[], Quaternion q[],
										   const Matrix3x4& rootTransform, int boneMask, BonesDoneBits& computed)
{
	Matrix3x4* bones = WritableCachedBones();
	if (!header || !bones)
		return;
	const StudioSeqDesc* overlay = OverlaySequence(header);
	// The smallest of the cache size, the model's bone count and STUDIO_MAX_BONES, because the
	// loops below index the cache, the header and the taken array with the same number.
	int boneCount = CachedBoneCount() < StudioHeader_BoneCount(header) ? CachedBoneCount()
																	   : StudioHeader_BoneCount(header);
	if (boneCount > STUDIO_MAX_BONES)
		boneCount = STUDIO_MAX_BONES;
	bool taken[STUDIO_MAX_BONES] = {};
	for (int i = 0; i < m_elementCount; ++i)
	{
		const int bone = m_elementBones[i];
		if (bone < 0 || bone >= boneCount || !(StudioBone_Flags(StudioHeader_Bone(header, bone)) & boneMask))
			continue;
		// An overlay that moves the bone drives it; otherwise the network's pose does.
		if (m_blendWeightNow != 0.0f && overlay && StudioSeq_BoneWeight(overlay, bone) != 0.0f)
			continue;
		// Marks the bone so that the second loop does not overwrite it with the animated pose.
		// Bones skipped above for the overlay stay unmarked and are built there from pos and q,
		// even at a small blend weight.
		taken[bone] = true;
		AnglesToMatrixWithPosition(m_ragAngles[i], m_ragPos[i], bones[bone]);
		computed.Set(bone);
	}
	// The bones the network does not pose hang from their parents as animated.
	for (int b = 0; b < boneCount; ++b)
	{
		const StudioBone* bone = StudioHeader_Bone(header, b);
		if (!(StudioBone_Flags(bone) & boneMask) || taken[b] || ComputeProceduralBone(header, b, bones))
			continue;
		Matrix3x4 local;
		QuaternionToMatrixWithPosition(q[b], pos[b], local);
		const int parent = StudioBone_Parent(bone);
		// Bones are built in index order, so a parent with a lower index has had its turn already.
		// A root bone, or one whose parent index is not lower, is placed from the root transform
		// instead.
		ConcatTransforms(parent >= 0 && parent < b ? bones[parent] : rootTransform, local, bones[b]);
	}
}

int C_ServerRagdoll::InternalDrawModel(int flags)
{
	if (CollisionWireframeWanted() && modelinfo)
	{
		PhysModelCollide_t* collide = modelinfo->GetVCollide(GetModelIndex());
		// Element i is paired with solid i of the collision model; the loop stops at the shorter
		// of the two lists.
		for (int i = 0; collide && i < m_elementCount && i < collide->solidCount; ++i)
		{
			Matrix3x4 placement;
			AnglesToMatrixWithPosition(m_ragAngles[i], m_ragPos[i], placement);
			DrawCollideWireframe(collide->solids[i], placement);
		}
	}
	return C_BaseAnimating::InternalDrawModel(flags);
}

int C_ServerRagdoll::GetFadeAlpha() { return ComputeFadeAlpha(this, m_fadeMinDist, m_fadeMaxDist, m_flFadeScale); }

void C_ServerRagdoll::SetupFlexWeights()
{
	// The qualified call matters: an unqualified one would dispatch to this class's override,
	// which calls SetupFlexWeights again without end.
	C_BaseAnimating::ComputeFlexWeights();
	if (!modelrender)
		return;
	const StudioHdr* header = GetModelPtr();
	const int count = header ? StudioHeader_FlexDescCount(header) : 0;
	if (count > 0)
	{
		static const float s_zeros[128] = {};
		// The zero table holds 128 entries, so a model with 200 flexes gets 128 weights and no
		// read past the table.
		modelrender->SetFlexWeights(count < 128 ? count : 128, s_zeros, nullptr);
	}
	Matrix3x4 eyes;
	if (GetEyesAttachment() > 0 && GetAttachmentMatrix(GetEyesAttachment(), eyes))
	{
		Vector origin, forward;
		MatrixGetColumn(eyes, 3, origin);
		MatrixGetColumn(eyes, 0, forward);
		// Column 3 of the attachment matrix is its position and column 0 its forward axis; the
		// target lies 1000 units along that axis.
		modelrender->SetViewTarget(origin + forward * 1000.0f);
	}
}

void C_ServerRagdoll::GetRenderBounds(Vector& mins, Vector& maxs)
{
	const CCollisionProperty* collision = CollisionProp();
	// The box is copied out first, so the early return below leaves it unturned.
	mins = collision->m_vecMins;
	maxs = collision->m_vecMaxs;
	constexpr int kSolidFlagsOwnFrame = 0x40;
	const int solid = collision->GetSolid();
	if (!(collision->GetSolidFlags() & kSolidFlagsOwnFrame) && solid != 2 && solid != 0)
		return;
	CalcAbsolutePosition();
	Matrix3x4 turn;
	AnglesToMatrix(GetAbsAngles(), turn);
	RotateBoundingBox(turn, collision->m_vecMins, collision->m_vecMaxs, mins, maxs);
}

void C_ServerRagdoll::UpdateOnRemove()
{
	C_BaseEntity* unragdoll = ClientEntityFromHandle(m_hUnragdoll);
	C_BaseAnimating* animating = unragdoll ? unragdoll->GetBaseAnimating() : nullptr;
	// Requires the same model on both entities, so that bone indices mean the same thing on each
	// side. The capture comes before the base class's removal work, while this ragdoll can still
	// supply its pose.
	if (animating && GetModelPtr() && animating->GetModel() == GetModel())
	{
		// The entity that takes over blends out of the pose the ragdoll leaves.
		const bool normal = IsBoneAccessAllowed(false), view = IsBoneAccessAllowed(true);
		// Access is opened for the capture alone, and the two saved settings are put back right
		// after it.
		AllowBoneAccess(true, false);
		animating->CaptureRagdollPoseFrom(this);
		AllowBoneAccess(normal, view);
	}
	C_BaseAnimating::UpdateOnRemove();
}

// --- hanging from a parent's bone --------------------------------------------------------------

void C_ServerRagdollAttached::OnDataChanged(DataUpdateKind updateType)
{
	C_BaseAnimating::OnDataChanged(updateType);
	const bool attached = GetMoveParent() != nullptr;
	// Acts on changes of attachment alone. Losing the parent stamps the time from which the offset
	// eases out; gaining one just updates the flag.
	if (attached != m_attachedToParent)
	{
		if (m_attachedToParent)
			m_detachTime = ClientCurTime();
		m_attachedToParent = attached;
	}
}

// Writes the two outputs on success alone, so callers preset them to -1. The element index is
// checked against this ragdoll's map and the bone index against the parent's model; the bone the
// map yields is left for callers to check.
C_BaseAnimating* C_ServerRagdollAttached::HangingParent(int* parentBone, int* element)
{
	C_BaseEntity* parent = GetMoveParent();
	C_BaseAnimating* animating = parent ? parent->GetBaseAnimating() : nullptr;
	const StudioHdr* parentHeader = animating ? animating->GetModelPtr() : nullptr;
	// Both indices come from the network: out of range, there is nothing to hang from.
	if (!parentHeader || m_ragdollAttachedObjectIndex < 0 || m_ragdollAttachedObjectIndex >= m_elementCount ||
		m_boneIndexAttached < 0 || m_boneIndexAttached >= StudioHeader_BoneCount(parentHeader))
		return nullptr;
	*parentBone = m_boneIndexAttached;
	*element = m_ragdollAttachedObjectIndex;
	return animating;
}

bool C_ServerRagdollAttached::SetupBones(Matrix3x4* boneToWorld, int maxBones, int boneMask, float currentTime)
{
	int parentBone = -1, element = -1;
	const StudioHdr* header = GetModelPtr();
	if (header && HangingParent(&parentBone, &element))
	{
		const int bone = m_elementBones[element];
		if (bone >= 0 && bone < StudioHeader_BoneCount(header))
		{
			const int flags = StudioBone_Flags(StudioHeader_Bone(header, bone));
			// If the mask would skip the hanging bone, its highest flag is added so that the bone
			// gets built. BuildTransformations measures the offset from that bone's matrix, and a
			// stale one would shift the whole body wrongly.
			if (!(flags & boneMask))
				boneMask |= HighestBit(flags);
		}
	}
	return C_BaseAnimating::SetupBones(boneToWorld, maxBones, boneMask, currentTime);
}

void C_ServerRagdollAttached::BuildTransformations(const StudioHdr* header, Vector pos[], Quaternion q[],
												   const Matrix3x4& rootTransform, int boneMask,
												   BonesDoneBits& computed)
{
	QV_PROFILE_BUDGET("C_ServerRagdollAttached::SetupBones", "Client Animation");
	if (!header)
		return;
	const float now = ClientCurTime();
	// The fraction of the 0.2 second ease that has passed, clamped to 0..1. At 0.05 seconds after
	// release it is 0.25, so three quarters of the last offset remain. While the ragdoll hangs,
	// the offset is normally replaced further down.
	float blend = (now - m_detachTime) / ((m_detachTime + kDetachEase) - m_detachTime);
	blend = blend < 0.0f ? 0.0f : (blend > 1.0f ? 1.0f : blend);
	Vector offset = m_attachOffset * (1.0f - blend);

	int parentBone = -1, element = -1;
	C_BaseAnimating* parent = HangingParent(&parentBone, &element);
	Vector attachPoint;
	if (parent)
	{
		Matrix3x4 parentBones[STUDIO_MAX_BONES];
		parent->SetupBones(parentBones, STUDIO_MAX_BONES, kAllBones, now);
		MatrixTransformPoint(m_attachmentPointBoneSpace, parentBones[parentBone], attachPoint);
	}
	// The base build must come first: the ragdoll's own attachment point is read from the matrices
	// it writes.
	C_ServerRagdoll::BuildTransformations(header, pos, q, rootTransform, boneMask, computed);
	Matrix3x4* bones = WritableCachedBones();
	if (!bones)
		return;
	const int boneCount = CachedBoneCount() < StudioHeader_BoneCount(header) ? CachedBoneCount()
																			  : StudioHeader_BoneCount(header);
	if (parent)
	{
		const int bone = m_elementBones[element];
		if (bone >= 0 && bone < boneCount)
		{
			Vector ragdollPoint;
			MatrixTransformPoint(m_attachmentPointRagdollSpace, bones[bone], ragdollPoint);
			// The shift that brings the ragdoll's point onto the parent's. With attachPoint (10,
			// 0, 50) and ragdollPoint (8, 0, 47) it is (2, 0, 3). It is stored so that the ease
			// after release starts from the last hanging position.
			offset = attachPoint - ragdollPoint;
			SetAbsOrigin(attachPoint);
			m_attachOffset = offset;
		}
	}
	for (int i = 0; i < boneCount; ++i)
	{
		if (!(StudioBone_Flags(StudioHeader_Bone(header, i)) & boneMask))
			continue;
		Vector origin;
		MatrixGetColumn(bones[i], 3, origin);
		// Changes the translation column and leaves rotation alone. Every bone in the mask moves
		// by the same amount, so their poses relative to one another are kept.
		MatrixSetColumn(origin + offset, 3, bones[i]);
	}
}
