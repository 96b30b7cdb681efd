// A picture of a twelve-pellet shot from above, in the damage sample's room:
// build/bin/shots/bullet_spread.png. Walls and the crate light grey, the pool blue,
// targets orange (red once hit), each pellet's trace a yellow line from the
// shooter (white) to where it stopped.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "shared/gameplay/ammodef.h"
#include "shared/entity/bulletinfo.h"
#include "server/entity/damage_test_util.h"

extern ConVar r_visualizetraces;

namespace
{
constexpr int kSize = 512;
// World x and y -512..512, seen from above with +y up: two units a pixel.
int BulletsPixelX(float x) { return static_cast<int>(std::lround((x + 512.0f) * 0.5f)); }
int BulletsPixelY(float y) { return static_cast<int>(std::lround((512.0f - y) * 0.5f)); }

class BulletPictureTest : public EntityLevelTest
{
};
} // namespace

TEST_F(BulletPictureTest, ATwelvePelletShotSpreadsOverARowOfTargets)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	std::ifstream file(qv::SourceDir() + "/game/maps/damage_demo.world");
	std::stringstream text;
	text << file.rdbuf();
	CHostEngineTrace& trace = TestHost().EngineTrace();
	ASSERT_GT(trace.LoadWorld("maps/damage_demo.world", text.str().c_str()), 0);

	std::vector<CDamageTarget*> targets;
	for (int i = 0; i < 9; ++i)
		targets.push_back(CreateDamageTarget("target", Vector(360.0f, -160.0f + 40.0f * i, 0.0f), 12.0f, 72.0f));
	CDamageTarget* shooter = CreateDamageTarget("shooter", Vector(-400, 0, 0));

	CAmmoDef* ammo = GetAmmoDef();
	if (ammo->Index("picture_buckshot") < 0)
		ammo->AddAmmoTypeByValue("picture_buckshot", 0x2, 0, 0, 0, 100, 100.0f, 0);
	BulletFireInfo_t info;
	info.m_iShots = 12;
	info.m_vecSrc = Vector(-380, 0, 36);
	info.m_vecDirShooting = Vector(1, 0, 0);
	info.m_vecSpread = Vector(0.2f, 0.05f, 0);
	info.m_iAmmoType = ammo->Index("picture_buckshot");
	info.m_iDamage = 4;
	info.m_iTracerFreq = 0;
	std::vector<std::string>& overlay = TestHost().DebugOverlay().m_log;
	overlay.clear();
	r_visualizetraces.SetValueInt(1);
	shooter->FireBullets(info);
	r_visualizetraces.SetValueInt(0);
	ASSERT_EQ(overlay.size(), 12u);

	CHostGui gui;
	gui.SetScreenSize(kSize, kSize);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	for (const CHostEngineTrace::WorldBox& box : trace.World())
	{
		// The floor is the background; walls and the crate stand out, water is blue.
		if (box.maxs.z <= 0.0f)
			continue;
		if (box.contents & 0x20)
			surface.SetDrawColor(40, 90, 160, 255);
		else
			surface.SetDrawColor(150, 150, 160, 255);
		surface.FillRect(BulletsPixelX(box.mins.x), BulletsPixelY(box.maxs.y), BulletsPixelX(box.maxs.x), BulletsPixelY(box.mins.y));
	}
	int hit = 0;
	for (CDamageTarget* target : targets)
	{
		bool struck = !target->m_taken.empty();
		hit += struck;
		surface.SetDrawColor(struck ? 230 : 240, struck ? 40 : 150, struck ? 40 : 40, 255);
		const Vector& o = target->GetAbsOrigin();
		surface.FillRect(BulletsPixelX(o.x - 12), BulletsPixelY(o.y + 12), BulletsPixelX(o.x + 12), BulletsPixelY(o.y - 12));
	}
	surface.SetDrawColor(250, 230, 80, 255);
	for (const std::string& line : overlay)
	{
		float x0, y0, z0, x1, y1, z1;
		ASSERT_EQ(sscanf(line.c_str(), "line (%f %f %f) (%f %f %f)", &x0, &y0, &z0, &x1, &y1, &z1), 6) << line;
		surface.DrawLine(BulletsPixelX(x0), BulletsPixelY(y0), BulletsPixelX(x1), BulletsPixelY(y1));
	}
	surface.SetDrawColor(255, 255, 255, 255);
	surface.FillRect(BulletsPixelX(-392), BulletsPixelY(8), BulletsPixelX(-368), BulletsPixelY(-8));
	CGuiRaster picture(kSize, kSize);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/bullet_spread.png").c_str()));

	// The crate shields the middle target; the spread reaches some of the others.
	EXPECT_TRUE(targets[4]->m_taken.empty());
	EXPECT_GT(hit, 0);
}
