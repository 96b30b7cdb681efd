#include "client/hud/voice_status.h"

namespace
{
CVoiceStatus* g_pVoiceStatus = nullptr;
} // namespace

void CVoiceStatus::Init(IVoiceStatusHelper* helper, panex::PanelHandle parentPanel)
{
	m_pHelper = helper;
	m_parentPanel = parentPanel;
}

bool CVoiceStatus::IsPlayerBlocked(int playerIndex) const
{
	return playerIndex >= 1 && playerIndex <= kMaxPlayers && m_blocked[playerIndex];
}

void CVoiceStatus::SetPlayerBlockedState(int playerIndex, bool blocked)
{
	if (playerIndex >= 1 && playerIndex <= kMaxPlayers)
		m_blocked[playerIndex] = blocked;
}

CVoiceStatus* GetVoiceStatus()
{
	if (!g_pVoiceStatus)
		g_pVoiceStatus = new CVoiceStatus;
	return g_pVoiceStatus;
}

bool VoiceStatusExists() { return g_pVoiceStatus != nullptr; }

void DestroyVoiceStatus()
{
	delete g_pVoiceStatus;
	g_pVoiceStatus = nullptr;
}
