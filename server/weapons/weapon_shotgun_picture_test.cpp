// A picture of the shotgun's two shots at the range's wall from above:
// build/bin/shots/shotgun_spread.png. The wall light grey, the shooter white,
// each pellet's trace a yellow line, where it struck a red mark; the first
// trigger's shot in the upper half, both barrels in the lower.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/player/player.h"
#include "server/weapons/hand_weapons_test_util.h"
#include "server/weapons/weapon_shotgun.h"

namespace
{
constexpr int kShotgunPictureSize = 512;
// World x 560..1072 and y -256..256 (each shot's half), seen from above with +y up: one unit a pixel.
int ShotgunPixelX(float x) { return static_cast<int>(std::lround(x - 560.0f)); }
int ShotgunPixelY(float y) { return static_cast<int>(std::lround(256.0f - y)); }

struct Trace
{
	float x0, y0, x1, y1;
};

class ShotgunPictureTest : public HandWeaponTest
{
protected:
	// The pellet traces of one shot fired from the eye along +x: from the eye to
	// where each pellet struck, as the sound NPCs hear of each impact tells.
	std::vector<Trace> Shoot(CWeaponShotgun* shotgun, const Vector& eye, bool both)
	{
		EyeAt(eye, QAngle(0, 0, 0));
		shotgun->m_iClip1 = 6;
		ClearEffectLines();
		if (both)
			shotgun->SecondaryAttack();
		else
			shotgun->PrimaryAttack();
		std::vector<Trace> traces;
		for (const std::string& line : AISoundLines("sound type=16 "))
		{
			float x, y, z;
			if (sscanf(line.c_str(), "sound type=16 origin=(%f %f %f)", &x, &y, &z) == 3)
				traces.push_back({eye.x, eye.y, x, y});
		}
		return traces;
	}
};

TEST_F(ShotgunPictureTest, APrimaryAndADoubleShotAtTheWall)
{
	ConVarValue pellets("sk_plr_num_shotgun_pellets", "7");
	auto* shotgun = dynamic_cast<CWeaponShotgun*>(GiveActive("weapon_shotgun"));
	ASSERT_NE(shotgun, nullptr);
	const std::vector<Trace> single = Shoot(shotgun, Vector(600, 128, 64), false);
	const std::vector<Trace> both = Shoot(shotgun, Vector(600, -128, 64), true);
	ASSERT_EQ(single.size(), 7u);
	ASSERT_EQ(both.size(), 12u);

	CHostGui gui;
	gui.SetScreenSize(kShotgunPictureSize, kShotgunPictureSize);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	surface.SetDrawColor(150, 150, 160, 255);
	surface.FillRect(ShotgunPixelX(1000), ShotgunPixelY(256), ShotgunPixelX(1072), ShotgunPixelY(-256));
	for (const std::vector<Trace>* shot : {&single, &both})
	{
		surface.SetDrawColor(250, 230, 80, 255);
		for (const Trace& t : *shot)
			surface.DrawLine(ShotgunPixelX(t.x0), ShotgunPixelY(t.y0), ShotgunPixelX(t.x1), ShotgunPixelY(t.y1));
		surface.SetDrawColor(230, 40, 40, 255);
		for (const Trace& t : *shot)
			surface.FillRect(ShotgunPixelX(t.x1) - 2, ShotgunPixelY(t.y1) - 2, ShotgunPixelX(t.x1) + 2, ShotgunPixelY(t.y1) + 2);
	}
	surface.SetDrawColor(255, 255, 255, 255);
	for (float y : {128.0f, -128.0f})
		surface.FillRect(ShotgunPixelX(592), ShotgunPixelY(y + 8), ShotgunPixelX(608), ShotgunPixelY(y - 8));
	CGuiRaster picture(kShotgunPictureSize, kShotgunPictureSize);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/shotgun_spread.png").c_str()));

	// Every pellet reaches the wall, within the cone's ten degrees either side.
	for (const std::vector<Trace>* shot : {&single, &both})
		for (const Trace& t : *shot)
		{
			EXPECT_NEAR(t.x1, 1000.0f, 4.0f);
			EXPECT_LT(std::fabs(t.y1 - t.y0), 400.0f * 0.18f);
		}
}
} // namespace
