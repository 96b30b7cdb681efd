// The flyers sample under the host: the manhacks swarm and chase, the scanner
// flies off the player with its searchlight and flashes him. Seen from above in
// bin/shots/flyers_demo.png: the yard grey with its pillar, the manhacks' flight
// paths red, the scanner's blue, where its searchlight fell yellow, the player's
// path green and the dummy white.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_clients.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entitylist.h"
#include "server/npc/defences_test_util.h"
#include "server/npc/npc_scanner.h"
#include "server/player/player.h"

namespace
{
// The yard x -640..640, y -512..512, two units a pixel, +y up.
constexpr int kShotWidth = 640;
constexpr int kShotHeight = 512;
int FlyerPixelX(float x) { return static_cast<int>(std::lround((x + 640.0f) / 2.0f)); }
int FlyerPixelY(float y) { return static_cast<int>(std::lround((512.0f - y) / 2.0f)); }

class FlyersDemoTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("flyers_demo")) << TestHost().LastError();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
};

void DrawPath(CGuiSurface& surface, const std::vector<Vector>& path)
{
	for (size_t i = 1; i < path.size(); ++i)
		surface.DrawLine(FlyerPixelX(path[i - 1].x), FlyerPixelY(path[i - 1].y), FlyerPixelX(path[i].x),
						 FlyerPixelY(path[i].y));
}
} // namespace

TEST_F(FlyersDemoTest, ManhacksSwarmAndTheScannerHoversOffThePlayerAndFlashesHim)
{
	auto* eye = dynamic_cast<CNPC_CScanner*>(gEntList.FindEntityByName(nullptr, "eye"));
	ASSERT_NE(eye, nullptr);
	EHANDLE scanner = eye;
	qv::LogCapture quiet;
	// The test host runs no command script: the player is walked in from the east door as the
	// sample's script walks him, for two seconds from tick 100.
	ASSERT_TRUE(TestHost().Clients().Connect(1, "Visitor"));
	CBasePlayer* walker = ToBasePlayer(CBaseEntity::FromEdictIndex(1));
	ASSERT_NE(walker, nullptr);
	walker->SetMoveType(MOVETYPE_NONE);
	walker->SetAbsOrigin(Vector(560, -300, 0));

	std::map<int, std::vector<Vector>> hacks;
	std::vector<Vector> scannerPath, litSpots, playerPath;
	const int flashes = SoundsPlayed("scanner/flash");
	float nearestToPlayer = 1e9f;
	for (int tick = 0; tick < 1500; ++tick)
	{
		if (tick >= 100 && tick < 234)
			walker->SetAbsOrigin(walker->GetAbsOrigin() - Vector(200.0f * 0.015f, 0, 0));
		TestHost().RunTicks(1);
		if (tick % 4 != 0)
			continue;
		playerPath.push_back(walker->GetAbsOrigin());
		for (CBaseEntity* hack = gEntList.FindEntityByClassname(nullptr, "npc_manhack"); hack;
			 hack = gEntList.FindEntityByClassname(hack, "npc_manhack"))
			hacks[hack->entindex()].push_back(hack->GetAbsOrigin());
		if (auto* s = static_cast<CNPC_CScanner*>(scanner.Get()))
		{
			scannerPath.push_back(s->GetAbsOrigin());
			if (s->SpotlightEnd())
				litSpots.push_back(s->SpotlightEnd()->GetAbsOrigin());
			if (tick > 300)
				nearestToPlayer = std::min(nearestToPlayer, (s->GetAbsOrigin() - walker->GetAbsOrigin()).Length2D());
		}
	}
	EXPECT_GT(SoundsPlayed("scanner/flash"), flashes) << "the attack flash";
	EXPECT_LT(nearestToPlayer, 400.0f) << "it flew out to hover off the player";
	EXPECT_FALSE(hacks.empty());

	CHostGui gui;
	gui.SetScreenSize(kShotWidth, kShotHeight);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	surface.SetDrawColor(40, 40, 48, 255);
	surface.FillRect(0, 0, kShotWidth, kShotHeight);
	surface.SetDrawColor(150, 150, 160, 255);
	surface.FillRect(FlyerPixelX(-32), FlyerPixelY(32), FlyerPixelX(32), FlyerPixelY(-32));
	surface.SetDrawColor(230, 40, 40, 255);
	for (const auto& path : hacks)
		DrawPath(surface, path.second);
	surface.SetDrawColor(60, 110, 240, 255);
	DrawPath(surface, scannerPath);
	surface.SetDrawColor(240, 220, 60, 255);
	for (const Vector& at : litSpots)
		surface.FillRect(FlyerPixelX(at.x) - 1, FlyerPixelY(at.y) - 1, FlyerPixelX(at.x) + 1, FlyerPixelY(at.y) + 1);
	surface.SetDrawColor(60, 200, 60, 255);
	DrawPath(surface, playerPath);
	surface.SetDrawColor(255, 255, 255, 255);
	if (CBaseEntity* dummy = gEntList.FindEntityByName(nullptr, "dummy"))
		surface.FillRect(FlyerPixelX(dummy->GetAbsOrigin().x) - 4, FlyerPixelY(dummy->GetAbsOrigin().y) - 4,
						 FlyerPixelX(dummy->GetAbsOrigin().x) + 4, FlyerPixelY(dummy->GetAbsOrigin().y) + 4);
	TestHost().Clients().Disconnect(1, "done");
	CGuiRaster picture(kShotWidth, kShotHeight);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/flyers_demo.png").c_str()));
}
