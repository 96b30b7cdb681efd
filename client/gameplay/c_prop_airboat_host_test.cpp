// The airboat on the client: its camera spring (snap, clamp, rest), the wake
// ring laid along its path, the splash stream's fixed rate, and its gun's
// ammunition on the HUD.
#include <gtest/gtest.h>

#include <cmath>

#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_prop_airboat.h"
#include "client/gameplay/vehicle_eye_spring.h"
#include "platform/engine/random.h"
#include "platform/host/qvhost.h"
#include "platform/quenlib/random.h"
#include "shared/gameplay/ammodef.h"

namespace
{
struct LooseBoat
{
	LooseBoat()
	{
		boat = new C_PropAirboat;
		EXPECT_TRUE(boat->InitializeAsClientEntity(nullptr, 0));
	}
	~LooseBoat() { boat->Release(); }
	C_PropAirboat* operator->() const { return boat; }
	C_PropAirboat* boat;
};
} // namespace

// From rest at the origin, facing +x: a jump of more than 52 units is taken at
// once; 30 units straight ahead leaves the eye exactly 12 behind along +x; a
// sideways or upward move passes through; a still eye stays where it is.
TEST(AirboatCamera, SpringSnapsClampsAndRests)
{
	const QAngle ahead(0, 0, 0);
	const float dt = 0.015f;
	struct Row
	{
		const char* what;
		Vector eye, expect;
	} rows[] = {
		{"a jump of 60 snaps", Vector(60, 0, 0), Vector(60, 0, 0)},
		{"a jump of 53 sideways snaps", Vector(0, 53, 0), Vector(0, 53, 0)},
		{"30 ahead stays 12 behind", Vector(30, 0, 0), Vector(18, 0, 0)},
		{"30 aside passes through", Vector(0, 30, 0), Vector(0, 30, 0)},
		{"5 ahead lags the whole step", Vector(5, 0, 0), Vector(0, 0, 0)},
		{"at rest nothing moves", Vector(0, 0, 0), Vector(0, 0, 0)},
	};
	for (const Row& row : rows)
	{
		Vector last, target, speed;
		Vector eye = row.eye;
		DampenVehicleEye(eye, ahead, dt, last, target, speed, EyeSpringSettings());
		EXPECT_NEAR(eye.x, row.expect.x, 1e-3f) << row.what;
		EXPECT_NEAR(eye.y, row.expect.y, 1e-3f) << row.what;
		EXPECT_NEAR(eye.z, row.expect.z, 1e-3f) << row.what;
	}
	// No time passed: the last smoothed eye.
	Vector last(1, 2, 3), target, speed;
	Vector eye(50, 50, 50);
	DampenVehicleEye(eye, ahead, 0.0f, last, target, speed, EyeSpringSettings());
	EXPECT_EQ(eye, Vector(1, 2, 3));
}

// 60 splash particles a second whatever the frame rate, the first at once.
TEST(AirboatSplash, SixtyASecondWhateverTheFrameRate)
{
	for (float frame : {1.0f / 200.0f, 1.0f / 60.0f, 1.0f / 30.0f, 0.1f, 0.25f})
	{
		float left = 0.0f;
		int total = 0;
		const int frames = static_cast<int>(std::lround(2.0f / frame));
		for (int i = 0; i < frames; ++i)
			total += C_PropAirboat::StepSplashClock(frame, 1.0f / 60.0f, left);
		EXPECT_NEAR(total, 121, 1) << "frame " << frame; // one at once, then 120 over two seconds
	}
	float left = 0.0f;
	EXPECT_EQ(C_PropAirboat::StepSplashClock(0.0f, 1.0f / 60.0f, left), 1) << "the first at once";
	EXPECT_EQ(C_PropAirboat::StepSplashClock(0.0f, 1.0f / 60.0f, left), 0);
}

// The wake: a point 2 above the water each 1/32 s once the sample (at the water) lies more
// than 2 units from the newest point as laid (so any move at an unchanged water level
// lays one), at most 16 (the oldest dropped), the texture running on by that distance,
// modulo 1.
TEST(AirboatWake, RingOfSixteenAlongThePath)
{
	ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	LooseBoat boat;
	boat->m_nExactWaterLevel = 10;
	float now = 100.0f;
	boat->SetAbsOrigin(Vector(0, 0, 40));
	boat->SampleWake(now, 0.0f);
	EXPECT_EQ(boat->m_nWakeCount, 0) << "no frame time, no sample";
	boat->SampleWake(now, 0.02f);
	ASSERT_EQ(boat->m_nWakeCount, 1);
	EXPECT_EQ(boat->WakePoint(0).pos, Vector(0, 0, 12));
	EXPECT_EQ(boat->WakePoint(0).flTexCoord, 0.0f);
	EXPECT_EQ(boat->WakePoint(0).flExpireTime, now + 0.5f);
	EXPECT_LE(std::fabs(boat->WakePoint(0).flWidthJitter), 16.0f);

	boat->SampleWake(now + 0.05f, 0.02f);
	EXPECT_EQ(boat->m_nWakeCount, 1) << "a boat that has not moved lays nothing (exactly 2 below the newest)";
	boat->SetAbsOrigin(Vector(1.5f, 0, 40));
	boat->SampleWake(now + 0.06f, 0.02f);
	EXPECT_EQ(boat->m_nWakeCount, 1) << "too early";
	boat->SampleWake(now + 0.1f, 0.02f);
	ASSERT_EQ(boat->m_nWakeCount, 2) << "1.5 across and 2 down is 2.5 away";
	EXPECT_NEAR(boat->WakePoint(1).flTexCoord, 0.5f, 1e-4f);

	// Steps of 1.5 across: each new point lies 2.5 from the last as laid, half a texture on.
	for (int i = 2; i <= 21; ++i)
	{
		now += 0.2f;
		boat->SetAbsOrigin(Vector(1.5f * static_cast<float>(i), 0, 40));
		boat->SampleWake(now, 0.02f);
	}
	EXPECT_EQ(boat->m_nWakeCount, C_PropAirboat::kMaxWakePoints);
	EXPECT_NEAR(boat->WakePoint(0).pos.x, 9.0f, 1e-4f) << "the oldest six were dropped";
	EXPECT_NEAR(boat->WakePoint(15).pos.x, 31.5f, 1e-4f);
	for (int age = 0; age < 16; ++age)
		EXPECT_NEAR(boat->WakePoint(age).flTexCoord, age % 2 ? 0.5f : 0.0f, 1e-3f) << age;
}

// A wake point's width jitter is the engine's random draw; the library's own stream is left alone.
TEST(AirboatWake, TheJitterComesFromTheEnginesStream)
{
	ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	LooseBoat boat;
	enginerandom->SetSeed(77);
	const float expected = enginerandom->RandomFloat(-16.0f, 16.0f);
	enginerandom->SetSeed(77);
	RandomSeed(5);
	const float libraryNext = RandomFloat();
	RandomSeed(5);
	boat->SampleWake(100.0f, 0.02f);
	ASSERT_EQ(boat->m_nWakeCount, 1);
	EXPECT_EQ(boat->WakePoint(0).flWidthJitter, expected);
	EXPECT_EQ(RandomFloat(), libraryNext) << "the library's stream did not move";
}

// A negative ammunition count hides the gun's ammunition; 0 or more shows its one count.
TEST(AirboatAmmo, NegativeCountHidesTheGun)
{
	ClientTestHost();
	ClientLevel level("jeep_demo");
	ASSERT_TRUE(level.Started());
	LooseBoat boat;
	boat->m_nAmmoCount = -1;
	EXPECT_EQ(boat->VehicleAmmoType(), -1);
	boat->m_nAmmoCount = 0;
	EXPECT_EQ(boat->VehicleAmmoType(), GetAmmoDef()->Index("AirboatGun"));
	EXPECT_EQ(boat->VehicleAmmoCount(), 0);
	EXPECT_EQ(boat->VehicleAmmoClip(), -1);
	EXPECT_FALSE(boat->VehicleAmmoUsesClips());
	EXPECT_EQ(boat->m_ViewSmoothingData.flPitchDeadZone, 25.0f);
	EXPECT_EQ(boat->m_ViewSmoothingData.flRollFullFollow, 120.0f);
	EXPECT_EQ(boat->m_ViewSmoothingData.pitchHold.flHoldTime, 1.5f);
}
