// One sequence's pose: the run-length streams and raw values decoded, frames
// interpolated, cycles wrapped or held, and the blend grid's corners blended.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "brodel1/studio/studio.h"
#include "platform/testing/qv_testing.h"
#include "server/animation/animation_test_util.h"
#include "shared/animation/bone_setup.h"

namespace
{
// Writes stream runs: {valid, total, values...}; a run of {0, 0} ends it.
std::vector<unsigned char> Stream(const std::vector<std::vector<int>>& runs)
{
	std::vector<unsigned char> out;
	for (const auto& run : runs)
	{
		out.push_back(static_cast<unsigned char>(run[0]));
		out.push_back(static_cast<unsigned char>(run[1]));
		for (size_t i = 2; i < run.size(); ++i)
		{
			int16_t v = static_cast<int16_t>(run[i]);
			unsigned char b[2];
			memcpy(b, &v, 2);
			out.push_back(b[0]);
			out.push_back(b[1]);
		}
	}
	return out;
}

TEST(DecodeAnimValue, WalksRunsAndRepeatsTheirLastValue)
{
	// Frames 0-3: 10, 20, 20, 20 (two stored, two repeated); frames 4-5: 30, 30.
	std::vector<unsigned char> stream = Stream({{2, 4, 10, 20}, {1, 2, 30}, {0, 0}});
	struct Case
	{
		int frame;
		float first, second;
	};
	const Case cases[] = {
		{0, 10, 20},              // both stored
		{1, 20, 20},              // the last stored value pairs with the repeat after it
		{2, 20, 20},              // inside the repeated tail
		{3, 20, 30},              // the run's last frame takes the next run's first value
		{4, 30, 30}, {5, 30, 30}, // the stream's last frame pairs with itself
		{6, 0, 0},                // beyond the stream's end
	};
	for (const Case& c : cases)
	{
		float v1, v2;
		DecodeAnimValue(c.frame, stream.data(), 0.5f, v1, v2);
		EXPECT_FLOAT_EQ(v1, c.first * 0.5f) << "frame " << c.frame;
		EXPECT_FLOAT_EQ(v2, c.second * 0.5f) << "frame " << c.frame;
	}
	float v1 = 1, v2 = 1;
	DecodeAnimValue(3, nullptr, 1.0f, v1, v2);
	EXPECT_EQ(v1, 0.0f);
	EXPECT_EQ(v2, 0.0f);
	// A run that covers no frames ends the stream instead of holding the walk forever.
	std::vector<unsigned char> stuck = Stream({{1, 0, 7}, {1, 3, 9}});
	DecodeAnimValue(2, stuck.data(), 1.0f, v1, v2);
	EXPECT_EQ(v1, 0.0f);
	EXPECT_EQ(v2, 0.0f);
}

const char* const kTwoBones = R"(
bone root -1 0 0 0 0 0 0
bone arm root 10 0 0 0 0 0
animation still frames 1
animation move frames 11 fps 10
key arm 0 10 0 0 0 0 0
key arm 10 20 0 0 0 90 0
sequence idle
anim still
sequence walk loop
anim move
sequence stroll
anim move
)";

// A record of the bone's raw values, as a model would hold it.
std::vector<unsigned char> RawRecord(int flags, std::vector<uint16_t> words)
{
	std::vector<unsigned char> record = {0, static_cast<unsigned char>(flags), 0, 0};
	for (uint16_t w : words)
	{
		record.push_back(static_cast<unsigned char>(w & 0xFF));
		record.push_back(static_cast<unsigned char>(w >> 8));
	}
	return record;
}

TEST(ComputeBone, RawValues)
{
	CTestModel model(kTwoBones);
	const StudioBone* bone = StudioHeader_Bone(model, 1);
	auto record = [](const std::vector<unsigned char>& bytes)
	{ return reinterpret_cast<const StudioAnim*>(bytes.data()); };

	// 90 degrees about z: (0, 0, 0.7071, 0.7071).
	std::vector<unsigned char> quarter = RawRecord(studio::kAnimRawRot, {32768, 32768, 16384 + 11585});
	Quaternion q;
	ComputeBoneRotation(0, 0.0f, bone, record(quarter), q);
	EXPECT_TRUE(SameRotation(q, Quaternion(0, 0, 0.70709f, 0.70712f)));

	// Components off the unit sphere give w 0, never NaN.
	std::vector<unsigned char> bad = RawRecord(studio::kAnimRawRot, {65535, 65535, 0x7FFF});
	ComputeBoneRotation(0, 0.0f, bone, record(bad), q);
	EXPECT_EQ(q.w, 0.0f);
	EXPECT_FALSE(std::isnan(q.x));
	std::vector<unsigned char> negative = RawRecord(studio::kAnimRawRot, {32768, 32768, 0x8000 | 16384});
	ComputeBoneRotation(0, 0.0f, bone, record(negative), q);
	EXPECT_EQ(q.w, -1.0f) << "the top bit of the third word negates w";

	// Half floats: 1.0, -2.5, 0; raw positions are absolute, delta or not.
	std::vector<unsigned char> raw = RawRecord(studio::kAnimRawPos | studio::kAnimRecordDelta, {0x3C00, 0xC100, 0});
	Vector pos;
	ComputeBonePosition(0, 0.0f, bone, record(raw), pos);
	EXPECT_TRUE(Near(pos, Vector(1.0f, -2.5f, 0.0f), 0.0f));
}

TEST(ComputeBone, AnimatedRotationFollowsTheDataAtItsAddress)
{
	// Bone setup keeps the quaternions of the frames it converted. A record at an
	// address it has seen may hold other values (a model unloaded, another loaded
	// in its memory): the values decide, not the address.
	CTestModel model(kTwoBones);
	const StudioBone* arm = StudioHeader_Bone(model, 1);
	const StudioAnim* record = StudioAnimDesc_GetAnimData(StudioHeader_GetAnimDesc(model, 1));
	while (record && StudioAnimRecord_Bone(record) != 1)
		record = StudioAnimRecord_Next(record);
	ASSERT_NE(record, nullptr);
	ASSERT_TRUE(StudioAnimRecord_Flags(record) & studio::kAnimAnimRot);
	Quaternion q;
	QAngle angles;
	for (int pass = 0; pass < 2; ++pass)
	{
		ComputeBoneRotation(5, 0.5f, arm, record, q);
		QuaternionToAngles(q, angles);
		EXPECT_NEAR(angles.y, 49.5f, 0.1f) << "halfway between frames 5 and 6, pass " << pass;
	}
	// Every value of the yaw stream becomes 0, in place: the arm now holds still.
	unsigned char* triple = const_cast<unsigned char*>(StudioAnimRecord_Data(record));
	int16_t offset;
	memcpy(&offset, triple + 4, sizeof(offset));
	ASSERT_GT(offset, 0);
	unsigned char* run = triple + offset;
	for (int frames = 0; frames < 11; run += 2 + 2 * run[0])
	{
		ASSERT_GT(run[1], 0);
		memset(run + 2, 0, 2u * run[0]);
		frames += run[1];
	}
	ComputeBoneRotation(5, 0.5f, arm, record, q);
	QuaternionToAngles(q, angles);
	EXPECT_NEAR(angles.y, 0.0f, 0.01f);
}

TEST(ComputeBone, ASteppedFrameTakesItsOwnDataNotTheLastFramesNext)
{
	// Stepping from frame 4 to 5 reuses the rotation frame 4 converted for its next frame,
	// only while frame 5's values are still those: changed in place between, they decide.
	CTestModel model(kTwoBones);
	const StudioBone* arm = StudioHeader_Bone(model, 1);
	const StudioAnim* record = StudioAnimDesc_GetAnimData(StudioHeader_GetAnimDesc(model, 1));
	while (record && StudioAnimRecord_Bone(record) != 1)
		record = StudioAnimRecord_Next(record);
	ASSERT_NE(record, nullptr);
	Quaternion q, stepped;
	QAngle angles;
	ComputeBoneRotation(4, 0.0f, arm, record, q);
	ComputeBoneRotation(5, 0.0f, arm, record, stepped);
	QuaternionToAngles(stepped, angles);
	EXPECT_NEAR(angles.y, 45.0f, 0.1f) << "frame 5, reached by a step";
	ComputeBoneRotation(3, 0.0f, arm, record, q);
	ComputeBoneRotation(4, 0.0f, arm, record, q);
	unsigned char* triple = const_cast<unsigned char*>(StudioAnimRecord_Data(record));
	int16_t offset;
	memcpy(&offset, triple + 4, sizeof(offset));
	ASSERT_GT(offset, 0);
	unsigned char* run = triple + offset;
	for (int frames = 0; frames < 11; run += 2 + 2 * run[0])
	{
		ASSERT_GT(run[1], 0);
		memset(run + 2, 0, 2u * run[0]);
		frames += run[1];
	}
	ComputeBoneRotation(5, 0.0f, arm, record, q);
	QuaternionToAngles(q, angles);
	EXPECT_NEAR(angles.y, 0.0f, 0.01f) << "frame 5's new values, not frame 4's old next";
}

TEST(ComputeSequencePose, FramesAndCycles)
{
	CTestModel model(kTwoBones);
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	Vector pos[STUDIO_MAX_BONES];
	Quaternion q[STUDIO_MAX_BONES];
	struct Case
	{
		const char* sequence;
		float cycle;
		float x;
		float yaw;
	};
	const Case cases[] = {
		{"walk", 0.5f, 15.0f, 45.0f},      {"walk", 1.25f, 12.5f, 22.5f}, // a looping sequence wraps
		{"walk", -0.25f, 17.5f, 67.5f},                                   // backwards too
		{"stroll", 1.0f, 19.999f, 89.99f}, // a sequence that stops is held just short of its end
		{"stroll", -1.0f, 10.0f, 0.0f},
	};
	for (const Case& c : cases)
	{
		int sequence = -1;
		for (int i = 0; i < StudioHeader_SequenceCount(model); ++i)
			if (strcmp(StudioSeq_Label(StudioHeader_GetSequenceDesc(model, i)), c.sequence) == 0)
				sequence = i;
		ASSERT_TRUE(ComputeSequencePose(model, pos, q, sequence, c.cycle, poses, BONE_USED_BY_ANYTHING, 0.0f));
		EXPECT_NEAR(pos[1].x, c.x, 0.01f) << c.sequence << " at " << c.cycle;
		QAngle angles;
		QuaternionToAngles(q[1], angles);
		EXPECT_NEAR(angles.y, c.yaw, 0.05f) << c.sequence << " at " << c.cycle;
	}
	// A sequence whose only animation has no data poses nothing.
	pos[1] = Vector(-7, -7, -7);
	EXPECT_FALSE(ComputeSequencePose(model, pos, q, 0, 0.5f, poses, BONE_USED_BY_ANYTHING, 0.0f));
	EXPECT_EQ(pos[1], Vector(-7, -7, -7));
}

TEST(ComputeSequencePose, BoneMaskAndWeightsSelectBones)
{
	CTestModel model(kTwoBones);
	model.builder.m_bones[1].flags = 0x100;
	model.builder.m_sequences[1].boneWeights = {1.0f, 1.0f};
	model.Rebuild();
	const float poses[STUDIO_MAX_POSE_PARAMS] = {};
	Vector pos[STUDIO_MAX_BONES];
	Quaternion q[STUDIO_MAX_BONES];
	pos[1] = Vector(-1, -1, -1);
	ComputeSequencePose(model, pos, q, 1, 0.5f, poses, 0x200, 0.0f);
	EXPECT_EQ(pos[1], Vector(-1, -1, -1)) << "a bone outside the mask is left alone";
	model.builder.m_sequences[1].boneWeights = {1.0f, 0.0f};
	model.Rebuild();
	ComputeSequencePose(model, pos, q, 1, 0.5f, poses, 0x100, 0.0f);
	EXPECT_EQ(pos[1], Vector(-1, -1, -1)) << "a bone of weight 0 is left alone";
}

const char* const kBlended = R"(
bone root -1 0 0 0 0 0 0
bone arm root 10 0 0 0 0 0
poseparam speed 0 1
poseparam aim -90 90
poseparam turn -180 180 loop 360
poseparam flat 5 5
animation slow
key arm 0 10 0 0 0 0 0
animation fast
key arm 0 20 0 0 0 0 0
animation up
key arm 0 10 0 10 0 0 0
animation upfast
key arm 0 20 0 10 0 0 0
sequence run
blend 2 1 slow fast
blendparam 0 speed 0 1
sequence grid
blend 2 2 slow fast up upfast
blendparam 0 speed 0 1
blendparam 1 aim -90 90
sequence five
blend 5 1 slow slow slow slow fast
blendparam 0 speed 0 1
sequence keyed
blend 3 1 slow fast slow
blendparam 0 aim -90 90
posekeys 0 -90 0 90
sequence spin
blend 2 1 slow fast
blendparam 0 turn -180 180
sequence level
blend 2 1 slow fast
blendparam 0 flat 5 5
)";

TEST(LocalPoseSetting, ColumnsAndFractions)
{
	CTestModel model(kBlended);
	struct Case
	{
		const char* what;
		int sequence;
		int parameter;
		float value; // stored fraction
		int index;
		float setting;
	};
	const Case cases[] = {
		{"two columns", 0, 0, 0.25f, 0, 0.25f},
		{"five columns at the top", 2, 0, 1.0f, 3, 1.0f},
		{"five columns in the middle", 2, 0, 0.6f, 2, 0.4f},
		{"keys: between the first two", 3, 1, 0.25f, 0, 0.5f},
		{"keys: beyond the first pair", 3, 1, 0.75f, 1, 0.5f},
		{"a looping parameter", 4, 2, 0.75f, 0, 0.75f},
		{"an empty range stays at the first column", 5, 3, 0.5f, 0, 0.0f},
	};
	for (const Case& c : cases)
	{
		float poses[STUDIO_MAX_POSE_PARAMS] = {};
		poses[c.parameter] = c.value;
		int index;
		float setting;
		StudioHdr_LocalPoseSetting(model, poses, c.sequence, 0, index, setting);
		EXPECT_EQ(index, c.index) << c.what;
		EXPECT_NEAR(setting, c.setting, 1e-5f) << c.what;
	}
}

TEST(ComputeSequencePose, BlendGrid)
{
	CTestModel model(kBlended);
	Vector pos[STUDIO_MAX_BONES];
	Quaternion q[STUDIO_MAX_BONES];
	struct Case
	{
		int sequence;
		float speed, aim;
		Vector arm;
	};
	const Case cases[] = {
		{0, 0.25f, 0.5f, Vector(12.5f, 0, 0)},
		{0, 0.001f, 0.5f, Vector(10.01f, 0, 0)}, // exactly 0.001 is blended, not rounded off
		{0, 0.0f, 0.5f, Vector(10, 0, 0)},
		{1, 0.5f, 0.5f, Vector(15, 0, 5)},
		{1, 1.0f, 1.0f, Vector(20, 0, 10)},
		{1, 0.0f, 0.75f, Vector(10, 0, 7.5f)},
	};
	for (const Case& c : cases)
	{
		float poses[STUDIO_MAX_POSE_PARAMS] = {c.speed, c.aim};
		ASSERT_TRUE(ComputeSequencePose(model, pos, q, c.sequence, 0.0f, poses, BONE_USED_BY_ANYTHING, 0.0f));
		EXPECT_TRUE(Near(pos[1], c.arm, 0.002f)) << "sequence " << c.sequence << " at " << c.speed << ", " << c.aim;
	}
	int animations[4];
	float weights[4];
	float poses[STUDIO_MAX_POSE_PARAMS] = {0.25f, 0.5f};
	StudioHdr_SequenceBlendCorners(model, 1, poses, animations, weights);
	EXPECT_FLOAT_EQ(weights[0], 0.375f);
	EXPECT_FLOAT_EQ(weights[1], 0.125f);
	EXPECT_FLOAT_EQ(weights[2], 0.375f);
	EXPECT_FLOAT_EQ(weights[3], 0.125f);
	EXPECT_EQ(animations[3], 3);
	StudioHdr_SequenceBlendCorners(model, 99, poses, animations, weights);
	EXPECT_EQ(weights[0] + weights[1] + weights[2] + weights[3], 0.0f) << "a sequence outside the model";
}

TEST(BlendPoses, WeightsAndIdentity)
{
	CTestModel model(kTwoBones);
	Vector pos1[STUDIO_MAX_BONES], pos2[STUDIO_MAX_BONES];
	Quaternion q1[STUDIO_MAX_BONES], q2[STUDIO_MAX_BONES];
	for (int i = 0; i < 2; ++i)
	{
		pos1[i] = Vector(0, 0, 0);
		pos2[i] = Vector(8, 0, 0);
		q1[i] = Quaternion(0, 0, 0, 1);
		AnglesToQuaternion(QAngle(0, 90, 0), q2[i]);
	}
	BlendPoses(model, pos1, q1, 0, pos2, q2, 0.25f, BONE_USED_BY_ANYTHING);
	EXPECT_TRUE(Near(pos1[1], Vector(2, 0, 0)));
	QAngle angles;
	QuaternionToAngles(q1[1], angles);
	EXPECT_NEAR(angles.y, 22.5f, 1.5f) << "a normalised linear blend, close to a quarter turn's quarter";
	BlendPoses(model, pos1, q1, 0, pos2, q2, 0.0f, BONE_USED_BY_ANYTHING);
	EXPECT_TRUE(Near(pos1[1], Vector(2, 0, 0))) << "weight 0 changes nothing";

	ScalePoseTowardIdentity(model, pos2, q2, 0, 0.5f, BONE_USED_BY_ANYTHING);
	EXPECT_TRUE(Near(pos2[1], Vector(4, 0, 0)));
	QuaternionToAngles(q2[1], angles);
	EXPECT_NEAR(angles.y, 45.0f, 2.0f);
}
} // namespace
