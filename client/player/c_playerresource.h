#pragma once
// The server's per-slot player table (ping, score, deaths, team, ...), one per
// game, answering the HUD's questions through IGameResources.
#include <string>

#include "client/entry/c_baseentity.h"
#include "client/player/igameresources.h"

class C_PlayerResource : public C_BaseEntity, public IGameResources
{
public:
	const char* GetNetworkClassName() const override { return "C_PlayerResource"; }
	QV_CLIENT_CLASS();
	static constexpr int kSlots = 33; // slot 0 holds no player
	static constexpr int kTeamColors = 32;

	C_PlayerResource();
	~C_PlayerResource() override;

	const char* GetTeamName(int team) override;
	int GetTeamScore(int team) override;
	const Color& GetTeamColor(int team) override;
	bool IsConnected(int index) override;
	bool IsAlive(int index) override;
	bool IsFakePlayer(int index) override;
	// The table answers by slot; the entity's own questions about itself stay reachable.
	using C_BaseEntity::GetHealth;
	using C_BaseEntity::IsLocalPlayer;
	using C_BaseEntity::GetTeam;
	bool IsLocalPlayer(int index) override;
	const char* GetPlayerName(int index) override;
	int GetPlayerScore(int index) override;
	int GetPing(int index) override;
	int GetDeaths(int index) override;
	int GetFrags(int index) override;
	int GetTeam(int index) override;
	int GetHealth(int index) override;
	virtual bool IsBroadcastRelay(int index);
	virtual int GetCameraZone(int index);

	char m_szName[kSlots][32];
	int m_iPing[kSlots];
	int m_iScore[kSlots];
	int m_iDeaths[kSlots];
	bool m_bConnected[kSlots];
	int m_iTeam[kSlots];
	bool m_bAlive[kSlots];
	int m_iHealth[kSlots];
	int m_intCameraZone[kSlots];
	Color m_Colors[kTeamColors];

private:
	bool InSlots(int index) const { return index >= 0 && index < kSlots; }
	bool Connected(int index) const { return InSlots(index) && m_bConnected[index]; }
};

extern C_PlayerResource* g_PR;
