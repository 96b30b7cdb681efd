#include "shared/animation/studio_queries.h"

#include <cstring>

#include "brodel1/studio/studio.h"
#include "platform/brodel0/dbg.h"
#include "platform/quenlib/qstrings.h"
#include "platform/quenlib/random.h"
#include "shared/animation/activitylist.h"
#include "shared/animation/bone_setup.h"
#include "shared/animation/eventlist.h"

using namespace studio;

namespace
{
bool ValidSequence(const StudioHdr* header, int sequence)
{
	return header && sequence >= 0 && sequence < StudioHeader_SequenceCount(header);
}

const StudioSeqDesc* Sequence(const StudioHdr* header, int sequence)
{
	return StudioHeader_GetSequenceDesc(header, sequence);
}

const char* SequenceText(const StudioHdr* header, int sequence, const char* function, bool label)
{
	if (!header)
		return "Unknown";
	if (!ValidSequence(header, sequence))
	{
		Msg("Bad sequence in %s() for model '%s'!\n", function, StudioHeader_ModelName(header));
		return "Unknown";
	}
	const StudioSeqDesc* desc = Sequence(header, sequence);
	return label ? StudioSeq_Label(desc) : StudioSeq_ActivityName(desc);
}

// Resolves the model's named events when the registry was rebuilt since, then the sequence's.
const StudioSeqDesc* SequenceWithEvents(const StudioHdr* header, int sequence)
{
	StudioHdr_VerifyEventIndex(header);
	const StudioSeqDesc* desc = Sequence(header, sequence);
	StudioHdr_GetSequenceEvents(desc);
	return desc;
}
} // namespace

const char* GetSequenceName(const StudioHdr* header, int sequence)
{
	return SequenceText(header, sequence, "GetSequenceName", true);
}

const char* GetSequenceActivityName(const StudioHdr* header, int sequence)
{
	return SequenceText(header, sequence, "GetSequenceActivityName", false);
}

int StudioHdr_GetSequenceFlags(const StudioHdr* header, int sequence)
{
	return ValidSequence(header, sequence) ? StudioSeq_Flags(Sequence(header, sequence)) : 0;
}

bool StudioHdr_SequenceHasEvent(const StudioHdr* header, int sequence, int event)
{
	if (!ValidSequence(header, sequence))
		return false;
	const StudioSeqDesc* desc = SequenceWithEvents(header, sequence);
	for (int i = 0; i < StudioSeq_EventCount(desc); ++i)
		if (StudioEvent_Number(StudioSeq_Event(desc, i)) == event)
			return true;
	return false;
}

int NextAnimationEvent(const StudioHdr* header, int sequence, animevent_t* event, float start, float end, int index,
					   float currentTime)
{
	if (!ValidSequence(header, sequence) || !event)
		return 0;
	const StudioSeqDesc* desc = SequenceWithEvents(header, sequence);
	int count = StudioSeq_EventCount(desc);
	if (count == 0 || index < 0 || index >= count)
		return 0;
	bool wrapped = (StudioSeq_Flags(desc) & kSeqLooping) && end < start;
	for (int i = index; i < count; ++i)
	{
		const StudioEvent* e = StudioSeq_Event(desc, i);
		int type = StudioEvent_Type(e);
		if (type & kEventNamed)
		{
			if (type & kEventClient)
				continue;
		}
		else if (StudioEvent_Number(e) >= 5000)
		{
			continue;
		}
		float cycle = StudioEvent_Cycle(e);
		bool inside = wrapped ? (cycle >= start || cycle < end) : (cycle >= start && cycle < end);
		if (!inside)
			continue;
		event->event = StudioEvent_Number(e);
		memcpy(event->options, StudioEvent_Options(e), kEventOptionsLength);
		event->options[kEventOptionsLength] = 0;
		event->cycle = cycle;
		event->eventtime = currentTime;
		event->type = type;
		event->pSource = nullptr;
		return i + 1;
	}
	return 0;
}

int StudioHdr_FindTransitionSequence(const StudioHdr* header, int current, int goal, int* direction)
{
	if (!ValidSequence(header, current) || !ValidSequence(header, goal))
		return goal;
	int dir = direction ? *direction : 1;
	auto answer = [&](int sequence, int newDirection)
	{
		if (direction)
			*direction = newDirection;
		return sequence;
	};
	int goalEntry = StudioHeader_SequenceEntryNode(header, goal);
	if (StudioHeader_SequenceEntryNode(header, current) == 0 || goalEntry == 0)
		return answer(goal, 1);
	int from =
		dir > 0 ? StudioHeader_SequenceExitNode(header, current) : StudioHeader_SequenceEntryNode(header, current);
	if (from == goalEntry)
		return answer(goal, 1);
	int next = StudioHeader_NodeTransition(header, from, goalEntry);
	if (next == 0)
		return goal;
	for (int i = 0; i < StudioHeader_SequenceCount(header); ++i)
	{
		int entry = StudioHeader_SequenceEntryNode(header, i), exit = StudioHeader_SequenceExitNode(header, i);
		if (entry == from && exit == next)
			return answer(i, 1);
		if (StudioSeq_NodeFlags(Sequence(header, i)) && exit == from && entry == next)
			return answer(i, -1);
	}
	DevMsg(2, "error in transition graph: %s to %s\n", StudioHeader_NodeName(header, from),
		   StudioHeader_NodeName(header, goalEntry));
	return goal;
}

// --- body groups, hitbox sets, boxes ----------------------------------------------------------------

namespace
{
// The choice of a group in a packed body value; a base of 0 (a model fault) holds choice 0.
int BodygroupChoice(const StudioBodyParts* part, int body)
{
	int count = StudioBodyPart_Count(part), base = StudioBodyPart_Base(part);
	if (count <= 1 || base == 0)
		return 0;
	return (body / base) % count;
}
} // namespace

void StudioHdr_SetBodygroup(const StudioHdr* header, int& body, int group, int choice)
{
	const StudioBodyParts* part = StudioHeader_BodyPart(header, group);
	if (!part || choice < 0 || choice >= StudioBodyPart_Count(part) || StudioBodyPart_Base(part) == 0)
		return;
	body += StudioBodyPart_Base(part) * (choice - BodygroupChoice(part, body));
}

int StudioHdr_GetBodygroup(const StudioHdr* header, int body, int group)
{
	const StudioBodyParts* part = StudioHeader_BodyPart(header, group);
	return part ? BodygroupChoice(part, body) : 0;
}

const char* StudioHdr_GetBodygroupName(const StudioHdr* header, int group)
{
	const StudioBodyParts* part = StudioHeader_BodyPart(header, group);
	return part ? StudioBodyPart_Name(part) : "";
}

int StudioHdr_FindBodygroupByName(const StudioHdr* header, const char* name)
{
	for (int i = 0; name && i < StudioHeader_BodyPartCount(header); ++i)
		if (Q_strcasecmp(StudioBodyPart_Name(StudioHeader_BodyPart(header, i)), name) == 0)
			return i;
	return -1;
}

int StudioHdr_GetBodygroupCount(const StudioHdr* header, int group)
{
	const StudioBodyParts* part = StudioHeader_BodyPart(header, group);
	return part ? StudioBodyPart_Count(part) : 0;
}

int StudioHdr_GetNumBodyGroups(const StudioHdr* header) { return StudioHeader_BodyPartCount(header); }

void StudioHdr_GetAttachmentLocalMatrix(const StudioHdr* header, int attachment, Matrix3x4& out)
{
	if (const StudioAttachment* desc = StudioHeader_GetAttachmentDesc(header, attachment))
		StudioAttachment_Local(desc, out);
}

int StudioHdr_FindHitboxSetByName(const StudioHdr* header, const char* name)
{
	for (int i = 0; name && i < StudioHeader_HitboxSetCount(header); ++i)
		if (Q_strcasecmp(StudioHitboxSet_Name(StudioHeader_HitboxSet(header, i)), name) == 0)
			return i;
	return -1;
}

const char* StudioHdr_GetHitboxSetName(const StudioHdr* header, int set)
{
	const StudioHitboxSet* desc = StudioHeader_HitboxSet(header, set);
	return desc ? StudioHitboxSet_Name(desc) : "";
}

int StudioHdr_GetHitboxSetCount(const StudioHdr* header) { return StudioHeader_HitboxSetCount(header); }

bool StudioHdr_ExtractBbox(const StudioHdr* header, int sequence, Vector& mins, Vector& maxs)
{
	if (!header || StudioHeader_SequenceCount(header) == 0)
		return false;
	const StudioSeqDesc* desc = Sequence(header, sequence);
	mins = StudioSeq_BBMin(desc);
	maxs = StudioSeq_BBMax(desc);
	return true;
}

void GetEyePosition(const StudioHdr* header, Vector& out)
{
	if (!header)
	{
		Warning("GetEyePosition() Can't get pstudiohdr ptr!\n");
		return;
	}
	out = StudioHeader_EyePosition(header);
}

void GetSequenceLinearMotion(const StudioHdr* header, int sequence, const float poseParameters[], Vector* out)
{
	if (!header)
	{
		if (kStudioZeroesMotionWithoutModel)
			*out = Vector(0, 0, 0);
		Msg("Bad pstudiohdr in GetSequenceLinearMotion()!\n");
		return;
	}
	*out = Vector(0, 0, 0);
	int count = StudioHeader_SequenceCount(header);
	if (sequence < 0 || sequence >= count)
	{
		static int s_reports = 0;
		if (count > 0 && s_reports < 9)
		{
			++s_reports;
			Msg("Bad sequence (%i out of %i max) in GetSequenceLinearMotion() for model '%s'!\n", sequence, count,
				StudioHeader_ModelName(header));
		}
		return;
	}
	QAngle angles;
	StudioHdr_SequenceMovement(header, sequence, 0.0f, 1.0f, poseParameters, *out, angles);
}

// --- activities ---------------------------------------------------------------------------------------

void StudioHdr_IndexSequenceActivity(const StudioHdr* header, int sequence)
{
	if (!ValidSequence(header, sequence))
		return;
	const StudioSeqDesc* desc = Sequence(header, sequence);
	StudioSeq_SetFlags(desc, StudioSeq_Flags(desc) | kSeqActivityIndexed);
	const char* name = StudioSeq_ActivityName(desc);
	if (!name[0])
		return;
	int activity = ActivityList_IndexForName(name);
	if (activity == -1)
	{
		if (!kStudioRegistersUnknownActivities)
		{
			// Unresolved: the name is tried again on a later call.
			StudioSeq_SetFlags(desc, StudioSeq_Flags(desc) & ~kSeqActivityIndexed);
			return;
		}
		activity = ActivityList_RegisterPrivateActivity(name);
	}
	StudioSeq_SetActivity(desc, activity);
}

void StudioHdr_IndexActivities(const StudioHdr* header)
{
	for (int i = 0; i < StudioHeader_SequenceCount(header); ++i)
	{
		StudioHdr_IndexSequenceActivity(header, i);
		StudioHdr_IndexSequenceEvents(Sequence(header, i));
	}
	StudioHeader_SetActivityVersion(header, ActivityList_Version());
}

void StudioHdr_VerifyActivityIndex(const StudioHdr* header)
{
	if (header && StudioHeader_ActivityVersion(header) != ActivityList_Version())
		StudioHdr_IndexActivities(header);
}

void StudioHdr_ResetActivityIndexes(const StudioHdr* header)
{
	StudioHeader_SetActivityVersion(header, ActivityList_Version() - 1);
}

int StudioHdr_GetSequenceActivity(const StudioHdr* header, int sequence, int* weight)
{
	if (weight)
		*weight = 0;
	if (!header)
		return 0;
	if (!ValidSequence(header, sequence))
		return -1;
	const StudioSeqDesc* desc = Sequence(header, sequence);
	if (!(StudioSeq_Flags(desc) & kSeqActivityIndexed))
		StudioHdr_IndexSequenceActivity(header, sequence);
	if (weight)
		*weight = StudioSeq_ActivityWeight(desc);
	return StudioSeq_Activity(desc);
}

int StudioHdr_LookupActivity(const StudioHdr* header, const char* name)
{
	if (!header)
		return 0;
	for (int i = 0; name && i < StudioHeader_SequenceCount(header); ++i)
	{
		const StudioSeqDesc* desc = Sequence(header, i);
		if (Q_strcasecmp(StudioSeq_ActivityName(desc), name) == 0)
			return StudioSeq_Activity(desc);
	}
	return -1;
}

int SelectWeightedSequence(const StudioHdr* header, int activity, int current)
{
	if (!header)
		return 0;
	StudioHdr_VerifyActivityIndex(header);
	int result = -1, total = 0;
	for (int i = 0; i < StudioHeader_SequenceCount(header); ++i)
	{
		int weight = 0;
		if (StudioHdr_GetSequenceActivity(header, i, &weight) != activity)
			continue;
		// A negative weight marks a sequence that keeps playing once it plays.
		if (i == current && weight < 0)
			return i;
		int magnitude = weight < 0 ? -weight : weight;
		total += magnitude;
		int draw = IsCommandRunning() ? RandomIntSeededByCommand("SelectWeightedSequence", 0, total - 1, i)
									  : RandomInt(0, total - 1);
		if (total == 0 || draw < magnitude)
			result = i;
	}
	return result;
}

int StudioHdr_SelectHeaviestSequence(const StudioHdr* header, int activity)
{
	if (!header)
		return 0;
	int best = -1, bestWeight = 0;
	for (int i = 0; i < StudioHeader_SequenceCount(header); ++i)
	{
		int weight = 0;
		if (StudioHdr_GetSequenceActivity(header, i, &weight) != activity)
			continue;
		int magnitude = weight < 0 ? -weight : weight;
		if (magnitude > bestWeight || (kStudioHeaviestMayWeighZero && best == -1))
		{
			best = i;
			bestWeight = magnitude;
		}
	}
	return best;
}

int StudioHdr_LookupPoseParameter(const StudioHdr* header, const char* name)
{
	if (!header)
		return 0;
	for (int i = 0; name && i < StudioHeader_PoseParameterCount(header); ++i)
		if (Q_strcasecmp(StudioPoseParam_Name(StudioHeader_GetPoseParameterDesc(header, i)), name) == 0)
			return i;
	return -1;
}

int StudioHdr_LookupSequence(const StudioHdr* header, const char* label)
{
	if (!header)
		return 0;
	if (!label)
		return -1;
	for (int i = 0; i < StudioHeader_SequenceCount(header); ++i)
		if (Q_strcasecmp(StudioSeq_Label(Sequence(header, i)), label) == 0)
			return i;
	int activity = StudioHdr_LookupActivity(header, label);
	if (activity == -1)
		return -1;
	return SelectWeightedSequence(header, activity, -1);
}

// --- events ------------------------------------------------------------------------------------------

void StudioHdr_IndexSequenceEvents(const StudioSeqDesc* sequence)
{
	if (!sequence)
		return;
	StudioSeq_SetFlags(sequence, StudioSeq_Flags(sequence) | kSeqEventsIndexed);
	for (int i = 0; i < StudioSeq_EventCount(sequence); ++i)
	{
		const StudioEvent* event = StudioSeq_Event(sequence, i);
		int type = StudioEvent_Type(event);
		if (!(type & kEventNamed))
			continue;
		const char* name = StudioEvent_Name(event);
		int number = EventList_FindNumber(name);
		if (number != -1)
		{
			StudioEvent_SetNumber(event, number);
			StudioEvent_SetType(event, type | EventList_TypeOfNumber(number));
		}
		else
		{
			StudioEvent_SetNumber(event, EventList_AddModelPrivateEvent(name));
		}
	}
}

const StudioEvent* StudioHdr_GetSequenceEvents(const StudioSeqDesc* sequence)
{
	if (!sequence)
		return nullptr;
	if (!(StudioSeq_Flags(sequence) & kSeqEventsIndexed))
		StudioHdr_IndexSequenceEvents(sequence);
	return StudioSeq_Event(sequence, 0);
}

void StudioHdr_VerifyEventIndex(const StudioHdr* header)
{
	if (!header || StudioHeader_EventVersion(header) == EventList_Version())
		return;
	for (int i = 0; i < StudioHeader_SequenceCount(header); ++i)
		StudioHdr_IndexSequenceEvents(Sequence(header, i));
	StudioHeader_SetEventVersion(header, EventList_Version());
}

void StudioHdr_ResetEventIndexes(const StudioHdr* header)
{
	StudioHeader_SetEventVersion(header, EventList_Version() - 1);
}
