#pragma once
// Who is talking, and whose voice this player has blocked. It keeps only the
// blocked players.
// Stand-in: waits for CVoiceBanMgr.
#include "platform/engine/panex/panex_types.h"

class IVoiceStatusHelper
{
public:
	virtual ~IVoiceStatusHelper() = default;
	// The colour of a player's name (red, green, blue).
	virtual void GetPlayerTextColor(int entityIndex, int color[3]) = 0;
	virtual void UpdateCursorState() = 0;
	virtual bool CanShowSpeakerLabels() = 0;
};

class CVoiceStatus
{
public:
	static constexpr int kMaxPlayers = 64;

	void Init(IVoiceStatusHelper* helper, panex::PanelHandle parentPanel);
	void Frame(double frameTime) {}
	void VidInit() {}
	// The engine's word that a player starts or stops talking.
	void UpdateSpeakerStatus(int entityIndex, bool talking) {}
	// Players are 1..kMaxPlayers; others are never blocked and cannot be.
	bool IsPlayerBlocked(int playerIndex) const;
	void SetPlayerBlockedState(int playerIndex, bool blocked);

	IVoiceStatusHelper* Helper() const { return m_pHelper; }
	panex::PanelHandle ParentPanel() const { return m_parentPanel; }

private:
	IVoiceStatusHelper* m_pHelper = nullptr;
	panex::PanelHandle m_parentPanel = panex::kNoPanel;
	bool m_blocked[kMaxPlayers + 1] = {};
};

// Made on first use.
CVoiceStatus* GetVoiceStatus();
bool VoiceStatusExists();
void DestroyVoiceStatus();
