/*
 * Adds teams to the base rules: who counts as a teammate, what a team kill costs, and when a time
 * or frag limit ends the map. Membership is decided by team name, which GetTeamID reads from the
 * team entity and PlayerRelationship compares; damage, aiming, points and death notices all ask
 * the latter. A separate table of names and scores, shared by every rules object, is rebuilt by
 * RecountTeams and read by Think, so the scores there are as fresh as the last recount.
 */
#include "server/player/teamplay_gamerules.h"

#include <cstring>
#include <strings.h>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/game_events.h"
#include "platform/engine/globalvars.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/player/team.h"

QV_GAME_RULES_CLASS(CTeamplayRules);

namespace
{
const int kMaxTeamTable = 32;
const int kMaxTeamNameLength = 16; // 15 letters and the terminating zero

// Shared by every team-play rules object: names, scores and how many there are.
char g_teamNames[kMaxTeamTable][kMaxTeamNameLength];
int g_teamScores[kMaxTeamTable];
int g_teamCount = 0;

// A missing variable reads as 0, which here means no time limit, no frag limit and no friendly
// fire.
float VarFloat(const char* name)
{
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	return var ? var->GetFloat() : 0.0f;
}

int TeamplayGamerulesMaxClients() { return g_engineGlobals ? g_engineGlobals->maxClients : 1; }

// Appends a team to the table; a full table takes no more (names past the 32nd are dropped).
void AppendTeamName(const char* name)
{
	if (g_teamCount >= kMaxTeamTable)
		return;
	// strncpy writes no terminator when the name fills the 15 letters, and slots are reused
	// between recounts, so the zero is set by hand.
	strncpy(g_teamNames[g_teamCount], name, kMaxTeamNameLength - 1);
	g_teamNames[g_teamCount][kMaxTeamNameLength - 1] = '\0';
	g_teamScores[g_teamCount] = 0;
	++g_teamCount;
}
} // namespace

CTeamplayRules::CTeamplayRules()
{
	memset(g_teamNames, 0, sizeof(g_teamNames));
	memset(g_teamScores, 0, sizeof(g_teamScores));
	g_teamCount = 0;
	// Emptied before the recount, which reads it; with no listed names the teams come from the
	// players present.
	m_szTeamList[0] = '\0';
	RecountTeams();
}

void CTeamplayRules::Precache()
{
	for (int i = 0; i < GetNumberOfTeams(); ++i)
		GetGlobalTeam(i)->Precache();
}

void CTeamplayRules::Think()
{
	BaseClass::Think();
	if (g_fGameOver)
	{
		BaseClass::Think();
		return;
	}
	// The variable is in minutes and curtime in seconds: 20 becomes 1200. Zero turns the limit
	// off.
	const float timeLimit = VarFloat("mp_timelimit") * 60.0f;
	if (timeLimit != 0.0f && g_engineGlobals && g_engineGlobals->curtime >= timeLimit)
	{
		ChangeLevel();
		return;
	}
	const int fragLimit = static_cast<int>(VarFloat("mp_fraglimit"));
	if (fragLimit == 0)
		return;
	for (int i = 0; i < g_teamCount; ++i)
	{
		if (g_teamScores[i] >= fragLimit)
		{
			ChangeLevel();
			return;
		}
	}
}

void CTeamplayRules::InitHUD(CBasePlayer* player)
{
	SetDefaultPlayerTeam(player);
	BaseClass::InitHUD(player);
	// Recounted on arrival so that the newcomer's team and frags are in the table.
	RecountTeams();
}

// A name change, without the chat line; the team stays whatever "cl_team" says.
void CTeamplayRules::ClientSettingsChanged(CBasePlayer* player) { ChangePlayerName(player, false); }

void CTeamplayRules::ClientDisconnected(EdictSlot* edict)
{
	if (CBasePlayer* player = ToBasePlayer(CBaseEntity::FromEdict(edict)))
	{
		// Done before the base rules handle the disconnect, and the player goes to team 0, the
		// unassigned one, only if they have a team.
		player->m_iConnectionState = 1;
		if (player->GetTeam())
			player->ChangeTeam(0);
	}
	BaseClass::ClientDisconnected(edict);
}

bool CTeamplayRules::PlayerCanTakeDamage(CBasePlayer* player, CBaseEntity* attacker)
{
	// Damage to oneself and damage without an attacker pass whatever the setting. The value is cut
	// to a whole number, so 0.5 still means friendly fire is off.
	if (attacker && attacker != player && PlayerRelationship(player, attacker) == GR_TEAMMATE &&
		static_cast<int>(VarFloat("mp_friendlyfire")) == 0)
		return false;
	return true;
}

bool CTeamplayRules::ShouldAutoAim(CBasePlayer* player, EdictSlot* target)
{
	CBaseEntity* entity = CBaseEntity::FromEdict(target);
	return !(entity && entity->IsPlayer() && PlayerRelationship(player, entity) == GR_TEAMMATE);
}

bool CTeamplayRules::ClientCommand(const char* command, CBaseEntity* player)
{
	if (BaseClass::ClientCommand(command, player))
		return true;
	// The team menu's answer belongs to no handler of the player.
	return command && strcasecmp(command, "menuselect") == 0;
}

int CTeamplayRules::PointsForKill(CBasePlayer* attacker, CBasePlayer* victim)
{
	if (!victim)
		return 0;
	// A missing attacker, or one who is also the victim, is not treated as a team kill.
	if (attacker && attacker != victim && PlayerRelationship(attacker, victim) == GR_TEAMMATE)
		return -1;
	return 1;
}

void CTeamplayRules::PlayerKilled(CBasePlayer* victim, const CTakeDamageInfo& info)
{
	// With the death penalty disabled the base handling and the recount are both skipped.
	if (m_DisableDeathPenalty)
		return;
	BaseClass::PlayerKilled(victim, info);
	// Follows the base handling so that frags changed there are in the new sums.
	RecountTeams();
}

void CTeamplayRules::DeathNotice(CBasePlayer* victim, const CTakeDamageInfo& info)
{
	if (m_DisableDeathMessages)
		return;
	CBaseEntity* attacker = info.GetAttacker();
	CBasePlayer* killer = ToBasePlayer(attacker);
	if (killer && killer != victim && PlayerRelationship(victim, killer) == GR_TEAMMATE)
	{
		if (IGameEvent* event = gameeventmanager ? gameeventmanager->CreateEvent("player_death") : nullptr)
		{
			event->SetInt("killer", killer->GetUserID());
			event->SetInt("victim", victim->GetUserID());
			event->SetInt("priority", 7);
			gameeventmanager->FireEvent(event);
		}
		// Returns even when no event could be made, so a team kill never also gets the base
		// notice.
		return;
	}
	BaseClass::DeathNotice(victim, info);
}

const char* CTeamplayRules::GetTeamID(CBaseEntity* entity)
{
	if (!entity || !entity->edict())
		return "";
	CTeam* team = GetGlobalTeam(entity->GetTeamNumber());
	return team ? team->GetName() : "";
}

int CTeamplayRules::PlayerRelationship(CBaseEntity* player, CBaseEntity* target)
{
	// Only the target has to be a player, so the answer can differ when the two arguments are
	// swapped.
	if (!player || !target || !target->IsPlayer())
		return GR_NOTTEAMMATE;
	const char* a = GetTeamID(player);
	const char* b = GetTeamID(target);
	// Case is ignored and both names must be non-empty, so two entities without a team are not
	// teammates.
	return a[0] && b[0] && strcasecmp(a, b) == 0 ? GR_TEAMMATE : GR_NOTTEAMMATE;
}

// The answer is a place in the name table, not a team number: the table is filled in its own order
// and must not be used to index the global list.
int CTeamplayRules::GetTeamIndex(const char* teamName)
{
	if (!teamName || !teamName[0])
		return -1;
	for (int i = 0; i < g_teamCount; ++i)
	{
		if (strcasecmp(g_teamNames[i], teamName) == 0)
			return i;
	}
	return -1;
}

const char* CTeamplayRules::GetIndexedTeamName(int teamIndex)
{
	return teamIndex >= 0 && teamIndex < g_teamCount ? g_teamNames[teamIndex] : "";
}

// Without a team limit every name is accepted, null included.
bool CTeamplayRules::IsValidTeam(const char* teamName) { return !m_teamLimit || GetTeamIndex(teamName) >= 0; }

const char* CTeamplayRules::SetDefaultPlayerTeam(CBasePlayer* player)
{
	if (player && player->IsNetClient() && engine)
	{
		const char* team = engine->GetClientConVarValue(player->entindex(), "cl_team");
		return team ? team : "";
	}
	return "default";
}

void CTeamplayRules::RecountTeams()
{
	g_teamCount = 0;
	char list[sizeof(m_szTeamList)];
	// strtok_r writes zeros into the text it splits, so it works on a copy and the list survives
	// for the next recount.
	memcpy(list, m_szTeamList, sizeof(list));
	for (char *save = nullptr, *name = strtok_r(list, ";", &save); name; name = strtok_r(nullptr, ";", &save))
	{
		char cut[kMaxTeamNameLength];
		strncpy(cut, name, sizeof(cut) - 1);
		cut[sizeof(cut) - 1] = '\0';
		// Compared after the cut and without regard to case: "red;blue;Red" gives two teams, and
		// names that share their first 15 letters become one.
		if (GetTeamIndex(cut) < 0)
			AppendTeamName(cut);
	}
	// A list of fewer than two teams is dropped and the limit lifted, which lets the loop below
	// take teams from the players.
	if (g_teamCount < 2)
	{
		g_teamCount = 0;
		m_teamLimit = false;
	}
	memset(g_teamScores, 0, sizeof(g_teamScores));
	for (int i = 1; i <= TeamplayGamerulesMaxClients(); ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (!player)
			continue;
		const char* id = GetTeamID(player);
		int index = GetTeamIndex(id);
		// The room test matters because AppendTeamName drops a name silently when full; the index
		// taken next would then credit the frags to the last team.
		if (index < 0 && !m_teamLimit && g_teamCount < kMaxTeamTable)
		{
			AppendTeamName(id);
			index = g_teamCount - 1;
		}
		// Sums are rebuilt from the players: two members with 3 and 5 frags give 8.
		if (index >= 0)
			g_teamScores[index] += player->FragCount();
	}
}

const char* CTeamplayRules::TeamWithFewestPlayers()
{
	int counts[kMaxTeamTable] = {};
	for (int i = 1; i <= TeamplayGamerulesMaxClients(); ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		// Players whose team is not in the table are left out of the counts.
		const int index = player ? GetTeamIndex(GetTeamID(player)) : -1;
		if (index >= 0)
			++counts[index];
	}
	const char* fewest = nullptr;
	int bound = 32;
	for (int i = 0; i < g_teamCount; ++i)
	{
		// The strict comparison keeps the earlier team on a tie: counts 3, 1, 1 give the second.
		// An empty table, or teams all at 32 or more, give null.
		if (counts[i] < bound)
		{
			bound = counts[i];
			fewest = g_teamNames[i];
		}
	}
	return fewest;
}
