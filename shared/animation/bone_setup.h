#pragma once
// Bone setup of studio models: the local pose of a sequence at a cycle (decoded
// from the model's compressed animation data and blended over the sequence's
// blend grid), its accumulation with weights, automatic layers, autoplay
// sequences and bone controllers, the bone-to-world matrices, the encoding of
// controller and pose-parameter values, procedural bones, and the timing and
// movement a sequence's animations carry.
// A pose is two arrays indexed by bone: a position and a rotation, each in the
// parent bone's space. Operations touch only the bones whose flags share a bit
// with the bone mask. Pose-parameter values are the entities' stored fractions.
// This file holds no entity types: the client builds the same code.
#include <cstdint>

struct StudioHdr;
struct StudioBone;
struct StudioAnim;
struct StudioAnimDesc;
struct Vector;
struct QAngle;
struct Quaternion;
struct Matrix3x4;
class CIKState;

constexpr int STUDIO_MAX_BONES = 128;
constexpr int STUDIO_MAX_POSE_PARAMS = 24;
constexpr int STUDIO_MAX_BONE_CTRLS = 4;
// Automatic layers may start further layers; deeper nesting than this is a model fault.
constexpr int MAXAUTOLAYERDEPTH = 16;

constexpr int BONE_USED_BY_HITBOX = 0x100;
constexpr int BONE_USED_BY_ATTACHMENT = 0x200;
constexpr int BONE_USED_BY_ANYTHING = 0x0007FF00;

// One bit per bone: which matrices a partial build has already produced.
struct BonesDoneBits
{
	uint32_t bits[STUDIO_MAX_BONES / 32] = {};
	bool IsSet(int bone) const { return (bits[bone >> 5] >> (bone & 31)) & 1u; }
	void Set(int bone) { bits[bone >> 5] |= 1u << (bone & 31); }
	void Clear() { bits[0] = bits[1] = bits[2] = bits[3] = 0; }
};

// --- one sequence's pose ------------------------------------------------------------------------

// Values at frame and frame + 1 of a run-length stream, times the scale; 0 without a stream.
void DecodeAnimValue(int frame, const unsigned char* stream, float scale, float& value1, float& value2);
void ComputeBoneRotation(int frame, float fraction, const StudioBone* bone, const StudioAnim* record,
						 Quaternion& out);
void ComputeBonePosition(int frame, float fraction, const StudioBone* bone, const StudioAnim* record,
						 Vector& out);
void ComputeAnimationPose(const StudioHdr* header, Vector pos[], Quaternion q[], int sequence, int animation,
						  float cycle, int boneMask);
// The pose of a model that includes models, where the sequence and the animation
// may come from different models: bones are mapped through the root's numbering.
void ComputeIncludedAnimationPose(const StudioHdr* header, Vector pos[], Quaternion q[], int sequence, int animation,
								  float cycle, int boneMask);
void StudioHdr_LocalPoseSetting(const StudioHdr* header, const float poseParameters[], int sequence, int axis,
								int& index, float& setting);
// The four blend-grid corners at the given pose-parameter values: animation
// numbers (the model's) and weights; all weights 0 for a sequence outside the model.
void StudioHdr_SequenceBlendCorners(const StudioHdr* header, int sequence, const float poseParameters[],
									int animations[4], float weights[4]);
bool StudioHdr_CornerHasNoData(const StudioHdr* header, int sequence, int i, int j);
// False when the sequence contributes nothing (its only corner has no data).
bool ComputeSequencePose(const StudioHdr* header, Vector pos[], Quaternion q[], int sequence, float cycle,
						 const float poseParameters[], int boneMask, float time);
void BlendPoses(const StudioHdr* header, Vector pos1[], Quaternion q1[], int sequence, const Vector pos2[],
				const Quaternion q2[], float weight, int boneMask);
void ScalePoseTowardIdentity(const StudioHdr* header, Vector pos[], Quaternion q[], int sequence, float weight,
							 int boneMask);
void ComputeSequenceBoneTransform(const StudioHdr* header, int sequence, int frame, int bone, Matrix3x4& out);
// The cycle a sequence is posed at: real-time sequences follow the clock, others
// wrap (looping) or stop short of 1.
float StudioHdr_PoseCycle(const StudioHdr* header, int sequence, float cycle, const float poseParameters[],
						  float time);

// --- accumulation and matrices --------------------------------------------------------------------

void InitBonePose(const StudioHdr* header, Vector pos[], Quaternion q[]);
void AccumulateSequencePose(const StudioHdr* header, CIKState* ik, Vector pos[], Quaternion q[], int sequence,
							float cycle, const float poseParameters[], int boneMask, float weight, float time);
void MergeSequencePose(const StudioHdr* header, Vector pos1[], Quaternion q1[], int sequence, const Vector pos2[],
					   const Quaternion q2[], float weight, int boneMask);
void AddSequenceAutoLayers(const StudioHdr* header, CIKState* ik, Vector pos[], Quaternion q[], int sequence,
						   float cycle, const float poseParameters[], int boneMask, float weight, float time);
void AddAutoplaySequences(const StudioHdr* header, CIKState* ik, Vector pos[], Quaternion q[],
						  const float poseParameters[], int boneMask, float time);
void ApplyBoneControllers(const StudioHdr* header, Vector pos[], Quaternion q[], const float controllers[],
						  int boneMask);
// bone -1 builds every bone, else the chain from the bone up to its root.
void BuildBoneToWorld(const StudioHdr* header, const QAngle& angles, const Vector& origin, const Vector pos[],
					  const Quaternion q[], int bone, Matrix3x4 boneToWorld[], int boneMask);
void BuildBoneChainToWorld(const StudioHdr* header, const Matrix3x4& rootTransform, const Vector pos[],
						   const Quaternion q[], int bone, Matrix3x4 boneToWorld[], BonesDoneBits& computed);

// --- controllers, pose parameters and procedural bones ------------------------------------------

// The value applied; the fraction is written unless there is no model.
float EncodeBoneControllerValue(const StudioHdr* header, int inputSlot, float value, float& fraction);
float DecodeBoneControllerValue(const StudioHdr* header, int inputSlot, float fraction);
float EncodePoseParameterValue(const StudioHdr* header, int index, float value, float& fraction);
float DecodePoseParameterValue(const StudioHdr* header, int index, float fraction);
bool ComputeProceduralBone(const StudioHdr* header, int bone, Matrix3x4 boneToWorld[]);

// --- timing and movement --------------------------------------------------------------------------

float StudioHdr_SequenceMaxFrame(const StudioHdr* header, int sequence, const float poseParameters[]);
float StudioHdr_SequenceFps(const StudioHdr* header, int sequence, const float poseParameters[]);
float StudioHdr_SequenceCyclesPerSecond(const StudioHdr* header, int sequence, const float poseParameters[]);
float StudioHdr_SequenceDuration(const StudioHdr* header, int sequence, const float poseParameters[]);
bool StudioHdr_SequenceMovement(const StudioHdr* header, int sequence, float fromCycle, float toCycle,
								const float poseParameters[], Vector& delta, QAngle& deltaAngles);
bool StudioHdr_SequenceVelocity(const StudioHdr* header, int sequence, float cycle, const float poseParameters[],
								Vector& velocity);
float StudioHdr_SequenceCycleAtDistance(const StudioHdr* header, int sequence, const float poseParameters[],
										float distance);
bool AnimationMovementAt(const StudioAnimDesc* anim, float cycle, Vector& position, float& yaw);
bool AnimationMovementBetween(const StudioAnimDesc* anim, float fromCycle, float toCycle, Vector& delta,
							  float& turn);
bool AnimationVelocityAt(const StudioAnimDesc* anim, float cycle, Vector& velocity);
float AnimationCycleAtDistance(const StudioAnimDesc* anim, float distance);

int StudioHdr_FindBone(const StudioHdr* header, const char* name);
int StudioHdr_FindAttachment(const StudioHdr* header, const char* name);
// The attachment's matrix on its bone's: a world-aligned attachment keeps only the point.
void StudioHdr_AttachmentToWorld(const StudioHdr* header, int attachment, const Matrix3x4& bone, Matrix3x4& out);
int StudioHdr_PickAttachmentContaining(const StudioHdr* header, const char* text);
const char* StudioHdr_SurfacePropName(const StudioHdr* header);
float StudioHdr_Mass(const StudioHdr* header);
// The sequence's key-value text and its size (the model does not terminate it); null for none.
const char* StudioHdr_SequenceKeyValues(const StudioHdr* header, int sequence, int* size);
void StudioHdr_BoneRelativeTransform(const StudioHdr* header, int boneA, int boneB, Matrix3x4& out);
void ComputeTransformVelocity(const Matrix3x4& a, const Matrix3x4& b, float dt, Vector& velocity,
							  Vector& angularVelocity);
