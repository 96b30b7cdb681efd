/*
 * Owns a timed scene of actors, channels and events, and plays it by stepping a clock. The alloc
 * calls, copying and merging fill three owning lists, while actors and channels also link to the
 * same objects, so every removal has to update both sides. ResetSimulation must run before the
 * first Think, because it gathers the section events that can pause playback and caches the time
 * limits. Each Think then decides per event whether to start, continue or stop it, sorts those
 * decisions and passes them to the events along with the callback. When a section pauses playback,
 * CheckEventCompletion polls the resume conditions and ResumeSimulationFromPause starts the speech
 * that was held back.
 */
#include "server/scenes/choreoscene.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "server/scenes/choreo_internal.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreochannel.h"
#include "server/scenes/choreoevent.h"

namespace
{

// Bounds-checked lookup behind the index getters: a negative or too large index gives null instead
// of reading outside the vector.
template <class T> T* ElementOrNull(const std::vector<T*>& list, int index)
{
	if (index < 0 || index >= (int)list.size())
		return nullptr;
	return list[index];
}

// Removes each occurrence of the pointer from the list but does not delete the object; that stays
// with the caller.
template <class T> void EraseAll(std::vector<T*>& list, const T* item)
{
	for (size_t i = 0; i < list.size();)
	{
		// After an erase the next element slides into slot i, so i only advances when nothing was
		// removed. Otherwise the second of two adjacent matches would be skipped.
		if (list[i] == item)
			list.erase(list.begin() + i);
		else
			++i;
	}
}

} // namespace

CChoreoScene::CChoreoScene(IChoreoEventCallback* callback) { Init(callback); }

CChoreoScene::~CChoreoScene() { DeleteAll(); }

// Frees everything the scene owns. Each object must sit in its list exactly once, since a
// duplicate entry would be deleted twice. The last two lists only borrow event pointers, so they
// are cleared without deleting.
void CChoreoScene::DeleteAll()
{
	for (CChoreoActor* actor : m_Actors)
		delete actor;
	for (CChoreoEvent* event : m_Events)
		delete event;
	for (CChoreoChannel* channel : m_Channels)
		delete channel;
	m_Actors.clear();
	m_Events.clear();
	m_Channels.clear();
	m_ActiveResumeConditions.clear();
	m_PauseEvents.clear();
}

// Resets settings and playback state but leaves the three owning lists alone. On a scene that
// already has content, the objects survive this call and need DeleteAll to free them.
void CChoreoScene::Init(IChoreoEventCallback* callback)
{
	m_ActiveResumeConditions.clear();
	m_PauseEvents.clear();
	m_flCurrentTime = 0.0f;
	m_flPlaybackWindowStart = 0.0f;
	m_flPlaybackWindowEnd = 0.0f;
	m_flEarliestTime = 0.0f;
	m_flLatestTime = 0.0f;
	m_nActiveEvents = 0;
	m_flSpeechLatency = 0.0f;
	m_flLastActiveTime = 0.0f;
	m_pfnPrint = nullptr;
	m_pCallback = callback;
	m_pTokenizer = nullptr;
	m_szMapname[0] = '\0';
	m_bSubScene = false;
	m_bUseFrameSnap = false;
	m_nSceneFPS = 60;
	m_SceneRamp.clear();
	m_ScaleSettings.clear();
	m_szFileName[0] = '\0';
	m_bIsBackground = false;
	m_nLastPauseEvent = -1;
}

CChoreoScene& CChoreoScene::operator=(const CChoreoScene& src)
{
	// Without this check, self-assignment would delete the very objects it is about to copy.
	if (this == &src)
		return *this;

	Init(src.m_pCallback);
	DeleteAll();

	m_flCurrentTime = src.m_flCurrentTime;
	m_flPlaybackWindowStart = src.m_flPlaybackWindowStart;
	m_flPlaybackWindowEnd = src.m_flPlaybackWindowEnd;
	m_flSpeechLatency = src.m_flSpeechLatency;
	m_pfnPrint = src.m_pfnPrint;
	m_flLastActiveTime = src.m_flLastActiveTime;
	m_pTokenizer = src.m_pTokenizer;
	m_bSubScene = src.m_bSubScene;
	m_nSceneFPS = src.m_nSceneFPS;
	m_bUseFrameSnap = src.m_bUseFrameSnap;

	// Only events without an actor are copied here. The others arrive with their actor in the next
	// loop, and copying them in both places would duplicate them.
	for (const CChoreoEvent* srcevent : src.m_Events)
	{
		if (srcevent->GetActor())
			continue;
		CChoreoEvent* event = AllocEvent();
		*event = *srcevent;
		// The scene pointer is set after the assignment, so the copy ends up pointing here
		// whatever the assignment carried over.
		event->SetScene(this);
	}

	for (const CChoreoActor* srcactor : src.m_Actors)
	{
		CChoreoActor* actor = AllocActor();
		*actor = *srcactor;
		// The copied actor brings its own channels and events, which did not go through the alloc
		// calls. They are registered here so that the flat lists, which Think and DeleteAll walk,
		// include them.
		for (int c = 0; c < actor->GetNumChannels(); ++c)
		{
			CChoreoChannel* channel = actor->GetChannel(c);
			m_Channels.push_back(channel);
			for (int e = 0; e < channel->GetNumEvents(); ++e)
			{
				CChoreoEvent* event = channel->GetEvent(e);
				event->SetScene(this);
				m_Events.push_back(event);
			}
		}
	}

	SetMapname(src.m_szMapname);
	m_SceneRamp = src.m_SceneRamp;
	// Going through SetScaleSetting updates an existing entry with the same name, so the list
	// keeps one entry per name.
	for (const auto& setting : src.m_ScaleSettings)
		SetScaleSetting(setting.first.c_str(), setting.second);
	memcpy(m_szFileName, src.m_szFileName, sizeof(m_szFileName));
	m_nLastPauseEvent = src.m_nLastPauseEvent;
	return *this;
}

// ---- building and finding -----------------------------------------------

CChoreoEvent* CChoreoScene::AllocEvent()
{
	// The scene owns the event from this point, but it has no channel or actor until the caller
	// links it.
	CChoreoEvent* event = new CChoreoEvent(this);
	m_Events.push_back(event);
	return event;
}

CChoreoChannel* CChoreoScene::AllocChannel()
{
	CChoreoChannel* channel = new CChoreoChannel();
	m_Channels.push_back(channel);
	return channel;
}

CChoreoActor* CChoreoScene::AllocActor()
{
	CChoreoActor* actor = new CChoreoActor();
	m_Actors.push_back(actor);
	return actor;
}

// Drops every pointer the scene's own records hold to an event about to be
// deleted, so nothing in the scene dangles afterwards.
void CChoreoScene::ForgetEvent(CChoreoEvent* event)
{
	EraseAll(m_Events, event);
	// The event's own channel is handled first because it may not be registered in m_Channels; the
	// loop that follows covers the registered ones.
	if (CChoreoChannel* channel = event->GetChannel())
		channel->RemoveEvent(event);
	for (CChoreoChannel* channel : m_Channels)
		channel->RemoveEvent(event);
	// Other events may hold this one in their resume lists, and ResumeSimulationFromPause would
	// later start it through a dangling pointer.
	for (CChoreoEvent* other : m_Events)
		other->RemoveResumeDependent(event);
	EraseAll(m_ActiveResumeConditions, event);

	for (size_t i = 0; i < m_PauseEvents.size(); ++i)
	{
		if (m_PauseEvents[i] != event)
			continue;
		// m_nLastPauseEvent is an index into m_PauseEvents, so it must follow the erase. With last
		// pause 3, erasing slot 1 moves it to 2; erasing slot 3 itself resets it to -1, meaning no
		// pause.
		if (m_nLastPauseEvent == (int)i)
			m_nLastPauseEvent = -1;
		else if (m_nLastPauseEvent > (int)i)
			--m_nLastPauseEvent;
		m_PauseEvents.erase(m_PauseEvents.begin() + i);
		// Stopping at the first match is enough, as ResetSimulation adds each section event once.
		break;
	}
}

// Unlinks the event before deleting it, since the unlinking still reads the event's channel. Null
// is ignored.
void CChoreoScene::DeleteReferencedObjects(CChoreoEvent* event)
{
	if (!event)
		return;
	ForgetEvent(event);
	delete event;
}

void CChoreoScene::DeleteReferencedObjects(CChoreoChannel* channel)
{
	if (!channel)
		return;
	// Each pass detaches the first event before destroying it, so the count shrinks and the loop
	// ends. Walking by index would skip events as the list closes up.
	while (channel->GetNumEvents() > 0)
	{
		CChoreoEvent* event = channel->GetEvent(0);
		channel->RemoveEvent(event);
		DeleteReferencedObjects(event);
	}
	if (CChoreoActor* actor = channel->GetActor())
		actor->RemoveChannel(channel);
	EraseAll(m_Channels, channel);
	delete channel;
}

void CChoreoScene::DeleteReferencedObjects(CChoreoActor* actor)
{
	if (!actor)
		return;
	// Detaching the channel here makes the loop progress even if the channel's own actor pointer
	// is not set to this actor.
	while (actor->GetNumChannels() > 0)
	{
		CChoreoChannel* channel = actor->GetChannel(0);
		actor->RemoveChannel(channel);
		DeleteReferencedObjects(channel);
	}
	EraseAll(m_Actors, actor);
	delete actor;
}

// Takes the actor out of the list without deleting it, so the scene no longer frees it. Its
// channels and events stay in the scene's lists. DeleteReferencedObjects is the call that destroys
// an actor with its contents.
void CChoreoScene::RemoveActor(CChoreoActor* actor)
{
	const int index = FindActorIndex(actor);
	if (index >= 0)
		m_Actors.erase(m_Actors.begin() + index);
}

CChoreoActor* CChoreoScene::FindActor(const char* name) const
{
	for (CChoreoActor* actor : m_Actors)
		if (choreo::NamesEqual(actor->GetName(), name))
			return actor;
	return nullptr;
}

int CChoreoScene::FindActorIndex(const CChoreoActor* actor) const
{
	for (size_t i = 0; i < m_Actors.size(); ++i)
		if (m_Actors[i] == actor)
			return (int)i;
	return -1;
}

// Reorders actors, which also changes which match FindActor and the tag searches meet first. An
// index out of range leaves the list unchanged.
void CChoreoScene::SwapActors(int a, int b)
{
	if (a < 0 || b < 0 || a >= (int)m_Actors.size() || b >= (int)m_Actors.size())
		return;
	std::swap(m_Actors[a], m_Actors[b]);
}

CChoreoEvent* CChoreoScene::GetEvent(int index) const { return ElementOrNull(m_Events, index); }

CChoreoActor* CChoreoScene::GetActor(int index) const { return ElementOrNull(m_Actors, index); }

CChoreoChannel* CChoreoScene::GetChannel(int index) const { return ElementOrNull(m_Channels, index); }

// Searches speech events in actor, channel, then event order and returns the first matching tag.
// Events not attached to an actor's channel are not seen.
CChoreoRelativeTag* CChoreoScene::FindTagByName(const char* wavname, const char* tagname) const
{
	for (CChoreoActor* actor : m_Actors)
	{
		for (int c = 0; c < actor->GetNumChannels(); ++c)
		{
			CChoreoChannel* channel = actor->GetChannel(c);
			for (int e = 0; e < channel->GetNumEvents(); ++e)
			{
				CChoreoEvent* event = channel->GetEvent(e);
				if (event->GetType() != CChoreoEvent::SPEAK)
					continue;
				// This is a substring test, not a full name comparison, so "hello.wav" also
				// matches parameters reading "npc/hello.wav".
				if (!strstr(event->GetParameters(), wavname ? wavname : ""))
					continue;
				if (CChoreoRelativeTag* tag = event->FindRelativeTag(tagname))
					return tag;
			}
		}
	}
	return nullptr;
}

// The reverse of FindTagByName: finds the first event whose timing is tied to the given wav and
// tag. Here both names must match through NamesEqual, not as substrings.
CChoreoEvent* CChoreoScene::FindTargetingEvent(const char* wavname, const char* tagname) const
{
	for (CChoreoActor* actor : m_Actors)
	{
		for (int c = 0; c < actor->GetNumChannels(); ++c)
		{
			CChoreoChannel* channel = actor->GetChannel(c);
			for (int e = 0; e < channel->GetNumEvents(); ++e)
			{
				CChoreoEvent* event = channel->GetEvent(e);
				if (event->IsUsingRelativeTag() && choreo::NamesEqual(event->GetRelativeWavName(), wavname) &&
					choreo::NamesEqual(event->GetRelativeTagName(), tagname))
					return event;
			}
		}
	}
	return nullptr;
}

void CChoreoScene::MarkForSaveAll(bool mark)
{
	// Events without an actor are marked directly, because the actor loop below cannot reach them.
	for (CChoreoEvent* event : m_Events)
		if (!event->GetActor())
			event->SetMarkedForSave(mark);
	for (CChoreoActor* actor : m_Actors)
		actor->MarkForSaveAll(mark);
}

// ---- settings, time and ramp ----------------------------------------------

void CChoreoScene::GetPlaybackWindow(float& start, float& end) const
{
	start = m_flPlaybackWindowStart;
	end = m_flPlaybackWindowEnd;
}

void CChoreoScene::SetMapname(const char* name) { choreo::CopyName(m_szMapname, sizeof(m_szMapname), name); }

// Rounds a non-negative time to the nearest frame. At 60 frames per second, 0.51 becomes 30.6,
// then 31.1 after adding a half, is cut to 31 and returns about 0.517. With snapping off or a rate
// of zero or less, the time passes through unchanged, which also avoids a division by zero.
float CChoreoScene::SnapTime(float t) const
{
	if (!m_bUseFrameSnap || m_nSceneFPS <= 0)
		return t;
	const float fps = (float)m_nSceneFPS;
	return (float)(int)(t * fps + 0.5f) / fps;
}

// Latest end among the events, using the start for those without an end. It ignores speech
// latency, unlike FindLatestTime, and gives 0 for an empty scene.
float CChoreoScene::FindStopTime() const
{
	float stop = 0.0f;
	for (const CChoreoEvent* event : m_Events)
	{
		const float t = event->HasEndTime() ? event->GetEndTime() : event->GetStartTime();
		if (t > stop)
			stop = t;
	}
	return stop;
}

// The result is at most 0, as the search starts there. Speech has to begin early by the latency,
// so a line at 0.05 with a latency of 0.1 moves the scene's start to -0.05.
float CChoreoScene::FindEarliestTime() const
{
	float earliest = 0.0f;
	for (const CChoreoEvent* event : m_Events)
	{
		float t = event->GetStartTime();
		if (event->GetType() == CChoreoEvent::SPEAK)
			t -= m_flSpeechLatency;
		if (t < earliest)
			earliest = t;
	}
	return earliest;
}

float CChoreoScene::FindLatestTime() const
{
	float latest = 0.0f;
	for (const CChoreoEvent* event : m_Events)
	{
		float t = event->HasEndTime() ? event->GetEndTime() : event->GetStartTime();
		if (event->GetType() == CChoreoEvent::SPEAK)
			t += m_flSpeechLatency;
		if (t > latest)
			latest = t;
	}
	return latest;
}

// Lets the ramp evaluation ask for neighbours beyond either end. Those come back as value 0 at
// time 0 before the first sample, and value 0 at the stop time after the last.
CChoreoSample CChoreoScene::GetBoundedSceneRamp(int index) const
{
	if (index < 0)
		return CChoreoSample(0.0f, 0.0f);
	if (index >= (int)m_SceneRamp.size())
		return CChoreoSample(0.0f, FindStopTime());
	return m_SceneRamp[index];
}

float CChoreoScene::GetSceneRampIntensity(float t) const
{
	// A scene with no length or no ramp samples plays at full intensity.
	if (FindStopTime() == 0.0f || m_SceneRamp.empty())
		return 1.0f;

	return choreo::EvaluateRamp(t, (int)m_SceneRamp.size(), [this](int i) { return GetBoundedSceneRamp(i); });
}

// Appends without sorting, so ResortSceneRamp has to run after samples are added out of time
// order.
void CChoreoScene::AddSceneRamp(float value, float time, bool selected)
{
	m_SceneRamp.push_back(CChoreoSample(value, time));
}

void CChoreoScene::ResortSceneRamp()
{
	for (size_t i = 0; i < m_SceneRamp.size(); ++i)
		for (size_t j = i + 1; j < m_SceneRamp.size(); ++j)
			if (m_SceneRamp[j].flTime < m_SceneRamp[i].flTime)
				std::swap(m_SceneRamp[i], m_SceneRamp[j]);

	// Samples before 0 or more than 0.01 seconds past the stop time are dropped. The limit comes
	// from the events, so they must be in place before this runs.
	const float limit = FindStopTime() + 0.01f;
	// Going backwards keeps the indices still to be visited valid after an erase.
	for (int i = (int)m_SceneRamp.size() - 1; i >= 0; --i)
		if (m_SceneRamp[i].flTime < 0.0f || m_SceneRamp[i].flTime > limit)
			m_SceneRamp.erase(m_SceneRamp.begin() + i);
}

// Looking up an unknown name stores it with the default of 100, so a read can grow the list. That
// is why the method is not const.
int CChoreoScene::GetScaleSetting(const char* name)
{
	for (const auto& setting : m_ScaleSettings)
		if (choreo::NamesEqual(setting.first.c_str(), name))
			return setting.second;
	m_ScaleSettings.emplace_back(name ? name : "", 100);
	return 100;
}

void CChoreoScene::SetScaleSetting(const char* name, int value)
{
	for (auto& setting : m_ScaleSettings)
	{
		if (choreo::NamesEqual(setting.first.c_str(), name))
		{
			setting.second = value;
			return;
		}
	}
	m_ScaleSettings.emplace_back(name ? name : "", value);
}

// ---- simulation -----------------------------------------------------------

void CChoreoScene::ResetSimulation(bool forward, float starttime, float endtime)
{
	m_ActiveResumeConditions.clear();
	m_PauseEvents.clear();
	// Rebuilds the pause list from scratch in event order. EventThink and m_nLastPauseEvent depend
	// on this list, so a section event added later is not treated as a pause until the next reset.
	for (CChoreoEvent* event : m_Events)
	{
		event->ResetProcessing();
		if (event->GetType() == CChoreoEvent::SECTION)
			m_PauseEvents.push_back(event);
	}
	// These limits are cached for SimulationFinished. Changing event times or the speech latency
	// afterwards does not move them.
	m_flEarliestTime = FindEarliestTime();
	m_flLatestTime = FindLatestTime();
	m_flCurrentTime = forward ? m_flEarliestTime : m_flLatestTime;
	m_flLastActiveTime = 0.0f;
	// Counts every event as active until the first Think works out the real number.
	m_nActiveEvents = (int)m_Events.size();
	m_flPlaybackWindowStart = starttime;
	m_flPlaybackWindowEnd = endtime;
}

void CChoreoScene::ClearPauseEventDependencies()
{
	for (CChoreoEvent* pause : m_PauseEvents)
		pause->ClearResumeDependents();
}

// Decides what one step means for one event without calling it. Disposition 0 is nothing, 1 start,
// 2 start as a resume condition, 3 continue and 4 stop; count is 1 when the event counts as
// active. The only side effect is registering held speech with a pause.
void CChoreoScene::EventThink(CChoreoEvent* event, float from, float to, bool forward, int& count, int& disposition)
{
	count = 0;
	disposition = 0;
	// Playback can run backwards, so the step is ordered into a low and a high time before any
	// comparison.
	const float lo = from < to ? from : to;
	const float hi = from < to ? to : from;
	float start = event->GetStartTime();
	const float end = event->HasEndTime() ? event->GetEndTime() : start;

	if (event->GetType() == CChoreoEvent::SPEAK && forward)
	{
		const float realstart = start;
		// Speech starts early by the latency. With a latency of 0.1 and speech at 2.0, a section
		// at 1.95 falls in the window 1.9 to 2.0. A step from 1.85 ties the speech to that pause;
		// a step from 1.96 has passed it and starts the speech normally.
		start -= m_flSpeechLatency;
		for (CChoreoEvent* pause : m_PauseEvents)
		{
			const float pausetime = pause->GetStartTime();
			if (pausetime < start || pausetime > realstart)
				continue;
			// The first section in the latency window decides; the speech resumes with
			// that pause only while the pause still lies ahead.
			if (pausetime >= lo)
			{
				pause->AddResumeDependent(event);
				disposition = event->IsProcessing() ? 4 : 0;
				return;
			}
			break;
		}
	}

	// Inside a scene flagged as a sub-scene, subscene events are not started, and one already
	// running is stopped.
	if (event->GetType() == CChoreoEvent::SUBSCENE && m_bSubScene)
	{
		disposition = event->IsProcessing() ? 4 : 0;
		return;
	}

	// Only the low end of the step is tested. Going forward, an event from 1.0 to 2.0 is left
	// alone by a step from 0.95 to 1.05 and starts on the next step, whose low end is 1.05.
	const bool inside = lo >= start && lo <= end;
	if (event->IsProcessing())
	{
		if (inside)
		{
			count = 1;
			disposition = 3;
		}
		else
		{
			disposition = 4;
		}
		return;
	}

	if (inside)
	{
		count = 1;
		disposition = event->IsResumeCondition() ? 2 : 1;
		return;
	}
	// An event without an end has no span for the low end to land in, so it fires when the step
	// passes over its start. The next step then finds it processing and out of range, and stops
	// it.
	if (!event->HasEndTime() && start >= lo && start <= hi)
	{
		count = 1;
		disposition = 1;
	}
}

// Orders events handled in the same step: earlier start first, then longer event first, so 1.0 to
// 5.0 comes before 1.0 to 3.0. After that come channel order within one actor and the name by
// unsigned bytes. Full ties return false, which leaves the existing order to the stable sort.
bool CChoreoScene::EventLess(const CChoreoEvent* a, const CChoreoEvent* b) const
{
	if (a->GetStartTime() != b->GetStartTime())
		return a->GetStartTime() < b->GetStartTime();
	if (a->HasEndTime() && b->HasEndTime() && a->GetEndTime() != b->GetEndTime())
		return a->GetEndTime() > b->GetEndTime();
	const CChoreoActor* actor = a->GetActor();
	if (actor && actor == b->GetActor() && a->GetChannel() != b->GetChannel())
	{
		const int ca = actor->FindChannelIndex(a->GetChannel());
		const int cb = actor->FindChannelIndex(b->GetChannel());
		if (ca != cb)
			return ca < cb;
	}
	const unsigned char* na = (const unsigned char*)a->GetName();
	const unsigned char* nb = (const unsigned char*)b->GetName();
	while (*na && *na == *nb)
	{
		++na;
		++nb;
	}
	return *na < *nb;
}

void CChoreoScene::Think(float t)
{
	const float from = m_flCurrentTime;
	const bool forward = (t - from) >= 0.0f;

	m_nActiveEvents = 0;
	// EventThink registers held speech again on each step, so links from the previous step must go
	// first or a resume could start speech that no longer waits for the pause.
	ClearPauseEventDependencies();

	struct Handoff
	{
		int disposition;
		CChoreoEvent* event;
	};
	// Decisions are collected for all events before any of them is acted on, so the callbacks run
	// in sorted order instead of list order.
	std::vector<Handoff> handoffs;
	for (CChoreoEvent* event : m_Events)
	{
		int count = 0, disposition = 0;
		EventThink(event, from, t, forward, count, disposition);
		m_nActiveEvents += count;
		if (disposition != 0)
			handoffs.push_back(Handoff{disposition, event});
	}

	// Insertion sort: stable, and safe with an ordering that mixes criteria.
	for (size_t i = 1; i < handoffs.size(); ++i)
	{
		const Handoff item = handoffs[i];
		size_t j = i;
		while (j > 0 && EventLess(item.event, handoffs[j - 1].event))
		{
			handoffs[j] = handoffs[j - 1];
			--j;
		}
		handoffs[j] = item;
	}

	for (const Handoff& h : handoffs)
	{
		CChoreoEvent* event = h.event;
		switch (h.disposition)
		{
		case 1:
		case 2:
			// Events receive the time at the beginning of the step, and m_flCurrentTime still
			// holds that value while they run. It moves to t only after the last one.
			event->StartProcessing(m_pCallback, this, from);
			if (h.disposition == 2)
				m_ActiveResumeConditions.push_back(event);
			if (event->GetType() == CChoreoEvent::SECTION)
			{
				// Remembers which section was started last, so ResumeSimulationFromPause knows
				// whose dependents to start.
				m_nLastPauseEvent = -1;
				for (size_t i = 0; i < m_PauseEvents.size(); ++i)
					if (m_PauseEvents[i] == event)
						m_nLastPauseEvent = (int)i;
			}
			break;
		case 3:
			event->ContinueProcessing(m_pCallback, this, from);
			break;
		case 4:
			event->StopProcessing(m_pCallback, this, from);
			break;
		}
	}

	m_flCurrentTime = t;
	if (m_nActiveEvents != 0)
		m_flLastActiveTime = t;
}

// Finished means past the latest time with nothing active, or before the earliest time when
// running backwards. Both comparisons are strict, so a scene just reset in either direction is not
// yet finished.
bool CChoreoScene::SimulationFinished() const
{
	if (m_flCurrentTime > m_flLatestTime && m_nActiveEvents == 0)
		return true;
	return m_flCurrentTime < m_flEarliestTime;
}

// True once every active resume condition reports completion, and also when there are none. It
// stops at the first that is still busy, so later ones are not checked in that call.
bool CChoreoScene::CheckEventCompletion()
{
	for (CChoreoEvent* event : m_ActiveResumeConditions)
		if (!event->CheckProcessing(m_pCallback, this, m_flCurrentTime))
			return false;
	return true;
}

void CChoreoScene::ResumeSimulationFromPause()
{
	if (m_nLastPauseEvent >= 0 && m_nLastPauseEvent < (int)m_PauseEvents.size())
	{
		// The dependents are copied into a local list first, so the loop does not depend on the
		// pause event's own list while events start.
		std::vector<CChoreoEvent*> dependents;
		m_PauseEvents[m_nLastPauseEvent]->GetResumeDependents(dependents);
		for (CChoreoEvent* event : dependents)
			event->StartProcessing(m_pCallback, this, m_flCurrentTime);
	}
	// Clearing the index and the conditions ends the pause; a second call without a new section
	// starts nothing.
	m_nLastPauseEvent = -1;
	m_ActiveResumeConditions.clear();
}

bool CChoreoScene::HasUnplayedSpeech() const
{
	for (const CChoreoEvent* event : m_Events)
		if (event->GetType() == CChoreoEvent::SPEAK && event->GetStartTime() > m_flCurrentTime)
			return true;
	return false;
}

bool CChoreoScene::HasFlexAnimationPlaying() const
{
	for (const CChoreoEvent* event : m_Events)
	{
		if (event->GetType() != CChoreoEvent::FLEXANIMATION)
			continue;
		if (event->GetStartTime() <= m_flCurrentTime && m_flCurrentTime <= event->GetEndTime())
			return true;
	}
	return false;
}

// ---- reconciliation and merging ---------------------------------------------

void CChoreoScene::ReconcileTags()
{
	for (CChoreoActor* actor : m_Actors)
	{
		for (int c = 0; c < actor->GetNumChannels(); ++c)
		{
			CChoreoChannel* channel = actor->GetChannel(c);
			for (int e = 0; e < channel->GetNumEvents(); ++e)
			{
				CChoreoEvent* event = channel->GetEvent(e);
				if (!event->IsUsingRelativeTag())
					continue;
				CChoreoRelativeTag* tag = FindTagByName(event->GetRelativeWavName(), event->GetRelativeTagName());
				if (tag)
				{
					// The offset is relative: a tag at 3.2 and an event starting at 3.0 shift the
					// event by 0.2.
					event->OffsetTime(tag->GetStartTime() - event->GetStartTime());
				}
				else
				{
					ChoreoPrintf(0, "Event %s was missing tag %s for wav %s\n", event->GetName(),
								 event->GetRelativeTagName(), event->GetRelativeWavName());
					// With no matching tag the event drops its binding and keeps its present time.
					// The message is printed first because this call replaces the names it shows.
					event->SetUsingRelativeTag(false, "", "");
				}
			}
		}
	}
}

void CChoreoScene::ReconcileGestureTimes()
{
	for (CChoreoActor* actor : m_Actors)
		for (int c = 0; c < actor->GetNumChannels(); ++c)
			actor->GetChannel(c)->ReconcileGestureTimes();
}

void CChoreoScene::ReconcileCloseCaption()
{
	for (CChoreoActor* actor : m_Actors)
		for (int c = 0; c < actor->GetNumChannels(); ++c)
			actor->GetChannel(c)->ReconcileCloseCaption();
}

// Copies the other scene's content into this one and leaves the source as it was. Actors are
// matched by name, and channels by name within their actor; a match keeps its own settings. Events
// are not matched, so merging the same scene twice adds its events twice. Returns true if anything
// was added.
bool CChoreoScene::Merge(CChoreoScene* other)
{
	if (!other || other == this)
		return false;

	int newactors = 0, newchannels = 0, newevents = 0;

	for (int i = 0; i < other->GetNumEvents(); ++i)
	{
		CChoreoEvent* srcevent = other->GetEvent(i);
		// Events with an actor are copied in the channel loop below, where they can be linked to
		// the matching channel.
		if (srcevent->GetActor())
			continue;
		CChoreoEvent* event = AllocEvent();
		*event = *srcevent;
		event->SetScene(this);
		++newevents;
	}

	for (int a = 0; a < other->GetNumActors(); ++a)
	{
		CChoreoActor* srcactor = other->GetActor(a);
		CChoreoActor* actor = FindActor(srcactor->GetName());
		if (!actor)
		{
			actor = AllocActor();
			actor->SetName(srcactor->GetName());
			actor->SetMienwrightModelName(srcactor->GetMienwrightModelName());
			actor->SetActive(srcactor->GetActive());
			++newactors;
		}

		for (int c = 0; c < srcactor->GetNumChannels(); ++c)
		{
			CChoreoChannel* srcchannel = srcactor->GetChannel(c);
			CChoreoChannel* channel = actor->FindChannel(srcchannel->GetName());
			if (!channel)
			{
				channel = AllocChannel();
				channel->SetName(srcchannel->GetName());
				channel->SetActive(srcchannel->GetActive());
				actor->AddChannel(channel);
				channel->SetActor(actor);
				++newchannels;
			}

			for (int e = 0; e < srcchannel->GetNumEvents(); ++e)
			{
				CChoreoEvent* event = AllocEvent();
				*event = *srcchannel->GetEvent(e);
				event->SetScene(this);
				channel->AddEvent(event);
				// The links are set after the assignment, so the copy refers to this scene's
				// channel and actor, not the source's.
				event->SetChannel(channel);
				event->SetActor(actor);
				++newevents;
			}
		}
	}

	Msg("Merged in (%i) actors, (%i) channels, and (%i) events\n", newactors, newchannels, newevents);
	return newactors != 0 || newchannels != 0 || newevents != 0;
}

// ---- messages -----------------------------------------------------------------

void CChoreoScene::ChoreoPrintf(int level, const char* fmt, ...) const
{
	char text[2048];
	va_list args;
	va_start(args, fmt);
	// Text longer than 2047 characters is cut to fit the buffer and stays terminated.
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);

	for (int i = 0; i < level; ++i)
	{
		if (m_pfnPrint)
			m_pfnPrint("%s", "  ");
		else
			fputs("  ", stdout);
		Msg("  ");
	}
	// Writes to the print hook, or to stdout without one, and in both cases also to Msg. Passing
	// the text through "%s" keeps percent signs in event or file names from being read as format
	// codes.
	if (m_pfnPrint)
		m_pfnPrint("%s", text);
	else
		fputs(text, stdout);
	Msg("%s", text);
}

void CChoreoScene::SceneMsg(const char* fmt, ...) const
{
	char text[2048];
	va_list args;
	va_start(args, fmt);
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);

	// Unlike ChoreoPrintf, this writes to one place only: the hook if set, otherwise Msg.
	if (m_pfnPrint)
		m_pfnPrint("%s", text);
	else
		Msg("%s", text);
}
