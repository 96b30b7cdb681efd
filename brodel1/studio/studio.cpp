/*
 * Answers questions about a studio model, from its own tables or, when it includes other models,
 * from the combined model the information service hands out. A combined number is first limited or
 * checked against its list, then resolved to a group and a local index, and the record is read
 * from that group's header. Numbers stored inside a group's records are local to that group, so
 * they pass through its master lists before they are returned. Functions with Local in their name
 * stay with the header they are given, which lets the merge in AddModel use them while the
 * combined lists are still being filled. A few setters write straight into the model data behind
 * the const header.
 */
#include "brodel1/studio/studio.h"

#include <algorithm>
#include <set>

#include "brodel1/studio/combinedmodel.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/modelinfo.h"

using namespace studio;

namespace
{
// The combined model of a header that includes models; null answers from own tables.
combinedmodel_t* Combined(const StudioHdr* header)
{
	// A header without includes never reaches the service, so its own tables and numbering apply
	// unchanged.
	IModelInfo* info = StudioHeader_ModelInfo();
	if (!info || TableCount(header, kHdrIncludeModelCount) == 0)
		return nullptr;
	return info->GetCombinedModel(header);
}

// The combined model whenever the host has one, whatever the header says it includes.
combinedmodel_t* AnyCombined(const StudioHdr* header)
{
	// The bone and attachment-bone functions use this one, so their mapping follows whatever the
	// service holds, even for a header that lists no includes.
	IModelInfo* info = StudioHeader_ModelInfo();
	return info && header ? info->GetCombinedModel(header) : nullptr;
}

// The header is looked up by handle on each call and not kept. Null covers a missing service, a
// group outside the model, and a handle the service has no header for.
const StudioHdr* GroupHeader(const combinedmodel_t& model, int group)
{
	IModelInfo* info = StudioHeader_ModelInfo();
	if (!info || group < 0 || group >= model.groups.Count())
		return nullptr;
	return info->GetStudioHeaderByHandle(model.groups[group].cacheHandle);
}

// A combined number limited to its list (record 0 outside it); -1 for an empty list.
template <class T> int Limit(const CUtlVector<T>& list, int i)
{
	if (list.Count() == 0)
		return -1;
	// For a list of 12, number 5 stays 5, while 12 and -3 become 0. Callers have to test for -1
	// before they index.
	return i < 0 || i >= list.Count() ? 0 : i;
}

// A group's master list at a local number the model gave; fallback (with a
// warning naming the model) when the model's number is outside the list.
int Master(const combinedmodel_t& model, int group, CUtlVector<int> combinedgroup_t::*list, int local, int fallback)
{
	// Quiet on purpose of the -1 that GroupOfSequence gives for an empty sequence list: that says
	// nothing about the model's data, so there is no warning.
	if (group < 0 || group >= model.groups.Count())
		return fallback;
	const CUtlVector<int>& master = model.groups[group].*list;
	if (local < 0 || local >= master.Count())
	{
		// Once per model: the accessors run every frame.
		static std::set<const StudioHdr*> s_warned;
		const StudioHdr* header = GroupHeader(model, group);
		// insert reports whether the header was new to the set, so the first bad number of a model
		// is printed and later ones are not, whichever list they concern.
		if (s_warned.insert(header).second)
			Warning("%s: local number %d is outside its table\n", StudioHeader_ModelName(header), local);
		return fallback;
	}
	// The stored value can itself be -1, for example a bone the root lacks, so bone callers must
	// expect -1 whatever fallback they pass.
	return master[local];
}

// A sequence outside the list counts as sequence 0, so the answer is then the group of the first
// sequence.
int GroupOfSequence(const combinedmodel_t& model, int sequence)
{
	int s = Limit(model.sequences, sequence);
	return s < 0 ? -1 : model.sequences[s].group;
}

// The local record named by a combined entry.
template <class T>
const T* EntryRecord(const combinedmodel_t& model, const CUtlVector<combinedentry_t>& list, int i, int countField,
					 int indexField, int size)
{
	int e = Limit(list, i);
	if (e < 0)
		return nullptr;
	// The entry's index is local to its group, so it is applied to that group's header and not to
	// the header the caller started from.
	return LimitedTableRecord<T>(GroupHeader(model, list[e].group), countField, indexField, size, list[e].index);
}
} // namespace

// The name lies inside the header itself, so the result points into the model data and lives as
// long as it does. Null gives an empty string, which lets warnings print it unchecked.
const char* StudioHeader_ModelName(const StudioHdr* header)
{
	return header ? reinterpret_cast<const char*>(At(header, kHdrName)) : "";
}

Vector StudioHeader_EyePosition(const StudioHdr* header) { return ReadVector(header, kHdrEyePosition); }
float StudioHeader_Mass(const StudioHdr* header) { return header ? ReadFloat(header, kHdrMass) : 0.0f; }
int StudioHeader_SkinCount(const StudioHdr* header) { return header ? ReadInt(header, kHdrSkinCount) : 0; }

// Unlike the name, this string is reached through an offset stored in the header and counted from
// the header's start.
const char* StudioHeader_SurfaceProp(const StudioHdr* header)
{
	return header ? reinterpret_cast<const char*>(At(header, ReadInt(header, kHdrSurfacePropIndex))) : "";
}

const unsigned char* StudioHeader_BonesByName(const StudioHdr* header)
{
	return At(header, ReadInt(header, kHdrBoneTableByNameIndex));
}

int studio::IncludingSequenceCount(const StudioHdr* header)
{
	combinedmodel_t* combined = Combined(header);
	return combined ? combined->sequences.Count() : TableCount(header, kHdrLocalSeqCount);
}

// With a combined model, a number outside the list yields sequence 0, and only an empty list
// yields null. Pose parameters and attachments differ: they give null for a number outside the
// list.
const StudioSeqDesc* studio::IncludingSequenceDesc(const StudioHdr* header, int i)
{
	combinedmodel_t* combined = Combined(header);
	if (!combined)
		return StudioHeader_LocalSequenceDesc(header, i);
	int s = Limit(combined->sequences, i);
	if (s < 0)
		return nullptr;
	return StudioHeader_LocalSequenceDesc(GroupHeader(*combined, combined->sequences[s].group),
										  combined->sequences[s].index);
}

int studio::IncludingAnimCount(const StudioHdr* header)
{
	combinedmodel_t* combined = Combined(header);
	return combined ? combined->animations.Count() : TableCount(header, kHdrLocalAnimCount);
}

const StudioAnimDesc* studio::IncludingAnimDesc(const StudioHdr* header, int i)
{
	combinedmodel_t* combined = Combined(header);
	if (!combined)
		return StudioHeader_LocalAnimDesc(header, i);
	return EntryRecord<StudioAnimDesc>(*combined, combined->animations, i, kHdrLocalAnimCount, kHdrLocalAnimIndex,
									   kAnimSize);
}

const StudioAnim* StudioAnimDesc_GetAnimData(const StudioAnimDesc* anim)
{
	// A data index of 0 means the animation has no data, so it can never serve as a real offset.
	if (!anim || ReadInt(anim, kAnimDataIndex) == 0)
		return nullptr;
	int block = ReadInt(anim, kAnimBlock);
	// Block 0 means the data lies with the model, and the index then counts bytes from the
	// animation record itself.
	if (block == 0)
		return reinterpret_cast<const StudioAnim*>(At(anim, ReadInt(anim, kAnimDataIndex)));
	// Data kept in a separate animation block: the engine loads it for the model.
	const StudioHdr* header = reinterpret_cast<const StudioHdr*>(At(anim, ReadInt(anim, kAnimBasePtr)));
	// The header was found through an offset stored in the record, so the caller need not know
	// which model the animation belongs to.
	IModelInfo* info = StudioHeader_ModelInfo();
	const unsigned char* data = info ? info->GetAnimBlock(header, block) : nullptr;
	if (!data)
		Error("Error loading .ani file info block for '%s'\n", StudioHeader_ModelName(header));
	// Here the same field counts from the start of the loaded block: index 64 is 64 bytes into the
	// block, where for block 0 it would be 64 bytes past the record.
	return reinterpret_cast<const StudioAnim*>(data + ReadInt(anim, kAnimDataIndex));
}

int studio::IncludingPoseParameterCount(const StudioHdr* header)
{
	combinedmodel_t* combined = Combined(header);
	return combined ? combined->poseParameters.Count() : TableCount(header, kHdrLocalPoseParamCount);
}

const StudioPoseParamDesc* studio::IncludingPoseParameterDesc(const StudioHdr* header, int i)
{
	combinedmodel_t* combined = Combined(header);
	if (!combined)
		return StudioHeader_LocalPoseParameterDesc(header, i);
	// Checked here because EntryRecord would turn a number outside the list into entry 0 and
	// return the wrong parameter.
	if (i < 0 || i >= combined->poseParameters.Count())
		return nullptr;
	return EntryRecord<StudioPoseParamDesc>(*combined, combined->poseParameters, i, kHdrLocalPoseParamCount,
											kHdrLocalPoseParamIndex, kPoseParamSize);
}

int studio::IncludingAttachmentCount(const StudioHdr* header)
{
	combinedmodel_t* combined = Combined(header);
	return combined ? combined->attachments.Count() : TableCount(header, kHdrLocalAttachmentCount);
}

const StudioAttachment* studio::IncludingAttachmentDesc(const StudioHdr* header, int i)
{
	combinedmodel_t* combined = Combined(header);
	if (!combined)
		return StudioHeader_LocalAttachmentDesc(header, i);
	// Without this check EntryRecord would answer with attachment 0 for a number outside the list.
	if (i < 0 || i >= combined->attachments.Count())
		return nullptr;
	return EntryRecord<StudioAttachment>(*combined, combined->attachments, i, kHdrLocalAttachmentCount,
										 kHdrLocalAttachmentIndex, kAttachmentSize);
}

// Returns a bone of the root model. Attachments store a bone of their own model, so with a
// combined model the number goes through masterBone: an attachment of group 2 on its bone 4 gives
// 9 when masterBone[4] is 9. Missing records, numbers out of range and unmapped bones all give 0,
// so the result can index the root's bones as long as it has one.
int StudioHeader_AttachmentBone(const StudioHdr* header, int i)
{
	combinedmodel_t* combined = AnyCombined(header);
	if (!combined)
	{
		const StudioAttachment* attachment = StudioHeader_LocalAttachmentDesc(header, i);
		int bone = attachment ? ReadInt(attachment, kAttachmentBone) : 0;
		// The stored number comes straight from the model here, so it is checked against the bone
		// count before use.
		return bone >= 0 && bone < StudioHeader_BoneCount(header) ? bone : 0;
	}
	if (i < 0 || i >= combined->attachments.Count())
		return 0;
	const combinedentry_t& entry = combined->attachments[i];
	const StudioAttachment* attachment = StudioHeader_LocalAttachmentDesc(GroupHeader(*combined, entry.group),
																		  entry.index);
	// A missing record passes -1, which lies outside the list and so takes the fallback.
	int bone = Master(*combined, entry.group, &combinedgroup_t::masterBone,
					  attachment ? ReadInt(attachment, kAttachmentBone) : -1, -1);
	return bone < 0 ? 0 : bone;
}

// The reverse of StudioHeader_AttachmentBone: the bone given is a root number, and boneMap turns
// it into the number used by the attachment's own model before it is stored. The write changes the
// model's record itself, not the combined entry.
void StudioHeader_SetAttachmentBone(const StudioHdr* header, int i, int bone)
{
	combinedmodel_t* combined = AnyCombined(header);
	if (!combined)
	{
		if (const StudioAttachment* attachment = StudioHeader_LocalAttachmentDesc(header, i))
			WriteInt(attachment, kAttachmentBone, bone);
		return;
	}
	if (i < 0 || i >= combined->attachments.Count())
		return;
	const combinedentry_t& entry = combined->attachments[i];
	// A root bone that this group lacks is stored as -1, which StudioHeader_AttachmentBone then
	// reads back as bone 0.
	if (const StudioAttachment* attachment =
			StudioHeader_LocalAttachmentDesc(GroupHeader(*combined, entry.group), entry.index))
		WriteInt(attachment, kAttachmentBone, Master(*combined, entry.group, &combinedgroup_t::boneMap, bone, -1));
}

int studio::IncludingIKAutoplayLockCount(const StudioHdr* header)
{
	combinedmodel_t* combined = Combined(header);
	return combined ? combined->ikAutoplayLocks.Count() : TableCount(header, kHdrLocalIKAutoplayLockCount);
}

const StudioIKLock* StudioHeader_GetIKAutoplayLock(const StudioHdr* header, int i)
{
	combinedmodel_t* combined = Combined(header);
	if (!combined)
		return StudioHeader_LocalIKAutoplayLock(header, i);
	// Keeps a number outside the list from being answered with lock 0.
	if (i < 0 || i >= combined->ikAutoplayLocks.Count())
		return nullptr;
	return EntryRecord<StudioIKLock>(*combined, combined->ikAutoplayLocks, i, kHdrLocalIKAutoplayLockCount,
									 kHdrLocalIKAutoplayLockIndex, kIKLockSize);
}

// Reads the header's own table and nothing else. AddModel depends on that while it compares the
// locks of a group with those already merged.
const StudioIKLock* StudioHeader_LocalIKAutoplayLock(const StudioHdr* header, int i)
{
	return TableRecord<StudioIKLock>(header, kHdrLocalIKAutoplayLockCount, kHdrLocalIKAutoplayLockIndex, kIKLockSize, i);
}

const StudioIncludeModel* StudioHeader_IncludedModelDesc(const StudioHdr* header, int i)
{
	return TableRecord<StudioIncludeModel>(header, kHdrIncludeModelCount, kHdrIncludeModelIndex, kIncludeModelSize, i);
}

// Hitbox sets, body parts, flex controllers, flex descs and IK chains have no list in the combined
// model, so the functions from here to StudioHeader_IKChain answer from the given header alone,
// with or without includes.
int StudioHeader_HitboxSetCount(const StudioHdr* header) { return TableCount(header, kHdrHitboxSetCount); }

const StudioHitboxSet* StudioHeader_HitboxSet(const StudioHdr* header, int i)
{
	return TableRecord<StudioHitboxSet>(header, kHdrHitboxSetCount, kHdrHitboxSetIndex, kHitboxSetSize, i);
}

int StudioHeader_BodyPartCount(const StudioHdr* header) { return TableCount(header, kHdrBodyPartCount); }

const StudioBodyParts* StudioHeader_BodyPart(const StudioHdr* header, int i)
{
	return TableRecord<StudioBodyParts>(header, kHdrBodyPartCount, kHdrBodyPartIndex, kBodyPartSize, i);
}

int StudioHeader_FlexControllerCount(const StudioHdr* header) { return TableCount(header, kHdrFlexControllerCount); }

const StudioFlexController* StudioHeader_FlexController(const StudioHdr* header, int i)
{
	return TableRecord<StudioFlexController>(header, kHdrFlexControllerCount, kHdrFlexControllerIndex,
										   kFlexControllerSize, i);
}

int StudioHeader_FlexDescCount(const StudioHdr* header) { return TableCount(header, kHdrFlexDescCount); }

const StudioFlexDesc* StudioHeader_FlexDesc(const StudioHdr* header, int i)
{
	return TableRecord<StudioFlexDesc>(header, kHdrFlexDescCount, kHdrFlexDescIndex, kFlexDescSize, i);
}

const StudioIKChain* StudioHeader_IKChain(const StudioHdr* header, int i)
{
	return TableRecord<StudioIKChain>(header, kHdrIKChainCount, kHdrIKChainIndex, kIKChainSize, i);
}

// Turns an animation number as written in a sequence, local to the model that brought the
// sequence, into a combined number. Example: a sequence of group 1 names animation 3, and
// masterAnim[3] of that group is 17, so the result is 17. Numbers outside the list fall back to
// animation 0.
int StudioHeader_MapAnimIndex(const StudioHdr* header, int sequence, int anim)
{
	combinedmodel_t* combined = Combined(header);
	if (!combined)
		return anim;
	return Master(*combined, GroupOfSequence(*combined, sequence), &combinedgroup_t::masterAnim, anim, 0);
}

// Works like StudioHeader_MapAnimIndex, for sequence numbers that one sequence's model stores
// about another of its own sequences.
int StudioHeader_MapSequenceIndex(const StudioHdr* header, int sequence, int local)
{
	combinedmodel_t* combined = Combined(header);
	if (!combined)
		return local;
	return Master(*combined, GroupOfSequence(*combined, sequence), &combinedgroup_t::masterSequence, local, 0);
}

// The fallback is -1 and not 0, because bone 0 is a real bone and would be mistaken for a valid
// mapping. Without a combined model the bone already is a root bone and comes back unchanged.
int StudioHeader_SequenceBoneToRoot(const StudioHdr* header, int sequence, int bone)
{
	combinedmodel_t* combined = AnyCombined(header);
	if (!combined)
		return bone;
	return Master(*combined, GroupOfSequence(*combined, sequence), &combinedgroup_t::masterBone, bone, -1);
}

int StudioHeader_AnimationBoneToRoot(const StudioHdr* header, int anim, int bone)
{
	combinedmodel_t* combined = AnyCombined(header);
	if (!combined)
		return bone;
	// An animation number outside the list counts as animation 0, so its group's bones are used.
	int a = Limit(combined->animations, anim);
	if (a < 0)
		return -1;
	return Master(*combined, combined->animations[a].group, &combinedgroup_t::masterBone, bone, -1);
}

namespace
{
// Fills out with pointers into the group's own lists, not copies, so they hold only as long as the
// combined model and those lists stay unchanged. When it returns false, out has not been touched.
bool GroupBones(const combinedmodel_t& model, int group, StudioGroupBones& out)
{
	const StudioHdr* groupHeader = GroupHeader(model, group);
	if (!groupHeader)
		return false;
	const combinedgroup_t& g = model.groups[group];
	out.header = groupHeader;
	// An empty list has no element 0 whose address could be taken, so it is passed on as null with
	// a count of 0.
	out.rootToGroup = g.boneMap.Count() ? &g.boneMap[0] : nullptr;
	out.rootCount = g.boneMap.Count();
	out.groupToRoot = g.masterBone.Count() ? &g.masterBone[0] : nullptr;
	out.groupCount = g.masterBone.Count();
	return true;
}
} // namespace

// False covers both a header without a combined model, where no mapping applies, and a group whose
// header is not available.
bool StudioHeader_SequenceGroupBones(const StudioHdr* header, int sequence, StudioGroupBones& out)
{
	combinedmodel_t* combined = Combined(header);
	return combined && GroupBones(*combined, GroupOfSequence(*combined, sequence), out);
}

bool StudioHeader_AnimationGroupBones(const StudioHdr* header, int anim, StudioGroupBones& out)
{
	combinedmodel_t* combined = Combined(header);
	if (!combined)
		return false;
	int a = Limit(combined->animations, anim);
	return a >= 0 && GroupBones(*combined, combined->animations[a].group, out);
}

int StudioHeader_SequencePoseParameter(const StudioHdr* header, int sequence, int axis)
{
	// A sequence has two parameter slots, so axis must be 0 or 1. The sequence count is checked
	// first because an empty model has no record to read from.
	if (axis < 0 || axis > 1 || StudioHeader_SequenceCount(header) == 0)
		return -1;
	// The two slots are consecutive 4-byte integers: axis 1 is read 4 bytes after axis 0. A stored
	// -1 means the axis has no parameter.
	int index = ReadInt(StudioHeader_GetSequenceDesc(header, sequence), kSeqParamIndex + 4 * axis);
	if (index == -1)
		return -1;
	if (combinedmodel_t* combined = Combined(header))
		index = Master(*combined, GroupOfSequence(*combined, sequence), &combinedgroup_t::masterPose, index, -1);
	// Needed on both paths: without a combined model the number comes unchecked from the sequence
	// record.
	return index >= 0 && index < StudioHeader_PoseParameterCount(header) ? index : -1;
}

int StudioHeader_NodeCount(const StudioHdr* header)
{
	combinedmodel_t* combined = Combined(header);
	return combined ? combined->nodes.Count() : TableCount(header, kHdrLocalNodeCount);
}

const char* StudioHeader_LocalNodeName(const StudioHdr* header, int i)
{
	if (i < 0 || i >= TableCount(header, kHdrLocalNodeCount))
		return "";
	// Two steps: the header holds the offset of a table of 4-byte integers, and each of those is
	// the offset of a name. Both count from the header's start, so name 2 is found through the
	// integer 8 bytes into the table.
	return reinterpret_cast<const char*>(At(header, ReadInt(header, ReadInt(header, kHdrLocalNodeNameIndex) + 4 * i)));
}

// The transitions form a square table of one byte per pair of nodes, so 4 nodes have entries 0 to
// 15. A number outside it gives 0, which is not a node.
int StudioHeader_LocalTransition(const StudioHdr* header, int i)
{
	int count = TableCount(header, kHdrLocalNodeCount);
	if (i < 0 || i >= count * count)
		return 0;
	return *At(header, ReadInt(header, kHdrLocalTransitionIndex) + i);
}

namespace
{
// Shared by the entry and exit node functions, which differ in the field they read. Nodes count
// from 1 in sequence records, with 0 for none, while the master lists count from 0.
int SequenceNode(const StudioHdr* header, int sequence, int field)
{
	if (StudioHeader_SequenceCount(header) == 0)
		return 0;
	int node = ReadInt(StudioHeader_GetSequenceDesc(header, sequence), field);
	if (node == 0)
		return 0;
	// Subtracts 1 for the look-up and adds it back after: node 3 reads masterNode[2], and a value
	// of 5 there gives node 6. The fallback of -1 becomes 0, which means no node.
	if (combinedmodel_t* combined = Combined(header))
		node = Master(*combined, GroupOfSequence(*combined, sequence), &combinedgroup_t::masterNode, node - 1, -1) + 1;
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

// Takes a node counted from 1, as StudioHeader_SequenceEntryNode and StudioHeader_SequenceExitNode
// return it. For a combined model the name is read from the model that first brought the node.
const char* StudioHeader_NodeName(const StudioHdr* header, int node)
{
	if (node < 1 || node > StudioHeader_NodeCount(header))
		return "Invalid node";
	combinedmodel_t* combined = Combined(header);
	if (!combined)
		return StudioHeader_LocalNodeName(header, node - 1);
	const combinedentry_t& entry = combined->nodes[node - 1];
	return StudioHeader_LocalNodeName(GroupHeader(*combined, entry.group), entry.index);
}

int StudioHeader_NodeTransition(const StudioHdr* header, int from, int to)
{
	int count = StudioHeader_NodeCount(header);
	if (from < 1 || from > count || to < 1 || to > count)
		return 0;
	// The combined model holds no merged transition table, and a group's own table uses local node
	// numbers, so the answer is to go straight to the target node.
	if (Combined(header))
		return to;
	// One row per starting node: with 4 nodes, going from 2 to 3 reads entry 1 * 4 + 2 = 6.
	return StudioHeader_LocalTransition(header, (from - 1) * count + (to - 1));
}

// Answers the lowest version among the header and its groups, so one outdated included model is
// enough to lower the result: versions 5, 3 and 4 give 3. The loop starts at 1 because group 0 is
// the header already read.
int StudioHeader_ActivityVersion(const StudioHdr* header)
{
	if (!header)
		return 0;
	int version = ReadInt(header, kHdrActivityListVersion);
	if (combinedmodel_t* combined = Combined(header))
		for (int g = 1; g < combined->groups.Count(); ++g)
			if (const StudioHdr* group = GroupHeader(*combined, g))
				version = std::min(version, ReadInt(group, kHdrActivityListVersion));
	return version;
}

void StudioHeader_SetActivityVersion(const StudioHdr* header, int version)
{
	if (!header)
		return;
	WriteInt(header, kHdrActivityListVersion, version);
	// Group 0 is the header just written; starting there would make the function call itself for
	// the same header without end. Calling itself for the others also reaches models that a group
	// includes in turn.
	if (combinedmodel_t* combined = Combined(header))
		for (int g = 1; g < combined->groups.Count(); ++g)
			if (const StudioHdr* group = GroupHeader(*combined, g))
				StudioHeader_SetActivityVersion(group, version);
}

// Concerns the given header alone. Unlike the activity version, it is neither gathered from the
// groups nor passed on to them.
int StudioHeader_EventVersion(const StudioHdr* header) { return header ? ReadInt(header, kHdrEventsIndexed) : 0; }

void StudioHeader_SetEventVersion(const StudioHdr* header, int version)
{
	if (header)
		WriteInt(header, kHdrEventsIndexed, version);
}

// Counts over the merged sequences when there is a combined model. It must use the same test as
// StudioHeader_CopyAutoplaySequences, since RebuildAutoplayList sizes its list from this count.
int StudioHeader_CountAutoplaySequences(const StudioHdr* header)
{
	int count = 0;
	for (int i = 0; i < StudioHeader_SequenceCount(header); ++i)
		if (StudioSeq_Flags(StudioHeader_GetSequenceDesc(header, i)) & kSeqAutoplay)
			++count;
	return count;
}

// Writes sequence numbers in rising order, stops after max entries and returns how many were
// written. The numbers are stored in 16 bits, so they hold up to 65535.
int StudioHeader_CopyAutoplaySequences(const StudioHdr* header, uint16_t* out, int max)
{
	int written = 0;
	for (int i = 0; i < StudioHeader_SequenceCount(header) && written < max; ++i)
		if (StudioSeq_Flags(StudioHeader_GetSequenceDesc(header, i)) & kSeqAutoplay)
			out[written++] = static_cast<uint16_t>(i);
	return written;
}

// A null sequence or a negative stored count gives 0, which makes StudioSeq_Event refuse each
// index.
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

// Indices outside the blend grid move to its nearest edge. In a grid 3 wide and 2 high, (5, 1)
// becomes (2, 1), which is element 2 + 1 * 3 = 5, read 10 bytes into the table because each
// element takes 2 bytes.
int StudioSeq_AnimIndexAt(const StudioSeqDesc* sequence, int i, int j)
{
	int g0 = StudioSeq_GroupSize(sequence, 0), g1 = StudioSeq_GroupSize(sequence, 1);
	i = i < 0 ? 0 : (i >= g0 ? g0 - 1 : i);
	j = j < 0 ? 0 : (j >= g1 ? g1 - 1 : j);
	// In a grid with a size of 0, index 0 has become -1 above, and there is no element to read.
	if (i < 0 || j < 0)
		return 0;
	return ReadShort(sequence, ReadInt(sequence, kSeqBlendIndex) + 2 * (i + j * g0));
}

// Asks the service first and gathers the list itself only when there is no service, no header or a
// negative answer. The list may end up pointing at the service's memory or at scratch, so the
// caller must keep scratch alive while it uses the list.
int StudioHeader_GetAutoplayList(const StudioHdr* header, const uint16_t** list, uint16_t* scratch, int max)
{
	IModelInfo* info = StudioHeader_ModelInfo();
	int count = info && header ? info->GetAutoplayList(header, list) : -1;
	// A count without a list is answered as 0, so the caller never walks a null pointer.
	if (count >= 0)
		return *list ? count : 0;
	*list = scratch;
	return StudioHeader_CopyAutoplaySequences(header, scratch, max);
}
