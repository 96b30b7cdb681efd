/*
 * Handles what clients type: console commands, chat and a set of debugging commands, plus the
 * precaching of shared game resources. Command words come from the engine's current command
 * through small helpers, so the handlers must run while that command is still current. A command
 * is tried against the built-in names, then offered to the game rules, and is reported as unknown
 * if nobody takes it. Chat is trimmed, checked, given a header, sent listener by listener, and
 * finally logged and announced as an event. The entity helpers share one lookup by view, index or
 * name.
 */
#include "server/entry/client.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "brodel1/convar/convar.h"
#include "brodel1/math/collision.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/game_events.h"
#include "platform/quenlib/qstrings.h"
#include "server/effects/temp_entities.h"
#include "server/effects/tempent_tester.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/eventlog.h"
#include "server/entry/server_game.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "server/entry/util_messages.h"
#include "server/entry/util_trace.h"
#include "shared/physics/entity_links.h"
#include "server/player/gamerules.h"
#include "server/player/player.h"
#include "server/player/team.h"

namespace
{
// Without an engine these helpers give a count of 0 and empty strings.
int Argc() { return engine ? engine->Cmd_Argc() : 0; }
const char* Argv(int i) { return engine ? engine->Cmd_Argv(i) : ""; }
const char* Args() { return engine ? engine->Cmd_Args() : ""; }
bool CheatsOn() { return sv_cheats && sv_cheats->GetInt() != 0; }

// A log line holds one line: the client's line breaks become spaces.
std::string OneLine(const char* text)
{
	// Null text gives an empty line. Replacement is character by character, so "\r\n" turns into
	// two spaces and the length is unchanged.
	std::string line = text ? text : "";
	for (char& c : line)
		if (c == '\n' || c == '\r')
			c = ' ';
	return line;
}
} // namespace

// --- unknown commands ----------------------------------------------------------------------------

void HandleClientCommand(CBasePlayer* player)
{
	if (!player || !engine)
		return;
	const char* command = Argv(0);
	// Each built-in name returns even when its conditions refuse it, so a refused command reaches
	// neither the game rules nor the "Unknown command" reply.
	if (!strcasecmp(command, "killtarget"))
	{
		// Developer mode, cheats and a server admin as issuer are all required. With no argument,
		// KillTargetCommand falls back to the entity the player looks at.
		if (g_pDeveloper && g_pDeveloper->GetInt() && CheatsOn() && UTIL_IsCommandIssuedByServerAdmin())
			KillTargetCommand(player, Argv(1));
		return;
	}
	if (!strcasecmp(command, "demorestart"))
	{
		player->DemoRestart();
		return;
	}
	if (!strcasecmp(command, "fade"))
	{
		color32 black;
		black.r = 32;
		black.g = 63;
		black.b = 100;
		black.a = 200;
		UTIL_ScreenFade(player, black, 3.0f, 3.0f, FFADE_OUT);
		return;
	}
	if (!strcasecmp(command, "te"))
	{
		if (!CheatsOn() || !UTIL_IsCommandIssuedByServerAdmin())
			return;
		if (!strcasecmp(Argv(1), "stop"))
		{
			for (CBaseEntity* tester = gEntList.FindEntityByClassname(nullptr, "te_tester"); tester;
				 tester = gEntList.FindEntityByClassname(tester, "te_tester"))
				UTIL_Remove(tester);
			return;
		}
		CTempEntTester::Create(player->WorldSpaceCenter(), player->EyeAngles(), Argv(1), Argv(2));
		return;
	}
	// The rules hand the command on to the player when it is not theirs.
	if (g_gameRules && g_gameRules->ClientCommand(command, player))
		return;
	// Checked before formatting: 17 characters of "Unknown command: ", at most 128 of command and
	// a line break make 146, which fits the buffer below.
	if (strlen(command) > 128)
	{
		UTIL_ClientPrint(player, PRINT_TO_CONSOLE, "Console command too long.\n");
		return;
	}
	char text[256];
	Q_snprintf(text, sizeof(text), "Unknown command: %s\n", command);
	UTIL_ClientPrint(player, PRINT_TO_CONSOLE, text);
}

// --- chat --------------------------------------------------------------------------------------------

char* TrimChatText(char* text)
{
	// Works in place and returns a pointer into the given buffer, so that buffer must be writable
	// and outlive the result. For "hi" in quotes, length 4, the last character is cut, the pointer
	// moves past the first quote and the length becomes 2. An empty pair of quotes yields an empty
	// string, not null, so callers must test for both.
	if (!text || !text[0])
		return nullptr;
	size_t length = strlen(text);
	if (text[0] == '"')
	{
		// A lone quote has no text between its marks.
		if (length < 2)
			return nullptr;
		text[length - 1] = '\0';
		++text;
		length -= 2;
	}
	// Leaves 127 characters at most, the same limit ChatSay passes to CheckChatText.
	if (length > 127)
		text[127] = '\0';
	return text;
}

void ChatSay(CBasePlayer* player, bool teamOnly)
{
	int argc = Argc();
	if (argc == 0)
		return;
	const char* command = Argv(0);
	char buffer[256];
	bool sayCommand = !strcasecmp(command, "say") || !strcasecmp(command, "say_team");
	// With a say command the message is the arguments alone. For any other word the command is
	// itself part of the message: "hello there" arrives as command "hello" with arguments "there"
	// and is joined again.
	if (sayCommand)
	{
		if (argc < 2)
			return;
		Q_strncpy(buffer, Args(), sizeof(buffer));
	}
	else if (argc >= 2)
		Q_snprintf(buffer, sizeof(buffer), "%s %s", command, Args());
	else
		Q_snprintf(buffer, sizeof(buffer), "%s", command);

	char* text = TrimChatText(buffer);
	if (!text || !text[0])
		return;
	// A null player stands for the server console, which skips the speaking checks and is named
	// "Console" further down.
	if (player)
	{
		if (!player->CanSpeak())
			return;
		player->CheckChatText(text, 127);
	}

	const char* prefix = g_gameRules ? g_gameRules->GetChatPrefix(teamOnly, player) : nullptr;
	const char* location = g_gameRules ? g_gameRules->GetChatLocation(teamOnly, player) : nullptr;
	const char* name = player && player->GetPlayerName() ? player->GetPlayerName() : "Console";
	char line[256];
	// The location is shown just when there is a prefix too; a location on its own falls through
	// to the plain "name: " form.
	if (prefix && prefix[0] && location && location[0])
		Q_snprintf(line, sizeof(line), "%s %s @ %s: ", prefix, name, location);
	else if (prefix && prefix[0])
		Q_snprintf(line, sizeof(line), "%s %s: ", prefix, name);
	else
		Q_snprintf(line, sizeof(line), "%s: ", name);
	// Header and text fit in 254 characters; the line break makes 255.
	size_t header = strlen(line);
	if (header > 254)
	{
		header = 254;
		line[header] = '\0';
	}
	// The strncat limit does not count the terminator. A header of 20 leaves room for 234
	// characters, and the break and terminator then fill at most bytes 255 and 256.
	strncat(line, text, 254 - header);
	strcat(line, "\n");

	for (int i = 1; g_engineGlobals && i <= g_engineGlobals->maxClients; ++i)
	{
		// Client indices start at 1. The speaker is skipped in this loop and served after it, so
		// their own line does not depend on the team and hearing checks.
		CBasePlayer* listener = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (!listener || listener == player || !listener->edict() || !listener->IsNetClient())
			continue;
		if (teamOnly && g_gameRules && g_gameRules->PlayerRelationship(listener, player) != GR_TEAMMATE)
			continue;
		if (!listener->CanHearChatFrom(player))
			continue;
		CSingleUserRecipientFilter filter(listener);
		filter.MakeReliable();
		UTIL_SayTextFilter(filter, line, player, true);
	}
	if (player)
	{
		CSingleUserRecipientFilter filter(player);
		filter.MakeReliable();
		UTIL_SayTextFilter(filter, line, player, true);
	}
	// A dedicated server's own console shows what was said.
	if (engine->IsDedicatedServer())
		Msg("%s", line);

	int userId = player ? player->GetUserID() : 0;
	char networkId[64];
	Q_strncpy(networkId, player ? player->GetNetworkIDString() : "Console", sizeof(networkId));
	CTeam* team = player ? player->GetTeam() : nullptr;
	const char* teamName = team ? team->GetName() : "Console";
	UTIL_LogPrintf(teamOnly ? "\"%s<%i><%s><%s>\" say_team \"%s\"\n" : "\"%s<%i><%s><%s>\" say \"%s\"\n",
				   OneLine(name).c_str(), userId, networkId, teamName, OneLine(text).c_str());

	// Listeners to the event get the trimmed text without the header. If there is no event
	// manager, or it creates no event, this step is skipped.
	if (IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("player_say") : nullptr)
	{
		event->SetInt("userid", userId);
		event->SetString("text", text);
		event->SetInt("priority", 1);
		gameeventmanager->FireEvent(event);
	}
}

void KillClientByEdict(EdictSlot* edict)
{
	if (CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdict(edict)))
		player->CommitSuicide();
}

// --- debugging helpers ----------------------------------------------------------------------------------

CBaseEntity* FindEntityForDebug(CBasePlayer* player, const char* argument, CBaseEntity* previous)
{
	// Works as an iterator: pass null first, then the last result, until null comes back. The view
	// and index forms name a single entity, so they answer null when previous is set, which ends
	// the caller's loop.
	if (!player)
		return nullptr;
	if (!argument || !argument[0])
		return previous ? nullptr : FindEntityPlayerLooksAt(player);
	// atoi gives 0 for text without a leading number, which sends it on to the name and class
	// search. "12" means entity index 12, while "0" is treated as a name.
	int index = atoi(argument);
	if (index != 0)
		return previous ? nullptr : CBaseEntity::FromEdictIndex(index);
	for (CBaseEntity* entity = gEntList.NextEnt(previous); entity; entity = gEntList.NextEnt(entity))
	{
		if (entity->NameMatches(argument) || entity->ClassMatches(argument))
			return entity;
	}
	return nullptr;
}

void ToggleDebugOverlayBits(CBasePlayer* player, const char* argument, int bits)
{
	for (CBaseEntity* entity = FindEntityForDebug(player, argument, nullptr); entity;
		 entity = FindEntityForDebug(player, argument, entity))
	{
		// The mask flips as a group: if one of its bits is set, all of them are cleared. With bits
		// 6 and overlays 2 the result is 0, and a second call gives 6.
		if (entity->m_debugOverlays & bits)
			entity->m_debugOverlays &= ~bits;
		else
			entity->m_debugOverlays |= bits;
	}
}

void KillTargetsByName(const char* name)
{
	DevMsg(2, "KillTarget: %s\n", name);
	for (CBaseEntity* entity = gEntList.FindEntityByName(nullptr, name); entity;
		 entity = gEntList.FindEntityByName(entity, name))
	{
		// The loop uses the removed entity as the starting point of the next search, and its class
		// name is read just below. Both rely on UTIL_Remove leaving the object in place for now.
		UTIL_Remove(entity);
		DevMsg(2, "killing %s\n", entity->GetClassname() ? entity->GetClassname() : "");
	}
}

void KillTargetCommand(CBasePlayer* player, const char* name)
{
	if (name && name[0])
	{
		KillTargetsByName(name);
		return;
	}
	if (CBaseEntity* entity = FindEntityPlayerLooksAt(player))
	{
		Msg("killing %s\n", entity->GetDebugName());
		UTIL_Remove(entity);
	}
}

int PrintGroundLinks(CBaseEntity* entity)
{
	if (!entity)
		return 0;
	CBaseEntity* ground = entity->GetGroundEntity();
	Msg("%i : %s (ground %i %s)\n", entity->entindex(), entity->GetClassname(), ground ? ground->entindex() : -1,
		ground ? ground->GetClassname() : "NULL");
	auto* head = static_cast<groundlink_t*>(entity->GetDataObject(GROUNDLINK));
	if (!head)
		return 0;
	int number = 0;
	// The links form a ring with head as a marker that carries no entry, so the walk starts after
	// head and stops on returning to it. Links whose entity is gone are still counted in the
	// returned number.
	for (groundlink_t* link = head->nextLink; link && link != head; link = link->nextLink)
	{
		++number;
		CBaseEntity* linked = link->entity.Get();
		if (!linked)
		{
			Msg("  %02i:  NULL link\n", number);
			continue;
		}
		Msg("  %02i:  %i %s\n", number, linked->entindex(), linked->GetClassname());
		// The link says that the other entity rests on this one; the other's own ground entity
		// must agree, and a difference is printed.
		if (linked->GetGroundEntity() != entity)
			Msg("   mismatched!!!\n");
	}
	return number;
}

bool TestEntityStuck(CBaseEntity* entity)
{
	TraceResult trace;
	// Start and end are the same point, so nothing is swept and startsolid tells whether the
	// entity overlaps something solid where it stands.
	UTIL_TraceEntity(entity, entity->GetAbsOrigin(), entity->GetAbsOrigin(), HITS_PLAYERSOLID, &trace);
	return trace.startsolid;
}

bool SlideOutOfSolid(CBaseEntity* entity, const Vector& direction, float step, Vector* found)
{
	// Moves the entity itself, testing after each step, so the starting spot is not tested. With a
	// unit direction and a step of 4 it reaches 400 units at most. On failure the entity stays at
	// the last spot tried and *found is not written, so a caller that needs the old origin must
	// save it first.
	for (int i = 0; i < 100; ++i)
	{
		entity->SetAbsOrigin(entity->GetAbsOrigin() + direction * step);
		if (!TestEntityStuck(entity))
		{
			*found = entity->GetAbsOrigin();
			return true;
		}
	}
	return false;
}

// --- the common precache list ----------------------------------------------------------------------------

void PrecacheGameResources()
{
	// Materials named here go through PrecacheModel like models do. The fixed lists come first,
	// followed by the registered classes, the precache functions and the game's own list.
	for (const char* material : {"cable/cable.vmt", "cable/cable_lit.vmt", "cable/chain.vmt", "cable/rope.vmt",
								 "sprites/blueglow1.vmt", "sprites/purpleglow1.vmt", "sprites/purplelaser1.vmt"})
		CBaseEntity::PrecacheModel(material);
	for (const char* sound :
		 {"Player.FallDamage", "Player.Swim", "Player.PickupWeapon", "Player.DenyWeaponSelection",
		  "Player.WeaponSelected", "Player.WeaponSelectionClose", "Player.WeaponSelectionMoveSlot", "Bounce.Glass",
		  "Bounce.Metal", "Bounce.Flesh", "Bounce.Wood", "Bounce.Shrapnel", "Bounce.ShotgunShell", "Bounce.Shell",
		  "Bounce.Concrete"})
		CBaseEntity::PrecacheScriptSound(sound);
	UTIL_PrecacheRegisteredClasses();
	UTIL_RunPrecacheFunctions();
	ClientGamePrecache();
}
