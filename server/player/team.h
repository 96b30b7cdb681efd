#pragma once
// Teams: entities the game's rules create, each with a name and its players.
// The global list stays empty.
// Stand-in: waits for CTeamplayRules.
#include "brodel1/containers/utlvector.h"
#include "server/entity/baseentity.h"

class CBasePlayer;

class CTeam : public CBaseEntity
{
public:
	QV_CLASS(CTeam, CBaseEntity);

	virtual const char* GetName() { return m_szTeamname; }
	// Whether the entity is sent to that player whatever the player sees.
	virtual bool ShouldTransmitToPlayer(CBasePlayer* recipient, CBaseEntity* entity) { return false; }
	virtual int GetNumPlayers() { return m_aPlayers.Count(); }
	virtual CBasePlayer* GetPlayer(int index) { return m_aPlayers.IsValidIndex(index) ? m_aPlayers[index] : nullptr; }

	char m_szTeamname[32] = {};
	CUtlVector<CBasePlayer*> m_aPlayers;
};

int GetNumberOfTeams();
// The team at that index of the global list, null outside it.
CTeam* GetGlobalTeam(int index);
