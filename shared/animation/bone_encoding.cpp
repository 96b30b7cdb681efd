// Controller and pose-parameter values as fractions of their ranges, and the
// procedural bones whose matrices follow other bones.
#include <cmath>

#include "brodel1/studio/studio.h"
#include "shared/animation/bone_setup.h"

using namespace studio;

namespace
{
// The first match wins: if several controllers share a slot, its value is encoded by the range of
// the first.
const StudioBoneController* ControllerForSlot(const StudioHdr* header, int inputSlot)
{
	for (int i = 0; i < StudioHeader_BoneControllerCount(header); ++i)
	{
		const StudioBoneController* controller = StudioHeader_BoneController(header, i);
		if (StudioController_Input(controller) == inputSlot)
			return controller;
	}
	return nullptr;
}

// An empty range has no fractions: everything sits at its start.
float Fraction(float value, float start, float end)
{
	// Also keeps the division below from dividing by zero. Reversed ranges work, as both
	// differences change sign: 20 between 40 and -40 gives 0.25.
	if (end == start)
		return 0.0f;
	float f = (value - start) / (end - start);
	return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
}
} // namespace

// Turns a value into the fraction stored for a slot, and returns the value that this fraction
// stands for, which differs from the input when that was wrapped or clamped. Without a header the
// fraction is left untouched; without a controller it becomes 0.
float EncodeBoneControllerValue(const StudioHdr* header, int inputSlot, float value, float& fraction)
{
	if (!header)
		return value;
	const StudioBoneController* controller = ControllerForSlot(header, inputSlot);
	if (!controller)
	{
		fraction = 0.0f;
		return value;
	}
	float start = StudioController_Start(controller), end = StudioController_End(controller);
	// 0x38 covers the three turning types, 0x8, 0x10 and 0x20. Only angles are wrapped.
	bool turning = (StudioController_Type(controller) & 0x38) != 0;
	if (turning)
	{
		// A reversed turning range works on the negated angle, and the return below negates it
		// back. From 40 to -40, a value of 20 becomes -20, the fraction 0.75, and the result 20
		// again.
		if (end < start)
			value = -value;
		// Brings the angle within half a turn of the middle of the range, so that the clamp picks
		// the nearer end. From -90 to 90, 300 becomes -60 and the fraction a sixth. One turn at
		// most is taken off or added.
		if (end <= start + 359.0f)
		{
			float mid = (start + end) * 0.5f;
			if (value > mid + 180.0f)
				value -= 360.0f;
			if (value < mid - 180.0f)
				value += 360.0f;
		}
		else if (value > 360.0f)
		{
			// Whole turns are dropped: 800 becomes 80, and in the branch below -30 becomes 330.
			value -= std::trunc(value / 360.0f) * 360.0f;
		}
		else if (value < 0.0f)
		{
			value += std::trunc(-value / 360.0f + 1.0f) * 360.0f;
		}
	}
	fraction = Fraction(value, start, end);
	float applied = (1.0f - fraction) * start + fraction * end;
	return turning && end < start ? -applied : applied;
}

float DecodeBoneControllerValue(const StudioHdr* header, int inputSlot, float fraction)
{
	const StudioBoneController* controller = header ? ControllerForSlot(header, inputSlot) : nullptr;
	if (!controller)
		return 0.0f;
	float start = StudioController_Start(controller), end = StudioController_End(controller);
	return start + (end - start) * fraction;
}

// Works like the controller encoding, but wraps by the parameter's own loop length. With no such
// parameter it returns 0 and leaves the fraction untouched.
float EncodePoseParameterValue(const StudioHdr* header, int index, float value, float& fraction)
{
	const StudioPoseParamDesc* pose = StudioHeader_GetPoseParameterDesc(header, index);
	if (!pose)
		return 0.0f;
	float start = StudioPoseParam_Start(pose), end = StudioPoseParam_End(pose), loop = StudioPoseParam_Loop(pose);
	// Moves the value by whole loops into the stretch one loop long around the middle of the
	// range. From -180 to 180 with a loop of 360, 270 becomes -90 and the fraction 0.25. A loop of
	// 0 means no wrapping and must not reach the division.
	if (loop != 0.0f)
		value -= loop * std::floor((value + loop - (start + end + loop) * 0.5f) / loop);
	fraction = Fraction(value, start, end);
	return start + (end - start) * fraction;
}

float DecodePoseParameterValue(const StudioHdr* header, int index, float fraction)
{
	const StudioPoseParamDesc* pose = StudioHeader_GetPoseParameterDesc(header, index);
	if (!pose)
		return 0.0f;
	float start = StudioPoseParam_Start(pose), end = StudioPoseParam_End(pose);
	return start + (end - start) * fraction;
}

namespace
{
// Also used on parent indices, where -1 for no parent fails the test.
bool ValidBone(const StudioHdr* header, int bone) { return bone >= 0 && bone < StudioHeader_BoneCount(header); }

// Poses a bone by where one axis of the control bone points, seen from the control's parent. The
// record has a position and a rotation for each of six directions, and the three on the axis's
// side are blended by its components.
bool AxisInterpolation(const StudioHdr* header, const unsigned char* record, Matrix3x4 boneToWorld[],
					   Matrix3x4& local)
{
	int control = ReadInt(record, kAxisInterpControl), axis = ReadInt(record, kAxisInterpAxis);
	if (!ValidBone(header, control) || axis < 0 || axis > 2)
		return false;
	Vector v;
	MatrixGetColumn(boneToWorld[control], axis, v);
	int controlParent = StudioBone_Parent(StudioHeader_Bone(header, control));
	if (ValidBone(header, controlParent))
		MatrixInverseRotateVector(v, boneToWorld[controlParent], v);
	auto position = [&](int side) { return ReadVector(record, kAxisInterpPositions + 12 * side); };
	auto rotation = [&](int side) { return ReadQuaternion(record, kAxisInterpRotations + 16 * side); };
	// Sides are stored in the order +x, -x, +y, -y, +z, -z.
	int sideX = v.x >= 0.0f ? 0 : 1, sideY = v.y >= 0.0f ? 2 : 3, sideZ = v.z >= 0.0f ? 4 : 5;
	float wx = std::fabs(v.x), wy = std::fabs(v.y), wz = std::fabs(v.z);
	Quaternion q;
	Vector p;
	// With the axis exactly along z there is no x or y share to divide by, so the z side is taken
	// whole.
	if (wx + wy > 0.0f)
	{
		Quaternion xy;
		QuaternionSlerp(rotation(sideY), rotation(sideX), wx / (wx + wy), xy);
		// The weights need not add up to 1, hence the division by their sum. For an axis of (0.6,
		// 0, 0.8), the x side is blended with the z side at 0.8 / 1.4, about 0.57.
		QuaternionSlerp(xy, rotation(sideZ), wz / (wx + wy + wz), q);
		p = (position(sideX) * wx + position(sideY) * wy + position(sideZ) * wz) / (wx + wy + wz);
	}
	else
	{
		q = rotation(sideZ);
		p = position(sideZ);
	}
	QuaternionToMatrixWithPosition(q, p, local);
	return true;
}

// Poses a bone by how close the control bone's rotation is to each of a list of trigger rotations,
// blending the targets of those near enough.
bool QuaternionInterpolation(const StudioHdr* header, const unsigned char* record, Matrix3x4 boneToWorld[],
							 Matrix3x4& local)
{
	int control = ReadInt(record, kQuatInterpControl), count = ReadInt(record, kQuatInterpTriggerCount);
	if (!ValidBone(header, control) || count <= 0)
		return false;
	// The index is a byte offset from the start of the record.
	const unsigned char* triggers = record + ReadInt(record, kQuatInterpTriggerIndex);
	auto trigger = [&](int t) { return triggers + t * kTriggerSize; };

	Matrix3x4 controlLocal;
	int controlParent = StudioBone_Parent(StudioHeader_Bone(header, control));
	if (ValidBone(header, controlParent))
	{
		Matrix3x4 parentInverse;
		MatrixInvertRigid(boneToWorld[controlParent], parentInverse);
		// Relative to its parent, the control's rotation does not change when the whole entity
		// turns.
		ConcatTransforms(parentInverse, boneToWorld[control], controlLocal);
	}
	else
	{
		controlLocal = boneToWorld[control];
	}
	Quaternion controlQ;
	Vector unused;
	MatrixToQuaternionPosition(controlLocal, controlQ, unused);

	auto weight = [&](int t)
	{
		// A quaternion and its negative are the same rotation, hence the absolute value. Twice the
		// arc cosine is the angle between the two: with a sharpness of 2, an angle of 0.25 gives a
		// weight of 0.5, and from 0.5 radians on it is 0. The cap at 1 keeps rounding from giving
		// acos a value outside its domain.
		float dot = std::fabs(QuaternionDot(ReadQuaternion(trigger(t), kTriggerRotation), controlQ));
		float w = 1.0f - 2.0f * ReadFloat(trigger(t), kTriggerSharpness) * std::acos(dot < 1.0f ? dot : 1.0f);
		return w > 0.0f ? w : 0.0f;
	};
	float sum = 0.0f;
	for (int t = 0; t < count; ++t)
		sum += weight(t);
	// No trigger is near enough to divide by the sum, so the first one's target stands in.
	if (sum <= 0.001f)
	{
		RadianEuler angles;
		QuaternionToRadianEuler(ReadQuaternion(trigger(0), kTriggerTarget), angles);
		RadianEulerToMatrixWithPosition(angles, ReadVector(trigger(0), kTriggerPosition), local);
		return true;
	}
	Quaternion accumulated(0, 0, 0, 0);
	Vector position;
	for (int t = 0; t < count; ++t)
	{
		float w = weight(t) / sum;
		if (w == 0.0f)
			continue;
		Quaternion target = ReadQuaternion(trigger(t), kTriggerTarget);
		// Brings the running sum to the target's sign before adding, since opposite signs of like
		// rotations would cancel out.
		QuaternionAlign(target, accumulated, accumulated);
		for (int k = 0; k < 4; ++k)
			accumulated[k] += w * target[k];
		position += ReadVector(trigger(t), kTriggerPosition) * w;
	}
	QuaternionToMatrixWithPosition(accumulated, position, local);
	return true;
}
} // namespace

// Works on finished matrices: those of the bone's parent, the control bone and the control's
// parent must already be in boneToWorld. On false nothing has been written for the bone, and the
// caller still has to give it a matrix.
bool ComputeProceduralBone(const StudioHdr* header, int bone, Matrix3x4 boneToWorld[])
{
	const StudioBone* desc = StudioHeader_Bone(header, bone);
	if (!desc || !(StudioBone_Flags(desc) & kBoneAlwaysProcedural))
		return false;
	int parent = StudioBone_Parent(desc);
	if (!ValidBone(header, parent))
		return false;
	Matrix3x4 local;
	const unsigned char* record = StudioBone_Procedural(desc);
	bool done = false;
	switch (StudioBone_ProcType(desc))
	{
	case 1:
		done = AxisInterpolation(header, record, boneToWorld, local);
		break;
	case 2:
		done = QuaternionInterpolation(header, record, boneToWorld, local);
		break;
	default:
		break;
	}
	if (done)
		ConcatTransforms(boneToWorld[parent], local, boneToWorld[bone]);
	return done;
}
