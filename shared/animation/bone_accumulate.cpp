// The final local pose of an animated entity: sequences accumulated into the
// reference pose with their weights, automatic layers and locks, the autoplay
// sequences and the bone controllers; then the bone-to-world matrices.
#include <cmath>
#include <optional>

#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "shared/animation/bone_arrays.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/bone_setup.h"
#include "shared/animation/sequence_bones.h"

using namespace studio;

namespace
{
// How deep automatic layers have nested in the accumulation under way, and how
// many it has played: a sequence that layers itself more than once would
// otherwise play a number of layers exponential in the nesting limit.
int g_autoLayerDepth = 0;
// Nothing clears the two warned flags, so each warning is printed once in the life of the process
// and not again for every pose.
bool g_autoLayerDepthWarned = false;
// Counts over the whole nesting, not per level: it restarts when AddSequenceAutoLayers is entered
// at depth 0. A sequence that layers itself twice asks for 2, 4, 8 and so on layers at successive
// depths, and this total cuts that off at 256.
int g_autoLayersPlayed = 0;
bool g_autoLayerCountWarned = false;
constexpr int kMaxAutoLayersPerPose = 256;

// One bit in common with the mask is enough.
bool Selected(const StudioBone* bone, int boneMask) { return (StudioBone_Flags(bone) & boneMask) != 0; }

// A bone's parent when the model lists it before the bone, else none.
int ParentOf(const StudioHdr* header, int bone)
{
	// With parents strictly below their children, a walk upwards must end, and one pass in index
	// order meets each parent before its children.
	int parent = StudioBone_Parent(StudioHeader_Bone(header, bone));
	return parent >= 0 && parent < bone ? parent : -1;
}
} // namespace

// Takes no mask: every bone gets its reference pose, so the merges that follow have a value to
// blend with.
void InitBonePose(const StudioHdr* header, Vector pos[], Quaternion q[])
{
	// The count and the table once: the stores into the pose may alias the model's bytes for
	// the compiler, which would read both again for every bone.
	const int count = StudioHeader_BoneCount(header);
	const StudioBone* bones = StudioHeader_Bone(header, 0);
	for (int i = 0; i < count; ++i)
	{
		const StudioBone* bone = reinterpret_cast<const StudioBone*>(At(bones, i * kBoneSize));
		pos[i] = StudioBone_Position(bone);
		q[i] = StudioBone_Quaternion(bone);
	}
}

// Blends one sequence into the pose in place, then the layers it carries. AddSequenceAutoLayers
// calls back into this method for each layer, so a layer may have locks and layers of its own.
// What is already in pos and q matters, which makes the order of calls part of the result.
void AccumulateSequencePose(const StudioHdr* header, CIKState* ik, Vector pos[], Quaternion q[], int sequence,
							float cycle, const float poseParameters[], int boneMask, float weight, float time)
{
	weight = weight > 1.0f ? 1.0f : (weight < 0.0f ? 0.0f : weight);
	if (sequence < 0 || !header)
		return;
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(header, sequence);
	if (!desc)
		return;

	// Only a sequence with locks makes the local state (it allocates its goals' room).
	std::optional<CIKState> localState;
	CIKState* lockState = nullptr;
	if (StudioSeq_IKLockCount(desc) > 0)
	{
		lockState = &localState.emplace();
		lockState->Init(header, QAngle(0, 0, 0), Vector(0, 0, 0), 0.0f, 0, boneMask);
		// The locks must be recorded before the merge below changes the pose; they are solved
		// against the changed pose at the end.
		lockState->RecordSequenceLocks(sequence, pos, q);
	}

	const int bones = StudioHeader_BoneCount(header);
	CBoneArray<Vector> pos2(bones);
	CBoneArray<Quaternion> q2(bones);
	// The sequence is worked out in its own arrays first, because the merge needs the old and the
	// new pose side by side.
	if (ComputeSequencePose(header, pos2, q2, sequence, cycle, poseParameters, boneMask, time))
		MergeSequencePose(header, pos, q, sequence, pos2, q2, weight, boneMask);
	if (ik)
		ik->AddSequenceRules(sequence, cycle, poseParameters, weight);
	AddSequenceAutoLayers(header, ik, pos, q, sequence, cycle, poseParameters, boneMask, weight, time);
	// Solved after the automatic layers, so that their movement is corrected too.
	if (lockState)
		lockState->SolveSequenceLocks(sequence, pos, q);
}

// Each bone's share is the sequence's own weight for it times the caller's: 0.5 and 0.5 give 0.25,
// which leaves three quarters of the old pose. Bones outside the mask or without weight keep what
// they had.
void MergeSequencePose(const StudioHdr* header, Vector pos1[], Quaternion q1[], int sequence, const Vector pos2[],
					   const Quaternion q2[], float weight, int boneMask)
{
	if (weight > 1.0f)
		weight = 1.0f;
	if (weight <= 0.0f)
		return;
	CSequenceBones sequenceBones(header, sequence);
	int flags = StudioSeq_Flags(sequenceBones.Desc());
	int boneCount = StudioHeader_BoneCount(header);
	const StudioBone* bones = StudioHeader_Bone(header, 0);
	for (int i = 0; i < boneCount; ++i)
	{
		const StudioBone* bone = reinterpret_cast<const StudioBone*>(At(bones, i * kBoneSize));
		if (!Selected(bone, boneMask))
			continue;
		float w = sequenceBones.Weight(i) * weight;
		if (w <= 0.0f)
			continue;
		// A delta sequence holds offsets, not a pose: they are scaled by the weight and added to
		// what is there. Products of quaternions depend on order, so the post flag decides on
		// which side of the current rotation the offset goes.
		if (flags & kSeqDelta)
		{
			Quaternion scaled, product;
			QuaternionScale(q2[i], w, scaled);
			if (flags & kSeqPost)
				QuaternionMultiply(q1[i], scaled, product);
			else
				QuaternionMultiply(scaled, q1[i], product);
			QuaternionNormalize(product);
			q1[i] = product;
			pos1[i] += pos2[i] * w;
			continue;
		}
		if (w >= 1.0f)
		{
			// The slerp's end point: taken as it is.
			q1[i] = q2[i];
			pos1[i] = pos2[i];
			continue;
		}
		// The blend runs from the new pose towards the old one, hence 1 - w. Bones with fixed
		// alignment use the slerp that does not flip signs to find the shorter way.
		if (StudioBone_Flags(bone) & kBoneFixedAlignment)
			QuaternionSlerpUnaligned(q2[i], q1[i], 1.0f - w, q1[i]);
		else
			QuaternionSlerp(q2[i], q1[i], 1.0f - w, q1[i]);
		pos1[i] = pos1[i] * (1.0f - w) + pos2[i] * w;
	}
}

// Plays the layers attached to a sequence, each with a weight and a cycle derived from the
// parent's cycle. Expects a valid sequence, which AccumulateSequencePose has checked by then.
void AddSequenceAutoLayers(const StudioHdr* header, CIKState* ik, Vector pos[], Quaternion q[], int sequence,
						   float cycle, const float poseParameters[], int boneMask, float weight, float time)
{
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(header, sequence);
	int layers = StudioSeq_AutoLayerCount(desc);
	if (layers <= 0)
		return;
	if (g_autoLayerDepth >= MAXAUTOLAYERDEPTH)
	{
		if (!g_autoLayerDepthWarned)
		{
			g_autoLayerDepthWarned = true;
			Warning("Model %s: automatic layers nest deeper than %d; the deeper layers are not played\n",
					StudioHeader_ModelName(header), MAXAUTOLAYERDEPTH);
		}
		return;
	}
	if (g_autoLayerDepth == 0)
		g_autoLayersPlayed = 0;
	// Every way out of the loop must reach the decrement after it. A return from inside would
	// leave the depth raised for all later poses.
	++g_autoLayerDepth;
	for (int i = 0; i < layers; ++i)
	{
		if (g_autoLayersPlayed >= kMaxAutoLayersPerPose)
		{
			if (!g_autoLayerCountWarned)
			{
				g_autoLayerCountWarned = true;
				Warning("Model %s: more than %d automatic layers in one pose; the rest are not played\n",
						StudioHeader_ModelName(header), kMaxAutoLayersPerPose);
			}
			break;
		}
		// Counted before the checks below, so a layer that is skipped still uses up part of the
		// limit.
		++g_autoLayersPlayed;
		const StudioAutoLayer* layer = StudioSeq_AutoLayer(desc, i);
		int layerSequence = StudioHeader_MapSequenceIndex(header, sequence, StudioAutoLayer_Sequence(layer));
		if (layerSequence < 0 || layerSequence >= StudioHeader_SequenceCount(header))
			continue;
		float start = StudioAutoLayer_Start(layer), peak = StudioAutoLayer_Peak(layer);
		float tail = StudioAutoLayer_Tail(layer), end = StudioAutoLayer_End(layer);
		int flags = StudioAutoLayer_Flags(layer);
		float layerCycle = cycle, layerWeight = weight;
		// Equal ends mean no window: the layer follows the parent's cycle and weight throughout.
		if (start != end)
		{
			if (cycle < start || cycle >= end)
				continue;
			// Rises from start to peak, holds at 1 until tail, then falls to end. With 0.2, 0.4,
			// 0.6 and 0.8, a cycle of 0.3 or 0.7 gives 0.5. The comparisons of equal points avoid
			// a division by zero.
			float t = 1.0f;
			if (cycle < peak && start != peak)
				t = (cycle - start) / (peak - start);
			else if (cycle > tail)
				t = tail == end ? 1.0f : (end - cycle) / (end - tail);
			// Eases the ramp in and out: 0.25 becomes about 0.156, while 0, 0.5 and 1 stay as they
			// are.
			if (flags & 0x40)
				t = 3.0f * t * t - 2.0f * t * t * t;
			// On the falling side this flag uses a ratio instead of the plain product: with t and
			// weight both 0.5 it gives 0.25 / 0.75, a third, not a quarter. At full parent weight
			// the layer stays at 1 until the end. Flag 0x200 leaves the parent's weight out.
			if ((flags & 0x80) && cycle > tail)
				layerWeight = (t * weight) / (t * weight + (1.0f - weight));
			else
				layerWeight = (flags & 0x200) ? t : t * weight;
			// The layer runs through its whole cycle inside the window: from 0.2 to 0.8, a parent
			// cycle of 0.5 is the layer's 0.5.
			layerCycle = (cycle - start) / (end - start);
		}
		AccumulateSequencePose(header, ik, pos, q, layerSequence, layerCycle, poseParameters, boneMask, layerWeight,
							   time);
	}
	--g_autoLayerDepth;
}

void AddAutoplaySequences(const StudioHdr* header, CIKState* ik, Vector pos[], Quaternion q[],
						  const float poseParameters[], int boneMask, float time)
{
	// The locks are recorded and solved over the state's model's autoplay locks: with none, both
	// passes are empty loops, and most models have none.
	const bool locks = ik && StudioHeader_IKAutoplayLockCount(ik->Header()) > 0;
	// Recorded ahead of all the autoplay sequences and solved once after the last, so the locks
	// cover their combined effect.
	if (locks)
		ik->RecordAutoplayLocks(pos, q);
	uint16_t scratch[256];
	const uint16_t* list = nullptr;
	int count = StudioHeader_GetAutoplayList(header, &list, scratch, 256);
	for (int i = 0; i < count; ++i)
	{
		int sequence = list[i];
		if (!(StudioSeq_Flags(StudioHeader_GetSequenceDesc(header, sequence)) & kSeqAutoplay))
			continue;
		float cycles = StudioHdr_SequenceCyclesPerSecond(header, sequence, poseParameters) * time;
		// Keeps the fraction of the cycles run since time zero: 2.75 cycles give 0.75.
		float cycle = cycles - std::trunc(cycles);
		// The caller's IK state is not handed on, so these sequences add no rules to it; here it
		// serves the locks alone.
		AccumulateSequencePose(header, nullptr, pos, q, sequence, cycle, poseParameters, boneMask, 1.0f, time);
	}
	if (locks)
		ik->SolveAutoplayLocks(pos, q);
}

// Adds each controller's offset to the pose, so calling it twice on one pose applies the offsets
// twice. Several controllers may read the same slot, and each acts on its own bone.
void ApplyBoneControllers(const StudioHdr* header, Vector pos[], Quaternion q[], const float controllers[],
						  int boneMask)
{
	int boneCount = StudioHeader_BoneCount(header);
	for (int i = 0; i < StudioHeader_BoneControllerCount(header); ++i)
	{
		const StudioBoneController* controller = StudioHeader_BoneController(header, i);
		int bone = StudioController_Bone(controller), slot = StudioController_Input(controller);
		if (bone < 0 || bone >= boneCount || slot < 0 || slot >= STUDIO_MAX_BONE_CTRLS)
			continue;
		if (!Selected(StudioHeader_Bone(header, bone), boneMask))
			continue;
		float v = controllers[slot];
		v = v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
		// Slots hold fractions of the range: 0.25 between -40 and 40 gives -20.
		float value = (1.0f - v) * StudioController_Start(controller) + v * StudioController_End(controller);
		int type = StudioController_Type(controller) & 0x3FFFF;
		// 0x1, 0x2, 0x4 move along x, y, z; 0x8, 0x10, 0x20 turn about them.
		int axis = -1;
		// The type must be exactly one of the six bits. A type of 0x10 gives k = 4, which becomes
		// axis 1 after the 3 is taken off; a combination of bits matches nothing and is skipped.
		for (int k = 0; k < 6; ++k)
			if (type == (1 << k))
				axis = k;
		if (axis < 0)
			continue;
		if (axis < 3)
		{
			pos[bone][axis] += value;
			continue;
		}
		axis -= 3;
		RadianEuler angles(0, 0, 0);
		angles[axis] = value * 0.017453292519943295f;
		Quaternion turn, scaled, product;
		RadianEulerToQuaternion(angles, turn);
		QuaternionScale(turn, 1.0f, scaled);
		QuaternionMultiply(scaled, q[bone], product);
		QuaternionNormalize(product);
		q[bone] = product;
	}
}

// A bone of -1 builds the whole model, another valid index builds that bone and its ancestors, and
// any other index builds the root alone.
void BuildBoneToWorld(const StudioHdr* header, const QAngle& angles, const Vector& origin, const Vector pos[],
					  const Quaternion q[], int bone, Matrix3x4 boneToWorld[], int boneMask)
{
	int boneCount = StudioHeader_BoneCount(header);
	if (boneCount == 0)
		return;
	if (bone < -1 || bone >= boneCount)
		bone = 0;
	Matrix3x4 root;
	AnglesToMatrixWithPosition(angles, origin, root);
	int chain[STUDIO_MAX_BONES];
	int length = 0;
	if (bone == -1)
	{
		for (int i = 0; i < boneCount && i < STUDIO_MAX_BONES; ++i)
			chain[length++] = i;
	}
	else
	{
		// Root first: collect the chain upwards, then build it backwards.
		int up[STUDIO_MAX_BONES];
		int n = 0;
		for (int b = bone; b >= 0 && n < STUDIO_MAX_BONES; b = ParentOf(header, b))
			up[n++] = b;
		while (n > 0)
			chain[length++] = up[--n];
	}
	for (int k = 0; k < length; ++k)
	{
		int i = chain[k];
		// A bone outside the mask keeps the matrix the caller passed in. If a selected child hangs
		// from it, that matrix must already be valid.
		if (!Selected(StudioHeader_Bone(header, i), boneMask))
			continue;
		Matrix3x4 local;
		QuaternionToMatrixWithPosition(q[i], pos[i], local);
		int parent = ParentOf(header, i);
		ConcatTransforms(parent == -1 ? root : boneToWorld[parent], local, boneToWorld[i]);
	}
}

// Builds one bone on demand, with no mask. The computed bits let several calls share ancestors, so
// they must be cleared when the pose or the root transform changes.
void BuildBoneChainToWorld(const StudioHdr* header, const Matrix3x4& rootTransform, const Vector pos[],
						   const Quaternion q[], int bone, Matrix3x4 boneToWorld[], BonesDoneBits& computed)
{
	if (bone < 0 || bone >= StudioHeader_BoneCount(header) || bone >= STUDIO_MAX_BONES || computed.IsSet(bone))
		return;
	int parent = ParentOf(header, bone);
	// The parent's index is lower than the bone's, so the recursion ends. An ancestor already
	// marked returns at once, and its stored matrix is used.
	if (parent != -1)
		BuildBoneChainToWorld(header, rootTransform, pos, q, parent, boneToWorld, computed);
	Matrix3x4 local;
	QuaternionToMatrixWithPosition(q[bone], pos[bone], local);
	ConcatTransforms(parent == -1 ? rootTransform : boneToWorld[parent], local, boneToWorld[bone]);
	computed.Set(bone);
}
