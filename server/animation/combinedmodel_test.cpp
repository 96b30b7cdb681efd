// A model that includes other models answers the animation code through its
// combined model: which model owns each name, how local numbers map to the
// combined ones, and the faults of included model data.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "brodel1/studio/combinedmodel.h"
#include "brodel1/studio/studio.h"
#include "platform/engine/modelinfo.h"
#include "platform/host/host_combinedmodel.h"
#include "platform/testing/stub_modelinfo.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/animation_test_util.h"
#include "shared/animation/bone_setup.h"

namespace
{
// Holds described models by file name and assembles combined models the way
// the engine does: group 0 is the root, then AddModel on the root.
class CIncludingModelInfo final : public CStubModelInfo
{
public:
	CIncludingModelInfo() { StudioHeader_SetModelInfo(this); }
	~CIncludingModelInfo()
	{
		StudioHeader_SetModelInfo(nullptr);
		for (auto& combined : m_combined)
			FreeCombinedModelGroups(combined.second);
	}

	const StudioHdr* Add(const std::string& file, const std::string& description)
	{
		m_models.push_back(std::make_unique<CTestModel>(description));
		m_files[file] = static_cast<int>(m_models.size());
		return m_models.back()->Header();
	}
	const StudioHdr* Assemble(const StudioHdr* root)
	{
		combinedmodel_t& model = m_combined[root];
		int group = model.groups.AddToTail();
		model.groups[group].cacheHandle = HandleOf(root);
		model.AddModel(0, root);
		return root;
	}

	combinedmodel_t* GetCombinedModel(const StudioHdr* header) override
	{
		auto found = m_combined.find(header);
		return found == m_combined.end() ? nullptr : &found->second;
	}
	const StudioHdr* GetStudioHeaderByHandle(int handle) override
	{
		return handle >= 1 && handle <= static_cast<int>(m_models.size()) ? m_models[handle - 1]->Header() : nullptr;
	}
	const StudioHdr* FindIncludedModel(const StudioHdr*, const char* file, int* handle) override
	{
		auto found = m_files.find(file);
		*handle = found == m_files.end() ? 0 : found->second;
		return GetStudioHeaderByHandle(*handle);
	}

	CTestModel& Model(const std::string& file) { return *m_models[m_files.at(file) - 1]; }

private:
	int HandleOf(const StudioHdr* header) const
	{
		for (size_t i = 0; i < m_models.size(); ++i)
			if (m_models[i]->Header() == header)
				return static_cast<int>(i) + 1;
		return 0;
	}
	std::vector<std::unique_ptr<CTestModel>> m_models;
	std::map<std::string, int> m_files;
	std::map<const StudioHdr*, combinedmodel_t> m_combined;
};

const char* const kRoot = R"(
model root
bone pelvis -1 0 0 0 0 0 0
bone spine pelvis 0 0 10 0 0 0
bone head spine 0 0 10 0 0 0
attachment eyes head 0 0 2 0 0 0
poseparam look -45 45
node stand
animation still
sequence idle%s
anim still
includemodel moves models/moves.mdl
)";

const char* const kMoves = R"(
model moves
bone pelvis -1 0 0 0 0 0 0
bone spine pelvis 0 0 10 0 0 0
bone tail pelvis 0 -5 0 0 0 0
attachment eyes spine 0 0 0 0 0 0
attachment hand spine 0 0 0 0 0 0
attachment tip tail 0 0 0 0 0 0
poseparam aim -90 90
poseparam look -45 45
node crouch
node stand
animation still
animation stride
sequence idle autoplay
anim stride
sequence walk
anim stride
nodes crouch stand
sequence walk
anim stride
sequence aimwalk
blend 2 1 stride stride
blendparam 0 look -45 45
)";

std::string Root(const char* idleFlags)
{
	std::string text = kRoot;
	text.replace(text.find("%s"), 2, idleFlags);
	return text;
}

TEST(CombinedModel, TheFirstModelOwnsALabelUnlessItsSequenceIsReplaceable)
{
	for (bool replaceable : {false, true})
	{
		SCOPED_TRACE(replaceable ? "replaceable idle" : "plain idle");
		CIncludingModelInfo info;
		const StudioHdr* moves = info.Add("models/moves.mdl", kMoves);
		const StudioHdr* root = info.Assemble(info.Add("models/root.mdl", Root(replaceable ? " replaceable" : "")));

		// idle, then the included walk twice (one step never matches its own
		// entries) and aimwalk.
		ASSERT_EQ(StudioHeader_SequenceCount(root), 4);
		EXPECT_EQ(StudioHeader_GetSequenceDesc(root, 0),
				  replaceable ? StudioHeader_LocalSequenceDesc(moves, 0) : StudioHeader_LocalSequenceDesc(root, 0));
		EXPECT_EQ(StudioHeader_GetSequenceDesc(root, 2), StudioHeader_LocalSequenceDesc(moves, 2));
		EXPECT_EQ(StudioHeader_MapSequenceIndex(root, 3, 1), 1) << "the included model's walk";
		EXPECT_EQ(StudioHeader_MapSequenceIndex(root, 3, 0), 0) << "its idle maps to the root's label";
		EXPECT_EQ(StudioHeader_LocalSequenceDesc(root, 1), StudioHeader_LocalSequenceDesc(root, 0))
			<< "own tables stay the root's, index limited to record 0";

		// The root's still owns the name; stride joins after it.
		ASSERT_EQ(StudioHeader_AnimCount(root), 2);
		EXPECT_EQ(StudioHeader_MapAnimIndex(root, 3, 1), 1);
		EXPECT_EQ(StudioHeader_MapAnimIndex(root, 3, 0), 0);
		EXPECT_STREQ(StudioAnim_Name(StudioHeader_GetAnimDesc(root, 1)), "stride");

		// Autoplay comes from the included idle only when it replaced the root's.
		EXPECT_EQ(StudioHeader_CountAutoplaySequences(root), replaceable ? 1 : 0);
		combinedmodel_t* combined = info.GetCombinedModel(root);
		ASSERT_EQ(combined->autoplaySequences.Count(), replaceable ? 1 : 0);
	}
}

TEST(CombinedModel, BonesAttachmentsPoseParametersAndNodesMapToTheRoot)
{
	CIncludingModelInfo info;
	info.Add("models/moves.mdl", kMoves);
	const StudioHdr* root = info.Assemble(info.Add("models/root.mdl", Root("")));
	combinedmodel_t* combined = info.GetCombinedModel(root);
	ASSERT_NE(combined, nullptr);
	ASSERT_EQ(combined->groups.Count(), 2);

	// Bones by name; the included tail is missing from the root.
	EXPECT_EQ(StudioHeader_SequenceBoneToRoot(root, 3, 1), 1);
	EXPECT_EQ(StudioHeader_SequenceBoneToRoot(root, 3, 2), -1);
	EXPECT_EQ(StudioHeader_AnimationBoneToRoot(root, 1, 0), 0);
	EXPECT_EQ(combined->groups[1].boneMap[2], -1) << "the root's head is not in the included model";

	// eyes is the root's; hand is new (on the root's spine); tip hangs on a bone
	// the root lacks and is dropped.
	ASSERT_EQ(StudioHeader_AttachmentCount(root), 2);
	EXPECT_STREQ(StudioAttachment_Name(StudioHeader_GetAttachmentDesc(root, 1)), "hand");
	EXPECT_EQ(StudioHeader_AttachmentBone(root, 0), 2);
	EXPECT_EQ(StudioHeader_AttachmentBone(root, 1), 1);
	EXPECT_EQ(StudioHeader_GetAttachmentDesc(root, 2), nullptr);
	for (int bone = 0; bone < 3; ++bone)
		EXPECT_TRUE(StudioBone_Flags(StudioHeader_Bone(root, bone)) & studio::kBoneUsedByAttachment) << bone;

	// look is the root's pose parameter 0, aim joins as 1.
	ASSERT_EQ(StudioHeader_PoseParameterCount(root), 2);
	EXPECT_EQ(StudioHeader_SequencePoseParameter(root, 3, 0), 0);
	EXPECT_EQ(StudioHeader_SequencePoseParameter(root, 3, 1), -1);
	EXPECT_STREQ(StudioPoseParam_Name(StudioHeader_GetPoseParameterDesc(root, 1)), "aim");

	// Nodes: stand is the root's node 1, crouch joins as node 2.
	ASSERT_EQ(StudioHeader_NodeCount(root), 2);
	EXPECT_STREQ(StudioHeader_NodeName(root, 2), "crouch");
	EXPECT_STREQ(StudioHeader_NodeName(root, 3), "Invalid node");
	EXPECT_EQ(StudioHeader_SequenceEntryNode(root, 1), 2);
	EXPECT_EQ(StudioHeader_SequenceExitNode(root, 1), 1);
	EXPECT_EQ(StudioHeader_NodeTransition(root, 1, 2), 2) << "a combined model walks straight to the target";
}

TEST(CombinedModel, ActivityVersionIsTheOldestOfTheModels)
{
	CIncludingModelInfo info;
	const StudioHdr* moves = info.Add("models/moves.mdl", kMoves);
	const StudioHdr* root = info.Assemble(info.Add("models/root.mdl", Root("")));
	studio::WriteInt(root, studio::kHdrActivityListVersion, 5);
	studio::WriteInt(moves, studio::kHdrActivityListVersion, 3);
	EXPECT_EQ(StudioHeader_ActivityVersion(root), 3);
	StudioHeader_SetActivityVersion(root, 7);
	EXPECT_EQ(StudioHeader_ActivityVersion(moves), 7);
	EXPECT_EQ(StudioHeader_ActivityVersion(root), 7);
}

TEST(CombinedModel, IncludesThatLoopOrAreMissingAreSkipped)
{
	// A model including itself, a pair including each other and a missing file
	// all end with the models that could be found, each once.
	CIncludingModelInfo info;
	info.Add("models/a.mdl", "model a\nbone pelvis -1 0 0 0 0 0 0\nincludemodel me models/a.mdl\n"
							 "includemodel other models/b.mdl\nincludemodel gone models/none.mdl\n");
	info.Add("models/b.mdl", "model b\nbone pelvis -1 0 0 0 0 0 0\nanimation still\nsequence stand\nanim still\n"
							 "includemodel back models/a.mdl\n");
	const StudioHdr* root = info.Assemble(info.Model("models/a.mdl").Header());
	EXPECT_EQ(info.GetCombinedModel(root)->groups.Count(), 2);
	EXPECT_EQ(StudioHeader_SequenceCount(root), 1);
	EXPECT_STREQ(StudioHeader_IncludedModelDesc(root, 1) ? StudioIncludeModel_File(StudioHeader_IncludedModelDesc(root, 1))
														 : "",
				 "models/b.mdl");
	EXPECT_STREQ(StudioIncludeModel_Label(StudioHeader_IncludedModelDesc(root, 0)), "me");
}

TEST(CombinedModel, LocalNumbersOutsideTheirTablesFallBack)
{
	CIncludingModelInfo info;
	info.Add("models/moves.mdl", kMoves);
	CTestModel& moves = info.Model("models/moves.mdl");
	moves.builder.m_bones[2].parent = 9;		// tail's parent
	moves.builder.m_attachments[1].bone = 40;	// hand
	moves.builder.m_sequences[3].paramIndex[0] = 7;
	moves.builder.m_sequences[1].entryNode = 12;
	moves.builder.m_bones[1].parent = -1; // spine hangs on pelvis in the root
	moves.Rebuild();
	qv::LogCapture log;
	const StudioHdr* root = info.Assemble(info.Add("models/root.mdl", Root("")));
	EXPECT_NE(log.Warnings().find("root/moves : missmatched parent bones on \"spine\"\n"), std::string::npos)
		<< log.Warnings();
	EXPECT_EQ(StudioHeader_SequenceBoneToRoot(root, 3, 1), 1) << "the mapping stays";

	EXPECT_EQ(StudioHeader_AttachmentCount(root), 1) << "hand names no bone of its model";
	EXPECT_EQ(StudioHeader_SequencePoseParameter(root, 3, 0), -1);
	EXPECT_EQ(StudioHeader_SequenceEntryNode(root, 1), 0);
	EXPECT_EQ(StudioHeader_MapAnimIndex(root, 3, 30), 0);
	EXPECT_EQ(StudioHeader_SequenceBoneToRoot(root, 3, 30), -1);
	const std::string warnings = log.Warnings();
	EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 3) << "one per fault of the data, "
																				   "one for the model's numbers: "
																				<< warnings;
}

TEST(CombinedModel, AModelWithoutIncludesAnswersFromItsOwnTables)
{
	CIncludingModelInfo info;
	const StudioHdr* moves = info.Add("models/moves.mdl", kMoves);
	EXPECT_EQ(info.GetCombinedModel(moves), nullptr);
	EXPECT_EQ(StudioHeader_SequenceCount(moves), 4);
	EXPECT_EQ(StudioHeader_MapSequenceIndex(moves, 2, 3), 3);
	EXPECT_EQ(StudioHeader_AttachmentCount(moves), 3);
	EXPECT_STREQ(StudioHeader_NodeName(moves, 1), "crouch");
}

// The root poses with a gesture from an included model whose skeleton is a
// different subset: spine is the root's only, tail the gesture model's only.
const char* const kPoseRoot = R"(
model poseroot
bone pelvis -1 0 0 0 0 0 0
bone spine pelvis 0 0 10 0 0 0
bone head spine 0 0 10 0 0 0
animation still
sequence idle
anim still
includemodel gestures models/gestures.mdl
)";

const char* const kGestures = R"(
model gestures
bone tail -1 0 -5 0 0 0 0
bone pelvis -1 0 0 1 0 0 0
bone head pelvis 0 0 7 0 0 0
animation nod frames 2 fps 10
key head 0 1 2 3 0 0 0
key head 1 1 2 3 0 0 0
key tail 0 9 9 9 0 0 0
key tail 1 9 9 9 0 0 0
sequence nod
anim nod
sequence lean
anim nod
weight pelvis 0
)";

TEST(CombinedModel, AnIncludedSequencePosesTheRootsBonesThroughTheBoneMaps)
{
	CIncludingModelInfo info;
	info.Add("models/gestures.mdl", kGestures);
	qv::LogCapture log; // head hangs on spine in the root, on pelvis in the gestures
	const StudioHdr* root = info.Assemble(info.Add("models/poseroot.mdl", kPoseRoot));
	ASSERT_EQ(StudioHeader_SequenceCount(root), 3);
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	const Vector untouched(-1, -1, -1);
	Vector pos[STUDIO_MAX_BONES];
	Quaternion q[STUDIO_MAX_BONES];
	for (Vector& p : pos)
		p = untouched;
	ASSERT_TRUE(ComputeSequencePose(root, pos, q, 1, 0.0f, poses, BONE_USED_BY_ANYTHING, 0.0f));
	EXPECT_TRUE(Near(pos[0], Vector(0, 0, 1), 0.001f)) << "pelvis takes the gesture model's default";
	EXPECT_EQ(pos[1], untouched) << "spine is not in the gesture model";
	EXPECT_TRUE(Near(pos[2], Vector(1, 2, 3), 0.001f)) << "head's record lands on the root's head";

	// A bone of weight 0 in the sequence's model is left alone, by the pose and by the blend.
	for (Vector& p : pos)
		p = untouched;
	ASSERT_TRUE(ComputeSequencePose(root, pos, q, 2, 0.0f, poses, BONE_USED_BY_ANYTHING, 0.0f));
	EXPECT_EQ(pos[0], untouched);
	Vector other[STUDIO_MAX_BONES];
	Quaternion otherQ[STUDIO_MAX_BONES];
	for (Vector& p : other)
		p = Vector(5, 5, 5);
	BlendPoses(root, pos, q, 2, other, otherQ, 1.0f, BONE_USED_BY_ANYTHING);
	EXPECT_EQ(pos[0], untouched) << "weight 0 in the gesture model";
	EXPECT_EQ(pos[1], untouched) << "no spine in the gesture model";
	EXPECT_EQ(pos[2], Vector(5, 5, 5));

	// Accumulating the sequence into a pose weighs each root bone as its own
	// model's bone: the root's pelvis is the gestures' second bone, not its first.
	for (Vector& p : pos)
		p = untouched;
	MergeSequencePose(root, pos, q, 2, other, otherQ, 1.0f, BONE_USED_BY_ANYTHING);
	EXPECT_EQ(pos[0], untouched) << "weight 0 in the gesture model";
	EXPECT_EQ(pos[1], untouched) << "no spine in the gesture model";
	EXPECT_EQ(pos[2], Vector(5, 5, 5));
}

// Animation data kept in a separate block of the model comes from the engine.
class CBlockModelInfo final : public CStubModelInfo
{
public:
	CBlockModelInfo() { StudioHeader_SetModelInfo(this); }
	~CBlockModelInfo() { StudioHeader_SetModelInfo(nullptr); }
	const unsigned char* GetAnimBlock(const StudioHdr*, int block) override
	{
		asked = block;
		return loaded ? data.data() : nullptr;
	}
	std::vector<unsigned char> data = std::vector<unsigned char>(64, 0);
	bool loaded = true;
	int asked = 0;
};

TEST(CombinedModel, AnimationDataInABlockComesFromTheEngineOrStopsTheGame)
{
	CTestModel model(kGestures);
	CBlockModelInfo info;
	const StudioAnimDesc* nod = StudioHeader_GetAnimDesc(model, 0);
	studio::WriteInt(nod, studio::kAnimBlock, 2);
	studio::WriteInt(nod, studio::kAnimDataIndex, 16);
	EXPECT_EQ(reinterpret_cast<const unsigned char*>(StudioAnimDesc_GetAnimData(nod)), info.data.data() + 16);
	EXPECT_EQ(info.asked, 2);
	info.loaded = false;
	try
	{
		StudioAnimDesc_GetAnimData(nod);
		ADD_FAILURE() << "a block that cannot be loaded is fatal";
	}
	catch (const qv::FatalError& error)
	{
		EXPECT_STREQ(error.what(), "Error loading .ani file info block for 'gestures'\n");
	}
}

// The engine keeps each model's autoplay list; an engine without lists leaves
// the counting to the model's own sequences.
class CAutoplayModelInfo final : public CStubModelInfo
{
public:
	CAutoplayModelInfo() { StudioHeader_SetModelInfo(this); }
	~CAutoplayModelInfo() { StudioHeader_SetModelInfo(nullptr); }
	int GetAutoplayList(const StudioHdr* header, const uint16_t** list) override
	{
		if (!keeps)
			return CStubModelInfo::GetAutoplayList(header, list);
		*list = kept;
		return 2;
	}
	bool keeps = true;
	const uint16_t kept[2] = {3, 1};
};

TEST(CombinedModel, TheAutoplayListIsTheEnginesWhenItKeepsOne)
{
	CTestModel model(kMoves);
	CAutoplayModelInfo info;
	uint16_t scratch[8];
	const uint16_t* list = nullptr;
	EXPECT_EQ(StudioHeader_GetAutoplayList(model, &list, scratch, 8), 2);
	EXPECT_EQ(list, info.kept);
	info.keeps = false;
	ASSERT_EQ(StudioHeader_GetAutoplayList(model, &list, scratch, 8), 1);
	EXPECT_EQ(list, scratch);
	EXPECT_EQ(list[0], 0) << "moves' idle is its autoplay sequence";
}
} // namespace
