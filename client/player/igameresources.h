#pragma once
// What the HUD and the viewport panels ask about players and teams, without
// touching the player entities themselves. An index is a player slot (1-32).
#include "brodel1/keyvalues/color.h"

class IGameResources
{
public:
	virtual ~IGameResources() = default;
	virtual const char* GetTeamName(int team) = 0;
	virtual int GetTeamScore(int team) = 0;
	virtual const Color& GetTeamColor(int team) = 0;
	virtual bool IsConnected(int index) = 0;
	virtual bool IsAlive(int index) = 0;
	virtual bool IsFakePlayer(int index) = 0;
	virtual bool IsLocalPlayer(int index) = 0;
	virtual const char* GetPlayerName(int index) = 0;
	virtual int GetPlayerScore(int index) = 0;
	virtual int GetPing(int index) = 0;
	virtual int GetDeaths(int index) = 0;
	virtual int GetFrags(int index) = 0;
	virtual int GetTeam(int index) = 0;
	virtual int GetHealth(int index) = 0;
};

// The player resource's answers; null before the server's resource entity arrived.
IGameResources* GetGameResources();
