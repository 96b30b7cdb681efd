// Accumulating sequences into a pose (weights, deltas, automatic layers),
// controllers, the encoding of controller and pose values, procedural bones
// and the bone-to-world matrices.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

#include "brodel1/studio/studio.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/animation_test_util.h"
#include "shared/animation/bone_setup.h"

namespace
{
// The tests name bones and sequences by their order here: root 0, arm 1, hand 2; stand 0, reach 1,
// add 2, layered 3, faded 4, crossfaded 5, lift 6, spinner 7, forever 8, branching 9. Inserting
// one in the middle shifts those numbers. The arm rests at x = 10, "base" keeps it there and
// "raised" puts it at 20, so x = 10 + 10 x weight shows how much of a raised sequence got through.
const char* const kModel = R"(
bone root -1 0 0 0 0 0 0
bone arm root 10 0 0 0 0 0
bone hand arm 5 0 0 0 0 0
controller arm zr -90 90 0
controller arm x 0 10 1
poseparam open 0 90
poseparam twist -45 45
poseparam wrap 0 360
animation base
key arm 0 10 0 0 0 0 0
animation raised
key arm 0 20 0 0 0 0 0
animation nudge delta
key arm 0 4 0 0 0 90 0
animation ramp frames 11
key hand 0 5 0 0 0 0 0
key hand 10 5 0 10 0 0 0
sequence stand
anim base
sequence reach
anim raised
sequence add delta
anim nudge
sequence layered
anim base
autolayer lift 0 0 0 0
sequence faded
anim base
autolayer lift 0.2 0.4 0.6 0.8
sequence crossfaded
anim base
autolayer lift 0.2 0.4 0.6 0.8 xfade
sequence lift
anim raised
sequence spinner autoplay realtime loop
anim ramp
sequence forever
anim base
autolayer forever 0 0 0 0
sequence branching
anim base
autolayer branching 0 0 0 0
autolayer branching 0 0 0 0
autolayer branching 0 0 0 0
)";

// Positions and rotations are relative to the parent bone: the hand holds 5, not the 15 it has in
// the model. The arrays have the full bone limit, so any model fits.
struct Pose
{
	Vector pos[STUDIO_MAX_BONES];
	Quaternion q[STUDIO_MAX_BONES];
};

float Yaw(const Quaternion& q)
{
	QAngle angles;
	QuaternionToAngles(q, angles);
	return angles.y;
}

TEST(AccumulateSequencePose, WeightsAreClamped)
{
	CTestModel model(kModel);
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	struct Case
	{
		float weight;
		float x;
	};
	// Between 10 and 20 a weight of 0.5 gives 15. A weight of 1.5 acts as 1 and -0.2 as 0;
	// unclamped they would give 25 and 8.
	const Case cases[] = {{1.5f, 20.0f}, {0.5f, 15.0f}, {-0.2f, 10.0f}};
	for (const Case& c : cases)
	{
		// Accumulating changes the pose it is given, so each case starts from a fresh rest pose.
		Pose p;
		InitBonePose(model, p.pos, p.q);
		AccumulateSequencePose(model, nullptr, p.pos, p.q, 1, 0.0f, poses, BONE_USED_BY_ANYTHING, c.weight, 0.0f);
		EXPECT_NEAR(p.pos[1].x, c.x, 0.01f) << "weight " << c.weight;
	}
}

TEST(AccumulateSequencePose, DeltaAddsAShareOfItsMotion)
{
	CTestModel model(kModel);
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	Pose p;
	InitBonePose(model, p.pos, p.q);
	AccumulateSequencePose(model, nullptr, p.pos, p.q, 2, 0.0f, poses, BONE_USED_BY_ANYTHING, 0.5f, 0.0f);
	// A delta is added to the pose: 10 + 0.5 x 4 = 12. Blending towards it like an ordinary
	// sequence would give 10 + 0.5 x (4 - 10) = 7.
	EXPECT_NEAR(p.pos[1].x, 12.0f, 0.01f) << "half of the delta's 4 units";
	EXPECT_NEAR(Yaw(p.q[1]), 45.0f, 0.1f) << "half of its quarter turn";
}

TEST(AccumulateSequencePose, AutomaticLayers)
{
	CTestModel model(kModel);
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	struct Case
	{
		const char* what;
		int sequence;
		float cycle, weight;
		float x;
	};
	// The parents all play "base", which leaves the arm at 10, so any rise comes from the "lift"
	// layer. The layer of "faded" climbs from 0.2 to 0.4, holds to 0.6 and falls to 0.8. At 0.3
	// its weight is 0.1 / 0.2 = 0.5, giving 15, and at 0.7 it is again 0.5. The cross-faded layer
	// at 0.7 stays at the full 20 instead.
	const Case cases[] = {
		{"start equals end: the parent's cycle and weight", 3, 0.3f, 0.5f, 15.0f},
		{"before the layer starts", 4, 0.1f, 1.0f, 10.0f},
		{"halfway up its ramp", 4, 0.3f, 1.0f, 15.0f},
		{"at full weight between peak and tail", 4, 0.5f, 1.0f, 20.0f},
		{"at its end, which is exclusive", 4, 0.8f, 1.0f, 10.0f},
		{"cross-fade in the tail at parent weight 1", 5, 0.7f, 1.0f, 20.0f},
		{"plain fade in the tail", 4, 0.7f, 1.0f, 15.0f},
	};
	for (const Case& c : cases)
	{
		Pose p;
		InitBonePose(model, p.pos, p.q);
		AccumulateSequencePose(model, nullptr, p.pos, p.q, c.sequence, c.cycle, poses, BONE_USED_BY_ANYTHING, c.weight,
							   0.0f);
		EXPECT_NEAR(p.pos[1].x, c.x, 0.01f) << c.what;
	}
}

TEST(AccumulateSequencePose, SelfNestingLayersStopWithOneWarning)
{
	CTestModel model(kModel);
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	Pose p;
	InitBonePose(model, p.pos, p.q);
	qv::LogCapture log;
	// Three poses are played, so a warning given once per pose would also fail the check below.
	for (int i = 0; i < 3; ++i)
		AccumulateSequencePose(model, nullptr, p.pos, p.q, 8, 0.0f, poses, BONE_USED_BY_ANYTHING, 1.0f, 0.0f);
	// Each nested pass plays "base" again, so the arm stays at 10 however deep the nesting went.
	EXPECT_NEAR(p.pos[1].x, 10.0f, 0.01f);
	std::string text = log.Warnings();
	size_t first = text.find("automatic layers nest deeper");
	EXPECT_NE(first, std::string::npos) << text;
	EXPECT_EQ(text.find("automatic layers nest deeper", first + 1), std::string::npos) << "warned once";
}

// A sequence that layers itself several times would play 3^16 layers in one pose
// within the nesting limit; the layers one pose plays are counted instead.
TEST(AccumulateSequencePose, BranchingSelfLayersPlayABoundedNumberOfLayers)
{
	CTestModel model(kModel);
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	Pose p;
	InitBonePose(model, p.pos, p.q);
	qv::LogCapture log;
	// The steady clock cannot be set back or forward, so the measured time is real elapsed time.
	const auto start = std::chrono::steady_clock::now();
	AccumulateSequencePose(model, nullptr, p.pos, p.q, 9, 0.0f, poses, BONE_USED_BY_ANYTHING, 1.0f, 0.0f);
	// Playing a second pose shows that the bound on layers holds from one pose to the next; the
	// limit of a second covers both.
	AccumulateSequencePose(model, nullptr, p.pos, p.q, 9, 0.0f, poses, BONE_USED_BY_ANYTHING, 1.0f, 0.0f);
	const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
	EXPECT_LT(seconds, 1.0) << "two poses of a self-layering sequence";
	EXPECT_NEAR(p.pos[1].x, 10.0f, 0.01f);
}

TEST(AddAutoplaySequences, RealTimeSequencesFollowTheClock)
{
	CTestModel model(kModel);
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	Pose p;
	InitBonePose(model, p.pos, p.q);
	// "ramp": 11 frames at 30 per second, 3 cycles a second; at 1.1 s it is at cycle 0.3.
	AddAutoplaySequences(model, nullptr, p.pos, p.q, poses, BONE_USED_BY_ANYTHING, 1.1f);
	// Cycle 0.3 of the ten steps between 11 frames is frame 3, and the hand's z runs from 0 at
	// frame 0 to 10 at frame 10.
	EXPECT_NEAR(p.pos[2].z, 3.0f, 0.02f);
}

TEST(ApplyBoneControllers, MoveAndTurn)
{
	CTestModel model(kModel);
	Pose p;
	InitBonePose(model, p.pos, p.q);
	// Slot 0 turns the arm by -90 + 0.75 x 180 = 45 degrees. Slot 1 is clamped from 1.5 to 1, so
	// it adds the full 10 to the arm's own 10.
	const float controllers[STUDIO_MAX_BONE_CTRLS] = {0.75f, 1.5f, 0, 0};
	ApplyBoneControllers(model, p.pos, p.q, controllers, BONE_USED_BY_ANYTHING);
	EXPECT_NEAR(p.pos[1].x, 20.0f, 0.001f) << "a move controller adds its value, clamped to its range";
	EXPECT_NEAR(Yaw(p.q[1]), 45.0f, 0.01f) << "a turn controller turns by its value";
}

TEST(Encoding, ControllersAndPoseParameters)
{
	CTestModel model(R"(
bone root -1 0 0 0 0 0 0
controller root zr 0 360 0
controller root zr -45 45 1
controller root zr 90 -90 2
controller root x 0 10 3
poseparam yaw -180 180 loop 360
poseparam reach 0 90
poseparam lift 10 90
poseparam flat 5 5
)");
	// The applied value is what the call returns, after wrapping and clamping; the fraction comes
	// back through the reference and is the form that gets decoded again.
	struct ControllerCase
	{
		int slot;
		float value, applied, fraction;
	};
	// In slot 2, 30 is turned to -30 before it is measured from 90 down to -90: (-30 - 90) / -180
	// = 0.667, while the call still returns 30. An empty slot returns the value unchanged with
	// fraction 0.
	const ControllerCase controllers[] = {
		{0, 370.0f, 10.0f, 10.0f / 360.0f},       // a wide turning range wraps by whole turns
		{1, 200.0f, -45.0f, 0.0f},                // 200 is -160 in a narrow range, below its start
		{2, 30.0f, 30.0f, 0.5f + 30.0f / 180.0f}, // end below start: the value is turned round
		{3, 15.0f, 10.0f, 1.0f},
		{5, 3.0f, 3.0f, 0.0f}, // no controller in that slot
	};
	for (const ControllerCase& c : controllers)
	{
		// No case expects -1, so a path that forgets to write the fraction fails.
		float fraction = -1.0f;
		EXPECT_NEAR(EncodeBoneControllerValue(model, c.slot, c.value, fraction), c.applied, 1e-4f) << c.slot;
		EXPECT_NEAR(fraction, c.fraction, 1e-5f) << c.slot;
	}
	// Halfway from -45 to 45 is 0.
	EXPECT_FLOAT_EQ(DecodeBoneControllerValue(model, 1, 0.5f), 0.0f);

	struct PoseCase
	{
		int index;
		float value, applied, fraction;
	};
	// Yaw loops over 360, so 190 becomes -170, which is 10 degrees past the start at -180. The
	// other three do not loop and are clamped to their nearest end.
	const PoseCase poses[] = {
		{0, 190.0f, -170.0f, 10.0f / 360.0f},
		{1, -10.0f, 0.0f, 0.0f},
		{2, 0.0f, 10.0f, 0.0f},
		{3, 7.0f, 5.0f, 0.0f}, // an empty range has fraction 0, never a division by zero
	};
	for (const PoseCase& c : poses)
	{
		float fraction = -1.0f;
		EXPECT_NEAR(EncodePoseParameterValue(model, c.index, c.value, fraction), c.applied, 1e-4f) << c.index;
		EXPECT_NEAR(fraction, c.fraction, 1e-5f) << c.index;
	}
	float fraction = -1.0f;
	// The model has pose parameters 0 to 3. An index past them returns 0, unlike an empty
	// controller slot, which hands the value back.
	EXPECT_EQ(EncodePoseParameterValue(model, 24, 3.0f, fraction), 0.0f);
	// Halfway from 10 to 90: 10 + 0.5 x 80.
	EXPECT_EQ(DecodePoseParameterValue(model, 2, 0.5f), 50.0f);
}

TEST(ProceduralBones, AxisAndQuaternionInterpolation)
{
	// Each of the six axis entries has its own x and yaw, from 1 and 10 degrees up to 6 and 60, so
	// the result tells which entry was taken. The two triggers are told apart in the same way, by
	// x = 7 and x = 8.
	CTestModel model(R"(
bone root -1 0 0 0 0 0 0
bone control root 0 0 0 0 0 0
bone follower root 0 0 0 0 0 0
bone twin root 0 0 0 0 0 0
procaxis follower control 2 1 0 0 0 10 0  2 0 0 0 20 0  3 0 0 0 30 0  4 0 0 0 40 0  5 0 0 0 50 0  6 0 0 0 60 0
procquat twin control
trigger 10 0 90 0  7 0 0  0 45 0
trigger 10 0 180 0  8 0 0  0 135 0
)");
	Matrix3x4 bones[STUDIO_MAX_BONES];
	// With the root at identity, the followers' matrices hold the same numbers as the model text.
	// The root and the control bone must be filled before a procedural bone is computed from them.
	MatrixSetIdentity(bones[0]);
	// The control bone's z axis points along -Z: the -Z pair is taken unchanged.
	AnglesToMatrix(QAngle(0, 0, 180), bones[1]);
	ASSERT_TRUE(ComputeProceduralBone(model, 2, bones));
	Vector origin;
	MatrixGetColumn(bones[2], 3, origin);
	EXPECT_TRUE(Near(origin, Vector(6, 0, 0)));
	QAngle angles;
	MatrixToAngles(bones[2], angles);
	EXPECT_NEAR(angles.y, 60.0f, 0.01f);

	// A control rotation that no trigger's sharpness reaches takes the first trigger's target.
	ASSERT_TRUE(ComputeProceduralBone(model, 3, bones));
	MatrixGetColumn(bones[3], 3, origin);
	EXPECT_TRUE(Near(origin, Vector(7, 0, 0)));
	MatrixToAngles(bones[3], angles);
	EXPECT_NEAR(angles.y, 45.0f, 0.01f);
	// Inside the second trigger's reach: its target.
	AnglesToMatrix(QAngle(0, 180, 0), bones[1]);
	// The control's yaw of 180 matches the second trigger's rotation exactly.
	ComputeProceduralBone(model, 3, bones);
	MatrixGetColumn(bones[3], 3, origin);
	EXPECT_TRUE(Near(origin, Vector(8, 0, 0)));

	EXPECT_FALSE(ComputeProceduralBone(model, 1, bones)) << "an ordinary bone";
}

TEST(BuildBoneToWorld, AllBonesOrOneChain)
{
	CTestModel model(kModel);
	// The hand is left with this one flag, which shares no bit with the 0x400 mask used below.
	model.builder.m_bones[2].flags = 0x100;
	// The flag was changed in the builder, so the model must be rebuilt for it to count.
	model.Rebuild();
	Pose p;
	InitBonePose(model, p.pos, p.q);
	Matrix3x4 bones[STUDIO_MAX_BONES];
	// A matrix filled with sevens shows which bones a call leaves unwritten.
	const Matrix3x4 untouched(7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7);
	for (int i = 0; i < 3; ++i)
		bones[i] = untouched;
	// With -1 all bones that meet the mask are built. The yaw of 90 turns the arm's (10, 0, 0)
	// into (0, 10, 0), and the entity's origin moves it to (100, 10, 0).
	BuildBoneToWorld(model, QAngle(0, 90, 0), Vector(100, 0, 0), p.pos, p.q, -1, bones, 0x400);
	Vector origin;
	MatrixGetColumn(bones[1], 3, origin);
	EXPECT_TRUE(Near(origin, Vector(100, 10, 0))) << "the arm, turned with the entity";
	EXPECT_EQ(bones[2][0][0], 7.0f) << "the hand is outside the mask";

	for (int i = 0; i < 3; ++i)
		bones[i] = untouched;
	// Asking for bone 1 builds the arm and its parent, the root, and does not go down to the hand.
	BuildBoneToWorld(model, QAngle(0, 0, 0), Vector(0, 0, 0), p.pos, p.q, 1, bones, BONE_USED_BY_ANYTHING);
	EXPECT_EQ(bones[2][0][0], 7.0f) << "one bone builds only its chain";
	MatrixGetColumn(bones[1], 3, origin);
	EXPECT_TRUE(Near(origin, Vector(10, 0, 0)));

	BonesDoneBits computed;
	Matrix3x4 root;
	MatrixSetIdentity(root);
	// The chain of bone 2 is hand, arm and root, and a bit is set for each one built. With the
	// root at identity the offsets add up: 10 + 5 = 15.
	BuildBoneChainToWorld(model, root, p.pos, p.q, 2, bones, computed);
	EXPECT_TRUE(computed.IsSet(0) && computed.IsSet(1) && computed.IsSet(2));
	MatrixGetColumn(bones[2], 3, origin);
	EXPECT_TRUE(Near(origin, Vector(15, 0, 0)));
}
} // namespace
