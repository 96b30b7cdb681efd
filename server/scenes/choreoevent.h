/*
 * Holds one timed action of a scene: its type, text fields, start and end, intensity ramp, tags,
 * flex tracks and caption settings. Tags are placed by percentage of the event's length, so they
 * move with the event when its start or end changes. Gestures pair a playback list with a shifted
 * list of absolute tags, and GetShiftedFraction maps progress from the first to the second.
 * StartProcessing, ContinueProcessing and StopProcessing take a callback, while the event itself
 * keeps the flag that tells whether it is running. An end time of exactly -1 means the event is a
 * point with no length.
 */
#ifndef QV_SCENES_CHOREOEVENT_H
#define QV_SCENES_CHOREOEVENT_H

#include <cstddef>
#include <cstdint>
#include <vector>

#include "server/scenes/choreosample.h"
#include "server/scenes/choreotags.h"

// Forward declarations are enough here because the header handles these types only through
// pointers. Code that calls into them has to include their own headers.
class CChoreoScene;
class CChoreoActor;
class CChoreoChannel;
class CFlexAnimationTrack;
class IChoreoEventCallback;

// One timed action of a scene. Owned by its scene; channels only list it.
class CChoreoEvent
{
public:
	// NUM_TYPES must stay last, as it counts the values before it (17 here). A new type also needs
	// a name that TypeForName and NameForType agree on.
	enum EventType
	{
		UNSPECIFIED = 0,
		SECTION,
		EXPRESSION,
		LOOKAT,
		MOVETO,
		SPEAK,
		GESTURE,
		SEQUENCE,
		FACE,
		FIRETRIGGER,
		FLEXANIMATION,
		SUBSCENE,
		LOOP,
		INTERRUPT,
		STOPPOINT,
		PERMITRESPONSES,
		GENERIC,
		NUM_TYPES
	};

	// CC_MASTER is zero and is also what an unknown caption name or an out-of-range value falls
	// back to.
	enum CloseCaptionType
	{
		CC_MASTER = 0,
		CC_SLAVE,
		CC_DISABLED,
		NUM_CC_TYPES
	};

	// These values index m_AbsoluteTags directly, so they must run from zero without gaps and
	// NUM_ABS_TAG_TYPES must stay last.
	enum AbsTagType
	{
		PLAYBACK = 0,
		SHIFTED,
		NUM_ABS_TAG_TYPES
	};

	// The scene may be null. Such an event still keeps times and tags, but SnapTimes leaves its
	// times alone and no combined file name can be built.
	explicit CChoreoEvent(CChoreoScene* scene);
	CChoreoEvent(CChoreoScene* scene, EventType type, const char* name);
	CChoreoEvent(CChoreoScene* scene, EventType type, const char* name, const char* param);
	~CChoreoEvent();

	// The event owns raw track pointers, so a memberwise copy would leave two events owning the
	// same tracks. Copying goes through assignment to an event that already exists.
	CChoreoEvent(const CChoreoEvent&) = delete;
	// Replaces this event's tracks with new ones and makes this event the owner of the copied tags
	// and tracks. The source's actor, channel, sub-scene, save mark and resume dependents are not
	// carried over.
	CChoreoEvent& operator=(const CChoreoEvent& src);

	void Init(CChoreoScene* scene);

	// Type, names and parameters
	void SetType(EventType type);
	// The type is stored as int32_t, hence the cast. SetType also updates the fixed-length flag,
	// so a later SetFixedLength call can override it but an earlier one may be lost.
	EventType GetType() const { return (EventType)m_iType; }
	void SetName(const char* name);
	const char* GetName() const { return m_szName; }
	void SetParameters(const char* text);
	const char* GetParameters() const { return m_szParameters; }
	void SetParameters2(const char* text);
	const char* GetParameters2() const { return m_szParameters2; }

	static EventType TypeForName(const char* name);
	// Out-of-range values give "unspecified" rather than null.
	static const char* NameForType(EventType type);
	static CloseCaptionType CCTypeForName(const char* name);
	static const char* NameForCCType(CloseCaptionType type);
	// -1 for a name that is neither time base.
	static int TypeForAbsoluteTagName(const char* name);
	// Takes an int so that the -1 from TypeForAbsoluteTagName can be passed on; values outside the
	// enum yield a placeholder text.
	static const char* NameForAbsoluteTagType(int type);

	// Times
	void SetStartTime(float seconds);
	float GetStartTime() const { return m_flStartTime; }
	void SetEndTime(float seconds);
	float GetEndTime() const { return m_flEndTime; }
	// The exact float comparison relies on -1 being stored as is. Code that shifts times has to
	// skip it: -1 offset by 1 would become 0 and pass for a real end.
	bool HasEndTime() const { return m_flEndTime != -1.0f; }
	float GetDuration() const;
	void OffsetTime(float delta);
	void OffsetEndTime(float delta);
	float SnapTime(float seconds) const;
	// A fixed-length event snaps its start and moves its end by the same amount, so its length
	// survives. Other events snap both ends separately.
	void SnapTimes();
	float GetIntensity(float scenetime) const;

	// Links and flags
	void SetActor(CChoreoActor* actor) { m_pActor = actor; }
	CChoreoActor* GetActor() const { return m_pActor; }
	void SetChannel(CChoreoChannel* channel) { m_pChannel = channel; }
	CChoreoChannel* GetChannel() const { return m_pChannel; }
	void SetScene(CChoreoScene* scene) { m_pScene = scene; }
	CChoreoScene* GetScene() const { return m_pScene; }
	void SetSubScene(CChoreoScene* scene) { m_pSubScene = scene; }
	CChoreoScene* GetSubScene() const { return m_pSubScene; }
	void SetFixedLength(bool fixed) { m_bFixedLength = fixed; }
	bool IsFixedLength() const { return m_bFixedLength; }
	void SetResumeCondition(bool resume) { m_bResumeCondition = resume; }
	bool IsResumeCondition() const { return m_bResumeCondition; }
	void SetLockBodyFacing(bool lock) { m_bLockBodyFacing = lock; }
	bool IsLockBodyFacing() const { return m_bLockBodyFacing; }
	void SetDistanceToTarget(float distance) { m_flDistanceToTarget = distance; }
	float GetDistanceToTarget() const { return m_flDistanceToTarget; }
	void SetPitch(int pitch) { m_nPitch = pitch; }
	int GetPitch() const { return m_nPitch; }
	void SetYaw(int yaw) { m_nYaw = yaw; }
	int GetYaw() const { return m_nYaw; }
	void SetTrackLookupSet(bool set) { m_bTrackLookupSet = set; }
	bool GetTrackLookupSet() const { return m_bTrackLookupSet; }
	void SetMarkedForSave(bool mark) { m_bMarkedForSave = mark; }
	bool IsMarkedForSave() const { return m_bMarkedForSave; }
	void SetNumLoopsRemaining(int loops) { m_nNumLoopsRemaining = loops; }
	int GetNumLoopsRemaining() const { return m_nNumLoopsRemaining; }
	// Values below -1 are raised to -1.
	void SetLoopCount(int count);
	int GetLoopCount() const { return m_nLoopCount; }

	void SetGestureSequenceDuration(float seconds) { m_flGestureSequenceDuration = seconds; }
	// Writes seconds in both cases. False means that no duration was set and the event's own
	// length was given instead.
	bool GetGestureSequenceDuration(float& seconds) const;

	void SetUsingRelativeTag(bool usetag, const char* tagname = nullptr, const char* wavname = nullptr);
	bool IsUsingRelativeTag() const { return m_bUsesTag; }
	const char* GetRelativeTagName() const { return m_szTagName; }
	const char* GetRelativeWavName() const { return m_szTagWavName; }

	// Returns the event's index in the list. An event already listed is not added again, and its
	// existing index comes back.
	int AddResumeDependent(CChoreoEvent* event);
	// Appends to list without clearing it first.
	void GetResumeDependents(std::vector<CChoreoEvent*>& list) const;
	int GetNumResumeDependents() const { return (int)m_ResumeDependents.size(); }
	void RemoveResumeDependent(CChoreoEvent* event);
	void ClearResumeDependents() { m_ResumeDependents.clear(); }

	// Shared static buffer: copy the text before the next call.
	const char* GetDescription() const;

	// Processing hand-offs
	void StartProcessing(IChoreoEventCallback* cb, CChoreoScene* scene, float t);
	void ContinueProcessing(IChoreoEventCallback* cb, CChoreoScene* scene, float t);
	void StopProcessing(IChoreoEventCallback* cb, CChoreoScene* scene, float t);
	bool CheckProcessing(IChoreoEventCallback* cb, CChoreoScene* scene, float t);
	// Clears the processing flag. A LOOP event also gets its remaining loops set back to the loop
	// count; other types keep theirs.
	void ResetProcessing();
	bool IsProcessing() const { return m_bProcessing; }

	// Event ramp (times in seconds from the event start)
	void AddRamp(float time, float value);
	int GetRampCount() const { return (int)m_Ramp.size(); }
	CChoreoSample* GetRamp(int index);
	void DeleteRamp(int index);
	void ClearRamp() { m_Ramp.clear(); }
	void ResortRamp();
	CChoreoSample GetBoundedRamp(int index) const;
	float GetRampIntensity(float scenetime) const;

	// Flex animation tracks (owned)
	CFlexAnimationTrack* AddFlexAnimationTrack(const char* controllername);
	int GetNumFlexAnimationTracks() const { return (int)m_FlexAnimationTracks.size(); }
	CFlexAnimationTrack* GetFlexAnimationTrack(int index) const;
	CFlexAnimationTrack* FindFlexAnimationTrack(const char* controllername) const;
	void RemoveFlexAnimationTrack(int index);
	void RemoveAllFlexAnimationTracks();
	void ResortFlexTrackSamples();

	// Relative tags (insertion order)
	void AddRelativeTag(const char* name, float percentage);
	int GetNumRelativeTags() const { return (int)m_RelativeTags.size(); }
	// The index is unchecked, and the pointer leads into a vector: adding or removing relative
	// tags can invalidate it.
	CChoreoRelativeTag* GetRelativeTag(int index) { return &m_RelativeTags[index]; }
	CChoreoRelativeTag* FindRelativeTag(const char* name);
	void RemoveRelativeTag(const char* name);
	void ClearAllRelativeTags() { m_RelativeTags.clear(); }

	// Timing tags (sorted by percentage)
	void AddTimingTag(const char* name, float percentage, bool locked);
	int GetNumTimingTags() const { return (int)m_TimingTags.size(); }
	// Adding a tag can reorder this list, so neither the pointer nor the index should be kept
	// across AddTimingTag.
	CChoreoTimingTag* GetTimingTag(int index) { return &m_TimingTags[index]; }
	CChoreoTimingTag* FindTimingTag(const char* name);
	void RemoveTimingTag(const char* name);
	void ClearAllTimingTags() { m_TimingTags.clear(); }

	// Absolute tags, one list per AbsTagType (each sorted by percentage)
	void AddAbsoluteTag(AbsTagType type, const char* name, float percentage);
	int GetNumAbsoluteTags(AbsTagType type) const { return (int)m_AbsoluteTags[type].size(); }
	CChoreoAbsoluteTag* GetAbsoluteTag(AbsTagType type, int index) { return &m_AbsoluteTags[type][index]; }
	CChoreoAbsoluteTag* FindAbsoluteTag(AbsTagType type, const char* name);
	void RemoveAbsoluteTag(AbsTagType type, const char* name);
	void ClearAbsoluteTags(AbsTagType type) { m_AbsoluteTags[type].clear(); }
	// Indexes past either end act as virtual tags at the event's borders: anything below zero
	// gives 0, anything from the count upward gives 1. A walk over neighbouring pairs thus needs
	// no special case at the ends.
	float GetAbsoluteTagPercentage(AbsTagType type, int index) const;
	CChoreoAbsoluteTag* FindEntryTag(AbsTagType type);
	CChoreoAbsoluteTag* FindExitTag(AbsTagType type);
	// Returns true if the playback names already follow the order of the shifted list. Otherwise
	// it renames the playback tags to match and returns false.
	bool VerifyTagOrder();
	// Applies to gestures whose two absolute lists have the same number of tags; otherwise the
	// fraction is returned unchanged.
	float GetShiftedFraction(float playbackfraction) const;
	// Recomputes playback percentages so that the tags keep their scene times within the new
	// range. It leaves the event's own start and end alone, so the caller must set those, and must
	// do so afterwards because the old times are needed here.
	void RescaleGestureTimes(float newstart, float newend);
	// Keeps neighbouring playback tags at least 0.01 apart by moving the earlier one down. Returns
	// true if any tag moved.
	bool PreventTagOverlap();

	// Closed captions
	void SetCloseCaptionType(CloseCaptionType type) { m_ccType = type; }
	CloseCaptionType GetCloseCaptionType() const { return (CloseCaptionType)m_ccType; }
	void SetCloseCaptionToken(const char* token);
	const char* GetCloseCaptionToken() const { return m_szCCToken; }
	void SetUsingCombinedFile(bool combined) { m_bUsingCombinedSoundFile = combined; }
	bool IsUsingCombinedFile() const { return m_bUsingCombinedSoundFile; }
	void SetNumSlaves(int count) { m_nNumSlaves = count; }
	int GetNumSlaves() const { return m_nNumSlaves; }
	void SetLastSlaveEndTime(float t) { m_flLastSlaveEndTime = t; }
	float GetLastSlaveEndTime() const { return m_flLastSlaveEndTime; }
	void SetCombinedUsingGenderToken(bool gender) { m_bCombinedUsesGender = gender; }
	bool IsCombinedUsingGenderToken() const { return m_bCombinedUsesGender; }
	void SetSuppressingCaptionAttenuation(bool suppress) { m_bSuppressCaptionAttenuation = suppress; }
	bool IsSuppressingCaptionAttenuation() const { return m_bSuppressCaptionAttenuation; }
	// On false, dest is left as an empty string. Without a token of its own, the event offers its
	// parameters text instead.
	bool GetPlaybackCloseCaptionToken(char* dest, size_t destsize) const;
	// Needs a scene, a non-empty token, at least one slave and the master role; returns false
	// otherwise.
	bool ComputeCombinedBaseFileName(char* dest, size_t destsize, bool usegender) const;

private:
	void ResortAbsoluteTags(AbsTagType type);
	void ResortTimingTags();

	int32_t m_iType;
	char m_szName[128];
	char m_szParameters[128];
	char m_szParameters2[128];
	float m_flStartTime;
	float m_flEndTime;
	float m_flGestureSequenceDuration;
	int32_t m_nLoopCount;
	int32_t m_nNumLoopsRemaining;
	bool m_bFixedLength;
	std::vector<CChoreoSample> m_Ramp;
	bool m_bResumeCondition;
	bool m_bUsesTag;
	char m_szTagName[128];
	char m_szTagWavName[128];
	CChoreoActor* m_pActor;
	CChoreoChannel* m_pChannel;
	std::vector<CChoreoRelativeTag> m_RelativeTags;
	std::vector<CChoreoTimingTag> m_TimingTags;
	// One vector per AbsTagType, indexed by the enum value.
	std::vector<CChoreoAbsoluteTag> m_AbsoluteTags[NUM_ABS_TAG_TYPES];
	// Owned raw pointers, unlike the tag lists, which hold their records by value.
	std::vector<CFlexAnimationTrack*> m_FlexAnimationTracks;
	bool m_bTrackLookupSet;
	CChoreoScene* m_pSubScene;
	bool m_bProcessing;
	CChoreoScene* m_pScene;
	int32_t m_nPitch;
	int32_t m_nYaw;
	bool m_bLockBodyFacing;
	float m_flDistanceToTarget;
	bool m_bMarkedForSave;
	int32_t m_ccType;
	char m_szCCToken[64];
	bool m_bUsingCombinedSoundFile;
	int32_t m_nNumSlaves;
	float m_flLastSlaveEndTime;
	bool m_bCombinedUsesGender;
	bool m_bSuppressCaptionAttenuation;
	// Plain links to other events in the order they were added; they are not owned.
	std::vector<CChoreoEvent*> m_ResumeDependents;
};

// Copies at most destsize - 1 characters, turning everything but ASCII
// letters, digits and '_' into '_'.
void SanitizeCaptionToken(const char* token, char* dest, size_t destsize);

#endif
