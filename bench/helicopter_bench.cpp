// The helicopter base with the server linked in-process: one hunting think with
// its flight step (enemy update, track following, facing, the flight model, the
// Doppler shift and the weapon state), and one push of the rotor wash over six
// listed crates followed by a search among a hundred more.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_clients.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/npc_machines/basehelicopter.h"

namespace helicopter_bench
{
class CBenchHelicopter : public CBaseHelicopter
{
public:
	QV_CLASS(CBenchHelicopter, CBaseHelicopter);
	void Spawn() override
	{
		PrecacheModel("models/npc_sample.mdl");
		SetModel("models/npc_sample.mdl");
		UTIL_SetSize(this, Vector(-32, -32, -32), Vector(32, 32, 32));
		SetHealth(100);
		CapabilitiesAdd(bits_CAP_MOVE_FLY);
		InitializeNPC();
		BaseClass::Spawn();
	}
	bool CreateVPhysics() override { return false; }
	void Drop() { m_hEntitiesPushedByWash.Remove(m_hEntitiesPushedByWash.Count() - 1); }
	void SearchNow() { m_flRotorWashEntitySearchTime = 0.0f; }
};
QV_ENTITY_FACTORY(bench_helicopter, CBenchHelicopter);

CBenchHelicopter* MakeHelicopter(int spawnFlags)
{
	auto* heli = static_cast<CBenchHelicopter*>(CreateEntityByName("bench_helicopter"));
	heli->m_spawnflags = spawnFlags;
	heli->SetAbsOrigin(Vector(0, 0, 400));
	DispatchSpawn(heli);
	return heli;
}

// A still crate of that mass with its centre at the point.
CBaseEntity* MakeCrate(const Vector& centre, float mass)
{
	CBaseEntity* crate = CreateEntityByName("prop_physics");
	crate->KeyValue("model", "models/props/crate.mdl");
	crate->SetAbsOrigin(centre - Vector(0, 0, 16));
	DispatchSpawn(crate);
	crate->Activate();
	if (IPhysicsObject* physics = crate->VPhysicsGetObject())
	{
		physics->SetMass(mass);
		physics->EnableMotion(false);
	}
	return crate;
}

void BM_HelicopterThinkWithFlight(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost& host = *BenchHost();
	if (!host.Clients().IsConnected(1))
		host.Clients().Connect(1, "Bench");
	CBenchHelicopter* heli = MakeHelicopter(CBaseHelicopter::SF_NOWASH);
	heli->SetDesiredPosition(Vector(600, 300, 700));
	for (auto _ : state)
	{
		heli->HelicopterThink();
		benchmark::DoNotOptimize(heli->GetLocalAngularVelocity());
	}
	BenchRemoveAll({heli});
}
BENCHMARK(BM_HelicopterThinkWithFlight);

void BM_PushWashObjects(benchmark::State& state)
{
	BenchTarget(state, "time < 30 us");
	BenchHost();
	CBenchHelicopter* heli = MakeHelicopter(CBaseHelicopter::SF_AWAITINPUT);
	// The wash point is 64 above the floor under the aircraft: (0, 0, 64).
	std::vector<CBaseEntity*> made{heli};
	for (int i = 0; i < 6; ++i)
		made.push_back(MakeCrate(Vector(-150.0f + 60.0f * static_cast<float>(i), 100, 64), 10));
	// A hundred more the search meets and refuses: too heavy to push.
	for (int i = 0; i < 100; ++i)
		made.push_back(MakeCrate(
			Vector(-180.0f + 36.0f * static_cast<float>(i % 10), -180.0f + 36.0f * static_cast<float>(i / 10), 64),
			400));
	heli->SearchNow();
	heli->PushWashObjects(heli->GetAbsOrigin(), 1024.0f);
	for (auto _ : state)
	{
		// One dropped: five are pushed and a search among all 106 finds the sixth again.
		heli->Drop();
		heli->SearchNow();
		heli->PushWashObjects(heli->GetAbsOrigin(), 1024.0f);
	}
	state.counters["listed"] = static_cast<double>(heli->WashList().Count());
	BenchRemoveAll(made);
}
BENCHMARK(BM_PushWashObjects);
} // namespace helicopter_bench
