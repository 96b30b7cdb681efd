// The simple talker with the server linked in-process: ten Skarneths stand
// round the player, each having said five idle lines, and each in turn chooses
// its idle speech (the chatter roll, the look at the player, eye contact) the
// way its schedule translation asks every time it would idle.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/host_clients.h"
#include "server/ai/ai_default_ids.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/npc_allies/npc_skarneth.h"
#include "server/player/player.h"

namespace
{
void BM_IdleSpeechChoiceAmong10Talkers(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost& host = *BenchHost();
	host.Clients().Connect(1, "Player");
	CBasePlayer* player = UTIL_GetLocalPlayer();
	const Vector centre = player ? player->GetAbsOrigin() : Vector(0, 0, 0);
	std::vector<CNPC_Skarneth*> talkers;
	for (int i = 0; i < 10; ++i)
	{
		auto* talker = static_cast<CNPC_Skarneth*>(CreateEntityByName("npc_skarneth"));
		talker->SetAbsOrigin(centre + Vector(60.0f + 20.0f * static_cast<float>(i), 40.0f * static_cast<float>(i % 3), 0));
		DispatchSpawn(talker);
		talker->SetState(NPC_STATE_IDLE);
		talker->m_nSpeak = 5;
		talkers.push_back(talker);
	}
	size_t next = 0;
	for (auto _ : state)
	{
		CNPC_Skarneth* talker = talkers[next];
		talker->SetCondition(COND_SEE_PLAYER);
		talker->m_flNextIdleSpeechTime = 0.0f;
		benchmark::DoNotOptimize(talker->SelectNonCombatSpeech());
		next = next + 1 < talkers.size() ? next + 1 : 0;
	}
	for (CNPC_Skarneth* talker : talkers)
		UTIL_Remove(talker);
	gEntList.CleanupDeleteList();
	host.Clients().Disconnect(1, "done");
}
BENCHMARK(BM_IdleSpeechChoiceAmong10Talkers);
} // namespace
