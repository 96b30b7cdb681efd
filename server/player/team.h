#pragma once
// Teams: one networked entity per team ("team_manager") with its number, name,
// score, players and spawn points. The global list holds them by team number;
// the team-play rules make them (0 unassigned, 1 spectators, then one per team
// name the players bring).
#include "brodel1/containers/utlvector.h"
#include "server/entity/baseentity.h"
#include "server/entity/sendprop.h"

class CBasePlayer;
class CTeamSpawnPoint;

class CTeam : public CBaseEntity
{
public:
	QV_CLASS(CTeam, CBaseEntity);
	QV_SERVER_CLASS();

	CTeam();
	~CTeam() override;

	virtual void Init(const char* name, int number);
	virtual int GetTeamNumber() { return m_iTeamNum; }
	virtual const char* GetName() { return m_szTeamname; }
	virtual void UpdateClientData(CBasePlayer*) {}
	// Whether the entity is sent to that player whatever the player sees.
	virtual bool ShouldTransmitToPlayer(CBasePlayer*, CBaseEntity*) { return false; }
	virtual void ResetSpawnpointIndex() { m_iLastSpawn = 0; }
	virtual void AddSpawnpoint(CTeamSpawnPoint* point) { m_aSpawnPoints.AddToTail(point); }
	virtual void RemoveSpawnpoint(CTeamSpawnPoint* point) { m_aSpawnPoints.FindAndRemove(point); }
	// A free spawn point after the one used last, or none when every one is taken.
	virtual CTeamSpawnPoint* SpawnPlayer(CBasePlayer* player);
	virtual void InitializePlayers() {}
	virtual void AddPlayer(CBasePlayer* player);
	virtual void RemovePlayer(CBasePlayer* player);
	virtual int GetNumPlayers() { return m_aPlayers.Count(); }
	virtual CBasePlayer* GetPlayer(int index) { return m_aPlayers.IsValidIndex(index) ? m_aPlayers[index] : nullptr; }
	virtual void AddScore(int amount);
	virtual void SetScore(int score);
	virtual int GetScore() { return m_iScore; }

	void Precache() override {}
	void Think() override {}
	int UpdateTransmitState() override;

	// The spawn walk starts this many points after the one used last (1 to 3 by default).
	int m_iLastSpawn = 0;
	CUtlVector<CTeamSpawnPoint*> m_aSpawnPoints;
	CUtlVector<CBasePlayer*> m_aPlayers;
	char m_szTeamname[32] = {};
	int32_t m_iScore = 0;
	int32_t m_iTeamNum = 0;
};

// A map's spawn point for the team of its number ("TeamNum").
class CTeamSpawnPoint : public CBaseEntity
{
public:
	QV_CLASS(CTeamSpawnPoint, CBaseEntity);
	DATA_DECLARE();

	~CTeamSpawnPoint() override;
	void Activate() override;
	// No other player within 128 units.
	virtual bool IsValid(CBasePlayer* player);
	void InputEnable(InputData&) { m_iDisabled = 0; }
	void InputDisable(InputData&) { m_iDisabled = 1; }

	int m_iDisabled = 0;
	COutputEvent m_OnPlayerSpawn;

protected:
	// Registers with the team of its number; answers false when it removed itself.
	bool RegisterWithTeam(const char* warning);
};

class CTeamVehicleSpawnPoint : public CTeamSpawnPoint
{
public:
	QV_CLASS(CTeamVehicleSpawnPoint, CTeamSpawnPoint);
	DATA_DECLARE();

	void Activate() override;

	COutputEvent m_OnVehicleSpawn;
};

int GetNumberOfTeams();
// The team at that index of the global list, null outside it.
CTeam* GetGlobalTeam(int index);
// Makes the next team of the list (number = its index); null when the list holds 32.
// The game itself makes no team: a team game without one has no teammates.
CTeam* CreateGlobalTeam(const char* name);
