// The driver's eye as the jeep and the airboat dampen it.
#include <gtest/gtest.h>

#include "server/vehicles/vehicle_seat.h"

namespace
{
// A vehicle's two steps with the jeep's spring, over the state the test holds.
struct CTestEye
{
	Vector &last, &target, &speed;
	float lift;
	void DampenForwardMotion(Vector& eye, QAngle& angles, float dt)
	{
		DampenVehicleEyeForward(eye, angles, dt, last, target, speed, 7.0f, 1.0f);
	}
	void DampenUpMotion(Vector& eye, QAngle& angles, float) { DampenVehicleEyeUp(eye, angles, lift); }
};

void Dampen(Vector& eye, QAngle angles, float dt, Vector& last, Vector& target, Vector& speed, float lift)
{
	CTestEye vehicle{last, target, speed, lift};
	DampenVehicleEyeInSteps(vehicle, eye, angles, dt, last);
}
} // namespace

// Within 12 units of where the spring expects it the eye loses its offset along
// the view only; further off it snaps to 12 units behind itself (against the
// motion) and starts again there; a frame of no time keeps the last eye. The
// lift follows how far the view's up axis points up.
TEST(VehicleEyeTest, DampeningAlongTheView)
{
	const QAngle ahead(0, 90, 0); // looking along +y
	struct Row
	{
		const char* what;
		Vector last, target, eye;
		float dt, lift;
		Vector expected;
	} rows[] = {
		{"still", Vector(0, 0, 60), Vector(0, 0, 60), Vector(0, 0, 60), 0.015f, 0.0f, Vector(0, 0, 60)},
		{"a small jolt forward and up: only the forward part is held back", Vector(0, 0, 60), Vector(0, 0, 60),
		 Vector(0, 2, 61), 0.015f, 0.0f, Vector(0, 0, 61)},
		{"a jump of 20 units forward snaps to 12 behind", Vector(0, 0, 60), Vector(0, 0, 60), Vector(0, 20, 60),
		 0.015f, 0.0f, Vector(0, 8, 60)},
		{"a jump backwards snaps to 12 ahead", Vector(0, 0, 60), Vector(0, 0, 60), Vector(0, -20, 60), 0.015f, 0.0f,
		 Vector(0, -8, 60)},
		{"no time: the last eye", Vector(1, 2, 3), Vector(0, 0, 0), Vector(50, 50, 50), 0.0f, 0.0f, Vector(1, 2, 3)},
		{"no time, lifted", Vector(1, 2, 3), Vector(0, 0, 0), Vector(50, 50, 50), 0.0f, 10.0f, Vector(1, 2, 13)},
	};
	for (const Row& row : rows)
	{
		Vector last = row.last, target = row.target, speed(0, 0, 0);
		Vector eye = row.eye;
		Dampen(eye, ahead, row.dt, last, target, speed, row.lift);
		EXPECT_NEAR(eye.x, row.expected.x, 1e-3f) << row.what;
		EXPECT_NEAR(eye.y, row.expected.y, 1e-3f) << row.what;
		EXPECT_NEAR(eye.z, row.expected.z, 1e-3f) << row.what;
	}
	// Looking straight down the lift is gone; upside down it never lowers the eye.
	for (float pitch : {90.0f, 180.0f})
	{
		Vector last(0, 0, 0), target(0, 0, 0), speed(0, 0, 0), eye(0, 0, 0);
		Dampen(eye, QAngle(pitch, 0, 0), 0.0f, last, target, speed, 10.0f);
		EXPECT_NEAR(eye.z, 0.0f, 1e-3f) << pitch;
	}
}
