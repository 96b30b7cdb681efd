// The base game's vehicles: one airboat think while its gun fires into a sky
// with 20 armoured-car rockets in it (the cone search for one to shoot down),
// and the canister cannon's walk over three seconds of flight.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_airboat.h"
#include "server/vehicles/vehicle_cannon.h"
#include "server/weapons/apc_missile.h"
#include "shared/entry/usercmd.h"

namespace
{
CQvHost* Host()
{
	static CQvHost* host = StartBenchHost("office1", true);
	return host;
}

void BM_AirboatThinkFiringAmongMissiles(benchmark::State& state)
{
	BenchTarget(state, "time < 15 us");
	CQvHost* host = Host();
	CBasePlayer* player = host ? ToBasePlayer(CBaseEntity::FromEdictIndex(1)) : nullptr;
	if (!player)
		return state.SkipWithError("host");
	const Vector at(0, 0, 8000);
	AddWorldBoxOnce(host->EngineTrace(), at + Vector(-2048, -2048, -16), at + Vector(2048, 2048, 0), 1);
	auto* boat = static_cast<CPropAirboat*>(CreateEntityByName("prop_vehicle_airboat"));
	boat->KeyValue("model", "models/airboat.mdl");
	boat->KeyValue("VehicleScript", "scripts/vehicles/airboat.txt");
	CBaseEntity::PrecacheModel("models/airboat.mdl");
	boat->SetAbsOrigin(at);
	DispatchSpawn(boat);
	boat->Activate();
	variant_t on;
	on.SetBool(true);
	boat->AcceptInput("EnableGun", nullptr, nullptr, on, 0);
	if (!player->GetInVehicle(boat->GetServerVehicle(), VEHICLE_ROLE_DRIVER))
		return state.SkipWithError("seat");
	player->SnapEyeAngles(QAngle(-10, 90, 0));
	// Twenty rockets spread over the sky ahead, one of them in the line of fire.
	std::vector<EHANDLE> rockets;
	for (int i = 0; i < 20; ++i)
	{
		const Vector place = at + Vector(-900.0f + 90.0f * static_cast<float>(i), 1500, 400);
		QAngle angles(0, 0, 0);
		if (CAPCMissile* rocket = CAPCMissile::Create(place, angles, Vector(0, 0, 0), nullptr))
			rockets.emplace_back(rocket);
	}
	g_engineGlobals->frametime = g_engineGlobals->interval_per_tick;
	CUserCmd fire;
	fire.buttons = BUTTON_ATTACK;
	for (auto _ : state)
	{
		boat->SetAmmoCount(100);
		boat->Think();
		boat->UpdateGunState(&fire);
	}
	player->LeaveVehicle(at + Vector(0, -200, 0), QAngle());
	for (EHANDLE& rocket : rockets)
		if (rocket.Get())
			UTIL_Remove(rocket.Get());
	UTIL_Remove(boat);
	// Gone from the partition too: the next run's boat and rockets stand where these did.
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_AirboatThinkFiringAmongMissiles);

// A canister lobbed so that it comes down on the floor after three seconds: 200 steps of 15 ms.
void BM_CannonLandingWalk(benchmark::State& state)
{
	BenchTarget(state, "time < 200 us");
	CQvHost* host = Host();
	if (!host)
		return state.SkipWithError("host");
	const Vector at(6000, 0, 8000);
	AddWorldBoxOnce(host->EngineTrace(), at + Vector(-4096, -4096, -16), at + Vector(4096, 4096, 0), 1);
	const Vector start = at + Vector(0, 0, 100);
	const Vector velocity(0, 800, 850);
	for (auto _ : state)
		benchmark::DoNotOptimize(WalkCanisterPath(start, velocity, 0.015f, 10.0f, nullptr));
	const CannonLanding landing = WalkCanisterPath(start, velocity, 0.015f, 10.0f, nullptr);
	state.counters["steps"] = static_cast<double>(landing.steps);
}
BENCHMARK(BM_CannonLandingWalk);
} // namespace
