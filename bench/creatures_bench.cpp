// Creatures with the server linked in-process: the antlion guard's charge steering among
// 50 props and its search of 100 props for one to hurl; the search a zombie's think makes
// among 100 loose props for one to swat at its enemy, the headcrab's leap velocity,
// a barnacle's think over a crowded tongue, and one steering step of the ichthyosaur.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/globalvars.h"
#include "platform/host/world/host_trace.h"
#include "shared/physics/contents.h"
#include "server/ai/ai_basenpc.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/ai/ai_senses.h"
#include "server/npc_creatures/npc_antlionguard.h"
#include "server/npc_creatures/npc_barnacle.h"
#include "server/npc_creatures/npc_headcrab.h"
#include "server/npc_creatures/npc_ichthyosaur.h"
#include "server/npc_creatures/npc_zombie.h"
#include "server/animation/relationships.h"

namespace creatures_bench
{
// The office's south-west quarter, clear of its desk.
const Vector kGround(-420, -280, 0);

CBaseEntity* Spawned(const char* className, const Vector& origin, const char* model = nullptr)
{
	CBaseEntity* entity = CreateEntityByName(className);
	if (model)
		entity->KeyValue("model", model);
	entity->SetAbsOrigin(origin);
	DispatchSpawn(entity);
	entity->Activate();
	return entity;
}

// The zombie faces its enemy 200 units away across a field of 100 crates in a 10 x 10 grid at its side; each think
// runs its condition gathering with a fresh swat search.
void BM_ZombieSwatSearchAmong100Props(benchmark::State& state)
{
	BenchTarget(state, "time < 30 us");
	CQvHost& host = *BenchHost();
	std::vector<CBaseEntity*> made;
	for (int i = 0; i < 100; ++i)
		made.push_back(Spawned("prop_physics", kGround + Vector(40.0f + 34.0f * (i % 10), -170.0f + 34.0f * (i / 10), 0),
							   "models/props/crate.mdl"));
	auto* zombie = static_cast<CZombie*>(Spawned("npc_zombie", kGround));
	CBaseEntity* enemy = Spawned("npc_sample", kGround + Vector(200, 0, 0), "models/npc_sample.mdl");
	made.push_back(zombie);
	made.push_back(enemy);
	host.RunTicks(2);
	zombie->AddEntityRelationship(enemy, D_HT, 99);
	zombie->SetState(NPC_STATE_COMBAT);
	for (auto _ : state)
	{
		// The sample character is no one's natural enemy: it is handed over again for each think.
		zombie->SetEnemy(enemy);
		zombie->m_hPhysicsEnt = nullptr;
		zombie->FindNearestPhysicsObject(60);
		benchmark::DoNotOptimize(zombie->m_hPhysicsEnt.Get());
	}
	state.counters["found"] = zombie->m_hPhysicsEnt.Get() ? 1 : 0;

	for (CBaseEntity* entity : made)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_ZombieSwatSearchAmong100Props)->Unit(benchmark::kMicrosecond);

void BM_HeadcrabJumpAttackVelocity(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	Vector target(100.0f, 20.0f, 10.0f);
	for (auto _ : state)
	{
		target.x += 0.001f;
		benchmark::DoNotOptimize(HeadcrabLeapVelocity(Vector(0, 0, 0), target, 600.0f, false));
	}
}
BENCHMARK(BM_HeadcrabJumpAttackVelocity)->Unit(benchmark::kNanosecond);

// Ten characters the barnacle does not hate stand in its tongue's column: each think
// traces the drop, takes them all from the partition and turns each one down.
void BM_BarnacleThinkWith10Candidates(benchmark::State& state)
{
	BenchTarget(state, "time < 15 us");
	CQvHost& host = *BenchHost();
	std::vector<CBaseEntity*> made;
	auto* barnacle = static_cast<CNPC_Barnacle*>(Spawned("npc_barnacle", kGround + Vector(0, 0, 128)));
	made.push_back(barnacle);
	for (int i = 0; i < 10; ++i)
	{
		CBaseEntity* bystander = Spawned("npc_sample", kGround + Vector(0, 0, 0), "models/npc_sample.mdl");
		barnacle->AddEntityRelationship(bystander, D_NU, 0);
		made.push_back(bystander);
	}
	host.RunTicks(2);
	int found = 0;
	for (auto _ : state)
	{
		barnacle->BarnacleThink();
		found += barnacle->GetEnemy() != nullptr;
	}
	state.counters["grabbed"] = found;

	// Its tongue's two ends outlive a barnacle that did not die.
	made.push_back(barnacle->TongueTip());
	made.push_back(barnacle->TongueRoot());
	for (CBaseEntity* entity : made)
		if (entity)
			UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_BarnacleThinkWith10Candidates)->Unit(benchmark::kMicrosecond);

// The fish in open water, steering toward a point ahead of it: obstacle, floor and surface probes, the
// clamp in its frame, the capped move and its poses.
void BM_IchthyosaurSteeringStep(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost& host = *BenchHost();
	static bool pool = false;
	if (!pool)
	{
		host.EngineTrace().AddWorldBox(Vector(-4000, -4000, -3000), Vector(4000, 4000, -1000), CONTAINS_WATER);
		pool = true;
	}
	const Vector start(0, 0, -2000);
	auto* fish = static_cast<CNPC_Ichthyosaur*>(Spawned("npc_ichthyosaur", start));
	host.RunTicks(2);
	int steps = 0;
	for (auto _ : state)
	{
		if (++steps % 200 == 0)
			fish->SetAbsOrigin(start);
		fish->DoMovement(0.015f, fish->GetAbsOrigin() + Vector(400, 100, 0), false);
	}
	benchmark::DoNotOptimize(fish->GetAbsVelocity());

	UTIL_Remove(fish);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_IchthyosaurSteeringStep)->Unit(benchmark::kMicrosecond);

// The guard runs toward a point past a field of 50 crates on both sides of its lane: one charge step is the two
// steering probes and the look-ahead probe, each filtering the crates they touch.
void BM_GuardChargeSteerAmong50Props(benchmark::State& state)
{
	BenchTarget(state, "time < 30 us");
	CQvHost& host = *BenchHost();
	std::vector<CBaseEntity*> made;
	for (int i = 0; i < 50; ++i)
	{
		const float side = (i % 2) ? 90.0f : -90.0f;
		made.push_back(Spawned("prop_physics", kGround + Vector(60.0f + 34.0f * (i / 2 % 10), side + 34.0f * (i / 20), 0),
							   "models/props/crate.mdl"));
	}
	auto* guard = static_cast<CNPC_AntlionGuard*>(Spawned("npc_antlionguard", kGround));
	made.push_back(guard);
	host.RunTicks(2);
	guard->m_flGroundSpeed = 500.0f;
	float yaw = 0.0f;
	for (auto _ : state)
	{
		yaw += guard->ChargeSteer();
		guard->ChargeLookAhead();
	}
	benchmark::DoNotOptimize(yaw);
	for (CBaseEntity* entity : made)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_GuardChargeSteerAmong50Props)->Unit(benchmark::kMicrosecond);

// The guard chooses among 100 sensed crates in a 10 x 10 grid between itself and an enemy 600 units off:
// each is measured, sighted toward the enemy and given a standing spot.
void BM_GuardPhysicsTargetSearchAmong100Props(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	CQvHost& host = *BenchHost();
	std::vector<CBaseEntity*> made;
	for (int i = 0; i < 100; ++i)
		made.push_back(Spawned("prop_physics", kGround + Vector(100.0f + 40.0f * (i % 10), -200.0f + 40.0f * (i / 10), 0),
							   "models/props/crate.mdl"));
	auto* guard = static_cast<CNPC_AntlionGuard*>(Spawned("npc_antlionguard", kGround));
	CBaseEntity* enemy = Spawned("npc_sample", kGround + Vector(600, 0, 0), "models/npc_sample.mdl");
	made.push_back(guard);
	made.push_back(enemy);
	guard->SetEnemy(enemy);
	host.RunTicks(30);
	guard->GetSenses()->Look(2048);
	int found = 0;
	for (auto _ : state)
		found += guard->FindPhysicsObjectTarget(enemy, 1024.0f, 0.7f, true) != nullptr;
	state.counters["found"] = found;
	for (CBaseEntity* entity : made)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_GuardPhysicsTargetSearchAmong100Props)->Unit(benchmark::kMicrosecond);
} // namespace creatures_bench
