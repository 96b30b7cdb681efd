/*
 * Runs each vehicle test inside a level started on the shared test host, and gives it helpers to
 * place vehicles, seat a driver and set console variables. The helpers work on the running level,
 * so SetUp has to succeed first. TearDown puts the damage scale back before the base class does
 * its own teardown.
 */
#include "server/vehicles/vehicle_test_util.h"

#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_base.h"

void VehicleYardTest::SetUp()
{
	static bool added = false;
	// The flag is static, so the game folder joins the search path once per process, however many
	// tests run.
	if (!added)
	{
		ClientsTestHost();
		HostFileSystem().AddSearchPath((qv::SourceDir() + "/server/vehicles/testdata/game").c_str(), "GAME", true);
		added = true;
	}
	{
		qv::LogCapture quiet;
		// A failed start returns from SetUp here, before the tick and the damage scale below.
		ASSERT_TRUE(ClientsTestHost().StartLevel(MapName())) << ClientsTestHost().LastError();
		if (getenv("QV_SHOW_LEVEL"))
			printf("%s", quiet.Text().c_str());
	}
	// Past the level's first tick: a think asked for at time 0 would never come.
	RunTicks(1);
	SetConVar("sk_dmg_take_scale1", "1");
}

void VehicleYardTest::TearDown()
{
	SetConVar("sk_dmg_take_scale1", "0.50");
	ClientsLevelTest::TearDown();
}

CBaseEntity* VehicleYardTest::SpawnVehicle(const char* className, const Vector& origin, Keys keys)
{
	CBaseEntity* vehicle = CreateEntityByName(className);
	EXPECT_NE(vehicle, nullptr) << className;
	if (!vehicle)
		return nullptr;
	// Keys go in before DispatchSpawn so that spawning can read them.
	for (const auto& key : keys)
		vehicle->KeyValue(key.first, key.second);
	vehicle->SetAbsOrigin(origin);
	qv::LogCapture latePrecache;
	DispatchSpawn(vehicle);
	vehicle->Activate();

	return vehicle;
}

CBaseEntity* VehicleYardTest::Named(const char* name) { return gEntList.FindEntityByName(nullptr, name); }

float VehicleYardTest::Now() { return g_engineGlobals->curtime; }

void VehicleYardTest::SetConVar(const char* name, const char* value)
{
	ConVar* var = cvar ? cvar->FindVar(name) : nullptr;
	ASSERT_NE(var, nullptr) << name;
	var->SetValueString(value);
}

CBasePlayer* VehicleYardTest::SeatDriver(CBaseEntity* vehicle)
{
	CBasePlayer* player = Connect(1, "Driver");
	EXPECT_NE(player, nullptr);
	RunTicks(210);
	// A failed expectation does not stop the function, so an unseated or null player still reaches
	// the caller.
	EXPECT_TRUE(player && player->GetInVehicle(vehicle->GetServerVehicle(), VEHICLE_ROLE_DRIVER));
	return player;
}
