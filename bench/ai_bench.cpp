// The AI core with the server linked in-process: one tick's thinks of 100 idle
// NPCs, each making its decision, and compiling the 78 base schedule texts.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

namespace
{
void BM_CallNPCThinkOver100IdleNPCs(benchmark::State& state)
{
	BenchTarget(state, "time < 1 ms");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/ai_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	std::vector<CAI_BaseNPC*> npcs;
	for (int i = 0; i < 100; ++i)
	{
		auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("monster_generic"));
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->SetAbsOrigin(Vector(static_cast<float>(i % 10) * 64.0f, static_cast<float>(i / 10) * 64.0f, 0.0f));
		DispatchSpawn(npc);
		npcs.push_back(npc);
	}
	host.RunTicks(20);
	// Each round is a new frame 0.1 s later, so every NPC's decision is due and its frame budget starts afresh.
	for (auto _ : state)
	{
		g_engineGlobals->curtime += 0.1f;
		g_engineGlobals->tickcount += 7;
		++g_engineGlobals->framecount;
		for (CAI_BaseNPC* npc : npcs)
			npc->CallNPCThink();
	}
	state.counters["npcs"] = static_cast<double>(npcs.size());
	for (CAI_BaseNPC* npc : npcs)
		UTIL_Remove(npc);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_CallNPCThinkOver100IdleNPCs)->Unit(benchmark::kMicrosecond);

void BM_CompileTheBaseScheduleTexts(benchmark::State& state)
{
	BenchTarget(state, "time < 2 ms");
	BenchHost();
	for (auto _ : state)
	{
		g_AI_SchedulesManager.DeleteAllSchedules();
		g_AI_SchedulesManager.LoadAllSchedules();
	}
	state.counters["schedules"] = g_AI_SchedulesManager.NumSchedules();
}
BENCHMARK(BM_CompileTheBaseScheduleTexts)->Unit(benchmark::kMicrosecond);
} // namespace

