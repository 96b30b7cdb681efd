// The animated entity's questions about its model: sequences, activities,
// attachments, pose parameters, body groups and hitbox sets. Without a model
// every one answers its neutral value.
#include "brodel1/studio/studio.h"
#include "client/animation/c_baseanimating.h"
#include "shared/animation/studio_queries.h"

// Fetches the model's header and hands each question to a studio function together with the
// entity's own state, such as m_nSequence, m_nBody or m_nHitboxSet. Some methods check for a
// missing header and answer -1 or "No model!" themselves; the others pass the null on, and the
// studio function picks the answer. Attachment numbers count from 1: the + 1 turns an index of -1
// into 0 for a name the model lacks, which keeps -1 for no model.
int C_BaseAnimating::LookupAttachment(const char* name) const
{
	const StudioHdr* header = GetModelPtr();
	return header ? StudioHdr_FindAttachment(header, name) + 1 : -1;
}

int C_BaseAnimating::PickAttachmentContaining(const char* text) const
{
	const StudioHdr* header = GetModelPtr();
	return header ? StudioHdr_PickAttachmentContaining(header, text) + 1 : -1;
}

// Without a model this gives 0, which is also the first parameter's index; -1 means the model has
// no such name.
int C_BaseAnimating::LookupPoseParameter(const char* name) const
{
	return StudioHdr_LookupPoseParameter(GetModelPtr(), name);
}

float C_BaseAnimating::SetPoseParameter(const char* name, float value)
{
	return SetPoseParameter(LookupPoseParameter(name), value);
}

int C_BaseAnimating::LookupSequence(const char* label) const { return StudioHdr_LookupSequence(GetModelPtr(), label); }
int C_BaseAnimating::LookupActivity(const char* name) const { return StudioHdr_LookupActivity(GetModelPtr(), name); }

int C_BaseAnimating::SelectWeightedSequence(int activity) const
{
	const StudioHdr* header = GetModelPtr();
	// The :: is needed, since the plain name would find this member and hide the global function.
	// The current sequence goes along as an input to the choice.
	return header ? ::SelectWeightedSequence(header, activity, m_nSequence) : -1;
}

int C_BaseAnimating::FindTransitionSequence(int current, int goal, int* direction) const
{
	const StudioHdr* header = GetModelPtr();
	return header ? StudioHdr_FindTransitionSequence(header, current, goal, direction) : -1;
}

const char* C_BaseAnimating::GetSequenceName(int sequence) const
{
	// Tested before the model, so -1 reads "Not Found!" even on an entity without one.
	if (sequence == -1)
		return "Not Found!";
	const StudioHdr* header = GetModelPtr();
	return header ? ::GetSequenceName(header, sequence) : "No model!";
}

const char* C_BaseAnimating::GetSequenceActivityName(int sequence) const
{
	if (sequence == -1)
		return "Not Found!";
	const StudioHdr* header = GetModelPtr();
	return header ? ::GetSequenceActivityName(header, sequence) : "No model!";
}

int C_BaseAnimating::GetSequenceActivity(int sequence) const
{
	const StudioHdr* header = GetModelPtr();
	return header && sequence != -1 ? StudioHdr_GetSequenceActivity(header, sequence) : -1;
}

int C_BaseAnimating::GetSequenceFlags(int sequence) const
{
	return StudioHdr_GetSequenceFlags(GetModelPtr(), sequence);
}

void C_BaseAnimating::SetBodygroup(int group, int choice)
{
	// m_nBody packs the choices of all groups into one number and is updated in place.
	StudioHdr_SetBodygroup(GetModelPtr(), m_nBody, group, choice);
}
int C_BaseAnimating::GetBodygroup(int group) const { return StudioHdr_GetBodygroup(GetModelPtr(), m_nBody, group); }
const char* C_BaseAnimating::GetBodygroupName(int group) const
{
	return StudioHdr_GetBodygroupName(GetModelPtr(), group);
}

int C_BaseAnimating::FindBodygroupByName(const char* name) const
{
	return StudioHdr_FindBodygroupByName(GetModelPtr(), name);
}

int C_BaseAnimating::GetBodygroupCount() const { return StudioHdr_GetNumBodyGroups(GetModelPtr()); }

int C_BaseAnimating::GetBodygroupChoiceCount(int group) const
{
	return StudioHdr_GetBodygroupCount(GetModelPtr(), group);
}

void C_BaseAnimating::SetHitboxSetByName(const char* name)
{
	m_nHitboxSet = StudioHdr_FindHitboxSetByName(GetModelPtr(), name);
}

const char* C_BaseAnimating::GetHitboxSetName() const
{
	return StudioHdr_GetHitboxSetName(GetModelPtr(), m_nHitboxSet);
}

int C_BaseAnimating::GetHitboxSetCount() const { return StudioHdr_GetHitboxSetCount(GetModelPtr()); }

// Counts 0 to 3 and wraps, so one flash always changes the value, while four in a row bring it
// back.
void C_BaseAnimating::DoMuzzleFlash() { m_nMuzzleFlashParity = (m_nMuzzleFlashParity + 1) & 3; }
