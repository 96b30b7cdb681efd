#include "server/entry/eventlog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/eiface.h"
#include "server/entry/engine_interfaces.h"

void UTIL_LogPrintf(const char* fmt, ...)
{
	char text[1024];
	va_list args;
	va_start(args, fmt);
	vsnprintf(text, sizeof(text), fmt, args);
	va_end(args);
	if (engine)
		engine->LogPrint(text);
}

bool CEventLog::Init()
{
	static const char* const kEvents[] = {"player_changename", "player_activate",   "player_death",
										  "player_team",       "player_disconnect", "player_connect"};
	if (gameeventmanager)
	{
		for (const char* name : kEvents)
			gameeventmanager->AddListener(this, name, true);
	}
	return true;
}

void CEventLog::Shutdown()
{
	if (gameeventmanager)
		gameeventmanager->RemoveListener(this);
}

void CEventLog::OnGameEvent(IGameEvent* event) { PrintEvent(event); }

bool CEventLog::PrintEvent(IGameEvent* event)
{
	const char* name = event->GetName();
	if (strncmp(name, "server_", 7) == 0)
		return true;
	if (strncmp(name, "player_", 7) == 0)
		return PrintPlayerEvent(event);
	if (strncmp(name, "team_", 5) == 0)
		return PrintTeamEvent(event);
	if (strncmp(name, "game_", 5) == 0)
		return PrintGameEvent(event);
	return PrintOtherEvent(event);
}

bool CEventLog::PrintGameEvent(IGameEvent*) { return false; }
bool CEventLog::PrintTeamEvent(IGameEvent*) { return false; }
bool CEventLog::PrintOtherEvent(IGameEvent*) { return false; }

bool CEventLog::PrintPlayerEvent(IGameEvent* event)
{
	const char* eventName = event->GetName();
	int userid = event->GetInt("userid");
	if (strncmp(eventName, "player_connect", 14) == 0)
	{
		UTIL_LogPrintf("\"%s<%i><%s><>\" connected, address \"%s\"\n", event->GetString("name"), userid,
					   event->GetString("networkid"), event->GetString("address"));
		return true;
	}
	if (strncmp(eventName, "player_disconnect", 17) == 0)
	{
		// Players and teams come with the player entity; until one is found the team is empty.
		UTIL_LogPrintf("\"%s<%i><%s><%s>\" disconnected (reason \"%s\")\n", event->GetString("name"), userid,
					   event->GetString("networkid"), "", event->GetString("reason"));
		return true;
	}
	DevMsg("CEventLog::PrintPlayerEvent: Failed to find player (userid: %i, event: %s)\n", userid, eventName);
	return false;
}
