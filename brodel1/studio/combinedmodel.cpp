/*
 * Merges a root model and the models it includes, directly or through each other, into one set of
 * tables with a single numbering. Each model becomes a group: its records are matched by name
 * against what earlier groups brought, and its master lists record which combined number each
 * local record received. AddModel does this for one group and then calls itself for the group's
 * includes, so group 0 has to be merged first, as later groups are matched against its bones.
 * Group headers are fetched by cache handle through the shared model information service, which
 * has to be set beforehand for includes to be followed. The autoplay list is rebuilt last, from
 * the merged sequences.
 */
#include "brodel1/studio/combinedmodel.h"

#include <cctype>
#include <string>
#include <unordered_map>

#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/modelinfo.h"

using namespace studio;

namespace
{
// Shared by the whole program and not owned here. While it is null, group headers cannot be
// fetched and included models are not followed.
IModelInfo* g_modelInfo = nullptr;

// Compares without regard to case. The last test holds only when both strings end together, so
// "arm" and "arm2" differ. The casts keep characters above 127 from reaching tolower as negative
// numbers, which is undefined.
bool SameName(const char* a, const char* b)
{
	for (; *a && *b; ++a, ++b)
		if (std::tolower(static_cast<unsigned char>(*a)) != std::tolower(static_cast<unsigned char>(*b)))
			return false;
	return *a == *b;
}

// The first of the entries that existed when a step began, by name without
// regard to case, so a step over n local records costs n look-ups.
class CNameIndex
{
public:
	// emplace leaves an existing key alone, so with duplicate names the lowest entry number is the
	// one found.
	void Add(const char* name, int entry) { m_first.emplace(Key(name), entry); }
	int Find(const char* name) const
	{
		auto found = m_first.find(Key(name));
		return found == m_first.end() ? -1 : found->second;
	}

private:
	static std::string Key(const char* name)
	{
		std::string key(name);
		for (char& c : key)
			c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
		return key;
	}
	std::unordered_map<std::string, int> m_first;
};

// A null header or a negative stored count gives 0, so the loops and SetCount calls in AddModel
// get a usable size.
int LocalCount(const StudioHdr* header, int field)
{
	int count = header ? ReadInt(header, field) : 0;
	return count > 0 ? count : 0;
}

const StudioHdr* CombinedmodelGroupHeader(const combinedmodel_t& model, int group)
{
	if (!g_modelInfo || group < 0 || group >= model.groups.Count())
		return nullptr;
	return g_modelInfo->GetStudioHeaderByHandle(model.groups[group].cacheHandle);
}

// An empty string stands in for a missing record, because the name index builds a std::string,
// which must not be given null.
const char* LocalAnimName(const StudioHdr* header, int i)
{
	const StudioAnimDesc* anim = StudioHeader_LocalAnimDesc(header, i);
	return anim ? StudioAnim_Name(anim) : "";
}

const char* LocalPoseName(const StudioHdr* header, int i)
{
	const StudioPoseParamDesc* pose = StudioHeader_LocalPoseParameterDesc(header, i);
	return pose ? StudioPoseParam_Name(pose) : "";
}

const char* LocalAttachmentName(const StudioHdr* header, int i)
{
	const StudioAttachment* attachment = StudioHeader_LocalAttachmentDesc(header, i);
	return attachment ? StudioAttachment_Name(attachment) : "";
}

// Merges one table by name: the first model that brings a name owns it.
// Entries added by this step are never matched.
template <class NameOf>
void MergeByName(combinedmodel_t& model, CUtlVector<combinedentry_t>& list, CUtlVector<int>& master, int g,
				 const StudioHdr* header, int count, NameOf nameOf)
{
	// Filled before anything is added, so two records of the same name within one model each get
	// their own entry. Example: the list holds walk and run, and the model brings run and jump;
	// its master list becomes 1, 2 and jump is appended as entry 2.
	CNameIndex existing;
	for (int j = 0; j < list.Count(); ++j)
		existing.Add(nameOf(CombinedmodelGroupHeader(model, list[j].group), list[j].index), j);
	master.SetCount(count);
	for (int i = 0; i < count; ++i)
	{
		int found = existing.Find(nameOf(header, i));
		if (found < 0)
			found = list.AddToTail(combinedentry_t{g, i});
		master[i] = found;
	}
}

// A bone's parent, -1 (with a warning naming the model) when the model names a bone outside it.
int ParentOf(const StudioHdr* header, int bone)
{
	// A parent of -1 marks a bone without a parent and passes without a warning.
	int parent = StudioBone_Parent(StudioHeader_Bone(header, bone));
	if (parent < -1 || parent >= StudioHeader_BoneCount(header))
	{
		Warning("%s: bone %d names parent %d outside the model\n", StudioHeader_ModelName(header), bone, parent);
		return -1;
	}
	return parent;
}
} // namespace

void StudioHeader_SetModelInfo(IModelInfo* modelInfo) { g_modelInfo = modelInfo; }
IModelInfo* StudioHeader_ModelInfo() { return g_modelInfo; }

// The tables are indexed through groups[g] each time instead of through a kept reference, because
// the recursion at the end appends to groups and may move its elements.
void combinedmodel_t::AddModel(int g, const StudioHdr* h)
{
	if (!h || g < 0 || g >= groups.Count())
		return;
	// For group 0 the model is its own root. The header passed in also stands in when the service
	// has none for group 0.
	const StudioHdr* root = CombinedmodelGroupHeader(*this, 0);
	if (g == 0 || !root)
		root = h;

	// Sequences: a later model replaces a placeholder (0x800) of the same label.
	{
		CNameIndex existing;
		for (int j = 0; j < sequences.Count(); ++j)
			existing.Add(StudioSeq_Label(StudioHeader_LocalSequenceDesc(CombinedmodelGroupHeader(*this, sequences[j].group),
																		sequences[j].index)),
						 j);
		int count = LocalCount(h, kHdrLocalSeqCount);
		groups[g].masterSequence.SetCount(count);
		for (int i = 0; i < count; ++i)
		{
			const StudioSeqDesc* local = StudioHeader_LocalSequenceDesc(h, i);
			const char* label = StudioSeq_Label(local);
			combinedsequence_t entry{StudioSeq_Flags(local), StudioSeq_Activity(local), g, i};
			// A replacement is written over the placeholder in place, so the combined number stays
			// the same and earlier groups' master lists remain right. Example: a placeholder at 5
			// replaced by local sequence 3 of group 2 leaves masterSequence[3] of group 2 at 5,
			// and the entry now names group 2, index 3.
			int found = existing.Find(label);
			if (found < 0)
				found = sequences.AddToTail(entry);
			else if (sequences[found].flags & kSeqMayBeReplaced)
				sequences[found] = entry;
			groups[g].masterSequence[i] = found;
		}
	}

	MergeByName(*this, animations, groups[g].masterAnim, g, h, LocalCount(h, kHdrLocalAnimCount), LocalAnimName);

	// Bones, against the root model.
	{
		int rootBones = StudioHeader_BoneCount(root);
		int bones = StudioHeader_BoneCount(h);
		groups[g].boneMap.SetCount(rootBones);
		groups[g].masterBone.SetCount(bones);
		if (g == 0)
		{
			for (int b = 0; b < bones; ++b)
				groups[g].boneMap[b] = groups[g].masterBone[b] = b;
		}
		else
		{
			// The loop below writes just the root bones it matches, so the rest must already read
			// -1.
			for (int k = 0; k < rootBones; ++k)
				groups[g].boneMap[k] = -1;
			for (int j = 0; j < bones; ++j)
			{
				const char* name = StudioBone_Name(StudioHeader_Bone(h, j));
				int k = 0;
				while (k < rootBones && !SameName(StudioBone_Name(StudioHeader_Bone(root, k)), name))
					++k;
				if (k == rootBones)
				{
					groups[g].masterBone[j] = -1;
					continue;
				}
				groups[g].masterBone[j] = k;
				groups[g].boneMap[k] = j;
				// The bones agree when both have no parent, or when this model's parent maps to
				// the root bone's parent. Example: the local parent is 3 and masterBone[3] is 7,
				// so the root bone's parent must be 7. The test parent < j keeps the look-up to
				// entries already filled in. A mismatch only warns; the mapping stays.
				int parent = ParentOf(h, j), rootParent = ParentOf(root, k);
				// Parents come before children, so the parent's mapping is already known.
				bool agree = (parent == -1 && rootParent == -1) ||
							 (parent >= 0 && rootParent >= 0 && parent < j &&
							  groups[g].masterBone[parent] == groups[0].masterBone[rootParent]);
				if (!agree)
					Warning("%s/%s : missmatched parent bones on \"%s\"\n", StudioHeader_ModelName(root),
							StudioHeader_ModelName(h), name);
			}
		}
	}

	// Attachments: one on a bone the root lacks is dropped; a new one marks its
	// root bone and the bone's ancestors as used by an attachment.
	{
		CNameIndex existing;
		for (int k = 0; k < attachments.Count(); ++k)
			existing.Add(LocalAttachmentName(CombinedmodelGroupHeader(*this, attachments[k].group), attachments[k].index), k);
		int count = LocalCount(h, kHdrLocalAttachmentCount);
		groups[g].masterAttachment.SetCount(count);
		for (int i = 0; i < count; ++i)
		{
			// Stands for a dropped attachment on the paths below that leave early.
			groups[g].masterAttachment[i] = -1;
			int local = ReadInt(StudioHeader_LocalAttachmentDesc(h, i), kAttachmentBone);
			if (local < 0 || local >= groups[g].masterBone.Count())
			{
				Warning("%s: attachment %d hangs on bone %d outside the model\n", StudioHeader_ModelName(h), i,
						local);
				continue;
			}
			// From here on the bone is a root number, as the flags and parents read below belong
			// to the root model.
			int b = groups[g].masterBone[local];
			if (b == -1)
				continue;
			int found = existing.Find(LocalAttachmentName(h, i));
			if (found >= 0)
			{
				groups[g].masterAttachment[i] = found;
				continue;
			}
			groups[g].masterAttachment[i] = attachments.AddToTail(combinedentry_t{g, i});
			if (StudioBone_Flags(StudioHeader_Bone(root, b)) & kBoneUsedByAttachment)
				continue;
			// Writes the flag into the root model's own bone records, from this bone up through
			// its parents. ParentOf answers -1 past the top, which ends the walk, and the step
			// limit ends it should the parents form a loop.
			for (int bone = b, steps = 0; bone >= 0 && steps < StudioHeader_BoneCount(root); ++steps)
			{
				const StudioBone* record = StudioHeader_Bone(root, bone);
				WriteInt(record, kBoneFlags, StudioBone_Flags(record) | kBoneUsedByAttachment);
				bone = ParentOf(root, bone);
			}
		}
	}

	MergeByName(*this, poseParameters, groups[g].masterPose, g, h, LocalCount(h, kHdrLocalPoseParamCount),
				LocalPoseName);
	MergeByName(*this, nodes, groups[g].masterNode, g, h, LocalCount(h, kHdrLocalNodeCount),
				[](const StudioHdr* header, int i) { return StudioHeader_LocalNodeName(header, i); });

	// IK autoplay locks, by chain number; there is no master list.
	{
		// Taken before the loop, so locks are compared with those of earlier models and not with
		// each other.
		int existing = ikAutoplayLocks.Count();
		int count = LocalCount(h, kHdrLocalIKAutoplayLockCount);
		for (int i = 0; i < count; ++i)
		{
			int chain = StudioIKLock_Chain(StudioHeader_LocalIKAutoplayLock(h, i));
			bool found = false;
			for (int k = 0; k < existing && !found; ++k)
			{
				const StudioIKLock* lock = StudioHeader_LocalIKAutoplayLock(CombinedmodelGroupHeader(*this, ikAutoplayLocks[k].group),
																			 ikAutoplayLocks[k].index);
				found = lock && StudioIKLock_Chain(lock) == chain;
			}
			if (!found)
				ikAutoplayLocks.AddToTail(combinedentry_t{g, i});
		}
	}

	// Included models, depth-first in file order.
	int includes = LocalCount(h, kHdrIncludeModelCount);
	for (int i = 0; i < includes && g_modelInfo; ++i)
	{
		const char* file = StudioIncludeModel_File(StudioHeader_IncludedModelDesc(h, i));
		int handle = 0;
		// A model the service cannot find is left out without a warning, and the remaining
		// includes still follow.
		const StudioHdr* included = g_modelInfo->FindIncludedModel(h, file, &handle);
		if (!included)
			continue;
		bool present = false;
		// Models are compared by header address. The extra test for group 0 catches the root even
		// when its handle yields no header.
		for (int k = 0; k < groups.Count() && !present; ++k)
			present = CombinedmodelGroupHeader(*this, k) == included || (k == 0 && included == root);
		if (present)
		{
			Warning("%s: \"%s\" is already part of the model, skipped\n", StudioHeader_ModelName(h), file);
			continue;
		}
		// The handle must be stored before the recursion, because names of this group's entries
		// are read through it. If the root includes A and B, and A includes C, the groups are root
		// 0, A 1, C 2, B 3.
		int group = groups.AddToTail();
		groups[group].cacheHandle = handle;
		AddModel(group, included);
	}

	// Each level of the recursion replaces the list, so the outermost call, made for the root,
	// decides its final content.
	RebuildAutoplayList(h);
}

void combinedmodel_t::RebuildAutoplayList(const StudioHdr* header)
{
	int count = StudioHeader_CountAutoplaySequences(header);
	autoplaySequences.SetCount(count);
	// The count comes from the same test as the copy, so the buffer fits exactly. An empty list
	// has no element 0 to point at, hence the check.
	if (count > 0)
		StudioHeader_CopyAutoplaySequences(header, &autoplaySequences[0], count);
}
