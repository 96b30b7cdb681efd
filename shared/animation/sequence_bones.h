#pragma once
// Which bones of a model a sequence poses, and with what weight. A model that
// includes other models may play a sequence of an included model: its bone
// weights are numbered in that model, so root bone i is weighed as the included
// model's bone it maps to, and a bone the included model lacks weighs 0.
#include "brodel1/studio/studio.h"

class CSequenceBones
{
public:
	CSequenceBones(const StudioHdr* header, int sequence)
		: m_header(header), m_desc(StudioHeader_GetSequenceDesc(header, sequence)),
		  m_included(StudioHeader_SequenceGroupBones(header, sequence, m_group))
	{
	}
	const StudioSeqDesc* Desc() const { return m_desc; }
	bool Included() const { return m_included; }
	const StudioGroupBones& Group() const { return m_group; }
	// Bone i of the sequence's own model; -1 when it has none.
	int GroupBone(int i) const
	{
		if (!m_included)
			return i;
		return i >= 0 && i < m_group.rootCount && m_group.rootToGroup[i] < m_group.groupCount ? m_group.rootToGroup[i]
																							   : -1;
	}
	// The sequence's weight of root bone i; 0 for a bone its model lacks.
	float Weight(int i) const
	{
		int j = GroupBone(i);
		return j >= 0 && m_desc ? StudioSeq_BoneWeight(m_desc, j) : 0.0f;
	}
	// Selected by the mask (the root bone's flags) and of positive weight.
	bool Posed(int i, int boneMask) const
	{
		return (StudioBone_Flags(StudioHeader_Bone(m_header, i)) & boneMask) != 0 && Weight(i) > 0.0f;
	}

private:
	const StudioHdr* m_header;
	const StudioSeqDesc* m_desc;
	StudioGroupBones m_group;
	bool m_included;
};
