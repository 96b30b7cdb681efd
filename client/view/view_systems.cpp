#include "client/view/view_systems.h"

namespace
{
CDetailObjectSystem g_DetailObjectSystem;
CClientThinkList g_ClientThinkList;
CPerfVisualBenchmark g_PerfVisualBenchmark;
} // namespace

CDetailObjectSystem* DetailObjectSystem() { return &g_DetailObjectSystem; }
CClientThinkList* ClientThinkList() { return &g_ClientThinkList; }
CPerfVisualBenchmark* PerfVisualBenchmark() { return &g_PerfVisualBenchmark; }
