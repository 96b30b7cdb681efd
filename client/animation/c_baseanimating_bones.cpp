// The animated entity's bones: when they may be computed, which of them, the
// blend of the current sequence with the ones fading out, the hierarchy with
// the render-effect distortions, and the attachments that hang on them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "brodel1/convar/convar.h"
#include "brodel1/studio/studio.h"
#include "client/entry/client_util.h"
#include "client/animation/bone_setup.h"
#include "client/animation/c_baseanimating.h"
#include "client/physics/ragdoll.h"
#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"
#include "platform/brodel0/profile.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/iengine_cache.h"
#include "platform/engine/modelinfo.h"
#include "platform/quenlib/random.h"
#include "shared/animation/bone_arrays.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/studio_queries.h"

// Sets up the bones of an animated entity on request and keeps them for the rest of the frame.
// SetupBones compares the requested mask with the bones already readable and sends the remainder
// to ComputeBones, which blends sequences into parent-relative positions and rotations, solves the
// inverse kinematics and lets BuildTransformations turn the result into world matrices.
// Attachments are then derived from those matrices, and the attachment getters come back through
// SetupBones. The cached matrices, the readable mask and the frame number belong together: a new
// frame number empties the mask, which makes the matrices stale.
ConVar cl_SetupAllBones("cl_SetupAllBones", "0");

namespace
{
// Set in the entity's flags while its bones are being computed.
const int kFlagSettingUpBones = 0x8;
const int kStaticModel = 0x10;
// A sequence with this flag starts at full strength: UpdateTransitionList drops the whole blend
// list instead of fading the old sequence out.
const int kSequenceSnap = 0x2;
const int kEffectNoInterp = 0x8;
const int kEffectBoneMergeFastCull = 0x80;
const int kDrawFxDistort = 15;
const int kDrawFxHologram = 16;
const int kDrawFxExplode = 17;
// The blend back from a ragdoll's pose is over after this long.
const float kRagdollBlendTime = 0.2f;

// May be null, so callers test the result and fall back to zero for times and frame counts.
ClientGlobals* Globals() { return g_engineGlobals; }
} // namespace

// Any number other than the current frame's would do: the next SetupBones sees a mismatch and
// clears the readable mask. The matrices themselves stay in place until they are overwritten.
void C_BaseAnimating::InvalidateBoneCache() { m_nBoneCacheFrame = ModelBoneFrame() - 1; }

void C_BaseAnimating::ReportBoneAccess()
{
	// This only reports. SetupBones carries on and computes the bones whether or not access is
	// allowed at this moment.
	if (IsBoneAccessAllowed(IsViewModel()))
		return;
	ClientGlobals* globals = Globals();
	float now = globals ? globals->realtime : 0.0f;
	// At most one message a second of real time for each entity; the initial -1 means none was
	// printed yet, so the first is never held back.
	if (m_flLastBoneAccessReport >= 0.0f && now - m_flLastBoneAccessReport < 1.0f)
		return;
	// With a frame time of zero nothing is printed and the report time is not touched, so the
	// first later frame with time passing can still report.
	if (globals && globals->frametime != 0.0f)
	{
		DevMsg(1, "*** ERROR: Bone access not allowed (entity %i:%s)\n", entindex(), GetClassname());
		m_flLastBoneAccessReport = now;
	}
}

bool C_BaseAnimating::SetupBones(Matrix3x4* boneToWorld, int maxBones, int boneMask, float currentTime)
{
	QV_PROFILE_BUDGET("C_BaseAnimating::SetupBones", "Client Animation");
	ReportBoneAccess();
	CEngineCacheScope cacheScope(engineCache);
	const StudioHdr* header = GetModelPtr();
	if (!header || m_nSequence == -1)
		return false;
	// Widening the mask here, before it is recorded, makes both this frame's and the next frame's
	// masks include every used bone.
	if (cl_SetupAllBones.GetInt() != 0)
		boneMask |= BONE_USED_BY_ANYTHING;

	int frame = ModelBoneFrame();
	if (m_nBoneCacheFrame != frame)
	{
		// First request of a new frame: no bone counts as set up any more, and what the last frame
		// asked for in total becomes the forecast for this one.
		m_BoneAccess.readableBones = m_BoneAccess.writableBones = 0;
		m_nPrevFrameBoneMask = m_nFrameBoneMask;
		m_nFrameBoneMask = 0;
	}
	m_nBoneCacheFrame = frame;
	m_nFrameBoneMask |= static_cast<uint32_t>(boneMask);

	uint32_t mask = static_cast<uint32_t>(boneMask);
	// Bones are computed only if some requested bit is not yet readable. A later request in the
	// same frame for bits already present gets the cached matrices, even when its currentTime
	// differs.
	if ((m_BoneAccess.readableBones & mask) != mask)
	{
		Matrix3x4 rootTransform;
		const QAngle& renderAngles = GetRenderAngles();
		const Vector& renderOrigin = GetRenderOrigin();
		PlacementAnglesToMatrixWithPosition(renderAngles, renderOrigin, rootTransform);
		// What was asked for last frame will be asked for again: compute it now, in one pass.
		mask |= m_nPrevFrameBoneMask;
		// Remember what was done before this call. If A was readable and the mask is now A|B, only
		// B goes to ComputeBones, and the attachment test below can tell whether its bit is new.
		uint32_t old = m_BoneAccess.readableBones;
		// The bits are set before the work is done, so a nested request for the same bones from a
		// hook called during the set-up returns at once instead of recursing.
		m_BoneAccess.readableBones = m_BoneAccess.writableBones = old | mask;
		if (studio::ReadInt(header, studio::kHdrFlags) & kStaticModel)
		{
			// A static model skips the blend altogether: its first bone is simply the entity's
			// render placement.
			if (!m_CachedBones.empty())
				m_CachedBones[0] = rootTransform;
		}
		else
		{
			ComputeBones(header, static_cast<int>(mask & ~old), rootTransform, currentTime);
		}
		// Attachments are worked out once a frame, when their bit first becomes readable, and only
		// after the bones they hang on have been written.
		if (!(old & BONE_USED_BY_ATTACHMENT) && (mask & BONE_USED_BY_ATTACHMENT))
			SetupAttachments(header);
	}
	// Every set-up, computed or cached, moves the mouth to the voice's envelope.
	ControlMouth(header);

	// Callers that only want the cache filled pass null with a size of -1; returning here keeps
	// that size from reaching the check below.
	if (!boneToWorld)
		return true;
	int boneCount = static_cast<int>(m_CachedBones.size());
	if (maxBones >= boneCount)
	{
		std::copy(m_CachedBones.begin(), m_CachedBones.end(), boneToWorld);
		return true;
	}
	Warning("SetupBones: invalid bone array size (%d - needs %d)\n", maxBones, boneCount);
	return false;
}

void C_BaseAnimating::ComputeBones(const StudioHdr* header, int bonesToCompute, const Matrix3x4& rootTransform,
								   float currentTime)
{
	AddFlag(kFlagSettingUpBones);
	constexpr uint16_t kClientFlagNoIK = 0x2;
	// The context is made at the first set-up that needs it and then kept, so goals and locks can
	// last from one frame to the next.
	if (!m_pIKContext && StudioHeader_IKChainCount(header) > 0 && !(m_nClientFlags & kClientFlagNoIK))
		m_pIKContext = std::make_unique<CIKState>();
	CBoneArray<Vector> pos(StudioHeader_BoneCount(header));
	CBoneArray<Quaternion> q(StudioHeader_BoneCount(header));
	ClientGlobals* globals = Globals();
	int frameCount = globals ? globals->framecount : 0;
	if (m_pIKContext)
	{
		const QAngle& renderAngles = GetRenderAngles();
		const Vector& renderOrigin = GetRenderOrigin();
		// Must come before the blend, because the sequences accumulated there are handed this
		// context.
		m_pIKContext->Init(header, renderAngles, renderOrigin, currentTime, frameCount, bonesToCompute);
	}
	StandardBlendingRules(header, pos, q, currentTime, bonesToCompute);

	BonesDoneBits computed;
	// A ragdoll's bones come from its physics: no target may bend them.
	if (m_pIKContext && !m_CachedBones.empty() && !IsRagdoll())
	{
		// The order matters: targets are updated from the blended pose, a derived class may then
		// place them, CalculateIKLocks finds what they lock onto, and only then are the chains
		// solved. Bones placed on the way are marked in computed, which keeps BuildTransformations
		// from overwriting them.
		m_pIKContext->UpdateGoals(pos, q, m_CachedBones.data(), computed);
		UpdateIKLocks(currentTime);
		CalculateIKLocks(currentTime);
		m_pIKContext->SolveChains(pos, q, m_CachedBones.data(), computed);
	}
	BuildTransformations(header, pos, q, rootTransform, bonesToCompute, computed);
	RemoveFlag(kFlagSettingUpBones);
}

int C_BaseAnimating::MouthPoseParameter(const StudioHdr* header)
{
	// The header pointer is the key, so a change of model triggers a new search. A failed search
	// is remembered too and not repeated for each set-up.
	if (header != m_pMouthHeader)
	{
		m_nMouthPoseParameter = StudioHdr_LookupPoseParameter(header, "mouth");
		m_pMouthHeader = header;
	}
	return m_nMouthPoseParameter;
}

void C_BaseAnimating::ControlMouth(const StudioHdr* header)
{
	const int index = header ? MouthPoseParameter(header) : -1;
	if (index < 0 || index >= STUDIO_MAX_POSE_PARAMS)
		return;
	// A mouthopen of 32 gives 0.5, half way between the parameter's start and end; 64 and above
	// give the fully open end. Since this runs after the bones are computed, the new value shows
	// in the next computation.
	const float weight = m_mouth.mouthopen / 64.0f;
	const float open = std::min(weight, 1.0f);
	const StudioPoseParamDesc* desc = StudioHeader_GetPoseParameterDesc(header, index);
	SetPoseParameter(index, (1.0f - open) * StudioPoseParam_Start(desc) + open * StudioPoseParam_End(desc));
	// Interpolating from older samples would pull the mouth back towards them.
	m_iv_flPoseParameter.SetElementInHistory(index, weight);
}

bool C_BaseAnimating::SetupBonesAtTime(Matrix3x4* boneToWorld, float time)
{
	// Moves the entity's animated values to the requested time first. Bones already readable this
	// frame are still returned as they are; SetupBonesAtTimeFresh is for callers who cannot accept
	// that.
	Interpolate(time);
	return SetupBones(boneToWorld, STUDIO_MAX_BONES, BONE_USED_BY_ANYTHING, time);
}

bool C_BaseAnimating::SetupBonesAtTimeFresh(Matrix3x4* boneToWorld, float time)
{
	// Makes the next SetupBones start from an empty mask, so the caller's array is filled from the
	// interpolated state and not from bones set up earlier in the frame.
	InvalidateBoneCache();
	Interpolate(time);
	bool result = SetupBones(boneToWorld, STUDIO_MAX_BONES, BONE_USED_BY_ANYTHING, time);
	// The second pass computes once more and copies nothing; it leaves the cache holding bones for
	// the given time.
	InvalidateBoneCache();
	SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, time);
	return result;
}

// --- the blend ---------------------------------------------------------------------------------

void C_BaseAnimating::StandardBlendingRules(const StudioHdr* header, Vector pos[], Quaternion q[], float currentTime,
											int boneMask)
{
	QV_PROFILE("C_BaseAnimating::StandardBlendingRules");
	// The sequence comes from the network: anything outside the model plays the first.
	if (m_nSequence < 0 || m_nSequence >= StudioHeader_SequenceCount(header))
		SetSequence(0);
	float poseParameters[STUDIO_MAX_POSE_PARAMS] = {};
	GetPoseParameters(poseParameters);

	InitBonePose(header, pos, q);
	// The current sequence goes in first at full weight; the fading ones, the layers and the
	// autoplay sequences are then accumulated onto that pose in this order.
	AccumulateSequencePose(header, m_pIKContext.get(), pos, q, m_nSequence, m_flCycle, poseParameters, boneMask, 1.0f,
						   currentTime);
	MaintainSequenceTransitions(header, poseParameters, pos, q, boneMask, currentTime);
	AccumulateLayers(header, pos, q, poseParameters, currentTime, boneMask);

	// One context serves every entity's autoplay pass in turn (nothing in the pass sets up
	// another entity): a state made anew each time would allocate its goals' room per draw.
	static CIKState autoplay;
	ClientGlobals* globals = Globals();
	const QAngle& renderAngles = GetRenderAngles();
	const Vector& renderOrigin = GetRenderOrigin();
	autoplay.InitAsNew(header, renderAngles, renderOrigin, currentTime, globals ? globals->framecount : 0, boneMask);
	AddAutoplaySequences(header, &autoplay, pos, q, poseParameters, boneMask, currentTime);

	if (StudioHeader_BoneControllerCount(header) > 0)
	{
		float controllers[STUDIO_MAX_BONE_CTRLS];
		// Controllers come after all sequences, so they adjust the blended pose and are not
		// blended away by it.
		GetBoneControllers(controllers);
		ApplyBoneControllers(header, pos, q, controllers, boneMask);
	}
	// Last, so that the saved ragdoll pose is mixed with the finished animation, layers and
	// controllers included.
	BlendFromRagdollPose(header, pos, q, currentTime);
}

void C_BaseAnimating::UpdateSequenceTransitions(const StudioHdr* header, float currentTime)
{
	// Comparing parities catches a restart of the same sequence, which the sequence number alone
	// would not show.
	bool newSequence = m_nNewSequenceParity != m_nLastNewSequenceParity;
	m_nLastNewSequenceParity = m_nNewSequenceParity;
	UpdateTransitionList(m_SequenceTransitions, header, m_nSequence, m_flCycle, m_flPlaybackRate, currentTime,
						 newSequence, !IsEffectActive(kEffectNoInterp));
}

void UpdateTransitionList(std::vector<CSequenceTransition>& list, const StudioHdr* header, int sequence, float cycle,
						  float playbackRate, float currentTime, bool newSequence, bool interpolate)
{
	if (list.empty())
		list.emplace_back();
	CSequenceTransition* current = &list.back();
	// An animation time of zero marks an entry that was never filled in, so the first sequence an
	// entity plays fades from nothing.
	if (current->m_flAnimationTime != 0.0f && (current->m_nSequence != sequence || newSequence))
	{
		const StudioSeqDesc* next = StudioHeader_GetSequenceDesc(header, sequence);
		if ((StudioSeq_Flags(next) & kSequenceSnap) || !interpolate)
		{
			list.clear();
		}
		else
		{
			const StudioSeqDesc* previous = StudioHeader_GetSequenceDesc(header, current->m_nSequence);
			// The shorter of the two times wins: a fade-out of 0.3 against a fade-in of 0.2 gives
			// 0.2. The entry's animation time stays at its last update as the current one, and the
			// fade is measured from there.
			current->m_flFadeOutTime =
				std::min(StudioSeq_FadeOutTime(previous), studio::ReadFloat(next, studio::kSeqFadeInTime));
		}
		list.emplace_back();
		current = &list.back();
	}
	current->m_nSequence = sequence;
	current->m_flAnimationTime = currentTime;
	current->m_flCycle = cycle;
	current->m_flPlaybackRate = playbackRate;

	// Starts just below the last entry, so the current sequence is never faded or removed. Going
	// backwards lets an entry be erased without shifting those still to be visited.
	for (size_t i = list.size() - 1; i-- > 0;)
	{
		CSequenceTransition& entry = list[i];
		// Falls from 1 to 0 over the fade; a fade time of zero removes the entry at once. With 0.2
		// seconds and 0.05 elapsed, t is 0.75 and the weight below becomes 0.5625 * 1.5, about
		// 0.84.
		float t = entry.m_flFadeOutTime > 0.0f ? 1.0f - (currentTime - entry.m_flAnimationTime) / entry.m_flFadeOutTime
											   : 0.0f;
		if (t <= 0.0f)
		{
			list.erase(list.begin() + static_cast<long>(i));
			continue;
		}
		// A smooth step: the old sequence leaves slowly, fastest half way.
		entry.m_flWeight = t > 1.0f ? 1.0f : t * t * (3.0f - 2.0f * t);
	}
}

void C_BaseAnimating::MaintainSequenceTransitions(const StudioHdr* header, const float poseParameters[], Vector pos[],
												  Quaternion q[], int boneMask, float currentTime)
{
	QV_PROFILE("C_BaseAnimating::MaintainSequenceTransitions");
	UpdateSequenceTransitions(header, currentTime);
	// The update above leaves at least one entry, which keeps size() - 1 from wrapping round. The
	// newest of the old sequences is blended first, the oldest last.
	for (size_t i = m_SequenceTransitions.size() - 1; i-- > 0;)
	{
		const CSequenceTransition& entry = m_SequenceTransitions[i];
		float rate = StudioHdr_SequenceCyclesPerSecond(header, entry.m_nSequence, poseParameters);
		// An old entry's stored cycle no longer changes, so its present position is worked out
		// from the time passed since it was current; it keeps moving while it fades.
		float cycle = entry.m_flCycle + (currentTime - entry.m_flAnimationTime) * rate * entry.m_flPlaybackRate;
		if (StudioSeq_Flags(StudioHeader_GetSequenceDesc(header, entry.m_nSequence)) & studio::kSeqLooping)
		{
			// Wraps into 0 to 1 in both directions: 2.3 becomes 0.3, and -0.25 becomes 0.75 once 1
			// is added.
			cycle -= std::trunc(cycle);
			if (cycle < 0.0f)
				cycle += 1.0f;
		}
		else
		{
			cycle = std::clamp(cycle, 0.0f, 0.999f);
		}
		AccumulateSequencePose(header, m_pIKContext.get(), pos, q, entry.m_nSequence, cycle, poseParameters, boneMask,
							   entry.m_flWeight, currentTime);
	}
}

void C_BaseAnimating::SetSavedRagdollPose(const RagdollInfo_t& pose)
{
	// The record is made once and reused by later poses.
	if (!m_pSavedRagdollPose)
	{
		m_pSavedRagdollPose.reset(new (std::nothrow) RagdollInfo_t());
		if (!m_pSavedRagdollPose)
		{
			Msg("Memory allocation of RagdollInfo_t failed!\n");
			return;
		}
	}
	*m_pSavedRagdollPose = pose;
}

void C_BaseAnimating::BlendFromRagdollPose(const StudioHdr* header, Vector pos[], Quaternion q[], float currentTime)
{
	RagdollInfo_t* saved = m_pSavedRagdollPose.get();
	if (!saved || !saved->m_bActive)
		return;
	float dt = currentTime - saved->m_flSaveTime;
	// After the blend time the record is only switched off, not freed, so that a later pose can
	// reuse its memory.
	if (dt > kRagdollBlendTime)
	{
		saved->m_bActive = false;
		return;
	}
	// The factor 5 is one over kRagdollBlendTime, so the two must change together. At 0.05 seconds
	// f is 0.25: a quarter animation, three quarters ragdoll pose. A time before the save clamps
	// to the pure ragdoll pose.
	float f = std::clamp(dt * 5.0f, 0.0f, 1.0f);
	// The saved pose may have a different number of bones from the present model; bones beyond the
	// smaller count keep their animated values.
	int count = std::min({saved->m_nNumBones, StudioHeader_BoneCount(header), STUDIO_MAX_BONES});
	for (int i = 0; i < count; ++i)
	{
		pos[i] = saved->m_rgBonePos[i] + (pos[i] - saved->m_rgBonePos[i]) * f;
		Quaternion blended;
		QuaternionSlerp(saved->m_rgBoneQuaternion[i], q[i], f, blended);
		q[i] = blended;
	}
}

// --- the hierarchy -------------------------------------------------------------------------------

void C_BaseAnimating::BuildTransformations(const StudioHdr* header, Vector pos[], Quaternion q[],
										   const Matrix3x4& rootTransform, int boneMask, BonesDoneBits& computed)
{
	QV_PROFILE_BUDGET("C_BaseAnimating::BuildTransformations", "Client Animation");
	if (!header)
		return;
	int boneCount =
		std::min({StudioHeader_BoneCount(header), static_cast<int>(m_CachedBones.size()), STUDIO_MAX_BONES});
	Matrix3x4* bones = m_CachedBones.data();
	// The ragdoll's elements give their bones first; the rest hang from them as animated.
	bool simulated[STUDIO_MAX_BONES];
	const bool ragdoll = IsRagdoll();
	if (ragdoll)
	{
		std::fill(simulated, simulated + boneCount, false);
		m_pRagdoll->SetupSimulatedBones(this, nullptr, boneCount, simulated, bones);
	}
	// Merged bones, like the ragdoll's above, must be in place before the loop, since their
	// children are multiplied onto these matrices.
	m_BoneMerge.MergeMatchingBones(boneMask);
	// The bone table once (every index below the count is in it).
	const StudioBone* boneTable = StudioHeader_Bone(header, 0);
	for (int i = 0; i < boneCount; ++i)
	{
		const StudioBone* bone = reinterpret_cast<const StudioBone*>(studio::At(boneTable, i * studio::kBoneSize));
		const int flags = StudioBone_Flags(bone);
		// Bones shared with a followed model come from it, never from this model's animation; bones
		// the ragdoll set are left as it set them.
		if (!(flags & boneMask) || m_BoneMerge.IsBoneMerged(i) || (ragdoll && simulated[i]))
			continue;
		// Only a bone flagged procedural can be one: the others need not be looked up again.
		if ((flags & studio::kBoneAlwaysProcedural) && ComputeProceduralBone(header, i, bones))
			continue;
		int parent = StudioBone_Parent(bone);
		// Bones already placed by the inverse kinematics keep their matrix; a parentless one still
		// goes through the transform below.
		if (!computed.IsSet(i))
		{
			Matrix3x4 local;
			BoneToParentMatrix(q[i], pos[i], local);
			// Relies on parents standing before their children in the table, so that bones[parent]
			// is already final. An index that breaks this order is treated as having no parent.
			ConcatTransforms(parent >= 0 && parent < i ? bones[parent] : rootTransform, local, bones[i]);
		}
		// Applied to parentless bones only; the children pick up the distortion through their
		// parent's matrix, and applying it to each bone would compound it.
		if (parent < 0)
			ApplyBoneMatrixTransform(bones[i]);
	}
}

void C_BaseAnimating::ApplyBoneMatrixTransform(Matrix3x4& transform)
{
	switch (GetRenderFX())
	{
	case kDrawFxDistort:
	case kDrawFxHologram:
		if (RandomInt(0, 49) == 0)
		{
			// Stretches the first or third row of the rotation part, never the second; column 3,
			// the position, is left alone.
			int row = RandomInt(0, 1) == 1 ? 2 : 0;
			float scale = RandomFloat(1.0f, 1.484f);
			for (int column = 0; column < 3; ++column)
				transform[row][column] *= scale;
		}
		else if (RandomInt(0, 49) == 0)
		{
			transform[RandomInt(0, 2)][3] += RandomFloat(-10.0f, 10.0f);
		}
		break;
	case kDrawFxExplode:
	{
		ClientGlobals* globals = Globals();
		float now = globals ? globals->curtime : 0.0f;
		// Grows from 1 to 2 over the first tenth of a second after the animation time, then holds:
		// 0.05 seconds gives 1.5. It stretches the bone's own second axis.
		float scale = std::min((now - GetAnimTime()) * 10.0f + 1.0f, 2.0f);
		for (int row = 0; row < 3; ++row)
			transform[row][1] *= scale;
		break;
	}
	default:
		break;
	}
	// Scales world x and y but not z, so the model gets wider or thinner at the same height. The
	// root's position is kept, while the offsets of its children scale with it.
	if (m_flModelWidthScale != 1.0f)
		for (int row = 0; row < 2; ++row)
			for (int column = 0; column < 3; ++column)
				transform[row][column] *= m_flModelWidthScale;
}

// --- following -------------------------------------------------------------------------------------

void C_BaseAnimating::GetFollowOrigin(C_BaseEntity* followed, Vector& origin, QAngle& angles)
{
	C_BaseEntity* parent = GetMoveParent();
	if (IsEffectActive(EFFECTF_BONEMERGE | kEffectBoneMergeFastCull) && parent)
	{
		// Placed at the middle of the followed entity's box, where its render bounds put it too.
		origin = parent->WorldSpaceCenter();
		angles = parent->GetRenderAngles();
		return;
	}
	// Without the effects above, a root taken from the bones shared with the followed model is
	// preferred; the plain entity placement is the fallback.
	if (m_BoneMerge.GetRootBoneFromParent(origin, angles))
		return;
	C_BaseEntity::GetFollowOrigin(followed, origin, angles);
}

// --- attachments ----------------------------------------------------------------------------------

void C_BaseAnimating::SetupAttachments(const StudioHdr* header)
{
	int count = std::min(StudioHeader_AttachmentCount(header), static_cast<int>(m_Attachments.size()));
	for (int i = 0; i < count && !m_CachedBones.empty(); ++i)
	{
		int bone = StudioHeader_AttachmentBone(header, i);
		// A bone index outside the cache falls back to the first bone, so the attachment still
		// gets a position on the model.
		if (bone < 0 || bone >= static_cast<int>(m_CachedBones.size()))
			bone = 0;
		Matrix3x4 world;
		StudioHdr_AttachmentToWorld(header, i, m_CachedBones[bone], world);
		Attachment& out = m_Attachments[i];
		MatrixGetColumn(world, 3, out.origin);
		MatrixToAngles(world, out.angles);
		// The index passed on counts from 0, while the getters below count from 1: entry 0 here is
		// attachment 1 there.
		OnAttachmentComputed(i, out.origin, out.angles);
	}
}

bool C_BaseAnimating::CalcAttachments()
{
	QV_PROFILE("C_BaseAnimating::CalcAttachments");
	ClientGlobals* globals = Globals();
	// Cheap to call repeatedly: once the attachment bit is readable in a frame, SetupBones neither
	// computes nor copies anything.
	return SetupBones(nullptr, -1, BONE_USED_BY_ATTACHMENT, globals ? globals->curtime : 0.0f);
}

bool C_BaseAnimating::GetAttachmentMatrix(int number, Matrix3x4& matrix)
{
	// The number is tested first, so a request for an attachment the model lacks costs no bone
	// set-up.
	if (number < 1 || number > static_cast<int>(m_Attachments.size()) || !CalcAttachments())
		return false;
	const Attachment& attachment = m_Attachments[number - 1];
	// Rebuilt from stored angles and origin, so any stretching of the bone by a render effect or
	// the width scale is not in the result.
	AnglesToMatrixWithPosition(attachment.angles, attachment.origin, matrix);
	return true;
}

bool C_BaseAnimating::GetAttachmentInEntitySpace(int number, Matrix3x4& matrix)
{
	Matrix3x4 world;
	if (!GetAttachmentMatrix(number, world))
		return false;
	Matrix3x4 worldToEntity;
	// The rigid inverse holds only while the entity's transform is a rotation and a translation
	// without scale.
	MatrixInvertRigid(EntityToWorldTransform(), worldToEntity);
	ConcatTransforms(worldToEntity, world, matrix);
	return true;
}

bool C_BaseAnimating::GetAttachmentInEntitySpace(int number, Vector& origin, QAngle& angles)
{
	Matrix3x4 matrix;
	if (!GetAttachmentInEntitySpace(number, matrix))
		return false;
	MatrixGetColumn(matrix, 3, origin);
	MatrixToAngles(matrix, angles);
	return true;
}

bool C_BaseAnimating::GetSoundSpatialization(SoundSpatialization& info)
{
	if (!C_BaseEntity::GetSoundSpatialization(info))
		return false;
	// The context is created by the first bone computation, so until then the base class's origin
	// stands.
	if (info.origin && IsNPC() && m_pIKContext && modelinfo && GetModel())
	{
		Vector mins, maxs;
		// The middle of the model's box is added without turning it by the entity's angles: a box
		// from 0 to 72 in height puts the sound 36 units above the origin.
		modelinfo->GetModelBounds(GetModel(), mins, maxs);
		*info.origin = GetAbsOrigin() + (mins + maxs) * 0.5f;
	}
	return true;
}

bool C_BaseAnimating::GetAttachment(int number, Vector& origin, QAngle& angles)
{
	Matrix3x4 matrix;
	if (!GetAttachmentMatrix(number, matrix))
	{
		// On failure the outputs still hold the entity's own placement, so a caller may ignore the
		// result and get a usable position.
		origin = GetAbsOrigin();
		angles = GetAbsAngles();
		return false;
	}
	MatrixToAngles(matrix, angles);
	MatrixGetColumn(matrix, 3, origin);
	return true;
}
