/*
 * Keeps a channel's list of events and settles how neighbouring events fit together. One pass over
 * the gestures changes a gesture's end so that it leaves where the next one enters; another
 * gathers speak events by caption token and names one master per group. The list of a combined
 * group relies on the roles set by the caption pass.
 */
#include "server/scenes/choreochannel.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "server/scenes/choreo_internal.h"
#include "server/scenes/choreoactor.h"
#include "server/scenes/choreoevent.h"

namespace
{

// Ordered by start time; events with equal starts keep the order given.
void StableSortByStart(std::vector<CChoreoEvent*>& events)
{
	std::stable_sort(events.begin(), events.end(),
					 [](const CChoreoEvent* a, const CChoreoEvent* b)
					 { return a->GetStartTime() < b->GetStartTime(); });
}

// Turns an event back into one that stands alone; the caption type is left to the caller.
void ResetCaption(CChoreoEvent* event)
{
	event->SetUsingCombinedFile(false);
	event->SetNumSlaves(0);
	event->SetLastSlaveEndTime(0.0f);
}

} // namespace

CChoreoChannel::CChoreoChannel() { Init(); }

CChoreoChannel::CChoreoChannel(const char* name)
{
	Init();
	SetName(name);
}

void CChoreoChannel::Init()
{
	m_pActor = nullptr;
	m_szName[0] = '\0';
	m_bActive = true;
	m_bMarkedForSave = false;
}

// Adds new copies of the source's events; the channel's own actor is kept and handed to them.
CChoreoChannel& CChoreoChannel::operator=(const CChoreoChannel& src)
{
	if (this == &src)
		return *this;
	m_bActive = src.m_bActive;
	memcpy(m_szName, src.m_szName, sizeof(m_szName));
	for (const CChoreoEvent* srcevent : src.m_Events)
	{
		CChoreoEvent* event = new CChoreoEvent(srcevent->GetScene());
		*event = *srcevent;
		m_Events.push_back(event);
		// The links are set after the assignment above because it clears the event's channel and
		// actor.
		event->SetChannel(this);
		event->SetActor(m_pActor);
	}
	return *this;
}

void CChoreoChannel::SetName(const char* name) { choreo::CopyName(m_szName, sizeof(m_szName), name); }

CChoreoEvent* CChoreoChannel::GetEvent(int index) const
{
	if (index < 0 || index >= (int)m_Events.size())
		return nullptr;
	return m_Events[index];
}

int CChoreoChannel::AddEvent(CChoreoEvent* event)
{
	m_Events.push_back(event);
	return (int)m_Events.size() - 1;
}

void CChoreoChannel::RemoveEvent(CChoreoEvent* event)
{
	const int index = FindEventIndex(event);
	if (index >= 0)
		m_Events.erase(m_Events.begin() + index);
}

int CChoreoChannel::FindEventIndex(const CChoreoEvent* event) const
{
	for (size_t i = 0; i < m_Events.size(); ++i)
		if (m_Events[i] == event)
			return (int)i;
	return -1;
}

void CChoreoChannel::MarkForSaveAll(bool mark)
{
	m_bMarkedForSave = mark;
	for (CChoreoEvent* event : m_Events)
		event->SetMarkedForSave(mark);
}

void CChoreoChannel::ReconcileGestureTimes()
{
	std::vector<CChoreoEvent*> gestures;
	for (CChoreoEvent* event : m_Events)
		if (event->GetType() == CChoreoEvent::GESTURE)
			gestures.push_back(event);
	StableSortByStart(gestures);

	for (size_t i = 0; i < gestures.size(); ++i)
	{
		CChoreoEvent* current = gestures[i];
		if (i == 0)
		{
			// The start moves while the end stays, so a gesture from 2 to 4 now lasts 4 s, and
			// that length counts when its decay is worked out in the next round.
			current->SetStartTime(0.0f);
			continue;
		}
		CChoreoEvent* prev = gestures[i - 1];
		CChoreoAbsoluteTag* entry = current->FindEntryTag(CChoreoEvent::PLAYBACK);
		CChoreoAbsoluteTag* exitTag = prev->FindExitTag(CChoreoEvent::PLAYBACK);
		// A pair that lacks either tag keeps its times.
		if (!entry || !exitTag)
			continue;

		const float entrytime = entry->GetAbsoluteTime();
		// The part after the exit tag keeps its length: a gesture from 0 to 4 with its exit at
		// 0.75 has 1 s left, so with the next entry at 5 it ends at 6.
		const float decay = (1.0f - exitTag->GetPercentage()) * prev->GetDuration();
		const float newend = entrytime + decay;
		// Runs while the old times are still in place, since it reads them to hold the tags at
		// their scene times.
		prev->RescaleGestureTimes(prev->GetStartTime(), newend);
		prev->SetEndTime(newend);
		exitTag->SetAbsoluteTime(entrytime);
		current->PreventTagOverlap();
		prev->PreventTagOverlap();
	}
}

void CChoreoChannel::ReconcileCloseCaption()
{
	// Groups keyed by token, compared without case, in first-seen order.
	std::vector<std::pair<std::string, std::vector<CChoreoEvent*>>> groups;

	for (CChoreoEvent* event : m_Events)
	{
		if (event->GetType() != CChoreoEvent::SPEAK)
			continue;
		if (event->GetCloseCaptionType() == CChoreoEvent::CC_DISABLED)
		{
			ResetCaption(event);
			continue;
		}
		const char* token = event->GetCloseCaptionToken();
		if (token[0])
		{
			auto it =
				std::find_if(groups.begin(), groups.end(),
							 [token](const auto& group) { return choreo::NamesEqual(group.first.c_str(), token); });
			if (it == groups.end())
			{
				groups.emplace_back(token, std::vector<CChoreoEvent*>());
				// Adding may move the vector's storage, so the iterator is taken anew.
				it = groups.end() - 1;
			}
			it->second.push_back(event);
		}
		else if (event->GetCloseCaptionType() == CChoreoEvent::CC_SLAVE)
		{
			// A slave without a token has no group to follow; a master without one is left as it
			// is.
			event->SetCloseCaptionType(CChoreoEvent::CC_MASTER);
			ResetCaption(event);
		}
	}

	for (auto& group : groups)
	{
		std::vector<CChoreoEvent*>& events = group.second;
		if (events.size() == 1)
		{
			events[0]->SetCloseCaptionType(CChoreoEvent::CC_MASTER);
			ResetCaption(events[0]);
			continue;
		}
		StableSortByStart(events);
		CChoreoEvent* master = events[0];
		master->SetCloseCaptionType(CChoreoEvent::CC_MASTER);
		master->SetNumSlaves((int)events.size() - 1);
		master->SetLastSlaveEndTime(master->GetEndTime());
		for (size_t i = 1; i < events.size(); ++i)
		{
			CChoreoEvent* slave = events[i];
			// Overwritten in each round, so the end of the slave that starts last remains.
			master->SetLastSlaveEndTime(slave->GetEndTime());
			slave->SetCloseCaptionType(CChoreoEvent::CC_SLAVE);
			// With the master's flag set, a slave gives no caption token of its own at playback.
			slave->SetUsingCombinedFile(master->IsUsingCombinedFile());
			slave->SetLastSlaveEndTime(0.0f);
		}
	}
}

bool CChoreoChannel::GetSortedCombinedEventList(const char* token, std::vector<CChoreoEvent*>& sorted) const
{
	sorted.clear();
	for (CChoreoEvent* event : m_Events)
	{
		if (event->GetType() != CChoreoEvent::SPEAK)
			continue;
		const CChoreoEvent::CloseCaptionType type = event->GetCloseCaptionType();
		if (type == CChoreoEvent::CC_DISABLED)
			continue;
		// Masters without slaves stand alone and are left out, so ReconcileCloseCaption has to
		// have set the roles before.
		if (type != CChoreoEvent::CC_SLAVE && !(type == CChoreoEvent::CC_MASTER && event->GetNumSlaves() > 0))
			continue;
		if (!choreo::NamesEqual(event->GetCloseCaptionToken(), token))
			continue;
		sorted.push_back(event);
	}
	StableSortByStart(sorted);
	return !sorted.empty();
}
