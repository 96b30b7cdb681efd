// NPCs at their posts with the server linked in-process: one searchlight update,
// its turn and its trace against the world, while it sweeps after a moving point.
#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_spotlight.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

namespace
{
void BM_SpotlightUpdateWithTrace(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/npc_posts_bench.world",
								 "-2048 -2048 -16  2048 2048 0  1\n300 -400 0  320 400 200  1\n");
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_behavior_sample"));
	npc->SetAbsOrigin(Vector(0, 0, 0));
	DispatchSpawn(npc);
	g_engineGlobals->frametime = 0.1f;
	{
		CAI_Spotlight light;
		light.Init(npc, CAI_Spotlight::SPOTLIGHT_NO_DYNAMIC_LIGHT, 45.0f, 500.0f);
		light.SpotlightCreate(0, Vector(1, 0, 0));
		float sweep = 0.0f;
		for (auto _ : state)
		{
			sweep += 0.01f;
			light.SetSpotlightTargetPos(Vector(400.0f, 300.0f * std::sin(sweep), 40.0f));
			light.Update();
		}
		benchmark::DoNotOptimize(light.m_vSpotlightDir);
	}
	UTIL_Remove(npc);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_SpotlightUpdateWithTrace)->Unit(benchmark::kMicrosecond);
} // namespace
