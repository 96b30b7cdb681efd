/*
 * Keeps one entry per scheduled object and runs the due ones in two steps: RunDueThinks first
 * builds a run list, with due move parents ahead of their children, then calls ClientThink on it.
 * The entry's index is stored on the object as its think handle, and the two must be set and
 * cleared together. While thinks run, schedule and unschedule calls go to a change list that is
 * replayed afterwards, so the entries neither move nor vanish under the loop.
 */
#include "client/view/clientthinklist.h"

#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"

bool CClientThinkList::Init()
{
	m_nIterEnum = 0;
	m_bInThinkLoop = false;
	return true;
}

void CClientThinkList::ScheduleClientThink(CHandleBase entity, float time)
{
	IClientThinkable* thinkable = g_EntityList.ThinkableFromHandle(entity);
	if (time == CLIENT_THINK_REMOVE)
	{
		if (thinkable && thinkable->GetThinkHandle() != INVALID_THINK_HANDLE)
			UnscheduleThinkable(thinkable->GetThinkHandle());
		return;
	}
	if (!thinkable)
		return;
	if (m_bInThinkLoop)
	{
		// Both the entity and its present handle are kept. An object with no entry yet is replayed
		// by entity, so two such calls in one pass create one entry, and the later time wins.
		m_aChangeList.AddToTail(DeferredChange{entity, thinkable->GetThinkHandle(), time});
		return;
	}
	ClientThinkRef think = thinkable->GetThinkHandle();
	if (think == INVALID_THINK_HANDLE)
	{
		// The pass number starts at -1, which no pass uses, so a new entry does not look already
		// queued.
		think = m_ThinkEntries.AddToTail(ThinkEntry{entity, 0.0f, 0.0f, -1});
		thinkable->SetThinkHandle(think);
	}
	m_ThinkEntries[think].m_flNextClientThink = time;
}

void CClientThinkList::ScheduleClientThink(ClientThinkRef think, float time)
{
	if (think == INVALID_THINK_HANDLE)
		return;
	if (m_bInThinkLoop)
	{
		m_aChangeList.AddToTail(DeferredChange{CHandleBase(), think, time});
		return;
	}
	if (time == CLIENT_THINK_REMOVE)
		RemoveEntry(think);
	else if (m_ThinkEntries.IsValidIndex(think))
		m_ThinkEntries[think].m_flNextClientThink = time;
}

CClientThinkList::~CClientThinkList()
{
	for (ClientThinkRef i = m_ThinkEntries.Head(); i != m_ThinkEntries.InvalidIndex(); i = m_ThinkEntries.Next(i))
	{
		if (IClientThinkable* thinkable = g_EntityList.ThinkableFromHandle(m_ThinkEntries[i].m_hEnt))
			thinkable->SetThinkHandle(INVALID_THINK_HANDLE);
	}
}

void CClientThinkList::UnscheduleThinkable(CHandleBase entity)
{
	IClientThinkable* thinkable = g_EntityList.ThinkableFromHandle(entity);
	if (thinkable && thinkable->GetThinkHandle() != INVALID_THINK_HANDLE)
		UnscheduleThinkable(thinkable->GetThinkHandle());
}

void CClientThinkList::UnscheduleThinkable(ClientThinkRef think)
{
	if (think == INVALID_THINK_HANDLE)
		return;
	if (m_bInThinkLoop)
	{
		m_aChangeList.AddToTail(DeferredChange{CHandleBase(), think, CLIENT_THINK_REMOVE});
		return;
	}
	RemoveEntry(think);
}

void CClientThinkList::RemoveEntry(ClientThinkRef think)
{
	if (!m_ThinkEntries.IsValidIndex(think))
		return;
	// The object forgets its handle before the slot is freed; otherwise it could later reschedule
	// or remove whatever entry reuses that index. An object that is already gone is simply
	// skipped.
	if (IClientThinkable* thinkable = g_EntityList.ThinkableFromHandle(m_ThinkEntries[think].m_hEnt))
		thinkable->SetThinkHandle(INVALID_THINK_HANDLE);
	m_ThinkEntries.Remove(think);
}

bool CClientThinkList::IsDue(const ThinkEntry& entry, float now) const
{
	return entry.m_flNextClientThink == CLIENT_THINK_ALWAYS || entry.m_flNextClientThink <= now;
}

// Climbs to the topmost ancestor first and appends on the way back, so a grandparent precedes a
// parent. An ancestor that is not due is not queued, but those above it still are if they are due.
void CClientThinkList::QueueAncestors(const ThinkEntry& entry, float now, CUtlVector<ClientThinkRef>& run)
{
	C_BaseEntity* entity = g_EntityList.GetBaseEntityFromHandle(entry.m_hEnt);
	C_BaseEntity* parent = entity ? entity->GetMoveParent() : nullptr;
	if (!parent)
		return;
	const ClientThinkRef think = parent->GetThinkHandle();
	if (think == INVALID_THINK_HANDLE || !m_ThinkEntries.IsValidIndex(think))
		return;
	ThinkEntry& parentEntry = m_ThinkEntries[think];
	if (parentEntry.m_iIterEnum == m_nIterEnum)
		return;
	QueueAncestors(parentEntry, now, run);
	if (IsDue(parentEntry, now))
	{
		parentEntry.m_iIterEnum = m_nIterEnum;
		run.AddToTail(think);
	}
}

void CClientThinkList::RunDueThinks()
{
	if (m_ThinkEntries.Count() == 0)
		return;
	const float now = g_engineGlobals ? g_engineGlobals->curtime : 0.0f;
	++m_nIterEnum;

	m_RunList.RemoveAll();
	for (ClientThinkRef i = m_ThinkEntries.Head(); i != m_ThinkEntries.InvalidIndex(); i = m_ThinkEntries.Next(i))
	{
		ThinkEntry& entry = m_ThinkEntries[i];
		// An entry may already have been queued as the ancestor of an earlier one; the pass number
		// keeps it from running twice.
		if (entry.m_iIterEnum == m_nIterEnum || !IsDue(entry, now))
			continue;
		QueueAncestors(entry, now, m_RunList);
		entry.m_iIterEnum = m_nIterEnum;
		m_RunList.AddToTail(i);
	}

	m_bInThinkLoop = true;
	for (int r = 0; r < m_RunList.Count(); ++r)
	{
		// This reference stays valid across ClientThink because additions and removals are
		// deferred while the flag is set.
		ThinkEntry& entry = m_ThinkEntries[m_RunList[r]];
		IClientThinkable* thinkable = g_EntityList.ThinkableFromHandle(entry.m_hEnt);
		// An earlier think in this pass may have destroyed the entity.
		if (!thinkable)
			continue;
		// A timed think fires once. An entry due at 9.9 runs at 10.0, then rests at NEVER until a
		// new time is scheduled, such as one its own ClientThink asks for.
		if (entry.m_flNextClientThink != CLIENT_THINK_ALWAYS)
			entry.m_flNextClientThink = CLIENT_THINK_NEVER;
		thinkable->ClientThink();
		entry.m_flLastClientThink = now;
	}
	// Must be cleared before the replay, or the calls below would append to the very list being
	// walked.
	m_bInThinkLoop = false;

	for (int c = 0; c < m_aChangeList.Count(); ++c)
	{
		const DeferredChange& change = m_aChangeList[c];
		if (change.m_hThink == INVALID_THINK_HANDLE)
			ScheduleClientThink(change.m_hEnt, change.m_flNextTime);
		else if (m_ThinkEntries.IsValidIndex(change.m_hThink))
			ScheduleClientThink(change.m_hThink, change.m_flNextTime);
	}
	m_aChangeList.RemoveAll();
}
