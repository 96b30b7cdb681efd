/*
 * Holds one timed event of a scene: its times, parameters, intensity ramp, tags, flex tracks and
 * caption state. Ramp samples are kept in seconds from the event's start and tags as fractions of
 * its length, so changes to the times have to be matched by a new sort or rescale. The processing
 * calls forward to a callback and keep a running flag around it. An event owns its flex tracks and
 * its sub-scene, while actor, channel, scene and resume dependents are plain links.
 */
#include "server/scenes/choreoevent.h"

#include <cstdio>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "server/scenes/choreo_internal.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreochannel.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/flexanimationtrack.h"
#include "server/scenes/ichoreoeventcallback.h"

namespace
{

// The value repeats the row's index, so that the order of a table can be checked.
struct NameMapRow
{
	int value;
	const char* name;
};

// NameForType indexes this table directly, so a new type needs its row at the position of its enum
// value.
const NameMapRow g_NameMap[CChoreoEvent::NUM_TYPES] = {
	{CChoreoEvent::UNSPECIFIED, "unspecified"},
	{CChoreoEvent::SECTION, "section"},
	{CChoreoEvent::EXPRESSION, "expression"},
	{CChoreoEvent::LOOKAT, "lookat"},
	{CChoreoEvent::MOVETO, "moveto"},
	{CChoreoEvent::SPEAK, "speak"},
	{CChoreoEvent::GESTURE, "gesture"},
	{CChoreoEvent::SEQUENCE, "sequence"},
	{CChoreoEvent::FACE, "face"},
	{CChoreoEvent::FIRETRIGGER, "firetrigger"},
	{CChoreoEvent::FLEXANIMATION, "flexanimation"},
	{CChoreoEvent::SUBSCENE, "subscene"},
	{CChoreoEvent::LOOP, "loop"},
	{CChoreoEvent::INTERRUPT, "interrupt"},
	{CChoreoEvent::STOPPOINT, "stoppoint"},
	{CChoreoEvent::PERMITRESPONSES, "permitresponses"},
	{CChoreoEvent::GENERIC, "generic"},
};

const NameMapRow g_CCNameMap[CChoreoEvent::NUM_CC_TYPES] = {
	{CChoreoEvent::CC_MASTER, "cc_master"},
	{CChoreoEvent::CC_SLAVE, "cc_slave"},
	{CChoreoEvent::CC_DISABLED, "cc_disabled"},
};

// The tables are indexed by value; a broken row would silently misname
// every event written afterwards, so it is fatal at library start.
struct CheckNameMaps
{
	CheckNameMaps()
	{
		for (int i = 0; i < CChoreoEvent::NUM_TYPES; ++i)
		{
			if (!g_NameMap[i].name)
				Error("g_NameMap:  Event type at %i has NULL name string!", i);
			if (g_NameMap[i].value != i)
				Error("g_NameMap:  Event type at %i has wrong value (%i)!", i, g_NameMap[i].value);
		}
		for (int i = 0; i < CChoreoEvent::NUM_CC_TYPES; ++i)
		{
			if (!g_CCNameMap[i].name)
				Error("g_NameMap:  CC type at %i has NULL name string!", i);
			if (g_CCNameMap[i].value != i)
				Error("g_CCNameMap:  Event type at %i has wrong value (%i)!", i, g_CCNameMap[i].value);
		}
	}
};
// Exists for its constructor, which runs during static initialisation; the tables hold constant
// data and are ready by then.
const CheckNameMaps g_CheckNameMaps;

// Sorts the tag objects in place, so a pointer to a tag may refer to another one afterwards. Equal
// percentages can change places: 0.5 a, 0.5 b, 0.2 c becomes c, b, a.
template <class Tag> void ExchangeSortByPercentage(std::vector<Tag>& tags)
{
	for (size_t i = 0; i < tags.size(); ++i)
		for (size_t j = i + 1; j < tags.size(); ++j)
			if (tags[j].GetPercentage() < tags[i].GetPercentage())
				std::swap(tags[i], tags[j]);
}

// Gives the first match, as a pointer into the vector that holds until tags are added, removed or
// sorted.
template <class Tag> Tag* FindTagNamed(std::vector<Tag>& tags, const char* name)
{
	for (Tag& tag : tags)
		if (choreo::NamesEqual(tag.GetName(), name))
			return &tag;
	return nullptr;
}

// Takes away the first match; later tags of the same name stay.
template <class Tag> void RemoveTagNamed(std::vector<Tag>& tags, const char* name)
{
	for (size_t i = 0; i < tags.size(); ++i)
	{
		if (choreo::NamesEqual(tags[i].GetName(), name))
		{
			tags.erase(tags.begin() + i);
			return;
		}
	}
}

} // namespace

CChoreoEvent::CChoreoEvent(CChoreoScene* scene) { Init(scene); }

CChoreoEvent::CChoreoEvent(CChoreoScene* scene, EventType type, const char* name)
{
	// Init has to come first, as it would wipe the type and name set below.
	Init(scene);
	SetType(type);
	SetName(name);
}

CChoreoEvent::CChoreoEvent(CChoreoScene* scene, EventType type, const char* name, const char* param)
{
	Init(scene);
	SetType(type);
	SetName(name);
	SetParameters(param);
}

CChoreoEvent::~CChoreoEvent()
{
	// The tracks and the sub-scene are deleted here; the dependents are merely forgotten.
	RemoveAllFlexAnimationTracks();
	m_ResumeDependents.clear();
	delete m_pSubScene;
	m_pSubScene = nullptr;
}

// Sets the values of a new event. It empties the track list without deleting the tracks, so it
// must not run on an event that already has some.
void CChoreoEvent::Init(CChoreoScene* scene)
{
	m_iType = UNSPECIFIED;
	m_szName[0] = '\0';
	m_szParameters[0] = '\0';
	m_szParameters2[0] = '\0';
	m_flStartTime = 0.0f;
	// -1 marks an event without an end, the same value that SetEndTime lets through unclamped.
	m_flEndTime = -1.0f;
	m_flGestureSequenceDuration = 0.0f;
	m_nLoopCount = -1;
	m_nNumLoopsRemaining = 0;
	m_bFixedLength = false;
	m_Ramp.clear();
	m_bResumeCondition = false;
	m_bUsesTag = false;
	m_szTagName[0] = '\0';
	m_szTagWavName[0] = '\0';
	m_pActor = nullptr;
	m_pChannel = nullptr;
	m_RelativeTags.clear();
	m_TimingTags.clear();
	m_AbsoluteTags[PLAYBACK].clear();
	m_AbsoluteTags[SHIFTED].clear();
	m_FlexAnimationTracks.clear();
	m_bTrackLookupSet = false;
	m_pSubScene = nullptr;
	m_bProcessing = false;
	m_pScene = scene;
	m_nPitch = 0;
	m_nYaw = 0;
	m_bLockBodyFacing = false;
	m_flDistanceToTarget = 0.0f;
	m_bMarkedForSave = false;
	// An event that was given no caption role is a master without slaves.
	m_ccType = CC_MASTER;
	memset(m_szCCToken, 0, sizeof(m_szCCToken));
	m_bUsingCombinedSoundFile = false;
	m_nNumSlaves = 0;
	m_flLastSlaveEndTime = 0.0f;
	m_bCombinedUsesGender = false;
	m_bSuppressCaptionAttenuation = false;
	m_ResumeDependents.clear();
}

// Copies the content but not the place in a scene: actor and channel end up null, and the
// sub-scene, the resume dependents and the save mark of the target stay as they were. Sharing the
// sub-scene pointer would make both destructors delete it.
CChoreoEvent& CChoreoEvent::operator=(const CChoreoEvent& src)
{
	if (this == &src)
		return *this;

	m_iType = src.m_iType;
	memcpy(m_szName, src.m_szName, sizeof(m_szName));
	memcpy(m_szParameters, src.m_szParameters, sizeof(m_szParameters));
	memcpy(m_szParameters2, src.m_szParameters2, sizeof(m_szParameters2));
	m_flStartTime = src.m_flStartTime;
	m_flEndTime = src.m_flEndTime;
	m_bFixedLength = src.m_bFixedLength;
	m_flGestureSequenceDuration = src.m_flGestureSequenceDuration;
	m_bResumeCondition = src.m_bResumeCondition;
	m_bLockBodyFacing = src.m_bLockBodyFacing;
	m_flDistanceToTarget = src.m_flDistanceToTarget;
	m_bUsesTag = src.m_bUsesTag;
	memcpy(m_szTagName, src.m_szTagName, sizeof(m_szTagName));
	memcpy(m_szTagWavName, src.m_szTagWavName, sizeof(m_szTagWavName));

	// Copied tags still name the source as their owner, so each list is given its new owner after
	// the copy.
	m_RelativeTags = src.m_RelativeTags;
	for (CChoreoRelativeTag& tag : m_RelativeTags)
		tag.SetOwner(this);
	m_TimingTags = src.m_TimingTags;
	for (CChoreoTimingTag& tag : m_TimingTags)
		tag.SetOwner(this);
	for (int t = 0; t < NUM_ABS_TAG_TYPES; ++t)
	{
		m_AbsoluteTags[t] = src.m_AbsoluteTags[t];
		for (CChoreoAbsoluteTag& tag : m_AbsoluteTags[t])
			tag.SetOwner(this);
	}

	// The target owns its old tracks and frees them before it takes copies of the source's.
	RemoveAllFlexAnimationTracks();
	for (const CFlexAnimationTrack* track : src.m_FlexAnimationTracks)
	{
		CFlexAnimationTrack* copy = new CFlexAnimationTrack(*track);
		copy->SetEvent(this);
		m_FlexAnimationTracks.push_back(copy);
	}

	m_bTrackLookupSet = src.m_bTrackLookupSet;
	m_bProcessing = src.m_bProcessing;
	m_pScene = src.m_pScene;
	m_nPitch = src.m_nPitch;
	m_nYaw = src.m_nYaw;
	m_nLoopCount = src.m_nLoopCount;
	m_nNumLoopsRemaining = src.m_nNumLoopsRemaining;

	m_Ramp = src.m_Ramp;

	m_ccType = src.m_ccType;
	memcpy(m_szCCToken, src.m_szCCToken, sizeof(m_szCCToken));
	m_bUsingCombinedSoundFile = src.m_bUsingCombinedSoundFile;
	m_nNumSlaves = src.m_nNumSlaves;
	m_flLastSlaveEndTime = src.m_flLastSlaveEndTime;
	m_bCombinedUsesGender = src.m_bCombinedUsesGender;
	m_bSuppressCaptionAttenuation = src.m_bSuppressCaptionAttenuation;

	// The copy is not on any channel's list yet; whoever adds it has to set these links after the
	// assignment.
	m_pActor = nullptr;
	m_pChannel = nullptr;
	return *this;
}

// Sets the fixed length along with the type. SnapTimes then keeps the duration of a speak or
// sub-scene event instead of snapping both ends.
void CChoreoEvent::SetType(EventType type)
{
	m_iType = type;
	m_bFixedLength = (type == SPEAK || type == SUBSCENE);
}

void CChoreoEvent::SetName(const char* name) { choreo::CopyName(m_szName, sizeof(m_szName), name); }

void CChoreoEvent::SetParameters(const char* text) { choreo::CopyName(m_szParameters, sizeof(m_szParameters), text); }

void CChoreoEvent::SetParameters2(const char* text)
{
	if (!text)
		text = "";
	size_t len = strlen(text);
	// Drops a single trailing space, before the text is cut to the field's size; of two spaces one
	// stays.
	if (len > 0 && text[len - 1] == ' ')
		--len;
	if (len > sizeof(m_szParameters2) - 1)
		len = sizeof(m_szParameters2) - 1;
	memcpy(m_szParameters2, text, len);
	m_szParameters2[len] = '\0';
}

// Compares without case; an unknown name reads as UNSPECIFIED.
CChoreoEvent::EventType CChoreoEvent::TypeForName(const char* name)
{
	for (const NameMapRow& row : g_NameMap)
		if (choreo::NamesEqual(row.name, name))
			return (EventType)row.value;
	return UNSPECIFIED;
}

const char* CChoreoEvent::NameForType(EventType type)
{
	if (type < 0 || type >= NUM_TYPES)
		return "unspecified";
	return g_NameMap[type].name;
}

CChoreoEvent::CloseCaptionType CChoreoEvent::CCTypeForName(const char* name)
{
	for (const NameMapRow& row : g_CCNameMap)
		if (choreo::NamesEqual(row.name, name))
			return (CloseCaptionType)row.value;
	// An unknown name falls back to the role that Init gives a new event.
	return CC_MASTER;
}

const char* CChoreoEvent::NameForCCType(CloseCaptionType type)
{
	if (type < 0 || type >= NUM_CC_TYPES)
		return "cc_master";
	return g_CCNameMap[type].name;
}

// Gives -1 for an unknown name, which must be caught before the result is used as an index into
// the tag lists.
int CChoreoEvent::TypeForAbsoluteTagName(const char* name)
{
	if (choreo::NamesEqual(name, "playback_time"))
		return PLAYBACK;
	if (choreo::NamesEqual(name, "shifted_time"))
		return SHIFTED;
	return -1;
}

const char* CChoreoEvent::NameForAbsoluteTagType(int type)
{
	switch (type)
	{
	case PLAYBACK:
		return "playback_time";
	case SHIFTED:
		return "shifted_time";
	default:
		return "AbsTagType(unknown)";
	}
}

// Leaves the end in place unless the start passes it: an event from 2 to 4 with its start set to 5
// becomes 5 to 5. OffsetTime moves both ends.
void CChoreoEvent::SetStartTime(float seconds)
{
	m_flStartTime = seconds;
	if (HasEndTime() && m_flEndTime < m_flStartTime)
		m_flEndTime = m_flStartTime;
}

void CChoreoEvent::SetEndTime(float seconds)
{
	// Kept for the comparison after clamping, so that the tracks are not sorted again when the end
	// has not really changed.
	const float old = m_flEndTime;
	m_flEndTime = seconds;
	// Has to come before the clamp, which would raise -1 to the start time and turn "no end" into
	// an end.
	if (seconds == -1.0f)
		return;
	if (m_flEndTime < m_flStartTime)
		m_flEndTime = m_flStartTime;
	if (m_flEndTime != old)
		ResortFlexTrackSamples();
}

float CChoreoEvent::GetDuration() const { return HasEndTime() ? m_flEndTime - m_flStartTime : 0.0f; }

// Both ends move by the same amount, so samples and tags keep their place within the event.
void CChoreoEvent::OffsetTime(float delta)
{
	m_flStartTime += delta;
	if (HasEndTime())
		m_flEndTime += delta;
}

// Goes through SetEndTime for its clamp and the new sort of the tracks; an event without an end is
// left alone.
void CChoreoEvent::OffsetEndTime(float delta)
{
	if (HasEndTime())
		SetEndTime(m_flEndTime + delta);
}

float CChoreoEvent::SnapTime(float seconds) const { return m_pScene ? m_pScene->SnapTime(seconds) : seconds; }

// If the scene snaps 1.23 to 1.2, a speak event from 1.23 to 3.23 becomes 1.2 to 3.2 and keeps its
// 2 s. Events of free length have start and end snapped separately.
void CChoreoEvent::SnapTimes()
{
	if (HasEndTime() && !IsFixedLength())
		m_flEndTime = SnapTime(m_flEndTime);
	const float oldstart = m_flStartTime;
	m_flStartTime = SnapTime(m_flStartTime);
	if (IsFixedLength() && HasEndTime())
		m_flEndTime += m_flStartTime - oldstart;
}

// The product of the scene's ramp and the event's own: 0.5 and 0.8 give 0.4. Without a scene the
// first factor is 1.
float CChoreoEvent::GetIntensity(float scenetime) const
{
	const float scenevalue = m_pScene ? m_pScene->GetSceneRampIntensity(scenetime) : 1.0f;
	return scenevalue * GetRampIntensity(scenetime);
}

// Every negative count is stored as -1.
void CChoreoEvent::SetLoopCount(int count) { m_nLoopCount = count < 0 ? -1 : count; }

// A stored 0 means that no duration was set; the event's own length is then given along with
// false.
bool CChoreoEvent::GetGestureSequenceDuration(float& seconds) const
{
	if (m_flGestureSequenceDuration == 0.0f)
	{
		seconds = GetDuration();
		return false;
	}
	seconds = m_flGestureSequenceDuration;
	return true;
}

void CChoreoEvent::SetUsingRelativeTag(bool usetag, const char* tagname, const char* wavname)
{
	m_bUsesTag = usetag;
	choreo::CopyName(m_szTagName, sizeof(m_szTagName), tagname);
	choreo::CopyName(m_szTagWavName, sizeof(m_szTagWavName), wavname);
}

// Lists an event once: adding it again returns the index it already has.
int CChoreoEvent::AddResumeDependent(CChoreoEvent* event)
{
	for (size_t i = 0; i < m_ResumeDependents.size(); ++i)
		if (m_ResumeDependents[i] == event)
			return (int)i;
	m_ResumeDependents.push_back(event);
	return (int)m_ResumeDependents.size() - 1;
}

// Appends to the caller's list without clearing it.
void CChoreoEvent::GetResumeDependents(std::vector<CChoreoEvent*>& list) const
{
	list.insert(list.end(), m_ResumeDependents.begin(), m_ResumeDependents.end());
}

void CChoreoEvent::RemoveResumeDependent(CChoreoEvent* event)
{
	for (size_t i = 0; i < m_ResumeDependents.size();)
	{
		// The index stays put after an erase, because the next entry has moved into its place.
		if (m_ResumeDependents[i] == event)
			m_ResumeDependents.erase(m_ResumeDependents.begin() + i);
		else
			++i;
	}
}

// The text sits in one static buffer that the next call overwrites, on whichever event, so a
// caller who keeps it must copy it.
const char* CChoreoEvent::GetDescription() const
{
	static char description[256];
	if (!m_pActor)
	{
		Q_snprintf(description, (int)sizeof(description), "global %s", m_szName);
		return description;
	}
	Q_snprintf(description, (int)sizeof(description), "%s : %s : %s -- %s \"%s\"", m_pActor->GetName(),
			   m_pChannel ? m_pChannel->GetName() : "", m_szName, NameForType(GetType()), m_szParameters);
	if (m_iType == EXPRESSION)
	{
		// The second parameter is appended in whatever room the first text left.
		const size_t len = strlen(description);
		Q_snprintf(description + len, (int)(sizeof(description) - len), " \"%s\"", m_szParameters2);
	}
	return description;
}

void CChoreoEvent::StartProcessing(IChoreoEventCallback* cb, CChoreoScene* scene, float t)
{
	// Set before the callback, so that it already sees the event as running.
	m_bProcessing = true;
	if (cb)
		cb->StartEvent(t, scene, this);
}

void CChoreoEvent::ContinueProcessing(IChoreoEventCallback* cb, CChoreoScene* scene, float t)
{
	if (cb)
		cb->ProcessEvent(t, scene, this);
}

void CChoreoEvent::StopProcessing(IChoreoEventCallback* cb, CChoreoScene* scene, float t)
{
	if (cb)
		cb->EndEvent(t, scene, this);
	// Cleared after the callback, so the event still counts as running while EndEvent is handled.
	m_bProcessing = false;
}

bool CChoreoEvent::CheckProcessing(IChoreoEventCallback* cb, CChoreoScene* scene, float t)
{
	// Without a callback nothing can hold the event back, and the answer is true.
	return cb ? cb->CheckEvent(t, scene, this) : true;
}

void CChoreoEvent::ResetProcessing()
{
	m_bProcessing = false;
	// A loop event gets its full count again, ready for the next run of the scene.
	if (m_iType == LOOP)
		m_nNumLoopsRemaining = m_nLoopCount;
}

// ---- event ramp -------------------------------------------------------

void CChoreoEvent::AddRamp(float time, float value) { m_Ramp.push_back(CChoreoSample(value, time)); }

// The pointer goes into the vector and holds until the ramp is changed. A sample whose time is
// edited through it may call for ResortRamp.
CChoreoSample* CChoreoEvent::GetRamp(int index)
{
	if (index < 0 || index >= (int)m_Ramp.size())
		return nullptr;
	return &m_Ramp[index];
}

void CChoreoEvent::DeleteRamp(int index)
{
	if (index < 0 || index >= (int)m_Ramp.size())
		return;
	m_Ramp.erase(m_Ramp.begin() + index);
}

// Sorts by time, then drops samples outside the event. A 2 s event keeps times from 0 to 2.01; one
// without an end has duration 0 and keeps 0 to 0.01.
void CChoreoEvent::ResortRamp()
{
	for (size_t i = 0; i < m_Ramp.size(); ++i)
		for (size_t j = i + 1; j < m_Ramp.size(); ++j)
			if (m_Ramp[j].flTime < m_Ramp[i].flTime)
				std::swap(m_Ramp[i], m_Ramp[j]);

	const float limit = GetDuration() + 0.01f;
	// Runs from the back, so that erasing does not shift samples still to be looked at.
	for (int i = (int)m_Ramp.size() - 1; i >= 0; --i)
		if (m_Ramp[i].flTime < 0.0f || m_Ramp[i].flTime > limit)
			m_Ramp.erase(m_Ramp.begin() + i);
}

// Supplies the neighbours that the curve needs beyond the samples. The constructor takes the value
// first and then the time, so the ramp begins at value 0 at time 0 and ends at value 0 at the
// event's duration.
CChoreoSample CChoreoEvent::GetBoundedRamp(int index) const
{
	if (index < 0)
		return CChoreoSample(0.0f, 0.0f);
	if (index >= (int)m_Ramp.size())
		return CChoreoSample(0.0f, GetDuration());
	return m_Ramp[index];
}

// An event without an end gives 0, one with an end but no samples gives 1. Otherwise the curve is
// read at the time since the start: in an event from 10 to 14 with one sample of 0.6 at 2 s, scene
// time 12 gives 0.6.
float CChoreoEvent::GetRampIntensity(float scenetime) const
{
	if (!HasEndTime())
		return 0.0f;
	if (m_Ramp.empty())
		return 1.0f;

	return choreo::EvaluateRamp(scenetime - m_flStartTime, (int)m_Ramp.size(),
								[this](int i) { return GetBoundedRamp(i); });
}

// ---- flex animation tracks ----------------------------------------------

CFlexAnimationTrack* CChoreoEvent::AddFlexAnimationTrack(const char* controllername)
{
	// The event owns the new track; the pointer is handed back for filling in and must not be
	// deleted by the caller.
	CFlexAnimationTrack* track = new CFlexAnimationTrack(this);
	track->SetFlexControllerName(controllername);
	m_FlexAnimationTracks.push_back(track);
	return track;
}

CFlexAnimationTrack* CChoreoEvent::GetFlexAnimationTrack(int index) const
{
	if (index < 0 || index >= (int)m_FlexAnimationTracks.size())
		return nullptr;
	return m_FlexAnimationTracks[index];
}

CFlexAnimationTrack* CChoreoEvent::FindFlexAnimationTrack(const char* controllername) const
{
	for (CFlexAnimationTrack* track : m_FlexAnimationTracks)
		if (choreo::NamesEqual(track->GetFlexControllerName(), controllername))
			return track;
	return nullptr;
}

void CChoreoEvent::RemoveFlexAnimationTrack(int index)
{
	if (index < 0 || index >= (int)m_FlexAnimationTracks.size())
		return;
	// The vector holds raw pointers, so the track is freed before its entry is erased.
	delete m_FlexAnimationTracks[index];
	m_FlexAnimationTracks.erase(m_FlexAnimationTracks.begin() + index);
}

void CChoreoEvent::RemoveAllFlexAnimationTracks()
{
	for (CFlexAnimationTrack* track : m_FlexAnimationTracks)
		delete track;
	m_FlexAnimationTracks.clear();
}

void CChoreoEvent::ResortFlexTrackSamples()
{
	// Called by SetEndTime, since a new end changes the span that the samples belong to.
	for (CFlexAnimationTrack* track : m_FlexAnimationTracks)
		track->Resort(0);
}

// ---- tags ---------------------------------------------------------------

void CChoreoEvent::AddRelativeTag(const char* name, float percentage)
{
	// Relative tags stay in the order they were added, unlike timing and absolute tags.
	m_RelativeTags.push_back(CChoreoRelativeTag(this, name, percentage));
}

CChoreoRelativeTag* CChoreoEvent::FindRelativeTag(const char* name) { return FindTagNamed(m_RelativeTags, name); }

void CChoreoEvent::RemoveRelativeTag(const char* name) { RemoveTagNamed(m_RelativeTags, name); }

void CChoreoEvent::AddTimingTag(const char* name, float percentage, bool locked)
{
	m_TimingTags.push_back(CChoreoTimingTag(this, name, percentage, locked));
	// The list is sorted after every addition, so pointers to timing tags from before this call
	// can no longer be relied on.
	ResortTimingTags();
}

CChoreoTimingTag* CChoreoEvent::FindTimingTag(const char* name) { return FindTagNamed(m_TimingTags, name); }

void CChoreoEvent::RemoveTimingTag(const char* name) { RemoveTagNamed(m_TimingTags, name); }

void CChoreoEvent::ResortTimingTags() { ExchangeSortByPercentage(m_TimingTags); }

// The type indexes the array of lists directly and must be PLAYBACK or SHIFTED. Adding sorts the
// list, so the new tag need not be the last one.
void CChoreoEvent::AddAbsoluteTag(AbsTagType type, const char* name, float percentage)
{
	m_AbsoluteTags[type].push_back(CChoreoAbsoluteTag(this, name, percentage));
	ResortAbsoluteTags(type);
}

void CChoreoEvent::ResortAbsoluteTags(AbsTagType type) { ExchangeSortByPercentage(m_AbsoluteTags[type]); }

CChoreoAbsoluteTag* CChoreoEvent::FindAbsoluteTag(AbsTagType type, const char* name)
{
	return FindTagNamed(m_AbsoluteTags[type], name);
}

void CChoreoEvent::RemoveAbsoluteTag(AbsTagType type, const char* name) { RemoveTagNamed(m_AbsoluteTags[type], name); }

// Treats the list as if it had a tag at 0 before it and one at 1 behind it. GetShiftedFraction
// relies on this when it asks for indices from -2 to count + 1.
float CChoreoEvent::GetAbsoluteTagPercentage(AbsTagType type, int index) const
{
	if (index <= -1)
		return 0.0f;
	if (index >= (int)m_AbsoluteTags[type].size())
		return 1.0f;
	return m_AbsoluteTags[type][index].GetPercentage();
}

// The first flagged tag wins if several are marked, in the order of the list.
CChoreoAbsoluteTag* CChoreoEvent::FindEntryTag(AbsTagType type)
{
	for (CChoreoAbsoluteTag& tag : m_AbsoluteTags[type])
		if (tag.IsEntry())
			return &tag;
	return nullptr;
}

CChoreoAbsoluteTag* CChoreoEvent::FindExitTag(AbsTagType type)
{
	for (CChoreoAbsoluteTag& tag : m_AbsoluteTags[type])
		if (tag.IsExit())
			return &tag;
	return nullptr;
}

// Brings the playback tags into the order of the shifted ones by name. False means that a mismatch
// was found, even if a swap has repaired it: playback b, a against shifted a, b becomes a, b and
// returns false, and the next call returns true. A shifted name missing from the rest of the
// playback list moves nothing.
bool CChoreoEvent::VerifyTagOrder()
{
	bool inorder = true;
	std::vector<CChoreoAbsoluteTag>& playback = m_AbsoluteTags[PLAYBACK];
	const std::vector<CChoreoAbsoluteTag>& shifted = m_AbsoluteTags[SHIFTED];
	for (size_t i = 0; i < shifted.size() && i < playback.size(); ++i)
	{
		if (choreo::NamesEqual(shifted[i].GetName(), playback[i].GetName()))
			continue;
		inorder = false;
		for (size_t j = i + 1; j < playback.size(); ++j)
		{
			if (choreo::NamesEqual(playback[j].GetName(), shifted[i].GetName()))
			{
				std::swap(playback[i], playback[j]);
				break;
			}
		}
	}
	return inorder;
}

// Maps a fraction of playback time to a fraction of the shifted timeline, with the tag pairs as
// points of a curve from (0,0) to (1,1). Tags are paired by index, so both lists must have the
// same order. With one pair, 0.5 in playback and 0.25 shifted, f = 0.5 gives 0.25.
float CChoreoEvent::GetShiftedFraction(float f) const
{
	const int count = (int)m_AbsoluteTags[PLAYBACK].size();
	// Without matching lists there is no curve, and the fraction comes back unchanged.
	if (m_iType != GESTURE || count != (int)m_AbsoluteTags[SHIFTED].size() || count == 0)
		return f;
	if (f <= 0.0f)
		return 0.0f;

	// Finds the segment that holds f; i is the tag to its left, with -1 for the virtual start.
	float lo = 0.0f, hi = 0.0f;
	int i;
	for (i = -1; i < count; ++i)
	{
		lo = GetAbsoluteTagPercentage(PLAYBACK, i);
		hi = GetAbsoluteTagPercentage(PLAYBACK, i + 1);
		if (f >= lo && f <= hi)
			break;
	}

	// The segment runs from b to c, with a and d as outer neighbours that shape the curve.
	const int a = i - 1 > -2 ? i - 1 : -2;
	const int b = i > -1 ? i : -1;
	const int c = i + 1 < count ? i + 1 : count;
	const int d = i + 2 < count + 1 ? i + 2 : count + 1;
	auto inside = [count](int k) { return k >= 0 && k < count; };
	const std::vector<CChoreoAbsoluteTag>& playback = m_AbsoluteTags[PLAYBACK];

	// Between two linear tags the curve becomes a straight line: playback 0.2 and 0.6 with shifted
	// 0.4 and 0.5 turn f = 0.4 into w = 0.5 and the result 0.45.
	if (inside(b) && inside(c) && playback[b].IsLinear() && playback[c].IsLinear())
	{
		const float pb = GetAbsoluteTagPercentage(PLAYBACK, b);
		const float pc = GetAbsoluteTagPercentage(PLAYBACK, c);
		// Two tags at the same playback time would divide by zero; the left one is taken instead.
		const float w = pc != pb ? (f - pb) / (pc - pb) : 0.0f;
		return (1.0f - w) * GetAbsoluteTagPercentage(SHIFTED, b) + w * GetAbsoluteTagPercentage(SHIFTED, c);
	}

	auto point = [this](int k)
	{ return choreo::MakePoint(GetAbsoluteTagPercentage(PLAYBACK, k), GetAbsoluteTagPercentage(SHIFTED, k)); };
	Vector p1 = point(a), p2 = point(b), p3 = point(c), p4 = point(d);
	// With one linear end, the outer point is replaced by the inner one mirrored through that end.
	// The curve then leaves or reaches the tag in the direction of the segment itself.
	if (inside(b) && playback[b].IsLinear())
		p1 = Vector(p2.x - (p3.x - p2.x), p2.y - (p3.y - p2.y), 0.0f);
	if (inside(c) && playback[c].IsLinear())
		p4 = Vector(p3.x + (p3.x - p2.x), p3.y + (p3.y - p2.y), 0.0f);

	const float u = choreo::SegmentFraction(f, lo, hi);
	Vector out;
	CatmullRomSplineEvenX(p1, p2, p3, p4, u, out);
	return out.y;
}

void CChoreoEvent::RescaleGestureTimes(float newstart, float newend)
{
	if (m_iType != GESTURE)
		return;
	if (newstart == m_flStartTime && newend == m_flEndTime)
		return;

	const float olddur = GetDuration();
	const float newdur = newend - newstart;
	for (CChoreoAbsoluteTag& tag : m_AbsoluteTags[PLAYBACK])
	{
		const float t = m_flStartTime + tag.GetPercentage() * olddur;
		float pct;
		// A tag that falls outside the new bounds is clamped to the nearer end.
		if (newdur != 0.0f)
			pct = choreo::Clamp01((t - newstart) / newdur);
		else
			pct = t > newstart ? 1.0f : 0.0f; // an event of no length: a tag is before its start or after it
		tag.SetPercentage(pct);
	}
}

// Walks from the last tag to the first and pulls a tag down when it lies above the bound left by
// its successor. Two tags at 0.5 become 0.49 and 0.5. Expects the tags in ascending order and
// tells whether any was moved.
bool CChoreoEvent::PreventTagOverlap()
{
	float b = 1.0f;
	float gap = 0.01f;
	bool moved = false;
	std::vector<CChoreoAbsoluteTag>& tags = m_AbsoluteTags[PLAYBACK];
	for (int i = (int)tags.size() - 1; i >= 0; --i)
	{
		const int n = i + 1;
		if (b < tags[i].GetPercentage())
		{
			tags[i].SetPercentage(b);
			// Close to 0 the remaining room is shared among the tags still to come: three tags at
			// 0.015 become 0.0025, 0.005 and 0.015 instead of piling up at 0.
			gap = b / n < 0.01f ? b / n : 0.01f;
			moved = true;
		}
		else
		{
			b = tags[i].GetPercentage();
		}
		// The bound does not drop below 0, so no percentage turns negative.
		b = b - gap > 0.0f ? b - gap : 0.0f;
	}
	return moved;
}

// ---- closed captions ----------------------------------------------------

void CChoreoEvent::SetCloseCaptionToken(const char* token)
{
	choreo::CopyName(m_szCCToken, sizeof(m_szCCToken), token);
}

bool CChoreoEvent::GetPlaybackCloseCaptionToken(char* dest, size_t destsize) const
{
	if (!dest || destsize == 0)
		return false;
	// Emptied first, so that a false answer leaves an empty string and not old text.
	dest[0] = '\0';
	if (m_ccType == CC_DISABLED)
		return false;
	// For a slave in a combined file the master's caption stands for the group.
	if (m_ccType == CC_SLAVE && m_bUsingCombinedSoundFile)
		return false;
	// An event without a token of its own uses its parameters, which for a speak event name the
	// sound.
	choreo::CopyName(dest, destsize, m_szCCToken[0] ? m_szCCToken : m_szParameters);
	return true;
}

// Replaces each byte other than an ASCII letter, digit or underscore by an underscore, so the
// length stays the same unless dest is too small: "hello world.1" becomes "hello_world_1".
void SanitizeCaptionToken(const char* token, char* dest, size_t destsize)
{
	if (!dest || destsize == 0)
		return;
	if (!token)
		token = "";
	size_t i = 0;
	for (; token[i] && i < destsize - 1; ++i)
	{
		const char c = token[i];
		const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
		dest[i] = keep ? c : '_';
	}
	dest[i] = '\0';
}

// Builds the name of a group's combined sound from the scene's folder and the caption token. The
// scene file "maps/scenes/town/intro.vcd" with the token "hello" gives
// "sound/combined/town/hello.wav".
bool CChoreoEvent::ComputeCombinedBaseFileName(char* dest, size_t destsize, bool usegender) const
{
	if (!dest || destsize == 0)
		return false;
	// A combined file belongs to a master with slaves, so ReconcileCloseCaption has to have
	// counted them; the scene is needed for its file name.
	if (m_iType != SPEAK || m_ccType != CC_MASTER || m_nNumSlaves <= 0 || !m_pScene)
		return false;

	char token[64];
	// The token becomes part of a file name, hence the replaced characters; beyond 63 characters
	// it is cut.
	SanitizeCaptionToken(m_szCCToken, token, sizeof(token));
	if (!token[0])
		return false;

	char folder[512];
	choreo::CopyName(folder, sizeof(folder), m_pScene->GetFilename());
	char* lastsep = nullptr;
	for (char* p = folder; *p; ++p)
	{
		// Backslashes become slashes on the way, so both kinds of path give the same folder.
		if (*p == '\\')
			*p = '/';
		if (*p == '/')
			lastsep = p;
	}
	// Cuts off the file name; a name without a separator has no folder at all.
	if (lastsep)
		*lastsep = '\0';
	else
		folder[0] = '\0';

	const char* foldertext = folder;
	if (const char* scenes = strstr(folder, "scenes"))
	{
		// Skips the six letters of "scenes" and the slash behind them, so what remains is the path
		// below that folder, or nothing for a scene lying directly in it.
		foldertext = scenes + 6;
		if (*foldertext == '/')
			++foldertext;
	}

	char prefix[512];
	choreo::CopyName(prefix, sizeof(prefix), foldertext);
	const size_t len = strlen(prefix);
	// An empty prefix gets no slash, as the format already ends its folder with one.
	if (len > 0 && len + 1 < 511)
	{
		prefix[len] = '/';
		prefix[len + 1] = '\0';
	}

	// "$gender" is written out literally and not replaced here.
	snprintf(dest, destsize, usegender ? "sound/combined/%s%s_$gender.wav" : "sound/combined/%s%s.wav", prefix, token);
	return true;
}
