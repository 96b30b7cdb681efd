#pragma once
// The server's side of voice chat: who may hear whom. The manager only keeps
// what the rules hand it; nobody is muted, no masks are sent and no voice
// command is handled.
// Stand-in: waits for CMultiplayRules.
class CBasePlayer;
class CBaseEntity;

// The rules' answer to which players may hear which.
class IVoiceGameMgrHelper
{
public:
	virtual ~IVoiceGameMgrHelper() = default;
	virtual bool CanPlayerHearPlayer(CBasePlayer* listener, CBasePlayer* talker) = 0;
};

class CVoiceGameMgr
{
public:
	virtual ~CVoiceGameMgr() = default;

	bool Init(IVoiceGameMgrHelper* helper, int maxClients);
	// Handles "vban" and "VModEnable"; false for any other command.
	bool ClientCommand(CBaseEntity* player, const char* command);
	void Update(double frameTime);

	IVoiceGameMgrHelper* GetHelper() const { return m_pHelper; }
	int GetMaxClients() const { return m_nMaxPlayers; }

private:
	IVoiceGameMgrHelper* m_pHelper = nullptr;
	int m_nMaxPlayers = 0;
};

CVoiceGameMgr* GetVoiceGameMgr();
// The game's permission object, handed to the manager by every rules object.
extern IVoiceGameMgrHelper* g_pVoiceGameMgrHelper;
