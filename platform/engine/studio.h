#pragma once
// The studio model header as the engine holds it in memory: byte offsets of
// the fields the game code reads. Records are reached by offsets, so the
// layout is the same on every word size; fields are read by copying bytes.
#include <cstdint>
#include <cstring>

struct studiohdr_t;
struct mstudioseqdesc_t;
struct mstudioevent_t;

namespace studio
{
// Header (32-bit integers unless noted; table offsets count from the header start).
constexpr int kHdrName = 12; // 64 characters
constexpr int kHdrNameLength = 64;
constexpr int kHdrLocalSeqCount = 188;
constexpr int kHdrLocalSeqIndex = 192;
constexpr int kHdrActivityListVersion = 196;
constexpr int kHdrIncludeModelCount = 336;
constexpr int kHdrIncludeModelIndex = 340;
constexpr int kHdrSize = 408;

// Sequence description, 212 bytes; name and table offsets count from the record.
constexpr int kSeqSize = 212;
constexpr int kSeqBasePtr = 0; // back to the header start (negative)
constexpr int kSeqLabel = 4;
constexpr int kSeqActivityName = 8;
constexpr int kSeqFlags = 12;
constexpr int kSeqActivity = 16;
constexpr int kSeqActivityWeight = 20;
constexpr int kSeqEventCount = 24;
constexpr int kSeqEventIndex = 28;

// Animation event, 80 bytes.
constexpr int kEventSize = 80;
constexpr int kEventCycle = 0; // float
constexpr int kEventNumber = 4;
constexpr int kEventType = 8;
constexpr int kEventOptions = 12; // 64 characters
constexpr int kEventOptionsLength = 64;
constexpr int kEventName = 76; // name offset from the record

// Event type bits.
constexpr int kEventClient = 0x10;
constexpr int kEventNamed = 0x400;

inline int32_t ReadInt(const void* record, int offset)
{
	int32_t value;
	memcpy(&value, static_cast<const unsigned char*>(record) + offset, sizeof(value));
	return value;
}

inline const char* ReadName(const void* record, int offset)
{
	return reinterpret_cast<const char*>(record) + ReadInt(record, offset);
}
} // namespace studio
