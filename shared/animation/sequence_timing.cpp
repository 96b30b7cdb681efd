// How long a sequence lasts, how fast it plays, how far and where it moves its
// root: the answers of its blend-grid corners weighted by the corner weights.
// Also the model's small lookups by name and an attachment's place on its bone.
#include <cmath>
#include <cstring>

#include "brodel1/studio/studio.h"
#include "platform/quenlib/qstrings.h"
#include "platform/quenlib/random.h"
#include "shared/animation/bone_setup.h"

using namespace studio;

namespace
{
struct Corners
{
	const StudioAnimDesc* anim[4] = {};
	float weight[4] = {};
};

Corners CornersOf(const StudioHdr* header, int sequence, const float poseParameters[])
{
	Corners c;
	int animations[4];
	StudioHdr_SequenceBlendCorners(header, sequence, poseParameters, animations, c.weight);
	for (int i = 0; i < 4; ++i)
		c.anim[i] = c.weight[i] > 0.0f ? StudioHeader_GetAnimDesc(header, animations[i]) : nullptr;
	return c;
}

// Frame position of a cycle; under two frames everything is frame 0.
float FramePosition(const StudioAnimDesc* anim, float cycle)
{
	int frames = StudioAnim_FrameCount(anim);
	return frames < 2 ? 0.0f : cycle * static_cast<float>(frames - 1);
}
} // namespace

namespace
{
// The sum over the corners of weight x the corner animation's value.
template <class Value> float WeightedSum(const Corners& c, Value value)
{
	float sum = 0.0f;
	for (int i = 0; i < 4; ++i)
		if (c.anim[i])
			sum += c.weight[i] * value(c.anim[i]);
	return sum;
}

float Frames(const StudioAnimDesc* anim) { return static_cast<float>(StudioAnim_FrameCount(anim)); }
} // namespace

float StudioHdr_SequenceMaxFrame(const StudioHdr* header, int sequence, const float poseParameters[])
{
	float frames = WeightedSum(CornersOf(header, sequence, poseParameters), Frames);
	if (frames > 1.0f)
		frames -= 1.0f;
	return frames + 0.01f;
}

float StudioHdr_SequenceFps(const StudioHdr* header, int sequence, const float poseParameters[])
{
	return WeightedSum(CornersOf(header, sequence, poseParameters), StudioAnim_Fps);
}

// A corner under two frames drops out of the cycles, one at 0 frames a second out of the duration.
float StudioHdr_SequenceCyclesPerSecond(const StudioHdr* header, int sequence, const float poseParameters[])
{
	return WeightedSum(CornersOf(header, sequence, poseParameters), [](const StudioAnimDesc* anim)
					   { return Frames(anim) >= 2.0f ? StudioAnim_Fps(anim) / (Frames(anim) - 1.0f) : 0.0f; });
}

float StudioHdr_SequenceDuration(const StudioHdr* header, int sequence, const float poseParameters[])
{
	return WeightedSum(CornersOf(header, sequence, poseParameters), [](const StudioAnimDesc* anim)
					   { return StudioAnim_Fps(anim) != 0.0f ? (Frames(anim) - 1.0f) / StudioAnim_Fps(anim) : 0.0f; });
}

bool AnimationMovementAt(const StudioAnimDesc* anim, float cycle, Vector& position, float& yaw)
{
	position = Vector(0, 0, 0);
	yaw = 0.0f;
	int count = StudioAnim_MovementCount(anim);
	if (count <= 0)
		return false;
	float loops = cycle > 1.0f ? std::trunc(cycle) : (cycle < 0.0f ? std::trunc(cycle) - 1.0f : 0.0f);
	float p = FramePosition(anim, cycle - loops);
	float previousEnd = 0.0f;
	bool found = false;
	for (int i = 0; i < count; ++i)
	{
		const StudioMovement* move = StudioAnim_Movement(anim, i);
		float end = static_cast<float>(StudioMovement_EndFrame(move));
		if (p > end)
		{
			position = StudioMovement_Position(move);
			yaw = StudioMovement_Yaw(move);
			previousEnd = end;
			continue;
		}
		// A record covering no frames moves nothing.
		float f = end > previousEnd ? (p - previousEnd) / (end - previousEnd) : 0.0f;
		float vs = StudioMovement_StartSpeed(move), ve = StudioMovement_EndSpeed(move);
		float d = f * f * (ve - vs) * 0.5f + f * vs;
		position += StudioMovement_Direction(move) * d;
		yaw = yaw * (1.0f - f) + f * StudioMovement_Yaw(move);
		found = true;
		break;
	}
	if (!found)
		return false;
	if (loops != 0.0f)
	{
		const StudioMovement* last = StudioAnim_Movement(anim, count - 1);
		position += StudioMovement_Position(last) * loops;
		yaw += StudioMovement_Yaw(last) * loops;
	}
	return true;
}

bool AnimationMovementBetween(const StudioAnimDesc* anim, float fromCycle, float toCycle, Vector& delta, float& turn)
{
	Vector p1, p2;
	float yaw1, yaw2;
	if (!AnimationMovementAt(anim, fromCycle, p1, yaw1) || !AnimationMovementAt(anim, toCycle, p2, yaw2))
		return false;
	VectorRotateYaw(p2 - p1, -yaw1, delta);
	turn = yaw2 - yaw1;
	return true;
}

bool StudioHdr_SequenceMovement(const StudioHdr* header, int sequence, float fromCycle, float toCycle,
								const float poseParameters[], Vector& delta, QAngle& deltaAngles)
{
	delta = Vector(0, 0, 0);
	deltaAngles = QAngle(0, 0, 0);
	Corners c = CornersOf(header, sequence, poseParameters);
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(header, sequence);
	bool found = false;
	for (int i = 0; i < 4; ++i)
	{
		if (!c.anim[i])
			continue;
		Vector move;
		float turn;
		if (AnimationMovementBetween(c.anim[i], fromCycle, toCycle, move, turn))
		{
			delta += move * c.weight[i];
			deltaAngles.y += turn * c.weight[i];
			found = true;
		}
		else if (StudioAnim_MovementCount(c.anim[i]) <= 0 && !(StudioAnim_Flags(c.anim[i]) & kAnimDelta) &&
				 StudioHeader_BoneCount(header) > 0 && StudioSeq_BoneWeight(desc, 0) > 0.0f)
		{
			found = true;
		}
	}
	return found;
}

bool AnimationVelocityAt(const StudioAnimDesc* anim, float cycle, Vector& velocity)
{
	velocity = Vector(0, 0, 0);
	int count = StudioAnim_MovementCount(anim);
	int frames = StudioAnim_FrameCount(anim);
	if (count <= 0 || frames < 2)
		return false;
	float length = static_cast<float>(frames - 1);
	float p = length * cycle;
	p -= std::trunc(p / length) * length;
	float previousEnd = 0.0f;
	for (int i = 0; i < count; ++i)
	{
		const StudioMovement* move = StudioAnim_Movement(anim, i);
		float end = static_cast<float>(StudioMovement_EndFrame(move));
		if (p > end)
		{
			previousEnd = end;
			continue;
		}
		if (end <= previousEnd)
			return true; // a record covering no frames has no speed
		float f = (p - previousEnd) / (end - previousEnd);
		float vs = StudioMovement_StartSpeed(move), ve = StudioMovement_EndSpeed(move);
		float speed = StudioAnim_Fps(anim) * (vs * (1.0f - f) + ve * f) / (end - previousEnd);
		velocity = StudioMovement_Direction(move) * speed;
		return true;
	}
	return false;
}

bool StudioHdr_SequenceVelocity(const StudioHdr* header, int sequence, float cycle, const float poseParameters[],
								Vector& velocity)
{
	velocity = Vector(0, 0, 0);
	Corners c = CornersOf(header, sequence, poseParameters);
	bool found = false;
	for (int i = 0; i < 4; ++i)
	{
		Vector v;
		if (c.anim[i] && AnimationVelocityAt(c.anim[i], cycle, v))
		{
			velocity += v * c.weight[i];
			found = true;
		}
	}
	return found;
}

float AnimationCycleAtDistance(const StudioAnimDesc* anim, float distance)
{
	if (distance <= 0.0f)
		return 0.0f;
	int count = StudioAnim_MovementCount(anim);
	if (count <= 0)
		return 1.0f;
	int frames = StudioAnim_FrameCount(anim);
	if (frames < 2)
		return 0.0f;
	float previousEnd = 0.0f;
	for (int i = 0; i < count; ++i)
	{
		const StudioMovement* move = StudioAnim_Movement(anim, i);
		float vs = StudioMovement_StartSpeed(move), ve = StudioMovement_EndSpeed(move);
		float end = static_cast<float>(StudioMovement_EndFrame(move));
		float segment = (vs + ve) * 0.5f;
		if (distance > segment)
		{
			distance -= segment;
			previousEnd = end;
			continue;
		}
		float t1, t2;
		if (!QuadraticRoots((ve - vs) * 0.5f, vs, -distance, t1, t2))
			return 0.0f;
		return (previousEnd + (end - previousEnd) * t1) / static_cast<float>(frames - 1);
	}
	return 1.0f;
}

float StudioHdr_SequenceCycleAtDistance(const StudioHdr* header, int sequence, const float poseParameters[],
										float distance)
{
	return WeightedSum(CornersOf(header, sequence, poseParameters),
					   [distance](const StudioAnimDesc* anim) { return AnimationCycleAtDistance(anim, distance); });
}

// --- lookups ------------------------------------------------------------------------------------------

int StudioHdr_FindBone(const StudioHdr* header, const char* name)
{
	int count = StudioHeader_BoneCount(header);
	if (!name || count == 0)
		return -1;
	const unsigned char* byName = StudioHeader_BonesByName(header);
	int low = 0, high = count - 1;
	while (low <= high)
	{
		int mid = (low + high) / 2;
		int bone = byName[mid];
		if (bone >= count)
			return -1;
		int order = Q_strcasecmp(name, StudioBone_Name(StudioHeader_Bone(header, bone)));
		if (order == 0)
			return bone;
		if (order < 0)
			high = mid - 1;
		else
			low = mid + 1;
	}
	return -1;
}

void StudioHdr_AttachmentToWorld(const StudioHdr* header, int attachment, const Matrix3x4& bone, Matrix3x4& out)
{
	const StudioAttachment* desc = StudioHeader_GetAttachmentDesc(header, attachment);
	Matrix3x4 local;
	StudioAttachment_Local(desc, local);
	if (StudioAttachment_Flags(desc) & studio::kAttachmentWorldAlign)
	{
		Vector localOrigin, worldOrigin;
		MatrixGetColumn(local, 3, localOrigin);
		MatrixTransformPoint(localOrigin, bone, worldOrigin);
		MatrixSetIdentity(out);
		MatrixSetColumn(worldOrigin, 3, out);
		return;
	}
	ConcatTransforms(bone, local, out);
}

int StudioHdr_FindAttachment(const StudioHdr* header, const char* name)
{
	for (int i = 0; name && i < StudioHeader_AttachmentCount(header); ++i)
		if (Q_strcasecmp(StudioAttachment_Name(StudioHeader_GetAttachmentDesc(header, i)), name) == 0)
			return i;
	return -1;
}

int StudioHdr_PickAttachmentContaining(const StudioHdr* header, const char* text)
{
	int matches[256];
	int count = 0;
	for (int i = 0; text && i < StudioHeader_AttachmentCount(header) && count < 256; ++i)
		if (strstr(StudioAttachment_Name(StudioHeader_GetAttachmentDesc(header, i)), text))
			matches[count++] = i;
	return count ? matches[RandomInt(0, count - 1)] : -1;
}

const char* StudioHdr_SurfacePropName(const StudioHdr* header) { return StudioHeader_SurfaceProp(header); }
float StudioHdr_Mass(const StudioHdr* header) { return StudioHeader_Mass(header); }

const char* StudioHdr_SequenceKeyValues(const StudioHdr* header, int sequence, int* size)
{
	if (size)
		*size = 0;
	if (!header || sequence < 0 || sequence >= StudioHeader_SequenceCount(header))
		return nullptr;
	const StudioSeqDesc* desc = StudioHeader_GetSequenceDesc(header, sequence);
	int length = StudioSeq_KeyValueSize(desc);
	if (length <= 0)
		return nullptr;
	if (size)
		*size = length;
	return StudioSeq_KeyValueText(desc);
}

void StudioHdr_BoneRelativeTransform(const StudioHdr* header, int boneA, int boneB, Matrix3x4& out)
{
	const StudioBone* a = StudioHeader_Bone(header, boneA);
	const StudioBone* b = StudioHeader_Bone(header, boneB);
	if (!a || !b)
	{
		MatrixSetIdentity(out);
		return;
	}
	Matrix3x4 poseA, poseB, inverseA;
	StudioBone_PoseToBone(a, poseA);
	StudioBone_PoseToBone(b, poseB);
	MatrixInvertRigid(poseA, inverseA);
	ConcatTransforms(poseB, inverseA, out);
}

void ComputeTransformVelocity(const Matrix3x4& a, const Matrix3x4& b, float dt, Vector& velocity,
							  Vector& angularVelocity)
{
	float k = dt > 0.0f ? 1.0f / dt : 1.0f;
	Vector ta, tb;
	MatrixGetColumn(a, 3, ta);
	MatrixGetColumn(b, 3, tb);
	velocity = (tb - ta) * k;
	QAngle anglesA, anglesB;
	MatrixToAngles(a, anglesA);
	MatrixToAngles(b, anglesB);
	Vector axis;
	float degrees;
	AngleChangeAxisAngle(anglesA, anglesB, axis, degrees);
	angularVelocity = axis * (degrees * k);
}
