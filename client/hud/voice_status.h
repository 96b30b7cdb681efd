#pragma once
// The client's side of voice chat: who is talking, whom the server lets this
// player hear, whose voice he has muted (kept in "voice_ban.dt"), and what the
// server is told of it ("VModEnable", "vban").
#include <cstdint>

#include "client/hud/voice_mutelist.h"
#include "platform/engine/panex/panex_types.h"

class CBitBufferReader;
class IMaterial;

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
	static constexpr int kMaxPlayers = 32;
	// The most the server is sent in one "vban" line.
	static constexpr int kMaxCommandLength = 2048;

	CVoiceStatus() = default;
	virtual ~CVoiceStatus();
	virtual int Init(IVoiceStatusHelper* helper, panex::PanelHandle parentPanel);
	virtual void VidInit() {}

	// Once a second at most, the server hears of changed settings and bans.
	void Frame(double frameTime);
	// The engine's word that a player (1-32), the local player (-1) or his second voice (-2)
	// starts or stops talking.
	void UpdateSpeakerStatus(int entityIndex, bool talking);
	void HandleVoiceMaskMsg(CBitBufferReader& message);
	void HandleReqStateMsg();
	void UpdateServerState(bool forced);

	bool IsPlayerBlocked(int entityIndex) const;
	// Muting works only on a player the server lets this one hear.
	void SetPlayerBlockedState(int entityIndex, bool blocked);
	bool IsPlayerSpeaking(int entityIndex) const { return HasBit(m_SpeakingPlayers, entityIndex); }
	bool IsPlayerAudible(int entityIndex) const { return HasBit(m_AudiblePlayers, entityIndex); }
	bool HasPlayerTalked(int entityIndex) const { return HasBit(m_TalkedPlayers, entityIndex); }
	void ClearSquelch();
	// The speaking icon above the head of every talking player in the current 3-D view.
	void DrawHeadLabels();

	IVoiceStatusHelper* Helper() const { return m_pHelper; }
	panex::PanelHandle ParentPanel() const { return m_parentPanel; }
	bool IsLocalPlayerTalking() const { return m_bTalking; }
	bool IsServerAcking() const { return m_bServerAcked; }
	bool BanListLoaded() const { return m_bBanMgrInitialized; }
	int LastVoiceEnable() const { return m_bServerModEnable; }
	uint32_t AudiblePlayers() const { return m_AudiblePlayers; }
	uint32_t ServerBannedPlayers() const { return m_ServerBannedPlayers; }
	CVoiceMuteList& BanMgr() { return m_BanMgr; }

private:
	static bool HasBit(uint32_t set, int entityIndex)
	{
		return entityIndex >= 1 && entityIndex <= kMaxPlayers && (set >> (entityIndex - 1)) & 1u;
	}
	static void SetBit(uint32_t& set, int entityIndex, bool on);
	// The engine's identity of a player; false when it has no record of him.
	static bool PlayerIdentity(int entityIndex, CVoiceMuteList::Identity& id);

	float m_LastUpdateServerState = 0.0f;
	int m_bServerModEnable = -1;
	panex::PanelHandle m_parentPanel = panex::kNoPanel;
	uint32_t m_SpeakingPlayers = 0;
	uint32_t m_AudiblePlayers = 0;
	uint32_t m_TalkedPlayers = 0;
	uint32_t m_ServerBannedPlayers = 0;
	IVoiceStatusHelper* m_pHelper = nullptr;
	bool m_bInSquelchMode = false;
	bool m_bTalking = false;
	bool m_bServerAcked = false;
	CVoiceMuteList m_BanMgr;
	IMaterial* m_pLocalBitmap = nullptr;
	bool m_bBanMgrInitialized = false;
};

// Made on first use.
CVoiceStatus* GetVoiceStatus();
bool VoiceStatusExists();
void DestroyVoiceStatus();
