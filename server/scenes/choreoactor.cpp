/*
 * Keeps an actor's names, flags and ordered list of channel pointers. Lookups go by pointer or by
 * name without regard to case, and a miss gives -1 or null. Removing a channel takes it off the
 * list but does not delete it; assignment is the one place that allocates, and its copies are left
 * for the caller to free.
 */
#include "server/scenes/choreoactor.h"

#include <cstring>

#include "server/scenes/choreo_internal.h"
#include "server/scenes/choreochannel.h"
#include "server/scenes/choreoevent.h"

CChoreoActor::CChoreoActor() { Init(); }

CChoreoActor::CChoreoActor(const char* name)
{
	Init();
	SetName(name);
}

void CChoreoActor::Init()
{
	m_szName[0] = '\0';
	m_szMienwrightModelName[0] = '\0';
	m_bActive = true;
	m_bMarkedForSave = false;
}

// The copy is deep: channels and, through them, events are new objects, while the save mark is not
// taken over.
CChoreoActor& CChoreoActor::operator=(const CChoreoActor& src)
{
	if (this == &src)
		return *this;
	m_bActive = src.m_bActive;
	memcpy(m_szName, src.m_szName, sizeof(m_szName));
	memcpy(m_szMienwrightModelName, src.m_szMienwrightModelName, sizeof(m_szMienwrightModelName));
	for (const CChoreoChannel* srcchannel : src.m_Channels)
	{
		CChoreoChannel* channel = new CChoreoChannel();
		// Must come before the assignment below, which hands the channel's actor on to the copied
		// events.
		channel->SetActor(this);
		*channel = *srcchannel;
		m_Channels.push_back(channel);
	}
	return *this;
}

void CChoreoActor::SetName(const char* name) { choreo::CopyName(m_szName, sizeof(m_szName), name); }

void CChoreoActor::SetMienwrightModelName(const char* name)
{
	choreo::CopyName(m_szMienwrightModelName, sizeof(m_szMienwrightModelName), name);
}

CChoreoChannel* CChoreoActor::GetChannel(int index) const
{
	if (index < 0 || index >= (int)m_Channels.size())
		return nullptr;
	return m_Channels[index];
}

int CChoreoActor::AddChannel(CChoreoChannel* channel)
{
	m_Channels.push_back(channel);
	return (int)m_Channels.size() - 1;
}

void CChoreoActor::RemoveChannel(CChoreoChannel* channel)
{
	const int index = FindChannelIndex(channel);
	if (index >= 0)
		m_Channels.erase(m_Channels.begin() + index);
}

void CChoreoActor::SwapChannels(int a, int b)
{
	// One bad index leaves the order untouched.
	if (a < 0 || b < 0 || a >= (int)m_Channels.size() || b >= (int)m_Channels.size())
		return;
	std::swap(m_Channels[a], m_Channels[b]);
}

int CChoreoActor::FindChannelIndex(const CChoreoChannel* channel) const
{
	for (size_t i = 0; i < m_Channels.size(); ++i)
		if (m_Channels[i] == channel)
			return (int)i;
	return -1;
}

CChoreoChannel* CChoreoActor::FindChannel(const char* name) const
{
	for (CChoreoChannel* channel : m_Channels)
		if (choreo::NamesEqual(channel->GetName(), name))
			return channel;
	return nullptr;
}

void CChoreoActor::MarkForSaveAll(bool mark)
{
	m_bMarkedForSave = mark;
	// Channels pass the mark on to their events.
	for (CChoreoChannel* channel : m_Channels)
		channel->MarkForSaveAll(mark);
}
