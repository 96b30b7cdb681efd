// The physics world with the server linked in-process: one step of 200 crates
// settling in a pile (the whole step, and the host engine's part alone), and
// spawning "prop_physics" crates of one model.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_target.h"
#include "bench/bench_host.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_services.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"

namespace physics_bench
{
CQvHost& Host()
{
	static CQvHost* host = StartBenchHost("physics_demo", false);
	return *host;
}

CBaseEntity* Crate(const Vector& origin)
{
	CBaseEntity* crate = CreateEntityByName("prop_physics");
	crate->KeyValue("model", "models/props/crate.mdl");
	crate->SetAbsOrigin(origin);
	DispatchSpawn(crate);
	return crate;
}

void RemoveAll(std::vector<CBaseEntity*>& entities)
{
	for (CBaseEntity* e : entities)
		UTIL_Remove(e);
	gEntList.CleanupDeleteList();
	PhysOnCleanupDeleteList();
	entities.clear();
}

// Two layers of 10 x 10 crates dropped onto the floor and the raised box, their
// neighbours 33 units away, so each one presses on the others as they settle.
std::vector<CBaseEntity*> Pile()
{
	std::vector<CBaseEntity*> crates;
	for (int i = 0; i < 200; ++i)
		crates.push_back(Crate(Vector(float(i % 10) * 33.0f - 150.0f, float((i / 10) % 10) * 33.0f - 150.0f,
									  60.0f + float(i / 100) * 40.0f)));
	return crates;
}

void WakeAll(const std::vector<CBaseEntity*>& crates)
{
	for (CBaseEntity* crate : crates)
		if (IPhysicsObject* object = crate->VPhysicsGetObject())
			object->Wake();
}

// Steps the pile (waking it now and then so it never settles for good) and
// reports the cost per active object per step.
template <typename Step> void StepThePile(benchmark::State& state, Step step)
{
	Host();
	std::vector<CBaseEntity*> crates = Pile();
	int steps = 0;
	int64_t objectSteps = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		if (++steps % 100 == 0)
			WakeAll(crates);
		objectSteps += physenv->GetActiveObjectCount();
		state.ResumeTiming();
		step();
	}
	state.counters["per_active_object"] = benchmark::Counter(
		static_cast<double>(objectSteps), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
	RemoveAll(crates);
}

void BM_StepOf200SettlingCrates(benchmark::State& state)
{
	StepThePile(state, [] { PhysFrame(0.015f); });
	BenchTarget(state, "per_active_object < 1 us");
}
BENCHMARK(BM_StepOf200SettlingCrates)->Unit(benchmark::kMicrosecond);

// The same pile stepped by the host engine alone: what the whole step costs
// beyond this is the game's side (callbacks, queues, VPhysicsUpdate).
void BM_EngineStepOf200SettlingCrates(benchmark::State& state)
{
	StepThePile(state, [] { physenv->Simulate(0.015f); });
	// Three quarters of the whole step's microsecond; the game's side has the rest.
	BenchTarget(state, "per_active_object < 0.75 us");
}
BENCHMARK(BM_EngineStepOf200SettlingCrates)->Unit(benchmark::kMicrosecond);

void BM_Spawn500PhysicsProps(benchmark::State& state)
{
	// A level's five hundred props within 10 ms of its load.
	BenchTarget(state, "time < 10 ms");
	Host();
	std::vector<CBaseEntity*> crates;
	for (auto _ : state)
	{
		for (int i = 0; i < 500; ++i)
			crates.push_back(Crate(Vector(float(i % 25) * 40.0f - 500.0f, float(i / 25) * 40.0f - 400.0f, 400.0f)));
		state.PauseTiming();
		RemoveAll(crates);
		state.ResumeTiming();
	}
	state.counters["per_spawn"] = benchmark::Counter(static_cast<double>(state.iterations()) * 500.0,
													 benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Spawn500PhysicsProps)->Unit(benchmark::kMillisecond);
} // namespace physics_bench
