#pragma once
// A team as the server networks it: number, name, score and member slots. Every
// team entity is on one list, in the order they were made.
#include <string>

#include "client/entry/c_baseentity.h"
#include "brodel1/containers/utlvector.h"

class C_Team : public C_BaseEntity
{
public:
	const char* GetNetworkClassName() const override { return "C_Team"; }
	QV_CLIENT_CLASS();
	static constexpr int kMaxMembers = 32;

	C_Team();
	~C_Team() override;

	int GetTeamNumber() const override { return m_iTeamNum; }
	virtual const char* GetTeamNameText() { return m_szTeamname; }
	virtual int GetTeamScoreValue() { return m_iScore; }
	// Counters the server keeps for itself; nothing here fills them.
	virtual int GetRoundsWon() { return m_iRoundsWon; }
	virtual int GetPrivateTeamScore() { return m_iPrivateScore; }
	virtual int GetMemberCount() { return m_aPlayers.Count(); }
	virtual bool HasMember(int playerSlot);
	// The client entity of the i-th member, null when out of range or not here.
	C_BaseEntity* GetMember(int i);

	CUtlVector<int> m_aPlayers;
	char m_szTeamname[32] = {};
	int m_iScore = 0;
	int m_iRoundsWon = 0;
	int m_iPrivateScore = 0;
	int m_iTeamNum = 0;
};

C_Team* FindTeamByNumber(int team);
C_Team* FindTeamOfPlayer(int playerSlot);
// A player entity's team, by its entity index (its slot); none for no entity.
C_Team* FindTeamOfPlayer(C_BaseEntity* player);
bool ShareTeam(int slotA, int slotB);
// Null without an engine connection or a local player on a team.
C_Team* FindLocalTeam();
// The team entities plus one (the unassigned).
int CountTeams();
