// Inverse kinematics: rule ramps, the two-bone knee, chain solving with its
// reach limits, goals that latch over consecutive frames, and locks.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "brodel1/studio/combinedmodel.h"
#include "brodel1/studio/studio.h"
#include "server/animation/animation_test_util.h"
#include "shared/animation/bone_ik.h"
#include "shared/animation/bone_setup.h"

namespace
{
// A leg hanging from the pelvis: thigh and calf 18 units each, the knee bent
// forward a little; bones point down the limb along their x axes.
const char* const kLeg = R"(
bone pelvis -1 0 0 36 0 0 0
bone thigh pelvis 0 4 0 80 0 0
bone calf thigh 18 0 0 20 0 0
bone foot calf 18 0 0 -10 0 0
ikchain leg thigh calf foot knee 0 0 1
ikchain loose thigh calf foot
animation stand
key pelvis 0 0 0 36 0 0 0
ikrule 3 leg 0 0 0 1 1
animation release
key pelvis 0 0 0 36 0 0 0
ikrule 4 leg 0 0 0 1 1
sequence stand loop
anim stand
sequence release
anim release
sequence locked
anim stand
iklock leg 1 0
)";

// These follow the order of the bone lines in kLeg, which decides each bone's index. A bone
// inserted before foot in that text shifts these values too.
enum
{
	kPelvis,
	kThigh,
	kCalf,
	kFoot
};

// Column 3 of a 3x4 bone matrix holds the translation, so this is the bone's position in the space
// the matrix maps to.
Vector Origin(const Matrix3x4& m)
{
	Vector v;
	MatrixGetColumn(m, 3, v);
	return v;
}

// Rising example: cycle 0.3 gives (0.3 - 0.2) / (0.4 - 0.2) = 0.5. In the last case the ramp runs
// past 1, so cycle 0.05 is read as 1.05 and gives (1.1 - 1.05) / (1.1 - 1.0) = 0.5.
TEST(IKRuleRampWeight, RampsHoldsAndWraps)
{
	struct Case
	{
		float start, peak, tail, end, cycle, weight;
	};
	const Case cases[] = {
		{0.2f, 0.4f, 0.6f, 0.8f, 0.1f, 0.0f}, {0.2f, 0.4f, 0.6f, 0.8f, 0.3f, 0.5f},
		{0.2f, 0.4f, 0.6f, 0.8f, 0.5f, 1.0f}, {0.2f, 0.4f, 0.6f, 0.8f, 0.7f, 0.5f},
		{0.2f, 0.4f, 0.6f, 0.8f, 0.8f, 0.0f}, {0.9f, 0.95f, 1.0f, 1.1f, 0.05f, 0.5f}, // shifted by one cycle
	};
	for (const Case& c : cases)
		EXPECT_NEAR(IKRuleRampWeight(c.start, c.peak, c.tail, c.end, c.cycle), c.weight, 1e-5f) << c.cycle;
}

TEST(SolveTwoBoneKnee, KneePointAndFailures)
{
	Vector knee;
	// The hip sits at the origin. With sides 5 and 5 and the foot 8 away, the knee lies (25 - 25 +
	// 64) / 16 = 4 along the line to the foot and sqrt(25 - 16) = 3 off it, toward the given
	// direction.
	ASSERT_TRUE(SolveTwoBoneKnee(5.0f, 5.0f, Vector(8, 0, 0), Vector(0, 1, 0), knee));
	EXPECT_TRUE(Near(knee, Vector(4, 3, 0)));
	EXPECT_FALSE(SolveTwoBoneKnee(5.0f, 5.0f, Vector(0, 0, 0), Vector(0, 1, 0), knee))
		<< "a foot on the hip has no direction to bend in";
	EXPECT_FALSE(SolveTwoBoneKnee(5.0f, 5.0f, Vector(12, 0, 0), Vector(0, 1, 0), knee)) << "out of reach";
}

// A pose in two forms: pos and q are relative to the parent bone, bones holds world matrices.
// Nothing keeps them in step, so after a change to pos or q the matrices are stale until
// BuildBoneToWorld runs again.
struct Leg
{
	Vector pos[STUDIO_MAX_BONES];
	Quaternion q[STUDIO_MAX_BONES];
	Matrix3x4 bones[STUDIO_MAX_BONES];
	Leg(const StudioHdr* model)
	{
		InitBonePose(model, pos, q);
		BuildBoneToWorld(model, QAngle(0, 0, 0), Vector(0, 0, 0), pos, q, -1, bones, BONE_USED_BY_ANYTHING);
	}
	float HipToFoot() const { return (Origin(bones[kFoot]) - Origin(bones[kThigh])).Length(); }
};

TEST(SolveIKChain, ReachLimits)
{
	CTestModel model(kLeg);
	{
		Leg leg(model);
		// The goal is sqrt(10 * 10 + 20 * 20) = 22.4 units from the hip, well inside the 36 units
		// of thigh and calf, so no limit applies.
		Vector goal = Origin(leg.bones[kThigh]) + Vector(10, 0, -20);
		ASSERT_TRUE(SolveIKChain(model, 0, goal, leg.bones));
		EXPECT_TRUE(Near(Origin(leg.bones[kFoot]), goal, 1e-3f));
		// Solving may turn the thigh but must not stretch it: the knee stays 18 units from the
		// hip.
		EXPECT_NEAR((Origin(leg.bones[kCalf]) - Origin(leg.bones[kThigh])).Length(), 18.0f, 1e-3f);
		EXPECT_GT(Origin(leg.bones[kCalf]).x, Origin(leg.bones[kThigh]).x) << "the knee bends forward";
	}
	{
		Leg leg(model);
		// A goal 100 units down is far beyond 36, yet the solve still succeeds: the foot stops at
		// 0.9998 * 36 = 35.9928 units from the hip.
		ASSERT_TRUE(SolveIKChain(model, 0, Origin(leg.bones[kThigh]) + Vector(0, 0, -100), leg.bones));
		EXPECT_NEAR(leg.HipToFoot(), 0.9998f * 36.0f, 1e-3f) << "almost straight, never straight";
	}
	{
		CTestModel uneven(kLeg);
		// A calf of 8 units against a thigh of 18 cannot fold closer than 10, so a goal 1 unit
		// from the hip is moved out to 10.5. With equal bones the difference would be 0 and this
		// limit would not show.
		uneven.builder.m_bones[kFoot].position = Vector(8, 0, 0);
		uneven.Rebuild();
		Leg leg(uneven);
		ASSERT_TRUE(SolveIKChain(uneven, 0, Origin(leg.bones[kThigh]) + Vector(0, 0, -1), leg.bones));
		EXPECT_NEAR(leg.HipToFoot(), 1.05f * 10.0f, 1e-3f) << "pushed out to 1.05 of the legs' difference";
	}
	{
		CTestModel straight(kLeg);
		// Identity rotations make calf and foot continue along the thigh's x axis, leaving no bend
		// to copy. Chain 1, "loose", names no knee direction either. The goal is 20.6 units away,
		// so distance is not what makes the solve fail.
		straight.builder.m_bones[kCalf].rotation = Quaternion(0, 0, 0, 1);
		straight.builder.m_bones[kFoot].rotation = Quaternion(0, 0, 0, 1);
		straight.Rebuild();
		Leg leg(straight);
		// The solver works on the matrices in place, so a copy is needed to show that a failed
		// solve leaves the foot exactly where it was.
		Matrix3x4 before = leg.bones[kFoot];
		EXPECT_FALSE(SolveIKChain(straight, 1, Origin(leg.bones[kThigh]) + Vector(5, 0, -20), leg.bones))
			<< "a straight leg without a knee direction cannot tell which way to bend";
		EXPECT_TRUE(Near(Origin(leg.bones[kFoot]), Origin(before), 0.0f));
	}
}

// One bone setup with inverse kinematics, as the animated entity runs it.
void SetupBonesWithIK(const StudioHdr* model, CIKState& ik, int sequence, const Vector& origin, int counter, Leg& leg)
{
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	ik.Init(model, QAngle(0, 0, 0), origin, 0.0f, counter, BONE_USED_BY_ANYTHING);
	// The pose starts afresh on each call, so only the CIKState carries anything from one frame to
	// the next.
	InitBonePose(model, leg.pos, leg.q);
	AccumulateSequencePose(model, &ik, leg.pos, leg.q, sequence, 0.5f, poses, BONE_USED_BY_ANYTHING, 1.0f, 0.0f);
	// One set of bits goes through both calls, goals first and chains second. The solved result
	// comes back in pos and q, which is why the world matrices are built once more from them at
	// the end.
	BonesDoneBits computed;
	ik.UpdateGoals(leg.pos, leg.q, leg.bones, computed);
	ik.SolveChains(leg.pos, leg.q, leg.bones, computed);
	BuildBoneToWorld(model, QAngle(0, 0, 0), origin, leg.pos, leg.q, -1, leg.bones, BONE_USED_BY_ANYTHING);
}

TEST(CIKState, GoalsLatchOverConsecutiveFrames)
{
	CTestModel model(kLeg);
	CIKState ik;
	Leg leg(model);
	SetupBonesWithIK(model, ik, 0, Vector(0, 0, 0), 1, leg);
	// Goal(0) is read next, so the test must stop here if the slots do not exist.
	ASSERT_EQ(ik.GoalCount(), IK_GOAL_SLOTS);
	ASSERT_TRUE(ik.Goal(0).IsActive());
	EXPECT_TRUE(ik.Goal(0).isLatched);
	Vector planted = Origin(leg.bones[kFoot]);

	// The body moves; the latched foot stays where it was planted.
	SetupBonesWithIK(model, ik, 0, Vector(4, 0, 0), 2, leg);
	// Four units sideways keeps the planted foot reachable: the hip is 35.45 above it, and
	// sqrt(35.45 * 35.45 + 4 * 4) = 35.68 is still under 35.99.
	EXPECT_TRUE(Near(Origin(leg.bones[kFoot]), planted, 0.05f));
	// The offset runs from the animated foot, now at x 4, back to the planted one at x 0.
	EXPECT_TRUE(Near(ik.Goal(0).deltaPos, Vector(-4, 0, 0), 0.05f));

	// A frame skipped lets go: the foot follows the body again.
	SetupBonesWithIK(model, ik, 0, Vector(8, 0, 0), 4, leg);
	EXPECT_TRUE(Near(Origin(leg.bones[kFoot]), planted + Vector(8, 0, 0), 0.05f));
}

TEST(CIKState, LatchedGoalsOutOfReachFade)
{
	CTestModel model(kLeg);
	CIKState ik;
	Leg leg(model);
	SetupBonesWithIK(model, ik, 0, Vector(0, 0, 0), 1, leg);
	// Raising the body by 40 puts the hip about 75 units from the planted foot, twice the leg's
	// length.
	SetupBonesWithIK(model, ik, 0, Vector(0, 0, 40), 2, leg);
	EXPECT_LE(ik.Goal(0).latch, 0.2f) << "faded by 0.8 a pass until it lets go";
	// The lower bound shows that fading stops at the first value not above 0.2. From 1, seven
	// passes leave 0.21 and the eighth leaves 0.168.
	EXPECT_GT(ik.Goal(0).latch, 0.2f * 0.8f);
}

TEST(CIKState, FullStrengthRulesReplaceTheChainsRules)
{
	CTestModel model(kLeg);
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	CIKState ik;
	ik.Init(model, QAngle(0, 0, 0), Vector(0, 0, 0), 0.0f, 1, BONE_USED_BY_ANYTHING);
	// The last argument is the strength the rules are added with; the same sequence is added twice
	// to show that partial rules are not merged.
	ik.AddSequenceRules(0, 0.5f, poses, 0.5f);
	ik.AddSequenceRules(0, 0.5f, poses, 0.5f);
	EXPECT_EQ(ik.ChainRules(0).size(), 2u) << "partial rules gather";
	ik.AddSequenceRules(0, 0.5f, poses, 1.0f);
	EXPECT_EQ(ik.ChainRules(0).size(), 1u) << "a full-strength rule empties its chain first";
	ik.AddSequenceRules(1, 0.5f, poses, 1.0f);
	EXPECT_EQ(ik.ChainRules(0).size(), 0u) << "a full-strength release empties the chain and is not kept";
}

TEST(CIKState, RulesNamingSlotsOrChainsOutsideTheModelAreSkipped)
{
	CTestModel model(kLeg);
	model.builder.m_animations[0].ikRules[0].slot = 12;
	// The model has two chains, so index 5 must be dropped before it is used to pick a rule list.
	// Each bad rule sits in its own animation, reached through sequences 0 and 1.
	model.builder.m_animations[1].ikRules[0].chain = 5;
	model.Rebuild();
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	CIKState ik;
	ik.Init(model, QAngle(0, 0, 0), Vector(0, 0, 0), 0.0f, 1, BONE_USED_BY_ANYTHING);
	ik.AddSequenceRules(0, 0.5f, poses, 1.0f);
	ik.AddSequenceRules(1, 0.5f, poses, 1.0f);
	EXPECT_EQ(ik.GoalCount(), 0);
	EXPECT_EQ(ik.ChainRules(0).size(), 0u);
}

TEST(CIKState, LocksPutTheFootBack)
{
	CTestModel model(kLeg);
	Leg leg(model);
	Vector recorded = Origin(leg.bones[kFoot]);
	CIKState locks;
	locks.Init(model, QAngle(0, 0, 0), Vector(0, 0, 0), 0.0f, 0, BONE_USED_BY_ANYTHING);
	// Locks are recorded from the pose before it changes and solved after; the other way round
	// there would be no earlier foot position to return to.
	locks.RecordSequenceLocks(2, leg.pos, leg.q);
	// Dropping by 6 shortens the distance from hip to foot from 35.45 to 29.45, so the knee can
	// bend to take it up. Raising the body as far would put the foot out of reach.
	leg.pos[kPelvis].z -= 6.0f; // the body drops; the leg can still reach
	locks.SolveSequenceLocks(2, leg.pos, leg.q);
	BuildBoneToWorld(model, QAngle(0, 0, 0), Vector(0, 0, 0), leg.pos, leg.q, -1, leg.bones, BONE_USED_BY_ANYTHING);
	EXPECT_TRUE(Near(Origin(leg.bones[kFoot]), recorded, 0.01f));
	QAngle angles;
	MatrixToAngles(leg.bones[kFoot], angles);
	// The pitches add up to 80 + 20 - 10 = 90. Only pitch is compared, because at 90 degrees yaw
	// and roll are no longer separate angles.
	EXPECT_NEAR(angles.x, 90.0f, 0.1f) << "with the recorded world rotation";
}

TEST(AddAutoplaySequences, AutoplayLocksHoldTheFootThroughTheAutoplayPass)
{
	// The leg with a sequence that always plays and drops the body, and an automatic lock.
	const std::string description = std::string(kLeg) + R"(
animation dropped
key pelvis 0 0 0 30 0 0 0
sequence drop autoplay loop
anim dropped
ikautolock leg 1 0
)";
	CTestModel model(description.c_str());
	ASSERT_EQ(StudioHeader_IKAutoplayLockCount(model), 1);
	// The autoplay list read from the model itself: a model-information service another test left
	// installed could answer for an earlier model at the same address.
	struct NoModelInfo
	{
		// The initialiser saves the current service before the constructor's body clears it, and
		// the destructor puts it back however the test leaves its scope.
		IModelInfo* saved = StudioHeader_ModelInfo();
		NoModelInfo() { StudioHeader_SetModelInfo(nullptr); }
		~NoModelInfo() { StudioHeader_SetModelInfo(saved); }
	} noModelInfo;
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	Leg locked(model);
	const Vector recorded = Origin(locked.bones[kFoot]);
	CIKState ik;
	ik.Init(model, QAngle(0, 0, 0), Vector(0, 0, 0), 0.0f, 0, BONE_USED_BY_ANYTHING);
	AddAutoplaySequences(model, &ik, locked.pos, locked.q, poses, BONE_USED_BY_ANYTHING, 0.0f);
	BuildBoneToWorld(model, QAngle(0, 0, 0), Vector(0, 0, 0), locked.pos, locked.q, -1, locked.bones,
					 BONE_USED_BY_ANYTHING);
	// Without this check the foot could pass simply because the autoplay sequence never moved the
	// body.
	EXPECT_TRUE(Near(Origin(locked.bones[kPelvis]), Vector(0, 0, 30), 0.01f)) << "the body dropped";
	EXPECT_TRUE(Near(Origin(locked.bones[kFoot]), recorded, 0.01f)) << "the foot held where it was";

	// Without a state the same pass leaves the foot to fall with the body.
	Leg free(model);
	AddAutoplaySequences(model, nullptr, free.pos, free.q, poses, BONE_USED_BY_ANYTHING, 0.0f);
	BuildBoneToWorld(model, QAngle(0, 0, 0), Vector(0, 0, 0), free.pos, free.q, -1, free.bones,
					 BONE_USED_BY_ANYTHING);
	EXPECT_TRUE(Near(Origin(free.bones[kFoot]), recorded + Vector(0, 0, -6), 0.01f));
}

TEST(CIKGoal, Setters)
{
	CIKGoal goal;
	goal.radius = 2.0f;
	goal.SetPositionOnSlope(Vector(0, 0, 10), Vector(0, 0, 1));
	EXPECT_EQ(goal.idealPos, Vector(0, 0, 10)) << "flat ground";
	goal.SetPositionOnSlope(Vector(0, 0, 10), Vector(0.6f, 0, 0.8f));
	// The drop is radius times the slope's run over its rise: 2 * 0.6 / 0.8 = 1.5, giving 8.5. The
	// steeper normal below would give 2.67 by the same sum, but the drop there is only 2.
	EXPECT_NEAR(goal.idealPos.z, 10.0f - 2.0f * 0.6f / 0.8f, 1e-5f);
	goal.SetPositionOnSlope(Vector(0, 0, 10), Vector(0.8f, 0, 0.6f));
	EXPECT_NEAR(goal.idealPos.z, 8.0f, 1e-5f) << "steep: lowered by the radius";
	goal.SetNormal(Vector(0, 0, 1));
	Matrix3x4 m;
	QuaternionToMatrix(goal.idealQ, m);
	Vector up;
	// A normal fixes just the up axis and leaves the turn about it open, so the z column is
	// compared rather than the quaternion.
	MatrixGetColumn(m, 2, up);
	EXPECT_TRUE(Near(up, Vector(0, 0, 1), 1e-4f));
	// Both start non-zero so that the effect of ResetLatch can be seen.
	goal.weight = 1.0f;
	goal.latch = 1.0f;
	goal.ResetLatch();
	EXPECT_FALSE(goal.IsActive());
	EXPECT_EQ(goal.latch, 0.0f);
}
} // namespace
