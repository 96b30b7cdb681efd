#pragma once
// The engine makes and owns a model's combined model. The library's arrays never destroy
// their elements, so the groups' own tables are freed here before the model goes.
#include "brodel1/studio/combinedmodel.h"

inline void FreeCombinedModelGroups(combinedmodel_t& model)
{
	for (int i = 0; i < model.groups.Count(); ++i)
	{
		combinedgroup_t& group = model.groups[i];
		for (CUtlVector<int>* table : {&group.boneMap, &group.masterBone, &group.masterSequence, &group.masterAnim,
									   &group.masterAttachment, &group.masterPose, &group.masterNode})
			table->Purge();
	}
}
