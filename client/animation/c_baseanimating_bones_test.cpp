// The client's bone setup on models the host builds: which bones a request
// computes and when, the array-size check, static models, attachments, the
// fade between sequences, the blend back from a ragdoll's pose and the bone
// access window.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "brodel1/studio/studio.h"
#include "client/animation/bone_setup.h"
#include "client/animation/c_animation_test_util.h"
#include "client/animation/c_baseanimating.h"
#include "platform/brodel0/dbg.h"
#include "shared/animation/bone_setup.h"
#include "platform/testing/qv_testing.h"

namespace
{
// A root, an arm 10 units out and a hand 10 further; the tip hangs 5 beyond the hand.
const char* const kArm = R"(
bone root -1 0 0 0 0 0 0
bone arm root 10 0 0 0 0 0
bone hand arm 10 0 0 0 0 0
bone spare root 0 0 5 0 0 0
attachment tip hand 5 0 0 0 0 0
hitboxset default
hitbox arm 0 -1 -1 -1 1 1 1
animation still frames 1
animation swing frames 11 fps 10
key arm 0 10 0 0 0 0 0
key arm 10 10 0 0 0 90 0
sequence idle loop fadeout 0.2
anim still
sequence swing loop fadein 0.2
anim swing
sequence reach fadein 0.3
anim swing
)";

// Counts the blends its bone setups run and the masks they were asked for.
// A leg the inverse kinematics can bend.
const char* const kLeg = R"(
bone hip -1 0 0 0 0 0 0
bone knee hip 10 0 -30 0 0 0
bone foot knee -10 0 -30 0 0 0
ikchain leg hip knee foot knee 1 0 0
animation stand frames 1
sequence stand loop
anim stand
)";

// A follower placed by its rule on the control bone's turn, and a tip hanging from the follower.
const char* const kTwist = R"(
bone root -1 0 0 0 0 0 0
bone control root 0 0 0 0 0 0
bone follower root 0 0 0 0 0 0
bone tip follower 3 0 0 0 0 0
procaxis follower control 2 1 0 0 0 10 0  2 0 0 0 20 0  3 0 0 0 30 0  4 0 0 0 40 0  5 0 0 0 50 0  6 0 0 0 60 0
animation still frames 1
sequence idle loop
anim still
)";

class CCountingAnimating final : public C_BaseAnimating
{
public:
	CCountingAnimating() { InitializeAsClientEntity(nullptr, 0); }
	void StandardBlendingRules(const StudioHdr* header, Vector pos[], Quaternion q[], float currentTime,
							   int boneMask) override
	{
		masks.push_back(boneMask);
		C_BaseAnimating::StandardBlendingRules(header, pos, q, currentTime, boneMask);
	}
	void ForceSequence(int sequence) { m_nSequence = sequence; }
	void NewSequenceParity() { m_nNewSequenceParity = (m_nNewSequenceParity + 1) & 7; }
	std::vector<int> masks;
};

class ClientBones : public ClientModelTest
{
protected:
	void SetUp() override
	{
		ClientModelTest::SetUp();
		UseModel(kArm);
	}
	CCountingAnimating* Spawn(const Vector& origin = Vector(), int sequence = 0)
	{
		auto* entity = new CCountingAnimating;
		PlaceModel(entity, origin);
		entity->ForceSequence(sequence);
		return entity;
	}
};

} // namespace

TEST_F(ClientBones, EachMaskIsComputedOnceAFrameAndLastFramesMasksUpFront)
{
	CCountingAnimating* entity = Spawn();
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_HITBOX, 1.0f));
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_HITBOX, 1.0f));
	EXPECT_EQ(entity->masks, std::vector<int>({BONE_USED_BY_HITBOX})) << "the same mask twice computes once";

	// Attachments after hitboxes: only the bones not yet computed.
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ATTACHMENT, 1.0f));
	EXPECT_EQ(entity->masks, std::vector<int>({BONE_USED_BY_HITBOX, BONE_USED_BY_ATTACHMENT}));

	// Next frame the first request computes everything the last frame asked for.
	NextFrame(1.1f);
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_HITBOX, 1.1f));
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ATTACHMENT, 1.1f));
	ASSERT_EQ(entity->masks.size(), 3u);
	EXPECT_EQ(entity->masks[2], BONE_USED_BY_HITBOX | BONE_USED_BY_ATTACHMENT);

	// Invalidating only this entity recomputes it in the same frame.
	entity->InvalidateBoneCache();
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_HITBOX, 1.1f));
	EXPECT_EQ(entity->masks.size(), 4u);
}

TEST_F(ClientBones, AFrameWithoutInterpolationDropsTheInverseKinematicsContext)
{
	UseModel(2, kLeg);
	auto* entity = new CCountingAnimating;
	PlaceModel(entity, Vector(), 2);
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
	ASSERT_NE(entity->IKContext(), nullptr) << "a model with a chain gets one";
	entity->Simulate();
	EXPECT_NE(entity->IKContext(), nullptr) << "an ordinary frame keeps its goals and locks";
	entity->AddEffects(EFFECTF_NOINTERP);
	entity->Simulate();
	EXPECT_EQ(entity->IKContext(), nullptr) << "reset with the latches";
	NextFrame(1.1f);
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.1f));
	EXPECT_NE(entity->IKContext(), nullptr) << "and made afresh by the next bone set-up";
	entity->Release();
}

TEST_F(ClientBones, AProceduralBoneIsPlacedByItsRuleAndTheBonesAfterItHangFromIt)
{
	UseModel(2, kTwist);
	auto* entity = new CCountingAnimating;
	PlaceModel(entity, Vector(20, 0, 0), 2);
	entity->SetAbsAngles(QAngle(0, 30, 0));
	Matrix3x4 bones[4];
	ASSERT_TRUE(entity->SetupBones(bones, 4, BONE_USED_BY_ANYTHING, 1.0f));
	// The rule applied to the set-up's own root and control bones gives the follower bit for bit.
	const StudioHdr* header = entity->GetModelPtr();
	Matrix3x4 expected[4] = {bones[0], bones[1], bones[1], bones[1]};
	ASSERT_TRUE(ComputeProceduralBone(header, 2, expected));
	EXPECT_EQ(memcmp(&bones[2], &expected[2], sizeof(Matrix3x4)), 0);
	EXPECT_FALSE(Near(Origin(bones[2]), Origin(bones[0]))) << "not left where its animation puts it";
	// The tip is the follower's matrix times its own place, as any animated bone.
	Matrix3x4 local, tip;
	AnglesToMatrixWithPosition(QAngle(0, 0, 0), Vector(3, 0, 0), local);
	ConcatTransforms(bones[2], local, tip);
	EXPECT_TRUE(Near(Origin(bones[3]), Origin(tip)));
	entity->Release();
}

TEST_F(ClientBones, AnArrayTooSmallForTheModelIsRefused)
{
	builder.m_bones.clear();
	for (int i = 0; i < 20; ++i)
	{
		CHostStudioModelBuilder::Bone bone;
		bone.name = "b" + std::to_string(i);
		bone.parent = i - 1;
		bone.position = Vector(i ? 1.0f : 0.0f, 0, 0);
		builder.m_bones.push_back(bone);
	}
	builder.m_attachments.clear();
	builder.m_hitboxSets.clear();
	Rebuild();
	CCountingAnimating* entity = Spawn();
	Matrix3x4 bones[20];
	qv::LogCapture log;
	EXPECT_FALSE(entity->SetupBones(bones, 10, BONE_USED_BY_ANYTHING, 1.0f));
	EXPECT_TRUE(log.Contains("SetupBones: invalid bone array size (10 - needs 20)")) << log.Text();
	// The cache is still good: the full array is answered without a second blend.
	EXPECT_TRUE(entity->SetupBones(bones, 20, BONE_USED_BY_ANYTHING, 1.0f));
	EXPECT_EQ(entity->masks.size(), 1u);
	EXPECT_TRUE(Near(Origin(bones[19]), Vector(19, 0, 0)));
}

TEST_F(ClientBones, AStaticModelGetsOnlyItsRootTransform)
{
	// The model, marked static in its header.
	studio::WriteInt(Header(), studio::kHdrFlags, studio::ReadInt(Header(), studio::kHdrFlags) | 0x10);
	CCountingAnimating* entity = Spawn(Vector(5, 6, 7));
	entity->SetAbsAngles(QAngle(0, 90, 0));
	Matrix3x4 bones[4];
	ASSERT_TRUE(entity->SetupBones(bones, 4, BONE_USED_BY_ANYTHING, 1.0f));
	EXPECT_TRUE(entity->masks.empty()) << "nothing is blended for a static model";
	Matrix3x4 root;
	AnglesToMatrixWithPosition(QAngle(0, 90, 0), Vector(5, 6, 7), root);
	for (int row = 0; row < 3; ++row)
		for (int column = 0; column < 4; ++column)
			EXPECT_NEAR(bones[0][row][column], root[row][column], 1e-5f);
	EXPECT_TRUE(Near(Origin(bones[2]), Vector())) << "other bones are left as they were";
}

TEST_F(ClientBones, AttachmentsFollowTheBonesAndTheWidthScale)
{
	CCountingAnimating* entity = Spawn(Vector(100, 0, 0));
	Vector origin;
	QAngle angles;
	EXPECT_FALSE(entity->GetAttachment(0, origin, angles));
	EXPECT_TRUE(Near(origin, Vector(100, 0, 0))) << "attachment 0 answers the entity's own origin";
	EXPECT_FALSE(entity->GetAttachment(2, origin, angles));

	ASSERT_TRUE(entity->GetAttachment(1, origin, angles));
	EXPECT_TRUE(Near(origin, Vector(125, 0, 0)));
	EXPECT_EQ(entity->masks, std::vector<int>({BONE_USED_BY_ATTACHMENT}));

	// The width scale stretches the whole model about its root, before the children hang on it.
	NextFrame(2.0f);
	entity->SetModelWidthScale(2.0f);
	ASSERT_TRUE(entity->GetAttachment(1, origin, angles));
	EXPECT_TRUE(Near(origin, Vector(150, 0, 0)));

	// In the entity's own frame the tip is where the model puts it, whatever the width scale did.
	entity->SetModelWidthScale(1.0f);
	entity->SetAbsAngles(QAngle(0, 90, 0));
	NextFrame(3.0f);
	ASSERT_TRUE(entity->GetAttachmentInEntitySpace(1, origin, angles));
	EXPECT_TRUE(Near(origin, Vector(25, 0, 0)));
	ASSERT_TRUE(entity->GetAttachment(1, origin, angles));
	EXPECT_TRUE(Near(origin, Vector(100, 25, 0)));

	// Without a model there is nothing to hang on.
	auto* bare = new CCountingAnimating;
	bare->SetAbsOrigin(Vector(1, 2, 3));
	EXPECT_FALSE(bare->GetAttachment(1, origin, angles));
	EXPECT_TRUE(Near(origin, Vector(1, 2, 3)));
	EXPECT_FALSE(bare->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
}

TEST_F(ClientBones, TheOldSequenceFadesOutSmoothly)
{
	CCountingAnimating* entity = Spawn(Vector(), 0);
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
	entity->SetSequence(1);
	// Seconds since the change, the old sequence's weight 3t^2 - 2t^3 of t = 1 - elapsed / 0.2.
	const struct
	{
		float elapsed;
		float weight;
	} kFade[] = {{0.0f, 1.0f}, {0.05f, 0.84375f}, {0.1f, 0.5f}, {0.15f, 0.15625f}};
	for (const auto& step : kFade)
	{
		NextFrame(1.0f + step.elapsed);
		ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f + step.elapsed));
		const auto& list = entity->SequenceTransitions();
		ASSERT_EQ(list.size(), 2u) << step.elapsed;
		EXPECT_EQ(list[0].m_nSequence, 0);
		EXPECT_EQ(list[1].m_nSequence, 1);
		EXPECT_NEAR(list[0].m_flWeight, step.weight, 1e-4f) << step.elapsed;
	}
	NextFrame(1.2f);
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.2f));
	EXPECT_EQ(entity->SequenceTransitions().size(), 1u) << "a faded sequence leaves the list";

	// The fade is the shorter of the old sequence's fade-out and the new one's fade-in.
	entity->SetSequence(2);
	NextFrame(1.3f);
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.3f));
	ASSERT_EQ(entity->SequenceTransitions().size(), 2u);
	EXPECT_NEAR(entity->SequenceTransitions()[0].m_flFadeOutTime, 0.2f, 1e-6f);

	// A new-sequence signal on the same sequence fades from itself.
	entity->NewSequenceParity();
	NextFrame(1.4f);
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.4f));
	EXPECT_EQ(entity->SequenceTransitions().back().m_nSequence, 2);
	EXPECT_GE(entity->SequenceTransitions().size(), 2u);
}

TEST_F(ClientBones, ASnapSequenceOrNoInterpolationEmptiesTheList)
{
	builder.m_sequences[1].flags |= 0x2;
	Rebuild();
	CCountingAnimating* entity = Spawn(Vector(), 0);
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
	entity->SetSequence(1);
	NextFrame(1.05f);
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.05f));
	EXPECT_EQ(entity->SequenceTransitions().size(), 1u);

	entity->AddEffects(0x8);
	entity->SetSequence(2);
	NextFrame(1.1f);
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.1f));
	ASSERT_EQ(entity->SequenceTransitions().size(), 1u);
	EXPECT_EQ(entity->SequenceTransitions()[0].m_nSequence, 2);
}

TEST_F(ClientBones, ANetworkedSequenceOutsideTheModelPlaysTheFirst)
{
	for (int sequence : {-2, -100, 3, 1000})
	{
		CCountingAnimating* entity = Spawn(Vector(), sequence);
		EXPECT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f)) << sequence;
		EXPECT_EQ(entity->GetSequence(), 0) << sequence;
	}
	// -1 is "no sequence": nothing is computed.
	CCountingAnimating* none = Spawn(Vector(), -1);
	EXPECT_FALSE(none->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
	EXPECT_TRUE(none->masks.empty());
}

TEST_F(ClientBones, AFreshSetupRecomputesAndKeepsTheBones)
{
	CCountingAnimating* entity = Spawn(Vector(0, 0, 0));
	Matrix3x4 bones[128];
	ASSERT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
	entity->SetAbsOrigin(Vector(0, 10, 0));
	ASSERT_TRUE(entity->SetupBonesAtTimeFresh(bones, 1.0f));
	EXPECT_EQ(entity->masks.size(), 3u) << "computed again, twice, in the same frame";
	EXPECT_TRUE(Near(Origin(bones[2]), Vector(20, 10, 0)));
	EXPECT_TRUE(Near(Origin(entity->CachedBones()[2]), Vector(20, 10, 0)));
	EXPECT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_ANYTHING, 1.0f));
	EXPECT_EQ(entity->masks.size(), 3u) << "and valid after";
}

TEST_F(ClientBones, TheRagdollPoseBlendsBackOverAFifthOfASecond)
{
	CCountingAnimating* entity = Spawn();
	RagdollInfo_t pose;
	pose.m_bActive = true;
	pose.m_flSaveTime = 1.0f;
	pose.m_nNumBones = 4;
	pose.m_rgBonePos[1] = Vector(10, 10, 0);
	pose.m_rgBonePos[2] = Vector(10, 0, 0);
	pose.m_rgBonePos[3] = Vector(0, 0, 5);
	entity->SetSavedRagdollPose(pose);
	Matrix3x4 bones[4];

	// Seconds since the save, and where the arm's bone then stands.
	const struct
	{
		float elapsed;
		Vector arm;
	} kBlend[] = {{0.0f, Vector(10, 10, 0)}, {0.1f, Vector(10, 5, 0)}, {0.15f, Vector(10, 2.5f, 0)}};
	for (const auto& step : kBlend)
	{
		NextFrame(1.0f + step.elapsed);
		ASSERT_TRUE(entity->SetupBones(bones, 4, BONE_USED_BY_ANYTHING, 1.0f + step.elapsed));
		EXPECT_TRUE(Near(Origin(bones[1]), step.arm)) << step.elapsed;
		EXPECT_TRUE(entity->SavedRagdollPose()->m_bActive);
	}
	NextFrame(1.25f);
	ASSERT_TRUE(entity->SetupBones(bones, 4, BONE_USED_BY_ANYTHING, 1.25f));
	EXPECT_FALSE(entity->SavedRagdollPose()->m_bActive) << "dropped after 0.2 s";
	EXPECT_TRUE(Near(Origin(bones[1]), Vector(10, 0, 0)));
}

TEST_F(ClientBones, AccessOutsideTheWindowIsReportedAtMostOnceASecond)
{
	CCountingAnimating* entity = Spawn();
	int savedLevel = GetDeveloperLevel();
	SetDeveloperLevel(1);
	m_globals.frametime = 0.01f;
	AllowBoneAccess(true, false);
	PushAllowBoneAccess(false, false);
	EXPECT_FALSE(IsBoneAccessAllowed(false));
	qv::LogCapture log;
	const struct
	{
		float realtime;
		bool reported;
	} kReports[] = {{5.0f, true}, {5.5f, false}, {6.0f, true}, {6.2f, false}};
	for (const auto& step : kReports)
	{
		m_globals.realtime = step.realtime;
		log.Clear();
		NextFrame(step.realtime);
		EXPECT_TRUE(entity->SetupBones(nullptr, -1, BONE_USED_BY_HITBOX, step.realtime)) << "the setup goes on";
		EXPECT_EQ(log.Contains("*** ERROR: Bone access not allowed (entity"), step.reported) << step.realtime;
	}
	PopBoneAccess();
	EXPECT_TRUE(IsBoneAccessAllowed(false));
	PopBoneAccess(); // an empty stack changes nothing
	EXPECT_TRUE(IsBoneAccessAllowed(false));

	// Pairs nest; AllowBoneAccess forgets what was saved.
	PushAllowBoneAccess(false, true);
	PushAllowBoneAccess(true, true);
	PopBoneAccess();
	EXPECT_FALSE(IsBoneAccessAllowed(false));
	EXPECT_TRUE(IsBoneAccessAllowed(true));
	AllowBoneAccess(false, false);
	PopBoneAccess();
	EXPECT_FALSE(IsBoneAccessAllowed(false));
	EXPECT_FALSE(IsBoneAccessAllowed(true));
	SetDeveloperLevel(savedLevel);
}
