// Timing and root movement of sequences, weighted over their blend corners,
// and the model's small lookups.
#include <gtest/gtest.h>

#include "brodel1/studio/studio.h"
#include "server/animation/animation_test_util.h"
#include "shared/animation/bone_setup.h"

namespace
{
// Declaration order fixes the indices the tests pass as bare numbers: bones root 0, Spine 1, arm
// 2; animations walk30 0, walk15 1, turn 2, single 3, posed 4, still 5, short 6. Sequences run
// from blend 0 and walk 1 to short 6, so a new entry belongs at the end of its kind. A movement
// line holds the end frame, the start and end speeds, the yaw, the direction and the position
// reached.
const char* const kModel = R"(
bone root -1 0 0 0 0 0 0
bone Spine root 0 0 10 0 0 0
bone arm Spine 10 0 0 0 0 0
attachment muzzle arm 1 0 0 0 0 0
attachment muzzle_left arm 1 1 0 0 0 0
attachment eyes Spine 0 0 5 0 0 0
poseparam speed 0 1
animation walk30 fps 30 frames 30
movement 29 10 30 0 1 0 0 20 0 0
animation walk15 fps 15 frames 30
movement 29 10 30 0 1 0 0 20 0 0
animation turn frames 11
movement 5 0 0 90 1 0 0 0 0 0
movement 10 2 2 90 1 0 0 2 0 0
animation single frames 1 fps 30
movement 0 5 5 0 1 0 0 5 0 0
animation posed
key root 0 0 0 0 0 0 0
animation still fps 0 frames 10
sequence blend
blend 2 1 walk30 walk15
blendparam 0 speed 0 1
sequence walk
anim walk30
sequence turn
anim turn
sequence single
anim single
sequence posed
anim posed
keyvalues { "key" "value" }
sequence still
anim still
animation short frames 30
movement 10 10 10 0 1 0 0 10 0 0
sequence short
anim short
)";

TEST(SequenceTiming, WeightedOverTheCorners)
{
	CTestModel model(kModel);
	// Only the first pose parameter is set. Halfway along speed's range of 0 to 1, walk30 and
	// walk15 weigh 0.5 each.
	float poses[STUDIO_MAX_POSE_PARAMS] = {0.5f};
	// Thirty frames span 29 intervals, so the corners last 0.967 and 1.933 seconds and the blend
	// 1.45.
	EXPECT_NEAR(StudioHdr_SequenceDuration(model, 0, poses), 0.5f * 29 / 30 + 0.5f * 29 / 15, 1e-5f);
	EXPECT_NEAR(StudioHdr_SequenceFps(model, 0, poses), 22.5f, 1e-5f);
	// The corners' rates are averaged, giving 0.776; inverting the blended duration would give
	// 0.690 instead.
	EXPECT_NEAR(StudioHdr_SequenceCyclesPerSecond(model, 0, poses), 0.5f * 30 / 29 + 0.5f * 15 / 29, 1e-5f);
	// The tolerance is tighter than the extra 0.01, so a plain 29 fails here.
	EXPECT_NEAR(StudioHdr_SequenceMaxFrame(model, 0, poses), 29.01f, 1e-4f);
	// An animation under two frames, or at 0 frames a second, drops out instead of dividing by zero.
	EXPECT_EQ(StudioHdr_SequenceCyclesPerSecond(model, 3, poses), 0.0f);
	EXPECT_EQ(StudioHdr_SequenceDuration(model, 3, poses), 0.0f);
	EXPECT_EQ(StudioHdr_SequenceDuration(model, 5, poses), 0.0f);
}

TEST(SequenceMovement, AtCyclesAndBetweenThem)
{
	CTestModel model(kModel);
	const StudioAnimDesc* walk = StudioHeader_GetAnimDesc(model, 0);
	Vector position;
	float yaw;
	ASSERT_TRUE(AnimationMovementAt(walk, 0.5f, position, yaw));
	// Speed ramps 10 to 30 over the record: d(f) = f^2 (30 - 10) / 2 + 10 f.
	EXPECT_TRUE(Near(position, Vector(0.5f * 0.5f * 10 + 5, 0, 0)));
	Vector at25;
	ASSERT_TRUE(AnimationMovementAt(walk, 0.25f, at25, yaw));
	// The quarter cycle alone covers 0.0625 * 10 + 2.5 = 3.125 units and each whole loop adds the
	// record's 20, so this lands at 43.125.
	ASSERT_TRUE(AnimationMovementAt(walk, 2.25f, position, yaw));
	EXPECT_TRUE(Near(position, at25 + Vector(40, 0, 0))) << "two whole loops plus a quarter";
	// -0.75 splits into one loop back and a cycle of 0.25: 3.125 - 20 = -16.875.
	ASSERT_TRUE(AnimationMovementAt(walk, -0.75f, position, yaw));
	EXPECT_TRUE(Near(position, at25 - Vector(20, 0, 0))) << "a cycle below 0 is a loop back";

	// Movement is turned into the frame of the starting yaw.
	const StudioAnimDesc* turn = StudioHeader_GetAnimDesc(model, 2);
	Vector delta;
	float turned;
	// Eleven frames put cycle 0.5 at frame 5, where the first record has just ended with the yaw
	// at 90. The second record keeps that yaw, so the turn between the two cycles is 0.
	ASSERT_TRUE(AnimationMovementBetween(turn, 0.5f, 1.0f, delta, turned));
	EXPECT_NEAR(turned, 0.0f, 1e-5f);
	EXPECT_TRUE(Near(delta, Vector(0, -2, 0))) << "2 units along x, seen from a yaw of 90";

	float poses[STUDIO_MAX_POSE_PARAMS] = {};
	QAngle angles;
	EXPECT_TRUE(StudioHdr_SequenceMovement(model, 4, 0.0f, 1.0f, poses, delta, angles));
	EXPECT_EQ(delta, Vector(0, 0, 0)) << "moves the root without movement records: found, no motion";
	// Records that stop short of the cycle asked for give no movement, and none is found.
	EXPECT_FALSE(StudioHdr_SequenceMovement(model, 6, 0.0f, 1.0f, poses, delta, angles));
	// The only record ends at frame 10 of 29. Cycle 0.2 is frame 5.8 and lies inside it, while
	// cycle 1 is frame 29 and does not.
	EXPECT_TRUE(StudioHdr_SequenceMovement(model, 6, 0.0f, 0.2f, poses, delta, angles));
	// Zero-length records move nothing rather than dividing by zero.
	const StudioAnimDesc* single = StudioHeader_GetAnimDesc(model, 3);
	ASSERT_TRUE(AnimationMovementAt(single, 0.5f, position, yaw));
	// The record names a position of 5, yet it ends at frame 0 and so contributes nothing.
	EXPECT_EQ(position, Vector(0, 0, 0));
	Vector velocity;
	EXPECT_FALSE(AnimationVelocityAt(single, 0.5f, velocity));
	EXPECT_EQ(AnimationCycleAtDistance(single, 3.0f), 0.0f);
}

TEST(SequenceMovement, VelocityAndCycleAtDistance)
{
	CTestModel model(kModel);
	const StudioAnimDesc* walk = StudioHeader_GetAnimDesc(model, 0);
	Vector velocity;
	ASSERT_TRUE(AnimationVelocityAt(walk, 0.5f, velocity));
	// Halfway up the ramp the speed is 20 units per record, and the record lasts 29/30 of a
	// second, which makes about 20.7 units a second.
	EXPECT_TRUE(Near(velocity, Vector(30.0f * 20 / 29, 0, 0)));
	EXPECT_EQ(AnimationCycleAtDistance(walk, 0.0f), 0.0f);
	EXPECT_EQ(AnimationCycleAtDistance(walk, 100.0f), 1.0f) << "beyond the last record";
	// This inverts the distance formula: 10 f^2 + 10 f = 7.5 gives f = 0.5.
	EXPECT_NEAR(AnimationCycleAtDistance(walk, 7.5f), 0.5f, 1e-4f);
	float poses[STUDIO_MAX_POSE_PARAMS] = {0.5f};
	// Both corners carry the same movement record, so their weighted cycles agree with the single
	// animation's.
	EXPECT_NEAR(StudioHdr_SequenceCycleAtDistance(model, 0, poses, 7.5f), 0.5f, 1e-4f);
	EXPECT_EQ(AnimationCycleAtDistance(StudioHeader_GetAnimDesc(model, 4), 5.0f), 1.0f) << "no records";
}

TEST(ModelLookups, BonesAttachmentsAndText)
{
	CTestModel model(kModel);
	EXPECT_EQ(StudioHdr_FindBone(model, "spine"), 1) << "bone names ignore case";
	EXPECT_EQ(StudioHdr_FindBone(model, "ARM"), 2);
	EXPECT_EQ(StudioHdr_FindBone(model, "tail"), -1);
	EXPECT_EQ(StudioHdr_FindAttachment(model, "EYES"), 2);
	EXPECT_EQ(StudioHdr_FindAttachment(nullptr, "eyes"), -1);
	// Two attachment names contain the fragment and either may be returned, so the call is
	// repeated; index 2, eyes, must not come up.
	for (int i = 0; i < 10; ++i)
	{
		int pick = StudioHdr_PickAttachmentContaining(model, "muzzle");
		EXPECT_TRUE(pick == 0 || pick == 1);
	}
	EXPECT_EQ(StudioHdr_PickAttachmentContaining(model, "MUZZLE"), -1) << "the fragment is case-sensitive";
	int size = 0;
	const char* text = StudioHdr_SequenceKeyValues(model, 4, &size);
	ASSERT_NE(text, nullptr);
	// The size leaves out the terminator: one character more would make the strings differ.
	EXPECT_EQ(std::string(text, size), "{ \"key\" \"value\" }");
	EXPECT_EQ(StudioHdr_SequenceKeyValues(model, 1, &size), nullptr);

	Matrix3x4 relative;
	// The result places the first bone in the second bone's frame. The arm sits 10 along x from
	// Spine, so Spine is at -10 as seen from the arm; swapping the arguments would flip the sign.
	StudioHdr_BoneRelativeTransform(model, 1, 2, relative);
	Vector origin;
	MatrixGetColumn(relative, 3, origin);
	EXPECT_TRUE(Near(origin, Vector(-10, 0, 0)));
}

TEST(ComputeTransformVelocity, PerSecondOrRaw)
{
	Matrix3x4 a, b;
	AnglesToMatrixWithPosition(QAngle(0, 0, 0), Vector(0, 0, 0), a);
	AnglesToMatrixWithPosition(QAngle(0, 10, 0), Vector(2, 0, 0), b);
	Vector velocity, angular;
	ComputeTransformVelocity(a, b, 0.5f, velocity, angular);
	EXPECT_TRUE(Near(velocity, Vector(4, 0, 0)));
	// The angular velocity is a vector about the axes, so 10 degrees of yaw in half a second shows
	// up in z, not in the second slot that yaw has in a QAngle.
	EXPECT_TRUE(Near(angular, Vector(0, 0, 20), 0.05f));
	ComputeTransformVelocity(a, b, 0.0f, velocity, angular);
	EXPECT_TRUE(Near(velocity, Vector(2, 0, 0))) << "no time step: the raw difference";
}
} // namespace
