/*
 * Mirrors in m_Records what it registers with the engine's event hub, so that the registrations
 * can be torn down and rebuilt from that list. AddListener appends to it, the level-end and
 * level-start calls walk it, and ForgetListener drops one listener from both sides. Listener
 * destructors and Shutdown both go through ForgetListener. The hub pointer is read afresh in each
 * call and may be null.
 */
#include "client/game_layer/qv_listenermanager.h"

#include <algorithm>

#include "client/entry/engine_interfaces.h"
#include "platform/brodel0/dbg.h"

namespace
{
const char* YesNo(bool value) { return value ? "true" : "false"; }
} // namespace

bool QVListenerManager::AddListener(IGameEventListener2* listener, const char* eventName, const char* prefix,
									bool crossLevel)
{
	IGameEventHub* events = gameeventmanager;
	const char* name = eventName ? eventName : "";
	const char* lead = prefix ? prefix : "";
	if (!listener || (events && events->FindListener(listener, name)))
		return false;
	DevMsg("%s Adding Listener for %s, cross level = %s\n", lead, name, YesNo(crossLevel));
	if (!events || !events->AddListener(listener, name, false))
	{
		Warning("%s Failed Adding Listener for %s", lead, name);
		return false;
	}
	// Recorded only once the engine has accepted it. The record holds its own strings, so the
	// caller's need not outlive the call.
	m_Records.push_back(Record{listener, name, lead, crossLevel});
	return true;
}

void QVListenerManager::ReaddCrossLevelListeners()
{
	DevMsg("LMANAGER:  Reinitting all cross level listeners for level start\n");
	IGameEventHub* events = gameeventmanager;
	for (const Record& record : m_Records)
	{
		// Just a warning: the record still goes on to be registered again below.
		if (!record.m_bCrossLevel)
			Warning("LMANAGER:  Forgot to erase listener to %s\n", record.m_EventName.c_str());
		if (!events || events->FindListener(record.m_pListener, record.m_EventName.c_str()))
			continue;
		DevMsg("%s Adding Listener for %s, cross level = %s\n", record.m_Prefix.c_str(), record.m_EventName.c_str(),
			   YesNo(record.m_bCrossLevel));
		events->AddListener(record.m_pListener, record.m_EventName.c_str(), false);
	}
}

void QVListenerManager::RemoveListenersForLevelEnd()
{
	DevMsg("LMANAGER:  Removing all listeners for level end\n");
	IGameEventHub* events = gameeventmanager;
	for (const Record& record : m_Records)
	{
		const char* prefix = record.m_Prefix.c_str();
		const char* name = record.m_EventName.c_str();
		// A listener with three events is removed at its first record, so its other two take the
		// else branch and log that it was not found.
		if (events && events->FindListener(record.m_pListener, name))
		{
			DevMsg("%s Removing Listener for %s, cross level = %s\n", prefix, name, YesNo(record.m_bCrossLevel));
			// The engine drops all of the listener's events at once.
			events->RemoveListener(record.m_pListener);
		}
		else
		{
			DevMsg("%s Listener not found for %s, probablly already removed, cross level = %s\n", prefix, name,
				   YesNo(record.m_bCrossLevel));
		}
	}
	// Erased after the loop, since erasing inside it would invalidate the iteration.
	m_Records.erase(
		std::remove_if(m_Records.begin(), m_Records.end(), [](const Record& r) { return !r.m_bCrossLevel; }),
		m_Records.end());
}

void QVListenerManager::ForgetListener(IGameEventListener2* listener)
{
	auto gone = std::remove_if(m_Records.begin(), m_Records.end(),
							   [listener](const Record& r) { return r.m_pListener == listener; });
	// A listener without records returns here and the engine is not asked.
	if (gone == m_Records.end())
		return;
	m_Records.erase(gone, m_Records.end());
	if (IGameEventHub* events = gameeventmanager)
		events->RemoveListener(listener);
}

void QVListenerManager::Shutdown()
{
	// Each pass erases at least the front record, so the loop ends even with no hub bound.
	while (!m_Records.empty())
		ForgetListener(m_Records.front().m_pListener);
}

namespace
{
// Listeners that are themselves statics can be destroyed after the manager at
// library unload; this plain pointer (no destructor of its own) tells them it is gone.
QVListenerManager* g_pLiveManager = nullptr;

// The manager member is built before the constructor body and destroyed after the destructor body,
// so the pointer is set only while the manager is whole.
struct ManagerHolder
{
	QVListenerManager manager;
	ManagerHolder() { g_pLiveManager = &manager; }
	~ManagerHolder() { g_pLiveManager = nullptr; }
};
} // namespace

QVListenerManager* GetListenerManager()
{
	static ManagerHolder holder;
	return &holder.manager;
}

CQVGameLayerListener::~CQVGameLayerListener()
{
	if (g_pLiveManager)
		g_pLiveManager->ForgetListener(this);
}
