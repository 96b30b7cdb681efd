// A picture of the armoured car's salvo and the canister cannon's shot, seen
// from the side: build/bin/shots/apc_salvo.png.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/host/gui/gui_raster.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/ehandle.h"
#include "server/vehicles/vehicle_apc.h"
#include "server/vehicles/vehicle_cannon.h"
#include "server/vehicles/vehicle_test_util.h"
#include "server/weapons/apc_missile.h"
#include "shared/entry/usercmd.h"

namespace
{
class VehiclePictureTest : public VehicleYardTest
{
protected:
	const char* MapName() const override { return "tests/cannon_range"; }
};
} // namespace

// Left half: the five rockets of one salvo for their first second, seen from
// the car's side (its forward axis against height), each leaving straight up
// tilted toward its front or back by its side factor; the launch point white.
// Right half: the canister's walk from the cannon to the wall 1500 units on
// (distance against height), where it lands red; the wall grey. One pixel is
// 8 units.
TEST_F(VehiclePictureTest, TheSalvoAndTheCanisterFromTheSide)
{
	auto* apc = static_cast<CPropAPC*>(SpawnVehicle(
		"prop_vehicle_apc", Vector(0, -1000, 0),
		{{"model", "models/combine_apc.mdl"}, {"VehicleScript", "scripts/vehicles/apc.txt"}}));
	Vector forward;
	apc->GetVectors(&forward, nullptr, nullptr);
	std::vector<std::vector<Vector>> rockets;
	std::vector<CHandle<CAPCMissile>> flying;
	Vector launch;
	for (int tick = 0; tick < 560 && rockets.size() <= 5; ++tick)
	{
		CUserCmd command;
		command.buttons = rockets.size() < 5 ? BUTTON_ATTACK2 : 0;
		CAPCMissile* before = g_APCMissileList.m_pClassList;
		apc->DriveVehicle(0.015f, &command, 0, 0);
		if (g_APCMissileList.m_pClassList != before && rockets.size() < 5)
		{
			flying.emplace_back(g_APCMissileList.m_pClassList);
			rockets.emplace_back();
			launch = g_APCMissileList.m_pClassList->GetAbsOrigin();
		}
		RunTicks(1);
		for (size_t i = 0; i < flying.size(); ++i)
			if (CAPCMissile* rocket = flying[i].Get(); rocket && rockets[i].size() < 66)
				rockets[i].push_back(rocket->GetAbsOrigin());
		if (rockets.size() == 5 && rockets[4].size() >= 66)
			break;
	}
	ASSERT_EQ(rockets.size(), 5u);

	std::vector<Vector> canister;
	const Vector muzzle(0, 100, 116);
	const CannonLanding landing = WalkCanisterPath(muzzle, Vector(0, 1768, 1768), 0.015f, 10.0f, nullptr, &canister);
	ASSERT_FALSE(landing.nowhere);

	constexpr int kSize = 512;
	CGuiRaster picture(kSize, kSize);
	const int ground = kSize - 40;
	picture.DrawLine(0, ground, kSize, ground, Color(90, 90, 90, 255), 255);
	// The salvo, centred in the left half.
	const Color colours[5] = {Color(250, 230, 80, 255), Color(250, 160, 60, 255), Color(240, 90, 90, 255),
							  Color(120, 200, 250, 255), Color(140, 240, 140, 255)};
	auto rocketX = [&](const Vector& p) { return kSize / 4 + static_cast<int>(std::lround(DotProduct(p - launch, forward) / 8.0f)); };
	auto height = [&](float z) { return ground - static_cast<int>(std::lround(z / 8.0f)); };
	for (size_t i = 0; i < rockets.size(); ++i)
		for (size_t k = 1; k < rockets[i].size(); ++k)
			picture.DrawLine(rocketX(rockets[i][k - 1]), height(rockets[i][k - 1].z), rocketX(rockets[i][k]),
							 height(rockets[i][k].z), colours[i], 255);
	picture.Dot(rocketX(launch), height(launch.z), 3, Color(255, 255, 255, 255), 255);
	// The canister, in the right half.
	auto canisterX = [&](float y) { return kSize / 2 + 20 + static_cast<int>(std::lround((y - muzzle.y) / 8.0f)); };
	const int wall = canisterX(1500.0f);
	picture.DrawLine(wall, ground, wall, 0, Color(150, 150, 150, 255), 255);
	Vector last = muzzle;
	for (const Vector& point : canister)
	{
		picture.DrawLine(canisterX(last.y), height(last.z), canisterX(point.y), height(point.z), Color(200, 200, 255, 255), 255);
		last = point;
	}
	picture.Dot(canisterX(muzzle.y), height(muzzle.z), 3, Color(255, 255, 255, 255), 255);
	picture.Dot(canisterX(landing.point.y), height(landing.point.z), 4, Color(230, 40, 40, 255), 255);
	for (const Color& colour : colours)
		EXPECT_GT(picture.CountNear(colour, 12, 0, 0, kSize / 2, kSize), 20) << "each rocket in its colour, left";
	EXPECT_GT(picture.CountNear(Color(200, 200, 255, 255), 12, kSize / 2, 0, kSize, kSize), 100) << "the canister's flight";
	EXPECT_GE(picture.CountNear(Color(230, 40, 40, 255), 12, kSize / 2, 0, kSize, kSize), 81) << "where it lands, red";
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/apc_salvo.png").c_str()));

	// What the picture shows: the rockets fan out to the front and the back, the canister climbs then meets the wall.
	EXPECT_LT(DotProduct(rockets[0].back() - launch, forward) * DotProduct(rockets[3].back() - launch, forward), 0.0f)
		<< "the first and fourth rockets lean to opposite ends";
	EXPECT_NEAR(landing.point.y, 1500.0f, 1.0f);
}
