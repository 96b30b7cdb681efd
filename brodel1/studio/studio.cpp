#include "brodel1/studio/studio.h"

using namespace studio;

namespace
{
int Count(const StudioHdr* header, int field)
{
	if (!header)
		return 0;
	int count = ReadInt(header, field);
	return count > 0 ? count : 0;
}

// Record i of a header table, null outside it.
template <class T> const T* Record(const StudioHdr* header, int countField, int indexField, int size, int i)
{
	if (i < 0 || i >= Count(header, countField))
		return nullptr;
	return reinterpret_cast<const T*>(At(header, ReadInt(header, indexField) + i * size));
}

// Record i limited to the table: an index outside it gives record 0.
template <class T> const T* LimitedRecord(const StudioHdr* header, int countField, int indexField, int size, int i)
{
	int count = Count(header, countField);
	if (count == 0)
		return nullptr;
	if (i < 0 || i >= count)
		i = 0;
	return reinterpret_cast<const T*>(At(header, ReadInt(header, indexField) + i * size));
}
} // namespace

const char* StudioHeader_ModelName(const StudioHdr* header)
{
	return header ? reinterpret_cast<const char*>(At(header, kHdrName)) : "";
}

Vector StudioHeader_EyePosition(const StudioHdr* header) { return ReadVector(header, kHdrEyePosition); }
float StudioHeader_Mass(const StudioHdr* header) { return header ? ReadFloat(header, kHdrMass) : 0.0f; }

const char* StudioHeader_SurfaceProp(const StudioHdr* header)
{
	return header ? reinterpret_cast<const char*>(At(header, ReadInt(header, kHdrSurfacePropIndex))) : "";
}

int StudioHeader_BoneCount(const StudioHdr* header) { return Count(header, kHdrBoneCount); }

const StudioBone* StudioHeader_Bone(const StudioHdr* header, int i)
{
	return Record<StudioBone>(header, kHdrBoneCount, kHdrBoneIndex, kBoneSize, i);
}

const unsigned char* StudioHeader_BonesByName(const StudioHdr* header)
{
	return At(header, ReadInt(header, kHdrBoneTableByNameIndex));
}

int StudioHeader_SequenceCount(const StudioHdr* header) { return Count(header, kHdrLocalSeqCount); }

const StudioSeqDesc* StudioHeader_GetSequenceDesc(const StudioHdr* header, int i)
{
	return LimitedRecord<StudioSeqDesc>(header, kHdrLocalSeqCount, kHdrLocalSeqIndex, kSeqSize, i);
}

const StudioSeqDesc* StudioHeader_LocalSequenceDesc(const StudioHdr* header, int i)
{
	return StudioHeader_GetSequenceDesc(header, i);
}

int StudioHeader_AnimCount(const StudioHdr* header) { return Count(header, kHdrLocalAnimCount); }

const StudioAnimDesc* StudioHeader_GetAnimDesc(const StudioHdr* header, int i)
{
	return LimitedRecord<StudioAnimDesc>(header, kHdrLocalAnimCount, kHdrLocalAnimIndex, kAnimSize, i);
}

const StudioAnimDesc* StudioHeader_LocalAnimDesc(const StudioHdr* header, int i)
{
	return StudioHeader_GetAnimDesc(header, i);
}

const StudioAnim* StudioAnimDesc_GetAnimData(const StudioAnimDesc* anim)
{
	// Animation blocks kept outside the model are not loaded by the host's models.
	if (!anim || ReadInt(anim, kAnimBlock) != 0 || ReadInt(anim, kAnimDataIndex) == 0)
		return nullptr;
	return reinterpret_cast<const StudioAnim*>(At(anim, ReadInt(anim, kAnimDataIndex)));
}

int StudioHeader_PoseParameterCount(const StudioHdr* header) { return Count(header, kHdrLocalPoseParamCount); }

const StudioPoseParamDesc* StudioHeader_GetPoseParameterDesc(const StudioHdr* header, int i)
{
	return Record<StudioPoseParamDesc>(header, kHdrLocalPoseParamCount, kHdrLocalPoseParamIndex, kPoseParamSize, i);
}

int StudioHeader_AttachmentCount(const StudioHdr* header) { return Count(header, kHdrLocalAttachmentCount); }

const StudioAttachment* StudioHeader_GetAttachmentDesc(const StudioHdr* header, int i)
{
	return Record<StudioAttachment>(header, kHdrLocalAttachmentCount, kHdrLocalAttachmentIndex, kAttachmentSize, i);
}

int StudioHeader_AttachmentBone(const StudioHdr* header, int i)
{
	const StudioAttachment* attachment = StudioHeader_GetAttachmentDesc(header, i);
	int bone = attachment ? ReadInt(attachment, kAttachmentBone) : 0;
	return bone >= 0 && bone < StudioHeader_BoneCount(header) ? bone : 0;
}

int StudioHeader_IKAutoplayLockCount(const StudioHdr* header) { return Count(header, kHdrLocalIKAutoplayLockCount); }

const StudioIKLock* StudioHeader_GetIKAutoplayLock(const StudioHdr* header, int i)
{
	return Record<StudioIKLock>(header, kHdrLocalIKAutoplayLockCount, kHdrLocalIKAutoplayLockIndex, kIKLockSize, i);
}

int StudioHeader_BoneControllerCount(const StudioHdr* header) { return Count(header, kHdrBoneControllerCount); }

const StudioBoneController* StudioHeader_BoneController(const StudioHdr* header, int i)
{
	return Record<StudioBoneController>(header, kHdrBoneControllerCount, kHdrBoneControllerIndex, kControllerSize,
										   i);
}

int StudioHeader_HitboxSetCount(const StudioHdr* header) { return Count(header, kHdrHitboxSetCount); }

const StudioHitboxSet* StudioHeader_HitboxSet(const StudioHdr* header, int i)
{
	return Record<StudioHitboxSet>(header, kHdrHitboxSetCount, kHdrHitboxSetIndex, kHitboxSetSize, i);
}

int StudioHeader_BodyPartCount(const StudioHdr* header) { return Count(header, kHdrBodyPartCount); }

const StudioBodyParts* StudioHeader_BodyPart(const StudioHdr* header, int i)
{
	return Record<StudioBodyParts>(header, kHdrBodyPartCount, kHdrBodyPartIndex, kBodyPartSize, i);
}

int StudioHeader_FlexControllerCount(const StudioHdr* header) { return Count(header, kHdrFlexControllerCount); }

const StudioFlexController* StudioHeader_FlexController(const StudioHdr* header, int i)
{
	return Record<StudioFlexController>(header, kHdrFlexControllerCount, kHdrFlexControllerIndex,
										   kFlexControllerSize, i);
}

int StudioHeader_FlexDescCount(const StudioHdr* header) { return Count(header, kHdrFlexDescCount); }

const StudioFlexDesc* StudioHeader_FlexDesc(const StudioHdr* header, int i)
{
	return Record<StudioFlexDesc>(header, kHdrFlexDescCount, kHdrFlexDescIndex, kFlexDescSize, i);
}

int StudioHeader_IKChainCount(const StudioHdr* header) { return Count(header, kHdrIKChainCount); }

const StudioIKChain* StudioHeader_IKChain(const StudioHdr* header, int i)
{
	return Record<StudioIKChain>(header, kHdrIKChainCount, kHdrIKChainIndex, kIKChainSize, i);
}

int StudioHeader_MapAnimIndex(const StudioHdr*, int, int anim) { return anim; }
int StudioHeader_MapSequenceIndex(const StudioHdr*, int, int local) { return local; }
int StudioHeader_SequenceBoneToRoot(const StudioHdr*, int, int bone) { return bone; }

int StudioHeader_SequencePoseParameter(const StudioHdr* header, int sequence, int axis)
{
	if (axis < 0 || axis > 1 || StudioHeader_SequenceCount(header) == 0)
		return -1;
	int index = ReadInt(StudioHeader_GetSequenceDesc(header, sequence), kSeqParamIndex + 4 * axis);
	return index >= 0 && index < StudioHeader_PoseParameterCount(header) ? index : -1;
}

int StudioHeader_NodeCount(const StudioHdr* header) { return Count(header, kHdrLocalNodeCount); }

namespace
{
int SequenceNode(const StudioHdr* header, int sequence, int field)
{
	if (StudioHeader_SequenceCount(header) == 0)
		return 0;
	int node = ReadInt(StudioHeader_GetSequenceDesc(header, sequence), field);
	return node >= 1 && node <= StudioHeader_NodeCount(header) ? node : 0;
}
} // namespace

int StudioHeader_SequenceEntryNode(const StudioHdr* header, int sequence)
{
	return SequenceNode(header, sequence, kSeqEntryNode);
}

int StudioHeader_SequenceExitNode(const StudioHdr* header, int sequence)
{
	return SequenceNode(header, sequence, kSeqExitNode);
}

const char* StudioHeader_NodeName(const StudioHdr* header, int node)
{
	if (node < 1 || node > StudioHeader_NodeCount(header))
		return "Invalid node";
	return reinterpret_cast<const char*>(
		At(header, ReadInt(header, ReadInt(header, kHdrLocalNodeNameIndex) + 4 * (node - 1))));
}

int StudioHeader_NodeTransition(const StudioHdr* header, int from, int to)
{
	int count = StudioHeader_NodeCount(header);
	if (from < 1 || from > count || to < 1 || to > count)
		return 0;
	return *At(header, ReadInt(header, kHdrLocalTransitionIndex) + (from - 1) * count + (to - 1));
}

int StudioHeader_ActivityVersion(const StudioHdr* header)
{
	return header ? ReadInt(header, kHdrActivityListVersion) : 0;
}

void StudioHeader_SetActivityVersion(const StudioHdr* header, int version)
{
	if (header)
		WriteInt(header, kHdrActivityListVersion, version);
}

int StudioHeader_EventVersion(const StudioHdr* header) { return header ? ReadInt(header, kHdrEventsIndexed) : 0; }

void StudioHeader_SetEventVersion(const StudioHdr* header, int version)
{
	if (header)
		WriteInt(header, kHdrEventsIndexed, version);
}

int StudioHeader_CountAutoplaySequences(const StudioHdr* header)
{
	int count = 0;
	for (int i = 0; i < StudioHeader_SequenceCount(header); ++i)
		if (StudioSeq_Flags(StudioHeader_GetSequenceDesc(header, i)) & kSeqAutoplay)
			++count;
	return count;
}

int StudioHeader_CopyAutoplaySequences(const StudioHdr* header, uint16_t* out, int max)
{
	int written = 0;
	for (int i = 0; i < StudioHeader_SequenceCount(header) && written < max; ++i)
		if (StudioSeq_Flags(StudioHeader_GetSequenceDesc(header, i)) & kSeqAutoplay)
			out[written++] = static_cast<uint16_t>(i);
	return written;
}

int StudioSeq_EventCount(const StudioSeqDesc* sequence)
{
	if (!sequence)
		return 0;
	int count = ReadInt(sequence, kSeqEventCount);
	return count > 0 ? count : 0;
}

const StudioEvent* StudioSeq_Event(const StudioSeqDesc* sequence, int i)
{
	if (i < 0 || i >= StudioSeq_EventCount(sequence))
		return nullptr;
	return Entry<StudioEvent>(sequence, kSeqEventIndex, kEventSize, i);
}

int StudioSeq_AnimIndexAt(const StudioSeqDesc* sequence, int i, int j)
{
	int g0 = StudioSeq_GroupSize(sequence, 0), g1 = StudioSeq_GroupSize(sequence, 1);
	i = i < 0 ? 0 : (i >= g0 ? g0 - 1 : i);
	j = j < 0 ? 0 : (j >= g1 ? g1 - 1 : j);
	if (i < 0 || j < 0)
		return 0;
	return ReadShort(sequence, ReadInt(sequence, kSeqBlendIndex) + 2 * (i + j * g0));
}
