// The canister cannon under the host: turning and the arm from the keys, the
// canister's walk to where it lands (and the walks that land nowhere), and a
// player who climbs in, fires and waits for the landing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/globalvars.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "server/player/player.h"
#include "server/vehicles/vehicle_cannon.h"
#include "server/vehicles/vehicle_test_util.h"
#include "shared/entry/usercmd.h"

namespace
{
class CannonTest : public VehicleYardTest
{
protected:
	const char* MapName() const override { return "tests/cannon_range"; }
	CPropCannon* SpawnCannon(const char* name = "cannon")
	{
		return static_cast<CPropCannon*>(SpawnVehicle("prop_vehicle_cannon", Vector(0, 0, 0),
													  {{"targetname", name},
													   {"model", "models/props_combine/combine_cannon.mdl"},
													   {"vehiclescript", "scripts/vehicles/cannon.txt"}}));
	}
	void TearDown() override
	{
		SetConVar("g_cannon_max_traveltime", "10");
		VehicleYardTest::TearDown();
	}
};
} // namespace

// Left wins over right; reversing out of a full right turn brakes at the turn
// deceleration (1.0 a second) until the rate crosses zero, then speeds up at
// 0.4; the arm's extension stays within 0..2.
TEST_F(CannonTest, TurningAndTheArm)
{
	CPropCannon* cannon = SpawnCannon();
	const float dt = 0.1f;
	cannon->UpdateControls(BUTTON_MOVELEFT | BUTTON_MOVERIGHT, 0, dt);
	EXPECT_EQ(cannon->GetTurning(), 1);
	EXPECT_NEAR(cannon->GetTurn(), 0.04f, 1e-6f);
	EXPECT_NEAR(cannon->GetLocalAngularVelocity().y, 0.4f, 1e-5f) << "ten times the turn rate, in degrees a second";
	for (int i = 0; i < 200; ++i)
		cannon->UpdateControls(BUTTON_MOVERIGHT, 0, dt);
	ASSERT_NEAR(cannon->GetTurn(), -2.4f, 1e-5f);
	for (int i = 0; i < 10; ++i)
		cannon->UpdateControls(BUTTON_MOVELEFT, 0, dt);
	EXPECT_NEAR(cannon->GetTurn(), -1.4f, 1e-4f) << "braking at 1.0 a second";
	int steps = 10;
	while (cannon->GetTurn() < 0.0f && steps < 100)
	{
		cannon->UpdateControls(BUTTON_MOVELEFT, 0, dt);
		++steps;
	}
	EXPECT_NEAR(static_cast<float>(steps), 24.5f, 0.6f) << "2.4 s of braking";
	EXPECT_LE(cannon->GetTurn(), 0.1f);
	for (int i = 0; i < 5; ++i)
	{
		const float before = cannon->GetTurn();
		cannon->UpdateControls(BUTTON_MOVELEFT, 0, dt);
		EXPECT_NEAR(cannon->GetTurn() - before, 0.04f, 1e-5f) << "then speeding up at 0.4 a second";
	}
	for (int buttons : {BUTTON_FORWARD, BUTTON_BACK})
	{
		for (int i = 0; i < 400; ++i)
		{
			cannon->UpdateControls(buttons, 0, dt);
			cannon->UpdateArmPose(dt);
			ASSERT_GE(cannon->GetExtension(), 0.0f);
			ASSERT_LE(cannon->GetExtension(), 2.0f);
		}
		EXPECT_FLOAT_EQ(cannon->GetExtension(), buttons == BUTTON_FORWARD ? 2.0f : 0.0f);
		EXPECT_FLOAT_EQ(cannon->GetPoseParameterByName("armextensionpose"), cannon->GetExtension());
	}
}

// The walk stops at what it meets, a steep climb through the slow top of its arc
// included; a flight longer than "g_cannon_max_traveltime",
// a path into open air and a frame time of 0 or less all land nowhere.
TEST_F(CannonTest, TheLandingWalk)
{
	const Vector start(0, 100, 116);
	struct Row
	{
		const char* what;
		Vector velocity;
		float dt, maxTime;
		bool nowhere;
	} rows[] = {
		{"into the wall", Vector(0, 1768, 1768), 0.015f, 10.0f, false},
		{"into the wall, no flight allowed", Vector(0, 1768, 1768), 0.015f, 0.0f, true},
		{"off the yard into open air", Vector(0, -1768, 1768), 0.015f, 10.0f, true},
		{"frame time 0", Vector(0, 1768, 1768), 0.0f, 10.0f, true},
		{"straight up and back onto the yard", Vector(0, 0, 2500), 0.015f, 10.0f, false},
		{"negative frame time", Vector(0, 1768, 1768), -0.1f, 10.0f, true},
		{"frame time NaN", Vector(0, 1768, 1768), std::nanf(""), 10.0f, true},
	};
	for (const Row& row : rows)
	{
		const CannonLanding landing = WalkCanisterPath(start, row.velocity, row.dt, row.maxTime, nullptr);
		EXPECT_EQ(landing.nowhere, row.nowhere) << row.what;
		EXPECT_LE(landing.flightTime, row.maxTime) << row.what;
		EXPECT_LT(landing.steps, 2000) << row.what;
		if (!row.nowhere)
		{
			EXPECT_NEAR(landing.point.y, row.velocity.y > 0.0f ? 1500.0f : start.y, 1.0f) << row.what;
			EXPECT_GT(landing.flightTime, 0.5f) << row.what;
		}
		else
			EXPECT_EQ(landing.point, Vector(0, 0, 0)) << row.what;
	}
	// Open air ends once the walk passes the longest flight, not after a million steps.
	const CannonLanding open = WalkCanisterPath(start, Vector(0, -1768, 1768), 0.015f, 10.0f, nullptr);
	EXPECT_FLOAT_EQ(open.flightTime, 10.0f);
}

// A player climbs in, fires (a press, not a hold), and the canister comes down
// on the wall with an explosion and dust; presses during the reload do nothing;
// with no flight time allowed only the dust comes, at the world's origin.
TEST_F(CannonTest, APlayerFiresAndTheCanisterLands)
{
	CPropCannon* cannon = SpawnCannon();
	CBasePlayer* player = Connect(1, "Gunner");
	RunTicks(210);
	player->SetAbsOrigin(Vector(0, -60, 0));
	cannon->Use(player, player, USEMODE_TOGGLE, 1.0f);
	ASSERT_EQ(cannon->GetDriver(), player);
	EXPECT_TRUE(cannon->IsEnterAnimOn());
	// During the entry animation the buttons do nothing, but the arm still moves on.
	cannon->UpdateControls(BUTTON_FORWARD, 0, 0.1f);
	const float extension = cannon->GetExtension();
	CUserCmd fire;
	fire.buttons = BUTTON_ATTACK | BUTTON_BACK;
	player->m_afButtonPressed = BUTTON_ATTACK;
	cannon->SetupMove(player, &fire, nullptr, nullptr);
	EXPECT_EQ(cannon->GetFlyTime(), 0.0f) << "the buttons wait for the entry animation";
	EXPECT_GT(cannon->GetExtension(), extension);
	RunTicks(20);
	ASSERT_FALSE(cannon->IsEnterAnimOn());
	ClearEffectLines();
	Clients().NextCommand(1).buttons = BUTTON_ATTACK;
	RunTicks(1);
	const float landing = cannon->GetFlyTime();
	ASSERT_GT(landing, Now());
	EXPECT_NEAR(cannon->GetCrashPoint().y, 1500.0f, 1.0f);
	EXPECT_NEAR(cannon->GetNextAttackTime() - Now(), 5.0f, 0.1f);
	Clients().NextCommand(1).buttons = 0;
	RunTicks(1);
	Clients().NextCommand(1).buttons = BUTTON_ATTACK2;
	RunTicks(1);
	EXPECT_EQ(cannon->GetFlyTime(), landing) << "reloading";
	RunTicks(static_cast<int>((landing - Now()) / 0.015f) + 8);
	EXPECT_EQ(cannon->GetFlyTime(), 0.0f);
	EXPECT_EQ(TempEntLines("effect ThumperDust").size(), 1u);
	EXPECT_GE(TempEntLines("te Explosion").size(), 1u);

	SetConVar("g_cannon_max_traveltime", "0");
	RunTicks(340);
	ClearEffectLines();
	Clients().NextCommand(1).buttons = BUTTON_ATTACK;
	RunTicks(1);
	EXPECT_EQ(cannon->GetCrashPoint(), Vector(0, 0, 0));
	RunTicks(8);
	EXPECT_EQ(cannon->GetFlyTime(), 0.0f);
	EXPECT_EQ(TempEntLines("effect ThumperDust").size(), 1u);
	EXPECT_TRUE(TempEntLines("te Explosion").empty()) << "a shot that lands nowhere does not explode";
}

// A game saved with a canister in the air lands it after the restore.
TEST_F(CannonTest, SavedWithACanisterInFlight)
{
	CPropCannon* cannon = SpawnCannon();
	ASSERT_NE(SeatDriver(cannon), nullptr);
	Clients().NextCommand(1).buttons = BUTTON_ATTACK;
	RunTicks(1);
	const float landing = cannon->GetFlyTime();
	ASSERT_GT(landing, Now());
	const Vector crash = cannon->GetCrashPoint();
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(ClientsTestHost().SaveGame("cannon_roundtrip")) << ClientsTestHost().LastError();
		ASSERT_TRUE(ClientsTestHost().LoadGame("cannon_roundtrip")) << ClientsTestHost().LastError();
		CServerGameDLL::EndRestoreEntities();
	}
	auto* restored = dynamic_cast<CPropCannon*>(Named("cannon"));
	ASSERT_NE(restored, nullptr);
	EXPECT_EQ(restored->GetDriver(), ToBasePlayer(CBaseEntity::FromEdictIndex(1)));
	EXPECT_FLOAT_EQ(restored->GetFlyTime(), landing);
	EXPECT_EQ(restored->GetCrashPoint(), crash);
}
