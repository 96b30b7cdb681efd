// Choosing the exit animation of a seated driver among the test car's six exits,
// and one think of a driven four-wheel car with the host's vehicle controller.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "server/animation/baseanimating.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/entityfactory.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "server/vehicles/prop_vehicle.h"
#include "server/vehicles/vehicle_base.h"
#include "shared/entity/entity_consts.h"

namespace
{
// The driver looks out from the model's eye attachment.
class CBenchServerVehicle : public CBaseServerVehicle
{
public:
	void GetVehicleViewPosition(int role, Vector* origin, QAngle* angles) override
	{
		CBaseServerVehicle::GetVehicleViewPosition(role, origin, angles);
		QAngle ignored;
		GetVehicleEnt()->GetBaseAnimating()->GetAttachmentByName("vehicle_driver_eyes", *origin, ignored);
	}
};

class CBenchCar : public CBaseAnimating, public IDrivableVehicle
{
public:
	QV_CLASS(CBenchCar, CBaseAnimating);
	CBenchCar() { m_vehicle.SetVehicle(this); }
	IServerVehicle* GetServerVehicle() override { return &m_vehicle; }
	CBaseEntity* GetDriver() override { return m_hDriver.Get(); }
	void ItemPostFrame(CBasePlayer*) override {}
	void SetupMove(CBasePlayer*, CUserCmd*, IMoveHelper*, PlayerMoveData*) override {}
	void ProcessMovement(CBasePlayer*, PlayerMoveData*) override {}
	void FinishMove(CBasePlayer*, CUserCmd*, PlayerMoveData*) override {}
	bool CanEnterVehicle(CBaseEntity*) override { return true; }
	bool CanExitVehicle(CBaseEntity*) override { return true; }
	void SetVehicleEntryAnim(bool) override {}
	void SetVehicleExitAnim(bool, const Vector&) override {}
	void EnterVehicle(CBaseCombatCharacter* passenger) override { m_hDriver = passenger; }
	void PreExitVehicle(CBaseCombatCharacter*, int) override {}
	void ExitVehicle(int) override { m_hDriver = nullptr; }
	bool AllowBlockedExit(CBaseCombatCharacter*, int) override { return false; }
	bool AllowMidairExit(CBaseCombatCharacter*, int) override { return false; }

	CBenchServerVehicle m_vehicle;
	EHANDLE m_hDriver;
};
QV_ENTITY_FACTORY(bench_car, CBenchCar);

// One level for both benchmarks: the office with a client.
CQvHost* Host()
{
	static CQvHost* host = StartBenchHost("office1", true);
	return host;
}

void BM_ExitAnimAmongSixExits(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	CQvHost* host = Host();
	CBasePlayer* player = host ? ToBasePlayer(CBaseEntity::FromEdictIndex(1)) : nullptr;
	if (!player)
		return state.SkipWithError("host");
	// A clear floor far from the level's rooms.
	const Vector at(0, 0, 8000);
	AddWorldBoxOnce(host->EngineTrace(), at + Vector(-512, -512, -16), at + Vector(512, 512, 0), 1);
	auto* car = static_cast<CBenchCar*>(CreateEntityByName("bench_car"));
	CBaseEntity::PrecacheModel("models/test_car.mdl");
	car->SetAbsOrigin(at);
	DispatchSpawn(car);
	car->SetModel("models/test_car.mdl");
	car->SetSolid(SHAPE_BBOX);
	UTIL_SetSize(car, Vector(-40, -30, 0), Vector(40, 30, 50));
	if (!player->GetInVehicle(&car->m_vehicle, VEHICLE_ROLE_DRIVER))
		return state.SkipWithError("seat");
	player->SnapEyeAngles(QAngle(0, 0, 0));
	Vector eyes;
	bool blocked = false;
	if (car->m_vehicle.GetExitAnimToUse(eyes, blocked) < 0)
		return state.SkipWithError("no exit");
	for (auto _ : state)
	{
		benchmark::DoNotOptimize(car->m_vehicle.GetExitAnimToUse(eyes, blocked));
		benchmark::DoNotOptimize(eyes);
	}
	player->LeaveVehicle(at + Vector(0, 100, 0), QAngle());
	UTIL_Remove(car);
	// Gone from the partition too: the next run's car stands where this one did.
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_ExitAnimAmongSixExits);

// The physics component's think of a car driven flat out round a circle: the
// controller's update with its four wheel rays, the turbo and skid checks, the
// steering, action and gauge poses.
void BM_FourWheelThink(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	CQvHost* host = Host();
	if (!host)
		return state.SkipWithError("host");
	const Vector at(3000, 0, 8000);
	AddWorldBoxOnce(host->EngineTrace(), at + Vector(-1024, -1024, -16), at + Vector(1024, 1024, 0), 1);
	auto* car = static_cast<CPropVehicleDriveable*>(CreateEntityByName("prop_vehicle_driveable"));
	car->KeyValue("model", "models/test_car.mdl");
	car->KeyValue("VehicleScript", "scripts/vehicles/test_car.txt");
	CBaseEntity::PrecacheModel("models/test_car.mdl");
	car->SetAbsOrigin(at);
	DispatchSpawn(car);
	CFourWheelVehiclePhysics& physics = car->GetPhysics();
	if (!physics.GetVehicle())
		return state.SkipWithError("no controller");
	physics.TurnOn();
	physics.ReleaseHandbrake();
	physics.SetThrottle(1.0f);
	physics.SetSteering(0.3f, 0.0f);
	// Thinks run inside a frame, whose time the controller steps by.
	g_engineGlobals->frametime = g_engineGlobals->interval_per_tick;
	for (auto _ : state)
		benchmark::DoNotOptimize(physics.Think());
	UTIL_Remove(car);
	// Gone from the partition too: the next run's car stands where this one did.
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_FourWheelThink);
} // namespace
