// The host's own use of the game-event manager: an observer that stands where the
// client library's listeners will stand, and "host_fireevent", which fires an
// event as either library would.
#include <strings.h>

#include "platform/brodel0/dbg.h"
#include "platform/host/host_gameevents.h"
#include "platform/host/qvhost.h"

namespace
{
// The manager creates an event only for a name someone listens to; this listener
// makes every declared event something the server can create and fire.
class CHostEventObserver final : public IGameEventListener2
{
public:
	void FireGameEvent(IGameEvent*) override {}
};

CHostEventObserver g_observer;
} // namespace

void CQvHost::ObserveEvents()
{
	if (!m_options.observeEvents)
		return;
	CHostGameEventManager& events = GameEvents();
	for (const std::string& name : events.DeclaredNames())
		events.AddListener(&g_observer, name.c_str(), false);
	events.m_onFired = [](const std::string& line) { Msg("event %s\n", line.c_str()); };
}

void CQvHost::StopObservingEvents()
{
	GameEvents().RemoveListener(&g_observer);
	GameEvents().m_onFired = nullptr;
}

bool CQvHost::RunEventCommand(const std::vector<std::string>& args)
{
	if (strcasecmp(args[0].c_str(), "host_fireevent") != 0)
		return false;
	if (args.size() < 2 || args.size() % 2 != 0)
	{
		Warning("usage: host_fireevent NAME [KEY VALUE]...\n");
		return true;
	}
	if (!GameEvents().IsDeclared(args[1].c_str()))
	{
		Warning("host_fireevent: no declaration file declares the event \"%s\"\n", args[1].c_str());
		return true;
	}
	m_pendingEvents.emplace_back(args.begin() + 1, args.end());
	return true;
}

void CQvHost::FirePendingEvents()
{
	std::vector<std::vector<std::string>> pending;
	pending.swap(m_pendingEvents);
	CHostGameEventManager& events = GameEvents();
	for (const std::vector<std::string>& words : pending)
	{
		const char* name = words[0].c_str();
		IGameEvent* event = events.CreateEvent(name, false);
		if (!event)
		{
			Warning("host_fireevent: nothing listens to \"%s\"; it is not fired\n", name);
			continue;
		}
		for (size_t i = 1; i + 1 < words.size(); i += 2)
			event->SetString(words[i].c_str(), words[i + 1].c_str());
		events.FireEvent(event, false);
	}
}
