#include "server/player/player_frame.h"

#include "platform/brodel0/vprof.h"
#include "server/entry/eventlog.h"
#include "server/player/gamerules.h"

CGameRules* g_pGameRules = nullptr;

namespace
{
class CKR2EventLog final : public CEventLog
{
};
CKR2EventLog g_KR2EventLog;
} // namespace

void GameStartFrame() { VPROF_BUDGET("GameStartFrame()", VPROF_BUDGETGROUP_OTHER_UNACCOUNTED); }

void UpdateAllClientData() {}

IGameSystem* GameEventLogSystem() { return &g_KR2EventLog; }
