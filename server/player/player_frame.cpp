#include "server/player/player_frame.h"

#include <cfloat>

#include "server/entry/eventlog.h"
#include "server/player/player.h"

namespace
{
class CKR2EventLog final : public CEventLog
{
};
CKR2EventLog g_KR2EventLog;
} // namespace

void UpdateAllClientData() {}

IGameSystem* GameEventLogSystem() { return &g_KR2EventLog; }

float PlayerCommandTimeBase(CBaseEntity*) { return -FLT_MAX; }

bool PlayerPredictsWeapons(CBaseEntity* player)
{
	CBasePlayer* client = ToBasePlayer(player);
	return client && client->m_bPredictWeapons;
}
