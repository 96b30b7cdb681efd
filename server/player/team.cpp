/*
 * Keeps the list of teams, the members and score of each team, and the choice of a spawn point for
 * a player. CreateGlobalTeam makes the entity, numbers it by its place in the list and adds it;
 * map spawn points then find their team through that number when they activate. The lists hold
 * plain pointers, so the destructors of teams and spawn points take themselves out. Changes to
 * members, name, number or score mark the entity for sending.
 */
#include "server/player/team.h"

#include <cstring>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/random.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace
{
const int kMaxTeams = 32;
CUtlVector<CTeam*> g_Teams;

// The index of a member player as the clients know it.
void SendProxy_PlayerIndex(const SendProp*, const void*, const void* data, PropValue* out, int, int)
{
	// The data is the array element itself, a pointer to a player, hence the double indirection;
	// an empty element is sent as 0.
	CBasePlayer* player = *static_cast<CBasePlayer* const*>(data);
	out->m_Int = player ? player->entindex() : 0;
}
} // namespace

int GetNumberOfTeams() { return g_Teams.Count(); }

CTeam* GetGlobalTeam(int index) { return g_Teams.IsValidIndex(index) ? g_Teams[index] : nullptr; }

CTeam* CreateGlobalTeam(const char* name)
{
	// Tested before the entity is created, so a full list leaves no stray team behind.
	if (g_Teams.Count() >= kMaxTeams)
		return nullptr;
	CTeam* team = static_cast<CTeam*>(CBaseEntity::Create("team_manager", vec3_origin, vec3_angle));
	if (!team)
		return nullptr;
	// Init has to precede AddToTail: the count is then still the index the team is about to get.
	// With two teams listed, the new one is number 2.
	team->Init(name, g_Teams.Count());
	g_Teams.AddToTail(team);
	return team;
}

// --- the team entity ---------------------------------------------------------------------

QV_ENTITY_FACTORY(team_manager, CTeam);

QV_SERVER_CLASS_IMPL(CTeam, DT_Team)
SEND_TABLE_BEGIN(CTeam, DT_Team)
SendPropInt(SEND_MEMBER(m_iTeamNum), 5), SendPropInt(SEND_MEMBER(m_iScore), 32),
	SendPropString("m_szTeamname", static_cast<int>(offsetof(CTeam, m_szTeamname)), 32),
	SendPropUtlVector("\"player_array\"", static_cast<int>(offsetof(CTeam, m_aPlayers)), sizeof(CBasePlayer*),
					  UtlVector_EnsureCapacity<CBasePlayer*>, kMaxTeams,
					  SendPropInt("player_array_element", 0, 4, 10, PROPF_UNSIGNED, SendProxy_PlayerIndex)),
	SEND_TABLE_END()

		CTeam::CTeam()
{
	NetworkStateChanged();
}

// Without this GetGlobalTeam would go on handing out a deleted team.
CTeam::~CTeam() { g_Teams.FindAndRemove(this); }

// Sent to clients wherever they are, since scores and members matter outside any view.
int CTeam::UpdateTransmitState() { return SetTransmitState(FL_EDICT_ALWAYS); }

void CTeam::Init(const char* name, int number)
{
	ResetSpawnpointIndex();
	InitializePlayers();
	SetScore(0);
	// Copies at most 31 characters and never touches the last byte, which is zero from
	// construction, so a longer name is cut but still terminated.
	strncpy(m_szTeamname, name ? name : "", sizeof(m_szTeamname) - 1);
	m_iTeamNum = number;
	NetworkStateChanged();
}

void CTeam::AddPlayer(CBasePlayer* player)
{
	// No check for duplicates: a player added twice is counted and sent twice.
	m_aPlayers.AddToTail(player);
	NetworkStateChanged();
}

void CTeam::RemovePlayer(CBasePlayer* player)
{
	m_aPlayers.FindAndRemove(player);
	NetworkStateChanged();
}

void CTeam::AddScore(int amount)
{
	if (amount == 0)
		return;
	m_iScore += amount;
	NetworkStateChanged();
}

void CTeam::SetScore(int score)
{
	if (score == m_iScore)
		return;
	m_iScore = score;
	NetworkStateChanged();
}

CTeamSpawnPoint* CTeam::SpawnPlayer(CBasePlayer* player)
{
	const int count = m_aSpawnPoints.Count();
	if (count == 0)
		return nullptr;
	// Draws a step of 1 to 3 past the last point used, or 1 without a random source. With 5
	// points, last 1 and a draw of 1, the walk tries 2, 3, 4, 0, 1 and gives up on coming back to
	// 2.
	int start = (enginerandom ? enginerandom->RandomInt(1, 3) : 1) + m_iLastSpawn;
	if (start >= count)
		start -= count;
	// A start still past the end is never met again: after four wraps the point at hand is taken untested.
	CTeamSpawnPoint* taken = nullptr;
	int position = start;
	int wraps = 0;
	for (;;)
	{
		if (position >= count)
		{
			position = 0;
			++wraps;
		}
		// The wrap count is what ends the loop when the start is out of range. With a single point
		// and a draw of 3 the start is 2: point 0 is tested on three passes and taken on the
		// fourth.
		if (wraps > 3 || m_aSpawnPoints[position]->IsValid(player))
		{
			taken = m_aSpawnPoints[position];
			break;
		}
		if (++position == start)
			return nullptr;
	}
	taken->m_OnPlayerSpawn.FireOutput(player, taken);
	m_iLastSpawn = position;
	return taken;
}

// --- spawn points ----------------------------------------------------------------------

DATA_BEGIN(CTeamSpawnPoint)
DATA_KEYFIELD(m_iDisabled, FIELD_INTEGER, "StartDisabled")
DATA_INPUTFUNC(FIELD_VOID, "Enable", InputEnable)
DATA_INPUTFUNC(FIELD_VOID, "Disable", InputDisable)
DATA_OUTPUT(m_OnPlayerSpawn, "OnPlayerSpawn")
DATA_END()
QV_ENTITY_FACTORY(info_player_teamspawn, CTeamSpawnPoint);

DATA_BEGIN(CTeamVehicleSpawnPoint)
DATA_OUTPUT(m_OnVehicleSpawn, "OnVehicleSpawn")
DATA_END()
QV_ENTITY_FACTORY(info_vehicle_groundspawn, CTeamVehicleSpawnPoint);

bool CTeamSpawnPoint::RegisterWithTeam(const char* warning)
{
	const int number = GetTeamNumber();
	if (number <= 0 || number > kMaxTeams)
	{
		// The caller's text is the format string, so it must contain exactly one %d for the
		// number.
		Warning(warning, number);
		UTIL_Remove(this);
		return false;
	}
	// A point for a team the game has not made (yet) is left out, never given to another team.
	CTeam* team = GetGlobalTeam(number);
	if (!team)
	{
		DevWarning("%s for team %d, which does not exist: not used\n", GetClassname(), number);
		return true;
	}
	// Keeps a point that activates more than once from being listed twice, which would make the
	// spawn walk favour it.
	if (team->m_aSpawnPoints.Find(this) < 0)
		team->AddSpawnpoint(this);
	return true;
}

CTeamSpawnPoint::~CTeamSpawnPoint()
{
	// The team is looked up again by number because the point keeps no pointer to it, and the team
	// may already be gone.
	if (CTeam* team = GetGlobalTeam(GetTeamNumber()))
		team->RemoveSpawnpoint(this);
}

void CTeamSpawnPoint::Activate()
{
	BaseClass::Activate();
	RegisterWithTeam("info_player_teamspawn with invalid team number: %d\n");
}

void CTeamVehicleSpawnPoint::Activate()
{
	BaseClass::Activate();
	const int number = GetTeamNumber();
	if (number <= 0 || number > kMaxTeams)
	{
		Warning("info_vehicle_groundspawn with invalid team number: %d\n", number);
		// The base Activate has applied the same range test and may already have removed this
		// entity; the check avoids a second removal.
		if (!IsMarkedForDeletion())
			UTIL_Remove(this);
	}
}

bool CTeamSpawnPoint::IsValid(CBasePlayer* player)
{
	for (CBaseEntity* other = gEntList.FindEntityInSphere(nullptr, GetAbsOrigin(), 128.0f); other;
		 other = gEntList.FindEntityInSphere(other, GetAbsOrigin(), 128.0f))
	{
		// The spawning player does not block the point, so one already standing there can still
		// use it.
		if (other->IsPlayer() && other != player)
			return false;
	}
	return true;
}
