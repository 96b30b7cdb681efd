#pragma once
// Accessors of a studio model header's sequences and their animation events.
// Models that include other models answer from their own tables until the
// combined model tables exist.
struct studiohdr_t;
struct mstudioseqdesc_t;
struct mstudioevent_t;

const char* StudioHeader_ModelName(const studiohdr_t* header);
int StudioHeader_SequenceCount(const studiohdr_t* header);
// Record i; i below 0 or not below the count gives record 0 (null for a model without sequences).
const mstudioseqdesc_t* StudioHeader_GetSequenceDesc(const studiohdr_t* header, int i);

const char* StudioSeq_Label(const mstudioseqdesc_t* sequence);
int StudioSeq_Flags(const mstudioseqdesc_t* sequence);
int StudioSeq_EventCount(const mstudioseqdesc_t* sequence);
// Null for an index outside 0..count-1.
const mstudioevent_t* StudioSeq_Event(const mstudioseqdesc_t* sequence, int i);

int StudioEvent_Number(const mstudioevent_t* event);
int StudioEvent_Type(const mstudioevent_t* event);
// The event's 64-character options field; a model need not terminate it inside the field.
const char* StudioEvent_Options(const mstudioevent_t* event);
