/*
 * Keeps the one think list and one visual benchmark, reached through pointer accessors.
 */
#include "client/view/view_systems.h"

namespace
{
CClientThinkList g_ClientThinkList;
CPerfVisualBenchmark g_PerfVisualBenchmark;
} // namespace

CClientThinkList* ClientThinkList() { return &g_ClientThinkList; }
CPerfVisualBenchmark* PerfVisualBenchmark() { return &g_PerfVisualBenchmark; }
