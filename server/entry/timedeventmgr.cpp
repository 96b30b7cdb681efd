/*
 * Runs callbacks when their game time comes, and separately writes keyed statistics files.
 * Registrations sit as raw pointers in a binary heap ordered by next firing time;
 * SetUpdateInterval queues one, and FireEvents pops those that are due, re-arms the repeating ones
 * and then calls back. Statistics writers link themselves into a global list when built and leave
 * it when destroyed. WriteStatsFile walks that list for the writers with a matching key, closes
 * the file and then runs the reset callbacks.
 */
#include "server/entry/timedeventmgr.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/brodel0/profile.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ifilesystem.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_clock.h"

CTimedEventMgr g_TimedEventMgr;
char g_szStatsFileName[260] = "";

namespace
{
// The ring's sentinel; a function-local static so writers built during static
// initialisation in other objects always find it ready.
StatsFileWriter*& RingHead()
{
	// Handed out by reference so that the constructor and destructor of a writer can replace the
	// head. The list ends in null at both ends.
	static StatsFileWriter* head = nullptr;
	return head;
}

struct ResetCallback
{
	StatsResetFn function;
	ResetCallback* next;
};
ResetCallback* g_pResetCallbacks = nullptr;
} // namespace

void TimedEventRegistration::Init(CTimedEventMgr* manager, IEventRegisterCallback* callback)
{
	// Must come before the manager pointer changes, or the old manager would keep this
	// registration in its queue. After Init nothing fires until an interval is set.
	StopUpdates();
	m_pEventMgr = manager;
	m_pCallback = callback;
}

void TimedEventRegistration::SetUpdateInterval(float interval)
{
	if (!m_pEventMgr)
		return;
	m_flUpdateInterval = interval;
	// The first firing is one whole interval from now, even when the registration was already
	// queued. The heap key changes in place here; RegisterEvent then takes the entry out and adds
	// it again, which restores the order.
	m_flNextEventTime = Now() + interval;
	m_pEventMgr->RegisterEvent(this);
}

// The destructor calls this too, so the raw pointer leaves the queue before the registration's
// memory goes.
void TimedEventRegistration::StopUpdates()
{
	if (m_bRegistered && m_pEventMgr)
		m_pEventMgr->RemoveEvent(this);
	m_bRegistered = false;
}

// Swaps an entry with its parent while it is strictly earlier; equal times stay put. The children
// of i are 2i + 1 and 2i + 2, so entries 5 and 6 both have parent 2.
void CTimedEventMgr::SiftUp(int index)
{
	while (index > 0)
	{
		int parent = (index - 1) / 2;
		if (m_Events[parent]->m_flNextEventTime <= m_Events[index]->m_flNextEventTime)
			break;
		TimedEventRegistration* tmp = m_Events[parent];
		m_Events[parent] = m_Events[index];
		m_Events[index] = tmp;
		index = parent;
	}
}

void CTimedEventMgr::SiftDown(int index)
{
	int count = m_Events.Count();
	for (;;)
	{
		int smallest = index;
		int left = index * 2 + 1, right = left + 1;
		if (left < count && m_Events[left]->m_flNextEventTime < m_Events[smallest]->m_flNextEventTime)
			smallest = left;
		// Compares with the smaller found so far, not with the entry itself, so the earlier of two
		// children moves up.
		if (right < count && m_Events[right]->m_flNextEventTime < m_Events[smallest]->m_flNextEventTime)
			smallest = right;
		if (smallest == index)
			return;
		TimedEventRegistration* tmp = m_Events[smallest];
		m_Events[smallest] = m_Events[index];
		m_Events[index] = tmp;
		index = smallest;
	}
}

void CTimedEventMgr::RemoveAt(int index)
{
	int last = m_Events.Count() - 1;
	// The last entry fills the hole. If the removed entry was itself the last, there is nothing to
	// repair.
	m_Events[index] = m_Events[last];
	m_Events.Remove(last);
	if (index < m_Events.Count())
	{
		// The moved entry may come from another branch, so it can be out of order in either
		// direction. In 1, 10, 2, 11, 12, 3, 4, removing 11 puts 4 below 10, and it has to go up.
		SiftDown(index);
		SiftUp(index);
	}
}

void CTimedEventMgr::RegisterEvent(TimedEventRegistration* registration)
{
	if (registration->m_bRegistered)
		RemoveEvent(registration);
	m_Events.AddToTail(registration);
	SiftUp(m_Events.Count() - 1);
	registration->m_bRegistered = true;
}

void CTimedEventMgr::RemoveEvent(TimedEventRegistration* registration)
{
	int index = m_Events.Find(registration);
	if (index >= 0)
		RemoveAt(index);
	registration->m_bRegistered = false;
}

void CTimedEventMgr::FireEvents()
{
	QV_PROFILE_BUDGET("CTimedEventMgr::FireEvents", QV_BUDGET_OTHER);
	// Read once, so every event in this pass is measured against the same time.
	float now = Now();
	while (m_Events.Count() > 0 && now >= m_Events[0]->m_flNextEventTime)
	{
		TimedEventRegistration* event = m_Events[0];
		RemoveAt(0);
		event->m_bRegistered = false;
		// An interval of a millionth or less makes a one-shot: the event fires and stays out of
		// the queue.
		if (event->m_flUpdateInterval > 0.000001f && event->m_pEventMgr)
		{
			// Step past now in one go: a tiny interval against a large clock
			// would otherwise loop for ever once the sum stops changing.
			float late = now - event->m_flNextEventTime;
			// Missed intervals are skipped, not made up. Due at 2.0 with interval 0.5 and now 3.2,
			// the event is 1.2 late, takes 3 steps and is next due at 3.5.
			float steps = std::floor(late / event->m_flUpdateInterval) + 1.0f;
			event->m_flNextEventTime += steps * event->m_flUpdateInterval;
			// When rounding leaves the sum at or before now, the next larger float is used;
			// otherwise the loop would pick the same event again.
			if (event->m_flNextEventTime <= now)
				event->m_flNextEventTime = std::nextafter(now, now + 1.0f);
			RegisterEvent(event);
		}
		// Called after re-arming, so a callback that stops or changes its own registration has the
		// last word. The event is not touched after the call.
		if (event->m_pCallback)
			event->m_pCallback->FireEvent();
	}
}

// --- the statistics file -----------------------------------------------------

StatsFileWriter::StatsFileWriter(StatsFileWriteFn function, void* userData, const char* fileKey)
	: m_Function(function), m_pUserData(userData), m_pFileKey(fileKey), m_pPrev(nullptr), m_pNext(RingHead())
{
	// New writers go to the front, so the newest one writes first.
	if (m_pNext)
		m_pNext->m_pPrev = this;
	RingHead() = this;
}

StatsFileWriter::~StatsFileWriter()
{
	if (m_pPrev)
		m_pPrev->m_pNext = m_pNext;
	else if (RingHead() == this)
		RingHead() = m_pNext;
	if (m_pNext)
		m_pNext->m_pPrev = m_pPrev;
}

// The writer keeps this counter's address as its user data, and the name is held only as a
// pointer, so the name must outlive the counter.
StatsFileCounter::StatsFileCounter(const char* name, int value, const char* fileKey)
	: m_pName(name), m_iValue(value), m_Writer(&StatsFileCounter::Write, this, fileKey)
{
}

void StatsFileCounter::Write(IFileSystem* fileSystem, FileRef file, void* userData)
{
	auto* counter = static_cast<StatsFileCounter*>(userData);
	char line[512];
	// snprintf returns the length the whole line would have had, so a result of 600 is cut to the
	// 511 characters really stored. A negative result writes nothing.
	int len = snprintf(line, sizeof(line), "%s %d\n", counter->m_pName, counter->m_iValue);
	if (len > 0)
		fileSystem->Write(line, len < static_cast<int>(sizeof(line)) ? len : static_cast<int>(sizeof(line)) - 1, file);
}

void AddStatsResetCallback(StatsResetFn function)
{
	// Added at the front, so the latest callback runs first, and a function added twice runs
	// twice.
	g_pResetCallbacks = new ResetCallback{function, g_pResetCallbacks};
}

bool WriteStatsFile(const char* fileKey, IFileSystem* fileSystem, const char* explicitPath)
{
	if (!fileSystem || !fileKey)
		return false;
	// The key doubles as the file name unless a path is given; it selects the writers in both
	// cases.
	FileRef file = fileSystem->Open(explicitPath ? explicitPath : fileKey, "wt", "LOGDIR");
	if (!file)
		return false;
	for (StatsFileWriter* writer = RingHead(); writer; writer = writer->m_pNext)
	{
		if (writer->m_pFileKey && strcmp(writer->m_pFileKey, fileKey) == 0)
			writer->m_Function(fileSystem, file, writer->m_pUserData);
	}
	fileSystem->Close(file);
	// Resets run only once the file is closed, whatever its key. A failed open returns earlier and
	// leaves the counts alone.
	for (ResetCallback* cb = g_pResetCallbacks; cb; cb = cb->next)
		cb->function();
	return true;
}
