// Drivers and track followers with the server linked in-process: one spline
// drive step of the vehicle driver (the target point, tangent blend and curve
// slowing of a car mid-route), and one destination choice of a track pather on
// a straight chain of 100 tracks, with the sight check from every track.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/world/host_trace.h"
#include "server/ai_navigation/ai_trackpather.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/npc_machines/npc_vehicledriver.h"
#include "server/world/pathtrack.h"

namespace
{
// The smallest track pather that can be spawned here: it supplies a model, hull, fly movement and
// path settings, and the destination choice itself is inherited from CAI_TrackPather.
class CBenchTrackFlyer : public CAI_TrackPather
{
public:
	QV_CLASS(CBenchTrackFlyer, CAI_TrackPather);
	void Spawn() override
	{
		PrecacheModel("models/npc_sample.mdl");
		SetModel("models/npc_sample.mdl");
		UTIL_SetSize(this, Vector(-16, -16, -16), Vector(16, 16, 16));
		SetMoveType(MOVETYPE_FLY);
		SetHealth(100);
		CapabilitiesAdd(bits_CAP_MOVE_FLY);
		InitializeNPC();
		// Comes last, once model, hull, movement type and capabilities are set and InitializeNPC
		// has run.
		SetupTrackPathing(32.0f, 64.0f, 300.0f);
	}
	int Classify() override { return 0; }
};
// Registers the class under the name that CreateEntityByName is given below, which is what makes
// the static_cast to CBenchTrackFlyer valid.
QV_ENTITY_FACTORY(bench_track_flyer, CBenchTrackFlyer);

// A chain of path tracks named PREFIX0.. along x, linked and activated.
std::vector<CBaseEntity*> MakeChain(const char* prefix, int count, const Vector& start, float spacing)
{
	std::vector<CBaseEntity*> tracks;
	for (int i = 0; i < count; ++i)
	{
		CBaseEntity* track = CreateEntityByName("path_track");
		track->KeyValue("targetname", (prefix + std::to_string(i)).c_str());
		// The last track gets no target, so the chain has an open end: with a count of 4, drive0
		// names drive1, drive2 names drive3, and drive3 names nothing.
		if (i + 1 < count)
			track->KeyValue("target", (prefix + std::to_string(i + 1)).c_str());
		track->SetAbsOrigin(start + Vector(spacing * static_cast<float>(i), 0, 0));
		DispatchSpawn(track);
		tracks.push_back(track);
	}
	// A second pass, because a track names the one made after it: every track must exist before
	// the first is activated.
	for (CBaseEntity* track : tracks)
		track->Activate();
	return tracks;
}

void BM_VehicleDriverSplineStep(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/drivers_bench.world", "-4096 -4096 -16  4096 4096 0  1\n");
	// The tracks stand at x = 0, 1200, 2400 and 3600, and the car starts 500 units before the
	// first.
	std::vector<CBaseEntity*> made = MakeChain("drive", 4, Vector(0, 0, 8), 1200.0f);
	CBaseEntity* car = CreateEntityByName("prop_vehicle_driveable");
	car->KeyValue("targetname", "bench_car");
	car->KeyValue("model", "models/test_car.mdl");
	car->KeyValue("VehicleScript", "scripts/vehicles/chauffeur_car.txt");
	// A yaw of -90 turns the model's local +y axis to world +x, the way the route runs.
	car->KeyValue("angles", "0 -90 0");
	car->SetAbsOrigin(Vector(-500, 0, 0));
	DispatchSpawn(car);
	auto* driver = static_cast<CNPC_VehicleDriver*>(CreateEntityByName("npc_vehicledriver"));
	driver->KeyValue("vehicle", "bench_car");
	driver->KeyValue("drivermaxspeed", "0.8");
	driver->KeyValue("driverminspeed", "0.3");
	driver->KeyValue("target", "drive0");
	DispatchSpawn(driver);
	driver->Activate();
	made.push_back(car);
	made.push_back(driver);
	driver->AcceptInput("StartForward", nullptr, nullptr, variant_t(), 0);
	host.RunTicks(60);
	// Skipping before the loop makes it run zero times, so no step is timed without a segment,
	// while the removal below still happens.
	if (!driver->GetCurrentSegment())
		state.SkipWithError("the driver never started its route");
	for (auto _ : state)
	{
		// RunTicks is not called inside the loop, so the host advances no tick between steps.
		driver->DriveAlongSpline(0.015f);
		benchmark::DoNotOptimize(driver->GetDesiredVelocity());
	}
	BenchRemoveAll(made);
}
BENCHMARK(BM_VehicleDriverSplineStep)->Unit(benchmark::kNanosecond);

void BM_TrackPatherDestinationChoice(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	CQvHost& host = *BenchHost();
	host.EngineTrace().LoadWorld("maps/drivers_bench.world", "-8192 -8192 -16  8192 8192 0  1\n");
	std::vector<CBaseEntity*> made = MakeChain("chain", 100, Vector(-5000, 0, 512), 100.0f);
	auto* flyer = static_cast<CBenchTrackFlyer*>(CreateEntityByName("bench_track_flyer"));
	flyer->SetAbsOrigin(Vector(-5000, 0, 600));
	DispatchSpawn(flyer);
	made.push_back(flyer);
	// Track 50 stands at x = -5000 + 50 * 100 = 0. The target's x of 1000 is level with track 60,
	// ten links further on and about 291 units from the target.
	CPathTrack* start = CPathTrack::Instance(made[50]);
	const Vector target(1000, 200, 300);
	CPathTrack* chosen = nullptr;
	for (auto _ : state)
	{
		chosen = flyer->ChooseTrackNearTarget(start, target, 300.0f, true, false);
		benchmark::DoNotOptimize(chosen);
	}
	// Every pass has the same arguments, so the last result is enough to check.
	if (!chosen)
		state.SkipWithError("no track chosen");
	BenchRemoveAll(made);
}
BENCHMARK(BM_TrackPatherDestinationChoice)->Unit(benchmark::kMicrosecond);
} // namespace
