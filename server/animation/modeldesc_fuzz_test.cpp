// Mutated model descriptions through the host's reader; every model it
// accepts is then walked by the animation code the way entities use it, so a
// model the host gives the game never leads the game outside the model.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "brodel1/math/collision.h"
#include "brodel1/studio/studio.h"
#include "platform/host/host_modeldesc.h"
#include "platform/host/host_studiomodel.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/animation_test_util.h"
#include "server/animation/bone_cache.h"
#include "server/animation/bone_ik.h"
#include "server/animation/bone_setup.h"
#include "server/animation/hitbox_trace.h"
#include "server/animation/studio_queries.h"

namespace
{
std::string ReadFixture(const std::string& name)
{
	std::ifstream in(qv::SourceDir() + "/server/animation/testdata/game/models/" + name);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

// What entities do with a model, over every sequence and record it has.
void WalkModel(const studiohdr_t* model)
{
	float poses[MAXSTUDIOPOSEPARAM] = {0.3f, 0.7f, 1.0f, 0.0f, 0.5f};
	const float controllers[MAXSTUDIOBONECTRLS] = {0.5f, 1.0f, 0.0f, 0.25f};
	Vector pos[MAXSTUDIOBONES];
	Quaternion q[MAXSTUDIOBONES];
	matrix3x4_t bones[MAXSTUDIOBONES];
	CIKState ik;
	int sequences = StudioHeader_SequenceCount(model);
	for (int s = 0; s < sequences && s < 6; ++s)
	{
		for (float cycle : {0.0f, 0.37f, 0.999f, 1.5f})
		{
			CBoneBitList computed;
			ik.Init(model, QAngle(0, 30, 0), Vector(1, 2, 3), cycle, s + 1, BONE_USED_BY_ANYTHING);
			InitBonePose(model, pos, q);
			AccumulateSequencePose(model, &ik, pos, q, s, cycle, poses, BONE_USED_BY_ANYTHING, 1.0f, cycle);
			AddAutoplaySequences(model, &ik, pos, q, poses, BONE_USED_BY_ANYTHING, cycle);
			ApplyBoneControllers(model, pos, q, controllers, BONE_USED_BY_ANYTHING);
			ik.UpdateGoals(pos, q, bones, computed);
			ik.SolveChains(pos, q, bones, computed);
			BuildBoneToWorld(model, QAngle(0, 30, 0), Vector(1, 2, 3), pos, q, -1, bones, BONE_USED_BY_ANYTHING);
		}
		Vector delta, velocity;
		QAngle turn;
		StudioHdr_SequenceDuration(model, s, poses);
		StudioHdr_SequenceMaxFrame(model, s, poses);
		StudioHdr_SequenceMovement(model, s, -0.5f, 2.5f, poses, delta, turn);
		StudioHdr_SequenceVelocity(model, s, 0.6f, poses, velocity);
		StudioHdr_SequenceCycleAtDistance(model, s, poses, 12.0f);
		GetSequenceLinearMotion(model, s, poses, &delta);
		animevent_t event;
		for (int index = 0, guard = 0;
			 (index = NextAnimationEvent(model, s, &event, 0.9f, 0.1f, index, 0.0f)) != 0 && guard < 1000; ++guard)
		{
		}
		int direction = 1;
		StudioHdr_FindTransitionSequence(model, s, (s + 1) % sequences, &direction);
		SelectWeightedSequence(model, StudioHdr_GetSequenceActivity(model, s), s);
		ComputeSequenceBoneTransform(model, s, 3, 0, bones[0]);
		StudioHdr_SequenceKeyValues(model, s, nullptr);
	}
	for (int b = 0; b < StudioHeader_BoneCount(model); ++b)
		ComputeProceduralBone(model, b, bones);
	matrix3x4_t* pointers[MAXSTUDIOBONES];
	for (int b = 0; b < MAXSTUDIOBONES; ++b)
		pointers[b] = &bones[b];
	for (int set = 0; set < StudioHeader_HitboxSetCount(model); ++set)
	{
		Ray ray;
		ray.Init(Vector(-50, 0, 30), Vector(50, 0, 30));
		TraceResult trace;
		TraceToHitboxes(ray, model, StudioHeader_HitboxSet(model, set), pointers, ~0u, trace);
		ray.Init(Vector(-50, 0, 30), Vector(50, 0, 30), Vector(-2, -2, -2), Vector(2, 2, 2));
		TraceToHitboxes(ray, model, StudioHeader_HitboxSet(model, set), pointers, ~0u, trace);
	}
	bonecacheparams_t params;
	params.pStudioHdr = model;
	params.pBoneToWorld = bones;
	params.boneMask = BONE_USED_BY_HITBOX;
	BoneCache_Destroy(BoneCache_Create(params));
	int body = 0;
	for (int g = 0; g < StudioHdr_GetNumBodyGroups(model); ++g)
		StudioHdr_SetBodygroup(model, body, g, 1);
	for (int i = 0; i < StudioHeader_AttachmentCount(model); ++i)
		StudioHeader_AttachmentBone(model, i);
	float fraction = 0.0f;
	for (int i = 0; i < MAXSTUDIOBONECTRLS; ++i)
		EncodeBoneControllerValue(model, i, 400.0f, fraction);
	for (int i = 0; i < MAXSTUDIOPOSEPARAM; ++i)
		EncodePoseParameterValue(model, i, -400.0f, fraction);
}

TEST(ModelDescriptionFuzz, AcceptedModelsAreSafeToAnimate)
{
	ResetAnimationRegistries();
	std::vector<std::string> seeds = {
		ReadFixture("walker.mdesc"),
		"bone root -1 0 0 0 0 0 0\nbone arm root 10 0 0 0 0 0\nbone hand arm 5 0 0 0 0 0\n"
		"procquat hand arm\ntrigger 2 0 90 0 1 0 0 0 45 0\n"
		"controller arm zr -90 90 0\nposeparam aim -90 90\nbodygroup head 3\nnode a\nnode b\ntransition a b b\n"
		"ikchain reach root arm hand\nikautolock reach 1 0\n"
		"animation a frames 3\nkey arm 0 10 0 0 0 0 0\nkey arm 2 10 0 4 0 90 0\n"
		"movement 2 1 2 0 1 0 0 3 0 0\nikrule 1 reach 0 0 0.5 0.6 1.2 compressed\nikerror 0 0 0 0 0 0 0\n"
		"animation b delta frames 2\nkey hand 1 1 0 0 0 0 0\n"
		"sequence s loop autoplay\nblend 2 1 a b\nblendparam 0 aim -90 90\nposekeys 0 -90 90\n"
		"event 0.5 AE_NPC_LEFTFOOT\nautolayer t 0 0 0 0\nnodes a b\niklock reach 1 0.5\nkeyvalues { \"k\" \"v\" }\n"
		"sequence t delta post realtime\nanim b\n",
	};
	qvfuzz::Campaign campaign(seeds, qvfuzz::Mutator({"-1", "0", "1e30", "128", "4096", "loop", "delta", "\n",
													  "blend 3 3", "frames 4096", "root", "arm", "foot_l", "\"", "//",
													  "autolayer s 0 0 0 0\n", "ikrule 3 leftleg 20 0 0 1 1\n"}));
	int accepted = 0;
	int inputs = campaign.Run(qvfuzz::Iterations(1500),
							  [&accepted](const std::string& input, qvfuzz::Rng&)
							  {
								  qv::LogCapture quiet;
								  CHostStudioModelBuilder builder("models/fuzz.mdl");
								  if (!HostModelDesc_Parse("fuzz.mdesc", input.c_str(), builder))
								  {
									  ASSERT_TRUE(builder.m_bones.empty());
									  return;
								  }
								  ++accepted;
								  std::vector<unsigned char> image = builder.Build();
								  WalkModel(reinterpret_cast<const studiohdr_t*>(image.data()));
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(1500));
	EXPECT_GT(accepted, inputs / 4) << "most mutations still make a model to walk";
}
} // namespace
