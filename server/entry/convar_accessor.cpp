/*
 * Registration flags a variable or command, hands it to the registry, then settles a variable's
 * value; without a registry it stops after flagging and unlinking.
 */
#include "server/entry/convar_accessor.h"

#include "platform/engine/convar_registry.h"

bool CGameDLL_ConVarAccessor::RegisterConCommandBase(ConCommandBase* base)
{
	base->AddFlags(FCVAR_SERVER_LIBRARY);

	const char* reapplied = nullptr;
	if (base->IsFlagSet(FCVAR_REAPPLY_DEFAULT) && !base->IsCommand())
		reapplied = static_cast<ConVar*>(base)->DefaultText();

	base->SetNextLink(nullptr);
	if (!m_pCvar)
		return true;
	m_pCvar->RegisterConCommandBase(base);

	const char* value = m_pCvar->GetCommandLineValue(base->GetName());
	// An offered value wins: with default 10 and 3 offered, the variable becomes 3.
	if (!value)
		value = reapplied;
	if (value && !base->IsCommand())
		static_cast<ConVar*>(base)->SetValueString(value);
	return true;
}

void CGameDLL_ConVarAccessor::OnConVarChanged(ConVar* var)
{
	if (m_pCvar)
		m_pCvar->ConVarChanged(var);
}
