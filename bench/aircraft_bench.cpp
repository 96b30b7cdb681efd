// The aircraft with the server linked in-process: one attack-helicopter hunt
// step with ten avoidance volumes about (five spheres and five boxes, several on
// its predicted path), one gunship flight step, one dropship flight step, and
// one step of the roll controller of a rollermine charging a distant enemy.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/host_clients.h"
#include "platform/host/world/host_trace.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/npc_machines/npc_attackhelicopter.h"
#include "server/npc_machines/npc_combinedropship.h"
#include "server/npc_machines/npc_combinegunship.h"
#include "server/npc_machines/npc_heli_avoidance.h"
#include "server/npc_machines/npc_rollermine.h"
#include "server/ai/ai_schedule.h"

namespace
{
CBaseEntity* Spawn(const char* className, const Vector& origin, const std::vector<std::pair<const char*, std::string>>& keys = {})
{
	CBaseEntity* entity = CreateEntityByName(className);
	if (!entity)
		return nullptr;
	for (const auto& key : keys)
		entity->KeyValue(key.first, key.second.c_str());
	entity->SetAbsOrigin(origin);
	DispatchSpawn(entity);
	entity->Activate();
	return entity;
}

std::vector<CBaseEntity*> MakeVolumes()
{
	std::vector<CBaseEntity*> volumes;
	for (int i = 0; i < 5; ++i)
	{
		volumes.push_back(Spawn("npc_heli_avoidsphere", Vector(300.0f + 400.0f * i, 0, 600), {{"radius", "150"}}));
		CBaseEntity* box = Spawn("npc_heli_avoidbox", Vector(300.0f + 400.0f * i, 300, 500));
		UTIL_SetSize(box, Vector(-100, -100, -100), Vector(100, 100, 100));
		volumes.push_back(box);
	}
	return volumes;
}

void BM_AttackHelicopterHuntStepWithTenVolumes(benchmark::State& state)
{
	BenchTarget(state, "time < 15 us");
	CQvHost& host = *BenchHost();
	if (!host.Clients().IsConnected(1))
		host.Clients().Connect(1, "Bench");
	std::vector<CBaseEntity*> made = MakeVolumes();
	auto* chopper = static_cast<CNPC_AttackHelicopter*>(Spawn("npc_helicopter", Vector(0, 0, 600)));
	made.push_back(chopper);
	chopper->SetAbsVelocity(Vector(400, 100, 0));
	chopper->SetDesiredPosition(Vector(2000, 200, 700));
	for (auto _ : state)
	{
		chopper->SetAbsOrigin(Vector(0, 0, 600));
		chopper->SetAbsVelocity(Vector(400, 100, 0));
		chopper->Hunt();
		benchmark::DoNotOptimize(chopper->GetLocalAngularVelocity());
	}
	BenchRemoveAll(made);
}
BENCHMARK(BM_AttackHelicopterHuntStepWithTenVolumes);

void BM_GunshipFlightStep(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	BenchHost();
	auto* gunship = static_cast<CNPC_CombineGunship*>(Spawn("npc_combinegunship", Vector(0, 0, 800)));
	gunship->SetDesiredPosition(Vector(1500, 500, 900));
	for (auto _ : state)
	{
		gunship->SetAbsOrigin(Vector(0, 0, 800));
		gunship->SetAbsVelocity(Vector(300, 0, 0));
		gunship->Flight();
		benchmark::DoNotOptimize(gunship->GetLocalAngularVelocity());
	}
	BenchRemoveAll({gunship});
}
BENCHMARK(BM_GunshipFlightStep);

// A dropship with a troop crate flying toward a point ahead of it, in landing state 0.
void BM_DropshipFlightStep(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	BenchHost();
	auto* ship = static_cast<CNPC_CombineDropship*>(Spawn("npc_combinedropship", Vector(0, 0, 700), {{"CrateType", "1"}}));
	ship->SetDesiredPosition(Vector(1500, 500, 800));
	for (auto _ : state)
	{
		ship->SetAbsOrigin(Vector(0, 0, 700));
		ship->SetAbsVelocity(Vector(300, 0, 0));
		ship->Flight();
		benchmark::DoNotOptimize(ship->GetLocalAngularVelocity());
	}
	BenchRemoveAll({ship->GetContainer(), ship});
}
BENCHMARK(BM_DropshipFlightStep);

// The charge's steering (the torque toward the enemy and across its own drift,
// in the ball's frame) and the engine's call of the controller that hands it on.
void BM_RollermineRollControllerStep(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/rollermine_bench.world", "-2048 -2048 -16  2048 2048 0  1\n");
	auto* mine = static_cast<CNPC_RollerMine*>(Spawn("npc_rollermine", Vector(0, 0, 16)));
	CBaseEntity* enemy = Spawn("npc_bullseye", Vector(900, 300, 32));
	if (!mine || !enemy || !mine->VPhysicsGetObject())
	{
		state.SkipWithError("no rollermine");
		return;
	}
	mine->SetThink(nullptr);
	mine->SetEnemy(enemy);
	const Vector drift(150, -40, 0);
	mine->VPhysicsGetObject()->SetVelocity(&drift, nullptr);
	const ScheduleTask charge = {CNPC_RollerMine::TASK_ROLLERMINE_CHARGE_ENEMY, 0.0f};
	mine->StartTask(&charge);
	Vector linear, angular;
	for (auto _ : state)
	{
		mine->RunCharge(&charge);
		mine->Controller().Simulate(mine->GetMotionController(), mine->VPhysicsGetObject(), 0.015f, linear, angular);
		benchmark::DoNotOptimize(angular);
	}
	BenchRemoveAll({mine, enemy});
}
BENCHMARK(BM_RollermineRollControllerStep)->Unit(benchmark::kNanosecond);
} // namespace
