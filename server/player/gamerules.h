#pragma once
// The game's one rules object; null until the rules are created.
class CGameRules
{
public:
	virtual ~CGameRules() = default;
	virtual const char* GetGameDescription() = 0;
	// The rules' end-of-tick step, after every player's client data was updated.
	virtual void EndGameFrame() {}
	virtual bool IsMultiplayer() { return false; }
};

extern CGameRules* g_pGameRules;
