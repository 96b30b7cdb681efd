#include "client/view/view_systems.h"

namespace
{
CClientLeafSystem g_ClientLeafSystem;
CDetailObjectSystem g_DetailObjectSystem;
CClientShadowMgr g_ClientShadowMgr;
CClientThinkList g_ClientThinkList;
CPerfVisualBenchmark g_PerfVisualBenchmark;
} // namespace

CClientLeafSystem* ClientLeafSystem()
{
	return CClientLeafSystem::IsDestroyed() ? nullptr : &g_ClientLeafSystem;
}
CDetailObjectSystem* DetailObjectSystem() { return &g_DetailObjectSystem; }
CClientShadowMgr* ClientShadowMgr() { return &g_ClientShadowMgr; }
CClientThinkList* ClientThinkList() { return &g_ClientThinkList; }
CPerfVisualBenchmark* PerfVisualBenchmark() { return &g_PerfVisualBenchmark; }
