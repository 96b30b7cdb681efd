#pragma once
// The studio model header as the engine holds it in memory: byte offsets of
// the fields the game code reads. Records are reached by offsets, so the
// layout is the same on every word size; fields are read by copying bytes.
// Unless noted, fields are 32-bit integers or floats, a table offset counts
// from the start of the record that holds it (the header for header tables),
// and a name offset leads from its record to a NUL-terminated string.
#include <cstdint>
#include <cstring>

struct StudioHdr;
struct StudioSeqDesc;
struct StudioEvent;

namespace studio
{
// Header.
constexpr int kHdrName = 12; // 64 characters
constexpr int kHdrNameLength = 64;
constexpr int kHdrEyePosition = 80; // 3 floats
constexpr int kHdrFlags = 152;
constexpr int kHdrBoneCount = 156;
constexpr int kHdrBoneIndex = 160;
constexpr int kHdrBoneControllerCount = 164;
constexpr int kHdrBoneControllerIndex = 168;
constexpr int kHdrHitboxSetCount = 172;
constexpr int kHdrHitboxSetIndex = 176;
constexpr int kHdrLocalAnimCount = 180;
constexpr int kHdrLocalAnimIndex = 184;
constexpr int kHdrLocalSeqCount = 188;
constexpr int kHdrLocalSeqIndex = 192;
constexpr int kHdrActivityListVersion = 196;
constexpr int kHdrEventsIndexed = 200; // the event registry version the events were resolved against
constexpr int kHdrSkinCount = 228; // how many skins the model declares (at least 1)
constexpr int kHdrBodyPartCount = 232;
constexpr int kHdrBodyPartIndex = 236;
constexpr int kHdrLocalAttachmentCount = 240;
constexpr int kHdrLocalAttachmentIndex = 244;
constexpr int kHdrLocalNodeCount = 248;
constexpr int kHdrLocalTransitionIndex = 252; // node count x node count bytes
constexpr int kHdrLocalNodeNameIndex = 256;   // one 32-bit offset per node, from the header start
constexpr int kHdrFlexDescCount = 260;
constexpr int kHdrFlexDescIndex = 264;
constexpr int kHdrFlexControllerCount = 268;
constexpr int kHdrFlexControllerIndex = 272;
constexpr int kHdrFlexRuleCount = 276;
constexpr int kHdrFlexRuleIndex = 280;
constexpr int kHdrIKChainCount = 284;
constexpr int kHdrIKChainIndex = 288;
constexpr int kHdrLocalPoseParamCount = 300;
constexpr int kHdrLocalPoseParamIndex = 304;
constexpr int kHdrSurfacePropIndex = 308; // name offset from the header start
constexpr int kHdrLocalIKAutoplayLockCount = 320;
constexpr int kHdrLocalIKAutoplayLockIndex = 324;
constexpr int kHdrMass = 328;     // float
constexpr int kHdrContents = 332; // contents bits
constexpr int kHdrIncludeModelCount = 336;
constexpr int kHdrIncludeModelIndex = 340;
constexpr int kHdrBoneTableByNameIndex = 344; // bone count bytes: bone numbers sorted by name
constexpr int kHdrSize = 408;

// Bone, 216 bytes.
constexpr int kBoneSize = 216;
constexpr int kBoneName = 0;
constexpr int kBoneParent = 4;
constexpr int kBonePosition = 32;   // 3 floats
constexpr int kBoneQuaternion = 44; // 4 floats (x, y, z, w)
constexpr int kBoneRotation = 60;   // 3 floats, radians
constexpr int kBonePosScale = 72;   // 3 floats
constexpr int kBoneRotScale = 84;   // 3 floats
constexpr int kBonePoseToBone = 96; // 3x4 floats, row by row
constexpr int kBoneAlignment = 144; // 4 floats
constexpr int kBoneFlags = 160;
constexpr int kBoneProcType = 164;  // 1 axis interpolation, 2 quaternion interpolation
constexpr int kBoneProcIndex = 168; // offset of the procedural record
constexpr int kBonePhysicsBone = 172;
constexpr int kBoneSurfaceProp = 176; // name offset
constexpr int kBoneContents = 180;

// Bone flags.
constexpr int kBoneAlwaysProcedural = 0x4;
constexpr int kBoneUsedByAttachment = 0x200;
constexpr int kBoneFixedAlignment = 0x100000;

// Axis-interpolation procedural bone, 176 bytes.
constexpr int kAxisInterpControl = 0;
constexpr int kAxisInterpAxis = 4;
constexpr int kAxisInterpPositions = 8;  // 6 x 3 floats: +X, -X, +Y, -Y, +Z, -Z
constexpr int kAxisInterpRotations = 80; // 6 x 4 floats
constexpr int kAxisInterpSize = 176;
// Quaternion-interpolation procedural bone, 12 bytes, and its 48-byte triggers.
constexpr int kQuatInterpControl = 0;
constexpr int kQuatInterpTriggerCount = 4;
constexpr int kQuatInterpTriggerIndex = 8;
constexpr int kQuatInterpSize = 12;
constexpr int kTriggerSize = 48;
constexpr int kTriggerSharpness = 0;
constexpr int kTriggerRotation = 4;  // 4 floats
constexpr int kTriggerPosition = 20; // 3 floats
constexpr int kTriggerTarget = 32;   // 4 floats

// Bone controller, 56 bytes.
constexpr int kControllerSize = 56;
constexpr int kControllerBone = 0;
constexpr int kControllerType = 4;
constexpr int kControllerStart = 8;
constexpr int kControllerEnd = 12;
constexpr int kControllerInput = 20;

// Hitbox set, 12 bytes, and its hitboxes, 68 bytes.
constexpr int kHitboxSetSize = 12;
constexpr int kHitboxSetName = 0;
constexpr int kHitboxSetCount = 4;
constexpr int kHitboxSetIndex = 8;
constexpr int kHitboxSize = 68;
constexpr int kHitboxBone = 0;
constexpr int kHitboxGroup = 4;
constexpr int kHitboxMins = 8;  // 3 floats
constexpr int kHitboxMaxs = 20; // 3 floats
constexpr int kHitboxName = 32;

// Animation description, 100 bytes.
constexpr int kAnimSize = 100;
constexpr int kAnimBasePtr = 0; // back to the header start (negative)
constexpr int kAnimName = 4;
constexpr int kAnimFps = 8;
constexpr int kAnimFlags = 12;
constexpr int kAnimFrameCount = 16;
constexpr int kAnimMovementCount = 20;
constexpr int kAnimMovementIndex = 24;
constexpr int kAnimBlock = 52; // 0: the data is in the model
constexpr int kAnimDataIndex = 56;
constexpr int kAnimIKRuleCount = 60;
constexpr int kAnimIKRuleIndex = 64;

// Animation flags.
constexpr int kAnimDelta = 0x4;
constexpr int kAnimNoData = 0x20;

// Per-bone animation record: bone (byte), flags (byte), next (signed 16-bit offset), data.
constexpr int kAnimRecordHeader = 4;
constexpr int kAnimRawPos = 0x1;
constexpr int kAnimRawRot = 0x2;
constexpr int kAnimAnimPos = 0x4;
constexpr int kAnimAnimRot = 0x8;
constexpr int kAnimRecordDelta = 0x10;

// Movement record, 44 bytes.
constexpr int kMovementSize = 44;
constexpr int kMovementEndFrame = 0;
constexpr int kMovementFlags = 4;
constexpr int kMovementStartSpeed = 8;
constexpr int kMovementEndSpeed = 12;
constexpr int kMovementYaw = 16;
constexpr int kMovementDirection = 20; // 3 floats
constexpr int kMovementPosition = 32;  // 3 floats

// Sequence description, 212 bytes.
constexpr int kSeqSize = 212;
constexpr int kSeqBasePtr = 0; // back to the header start (negative)
constexpr int kSeqLabel = 4;
constexpr int kSeqActivityName = 8;
constexpr int kSeqFlags = 12;
constexpr int kSeqActivity = 16;
constexpr int kSeqActivityWeight = 20;
constexpr int kSeqEventCount = 24;
constexpr int kSeqEventIndex = 28;
constexpr int kSeqBBMin = 32; // 3 floats
constexpr int kSeqBBMax = 44; // 3 floats
constexpr int kSeqBlendCount = 56;
constexpr int kSeqBlendIndex = 60; // 16-bit animation numbers, cell (i, j) at i + j x group size 0
constexpr int kSeqGroupSize = 68;  // 2 ints
constexpr int kSeqParamIndex = 76; // 2 ints, local pose-parameter numbers, -1 none
constexpr int kSeqParamStart = 84; // 2 floats
constexpr int kSeqParamEnd = 92;   // 2 floats
constexpr int kSeqFadeInTime = 104;
constexpr int kSeqFadeOutTime = 108;
constexpr int kSeqEntryNode = 112;
constexpr int kSeqExitNode = 116;
constexpr int kSeqNodeFlags = 120;
constexpr int kSeqAutoLayerCount = 148;
constexpr int kSeqAutoLayerIndex = 152;
constexpr int kSeqWeightListIndex = 156; // one float per bone
constexpr int kSeqPoseKeyIndex = 160;    // floats, 0 = none
constexpr int kSeqIKLockCount = 164;
constexpr int kSeqIKLockIndex = 168;
constexpr int kSeqKeyValueIndex = 172;
constexpr int kSeqKeyValueSize = 176;

// Sequence flags.
constexpr int kSeqLooping = 0x1;
constexpr int kSeqDelta = 0x4;
constexpr int kSeqAutoplay = 0x8;
constexpr int kSeqPost = 0x10;
constexpr int kSeqRealtime = 0x100;
constexpr int kSeqMayBeReplaced = 0x800; // a later included model's sequence of the same label replaces it
constexpr int kSeqActivityIndexed = 0x1000;
constexpr int kSeqEventsIndexed = 0x2000;

// Automatic layer, 24 bytes.
constexpr int kAutoLayerSize = 24;
constexpr int kAutoLayerSequence = 0;
constexpr int kAutoLayerFlags = 4;
constexpr int kAutoLayerStart = 8;
constexpr int kAutoLayerPeak = 12;
constexpr int kAutoLayerTail = 16;
constexpr int kAutoLayerEnd = 20;

// Animation event, 80 bytes.
constexpr int kEventSize = 80;
constexpr int kEventCycle = 0; // float
constexpr int kEventNumber = 4;
constexpr int kEventType = 8;
constexpr int kEventOptions = 12; // 64 characters
constexpr int kEventOptionsLength = 64;
constexpr int kEventName = 76; // name offset from the record

// Event type bits.
constexpr int kEventServer = 0x1;
constexpr int kEventClient = 0x10;
constexpr int kEventNamed = 0x400;

// Attachment, 92 bytes.
constexpr int kAttachmentSize = 92;
constexpr int kAttachmentName = 0;
constexpr int kAttachmentFlags = 4;
constexpr int kAttachmentBone = 8;
constexpr int kAttachmentLocal = 12; // 3x4 floats, row by row
constexpr int kAttachmentWorldAlign = 0x10000;

// Pose parameter, 20 bytes.
constexpr int kPoseParamSize = 20;
constexpr int kPoseParamName = 0;
constexpr int kPoseParamFlags = 4;
constexpr int kPoseParamStart = 8;
constexpr int kPoseParamEnd = 12;
constexpr int kPoseParamLoop = 16;

// Body group, 16 bytes.
constexpr int kBodyPartSize = 16;
constexpr int kBodyPartName = 0;
constexpr int kBodyPartCount = 4;
constexpr int kBodyPartBase = 8;

// Flex descriptor (4 bytes: name offset) and flex controller (20 bytes).
constexpr int kFlexDescSize = 4;
constexpr int kFlexControllerSize = 20;
constexpr int kFlexControllerType = 0;
constexpr int kFlexControllerName = 4;
constexpr int kFlexControllerLink = 8; // the library's registry index of the name, -1 until linked
constexpr int kFlexControllerMin = 12;
constexpr int kFlexControllerMax = 16;
// Flex rule (12 bytes: target descriptor, operation count, operations' offset from
// the rule) and its operations (8 bytes: opcode, then an index or a float constant).
constexpr int kFlexRuleSize = 12;
constexpr int kFlexRuleTarget = 0;
constexpr int kFlexRuleOpCount = 4;
constexpr int kFlexRuleOpIndex = 8;
constexpr int kFlexOpSize = 8;

// Inverse-kinematics chain (16 bytes) and its links (28 bytes).
constexpr int kIKChainSize = 16;
constexpr int kIKChainName = 0;
constexpr int kIKChainLinkCount = 8;
constexpr int kIKChainLinkIndex = 12;
constexpr int kIKLinkSize = 28;
constexpr int kIKLinkBone = 0;
constexpr int kIKLinkKneeDir = 4; // 3 floats

// Inverse-kinematics rule, 152 bytes.
constexpr int kIKRuleSize = 152;
constexpr int kIKRuleType = 4;
constexpr int kIKRuleChain = 8;
constexpr int kIKRuleBone = 12;
constexpr int kIKRuleSlot = 16;
constexpr int kIKRuleHeight = 20;
constexpr int kIKRuleRadius = 24;
constexpr int kIKRuleFloor = 28;
constexpr int kIKRulePosition = 32; // 3 floats
constexpr int kIKRuleRotation = 44; // 4 floats
constexpr int kIKRuleCompressedIndex = 60;
constexpr int kIKRuleFirstFrame = 68;
constexpr int kIKRuleErrorIndex = 72; // 0 = none
constexpr int kIKRuleStart = 76;
constexpr int kIKRulePeak = 80;
constexpr int kIKRuleTail = 84;
constexpr int kIKRuleEnd = 88;
constexpr int kIKRuleAttachment = 112;   // name offset (type 5)
constexpr int kIKErrorSize = 28;         // position (3 floats), rotation (4 floats)
constexpr int kIKCompressedScales = 0;   // 6 floats
constexpr int kIKCompressedOffsets = 24; // 6 signed 16-bit offsets from the block start

// Inverse-kinematics lock, 32 bytes.
constexpr int kIKLockSize = 32;
constexpr int kIKLockChain = 0;
constexpr int kIKLockPosWeight = 4;
constexpr int kIKLockLocalQWeight = 8;

// Included model, 8 bytes: label name offset, file name offset.
constexpr int kIncludeModelSize = 8;
constexpr int kIncludeModelLabel = 0;
constexpr int kIncludeModelFile = 4;

inline int32_t ReadInt(const void* record, int offset)
{
	int32_t value;
	memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(value));
	return value;
}

inline float ReadFloat(const void* record, int offset)
{
	float value;
	memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(value));
	return value;
}

inline int16_t ReadShort(const void* record, int offset)
{
	int16_t value;
	memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(value));
	return value;
}

inline uint16_t ReadWord(const void* record, int offset)
{
	uint16_t value;
	memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(value));
	return value;
}

inline void ReadFloats(const void* record, int offset, float* out, int count)
{
	memcpy(out, static_cast<const unsigned char*>(record) + offset, sizeof(float) * static_cast<size_t>(count));
}

inline const char* ReadName(const void* record, int offset)
{
	return reinterpret_cast<const char*>(record) + ReadInt(record, offset);
}

inline const unsigned char* At(const void* record, int offset)
{
	return static_cast<const unsigned char*>(record) + offset;
}
} // namespace studio
