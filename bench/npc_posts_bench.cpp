// NPCs at their posts with the server linked in-process: one searchlight update,
// its turn and its trace against the world, while it sweeps after a moving point;
// and a mounted gunner's choice of enemy among 30 it remembers, half of them
// outside its gun's reach.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/ai_behaviors/ai_behavior_functank.h"
#include "server/ai_behaviors/ai_spotlight.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/weapons/func_tank.h"

namespace
{
// Drives two NPC aiming jobs directly, with no server ticks in the timed loops. The searchlight
// gets a new target point before each update, so it keeps having somewhere to turn. The gunner is
// seated and its memory filled beforehand, so that its loop holds nothing but the choice of enemy.
// Both load their own small world first and remove their entities at the end.
void BM_SpotlightUpdateWithTrace(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost& host = *BenchHost();
	// A floor slab and a wall at x 300 to 320. The target moves at x 400, behind the wall: at its
	// widest, y 300, the straight line from the NPC's origin meets the wall at y 225, well inside
	// its 400.
	host.EngineTrace().LoadWorld("maps/npc_posts_bench.world",
								 "-2048 -2048 -16  2048 2048 0  1\n300 -400 0  320 400 200  1\n");
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_behavior_sample"));
	npc->SetAbsOrigin(Vector(0, 0, 0));
	DispatchSpawn(npc);
	g_engineGlobals->frametime = 0.1f;
	{
		// The inner scope destroys the light before the NPC it was set up with is removed.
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

void BM_FuncTankBestEnemyOver30Records(benchmark::State& state)
{
	BenchTarget(state, "time < 10 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/npc_posts_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	SetDeveloperLevel(0);
	std::vector<CBaseEntity*> made;
	// Keys go in before DispatchSpawn, and everything made is recorded for the removal at the end.
	auto spawn = [&made](const char* className, const std::vector<std::pair<const char*, std::string>>& keys)
	{
		CBaseEntity* entity = CreateEntityByName(className);
		for (const auto& key : keys)
			entity->KeyValue(key.first, key.second.c_str());
		DispatchSpawn(entity);
		made.push_back(entity);
		return entity;
	};
	spawn("info_target", {{"targetname", "seat"}, {"origin", "0 0 0"}});
	// Faces +x and turns 45 degrees each way.
	auto* gun = static_cast<CFuncTank*>(spawn(
		"func_tank", {{"targetname", "gun"}, {"origin", "100 0 40"}, {"spawnflags", "1024"}, {"npc_man_point", "seat"},
					  {"yawrange", "45"}, {"pitchrange", "30"}, {"yawrate", "90"}, {"pitchrate", "90"},
					  {"firerate", "5"}, {"ammo_count", "-1"}, {"bullet", "0"}}));
	gun->Activate();
	auto* gunner = static_cast<CAI_BaseNPC*>(spawn("npc_behavior_sample", {{"origin", "0 0 0"}}));
	CAI_FuncTankBehavior* crew = FindFuncTankBehavior(gunner);
	crew->SetFuncTank(gun);
	if (!gun->BeginControl(gunner))
	{
		state.SkipWithError("the gunner could not take the gun");
		return;
	}
	// Set by hand, as the gunner never walks to the seat here.
	crew->m_bMounted = true;
	gunner->SetNextThink(-1.0f);
	// Three rows of ten on an arc in front of the gun: the outer ones out of its reach.
	for (int i = 0; i < 30; ++i)
	{
		// Angles run from -70 to 56 degrees in steps of 14, so seven of each ten lie within the
		// gun's 45 degree yaw. Raider 25 is at 0 degrees and range 800, which puts it at x 900.
		const float angle = (-70.0f + 14.0f * static_cast<float>(i % 10)) * 3.14159265f / 180.0f;
		const float range = 400.0f + 200.0f * static_cast<float>(i / 10);
		const std::string name = "raider" + std::to_string(i);
		const std::string origin =
			std::to_string(100.0f + range * std::cos(angle)) + " " + std::to_string(range * std::sin(angle)) + " 0";
		auto* raider = static_cast<CAI_BaseNPC*>(
			spawn("npc_sample", {{"targetname", name}, {"model", "models/npc_sample.mdl"}, {"origin", origin}}));
		raider->SetNextThink(-1.0f);
		// Priorities 0, 1 and 2 take turns, so raiders at the same range differ in priority.
		gunner->AddEntityRelationship(raider, D_HT, i % 3);
		gunner->GetEnemies()->UpdateRecord(nullptr, raider, raider->GetAbsOrigin(), 0.0f, true);
	}
	CBaseEntity* best = nullptr;
	for (auto _ : state)
	{
		best = crew->BestEnemy();
		benchmark::DoNotOptimize(best);
	}
	// These show what was measured: how many records were searched, and whether the last search
	// found anyone.
	state.counters["records"] = gunner->GetEnemies()->NumEnemies();
	state.counters["chosen"] = best ? 1 : 0;
	// The gunner lets go of the gun while both still exist; the loop below removes them.
	gun->EndControl();
	for (CBaseEntity* entity : made)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_FuncTankBestEnemyOver30Records)->Unit(benchmark::kMicrosecond);
} // namespace
