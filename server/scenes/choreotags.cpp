/*
 * Converts between the fraction a tag stores and times in seconds, using the owner event's start
 * and duration at the moment of the call. Since no time is stored, moving or stretching the event
 * shifts its tags without an update here. A tag with no owner reads as time 0 and ignores attempts
 * to set a time.
 */
#include "server/scenes/choreotags.h"

#include "server/scenes/choreo_internal.h"
#include "server/scenes/choreoevent.h"

CChoreoRelativeTag::CChoreoRelativeTag(CChoreoEvent* owner, const char* name, float percentage)
	: m_flPercentage(percentage), m_pOwner(owner)
{
	SetName(name);
}

void CChoreoRelativeTag::SetName(const char* name) { choreo::CopyName(m_szName, sizeof(m_szName), name); }

float CChoreoRelativeTag::GetStartTime() const
{
	if (!m_pOwner)
		return 0.0f;
	// For an event starting at 2 s and lasting 4 s, a fraction of 0.25 gives 3 s.
	return m_pOwner->GetStartTime() + m_flPercentage * m_pOwner->GetDuration();
}

CChoreoTimingTag::CChoreoTimingTag(CChoreoEvent* owner, const char* name, float percentage, bool locked)
	: m_flPercentage(percentage), m_pOwner(owner), m_bLocked(locked)
{
	SetName(name);
}

void CChoreoTimingTag::SetName(const char* name) { choreo::CopyName(m_szName, sizeof(m_szName), name); }

CChoreoAbsoluteTag::CChoreoAbsoluteTag(CChoreoEvent* owner, const char* name, float percentage)
	: m_flPercentage(percentage), m_bLinear(false), m_bEntry(false), m_bExit(false), m_pOwner(owner)
{
	SetName(name);
}

void CChoreoAbsoluteTag::SetName(const char* name) { choreo::CopyName(m_szName, sizeof(m_szName), name); }

float CChoreoAbsoluteTag::GetAbsoluteTime() const
{
	if (!m_pOwner)
		return 0.0f;
	return m_pOwner->GetStartTime() + m_flPercentage * m_pOwner->GetDuration();
}

// A zero-length owner has no fraction for a time; the tag stays where it is.
void CChoreoAbsoluteTag::SetAbsoluteTime(float time)
{
	if (!m_pOwner || m_pOwner->GetDuration() == 0.0f)
		return;
	// The result is not clamped: on an event from 2 s to 6 s, time 8 stores 1.5.
	m_flPercentage = (time - m_pOwner->GetStartTime()) / m_pOwner->GetDuration();
}

float CChoreoAbsoluteTag::GetEventTime() const
{
	if (!m_pOwner)
		return 0.0f;
	// Seconds from the event's start, not scene time: 0.25 of 4 s is 1 s wherever the event lies.
	return m_flPercentage * m_pOwner->GetDuration();
}

void CChoreoAbsoluteTag::SetEventTime(float time)
{
	if (!m_pOwner || m_pOwner->GetDuration() == 0.0f)
		return;
	m_flPercentage = time / m_pOwner->GetDuration();
}
