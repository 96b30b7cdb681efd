/*
 * Keeps a registry of the live team entities and answers membership questions by walking it.
 * Constructors add to the registry and destructors take away, so lookups see just the teams that
 * exist now. The searches stop at the first match, which makes creation order decide between
 * duplicates.
 */
#include "client/player/c_team.h"

#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"

namespace
{
CUtlVector<C_Team*>& Teams()
{
	// Built on first use, so it is ready even for a team constructed during static initialisation.
	static CUtlVector<C_Team*> teams;
	return teams;
}
} // namespace

QV_CLIENT_CLASS_IMPL(C_Team, DT_Team, CTeam);
RECV_TABLE_BEGIN(C_Team, DT_Team)
RecvPropInt(RECV_MEMBER(m_iTeamNum)), RecvPropInt(RECV_MEMBER(m_iScore)),
	RecvPropString(RECV_MEMBER_TABLE(m_szTeamname), sizeof(C_Team::m_szTeamname)),
	RecvPropUtlVector("\"player_array\"", static_cast<int>(offsetof(C_Team, m_aPlayers)), int, C_Team::kMaxMembers,
					  RecvPropInt("player_array_element", 0, 4)),
RECV_TABLE_END()

C_Team::C_Team() { Teams().AddToTail(this); }

// Without this the lookups below would follow a pointer to a destroyed team.
C_Team::~C_Team() { Teams().FindAndRemove(this); }

bool C_Team::HasMember(int playerSlot)
{
	for (int i = 0; i < m_aPlayers.Count(); ++i)
		if (m_aPlayers[i] == playerSlot)
			return true;
	return false;
}

C_BaseEntity* C_Team::GetMember(int i)
{
	if (i < 0 || i >= m_aPlayers.Count())
		return nullptr;
	return ClientEntityList().GetBaseEntity(m_aPlayers[i]);
}

C_Team* FindTeamByNumber(int team)
{
	const CUtlVector<C_Team*>& teams = Teams();
	// A team whose number has not arrived yet still holds 0 and therefore matches a search for
	// team 0.
	for (int i = 0; i < teams.Count(); ++i)
		if (C_Team* t = teams[i]; t->GetTeamNumber() == team)
			return t;
	return nullptr;
}

C_Team* FindTeamOfPlayer(int playerSlot)
{
	const CUtlVector<C_Team*>& teams = Teams();
	for (int i = 0; i < teams.Count(); ++i)
		if (C_Team* t = teams[i]; t->HasMember(playerSlot))
			return t;
	return nullptr;
}

C_Team* FindTeamOfPlayer(C_BaseEntity* player) { return player ? FindTeamOfPlayer(player->entindex()) : nullptr; }

// Both slots must be in the same team's list. Two players who are on no team do not share one, and
// a slot shares with itself only when it is on a team.
bool ShareTeam(int slotA, int slotB)
{
	const CUtlVector<C_Team*>& teams = Teams();
	for (int i = 0; i < teams.Count(); ++i)
		if (C_Team* t = teams[i]; t->HasMember(slotA) && t->HasMember(slotB))
			return true;
	return false;
}

C_Team* FindLocalTeam()
{
	if (!engine || !engine->IsConnected())
		return nullptr;
	return FindTeamOfPlayer(engine->GetLocalPlayer());
}

// With two team entities this gives 3, and with none it gives 1.
int CountTeams() { return Teams().Count() + 1; }
