#pragma once
// The merged tables of a model that includes other models. The engine keeps
// one per including header and hands it out through its model information
// service; the studio accessors (studio.h) answer through it. Shared with the
// engine in memory only: lists are reached by member, never by byte offsets.
#include <cstdint>

#include "brodel1/containers/utlvector.h"

struct StudioHdr;
class IModelInfo;

struct combinedsequence_t
{
	int flags;
	int activity;
	int group;
	int index; // in the group's model
};

struct combinedentry_t
{
	int group;
	int index; // in the group's model
};

// One model of the combination; group 0 is the including (root) model. Each
// master list maps the group model's local number to the combined number.
struct combinedgroup_t
{
	int cacheHandle = 0;
	CUtlVector<int> boneMap;	// root bone -> this model's bone, -1 none
	CUtlVector<int> masterBone; // this model's bone -> root bone, -1 none
	CUtlVector<int> masterSequence;
	CUtlVector<int> masterAnim;
	CUtlVector<int> masterAttachment;
	CUtlVector<int> masterPose;
	CUtlVector<int> masterNode;
};

struct combinedmodel_t
{
	CUtlVector<combinedsequence_t> sequences;
	CUtlVector<combinedentry_t> animations;
	CUtlVector<combinedentry_t> attachments;
	CUtlVector<combinedentry_t> poseParameters;
	CUtlVector<combinedgroup_t> groups;
	CUtlVector<combinedentry_t> nodes;
	CUtlVector<int> unused;
	CUtlVector<combinedentry_t> ikAutoplayLocks;
	CUtlVector<uint16_t> autoplaySequences;

	// Fills the tables for group g, whose model is header, then depth-first for
	// the models it includes. The caller made group 0 with the root's cache
	// handle and starts with group 0 and the root header. A model already in the
	// combination is skipped with a warning, so a model that includes itself ends.
	void AddModel(int g, const StudioHdr* header);
	void RebuildAutoplayList(const StudioHdr* header);
};

// The model information service the accessors and AddModel ask for combined
// models, group headers and included models; null answers from own tables.
void StudioHeader_SetModelInfo(IModelInfo* modelInfo);
IModelInfo* StudioHeader_ModelInfo();
