#include "client/view/view_systems.h"

namespace
{
CDetailObjectSystem g_DetailObjectSystem;
CClientShadowMgr g_ClientShadowMgr;
CClientThinkList g_ClientThinkList;
CPerfVisualBenchmark g_PerfVisualBenchmark;
} // namespace

CDetailObjectSystem* DetailObjectSystem() { return &g_DetailObjectSystem; }
CClientShadowMgr* ClientShadowMgr() { return &g_ClientShadowMgr; }
CClientThinkList* ClientThinkList() { return &g_ClientThinkList; }
CPerfVisualBenchmark* PerfVisualBenchmark() { return &g_PerfVisualBenchmark; }
