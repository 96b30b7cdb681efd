// A picture of a use-key carry from above: build/bin/shots/carry_path.png. The
// player (white) lifts a crate in front of him and turns a quarter to the left
// in steps; the hold target of every tick is drawn as a green square and the
// crate's position as a red dot on it, so the lag behind the target shows.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/testing/qv_testing.h"
#include "server/entry/util.h"
#include "server/physics/props.h"
#include "server/player/player.h"
#include "server/player/player_pickup.h"
#include "server/weapons/carry_test_util.h"
#include "server/weapons/player_pickup_controller.h"

namespace
{
// World x -40..120 and y -40..120, four pixels a unit, +y up.
constexpr int kSize = 640;
int CarryPathPixelX(float x) { return static_cast<int>(std::lround((x + 40.0f) * 4.0f)); }
int CarryPathPixelY(float y) { return static_cast<int>(std::lround((120.0f - y) * 4.0f)); }

class CarryPathPictureTest : public CarryTest
{
};

TEST_F(CarryPathPictureTest, ACrateCarriedRoundAQuarterTurn)
{
	RunPastTheStart();
	EyeAt(Vector(0, 0, 64), QAngle(0, 0, 0));
	CPhysicsProp* crate = SpawnProp("models/props/crate.mdl", Vector(50, 0, 0));
	ASSERT_NE(crate, nullptr);
	PlayerPickupObject(player, crate);
	auto* carry = dynamic_cast<CPlayerPickupController*>(player->m_hUseEntity.Get());
	ASSERT_NE(carry, nullptr);
	std::vector<Vector> targets, positions;
	float yaw = 0.0f;
	for (int tick = 0; tick < 200; ++tick)
	{
		if (tick >= 20 && tick % 10 == 0 && yaw < 90.0f)
			yaw += 10.0f;
		Look(QAngle(0, yaw, 0));
		RunTicks(1);
		ASSERT_EQ(player->m_hUseEntity.Get(), carry) << "still carried at tick " << tick;
		targets.push_back(carry->GetGrabController().m_shadow.targetPosition);
		positions.push_back(crate->GetAbsOrigin());
	}
	// Held a hold distance away, round to the left.
	const Vector last = positions.back() - player->GetAbsOrigin();
	EXPECT_GT(last.y, 40.0f);
	EXPECT_LT(std::fabs(last.x), 10.0f);
	EXPECT_LT((positions.back() - targets.back()).Length(), 2.0f) << "it catches up once the turning stops";

	CHostGui gui;
	gui.SetScreenSize(kSize, kSize);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	const Vector player2D = player->GetAbsOrigin();
	surface.SetDrawColor(255, 255, 255, 255);
	surface.FillRect(CarryPathPixelX(player2D.x - 16), CarryPathPixelY(player2D.y + 16), CarryPathPixelX(player2D.x + 16),
					 CarryPathPixelY(player2D.y - 16));
	const auto dots = [&surface](const std::vector<Vector>& points, int half)
	{
		for (const Vector& p : points)
			surface.FillRect(CarryPathPixelX(p.x) - half, CarryPathPixelY(p.y) - half, CarryPathPixelX(p.x) + half, CarryPathPixelY(p.y) + half);
	};
	// The targets larger and under the positions, so that both show where they meet.
	surface.SetDrawColor(60, 220, 60, 255);
	dots(targets, 5);
	surface.SetDrawColor(230, 50, 50, 255);
	dots(positions, 2);
	CGuiRaster picture(kSize, kSize);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/carry_path.png").c_str()));
	player->ForceDropOfCarriedPhysObjects(nullptr);
	UTIL_Remove(crate);
	RunTicks(1);
}
} // namespace
