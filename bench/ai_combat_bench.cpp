// NPC combat with the server linked in-process: the direction of one shot at a
// newly seen enemy (aim point, widened cone and focusing bias, the spread draw),
// and one hit on an NPC in a squad of 8 among 100 NPCs (outputs, conditions,
// enemy memory, the friends told of the attacker, the combat sound).
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_memory.h"
#include "server/animation/basecombatweapon.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"

namespace ai_combat_bench
{
CAI_BaseNPC* SpawnNPC(const Vector& origin)
{
	auto* npc = static_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	npc->KeyValue("model", "models/npc_sample.mdl");
	npc->SetAbsOrigin(origin);
	DispatchSpawn(npc);
	return npc;
}

void BM_GetActualShootTrajectoryWithSpreadAndBias(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/ai_combat_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	CAI_BaseNPC* shooter = SpawnNPC(Vector(0, 0, 0));
	CAI_BaseNPC* enemy = SpawnNPC(Vector(600, 200, 0));
	auto* gun = static_cast<CBaseCombatWeapon*>(CreateEntityByName("weapon_smg1"));
	DispatchSpawn(gun);
	shooter->Weapon_Equip(gun);
	host.RunTicks(2);
	// Seen a moment ago: the cone is still wide and the bias still growing.
	shooter->GetEnemies()->UpdateRecord(nullptr, enemy, enemy->GetAbsOrigin(), 0.0f, true);
	shooter->GetEnemies()->SetValidTime(enemy, g_engineGlobals->curtime - 0.3f);
	shooter->SetEnemy(enemy);
	const Vector origin = shooter->Weapon_ShootPosition();
	Vector sum;
	for (auto _ : state)
	{
		sum += shooter->GetActualShootTrajectory(origin);
		benchmark::DoNotOptimize(sum);
	}
	BenchRemoveAll({shooter, enemy});
}
BENCHMARK(BM_GetActualShootTrajectoryWithSpreadAndBias)->Unit(benchmark::kNanosecond);

void BM_OnTakeDamageAliveInASquadOf8Among100(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/ai_combat_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	std::vector<CAI_BaseNPC*> npcs;
	for (int i = 0; i < 100; ++i)
	{
		CAI_BaseNPC* npc = SpawnNPC(Vector(static_cast<float>(i % 10) * 64.0f, static_cast<float>(i / 10) * 64.0f, 0));
		// The first eight stand together in one squad, all within earshot of the one hurt.
		if (i % 10 < 4 && i / 10 < 2)
		{
			npc->CapabilitiesAdd(bits_CAP_SQUAD);
			npc->AddToSquad("bench_squad");
		}
		npcs.push_back(npc);
	}
	CAI_BaseNPC* attacker = SpawnNPC(Vector(-300, 0, 0));
	host.RunTicks(2);
	CAI_BaseNPC* hurt = npcs[0];
	CTakeDamageInfo hit(attacker, attacker, 1.0f, DMG_BULLET);
	// Between hits a server frame passes (untimed, with the NPCs' AI off): each hit is a new instant, so the
	// outputs and the damage sum run every time, and the combat sounds of earlier hits expire as in a game.
	CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
	// The hit alone is timed by hand: pausing the library's clocks around the frame costs as much as
	// the hit itself.
	for (auto _ : state)
	{
		host.RunTicks(1);
		hurt->SetHealth(hurt->GetMaxHealth());
		const auto start = std::chrono::steady_clock::now();
		benchmark::DoNotOptimize(hurt->OnTakeDamage_Alive(hit));
		state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
	}
	CAI_BaseNPC::m_nDebugBits &= ~bits_debugDisableAI;
	state.counters["npcs"] = static_cast<double>(npcs.size());
	std::vector<CBaseEntity*> all(npcs.begin(), npcs.end());
	all.push_back(attacker);
	BenchRemoveAll(all);
}
BENCHMARK(BM_OnTakeDamageAliveInASquadOf8Among100)->UseManualTime()->Unit(benchmark::kNanosecond);
} // namespace ai_combat_bench
