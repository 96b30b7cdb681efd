#include "brodel1/studio/studio.h"

using namespace studio;

namespace
{
int Count(const studiohdr_t* header, int field)
{
	if (!header)
		return 0;
	int count = ReadInt(header, field);
	return count > 0 ? count : 0;
}

// Record i of a header table, null outside it.
template <class T> const T* Record(const studiohdr_t* header, int countField, int indexField, int size, int i)
{
	if (i < 0 || i >= Count(header, countField))
		return nullptr;
	return reinterpret_cast<const T*>(At(header, ReadInt(header, indexField) + i * size));
}

// Record i limited to the table: an index outside it gives record 0.
template <class T> const T* LimitedRecord(const studiohdr_t* header, int countField, int indexField, int size, int i)
{
	int count = Count(header, countField);
	if (count == 0)
		return nullptr;
	if (i < 0 || i >= count)
		i = 0;
	return reinterpret_cast<const T*>(At(header, ReadInt(header, indexField) + i * size));
}
} // namespace

const char* StudioHeader_ModelName(const studiohdr_t* header)
{
	return header ? reinterpret_cast<const char*>(At(header, kHdrName)) : "";
}

Vector StudioHeader_EyePosition(const studiohdr_t* header) { return ReadVector(header, kHdrEyePosition); }
float StudioHeader_Mass(const studiohdr_t* header) { return header ? ReadFloat(header, kHdrMass) : 0.0f; }

const char* StudioHeader_SurfaceProp(const studiohdr_t* header)
{
	return header ? reinterpret_cast<const char*>(At(header, ReadInt(header, kHdrSurfacePropIndex))) : "";
}

int StudioHeader_BoneCount(const studiohdr_t* header) { return Count(header, kHdrBoneCount); }

const mstudiobone_t* StudioHeader_Bone(const studiohdr_t* header, int i)
{
	return Record<mstudiobone_t>(header, kHdrBoneCount, kHdrBoneIndex, kBoneSize, i);
}

const unsigned char* StudioHeader_BonesByName(const studiohdr_t* header)
{
	return At(header, ReadInt(header, kHdrBoneTableByNameIndex));
}

int StudioHeader_SequenceCount(const studiohdr_t* header) { return Count(header, kHdrLocalSeqCount); }

const mstudioseqdesc_t* StudioHeader_GetSequenceDesc(const studiohdr_t* header, int i)
{
	return LimitedRecord<mstudioseqdesc_t>(header, kHdrLocalSeqCount, kHdrLocalSeqIndex, kSeqSize, i);
}

const mstudioseqdesc_t* StudioHeader_LocalSequenceDesc(const studiohdr_t* header, int i)
{
	return StudioHeader_GetSequenceDesc(header, i);
}

int StudioHeader_AnimCount(const studiohdr_t* header) { return Count(header, kHdrLocalAnimCount); }

const mstudioanimdesc_t* StudioHeader_GetAnimDesc(const studiohdr_t* header, int i)
{
	return LimitedRecord<mstudioanimdesc_t>(header, kHdrLocalAnimCount, kHdrLocalAnimIndex, kAnimSize, i);
}

const mstudioanimdesc_t* StudioHeader_LocalAnimDesc(const studiohdr_t* header, int i)
{
	return StudioHeader_GetAnimDesc(header, i);
}

const mstudioanim_t* StudioAnimDesc_GetAnimData(const mstudioanimdesc_t* anim)
{
	// Animation blocks kept outside the model are not loaded by the host's models.
	if (!anim || ReadInt(anim, kAnimBlock) != 0 || ReadInt(anim, kAnimDataIndex) == 0)
		return nullptr;
	return reinterpret_cast<const mstudioanim_t*>(At(anim, ReadInt(anim, kAnimDataIndex)));
}

int StudioHeader_PoseParameterCount(const studiohdr_t* header) { return Count(header, kHdrLocalPoseParamCount); }

const mstudioposeparamdesc_t* StudioHeader_GetPoseParameterDesc(const studiohdr_t* header, int i)
{
	return Record<mstudioposeparamdesc_t>(header, kHdrLocalPoseParamCount, kHdrLocalPoseParamIndex, kPoseParamSize, i);
}

int StudioHeader_AttachmentCount(const studiohdr_t* header) { return Count(header, kHdrLocalAttachmentCount); }

const mstudioattachment_t* StudioHeader_GetAttachmentDesc(const studiohdr_t* header, int i)
{
	return Record<mstudioattachment_t>(header, kHdrLocalAttachmentCount, kHdrLocalAttachmentIndex, kAttachmentSize, i);
}

int StudioHeader_AttachmentBone(const studiohdr_t* header, int i)
{
	const mstudioattachment_t* attachment = StudioHeader_GetAttachmentDesc(header, i);
	int bone = attachment ? ReadInt(attachment, kAttachmentBone) : 0;
	return bone >= 0 && bone < StudioHeader_BoneCount(header) ? bone : 0;
}

int StudioHeader_IKAutoplayLockCount(const studiohdr_t* header) { return Count(header, kHdrLocalIKAutoplayLockCount); }

const mstudioiklock_t* StudioHeader_GetIKAutoplayLock(const studiohdr_t* header, int i)
{
	return Record<mstudioiklock_t>(header, kHdrLocalIKAutoplayLockCount, kHdrLocalIKAutoplayLockIndex, kIKLockSize, i);
}

int StudioHeader_BoneControllerCount(const studiohdr_t* header) { return Count(header, kHdrBoneControllerCount); }

const mstudiobonecontroller_t* StudioHeader_BoneController(const studiohdr_t* header, int i)
{
	return Record<mstudiobonecontroller_t>(header, kHdrBoneControllerCount, kHdrBoneControllerIndex, kControllerSize,
										   i);
}

int StudioHeader_HitboxSetCount(const studiohdr_t* header) { return Count(header, kHdrHitboxSetCount); }

const mstudiohitboxset_t* StudioHeader_HitboxSet(const studiohdr_t* header, int i)
{
	return Record<mstudiohitboxset_t>(header, kHdrHitboxSetCount, kHdrHitboxSetIndex, kHitboxSetSize, i);
}

int StudioHeader_BodyPartCount(const studiohdr_t* header) { return Count(header, kHdrBodyPartCount); }

const mstudiobodyparts_t* StudioHeader_BodyPart(const studiohdr_t* header, int i)
{
	return Record<mstudiobodyparts_t>(header, kHdrBodyPartCount, kHdrBodyPartIndex, kBodyPartSize, i);
}

int StudioHeader_FlexControllerCount(const studiohdr_t* header) { return Count(header, kHdrFlexControllerCount); }

const mstudioflexcontroller_t* StudioHeader_FlexController(const studiohdr_t* header, int i)
{
	return Record<mstudioflexcontroller_t>(header, kHdrFlexControllerCount, kHdrFlexControllerIndex,
										   kFlexControllerSize, i);
}

int StudioHeader_FlexDescCount(const studiohdr_t* header) { return Count(header, kHdrFlexDescCount); }

const mstudioflexdesc_t* StudioHeader_FlexDesc(const studiohdr_t* header, int i)
{
	return Record<mstudioflexdesc_t>(header, kHdrFlexDescCount, kHdrFlexDescIndex, kFlexDescSize, i);
}

int StudioHeader_IKChainCount(const studiohdr_t* header) { return Count(header, kHdrIKChainCount); }

const mstudioikchain_t* StudioHeader_IKChain(const studiohdr_t* header, int i)
{
	return Record<mstudioikchain_t>(header, kHdrIKChainCount, kHdrIKChainIndex, kIKChainSize, i);
}

int StudioHeader_MapAnimIndex(const studiohdr_t*, int, int anim) { return anim; }
int StudioHeader_MapSequenceIndex(const studiohdr_t*, int, int local) { return local; }
int StudioHeader_SequenceBoneToRoot(const studiohdr_t*, int, int bone) { return bone; }

int StudioHeader_SequencePoseParameter(const studiohdr_t* header, int sequence, int axis)
{
	if (axis < 0 || axis > 1 || StudioHeader_SequenceCount(header) == 0)
		return -1;
	int index = ReadInt(StudioHeader_GetSequenceDesc(header, sequence), kSeqParamIndex + 4 * axis);
	return index >= 0 && index < StudioHeader_PoseParameterCount(header) ? index : -1;
}

int StudioHeader_NodeCount(const studiohdr_t* header) { return Count(header, kHdrLocalNodeCount); }

namespace
{
int SequenceNode(const studiohdr_t* header, int sequence, int field)
{
	if (StudioHeader_SequenceCount(header) == 0)
		return 0;
	int node = ReadInt(StudioHeader_GetSequenceDesc(header, sequence), field);
	return node >= 1 && node <= StudioHeader_NodeCount(header) ? node : 0;
}
} // namespace

int StudioHeader_SequenceEntryNode(const studiohdr_t* header, int sequence)
{
	return SequenceNode(header, sequence, kSeqEntryNode);
}

int StudioHeader_SequenceExitNode(const studiohdr_t* header, int sequence)
{
	return SequenceNode(header, sequence, kSeqExitNode);
}

const char* StudioHeader_NodeName(const studiohdr_t* header, int node)
{
	if (node < 1 || node > StudioHeader_NodeCount(header))
		return "Invalid node";
	return reinterpret_cast<const char*>(
		At(header, ReadInt(header, ReadInt(header, kHdrLocalNodeNameIndex) + 4 * (node - 1))));
}

int StudioHeader_NodeTransition(const studiohdr_t* header, int from, int to)
{
	int count = StudioHeader_NodeCount(header);
	if (from < 1 || from > count || to < 1 || to > count)
		return 0;
	return *At(header, ReadInt(header, kHdrLocalTransitionIndex) + (from - 1) * count + (to - 1));
}

int StudioHeader_ActivityVersion(const studiohdr_t* header)
{
	return header ? ReadInt(header, kHdrActivityListVersion) : 0;
}

void StudioHeader_SetActivityVersion(const studiohdr_t* header, int version)
{
	if (header)
		WriteInt(header, kHdrActivityListVersion, version);
}

int StudioHeader_EventVersion(const studiohdr_t* header) { return header ? ReadInt(header, kHdrEventsIndexed) : 0; }

void StudioHeader_SetEventVersion(const studiohdr_t* header, int version)
{
	if (header)
		WriteInt(header, kHdrEventsIndexed, version);
}

int StudioHeader_CountAutoplaySequences(const studiohdr_t* header)
{
	int count = 0;
	for (int i = 0; i < StudioHeader_SequenceCount(header); ++i)
		if (StudioSeq_Flags(StudioHeader_GetSequenceDesc(header, i)) & kSeqAutoplay)
			++count;
	return count;
}

int StudioHeader_CopyAutoplaySequences(const studiohdr_t* header, uint16_t* out, int max)
{
	int written = 0;
	for (int i = 0; i < StudioHeader_SequenceCount(header) && written < max; ++i)
		if (StudioSeq_Flags(StudioHeader_GetSequenceDesc(header, i)) & kSeqAutoplay)
			out[written++] = static_cast<uint16_t>(i);
	return written;
}

int StudioSeq_EventCount(const mstudioseqdesc_t* sequence)
{
	if (!sequence)
		return 0;
	int count = ReadInt(sequence, kSeqEventCount);
	return count > 0 ? count : 0;
}

const mstudioevent_t* StudioSeq_Event(const mstudioseqdesc_t* sequence, int i)
{
	if (i < 0 || i >= StudioSeq_EventCount(sequence))
		return nullptr;
	return Entry<mstudioevent_t>(sequence, kSeqEventIndex, kEventSize, i);
}

int StudioSeq_AnimIndexAt(const mstudioseqdesc_t* sequence, int i, int j)
{
	int g0 = StudioSeq_GroupSize(sequence, 0), g1 = StudioSeq_GroupSize(sequence, 1);
	i = i < 0 ? 0 : (i >= g0 ? g0 - 1 : i);
	j = j < 0 ? 0 : (j >= g1 ? g1 - 1 : j);
	if (i < 0 || j < 0)
		return 0;
	return ReadShort(sequence, ReadInt(sequence, kSeqBlendIndex) + 2 * (i + j * g0));
}
