// One sequence's local pose: the model's run-length animation streams and raw
// 48-bit values decoded per bone, frames interpolated, and the animations of
// the sequence's blend grid blended by the pose parameters.
#include <cmath>
#include <cstring>

#include "brodel1/studio/studio.h"
#include "shared/animation/bone_setup.h"
#include "shared/animation/sequence_bones.h"

using namespace studio;

namespace
{
// Second operands of the grid blends; the pose path allocates nothing.
Vector g_pos2[STUDIO_MAX_BONES], g_pos3[STUDIO_MAX_BONES];
// These are shared by every call, so two ComputeSequencePose calls must not overlap, whether
// nested or on two threads.
Quaternion g_q2[STUDIO_MAX_BONES], g_q3[STUDIO_MAX_BONES];

const Quaternion kPoseIdentity(0, 0, 0, 1);

// A run is a byte with the number of stored values, a byte with the number of frames covered, then
// the 16-bit values. Frames beyond the stored values repeat the last one. With 3 values the next
// run starts 8 bytes on.
int RunValid(const unsigned char* run) { return run[0]; }
int RunTotal(const unsigned char* run) { return run[1]; }
float RunValue(const unsigned char* run, int i) { return ReadShort(run, 2 + 2 * i); }
const unsigned char* NextRun(const unsigned char* run) { return run + 2 + 2 * RunValid(run); }

// The stream of one axis of a triple of offsets; null for an axis without one.
const unsigned char* AxisStream(const unsigned char* triple, int axis)
{
	// Offsets count from the triple itself and not from the record, so the triple's own address
	// has to be passed.
	int16_t offset = ReadShort(triple, 2 * axis);
	return offset > 0 ? triple + offset : nullptr;
}

void DecodeRawRotation(const unsigned char* data, Quaternion& q)
{
	// x and y take 16 bits each and z 15; the top bit of the third word is the sign of w. A word
	// of 49152 gives (49152 - 32768) / 32768 = 0.5. The size of w follows from the unit length.
	uint16_t a = ReadWord(data, 0), b = ReadWord(data, 2), c = ReadWord(data, 4);
	q.x = (static_cast<int>(a) - 32768) * (1.0f / 32768.0f);
	q.y = (static_cast<int>(b) - 32768) * (1.0f / 32768.0f);
	q.z = (static_cast<int>(c & 0x7FFF) - 16384) * (1.0f / 16384.0f);
	// Values off the unit sphere are not made by the model tools; they give w 0 rather than NaN.
	float square = 1.0f - q.x * q.x - q.y * q.y - q.z * q.z;
	q.w = square > 0.0f ? std::sqrt(square) : 0.0f;
	if (c & 0x8000)
		q.w = -q.w;
}

float HalfToFloat(uint16_t half)
{
	uint32_t sign = static_cast<uint32_t>(half & 0x8000) << 16;
	uint32_t exponent = (half >> 10) & 0x1F;
	uint32_t mantissa = static_cast<uint32_t>(half & 0x3FF) << 13;
	// Moves the exponent from a bias of 15 to one of 127: 0x3C00 has exponent 15, which becomes
	// 127, and so gives 1.0. Exponent 0 must stay 0, or a stored zero would come out as 2^-15.
	if (exponent)
		exponent += 112;
	uint32_t bits = sign | (exponent << 23) | mantissa;
	float value;
	memcpy(&value, &bits, sizeof(value));
	return value;
}

// DecodeAnimValue's body, inlined into the per-bone decoders.
inline void DecodeStreamPair(int frame, const unsigned char* stream, float scale, float& value1, float& value2)
{
	// Set first, so that each early return below leaves both values at zero.
	value1 = value2 = 0.0f;
	if (!stream)
		return;
	// From here on k counts frames within the current run: with runs covering 5 and 10 frames,
	// frame 7 becomes frame 2 of the second. Negative frames read as the first.
	int k = frame < 0 ? 0 : frame;
	const unsigned char* run = stream;
	for (;;)
	{
		// A run covering no frames ends the stream: the frame lies beyond the data.
		if (RunTotal(run) == 0)
			return;
		if (RunTotal(run) > k)
			break;
		k -= RunTotal(run);
		run = NextRun(run);
	}
	int valid = RunValid(run), total = RunTotal(run);
	// A run may cover frames without storing values; they read as zero.
	if (valid == 0)
		return;
	// The stream's last frame pairs with itself: nothing follows it.
	auto nextFirst = [&]
	{
		const unsigned char* next = NextRun(run);
		return RunTotal(next) > 0 && RunValid(next) > 0 ? RunValue(next, 0) : RunValue(run, valid - 1);
	};
	// With 3 values over 5 frames, frame 1 gives the second and third values, frame 2 the third
	// twice, and frame 4 the third and the first of the next run. The pair therefore moves toward
	// the next run only in the run's last frame.
	if (k < valid)
	{
		value1 = RunValue(run, k);
		if (k + 1 < valid)
			value2 = RunValue(run, k + 1);
		else
			value2 = k + 1 < total ? value1 : nextFirst();
	}
	else
	{
		value1 = RunValue(run, valid - 1);
		value2 = k + 1 < total ? value1 : nextFirst();
	}
	value1 *= scale;
	value2 *= scale;
}

// The quaternions of the angles at a frame and the next of one record, the
// second in the first's hemisphere. Each conversion costs six sines and cosines,
// and bone setup poses the same frames of the same records frame after frame, so
// the latest conversions are kept. An entry is taken only when its angles are the
// same bits as the ones asked for: one left by a model since unloaded, its memory
// reused, is converted anew.
struct FrameRotation
{
	const StudioAnim* record = nullptr;
	int frame = 0;
	RadianEuler angles[2];
	Quaternion q[2];
	Quaternion nextUnaligned; // q[1] as converted, before it was put in q[0]'s hemisphere
};
// Each record and frame has exactly one slot, and a collision simply overwrites it. The table is
// shared, so the rule against overlapping calls holds here as well.
FrameRotation g_frameRotations[2048];

uint32_t Bits(float value)
{
	uint32_t bits;
	memcpy(&bits, &value, sizeof(bits));
	return bits;
}

bool SameBits(const RadianEuler& a, const RadianEuler& b)
{
	// Bits are compared and not values, so 0.0 and -0.0 count as different while a NaN matches
	// itself. A needless mismatch costs only a conversion.
	return ((Bits(a.x) ^ Bits(b.x)) | (Bits(a.y) ^ Bits(b.y)) | (Bits(a.z) ^ Bits(b.z))) == 0;
}

FrameRotation& FrameRotationSlot(const StudioAnim* record, int frame)
{
	// Neighbouring frames of a record get neighbouring keys, and the shift mixes higher address
	// bits into the slot number. The arithmetic is unsigned, so frame -1, asked for when frame 0
	// looks up its predecessor, simply wraps.
	uintptr_t key = reinterpret_cast<uintptr_t>(record) * 31u + static_cast<uintptr_t>(frame);
	key ^= key >> 11;
	return g_frameRotations[key % (sizeof(g_frameRotations) / sizeof(g_frameRotations[0]))];
}

// The result points into the table, so it must be used before the next call, which may overwrite
// the entry.
const Quaternion* FrameRotations(const StudioAnim* record, int frame, const RadianEuler angles[2])
{
	FrameRotation& entry = FrameRotationSlot(record, frame);
	if (entry.record != record || entry.frame != frame || !SameBits(entry.angles[0], angles[0]) ||
		!SameBits(entry.angles[1], angles[1]))
	{
		// A cycle moving on steps to the next frame: that frame's angles were the
		// previous entry's second ones, converted then, so only the new next is.
		const FrameRotation& previous = FrameRotationSlot(record, frame - 1);
		// Both the test and the copy are made before entry is written, because previous may be the
		// very same slot.
		const bool stepped =
			previous.record == record && previous.frame == frame - 1 && SameBits(previous.angles[1], angles[0]);
		// q[1] may have been negated to suit the previous frame, so the unaligned copy is taken:
		// it is what a fresh conversion of the same angles would give.
		const Quaternion first = previous.nextUnaligned;
		entry.record = record;
		entry.frame = frame;
		entry.angles[0] = angles[0];
		entry.angles[1] = angles[1];
		if (stepped)
			entry.q[0] = first;
		else
			RadianEulerToQuaternion(angles[0], entry.q[0]);
		RadianEulerToQuaternion(angles[1], entry.nextUnaligned);
		// Kept in the first one's hemisphere, as the frame blend wants it.
		QuaternionAlign(entry.q[0], entry.nextUnaligned, entry.q[1]);
	}
	return entry.q;
}

// Bone i of the model's table from its first bone, for loops that stay below the count.
const StudioBone* BoneAt(const StudioBone* first, int i)
{
	return reinterpret_cast<const StudioBone*>(At(first, i * kBoneSize));
}

bool BonePoseSelected(const StudioBone* bone, int boneMask) { return (StudioBone_Flags(bone) & boneMask) != 0; }

// A bone the sequence poses: selected by the mask and of positive weight in the sequence.
bool Posed(const StudioSeqDesc* sequence, const StudioBone* bone, int index, int boneMask)
{
	return BonePoseSelected(bone, boneMask) && StudioSeq_BoneWeight(sequence, index) > 0.0f;
}

void DefaultPose(const StudioBone* bone, bool delta, Vector& pos, Quaternion& q)
{
	if (delta)
	{
		// A delta pose is added to another one, so a bone without data has to add nothing; in an
		// absolute pose it takes the model's own placement.
		pos = Vector(0, 0, 0);
		q = kPoseIdentity;
	}
	else
	{
		pos = StudioBone_Position(bone);
		q = StudioBone_Quaternion(bone);
	}
}

// Frame and fraction of a cycle in an animation; fewer than two frames hold frame 0.
void FrameAt(const StudioAnimDesc* anim, float cycle, int& frame, float& fraction)
{
	int frames = anim ? StudioAnim_FrameCount(anim) : 0;
	if (frames < 2)
	{
		frame = 0;
		fraction = 0.0f;
		return;
	}
	// There is one interval fewer than there are frames: 21 frames at cycle 0.33 give 6.6, frame 6
	// with fraction 0.6. Cycle 1 lands on the last frame with fraction 0.
	float p = static_cast<float>(frames - 1) * cycle;
	frame = static_cast<int>(p);
	fraction = p - static_cast<float>(frame);
}

void PoseCell(const StudioHdr* header, Vector pos[], Quaternion q[], int sequence, int i, int j, float cycle,
			  int boneMask)
{
	// The grid holds the sequence's own animation numbers, which must be mapped to the header's
	// before an animation is looked up.
	int animation = StudioSeq_AnimIndexAt(StudioHeader_GetSequenceDesc(header, sequence), i, j);
	ComputeAnimationPose(header, pos, q, sequence, StudioHeader_MapAnimIndex(header, sequence, animation), cycle,
						 boneMask);
}
} // namespace

void DecodeAnimValue(int frame, const unsigned char* stream, float scale, float& value1, float& value2)
{
	DecodeStreamPair(frame, stream, scale, value1, value2);
}

// Tries the record's forms in turn: a raw quaternion, no rotation data, then angle streams. Only
// the streams use frame and fraction; a raw rotation is the same throughout the animation.
void ComputeBoneRotation(int frame, float fraction, const StudioBone* bone, const StudioAnim* record,
						 Quaternion& out)
{
	int flags = StudioAnimRecord_Flags(record);
	const unsigned char* data = StudioAnimRecord_Data(record);
	bool delta = (flags & kAnimRecordDelta) != 0;
	if (flags & kAnimRawRot)
	{
		DecodeRawRotation(data, out);
		return;
	}
	if (!(flags & kAnimAnimRot))
	{
		out = delta ? kPoseIdentity : StudioBone_Quaternion(bone);
		return;
	}
	Vector scale = StudioBone_RotScale(bone);
	// The streams hold scaled differences from the bone's default angles. A delta record has no
	// such base and starts from zero.
	RadianEuler base = delta ? RadianEuler() : StudioBone_Rotation(bone);
	float x1, x2, y1, y2, z1, z2;
	DecodeStreamPair(frame, AxisStream(data, 0), scale.x, x1, x2);
	DecodeStreamPair(frame, AxisStream(data, 1), scale.y, y1, y2);
	DecodeStreamPair(frame, AxisStream(data, 2), scale.z, z1, z2);
	const RadianEuler angles[2] = {RadianEuler(x1 + base.x, y1 + base.y, z1 + base.z),
								   RadianEuler(x2 + base.x, y2 + base.y, z2 + base.z)};
	const Quaternion* q = FrameRotations(record, frame, angles);
	// FrameRotations already returns the second quaternion in the first one's hemisphere, so the
	// cheaper blend without alignment is enough, and equal frames need none.
	if (angles[0].x != angles[1].x || angles[0].y != angles[1].y || angles[0].z != angles[1].z)
		QuaternionBlendUnaligned(q[0], q[1], fraction, out);
	else
		out = q[0];
	// Keeps the sign of such a bone the same from animation to animation, which BlendPoses counts
	// on when it blends these bones without aligning them.
	if (!delta && (StudioBone_Flags(bone) & kBoneFixedAlignment))
		QuaternionAlign(StudioBone_Alignment(bone), out, out);
}

// Follows the same order as ComputeBoneRotation and must agree with it on the record's layout,
// since rotation data comes first.
void ComputeBonePosition(int frame, float fraction, const StudioBone* bone, const StudioAnim* record, Vector& out)
{
	int flags = StudioAnimRecord_Flags(record);
	const unsigned char* data = StudioAnimRecord_Data(record);
	bool delta = (flags & kAnimRecordDelta) != 0;
	if (flags & kAnimRawPos)
	{
		// A raw rotation takes 6 bytes, three words, ahead of the raw position.
		const unsigned char* raw = data + ((flags & kAnimRawRot) ? 6 : 0);
		out = Vector(HalfToFloat(ReadWord(raw, 0)), HalfToFloat(ReadWord(raw, 2)), HalfToFloat(ReadWord(raw, 4)));
		return;
	}
	if (!(flags & kAnimAnimPos))
	{
		out = delta ? Vector(0, 0, 0) : StudioBone_Position(bone);
		return;
	}
	// The rotation's three 16-bit offsets come first if there are any. AxisStream counts from the
	// position's own triple, so the pointer has to be moved and not just the index.
	const unsigned char* triple = data + ((flags & kAnimAnimRot) ? 6 : 0);
	Vector scale = StudioBone_PosScale(bone);
	for (int axis = 0; axis < 3; ++axis)
	{
		float v1, v2;
		DecodeStreamPair(frame, AxisStream(triple, axis), scale[axis], v1, v2);
		out[axis] = v1 * (1.0f - fraction) + v2 * fraction;
	}
	// Like the angles, the streams hold differences from the bone's default position; a delta
	// stays a difference.
	if (!delta)
		out += StudioBone_Position(bone);
}

// For a sequence whose bones are numbered by another group than the header's. Results still go to
// pos and q by the header's numbers; bones the sequence does not pose keep what was there.
void ComputeIncludedAnimationPose(const StudioHdr* header, Vector pos[], Quaternion q[], int sequence, int animation,
								  float cycle, int boneMask)
{
	CSequenceBones bones(header, sequence);
	StudioGroupBones animGroup;
	const StudioAnimDesc* anim = StudioHeader_GetAnimDesc(header, animation);
	if (!bones.Desc() || !bones.Included() || !StudioHeader_AnimationGroupBones(header, animation, animGroup))
		return;
	int frame;
	float fraction;
	FrameAt(anim, cycle, frame, fraction);
	bool delta = anim && (StudioAnim_Flags(anim) & kAnimDelta);
	int boneCount = StudioHeader_BoneCount(header);
	// Every posed bone gets its default first, because the records come in no fixed order and a
	// bone without one could not be told apart on the way.
	for (int i = 0; i < boneCount; ++i)
		if (bones.Posed(i, boneMask))
			DefaultPose(StudioHeader_Bone(bones.Group().header, bones.GroupBone(i)), delta, pos[i], q[i]);
	// The chain may name bones in any order here, so it is walked at most once
	// per possible bone number: a chain that points back on itself ends.
	const StudioAnim* record = StudioAnimDesc_GetAnimData(anim);
	for (int walked = 0; record && walked < 256; record = StudioAnimRecord_Next(record), ++walked)
	{
		int b = StudioAnimRecord_Bone(record);
		// Bone number 255 marks the end of the chain.
		if (b == 255)
			break;
		// Records are numbered by the animation's group, which is looked up separately from the
		// sequence's. A bone the header lacks, or that is not posed, is skipped while the walk
		// goes on.
		int root = b < animGroup.groupCount ? animGroup.groupToRoot[b] : -1;
		if (root < 0 || root >= boneCount || !bones.Posed(root, boneMask))
			continue;
		// The base and scales come from the group's own bone b, while the result goes to the
		// header's bone root.
		const StudioBone* bone = StudioHeader_Bone(animGroup.header, b);
		ComputeBoneRotation(frame, fraction, bone, record, q[root]);
		ComputeBonePosition(frame, fraction, bone, record, pos[root]);
	}
}

void ComputeAnimationPose(const StudioHdr* header, Vector pos[], Quaternion q[], int sequence, int animation,
						  float cycle, int boneMask)
{
	StudioGroupBones group;
	if (StudioHeader_SequenceGroupBones(header, sequence, group))
	{
		ComputeIncludedAnimationPose(header, pos, q, sequence, animation, cycle, boneMask);
		return;
	}
	const StudioAnimDesc* anim = StudioHeader_GetAnimDesc(header, animation);
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(header, sequence);
	if (!desc)
		return;
	int frame;
	float fraction;
	FrameAt(anim, cycle, frame, fraction);
	bool delta = anim && (StudioAnim_Flags(anim) & kAnimDelta);
	const StudioAnim* record = StudioAnimDesc_GetAnimData(anim);
	int boneCount = StudioHeader_BoneCount(header);
	const StudioBone* bones = StudioHeader_Bone(header, 0);
	// Records are in bone order and each is taken once, so a bad chain cannot loop.
	for (int i = 0; i < boneCount; ++i)
	{
		const StudioBone* bone = BoneAt(bones, i);
		// Bones that are not wanted keep their former values, so callers must not read them as
		// part of this pose.
		bool wanted = Posed(desc, bone, i, boneMask);
		// One walk serves both lists. A record numbered lower than i can no longer match, so from
		// there on the wanted bones take their defaults.
		if (record && StudioAnimRecord_Bone(record) == i)
		{
			if (wanted)
			{
				ComputeBoneRotation(frame, fraction, bone, record, q[i]);
				ComputeBonePosition(frame, fraction, bone, record, pos[i]);
			}
			// Moves on for unwanted bones too; otherwise the walk would stall and later bones
			// would lose their animation.
			record = StudioAnimRecord_Next(record);
		}
		else if (wanted)
		{
			DefaultPose(bone, delta, pos[i], q[i]);
		}
	}
}

// Finds where a pose parameter lies on one axis of the blend grid: index is the lower column and
// setting the share of the column after it. Both stay 0 when the axis has no usable parameter.
void StudioHdr_LocalPoseSetting(const StudioHdr* header, const float poseParameters[], int sequence, int axis,
								int& index, float& setting)
{
	index = 0;
	setting = 0.0f;
	int parameter = StudioHeader_SequencePoseParameter(header, sequence, axis);
	const StudioPoseParamDesc* pose = StudioHeader_GetPoseParameterDesc(header, parameter);
	if (!pose || parameter >= STUDIO_MAX_POSE_PARAMS)
		return;
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(header, sequence);
	float start = StudioPoseParam_Start(pose), end = StudioPoseParam_End(pose), loop = StudioPoseParam_Loop(pose);
	float value = poseParameters[parameter];
	// Moves the value by whole loops into the span of one loop centred between start and end: with
	// start 0, end 1 and loop 1, a value of 1.25 becomes 0.25.
	if (loop != 0.0f)
		value -= loop * std::floor((value + loop - (start + end + loop) * 0.5f) / loop);
	int group = StudioSeq_GroupSize(desc, axis);
	// An empty range or two equal keys say nothing about where to be: the first column.
	if (!StudioSeq_HasPoseKeys(desc))
	{
		if (end == start)
			return;
		// The sequence's range is expressed as fractions of the parameter's. A parameter of
		// -90..90 and a sequence of -45..45 give 0.25 and 0.75, so the value 0.5 yields setting
		// 0.5.
		float localStart = (StudioSeq_ParamStart(desc, axis) - start) / (end - start);
		float localEnd = (StudioSeq_ParamEnd(desc, axis) - start) / (end - start);
		if (localEnd == localStart)
			return;
		setting = (value - localStart) / (localEnd - localStart);
		setting = setting < 0.0f ? 0.0f : (setting > 1.0f ? 1.0f : setting);
		if (group > 2)
		{
			// Five columns and setting 0.6 give 2.4: index 2, setting 0.4.
			index = static_cast<int>((group - 1) * setting);
			// At setting 1 the index would be the last column, with none after it to blend with.
			// It is held one lower, and the setting comes out as 1.
			if (index >= group - 1)
				index = group - 2;
			setting = (group - 1) * setting - index;
		}
		return;
	}
	if (group < 2)
		return;
	// Keys are in the parameter's own units, so the fraction is turned back: 0.5 over -90..90 is
	// 0.
	float raw = value * (end - start) + start;
	auto settingAt = [&](int i)
	{
		float k0 = StudioSeq_PoseKey(desc, axis, i), k1 = StudioSeq_PoseKey(desc, axis, i + 1);
		return k1 != k0 ? (raw - k0) / (k1 - k0) : 0.0f;
	};
	// Steps on while the value lies beyond the current pair of keys: for keys 0, 10, 30 and raw 20
	// the first pair gives 2.0 and the second 0.5 at index 1. Values outside all keys are clamped
	// to the nearest end.
	setting = settingAt(index);
	while (index < group - 2 && setting > 1.0f)
		setting = settingAt(++index);
	setting = setting < 0.0f ? 0.0f : (setting > 1.0f ? 1.0f : setting);
}

void StudioHdr_SequenceBlendCorners(const StudioHdr* header, int sequence, const float poseParameters[],
									int animations[4], float weights[4])
{
	// A missing header or a bad sequence leaves every weight at zero, which
	// StudioHdr_IKRuleAtCycle takes as no rule.
	for (int c = 0; c < 4; ++c)
	{
		animations[c] = 0;
		weights[c] = 0.0f;
	}
	if (!header || sequence < 0 || sequence >= StudioHeader_SequenceCount(header))
		return;
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(header, sequence);
	int i0, i1;
	float s0, s1;
	StudioHdr_LocalPoseSetting(header, poseParameters, sequence, 0, i0, s0);
	StudioHdr_LocalPoseSetting(header, poseParameters, sequence, 1, i1, s1);
	const int cells[4][2] = {{i0, i1}, {i0 + 1, i1}, {i0, i1 + 1}, {i0 + 1, i1 + 1}};
	// The weights add up to 1: s0 0.25 and s1 0.5 give 0.375, 0.125, 0.375 and 0.125. They follow
	// the order of cells, the first axis changing fastest.
	weights[0] = (1.0f - s0) * (1.0f - s1);
	weights[1] = s0 * (1.0f - s1);
	weights[2] = (1.0f - s0) * s1;
	weights[3] = s0 * s1;
	for (int c = 0; c < 4; ++c)
		animations[c] =
			StudioHeader_MapAnimIndex(header, sequence, StudioSeq_AnimIndexAt(desc, cells[c][0], cells[c][1]));
}

bool StudioHdr_CornerHasNoData(const StudioHdr* header, int sequence, int i, int j)
{
	int animation = StudioSeq_AnimIndexAt(StudioHeader_GetSequenceDesc(header, sequence), i, j);
	const StudioAnimDesc* anim =
		StudioHeader_GetAnimDesc(header, StudioHeader_MapAnimIndex(header, sequence, animation));
	// An animation that cannot be found counts as one without data, so callers need a single test.
	return !anim || (StudioAnim_Flags(anim) & kAnimNoData);
}

float StudioHdr_PoseCycle(const StudioHdr* header, int sequence, float cycle, const float poseParameters[],
						  float time)
{
	int flags = StudioSeq_Flags(StudioHeader_GetSequenceDesc(header, sequence));
	if (flags & kSeqRealtime)
	{
		// A realtime sequence ignores the cycle passed in and follows the clock: 1.5 cycles per
		// second at time 3 is 4.5, so cycle 0.5.
		float cycles = StudioHdr_SequenceCyclesPerSecond(header, sequence, poseParameters) * time;
		return cycles - std::trunc(cycles);
	}
	if (cycle < 0.0f || cycle >= 1.0f)
	{
		if (flags & kSeqLooping)
		{
			// Truncation goes toward zero, so -1.25 leaves -0.25 and needs the extra 1 to become
			// 0.75.
			cycle -= std::trunc(cycle);
			if (cycle < 0.0f)
				cycle += 1.0f;
		}
		else
		{
			// A finished sequence stays just short of 1, so the result is still below 1 as it is
			// for a looping one.
			cycle = cycle < 0.0f ? 0.0f : 0.9999f;
		}
	}
	return cycle;
}

// Decodes only the grid cells that matter, from one to four, and blends them in pos and q. False
// means that no pose was written, and pos and q still hold what the caller put there.
bool ComputeSequencePose(const StudioHdr* header, Vector pos[], Quaternion q[], int sequence, float cycle,
						 const float poseParameters[], int boneMask, float time)
{
	if (!header || StudioHeader_SequenceCount(header) == 0)
		return false;
	if (sequence >= StudioHeader_SequenceCount(header))
		sequence = 0;
	int i0, i1;
	float s0, s1;
	StudioHdr_LocalPoseSetting(header, poseParameters, sequence, 0, i0, s0);
	StudioHdr_LocalPoseSetting(header, poseParameters, sequence, 1, i1, s1);
	cycle = StudioHdr_PoseCycle(header, sequence, cycle, poseParameters, time);

	// A setting within 0.001 of a column counts as lying on it, which saves decoding a cell that
	// would hardly show.
	const bool low0 = s0<0.001f, high0 = s0> 0.999f, low1 = s1<0.001f, high1 = s1> 0.999f;
	// Column a of the grid at the row the second setting picks, blended along the second axis.
	auto column = [&](int a, Vector* p, Quaternion* r, Vector* pOther, Quaternion* rOther)
	{
		if (high1)
		{
			PoseCell(header, p, r, sequence, a, i1 + 1, cycle, boneMask);
			return;
		}
		PoseCell(header, p, r, sequence, a, i1, cycle, boneMask);
		if (!low1)
		{
			PoseCell(header, pOther, rOther, sequence, a, i1 + 1, cycle, boneMask);
			BlendPoses(header, p, r, sequence, pOther, rOther, s1, boneMask);
		}
	};
	if (low0 || high0)
	{
		// On a column of the first axis, only that column is needed: one cell, or two when the
		// second setting lies between rows.
		int a = low0 ? i0 : i0 + 1;
		if (low1 && StudioHdr_CornerHasNoData(header, sequence, a, i1))
			return false;
		column(a, pos, q, g_pos2, g_q2);
		return true;
	}
	if (low1)
	{
		// When one of the two cells has no data, the other is faded toward identity by its own
		// share, as though it were blended with a pose that adds nothing. If both are empty, this
		// first branch is the one taken.
		if (StudioHdr_CornerHasNoData(header, sequence, i0 + 1, i1))
		{
			PoseCell(header, pos, q, sequence, i0, i1, cycle, boneMask);
			ScalePoseTowardIdentity(header, pos, q, sequence, 1.0f - s0, boneMask);
		}
		else if (StudioHdr_CornerHasNoData(header, sequence, i0, i1))
		{
			PoseCell(header, pos, q, sequence, i0 + 1, i1, cycle, boneMask);
			ScalePoseTowardIdentity(header, pos, q, sequence, s0, boneMask);
		}
		else
		{
			PoseCell(header, pos, q, sequence, i0, i1, cycle, boneMask);
			PoseCell(header, g_pos2, g_q2, sequence, i0 + 1, i1, cycle, boneMask);
			BlendPoses(header, pos, q, sequence, g_pos2, g_q2, s0, boneMask);
		}
		return true;
	}
	if (high1)
	{
		PoseCell(header, pos, q, sequence, i0, i1 + 1, cycle, boneMask);
		PoseCell(header, g_pos2, g_q2, sequence, i0 + 1, i1 + 1, cycle, boneMask);
		BlendPoses(header, pos, q, sequence, g_pos2, g_q2, s0, boneMask);
		return true;
	}
	// The row at i1 is blended into pos first, because g_pos2 and g_q2 are then reused for the row
	// at i1 + 1. That row needs the third pair of buffers, and the last blend joins the rows by
	// s1.
	PoseCell(header, pos, q, sequence, i0, i1, cycle, boneMask);
	PoseCell(header, g_pos2, g_q2, sequence, i0 + 1, i1, cycle, boneMask);
	BlendPoses(header, pos, q, sequence, g_pos2, g_q2, s0, boneMask);
	PoseCell(header, g_pos2, g_q2, sequence, i0, i1 + 1, cycle, boneMask);
	PoseCell(header, g_pos3, g_q3, sequence, i0 + 1, i1 + 1, cycle, boneMask);
	BlendPoses(header, g_pos2, g_q2, sequence, g_pos3, g_q3, s0, boneMask);
	BlendPoses(header, pos, q, sequence, g_pos2, g_q2, s1, boneMask);
	return true;
}

// weight is the share of the second pose, and the result replaces the first. Bones that the
// sequence does not pose keep their values from the first.
void BlendPoses(const StudioHdr* header, Vector pos1[], Quaternion q1[], int sequence, const Vector pos2[],
				const Quaternion q2[], float weight, int boneMask)
{
	if (weight <= 0.0f)
		return;
	CSequenceBones bones(header, sequence);
	int boneCount = StudioHeader_BoneCount(header);
	for (int i = 0; i < boneCount; ++i)
	{
		const StudioBone* bone = StudioHeader_Bone(header, i);
		if (!bones.Posed(i, boneMask))
			continue;
		// A full weight copies the second pose exactly, without the rounding of a blend.
		if (weight >= 1.0f)
		{
			q1[i] = q2[i];
			pos1[i] = pos2[i];
			continue;
		}
		// Such bones are blended with their signs as they are, so the turn does not switch to the
		// shorter way round. The quaternion calls start from q2, hence 1 - weight: a weight of
		// 0.25 goes 0.75 of the way to q1.
		if (StudioBone_Flags(bone) & kBoneFixedAlignment)
			QuaternionBlendUnaligned(q2[i], q1[i], 1.0f - weight, q1[i]);
		else
			QuaternionBlend(q2[i], q1[i], 1.0f - weight, q1[i]);
		pos1[i] = pos2[i] * weight + pos1[i] * (1.0f - weight);
	}
}

void ScalePoseTowardIdentity(const StudioHdr* header, Vector pos[], Quaternion q[], int sequence, float weight,
							 int boneMask)
{
	CSequenceBones bones(header, sequence);
	int boneCount = StudioHeader_BoneCount(header);
	for (int i = 0; i < boneCount; ++i)
	{
		if (!bones.Posed(i, boneMask))
			continue;
		// weight is the share of the pose that is kept, while the call takes the way to go toward
		// identity: 0.25 kept means going 0.75 of the way, and a quarter of the position remains.
		QuaternionBlendTowardIdentity(q[i], 1.0f - weight, q[i]);
		pos[i] = pos[i] * weight;
	}
}

// Gives one bone's transform relative to its parent at a whole frame, from the grid's first cell
// alone; pose parameters play no part. A missing sequence or bone gives identity.
void ComputeSequenceBoneTransform(const StudioHdr* header, int sequence, int frame, int bone, Matrix3x4& out)
{
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(header, sequence);
	const StudioBone* boneDesc = StudioHeader_Bone(header, bone);
	if (!desc || !boneDesc)
	{
		MatrixSetIdentity(out);
		return;
	}
	int animation = StudioHeader_MapAnimIndex(header, sequence, StudioSeq_AnimIndexAt(desc, 0, 0));
	const StudioAnimDesc* anim = StudioHeader_GetAnimDesc(header, animation);
	bool delta = anim && (StudioAnim_Flags(anim) & kAnimDelta);
	const StudioAnim* record = StudioAnimDesc_GetAnimData(anim);
	int boneCount = StudioHeader_BoneCount(header);
	// The step limit ends the search even if the chain of records points back on itself.
	for (int steps = 0; record && steps < boneCount && StudioAnimRecord_Bone(record) != bone; ++steps)
		record = StudioAnimRecord_Next(record);
	Vector pos;
	Quaternion q;
	// The search can also stop on another bone's record when the steps run out, so the number is
	// checked again. A bone with no weight in the sequence gets its default.
	if (record && StudioAnimRecord_Bone(record) == bone && StudioSeq_BoneWeight(desc, bone) > 0.0f)
	{
		ComputeBoneRotation(frame, 0.0f, boneDesc, record, q);
		ComputeBonePosition(frame, 0.0f, boneDesc, record, pos);
	}
	else
	{
		DefaultPose(boneDesc, delta, pos, q);
	}
	QuaternionToMatrixWithPosition(q, pos, out);
}
