#pragma once
#include "brodel1/convar/convar.h"

class IConVarRegistry;

// Hands the server library's variables and commands to the engine's console,
// marking them as the server's and giving them the value the console holds.
class CGameDLL_ConVarAccessor : public IConCommandBaseAccessor
{
public:
	explicit CGameDLL_ConVarAccessor(IConVarRegistry* cvar) : m_pCvar(cvar) {}
	virtual ~CGameDLL_ConVarAccessor() = default;

	bool RegisterConCommandBase(ConCommandBase* base) override;
	void OnConVarChanged(ConVar* var) override;

private:
	IConVarRegistry* m_pCvar;
};
