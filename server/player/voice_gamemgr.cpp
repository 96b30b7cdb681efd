#include "server/player/voice_gamemgr.h"

namespace
{
const int kMaxVoiceClients = 32;
} // namespace

bool CVoiceGameMgr::Init(IVoiceGameMgrHelper* helper, int maxClients)
{
	m_pHelper = helper;
	m_nMaxPlayers = maxClients < kMaxVoiceClients ? maxClients : kMaxVoiceClients;
	return true;
}

bool CVoiceGameMgr::ClientCommand(CBaseEntity*, const char*) { return false; }

void CVoiceGameMgr::Update(double) {}

CVoiceGameMgr* GetVoiceGameMgr()
{
	static CVoiceGameMgr manager;
	return &manager;
}
