#pragma once
// The server's side of voice chat: for every pair of clients, whether the
// receiver may hear the sender. Each client sends the players it muted ("vban")
// and whether it talks at all ("VModEnable"); the rules' permission object says
// who may hear whom; every 0.3 s the engine learns the answer and each client
// gets its masks when they changed.
#include <cstdint>

class CBasePlayer;
class CBaseEntity;
struct EdictSlot;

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
	// A new client of that slot is asked for its voice state and sent its masks afresh.
	void ClientConnected(EdictSlot* edict);
	// Handles "vban" and "VModEnable"; false for any other command.
	bool ClientCommand(CBaseEntity* player, const char* command);
	void Update(double frameTime);
	void UpdateMasks();

	IVoiceGameMgrHelper* GetHelper() const { return m_pHelper; }
	int GetMaxClients() const { return m_nMaxPlayers; }
	// Client slot k's mask of muted players (bit j: player j+1).
	uint32_t BanMask(int slot) const;
	bool VoiceEnabled(int slot) const;

private:
	IVoiceGameMgrHelper* m_pHelper = nullptr;
	int m_nMaxPlayers = 0;
	double m_UpdateInterval = 0.0;
};

CVoiceGameMgr* GetVoiceGameMgr();
// The game's permission object, handed to the manager by every rules object.
extern IVoiceGameMgrHelper* g_pVoiceGameMgrHelper;
// Prints only while "voice_serverdebug" is on.
void VoiceServerDebug(const char* format, ...);
