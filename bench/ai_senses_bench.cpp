// NPC senses with the server linked in-process: one full Sense pass (look with
// every scan timer expired, then listen) of an NPC with 30 NPCs and the player
// in range on an open floor.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_senses.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

namespace
{
// Client 1 connected: the player is one of the seen.
CQvHost* SensesHost()
{
	static CQvHost* host = StartBenchHost("office1", true);
	return host;
}

CAI_BaseNPC* SpawnNPC(const Vector& origin, float yaw)
{
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	npc->KeyValue("model", "models/npc_sample.mdl");
	npc->SetAbsOrigin(origin);
	npc->SetAbsAngles(QAngle(0, yaw, 0));
	DispatchSpawn(npc);
	return npc;
}

void BM_SenseWith30NPCsAndThePlayerInRange(benchmark::State& state)
{
	BenchTarget(state, "time < 30 us");
	CQvHost& host = *SensesHost();
	host.EngineTrace().LoadWorld("maps/ai_senses_bench.world", "-4096 -4096 -16  4096 4096 0  1\n");
	// The looker faces +x; the others stand in a 6 x 5 block ahead of it, the player beside them.
	CAI_BaseNPC* looker = SpawnNPC(Vector(0, 0, 0), 0.0f);
	std::vector<CAI_BaseNPC*> others;
	for (int i = 0; i < 30; ++i)
		others.push_back(SpawnNPC(Vector(200.0f + (i % 6) * 80.0f, -200.0f + (i / 6) * 80.0f, 0), 180.0f));
	CBaseEntity* player = UTIL_PlayerByIndex(1);
	if (player)
		player->SetAbsOrigin(Vector(300, 250, 0));
	host.RunTicks(5);
	CAI_Senses* senses = looker->GetSenses();
	for (auto _ : state)
	{
		// A second later every scan timer has run out.
		g_engineGlobals->curtime += 1.0f;
		senses->Sense();
	}
	SightListCursor it;
	int seen = 0;
	for (CBaseEntity* entity = senses->FirstSeen(&it); entity; entity = senses->NextSeen(&it))
		++seen;
	state.counters["seen"] = seen;
	UTIL_Remove(looker);
	for (CAI_BaseNPC* npc : others)
		UTIL_Remove(npc);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_SenseWith30NPCsAndThePlayerInRange)->Unit(benchmark::kMicrosecond);
} // namespace
