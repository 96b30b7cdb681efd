#include "brodel1/studio/studio.h"

#include "platform/engine/studio.h"

namespace
{
const unsigned char* Bytes(const void* p) { return static_cast<const unsigned char*>(p); }
} // namespace

const char* StudioHeader_ModelName(const studiohdr_t* header)
{
	return header ? reinterpret_cast<const char*>(header) + studio::kHdrName : "";
}

int StudioHeader_SequenceCount(const studiohdr_t* header)
{
	if (!header)
		return 0;
	int count = studio::ReadInt(header, studio::kHdrLocalSeqCount);
	return count > 0 ? count : 0;
}

const mstudioseqdesc_t* StudioHeader_GetSequenceDesc(const studiohdr_t* header, int i)
{
	int count = StudioHeader_SequenceCount(header);
	if (count == 0)
		return nullptr;
	if (i < 0 || i >= count)
		i = 0;
	int table = studio::ReadInt(header, studio::kHdrLocalSeqIndex);
	return reinterpret_cast<const mstudioseqdesc_t*>(Bytes(header) + table + i * studio::kSeqSize);
}

const char* StudioSeq_Label(const mstudioseqdesc_t* sequence)
{
	return sequence ? studio::ReadName(sequence, studio::kSeqLabel) : "";
}

int StudioSeq_Flags(const mstudioseqdesc_t* sequence)
{
	return sequence ? studio::ReadInt(sequence, studio::kSeqFlags) : 0;
}

int StudioSeq_EventCount(const mstudioseqdesc_t* sequence)
{
	if (!sequence)
		return 0;
	int count = studio::ReadInt(sequence, studio::kSeqEventCount);
	return count > 0 ? count : 0;
}

const mstudioevent_t* StudioSeq_Event(const mstudioseqdesc_t* sequence, int i)
{
	if (i < 0 || i >= StudioSeq_EventCount(sequence))
		return nullptr;
	int table = studio::ReadInt(sequence, studio::kSeqEventIndex);
	return reinterpret_cast<const mstudioevent_t*>(Bytes(sequence) + table + i * studio::kEventSize);
}

int StudioEvent_Number(const mstudioevent_t* event) { return event ? studio::ReadInt(event, studio::kEventNumber) : 0; }

int StudioEvent_Type(const mstudioevent_t* event) { return event ? studio::ReadInt(event, studio::kEventType) : 0; }

const char* StudioEvent_Options(const mstudioevent_t* event)
{
	return event ? reinterpret_cast<const char*>(event) + studio::kEventOptions : "";
}
