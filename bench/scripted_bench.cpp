// Scripted sequences and targets with the server linked in-process: a sequence
// finding its NPC by class within a radius among 200 NPCs, and one hand-over of
// a user from a scripted target to the next of its chain.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_scriptedsequence.h"
#include "server/ai/ai_scriptedtarget.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

namespace
{
std::vector<CBaseEntity*> SpawnGrid(CQvHost& host, int count)
{
	host.EngineTrace().LoadWorld("maps/scripted_bench.world", "-4096 -4096 -16  4096 4096 0  1\n");
	std::vector<CBaseEntity*> npcs;
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* npc = CreateEntityByName("npc_sample");
		npc->KeyValue("model", "models/npc_sample.mdl");
		npc->SetAbsOrigin(Vector(static_cast<float>(i % 20) * 64.0f, static_cast<float>(i / 20) * 64.0f, 0.0f));
		DispatchSpawn(npc);
		npcs.push_back(npc);
	}
	host.RunTicks(20);
	return npcs;
}

// The class search walks every entity of the level: the sequence's radius holds only the last NPC made.
void BM_FindScriptEntityByClassAmong200NPCs(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	CQvHost& host = *BenchHost();
	std::vector<CBaseEntity*> made = SpawnGrid(host, 200);
	auto* sequence = static_cast<CAI_ScriptedSequence*>(CreateEntityByName("scripted_sequence"));
	sequence->KeyValue("targetname", "bench_sequence");
	sequence->KeyValue("m_iszEntity", "npc_sample");
	sequence->KeyValue("m_flRadius", "48");
	sequence->SetAbsOrigin(made.back()->GetAbsOrigin() + Vector(8, 0, 0));
	DispatchSpawn(sequence);
	made.push_back(sequence);
	CAI_BaseNPC* found = nullptr;
	for (auto _ : state)
	{
		found = sequence->FindScriptEntity();
		benchmark::DoNotOptimize(found);
	}
	if (found != made[made.size() - 2])
		state.SkipWithError("the search found the wrong NPC");
	BenchRemoveAll(made);
}
BENCHMARK(BM_FindScriptEntityByClassAmong200NPCs)->Unit(benchmark::kMicrosecond);

// Two targets that name each other, without a pause: every call hands the user on.
void BM_NextScriptedTargetHandOver(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	CQvHost& host = *BenchHost();
	std::vector<CBaseEntity*> made = SpawnGrid(host, 1);
	CScriptedTarget* targets[2];
	const char* names[2] = {"bench_a", "bench_b"};
	for (int i = 0; i < 2; ++i)
	{
		targets[i] = static_cast<CScriptedTarget*>(CreateEntityByName("scripted_target"));
		targets[i]->KeyValue("targetname", names[i]);
		targets[i]->KeyValue("target", names[1 - i]);
		targets[i]->KeyValue("PauseDuration", "0");
		targets[i]->KeyValue("StartDisabled", "1");
		targets[i]->SetAbsOrigin(Vector(64.0f + 64.0f * static_cast<float>(i), 64.0f, 8.0f));
		DispatchSpawn(targets[i]);
		made.push_back(targets[i]);
	}
	targets[0]->SetTarget(made[0]);
	CScriptedTarget* holder = targets[0];
	for (auto _ : state)
		holder = static_cast<CScriptedTarget*>(holder->NextScriptedTarget());
	if (!holder || holder->GetUser() != made[0])
		state.SkipWithError("the user was lost on the way");
	BenchRemoveAll(made);
}
BENCHMARK(BM_NextScriptedTargetHandOver)->Unit(benchmark::kNanosecond);
} // namespace
