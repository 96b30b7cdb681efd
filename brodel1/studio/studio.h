#pragma once
// Accessors of a studio model's records (layout in platform/engine/studio.h).
// Table accessors answer null for an index outside their table unless they say
// otherwise; field accessors take a record the caller got from a table.
// A model that includes other models answers through its combined model
// (combinedmodel.h) when the model information service has one for it; the
// Local accessors always read the header's own tables.
#include <cstdint>

#include "brodel1/math/mathlib.h"
#include "platform/engine/studio.h"

struct StudioHdr;
struct StudioSeqDesc;
struct StudioEvent;
struct StudioBone;
struct StudioAnimDesc;
struct StudioAnim;
struct StudioMovement;
struct StudioIKRule;
struct StudioIKLock;
struct StudioIKChain;
struct StudioAttachment;
struct StudioPoseParamDesc;
struct StudioBoneController;
struct StudioBodyParts;
struct StudioHitboxSet;
struct StudioBBox;
struct StudioFlexController;
struct StudioFlexDesc;
struct StudioAutoLayer;
struct StudioIncludeModel;

// --- the header and its tables -------------------------------------------------------------
// The accessors asked for every bone, sequence and pose parameter of every animated model each
// frame are inline: a model that includes no other model answers from its own tables at once,
// one that does goes through the out-of-line answers below (its combined model).

namespace studio
{
// A table's count; a count below zero reads as none, as does a missing header.
inline int TableCount(const StudioHdr* header, int countField)
{
	if (!header)
		return 0;
	const int count = ReadInt(header, countField);
	return count > 0 ? count : 0;
}

// Record i of a header table, null outside it.
template <class T> inline const T* TableRecord(const StudioHdr* header, int countField, int indexField, int size, int i)
{
	if (i < 0 || i >= TableCount(header, countField))
		return nullptr;
	return reinterpret_cast<const T*>(At(header, ReadInt(header, indexField) + i * size));
}

// Record i limited to the table: an index outside it gives record 0 (null for an empty table).
template <class T>
inline const T* LimitedTableRecord(const StudioHdr* header, int countField, int indexField, int size, int i)
{
	const int count = TableCount(header, countField);
	if (count == 0)
		return nullptr;
	if (i < 0 || i >= count)
		i = 0;
	return reinterpret_cast<const T*>(At(header, ReadInt(header, indexField) + i * size));
}

// Whether every table is the header's own: it includes no model (or there is no header).
inline bool IncludesNoModel(const StudioHdr* header)
{
	return !header || ReadInt(header, kHdrIncludeModelCount) <= 0;
}

// The answers for a header that includes models.
int IncludingSequenceCount(const StudioHdr* header);
const StudioSeqDesc* IncludingSequenceDesc(const StudioHdr* header, int i);
int IncludingAnimCount(const StudioHdr* header);
const StudioAnimDesc* IncludingAnimDesc(const StudioHdr* header, int i);
int IncludingPoseParameterCount(const StudioHdr* header);
const StudioPoseParamDesc* IncludingPoseParameterDesc(const StudioHdr* header, int i);
int IncludingAttachmentCount(const StudioHdr* header);
const StudioAttachment* IncludingAttachmentDesc(const StudioHdr* header, int i);
int IncludingIKAutoplayLockCount(const StudioHdr* header);
} // namespace studio

const char* StudioHeader_ModelName(const StudioHdr* header);
Vector StudioHeader_EyePosition(const StudioHdr* header);
float StudioHeader_Mass(const StudioHdr* header);
// How many skins the model declares; 0 without a model.
int StudioHeader_SkinCount(const StudioHdr* header);
const char* StudioHeader_SurfaceProp(const StudioHdr* header);

inline int StudioHeader_BoneCount(const StudioHdr* header) { return studio::TableCount(header, studio::kHdrBoneCount); }
inline const StudioBone* StudioHeader_Bone(const StudioHdr* header, int i)
{
	return studio::TableRecord<StudioBone>(header, studio::kHdrBoneCount, studio::kHdrBoneIndex, studio::kBoneSize, i);
}
// Bone numbers sorted by name, one byte each (bone count of them).
const unsigned char* StudioHeader_BonesByName(const StudioHdr* header);

inline int StudioHeader_SequenceCount(const StudioHdr* header)
{
	return studio::IncludesNoModel(header) ? studio::TableCount(header, studio::kHdrLocalSeqCount)
										   : studio::IncludingSequenceCount(header);
}
inline const StudioSeqDesc* StudioHeader_LocalSequenceDesc(const StudioHdr* header, int i)
{
	return studio::LimitedTableRecord<StudioSeqDesc>(header, studio::kHdrLocalSeqCount, studio::kHdrLocalSeqIndex,
													 studio::kSeqSize, i);
}
// Record i; i below 0 or not below the count gives record 0 (null for a model without sequences).
inline const StudioSeqDesc* StudioHeader_GetSequenceDesc(const StudioHdr* header, int i)
{
	return studio::IncludesNoModel(header) ? StudioHeader_LocalSequenceDesc(header, i)
										   : studio::IncludingSequenceDesc(header, i);
}

inline int StudioHeader_AnimCount(const StudioHdr* header)
{
	return studio::IncludesNoModel(header) ? studio::TableCount(header, studio::kHdrLocalAnimCount)
										   : studio::IncludingAnimCount(header);
}
inline const StudioAnimDesc* StudioHeader_LocalAnimDesc(const StudioHdr* header, int i)
{
	return studio::LimitedTableRecord<StudioAnimDesc>(header, studio::kHdrLocalAnimCount, studio::kHdrLocalAnimIndex,
													  studio::kAnimSize, i);
}
// Limited as the sequence records are (null for a model without animations).
inline const StudioAnimDesc* StudioHeader_GetAnimDesc(const StudioHdr* header, int i)
{
	return studio::IncludesNoModel(header) ? StudioHeader_LocalAnimDesc(header, i)
										   : studio::IncludingAnimDesc(header, i);
}
// The first per-bone record of an animation; null for an animation without data.
const StudioAnim* StudioAnimDesc_GetAnimData(const StudioAnimDesc* anim);

inline int StudioHeader_PoseParameterCount(const StudioHdr* header)
{
	return studio::IncludesNoModel(header) ? studio::TableCount(header, studio::kHdrLocalPoseParamCount)
										   : studio::IncludingPoseParameterCount(header);
}
inline const StudioPoseParamDesc* StudioHeader_LocalPoseParameterDesc(const StudioHdr* header, int i)
{
	return studio::TableRecord<StudioPoseParamDesc>(header, studio::kHdrLocalPoseParamCount,
													studio::kHdrLocalPoseParamIndex, studio::kPoseParamSize, i);
}
inline const StudioPoseParamDesc* StudioHeader_GetPoseParameterDesc(const StudioHdr* header, int i)
{
	return studio::IncludesNoModel(header) ? StudioHeader_LocalPoseParameterDesc(header, i)
										   : studio::IncludingPoseParameterDesc(header, i);
}
inline int StudioHeader_AttachmentCount(const StudioHdr* header)
{
	return studio::IncludesNoModel(header) ? studio::TableCount(header, studio::kHdrLocalAttachmentCount)
										   : studio::IncludingAttachmentCount(header);
}
inline const StudioAttachment* StudioHeader_LocalAttachmentDesc(const StudioHdr* header, int i)
{
	return studio::TableRecord<StudioAttachment>(header, studio::kHdrLocalAttachmentCount,
												 studio::kHdrLocalAttachmentIndex, studio::kAttachmentSize, i);
}
inline const StudioAttachment* StudioHeader_GetAttachmentDesc(const StudioHdr* header, int i)
{
	return studio::IncludesNoModel(header) ? StudioHeader_LocalAttachmentDesc(header, i)
										   : studio::IncludingAttachmentDesc(header, i);
}
// The model bone an attachment hangs on; 0 for an attachment or bone outside the model.
int StudioHeader_AttachmentBone(const StudioHdr* header, int i);
// Writes the attachment's bone (mapped into the attachment's own model when combined).
void StudioHeader_SetAttachmentBone(const StudioHdr* header, int i, int bone);
inline int StudioHeader_IKAutoplayLockCount(const StudioHdr* header)
{
	return studio::IncludesNoModel(header) ? studio::TableCount(header, studio::kHdrLocalIKAutoplayLockCount)
										   : studio::IncludingIKAutoplayLockCount(header);
}
const StudioIKLock* StudioHeader_GetIKAutoplayLock(const StudioHdr* header, int i);

// The header's own tables, whatever the model includes.
const StudioIKLock* StudioHeader_LocalIKAutoplayLock(const StudioHdr* header, int i);
// Name of table position i; "" outside the table.
const char* StudioHeader_LocalNodeName(const StudioHdr* header, int i);
// Byte i of the transition table; 0 outside it.
int StudioHeader_LocalTransition(const StudioHdr* header, int i);
inline int StudioHeader_IncludedModelCount(const StudioHdr* header)
{
	return studio::TableCount(header, studio::kHdrIncludeModelCount);
}
const StudioIncludeModel* StudioHeader_IncludedModelDesc(const StudioHdr* header, int i);
inline int StudioHeader_BoneControllerCount(const StudioHdr* header)
{
	return studio::TableCount(header, studio::kHdrBoneControllerCount);
}
inline const StudioBoneController* StudioHeader_BoneController(const StudioHdr* header, int i)
{
	return studio::TableRecord<StudioBoneController>(header, studio::kHdrBoneControllerCount,
													 studio::kHdrBoneControllerIndex, studio::kControllerSize, i);
}
int StudioHeader_HitboxSetCount(const StudioHdr* header);
const StudioHitboxSet* StudioHeader_HitboxSet(const StudioHdr* header, int i);
int StudioHeader_BodyPartCount(const StudioHdr* header);
const StudioBodyParts* StudioHeader_BodyPart(const StudioHdr* header, int i);
int StudioHeader_FlexControllerCount(const StudioHdr* header);
const StudioFlexController* StudioHeader_FlexController(const StudioHdr* header, int i);
int StudioHeader_FlexDescCount(const StudioHdr* header);
const StudioFlexDesc* StudioHeader_FlexDesc(const StudioHdr* header, int i);
inline int StudioHeader_IKChainCount(const StudioHdr* header) { return studio::TableCount(header, studio::kHdrIKChainCount); }
const StudioIKChain* StudioHeader_IKChain(const StudioHdr* header, int i);

// Index mapping from a sequence's own model to the model's shared numbering.
int StudioHeader_MapAnimIndex(const StudioHdr* header, int sequence, int anim);
int StudioHeader_MapSequenceIndex(const StudioHdr* header, int sequence, int local);
int StudioHeader_SequenceBoneToRoot(const StudioHdr* header, int sequence, int bone);
int StudioHeader_AnimationBoneToRoot(const StudioHdr* header, int anim, int bone);

// One model of a combination as the pose code walks it: its header and the two
// bone maps (root bone -> this model's bone, this model's bone -> root bone; -1 none).
struct StudioGroupBones
{
	const StudioHdr* header = nullptr;
	const int* rootToGroup = nullptr;
	int rootCount = 0;
	const int* groupToRoot = nullptr;
	int groupCount = 0;
};
// The group of a sequence or animation of a model that includes models; false
// (out untouched) for a model answered from its own tables or a missing group.
bool StudioHeader_SequenceGroupBones(const StudioHdr* header, int sequence, StudioGroupBones& out);
bool StudioHeader_AnimationGroupBones(const StudioHdr* header, int anim, StudioGroupBones& out);
// The model pose parameter of a sequence's blend axis (0 or 1); -1 for none.
int StudioHeader_SequencePoseParameter(const StudioHdr* header, int sequence, int axis);

// Transition graph: nodes are numbered from 1, 0 is none.
int StudioHeader_NodeCount(const StudioHdr* header);
int StudioHeader_SequenceEntryNode(const StudioHdr* header, int sequence);
int StudioHeader_SequenceExitNode(const StudioHdr* header, int sequence);
// "Invalid node" for a node outside the model.
const char* StudioHeader_NodeName(const StudioHdr* header, int node);
// The next node on the way; 0 for nodes outside the model.
int StudioHeader_NodeTransition(const StudioHdr* header, int from, int to);

// The registry versions the model's activity and event numbers were resolved against.
int StudioHeader_ActivityVersion(const StudioHdr* header);
void StudioHeader_SetActivityVersion(const StudioHdr* header, int version);
int StudioHeader_EventVersion(const StudioHdr* header);
void StudioHeader_SetEventVersion(const StudioHdr* header, int version);

// Sequences carrying the autoplay flag, in ascending order.
int StudioHeader_CountAutoplaySequences(const StudioHdr* header);
int StudioHeader_CopyAutoplaySequences(const StudioHdr* header, uint16_t* out, int max);
// The autoplay list the engine keeps for the header (filled into scratch, up to
// max, when it keeps none): the count, with *list pointing at the numbers.
int StudioHeader_GetAutoplayList(const StudioHdr* header, const uint16_t** list, uint16_t* scratch, int max);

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
inline void ReadMatrix(const void* record, int offset, Matrix3x4& out) { ReadFloats(record, offset, out.Base(), 12); }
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

inline const char* StudioBone_Name(const StudioBone* b) { return studio::ReadName(b, studio::kBoneName); }
inline int StudioBone_Parent(const StudioBone* b) { return studio::ReadInt(b, studio::kBoneParent); }
inline Vector StudioBone_Position(const StudioBone* b) { return studio::ReadVector(b, studio::kBonePosition); }
inline Quaternion StudioBone_Quaternion(const StudioBone* b)
{
	return studio::ReadQuaternion(b, studio::kBoneQuaternion);
}
inline RadianEuler StudioBone_Rotation(const StudioBone* b)
{
	Vector v = studio::ReadVector(b, studio::kBoneRotation);
	return RadianEuler(v.x, v.y, v.z);
}
inline Vector StudioBone_PosScale(const StudioBone* b) { return studio::ReadVector(b, studio::kBonePosScale); }
inline Vector StudioBone_RotScale(const StudioBone* b) { return studio::ReadVector(b, studio::kBoneRotScale); }
inline void StudioBone_PoseToBone(const StudioBone* b, Matrix3x4& out)
{
	studio::ReadMatrix(b, studio::kBonePoseToBone, out);
}
inline Quaternion StudioBone_Alignment(const StudioBone* b)
{
	return studio::ReadQuaternion(b, studio::kBoneAlignment);
}
inline int StudioBone_Flags(const StudioBone* b) { return studio::ReadInt(b, studio::kBoneFlags); }
inline int StudioBone_ProcType(const StudioBone* b) { return studio::ReadInt(b, studio::kBoneProcType); }
inline const unsigned char* StudioBone_Procedural(const StudioBone* b)
{
	return studio::At(b, studio::ReadInt(b, studio::kBoneProcIndex));
}
inline int StudioBone_PhysicsBone(const StudioBone* b) { return studio::ReadInt(b, studio::kBonePhysicsBone); }
inline const char* StudioBone_SurfaceProp(const StudioBone* b)
{
	return studio::ReadName(b, studio::kBoneSurfaceProp);
}
inline int StudioBone_Contents(const StudioBone* b) { return studio::ReadInt(b, studio::kBoneContents); }

inline const char* StudioAnim_Name(const StudioAnimDesc* a) { return studio::ReadName(a, studio::kAnimName); }
inline float StudioAnim_Fps(const StudioAnimDesc* a) { return studio::ReadFloat(a, studio::kAnimFps); }
inline int StudioAnim_Flags(const StudioAnimDesc* a) { return studio::ReadInt(a, studio::kAnimFlags); }
inline int StudioAnim_FrameCount(const StudioAnimDesc* a) { return studio::ReadInt(a, studio::kAnimFrameCount); }
inline int StudioAnim_MovementCount(const StudioAnimDesc* a)
{
	return studio::ReadInt(a, studio::kAnimMovementCount);
}
inline const StudioMovement* StudioAnim_Movement(const StudioAnimDesc* a, int i)
{
	return studio::Entry<StudioMovement>(a, studio::kAnimMovementIndex, studio::kMovementSize, i);
}
inline int StudioAnim_IKRuleCount(const StudioAnimDesc* a) { return studio::ReadInt(a, studio::kAnimIKRuleCount); }
inline const StudioIKRule* StudioAnim_IKRule(const StudioAnimDesc* a, int i)
{
	return studio::Entry<StudioIKRule>(a, studio::kAnimIKRuleIndex, studio::kIKRuleSize, i);
}

// Per-bone animation records.
inline int StudioAnimRecord_Bone(const StudioAnim* r) { return *studio::At(r, 0); }
inline int StudioAnimRecord_Flags(const StudioAnim* r) { return *studio::At(r, 1); }
// The next record of the chain; null at its end.
inline const StudioAnim* StudioAnimRecord_Next(const StudioAnim* r)
{
	int16_t next = studio::ReadShort(r, 2);
	return next ? reinterpret_cast<const StudioAnim*>(studio::At(r, next)) : nullptr;
}
inline const unsigned char* StudioAnimRecord_Data(const StudioAnim* r) { return studio::At(r, 4); }

inline int StudioMovement_EndFrame(const StudioMovement* m) { return studio::ReadInt(m, studio::kMovementEndFrame); }
inline float StudioMovement_StartSpeed(const StudioMovement* m)
{
	return studio::ReadFloat(m, studio::kMovementStartSpeed);
}
inline float StudioMovement_EndSpeed(const StudioMovement* m)
{
	return studio::ReadFloat(m, studio::kMovementEndSpeed);
}
inline float StudioMovement_Yaw(const StudioMovement* m) { return studio::ReadFloat(m, studio::kMovementYaw); }
inline Vector StudioMovement_Direction(const StudioMovement* m)
{
	return studio::ReadVector(m, studio::kMovementDirection);
}
inline Vector StudioMovement_Position(const StudioMovement* m)
{
	return studio::ReadVector(m, studio::kMovementPosition);
}

inline const char* StudioSeq_Label(const StudioSeqDesc* s)
{
	return s ? studio::ReadName(s, studio::kSeqLabel) : "";
}
inline const char* StudioSeq_ActivityName(const StudioSeqDesc* s)
{
	return s ? studio::ReadName(s, studio::kSeqActivityName) : "";
}
inline int StudioSeq_Flags(const StudioSeqDesc* s) { return s ? studio::ReadInt(s, studio::kSeqFlags) : 0; }
inline void StudioSeq_SetFlags(const StudioSeqDesc* s, int flags) { studio::WriteInt(s, studio::kSeqFlags, flags); }
inline int StudioSeq_Activity(const StudioSeqDesc* s) { return studio::ReadInt(s, studio::kSeqActivity); }
inline void StudioSeq_SetActivity(const StudioSeqDesc* s, int activity)
{
	studio::WriteInt(s, studio::kSeqActivity, activity);
}
inline int StudioSeq_ActivityWeight(const StudioSeqDesc* s)
{
	return studio::ReadInt(s, studio::kSeqActivityWeight);
}
int StudioSeq_EventCount(const StudioSeqDesc* s);
// Null for an index outside 0..count-1.
const StudioEvent* StudioSeq_Event(const StudioSeqDesc* s, int i);
inline Vector StudioSeq_BBMin(const StudioSeqDesc* s) { return studio::ReadVector(s, studio::kSeqBBMin); }
inline Vector StudioSeq_BBMax(const StudioSeqDesc* s) { return studio::ReadVector(s, studio::kSeqBBMax); }
inline int StudioSeq_GroupSize(const StudioSeqDesc* s, int axis)
{
	return studio::ReadInt(s, studio::kSeqGroupSize + 4 * axis);
}
inline float StudioSeq_ParamStart(const StudioSeqDesc* s, int axis)
{
	return studio::ReadFloat(s, studio::kSeqParamStart + 4 * axis);
}
inline float StudioSeq_ParamEnd(const StudioSeqDesc* s, int axis)
{
	return studio::ReadFloat(s, studio::kSeqParamEnd + 4 * axis);
}
// The animation of blend cell (i, j), each clamped into its group.
int StudioSeq_AnimIndexAt(const StudioSeqDesc* s, int i, int j);
inline bool StudioSeq_HasPoseKeys(const StudioSeqDesc* s)
{
	return studio::ReadInt(s, studio::kSeqPoseKeyIndex) != 0;
}
inline float StudioSeq_PoseKey(const StudioSeqDesc* s, int axis, int i)
{
	int row = axis * StudioSeq_GroupSize(s, 0);
	return studio::ReadFloat(s, studio::ReadInt(s, studio::kSeqPoseKeyIndex) + 4 * (row + i));
}
inline float StudioSeq_BoneWeight(const StudioSeqDesc* s, int bone)
{
	return studio::ReadFloat(s, studio::ReadInt(s, studio::kSeqWeightListIndex) + 4 * bone);
}
inline float StudioSeq_FadeOutTime(const StudioSeqDesc* s) { return studio::ReadFloat(s, studio::kSeqFadeOutTime); }
inline int StudioSeq_NodeFlags(const StudioSeqDesc* s) { return studio::ReadInt(s, studio::kSeqNodeFlags); }
inline int StudioSeq_AutoLayerCount(const StudioSeqDesc* s)
{
	return studio::ReadInt(s, studio::kSeqAutoLayerCount);
}
inline const StudioAutoLayer* StudioSeq_AutoLayer(const StudioSeqDesc* s, int i)
{
	return studio::Entry<StudioAutoLayer>(s, studio::kSeqAutoLayerIndex, studio::kAutoLayerSize, i);
}
inline int StudioSeq_IKLockCount(const StudioSeqDesc* s) { return studio::ReadInt(s, studio::kSeqIKLockCount); }
inline const StudioIKLock* StudioSeq_IKLock(const StudioSeqDesc* s, int i)
{
	return studio::Entry<StudioIKLock>(s, studio::kSeqIKLockIndex, studio::kIKLockSize, i);
}
inline int StudioSeq_KeyValueSize(const StudioSeqDesc* s) { return studio::ReadInt(s, studio::kSeqKeyValueSize); }
// The text carries its size; it need not be terminated.
inline const char* StudioSeq_KeyValueText(const StudioSeqDesc* s)
{
	return reinterpret_cast<const char*>(studio::At(s, studio::ReadInt(s, studio::kSeqKeyValueIndex)));
}

inline float StudioEvent_Cycle(const StudioEvent* e) { return studio::ReadFloat(e, studio::kEventCycle); }
inline int StudioEvent_Number(const StudioEvent* e) { return e ? studio::ReadInt(e, studio::kEventNumber) : 0; }
inline void StudioEvent_SetNumber(const StudioEvent* e, int number)
{
	studio::WriteInt(e, studio::kEventNumber, number);
}
inline int StudioEvent_Type(const StudioEvent* e) { return e ? studio::ReadInt(e, studio::kEventType) : 0; }
inline void StudioEvent_SetType(const StudioEvent* e, int type) { studio::WriteInt(e, studio::kEventType, type); }
// The event's 64-character options field; a model need not terminate it inside the field.
inline const char* StudioEvent_Options(const StudioEvent* e)
{
	return e ? reinterpret_cast<const char*>(studio::At(e, studio::kEventOptions)) : "";
}
inline const char* StudioEvent_Name(const StudioEvent* e) { return studio::ReadName(e, studio::kEventName); }

inline int StudioAutoLayer_Sequence(const StudioAutoLayer* l)
{
	return studio::ReadInt(l, studio::kAutoLayerSequence);
}
inline int StudioAutoLayer_Flags(const StudioAutoLayer* l) { return studio::ReadInt(l, studio::kAutoLayerFlags); }
inline float StudioAutoLayer_Start(const StudioAutoLayer* l)
{
	return studio::ReadFloat(l, studio::kAutoLayerStart);
}
inline float StudioAutoLayer_Peak(const StudioAutoLayer* l) { return studio::ReadFloat(l, studio::kAutoLayerPeak); }
inline float StudioAutoLayer_Tail(const StudioAutoLayer* l) { return studio::ReadFloat(l, studio::kAutoLayerTail); }
inline float StudioAutoLayer_End(const StudioAutoLayer* l) { return studio::ReadFloat(l, studio::kAutoLayerEnd); }

inline const char* StudioAttachment_Name(const StudioAttachment* a)
{
	return studio::ReadName(a, studio::kAttachmentName);
}
inline int StudioAttachment_Flags(const StudioAttachment* a) { return studio::ReadInt(a, studio::kAttachmentFlags); }
inline void StudioAttachment_Local(const StudioAttachment* a, Matrix3x4& out)
{
	studio::ReadMatrix(a, studio::kAttachmentLocal, out);
}

inline const char* StudioPoseParam_Name(const StudioPoseParamDesc* p)
{
	return studio::ReadName(p, studio::kPoseParamName);
}
inline int StudioPoseParam_Flags(const StudioPoseParamDesc* p)
{
	return studio::ReadInt(p, studio::kPoseParamFlags);
}
inline float StudioPoseParam_Start(const StudioPoseParamDesc* p)
{
	return studio::ReadFloat(p, studio::kPoseParamStart);
}
inline float StudioPoseParam_End(const StudioPoseParamDesc* p)
{
	return studio::ReadFloat(p, studio::kPoseParamEnd);
}
inline float StudioPoseParam_Loop(const StudioPoseParamDesc* p)
{
	return studio::ReadFloat(p, studio::kPoseParamLoop);
}

inline int StudioController_Bone(const StudioBoneController* c)
{
	return studio::ReadInt(c, studio::kControllerBone);
}
inline int StudioController_Type(const StudioBoneController* c)
{
	return studio::ReadInt(c, studio::kControllerType);
}
inline float StudioController_Start(const StudioBoneController* c)
{
	return studio::ReadFloat(c, studio::kControllerStart);
}
inline float StudioController_End(const StudioBoneController* c)
{
	return studio::ReadFloat(c, studio::kControllerEnd);
}
inline int StudioController_Input(const StudioBoneController* c)
{
	return studio::ReadInt(c, studio::kControllerInput);
}

inline const char* StudioBodyPart_Name(const StudioBodyParts* p)
{
	return studio::ReadName(p, studio::kBodyPartName);
}
inline int StudioBodyPart_Count(const StudioBodyParts* p) { return studio::ReadInt(p, studio::kBodyPartCount); }
inline int StudioBodyPart_Base(const StudioBodyParts* p) { return studio::ReadInt(p, studio::kBodyPartBase); }

inline const char* StudioHitboxSet_Name(const StudioHitboxSet* s)
{
	return studio::ReadName(s, studio::kHitboxSetName);
}
inline int StudioHitboxSet_Count(const StudioHitboxSet* s) { return studio::ReadInt(s, studio::kHitboxSetCount); }
inline const StudioBBox* StudioHitboxSet_Hitbox(const StudioHitboxSet* s, int i)
{
	return studio::Entry<StudioBBox>(s, studio::kHitboxSetIndex, studio::kHitboxSize, i);
}
inline int StudioHitbox_Bone(const StudioBBox* h) { return studio::ReadInt(h, studio::kHitboxBone); }
inline int StudioHitbox_Group(const StudioBBox* h) { return studio::ReadInt(h, studio::kHitboxGroup); }
inline Vector StudioHitbox_Mins(const StudioBBox* h) { return studio::ReadVector(h, studio::kHitboxMins); }
inline Vector StudioHitbox_Maxs(const StudioBBox* h) { return studio::ReadVector(h, studio::kHitboxMaxs); }

inline const char* StudioFlexController_Type(const StudioFlexController* f)
{
	return studio::ReadName(f, studio::kFlexControllerType);
}
inline const char* StudioFlexController_Name(const StudioFlexController* f)
{
	return studio::ReadName(f, studio::kFlexControllerName);
}
inline const char* StudioFlexDesc_Name(const StudioFlexDesc* f) { return studio::ReadName(f, 0); }

inline int StudioIKChain_LinkCount(const StudioIKChain* c) { return studio::ReadInt(c, studio::kIKChainLinkCount); }
inline int StudioIKChain_LinkBone(const StudioIKChain* c, int link)
{
	return studio::ReadInt(c, studio::ReadInt(c, studio::kIKChainLinkIndex) + link * studio::kIKLinkSize);
}
inline Vector StudioIKChain_KneeDir(const StudioIKChain* c, int link)
{
	return studio::ReadVector(c, studio::ReadInt(c, studio::kIKChainLinkIndex) + link * studio::kIKLinkSize +
									 studio::kIKLinkKneeDir);
}

inline int StudioIKRule_Type(const StudioIKRule* r) { return studio::ReadInt(r, studio::kIKRuleType); }
inline int StudioIKRule_Chain(const StudioIKRule* r) { return studio::ReadInt(r, studio::kIKRuleChain); }
inline int StudioIKRule_Bone(const StudioIKRule* r) { return studio::ReadInt(r, studio::kIKRuleBone); }
inline int StudioIKRule_Slot(const StudioIKRule* r) { return studio::ReadInt(r, studio::kIKRuleSlot); }
inline float StudioIKRule_Height(const StudioIKRule* r) { return studio::ReadFloat(r, studio::kIKRuleHeight); }
inline float StudioIKRule_Radius(const StudioIKRule* r) { return studio::ReadFloat(r, studio::kIKRuleRadius); }
inline float StudioIKRule_Floor(const StudioIKRule* r) { return studio::ReadFloat(r, studio::kIKRuleFloor); }
inline Vector StudioIKRule_Position(const StudioIKRule* r) { return studio::ReadVector(r, studio::kIKRulePosition); }
inline Quaternion StudioIKRule_Rotation(const StudioIKRule* r)
{
	return studio::ReadQuaternion(r, studio::kIKRuleRotation);
}
inline float StudioIKRule_Start(const StudioIKRule* r) { return studio::ReadFloat(r, studio::kIKRuleStart); }
inline float StudioIKRule_Peak(const StudioIKRule* r) { return studio::ReadFloat(r, studio::kIKRulePeak); }
inline float StudioIKRule_Tail(const StudioIKRule* r) { return studio::ReadFloat(r, studio::kIKRuleTail); }
inline float StudioIKRule_End(const StudioIKRule* r) { return studio::ReadFloat(r, studio::kIKRuleEnd); }
inline int StudioIKRule_FirstFrame(const StudioIKRule* r) { return studio::ReadInt(r, studio::kIKRuleFirstFrame); }
// Null when the rule has no error table (or no compressed errors).
inline const unsigned char* StudioIKRule_ErrorTable(const StudioIKRule* r)
{
	int offset = studio::ReadInt(r, studio::kIKRuleErrorIndex);
	return offset ? studio::At(r, offset) : nullptr;
}
inline const unsigned char* StudioIKRule_Compressed(const StudioIKRule* r)
{
	int offset = studio::ReadInt(r, studio::kIKRuleCompressedIndex);
	return offset ? studio::At(r, offset) : nullptr;
}
inline const char* StudioIKRule_Attachment(const StudioIKRule* r)
{
	return studio::ReadName(r, studio::kIKRuleAttachment);
}

inline const char* StudioIncludeModel_Label(const StudioIncludeModel* m)
{
	return m ? studio::ReadName(m, studio::kIncludeModelLabel) : "";
}
inline const char* StudioIncludeModel_File(const StudioIncludeModel* m)
{
	return m ? studio::ReadName(m, studio::kIncludeModelFile) : "";
}

inline int StudioIKLock_Chain(const StudioIKLock* l) { return studio::ReadInt(l, studio::kIKLockChain); }
inline float StudioIKLock_PosWeight(const StudioIKLock* l) { return studio::ReadFloat(l, studio::kIKLockPosWeight); }
inline float StudioIKLock_LocalQWeight(const StudioIKLock* l)
{
	return studio::ReadFloat(l, studio::kIKLockLocalQWeight);
}
