#pragma once
// Accessors of a studio model's records (layout in platform/engine/studio.h).
// Table accessors answer null for an index outside their table unless they say
// otherwise; field accessors take a record the caller got from a table.
// Models that include other models answer from their own tables until the
// combined model tables are assembled.
#include <cstdint>

#include "brodel1/math/mathlib.h"
#include "platform/engine/studio.h"

struct studiohdr_t;
struct mstudioseqdesc_t;
struct mstudioevent_t;
struct mstudiobone_t;
struct mstudioanimdesc_t;
struct mstudioanim_t;
struct mstudiomovement_t;
struct mstudioikrule_t;
struct mstudioiklock_t;
struct mstudioikchain_t;
struct mstudioattachment_t;
struct mstudioposeparamdesc_t;
struct mstudiobonecontroller_t;
struct mstudiobodyparts_t;
struct mstudiohitboxset_t;
struct mstudiobbox_t;
struct mstudioflexcontroller_t;
struct mstudioflexdesc_t;
struct mstudioautolayer_t;

// --- the header and its tables -------------------------------------------------------------

const char* StudioHeader_ModelName(const studiohdr_t* header);
Vector StudioHeader_EyePosition(const studiohdr_t* header);
float StudioHeader_Mass(const studiohdr_t* header);
const char* StudioHeader_SurfaceProp(const studiohdr_t* header);

int StudioHeader_BoneCount(const studiohdr_t* header);
const mstudiobone_t* StudioHeader_Bone(const studiohdr_t* header, int i);
// Bone numbers sorted by name, one byte each (bone count of them).
const unsigned char* StudioHeader_BonesByName(const studiohdr_t* header);

int StudioHeader_SequenceCount(const studiohdr_t* header);
// Record i; i below 0 or not below the count gives record 0 (null for a model without sequences).
const mstudioseqdesc_t* StudioHeader_GetSequenceDesc(const studiohdr_t* header, int i);
const mstudioseqdesc_t* StudioHeader_LocalSequenceDesc(const studiohdr_t* header, int i);

int StudioHeader_AnimCount(const studiohdr_t* header);
// Limited as the sequence records are (null for a model without animations).
const mstudioanimdesc_t* StudioHeader_GetAnimDesc(const studiohdr_t* header, int i);
const mstudioanimdesc_t* StudioHeader_LocalAnimDesc(const studiohdr_t* header, int i);
// The first per-bone record of an animation; null for an animation without data.
const mstudioanim_t* StudioAnimDesc_GetAnimData(const mstudioanimdesc_t* anim);

int StudioHeader_PoseParameterCount(const studiohdr_t* header);
const mstudioposeparamdesc_t* StudioHeader_GetPoseParameterDesc(const studiohdr_t* header, int i);
int StudioHeader_AttachmentCount(const studiohdr_t* header);
const mstudioattachment_t* StudioHeader_GetAttachmentDesc(const studiohdr_t* header, int i);
// The model bone an attachment hangs on; 0 for an attachment or bone outside the model.
int StudioHeader_AttachmentBone(const studiohdr_t* header, int i);
int StudioHeader_IKAutoplayLockCount(const studiohdr_t* header);
const mstudioiklock_t* StudioHeader_GetIKAutoplayLock(const studiohdr_t* header, int i);
int StudioHeader_BoneControllerCount(const studiohdr_t* header);
const mstudiobonecontroller_t* StudioHeader_BoneController(const studiohdr_t* header, int i);
int StudioHeader_HitboxSetCount(const studiohdr_t* header);
const mstudiohitboxset_t* StudioHeader_HitboxSet(const studiohdr_t* header, int i);
int StudioHeader_BodyPartCount(const studiohdr_t* header);
const mstudiobodyparts_t* StudioHeader_BodyPart(const studiohdr_t* header, int i);
int StudioHeader_FlexControllerCount(const studiohdr_t* header);
const mstudioflexcontroller_t* StudioHeader_FlexController(const studiohdr_t* header, int i);
int StudioHeader_FlexDescCount(const studiohdr_t* header);
const mstudioflexdesc_t* StudioHeader_FlexDesc(const studiohdr_t* header, int i);
int StudioHeader_IKChainCount(const studiohdr_t* header);
const mstudioikchain_t* StudioHeader_IKChain(const studiohdr_t* header, int i);

// Index mapping from a sequence's own model to the model's shared numbering.
int StudioHeader_MapAnimIndex(const studiohdr_t* header, int sequence, int anim);
int StudioHeader_MapSequenceIndex(const studiohdr_t* header, int sequence, int local);
int StudioHeader_SequenceBoneToRoot(const studiohdr_t* header, int sequence, int bone);
// The model pose parameter of a sequence's blend axis (0 or 1); -1 for none.
int StudioHeader_SequencePoseParameter(const studiohdr_t* header, int sequence, int axis);

// Transition graph: nodes are numbered from 1, 0 is none.
int StudioHeader_NodeCount(const studiohdr_t* header);
int StudioHeader_SequenceEntryNode(const studiohdr_t* header, int sequence);
int StudioHeader_SequenceExitNode(const studiohdr_t* header, int sequence);
// "Invalid node" for a node outside the model.
const char* StudioHeader_NodeName(const studiohdr_t* header, int node);
// The next node on the way; 0 for nodes outside the model.
int StudioHeader_NodeTransition(const studiohdr_t* header, int from, int to);

// The registry versions the model's activity and event numbers were resolved against.
int StudioHeader_ActivityVersion(const studiohdr_t* header);
void StudioHeader_SetActivityVersion(const studiohdr_t* header, int version);
int StudioHeader_EventVersion(const studiohdr_t* header);
void StudioHeader_SetEventVersion(const studiohdr_t* header, int version);

// Sequences carrying the autoplay flag, in ascending order.
int StudioHeader_CountAutoplaySequences(const studiohdr_t* header);
int StudioHeader_CopyAutoplaySequences(const studiohdr_t* header, uint16_t* out, int max);

// --- records -------------------------------------------------------------------------------
// The loaded model is also the cache of resolved activity and event numbers,
// so the few setters below write into the engine's copy of the model.

namespace studio
{
inline Vector ReadVector(const void* record, int offset)
{
	Vector v;
	ReadFloats(record, offset, &v.x, 3);
	return v;
}
inline Quaternion ReadQuaternion(const void* record, int offset)
{
	Quaternion q;
	ReadFloats(record, offset, &q.x, 4);
	return q;
}
inline void ReadMatrix(const void* record, int offset, matrix3x4_t& out) { ReadFloats(record, offset, out.Base(), 12); }
inline void WriteInt(const void* record, int offset, int32_t value)
{
	memcpy(const_cast<unsigned char*>(static_cast<const unsigned char*>(record)) + offset, &value, sizeof(value));
}
// A table entry reached by an offset stored in the record.
template <class T> inline const T* Entry(const void* record, int indexField, int size, int i)
{
	return reinterpret_cast<const T*>(At(record, ReadInt(record, indexField) + i * size));
}
} // namespace studio

inline const char* StudioBone_Name(const mstudiobone_t* b) { return studio::ReadName(b, studio::kBoneName); }
inline int StudioBone_Parent(const mstudiobone_t* b) { return studio::ReadInt(b, studio::kBoneParent); }
inline Vector StudioBone_Position(const mstudiobone_t* b) { return studio::ReadVector(b, studio::kBonePosition); }
inline Quaternion StudioBone_Quaternion(const mstudiobone_t* b)
{
	return studio::ReadQuaternion(b, studio::kBoneQuaternion);
}
inline RadianEuler StudioBone_Rotation(const mstudiobone_t* b)
{
	Vector v = studio::ReadVector(b, studio::kBoneRotation);
	return RadianEuler(v.x, v.y, v.z);
}
inline Vector StudioBone_PosScale(const mstudiobone_t* b) { return studio::ReadVector(b, studio::kBonePosScale); }
inline Vector StudioBone_RotScale(const mstudiobone_t* b) { return studio::ReadVector(b, studio::kBoneRotScale); }
inline void StudioBone_PoseToBone(const mstudiobone_t* b, matrix3x4_t& out)
{
	studio::ReadMatrix(b, studio::kBonePoseToBone, out);
}
inline Quaternion StudioBone_Alignment(const mstudiobone_t* b)
{
	return studio::ReadQuaternion(b, studio::kBoneAlignment);
}
inline int StudioBone_Flags(const mstudiobone_t* b) { return studio::ReadInt(b, studio::kBoneFlags); }
inline int StudioBone_ProcType(const mstudiobone_t* b) { return studio::ReadInt(b, studio::kBoneProcType); }
inline const unsigned char* StudioBone_Procedural(const mstudiobone_t* b)
{
	return studio::At(b, studio::ReadInt(b, studio::kBoneProcIndex));
}
inline int StudioBone_PhysicsBone(const mstudiobone_t* b) { return studio::ReadInt(b, studio::kBonePhysicsBone); }
inline const char* StudioBone_SurfaceProp(const mstudiobone_t* b)
{
	return studio::ReadName(b, studio::kBoneSurfaceProp);
}
inline int StudioBone_Contents(const mstudiobone_t* b) { return studio::ReadInt(b, studio::kBoneContents); }

inline const char* StudioAnim_Name(const mstudioanimdesc_t* a) { return studio::ReadName(a, studio::kAnimName); }
inline float StudioAnim_Fps(const mstudioanimdesc_t* a) { return studio::ReadFloat(a, studio::kAnimFps); }
inline int StudioAnim_Flags(const mstudioanimdesc_t* a) { return studio::ReadInt(a, studio::kAnimFlags); }
inline int StudioAnim_FrameCount(const mstudioanimdesc_t* a) { return studio::ReadInt(a, studio::kAnimFrameCount); }
inline int StudioAnim_MovementCount(const mstudioanimdesc_t* a)
{
	return studio::ReadInt(a, studio::kAnimMovementCount);
}
inline const mstudiomovement_t* StudioAnim_Movement(const mstudioanimdesc_t* a, int i)
{
	return studio::Entry<mstudiomovement_t>(a, studio::kAnimMovementIndex, studio::kMovementSize, i);
}
inline int StudioAnim_IKRuleCount(const mstudioanimdesc_t* a) { return studio::ReadInt(a, studio::kAnimIKRuleCount); }
inline const mstudioikrule_t* StudioAnim_IKRule(const mstudioanimdesc_t* a, int i)
{
	return studio::Entry<mstudioikrule_t>(a, studio::kAnimIKRuleIndex, studio::kIKRuleSize, i);
}

// Per-bone animation records.
inline int StudioAnimRecord_Bone(const mstudioanim_t* r) { return *studio::At(r, 0); }
inline int StudioAnimRecord_Flags(const mstudioanim_t* r) { return *studio::At(r, 1); }
// The next record of the chain; null at its end.
inline const mstudioanim_t* StudioAnimRecord_Next(const mstudioanim_t* r)
{
	int16_t next = studio::ReadShort(r, 2);
	return next ? reinterpret_cast<const mstudioanim_t*>(studio::At(r, next)) : nullptr;
}
inline const unsigned char* StudioAnimRecord_Data(const mstudioanim_t* r) { return studio::At(r, 4); }

inline int StudioMovement_EndFrame(const mstudiomovement_t* m) { return studio::ReadInt(m, studio::kMovementEndFrame); }
inline float StudioMovement_StartSpeed(const mstudiomovement_t* m)
{
	return studio::ReadFloat(m, studio::kMovementStartSpeed);
}
inline float StudioMovement_EndSpeed(const mstudiomovement_t* m)
{
	return studio::ReadFloat(m, studio::kMovementEndSpeed);
}
inline float StudioMovement_Yaw(const mstudiomovement_t* m) { return studio::ReadFloat(m, studio::kMovementYaw); }
inline Vector StudioMovement_Direction(const mstudiomovement_t* m)
{
	return studio::ReadVector(m, studio::kMovementDirection);
}
inline Vector StudioMovement_Position(const mstudiomovement_t* m)
{
	return studio::ReadVector(m, studio::kMovementPosition);
}

inline const char* StudioSeq_Label(const mstudioseqdesc_t* s)
{
	return s ? studio::ReadName(s, studio::kSeqLabel) : "";
}
inline const char* StudioSeq_ActivityName(const mstudioseqdesc_t* s)
{
	return s ? studio::ReadName(s, studio::kSeqActivityName) : "";
}
inline int StudioSeq_Flags(const mstudioseqdesc_t* s) { return s ? studio::ReadInt(s, studio::kSeqFlags) : 0; }
inline void StudioSeq_SetFlags(const mstudioseqdesc_t* s, int flags) { studio::WriteInt(s, studio::kSeqFlags, flags); }
inline int StudioSeq_Activity(const mstudioseqdesc_t* s) { return studio::ReadInt(s, studio::kSeqActivity); }
inline void StudioSeq_SetActivity(const mstudioseqdesc_t* s, int activity)
{
	studio::WriteInt(s, studio::kSeqActivity, activity);
}
inline int StudioSeq_ActivityWeight(const mstudioseqdesc_t* s)
{
	return studio::ReadInt(s, studio::kSeqActivityWeight);
}
int StudioSeq_EventCount(const mstudioseqdesc_t* s);
// Null for an index outside 0..count-1.
const mstudioevent_t* StudioSeq_Event(const mstudioseqdesc_t* s, int i);
inline Vector StudioSeq_BBMin(const mstudioseqdesc_t* s) { return studio::ReadVector(s, studio::kSeqBBMin); }
inline Vector StudioSeq_BBMax(const mstudioseqdesc_t* s) { return studio::ReadVector(s, studio::kSeqBBMax); }
inline int StudioSeq_GroupSize(const mstudioseqdesc_t* s, int axis)
{
	return studio::ReadInt(s, studio::kSeqGroupSize + 4 * axis);
}
inline float StudioSeq_ParamStart(const mstudioseqdesc_t* s, int axis)
{
	return studio::ReadFloat(s, studio::kSeqParamStart + 4 * axis);
}
inline float StudioSeq_ParamEnd(const mstudioseqdesc_t* s, int axis)
{
	return studio::ReadFloat(s, studio::kSeqParamEnd + 4 * axis);
}
// The animation of blend cell (i, j), each clamped into its group.
int StudioSeq_AnimIndexAt(const mstudioseqdesc_t* s, int i, int j);
inline bool StudioSeq_HasPoseKeys(const mstudioseqdesc_t* s)
{
	return studio::ReadInt(s, studio::kSeqPoseKeyIndex) != 0;
}
inline float StudioSeq_PoseKey(const mstudioseqdesc_t* s, int axis, int i)
{
	int row = axis * StudioSeq_GroupSize(s, 0);
	return studio::ReadFloat(s, studio::ReadInt(s, studio::kSeqPoseKeyIndex) + 4 * (row + i));
}
inline float StudioSeq_BoneWeight(const mstudioseqdesc_t* s, int bone)
{
	return studio::ReadFloat(s, studio::ReadInt(s, studio::kSeqWeightListIndex) + 4 * bone);
}
inline float StudioSeq_FadeOutTime(const mstudioseqdesc_t* s) { return studio::ReadFloat(s, studio::kSeqFadeOutTime); }
inline int StudioSeq_NodeFlags(const mstudioseqdesc_t* s) { return studio::ReadInt(s, studio::kSeqNodeFlags); }
inline int StudioSeq_AutoLayerCount(const mstudioseqdesc_t* s)
{
	return studio::ReadInt(s, studio::kSeqAutoLayerCount);
}
inline const mstudioautolayer_t* StudioSeq_AutoLayer(const mstudioseqdesc_t* s, int i)
{
	return studio::Entry<mstudioautolayer_t>(s, studio::kSeqAutoLayerIndex, studio::kAutoLayerSize, i);
}
inline int StudioSeq_IKLockCount(const mstudioseqdesc_t* s) { return studio::ReadInt(s, studio::kSeqIKLockCount); }
inline const mstudioiklock_t* StudioSeq_IKLock(const mstudioseqdesc_t* s, int i)
{
	return studio::Entry<mstudioiklock_t>(s, studio::kSeqIKLockIndex, studio::kIKLockSize, i);
}
inline int StudioSeq_KeyValueSize(const mstudioseqdesc_t* s) { return studio::ReadInt(s, studio::kSeqKeyValueSize); }
// The text carries its size; it need not be terminated.
inline const char* StudioSeq_KeyValueText(const mstudioseqdesc_t* s)
{
	return reinterpret_cast<const char*>(studio::At(s, studio::ReadInt(s, studio::kSeqKeyValueIndex)));
}

inline float StudioEvent_Cycle(const mstudioevent_t* e) { return studio::ReadFloat(e, studio::kEventCycle); }
inline int StudioEvent_Number(const mstudioevent_t* e) { return e ? studio::ReadInt(e, studio::kEventNumber) : 0; }
inline void StudioEvent_SetNumber(const mstudioevent_t* e, int number)
{
	studio::WriteInt(e, studio::kEventNumber, number);
}
inline int StudioEvent_Type(const mstudioevent_t* e) { return e ? studio::ReadInt(e, studio::kEventType) : 0; }
inline void StudioEvent_SetType(const mstudioevent_t* e, int type) { studio::WriteInt(e, studio::kEventType, type); }
// The event's 64-character options field; a model need not terminate it inside the field.
inline const char* StudioEvent_Options(const mstudioevent_t* e)
{
	return e ? reinterpret_cast<const char*>(studio::At(e, studio::kEventOptions)) : "";
}
inline const char* StudioEvent_Name(const mstudioevent_t* e) { return studio::ReadName(e, studio::kEventName); }

inline int StudioAutoLayer_Sequence(const mstudioautolayer_t* l)
{
	return studio::ReadInt(l, studio::kAutoLayerSequence);
}
inline int StudioAutoLayer_Flags(const mstudioautolayer_t* l) { return studio::ReadInt(l, studio::kAutoLayerFlags); }
inline float StudioAutoLayer_Start(const mstudioautolayer_t* l)
{
	return studio::ReadFloat(l, studio::kAutoLayerStart);
}
inline float StudioAutoLayer_Peak(const mstudioautolayer_t* l) { return studio::ReadFloat(l, studio::kAutoLayerPeak); }
inline float StudioAutoLayer_Tail(const mstudioautolayer_t* l) { return studio::ReadFloat(l, studio::kAutoLayerTail); }
inline float StudioAutoLayer_End(const mstudioautolayer_t* l) { return studio::ReadFloat(l, studio::kAutoLayerEnd); }

inline const char* StudioAttachment_Name(const mstudioattachment_t* a)
{
	return studio::ReadName(a, studio::kAttachmentName);
}
inline int StudioAttachment_Flags(const mstudioattachment_t* a) { return studio::ReadInt(a, studio::kAttachmentFlags); }
inline void StudioAttachment_Local(const mstudioattachment_t* a, matrix3x4_t& out)
{
	studio::ReadMatrix(a, studio::kAttachmentLocal, out);
}

inline const char* StudioPoseParam_Name(const mstudioposeparamdesc_t* p)
{
	return studio::ReadName(p, studio::kPoseParamName);
}
inline int StudioPoseParam_Flags(const mstudioposeparamdesc_t* p)
{
	return studio::ReadInt(p, studio::kPoseParamFlags);
}
inline float StudioPoseParam_Start(const mstudioposeparamdesc_t* p)
{
	return studio::ReadFloat(p, studio::kPoseParamStart);
}
inline float StudioPoseParam_End(const mstudioposeparamdesc_t* p)
{
	return studio::ReadFloat(p, studio::kPoseParamEnd);
}
inline float StudioPoseParam_Loop(const mstudioposeparamdesc_t* p)
{
	return studio::ReadFloat(p, studio::kPoseParamLoop);
}

inline int StudioController_Bone(const mstudiobonecontroller_t* c)
{
	return studio::ReadInt(c, studio::kControllerBone);
}
inline int StudioController_Type(const mstudiobonecontroller_t* c)
{
	return studio::ReadInt(c, studio::kControllerType);
}
inline float StudioController_Start(const mstudiobonecontroller_t* c)
{
	return studio::ReadFloat(c, studio::kControllerStart);
}
inline float StudioController_End(const mstudiobonecontroller_t* c)
{
	return studio::ReadFloat(c, studio::kControllerEnd);
}
inline int StudioController_Input(const mstudiobonecontroller_t* c)
{
	return studio::ReadInt(c, studio::kControllerInput);
}

inline const char* StudioBodyPart_Name(const mstudiobodyparts_t* p)
{
	return studio::ReadName(p, studio::kBodyPartName);
}
inline int StudioBodyPart_Count(const mstudiobodyparts_t* p) { return studio::ReadInt(p, studio::kBodyPartCount); }
inline int StudioBodyPart_Base(const mstudiobodyparts_t* p) { return studio::ReadInt(p, studio::kBodyPartBase); }

inline const char* StudioHitboxSet_Name(const mstudiohitboxset_t* s)
{
	return studio::ReadName(s, studio::kHitboxSetName);
}
inline int StudioHitboxSet_Count(const mstudiohitboxset_t* s) { return studio::ReadInt(s, studio::kHitboxSetCount); }
inline const mstudiobbox_t* StudioHitboxSet_Hitbox(const mstudiohitboxset_t* s, int i)
{
	return studio::Entry<mstudiobbox_t>(s, studio::kHitboxSetIndex, studio::kHitboxSize, i);
}
inline int StudioHitbox_Bone(const mstudiobbox_t* h) { return studio::ReadInt(h, studio::kHitboxBone); }
inline int StudioHitbox_Group(const mstudiobbox_t* h) { return studio::ReadInt(h, studio::kHitboxGroup); }
inline Vector StudioHitbox_Mins(const mstudiobbox_t* h) { return studio::ReadVector(h, studio::kHitboxMins); }
inline Vector StudioHitbox_Maxs(const mstudiobbox_t* h) { return studio::ReadVector(h, studio::kHitboxMaxs); }

inline const char* StudioFlexController_Type(const mstudioflexcontroller_t* f)
{
	return studio::ReadName(f, studio::kFlexControllerType);
}
inline const char* StudioFlexController_Name(const mstudioflexcontroller_t* f)
{
	return studio::ReadName(f, studio::kFlexControllerName);
}
inline const char* StudioFlexDesc_Name(const mstudioflexdesc_t* f) { return studio::ReadName(f, 0); }

inline int StudioIKChain_LinkCount(const mstudioikchain_t* c) { return studio::ReadInt(c, studio::kIKChainLinkCount); }
inline int StudioIKChain_LinkBone(const mstudioikchain_t* c, int link)
{
	return studio::ReadInt(c, studio::ReadInt(c, studio::kIKChainLinkIndex) + link * studio::kIKLinkSize);
}
inline Vector StudioIKChain_KneeDir(const mstudioikchain_t* c, int link)
{
	return studio::ReadVector(c, studio::ReadInt(c, studio::kIKChainLinkIndex) + link * studio::kIKLinkSize +
									 studio::kIKLinkKneeDir);
}

inline int StudioIKRule_Type(const mstudioikrule_t* r) { return studio::ReadInt(r, studio::kIKRuleType); }
inline int StudioIKRule_Chain(const mstudioikrule_t* r) { return studio::ReadInt(r, studio::kIKRuleChain); }
inline int StudioIKRule_Bone(const mstudioikrule_t* r) { return studio::ReadInt(r, studio::kIKRuleBone); }
inline int StudioIKRule_Slot(const mstudioikrule_t* r) { return studio::ReadInt(r, studio::kIKRuleSlot); }
inline float StudioIKRule_Height(const mstudioikrule_t* r) { return studio::ReadFloat(r, studio::kIKRuleHeight); }
inline float StudioIKRule_Radius(const mstudioikrule_t* r) { return studio::ReadFloat(r, studio::kIKRuleRadius); }
inline float StudioIKRule_Floor(const mstudioikrule_t* r) { return studio::ReadFloat(r, studio::kIKRuleFloor); }
inline Vector StudioIKRule_Position(const mstudioikrule_t* r) { return studio::ReadVector(r, studio::kIKRulePosition); }
inline Quaternion StudioIKRule_Rotation(const mstudioikrule_t* r)
{
	return studio::ReadQuaternion(r, studio::kIKRuleRotation);
}
inline float StudioIKRule_Start(const mstudioikrule_t* r) { return studio::ReadFloat(r, studio::kIKRuleStart); }
inline float StudioIKRule_Peak(const mstudioikrule_t* r) { return studio::ReadFloat(r, studio::kIKRulePeak); }
inline float StudioIKRule_Tail(const mstudioikrule_t* r) { return studio::ReadFloat(r, studio::kIKRuleTail); }
inline float StudioIKRule_End(const mstudioikrule_t* r) { return studio::ReadFloat(r, studio::kIKRuleEnd); }
inline int StudioIKRule_FirstFrame(const mstudioikrule_t* r) { return studio::ReadInt(r, studio::kIKRuleFirstFrame); }
// Null when the rule has no error table (or no compressed errors).
inline const unsigned char* StudioIKRule_ErrorTable(const mstudioikrule_t* r)
{
	int offset = studio::ReadInt(r, studio::kIKRuleErrorIndex);
	return offset ? studio::At(r, offset) : nullptr;
}
inline const unsigned char* StudioIKRule_Compressed(const mstudioikrule_t* r)
{
	int offset = studio::ReadInt(r, studio::kIKRuleCompressedIndex);
	return offset ? studio::At(r, offset) : nullptr;
}
inline const char* StudioIKRule_Attachment(const mstudioikrule_t* r)
{
	return studio::ReadName(r, studio::kIKRuleAttachment);
}

inline int StudioIKLock_Chain(const mstudioiklock_t* l) { return studio::ReadInt(l, studio::kIKLockChain); }
inline float StudioIKLock_PosWeight(const mstudioiklock_t* l) { return studio::ReadFloat(l, studio::kIKLockPosWeight); }
inline float StudioIKLock_LocalQWeight(const mstudioiklock_t* l)
{
	return studio::ReadFloat(l, studio::kIKLockLocalQWeight);
}
