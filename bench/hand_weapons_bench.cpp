// The hand weapons: the shotgun's double shot of twelve pellets into a room of
// 50 boxes, and the crowbar's NPC melee decision.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/host_services.h"
#include "platform/engine/globalvars.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/baseentity.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"
#include "server/weapons/weapon_crowbar.h"
#include "server/weapons/weapon_shotgun.h"

namespace
{
// The weapons sample with its player (one host per process).
CQvHost* RangeHost()
{
	static CQvHost* host = StartBenchHost("weapons_demo", true, 1);
	return host;
}

// The range's floor and walls with 50 boxes in five rows ahead of the player.
void BuildBoxRoom(CHostEngineTrace& trace)
{
	trace.ClearWorld();
	trace.AddWorldBox(Vector(-1024, -512, -16), Vector(1024, 512, 0), 1);
	trace.AddWorldBox(Vector(1008, -512, 0), Vector(1024, 512, 192), 1);
	for (int i = 0; i < 50; ++i)
	{
		const float x = 100.0f + 150.0f * static_cast<float>(i / 10);
		const float y = -450.0f + 100.0f * static_cast<float>(i % 10);
		trace.AddWorldBox(Vector(x, y, 0), Vector(x + 24, y + 24, 48), 1);
	}
}

void BM_ShotgunDoubleShotFiftyBoxes(benchmark::State& state)
{
	BenchTarget(state, "time < 60 us");
	CQvHost* host = RangeHost();
	CBasePlayer* player = host ? ToBasePlayer(CBaseEntity::FromEdictIndex(1)) : nullptr;
	if (!player)
		return state.SkipWithError("host or player");
	BuildBoxRoom(host->EngineTrace());
	// The player keeps the shotgun an earlier run gave him: one more each run would pile up.
	auto* shotgun = dynamic_cast<CWeaponShotgun*>(player->Weapon_OwnsThisType("weapon_shotgun"));
	if (!shotgun)
	{
		shotgun = dynamic_cast<CWeaponShotgun*>(CBaseEntity::Create("weapon_shotgun", Vector(0, 0, 0), QAngle()));
		if (shotgun)
			player->Weapon_Equip(shotgun);
	}
	if (!shotgun || shotgun->GetOwner() != player)
		return state.SkipWithError("shotgun");
	player->SetAbsOrigin(Vector(-400, 0, 0));
	player->SnapEyeAngles(QAngle(0, 0, 0));
	host->EngineSound().m_record = false;
	int shots = 0;
	for (auto _ : state)
	{
		shotgun->m_iClip1 = 6;
		shotgun->SecondaryAttack();
		benchmark::DoNotOptimize(shotgun->m_iClip1);
		// The sounds NPCs hear of the impacts last half a second: let them go
		// before the list fills, outside the timing.
		if (++shots % 2 == 0)
		{
			state.PauseTiming();
			host->RunTicks(40);
			state.ResumeTiming();
		}
	}
	host->EngineSound().m_record = true;
}
BENCHMARK(BM_ShotgunDoubleShotFiftyBoxes);

void BM_CrowbarMeleeCondition(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	CQvHost* host = RangeHost();
	CBasePlayer* player = host ? ToBasePlayer(CBaseEntity::FromEdictIndex(1)) : nullptr;
	if (!player)
		return state.SkipWithError("host or player");
	auto* npc = dynamic_cast<CAI_BaseNPC*>(CreateEntityByName("npc_sample"));
	auto* crowbar = dynamic_cast<CWeaponCrowbar*>(CBaseEntity::Create("weapon_crowbar", Vector(0, 0, 0), QAngle()));
	if (!npc || !crowbar)
		return state.SkipWithError("NPC or crowbar");
	npc->KeyValue("model", "models/npc_sample.mdl");
	npc->SetAbsOrigin(Vector(0, 0, 0));
	DispatchSpawn(npc);
	npc->Weapon_Equip(crowbar);
	npc->SetEnemy(player);
	player->SetAbsOrigin(Vector(50, 0, 0));
	int allowed = 0;
	for (auto _ : state)
	{
		allowed += crowbar->WeaponMeleeAttack1Condition(1.0f, 50.0f);
		benchmark::DoNotOptimize(allowed);
	}
	// The crowbar goes with the NPC that holds it.
	BenchRemoveAll(std::vector<CBaseEntity*>{npc});
}
BENCHMARK(BM_CrowbarMeleeCondition);
} // namespace
