// Guided rockets with the server linked in-process: one rocket's steering
// think among 20 live laser dots, and the boat gun's cone search among 50
// armoured-car rockets.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/weapons/apc_missile.h"

namespace
{
CQvHost* RocketsHost()
{
	static CQvHost* host = []() -> CQvHost*
	{
		CQvHost* h = StartBenchHost("rockets_demo", false);
		if (h)
			h->RunTicks(1);
		return h;
	}();
	return host;
}

void Clear(std::vector<CBaseEntity*>& made)
{
	for (CBaseEntity* entity : made)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}

// 20 switched-on dots, all of the rocket's owner, so each is measured; the
// rocket rides the laser line of the nearest.
void BM_MissileSeekThinkAmong20Dots(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	if (!RocketsHost())
		return state.SkipWithError("host");
	std::vector<CBaseEntity*> made;
	CBaseEntity* shooter = CBaseEntity::Create("info_target", Vector(-1000, 0, 64), QAngle());
	made.push_back(shooter);
	for (int i = 0; i < 20; ++i)
		made.push_back(CreateLaserDot(Vector(1000, -400 + i * 40.0f, 64), shooter, false));
	CMissile* missile = CMissile::Create(Vector(-800, 0, 64), QAngle(0, 0, 0), shooter ? shooter->edict() : nullptr);
	if (!missile || !shooter)
		return state.SkipWithError("missile");
	made.push_back(missile);
	const Vector origin = missile->GetAbsOrigin();
	for (auto _ : state)
	{
		missile->SetAbsOrigin(origin);
		missile->SetAbsVelocity(Vector(1500, 0, 0));
		missile->SeekThink();
	}
	Clear(made);
}
BENCHMARK(BM_MissileSeekThinkAmong20Dots)->Unit(benchmark::kNanosecond);

// 50 solid rockets, none in the cone, so the whole list is walked.
void BM_FindAPCMissileInConeAmong50(benchmark::State& state)
{
	BenchTarget(state, "time < 3 us");
	if (!RocketsHost())
		return state.SkipWithError("host");
	std::vector<CBaseEntity*> made;
	for (int i = 0; i < 50; ++i)
	{
		CAPCMissile* rocket = CAPCMissile::Create(Vector(-500 + i * 20.0f, 400, 64), QAngle(0, 0, 0),
												  Vector(0, 0, 0), nullptr);
		if (!rocket)
			return state.SkipWithError("rocket");
		rocket->SetThink(nullptr);
		made.push_back(rocket);
	}
	CAPCMissile* found = nullptr;
	for (auto _ : state)
	{
		found = FindAPCMissileInCone(Vector(0, 0, 64), Vector(0, -1, 0), 2.5f);
		benchmark::DoNotOptimize(found);
	}
	if (found)
		state.SkipWithError("found one");
	Clear(made);
}
BENCHMARK(BM_FindAPCMissileInConeAmong50)->Unit(benchmark::kNanosecond);
} // namespace
