// The airboat on a pond under the host: its gun's pool and heavy shots, the
// gun's limits, the water under it, the stress that kills a crushed driver,
// what damage does to boat and driver, and a game saved while driving.
#include <gtest/gtest.h>

#include <string>

#include <cmath>
#include <vector>

#include "brodel1/convar/convar.h"
#include "brodel1/math/mathlib.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/engine/physics_engine.h"
#include "platform/host/host_services.h"
#include "platform/host/world/host_physics.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/damage_test_util.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/entry/util.h"
#include "server/npc_machines/npc_heli_avoidance.h"
#include "server/physics/physics_impact.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_airboat.h"
#include "server/vehicles/vehicle_test_util.h"
#include "shared/entry/usercmd.h"
#include "shared/gameplay/takedamageinfo.h"
#include "shared/sound/soundenvelope.h"

namespace
{
class AirboatTest : public VehicleYardTest
{
protected:
	const char* MapName() const override { return "tests/airboat_pond"; }
	CPropAirboat* SpawnBoat(const Vector& origin, const char* name = "airboat")
	{
		auto* boat = static_cast<CPropAirboat*>(SpawnVehicle(
			"prop_vehicle_airboat", origin,
			{{"targetname", name}, {"model", "models/airboat.mdl"}, {"VehicleScript", "scripts/vehicles/airboat.txt"}}));
		variant_t on;
		on.SetBool(true);
		boat->AcceptInput("EnableGun", nullptr, nullptr, on, 0);
		return boat;
	}
};
} // namespace

// A full pool fires for 300 commands held, a third of a unit each; it refills
// at 15 a second, and only once the trigger is let go.
TEST_F(AirboatTest, TheGunsPoolEmptiesAndRefills)
{
	CPropAirboat* boat = SpawnBoat(Vector(0, -1500, 0));
	SeatDriver(boat);
	ASSERT_EQ(boat->GetAmmoCount(), 100);
	int fired = 0;
	for (int tick = 0; tick < 400; ++tick)
	{
		const bool loaded = boat->GetAmmoCount() >= 1;
		Clients().NextCommand(1).buttons = BUTTON_ATTACK;
		RunTicks(1);
		fired += loaded ? 1 : 0;
	}
	EXPECT_EQ(fired, 300);
	EXPECT_EQ(boat->GetAmmoCount(), 0) << "no refill while the trigger is held";
	EXPECT_EQ(boat->GetGunState(), 1);
	Clients().NextCommand(1).buttons = 0;
	RunTicks(1);
	EXPECT_EQ(boat->GetGunState(), 0);
	const float released = Now();
	RunTicks(200);
	EXPECT_NEAR(boat->GetAmmoCount(), 15.0f * (Now() - released), 1.0f);
	EXPECT_EQ(Clients().Value(1, boat->entindex(), "m_nAmmoCount"), std::to_string(boat->GetAmmoCount()))
		<< "the client's gauge follows the pool";
}

// The first bullet of a burst is a heavy one, and heavy ones come at most every
// 0.2 s; between them the gun fires pairs. A heavy bullet pushes a thousand
// times as hard.
TEST_F(AirboatTest, HeavyShotsArePaced)
{
	CPropAirboat* boat = SpawnBoat(Vector(0, -1500, 0));
	SeatDriver(boat);
	std::vector<int> heavyTicks;
	for (int tick = 0; tick < 60; ++tick)
	{
		const float before = boat->GetNextHeavyShotTime();
		Clients().NextCommand(1).buttons = BUTTON_ATTACK;
		RunTicks(1);
		if (boat->GetNextHeavyShotTime() != before)
			heavyTicks.push_back(tick);
	}
	ASSERT_GE(heavyTicks.size(), 3u);
	EXPECT_EQ(heavyTicks[0], 0) << "the burst opens with a heavy bullet";
	for (size_t i = 1; i < heavyTicks.size(); ++i)
	{
		const float gap = static_cast<float>(heavyTicks[i] - heavyTicks[i - 1]) * 0.015f;
		EXPECT_GE(gap, 0.2f - 1e-4f) << i;
		EXPECT_LT(gap, 0.2f + 0.015f) << i;
	}

	// The pushes of one heavy shot and of one pair, on a wide target close ahead of the muzzle.
	SetConVar("sk_plr_dmg_airboat", "3");
	SetConVar("sk_npc_dmg_airboat", "3");
	for (int i = 0; i < 30; ++i)
	{
		CUserCmd& command = Clients().NextCommand(1);
		command.buttons = 0;
		command.viewAngles = QAngle(0.0f, 90.0f, 0.0f); // along the boat
		RunTicks(1);
	}
	CDamageTarget* target = CreateDamageTarget("wall", boat->GetAbsOrigin() + Vector(0, 260, -50), 120.0f, 300.0f);
	target->SetMaxHealth(100000);
	target->SetHealth(100000);
	boat->FireGun();
	boat->FireGun();
	ASSERT_EQ(target->m_taken.size(), 2u);
	const CTakeDamageInfo& heavy = target->m_taken[0];
	const CTakeDamageInfo& pair = target->m_taken[1];
	EXPECT_FLOAT_EQ(pair.GetDamage(), 2.0f * heavy.GetDamage()) << "both bullets of the pair hit";
	EXPECT_NEAR(heavy.GetDamageForce().Length() / pair.GetDamageForce().Length(), 500.0f, 5.0f);
}

// A target behind the boat clamps the gun at -165 or 75 degrees and the bullets
// then follow the muzzle; the stress rule kills only over the limit.
TEST_F(AirboatTest, GunLimitsAndFatalStress)
{
	CPropAirboat* boat = SpawnBoat(Vector(0, -1500, 0));
	RunTicks(2);
	boat->AimGun(boat->GetAbsOrigin() + Vector(-100, 400, 50));
	EXPECT_FALSE(boat->IsUnableToFire());
	boat->AimGun(boat->GetAbsOrigin() + Vector(10, -800, 50));
	EXPECT_TRUE(boat->IsUnableToFire());
	EXPECT_TRUE(std::fabs(boat->GetAimYaw() + 165.0f) < 0.01f || std::fabs(boat->GetAimYaw() - 75.0f) < 0.01f)
		<< boat->GetAimYaw();

	struct Row
	{
		float received;
		bool nonStatic;
		uint16_t callbackFlags;
		float damage;
	} rows[] = {{5001, true, 0x20, 1000}, {5000, true, 0x20, 0}, {9000, false, 0x20, 0}, {9000, true, 0x60, 0}};
	for (const Row& row : rows)
	{
		contactstress_t stress;
		stress.receivedStress = row.received;
		stress.hasNonStaticStress = row.nonStatic;
		EXPECT_EQ(CPropAirboat::StressDamage(stress, row.callbackFlags), row.damage) << row.received;
	}
}

// A heavy crate pressing the boat onto the ground kills its driver with crush
// damage; with "airboat_fatal_stress" 0 the check is off.
TEST_F(AirboatTest, ACrushedDriverDies)
{
	CPropAirboat* boat = SpawnBoat(Vector(0, -1500, 0));
	CBasePlayer* driver = SeatDriver(boat);
	CBaseEntity* crate = CreateEntityByName("prop_physics");
	crate->KeyValue("model", "models/combine_apc_destroyed_gib02.mdl");
	crate->SetAbsOrigin(boat->GetAbsOrigin() + Vector(0, 0, 80));
	DispatchSpawn(crate);
	ASSERT_NE(crate->VPhysicsGetObject(), nullptr);
	auto press = [&]()
	{
		auto* body = static_cast<CHostPhysicsObject*>(boat->VPhysicsGetObject());
		const float force = 6000.0f * 600.0f;
		body->AddContact({crate->VPhysicsGetObject(), boat->GetAbsOrigin(), Vector(0, 0, 1), force});
		body->AddContact({nullptr, boat->GetAbsOrigin(), Vector(0, 0, -1), force});
		boat->VPhysicsUpdate(body);
	};
	SetConVar("airboat_fatal_stress", "0");
	press();
	EXPECT_EQ(driver->GetHealth(), 100);
	SetConVar("airboat_fatal_stress", "5000");
	press();
	EXPECT_LE(driver->GetHealth(), 0);
}

// The water level: 1 over water, 2 over slime (contents bit 0x10), 0 on dry land.
TEST_F(AirboatTest, TheWaterUnderTheBoat)
{
	struct Row
	{
		const char* what;
		Vector origin;
		int level;
	} rows[] = {{"water", Vector(0, 0, 0), 1}, {"slime", Vector(1000, 0, 0), 2}, {"dry land", Vector(0, -1500, 0), 0}};
	for (const Row& row : rows)
	{
		CPropAirboat* boat = SpawnBoat(row.origin, row.what);
		RunTicks(3);
		EXPECT_EQ(boat->GetWaterLevel(), row.level) << row.what;
		if (row.level)
		{
			EXPECT_EQ(boat->GetExactWaterLevel(), 40) << row.what;
		}
		UTIL_Remove(boat);
		RunTicks(1);
	}
}

// Driving ahead, the client is sent the boat's speed in its own frame: forward is +y.
TEST_F(AirboatTest, SendsItsOwnVelocity)
{
	CPropAirboat* boat = SpawnBoat(Vector(0, -1500, 0));
	SeatDriver(boat);
	for (int i = 0; i < 60; ++i)
	{
		Clients().NextCommand(1).buttons = BUTTON_FORWARD;
		RunTicks(1);
	}
	Vector velocity;
	ASSERT_NE(boat->VPhysicsGetObject(), nullptr);
	boat->VPhysicsGetObject()->GetVelocity(&velocity, nullptr);
	ASSERT_GT(velocity.Length(), 10.0f) << "the boat moves";
	const Vector local = boat->GetPhysVelocity();
	EXPECT_NEAR(local.Length(), velocity.Length(), 0.1f * velocity.Length()) << "as it was one command ago";
	EXPECT_GT(local.y, 0.9f * velocity.Length());
}

// The pond's water starts at the floor the boat rests on: a boat left there
// keeps one water level tick after tick (and the slime pool its own), however
// its physics settles.
TEST_F(AirboatTest, TheWaterLevelHoldsWhileTheBoatRests)
{
	struct Row
	{
		const char* what;
		Vector origin;
		int level;
	} rows[] = {{"water", Vector(0, 0, 0), 1}, {"slime", Vector(1000, 0, 0), 2}};
	for (const Row& row : rows)
	{
		CPropAirboat* boat = SpawnBoat(row.origin, row.what);
		RunTicks(3);
		std::vector<int> changes;
		for (int tick = 0; tick < 64; ++tick)
		{
			RunTicks(1);
			if (boat->GetWaterLevel() != row.level)
			{
				changes.push_back(tick);
			}
		}
		EXPECT_TRUE(changes.empty()) << row.what << ": off level " << row.level << " on " << changes.size()
									 << " of 64 ticks";
		UTIL_Remove(boat);
		RunTicks(1);
	}
}

// The boat's physics takes five times the damage; the driver the damage itself,
// but not crush nor the kind that spares drivers (0x40000).
TEST_F(AirboatTest, DamageToBoatAndDriver)
{
	CPropAirboat* boat = SpawnBoat(Vector(0, -1500, 0));
	CBasePlayer* driver = SeatDriver(boat);
	struct Row
	{
		int type;
		float amount;
		int reaches;
	} rows[] = {{0x40, 10, 10}, {0x1, 10, 0}, {0x40000, 10, 0}, {0x2, 7, 7}};
	for (const Row& row : rows)
	{
		driver->SetHealth(100);
		CTakeDamageInfo info(nullptr, nullptr, row.amount, row.type);
		EXPECT_EQ(boat->OnTakeDamage(info), 0);
		EXPECT_EQ(100 - driver->GetHealth(), row.reaches) << row.type;
	}
}

// A game saved while driving comes back with the driver aboard, the pool where
// it was and the sound loops playing again.
TEST_F(AirboatTest, SavedWhileDriving)
{
	CPropAirboat* boat = SpawnBoat(Vector(0, -1500, 0));
	SeatDriver(boat);
	for (int i = 0; i < 30; ++i)
	{
		Clients().NextCommand(1).buttons = BUTTON_FORWARD | BUTTON_ATTACK;
		RunTicks(1);
	}
	const int ammo = boat->GetAmmoCount();
	EXPECT_LT(ammo, 100);
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().SaveGame("airboat_roundtrip")) << ClientsTestHost().LastError();
		ASSERT_TRUE(ClientsTestHost().LoadGame("airboat_roundtrip")) << ClientsTestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	auto* restored = dynamic_cast<CPropAirboat*>(Named("airboat"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->GetDriver(), ToBasePlayer(CBaseEntity::FromEdictIndex(1)));
	EXPECT_EQ(restored->GetAmmoCount(), ammo);
	EXPECT_NE(restored->GetEngineSound(), nullptr);
	EXPECT_NE(restored->GetGunSound(), nullptr);
}

// The boat carries a helicopters' avoidance sphere of radius 50 that rides with it,
// lets nothing pass below and goes when the boat goes.
TEST_F(AirboatTest, CarriesAnAvoidanceSphere)
{
	CPropAirboat* boat = SpawnBoat(Vector(0, -1500, 0));
	auto* sphere = dynamic_cast<CAvoidSphere*>(boat->GetAvoidSphere());
	ASSERT_NE(sphere, nullptr);
	EXPECT_FLOAT_EQ(sphere->GetRadius(), 50.0f);
	EXPECT_EQ(sphere->GetOwnerEntity(), boat);
	EXPECT_EQ(sphere->GetMoveParent(), boat);
	EXPECT_FALSE(sphere->m_spawnflags & CAvoidSphere::SF_AVOID_PASS_BELOW);
	const EHANDLE handle = sphere;
	UTIL_Remove(boat);
	RunTicks(1);
	EXPECT_EQ(handle.Get(), nullptr);
}

// Put out of the boat by "ExitVehicle", the driver hears the engine die away at
// the loop's own volume and pitch, on the body channel at level 75, and every
// loop falls silent at once.
TEST_F(AirboatTest, TheEngineDiesAwayFromWhereItsLoopStood)
{
	CPropAirboat* boat = SpawnBoat(Vector(0, -1500, 0));
	CBasePlayer* driver = SeatDriver(boat);
	// Past the start sound and the loop's four-second ramp, idling.
	RunTicks(static_cast<int>(7.0f / g_engineGlobals->interval_per_tick));
	CSoundEnvelopeController& sounds = CSoundEnvelopeController::GetController();
	const float volume = sounds.GetVolume(boat->GetEngineSound());
	const float pitch = sounds.GetPitch(boat->GetEngineSound());
	ASSERT_GT(volume, 0.0f);
	ClientsTestHost().EngineSound().m_plays.clear();
	boat->AcceptInput("ExitVehicle", nullptr, nullptr, variant_t(), 0);
	RunTicks(1);
	EXPECT_EQ(boat->GetDriver(), nullptr);
	EXPECT_FALSE(driver->IsInAVehicle());
	int stops = 0;
	for (const CHostEngineSound::Play& play : ClientsTestHost().EngineSound().m_plays)
	{
		if (play.wave != "qvsfx/vehicles/airboat_stop.wav")
			continue;
		++stops;
		EXPECT_EQ(play.entity, boat->entindex());
		EXPECT_EQ(play.channel, 4);
		EXPECT_EQ(play.soundLevel, 75);
		EXPECT_NEAR(play.volume, volume, 0.001f);
		EXPECT_EQ(play.pitch, static_cast<int>(pitch));
	}
	EXPECT_EQ(stops, 1);
	EXPECT_EQ(sounds.GetVolume(boat->GetEngineSound()), 0.0f);
	EXPECT_EQ(sounds.GetVolume(boat->GetGunSound()), 0.0f);
}
