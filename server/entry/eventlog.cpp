/*
 * Writes player events as lines of the server log. Init subscribes to six events; each arrives
 * through OnGameEvent, and PrintEvent picks a handler by the prefix of its name. Only the player
 * handler writes lines, through UTIL_LogPrintf. The handlers' bool tells whether the event was
 * dealt with, and OnGameEvent drops it.
 */
#include "server/entry/eventlog.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/player/team.h"

void UTIL_LogPrintf(const char* fmt, ...)
{
	char text[1024];
	va_list args;
	va_start(args, fmt);
	// The size bound cuts longer text to 1023 characters and keeps room for the terminator.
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
	// True even without an event manager: the log then merely receives no events.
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
	// Events with this prefix count as dealt with, though no line is written for them.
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

namespace
{
// One event is one line: a line break inside a client-chosen text (a name, a
// reason) must not start a line of its own, so it is written as a space.
std::string LogField(const char* text)
{
	// Null becomes empty text, since a std::string must not be built from null. "a\nb" comes out
	// as "a b". The result is returned by value, so a c_str() taken inside a call's argument list
	// stays valid until that call returns.
	std::string out = text ? text : "";
	for (char& c : out)
	{
		if (c == '\n' || c == '\r')
			c = ' ';
	}
	return out;
}

// A player without a team is logged with an empty field, "<>".
const char* TeamName(CTeam* team) { return team ? team->GetName() : ""; }

const char* PlayerName(CBasePlayer* player)
{
	const char* name = player->GetPlayerName();
	return name ? name : "";
}
} // namespace

// Connect and disconnect are handled before the player lookup, because their name and network id
// come from the event and they must be logged even when no player is found. The other events need
// the player.
bool CEventLog::PrintPlayerEvent(IGameEvent* event)
{
	const char* eventName = event->GetName();
	const int userid = event->GetInt("userid");
	// The lengths make these prefix tests: 14 covers all of "player_connect". "player_disconnect"
	// does not match here, as it differs at the eighth character.
	if (strncmp(eventName, "player_connect", 14) == 0)
	{
		UTIL_LogPrintf("\"%s<%i><%s><>\" connected, address \"%s\"\n", LogField(event->GetString("name")).c_str(),
					   userid, LogField(event->GetString("networkid")).c_str(),
					   LogField(event->GetString("address")).c_str());
		return true;
	}
	if (strncmp(eventName, "player_disconnect", 17) == 0)
	{
		// The player serves only for the team name here; without one that field is empty.
		CBasePlayer* player = UTIL_PlayerByUserId(userid);
		UTIL_LogPrintf("\"%s<%i><%s><%s>\" disconnected (reason \"%s\")\n", LogField(event->GetString("name")).c_str(),
					   userid, LogField(event->GetString("networkid")).c_str(),
					   LogField(player ? TeamName(player->GetTeam()) : "").c_str(),
					   LogField(event->GetString("reason")).c_str());
		return true;
	}

	CBasePlayer* player = UTIL_PlayerByUserId(userid);
	if (!player)
	{
		DevMsg("CEventLog::PrintPlayerEvent: Failed to find player (userid: %i, event: %s)\n", userid, eventName);
		return false;
	}
	// Copies with line breaks already replaced, shared by the branches below.
	const std::string name = LogField(PlayerName(player));
	const std::string networkId = LogField(player->GetNetworkIDString());
	const std::string teamName = LogField(TeamName(player->GetTeam()));

	if (strncmp(eventName, "player_team", 11) == 0)
	{
		// A team change that comes from leaving gets no line here but still counts as dealt with.
		if (event->GetBool("disconnect"))
			return true;
		// Both teams are looked up from the event's numbers and not from the player, so the line
		// does not depend on whether the player's own team has already been switched.
		UTIL_LogPrintf("\"%s<%i><%s><%s>\" joined team \"%s\"\n", name.c_str(), player->GetUserID(), networkId.c_str(),
					   LogField(TeamName(GetGlobalTeam(event->GetInt("oldteam")))).c_str(),
					   LogField(TeamName(GetGlobalTeam(event->GetInt("team")))).c_str());
		return true;
	}
	if (strncmp(eventName, "player_death", 12) == 0)
	{
		const int attackerId = event->GetInt("attacker");
		CBasePlayer* attacker = UTIL_PlayerByUserId(attackerId);
		// The player is not null by now, so a missing attacker cannot match this test. With userid
		// 5, attacker 5 is a suicide, attacker 7 is a kill if a player has that id, and an id no
		// player has is put down to "world".
		if (attacker == player)
		{
			UTIL_LogPrintf("\"%s<%i><%s><%s>\" committed suicide with \"%s\"\n", name.c_str(), userid,
						   networkId.c_str(), teamName.c_str(), player->GetClassname());
		}
		else if (attacker)
		{
			UTIL_LogPrintf("\"%s<%i><%s><%s>\" killed \"%s<%i><%s><%s>\"\n", LogField(PlayerName(attacker)).c_str(),
						   attackerId, LogField(attacker->GetNetworkIDString()).c_str(),
						   LogField(TeamName(attacker->GetTeam())).c_str(), name.c_str(), userid, networkId.c_str(),
						   teamName.c_str());
		}
		else
		{
			UTIL_LogPrintf("\"%s<%i><%s><%s>\" committed suicide with \"world\"\n", name.c_str(), userid,
						   networkId.c_str(), teamName.c_str());
		}
		return true;
	}
	if (strncmp(eventName, "player_activate", 15) == 0)
	{
		UTIL_LogPrintf("\"%s<%i><%s><>\" entered the game\n", name.c_str(), userid, networkId.c_str());
		return true;
	}
	if (strncmp(eventName, "player_changename", 17) == 0)
	{
		// Both names come from the event, as the player's current name could be either of them.
		UTIL_LogPrintf("\"%s<%i><%s><%s>\" changed name to \"%s\"\n", LogField(event->GetString("oldname")).c_str(),
					   userid, networkId.c_str(), teamName.c_str(), LogField(event->GetString("newname")).c_str());
		return true;
	}
	return false;
}
