#include "client/game_layer/qv_eventholder.h"

#include <strings.h>

#include "client/game_layer/qv_gameevents.h"

namespace
{
std::string Lowered(const char* text)
{
	std::string s = text ? text : "";
	for (char& c : s)
		if (c >= 'A' && c <= 'Z')
			c = static_cast<char>(c - 'A' + 'a');
	return s;
}

CQV_EventHolder g_EventHolder;
} // namespace

void CQV_EventHolder::Register()
{
	GetListenerManager()->AddListener(this, kQVEventBool, "EVNTHOLD: ", true);
	ClearEvents();
}

void CQV_EventHolder::FireGameEvent(IGameEvent* event)
{
	if (!event || strcasecmp(event->GetName(), kQVEventBool) != 0)
		return;
	m_Events.insert(Lowered(event->GetString("eventName", "")));
}

bool CQV_EventHolder::HasEvent(const char* name) const { return m_Events.count(Lowered(name)) != 0; }

CQV_EventHolder* GetEventHolder() { return &g_EventHolder; }
