#pragma once
// Deathmatch in teams: a player's team is the one of his team number, teammates
// spare each other unless "mp_friendlyfire" is on, a team kill costs a frag, and
// the teams' scores are the sums of their players' frags. The game makes no team
// of its own, so until one exists every player stands alone.
#include "server/player/multiplay_gamerules.h"

class CTeamplayRules : public CMultiplayRules
{
public:
	typedef CMultiplayRules BaseClass;

	CTeamplayRules();

	void Precache() override;
	void Think() override;
	bool TeamplayActive() override { return true; }
	const char* GetGameDescription() override { return "Teamplay"; }
	void InitHUD(CBasePlayer* player) override;
	void ClientDisconnected(EdictSlot* edict) override;
	bool PlayerCanTakeDamage(CBasePlayer* player, CBaseEntity* attacker) override;
	bool ShouldAutoAim(CBasePlayer* player, EdictSlot* target) override;
	bool ClientCommand(const char* command, CBaseEntity* player) override;
	void ClientSettingsChanged(CBasePlayer* player) override;
	int PointsForKill(CBasePlayer* attacker, CBasePlayer* victim) override;
	void PlayerKilled(CBasePlayer* victim, const CTakeDamageInfo& info) override;
	void DeathNotice(CBasePlayer* victim, const CTakeDamageInfo& info) override;
	const char* GetTeamID(CBaseEntity* entity) override;
	int PlayerRelationship(CBaseEntity* player, CBaseEntity* target) override;
	int GetTeamIndex(const char* teamName) override;
	const char* GetIndexedTeamName(int teamIndex) override;
	bool IsValidTeam(const char* teamName) override;
	void ChangePlayerTeam(CBasePlayer*, const char*, bool, bool) override {}
	const char* SetDefaultPlayerTeam(CBasePlayer* player) override;

	// Rebuilds the team table from the team list and the players' teams, and the scores from their frags.
	void RecountTeams();
	const char* TeamWithFewestPlayers();

private:
	bool m_DisableDeathMessages = false;
	bool m_DisableDeathPenalty = false;
	bool m_teamLimit = false;
	char m_szTeamList[512] = {};
};
