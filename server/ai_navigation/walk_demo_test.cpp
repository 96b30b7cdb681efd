// The walk sample under the host: the walker goes round its three corners past the desk, each corner hearing
// "InPass" in turn; the path it walked is drawn to bin/shots/walk_demo_path.png.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_test_util.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"

namespace
{
constexpr int kSize = 512;
int WalkPixelX(float x) { return static_cast<int>(std::lround((x + 512.0f) * 0.5f)); }
int WalkPixelY(float y) { return static_cast<int>(std::lround((512.0f - y) * 0.5f)); }

class WalkDemoTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("walk_demo")) << TestHost().LastError();
		RunUntilNodeGraphReady();
	}
	void TearDown() override
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
	}
};
} // namespace

TEST_F(WalkDemoTest, TheWalkerGoesRoundItsCornersPastTheDesk)
{
	auto* walker = static_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "walker"));
	ASSERT_NE(walker, nullptr);

	DeveloperLevel developer(2);
	qv::LogCapture log;
	std::vector<Vector> trail{walker->GetAbsOrigin()};
	std::vector<std::string> passes;
	size_t seen = 0;
	for (int tick = 0; tick < 2400; ++tick)
	{
		TestHost().RunTicks(1);
		trail.push_back(walker->GetAbsOrigin());
		// The corners in the order they heard "InPass".
		const std::string& text = log.Text();
		for (size_t at; (at = text.find(".InPass()", seen)) != std::string::npos; seen = at + 1)
			passes.push_back(text.substr(text.rfind(' ', at) + 1, at - text.rfind(' ', at) - 1));
	}
	ASSERT_GE(passes.size(), 4u) << log.Text();
	const char* const order[] = {"corner_a", "corner_b", "corner_c"};
	for (size_t i = 0; i < passes.size(); ++i)
		EXPECT_EQ(passes[i], order[i % 3]) << i;

	// The desk on the leg from b to c is walked round, never through.
	const Vector deskMins(188, -110, 0), deskMaxs(212, -90, 36);
	const float half = 16.0f;
	bool beside = false;
	for (const Vector& p : trail)
	{
		EXPECT_FALSE(p.x > deskMins.x - half + 0.5f && p.x < deskMaxs.x + half - 0.5f && p.y > deskMins.y - half + 0.5f &&
					 p.y < deskMaxs.y + half - 0.5f)
			<< "in the desk at " << p.x << "," << p.y;
		beside = beside || (p.y > deskMins.y && p.y < deskMaxs.y && std::fabs(p.x - 200.0f) > 12.0f + half);
	}
	EXPECT_TRUE(beside) << "the walker stepped aside of the straight leg to pass the desk";

	CHostGui gui;
	gui.SetScreenSize(kSize, kSize);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	for (const CHostEngineTrace::WorldBox& box : TestHost().EngineTrace().World())
	{
		if (box.maxs.z <= 0.0f)
			continue;
		surface.SetDrawColor(150, 150, 160, 255);
		surface.FillRect(WalkPixelX(box.mins.x), WalkPixelY(box.maxs.y), WalkPixelX(box.maxs.x), WalkPixelY(box.mins.y));
	}
	surface.SetDrawColor(250, 210, 60, 255);
	for (const char* name : order)
		if (CBaseEntity* corner = gEntList.FindEntityByName(nullptr, name))
		{
			const Vector& o = corner->GetAbsOrigin();
			surface.FillRect(WalkPixelX(o.x - 8), WalkPixelY(o.y + 8), WalkPixelX(o.x + 8), WalkPixelY(o.y - 8));
		}
	surface.SetDrawColor(80, 230, 120, 255);
	for (size_t i = 1; i < trail.size(); ++i)
		surface.DrawLine(WalkPixelX(trail[i - 1].x), WalkPixelY(trail[i - 1].y), WalkPixelX(trail[i].x), WalkPixelY(trail[i].y));
	surface.SetDrawColor(255, 255, 255, 255);
	surface.FillRect(WalkPixelX(trail.front().x - 6), WalkPixelY(trail.front().y + 6), WalkPixelX(trail.front().x + 6),
					 WalkPixelY(trail.front().y - 6));
	CGuiRaster picture(kSize, kSize);
	picture.Replay(surface);
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/walk_demo_path.png").c_str()));
}

// The map has no path nodes, so its node graph is built anew at every start, a second in: until then the walker
// neither runs its AI nor moves; once the graph is there it sets off.
TEST(WalkDemoStartTest, TheWalkerStandsStillUntilTheNodeGraphIsBuilt)
{
	{
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().StartLevel("walk_demo")) << TestHost().LastError();
	}
	auto* walker = static_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "walker"));
	ASSERT_NE(walker, nullptr);
	const Vector start = walker->GetAbsOrigin();
	auto ready = [] { return CAI_NetworkManager::Current() && CAI_NetworkManager::Current()->m_fInitalized; };
	int waited = 0;
	for (; !ready() && waited < 200; ++waited)
	{
		TestHost().RunTicks(1);
		EXPECT_EQ(walker->GetNextDecisionTime(), 0.0f) << "no AI step at tick " << waited;
		EXPECT_EQ((walker->GetAbsOrigin() - start).Length2D(), 0.0f) << "tick " << waited;
	}
	EXPECT_GT(waited * g_engineGlobals->interval_per_tick, 0.9f) << "the graph is built a second in";
	TestHost().RunTicks(67);
	EXPECT_GT(walker->GetNextDecisionTime(), 0.0f);
	EXPECT_GT((walker->GetAbsOrigin() - start).Length2D(), 16.0f) << "under way once the graph is ready";
	qv::LogCapture quiet;
	TestHost().EndLevel();
}

// The same walk with the walker's direct probes drawn ("ai_debug_directnavprobe") and a crate dropped in its way:
// the probe lines, green where the way was clear, red where it was blocked, magenta to what blocked it, and the
// walked path in white go to bin/shots/walk_demo_probes.png.
TEST_F(WalkDemoTest, TheWalkersProbesShowWhereACrateBlocksTheWay)
{
	OverlayViewer viewer; // what the test reads is drawn for a host that sees it
	auto* walker = static_cast<CAI_BaseNPC*>(gEntList.FindEntityByName(nullptr, "walker"));
	ASSERT_NE(walker, nullptr);
	ConVarValue probes("ai_debug_directnavprobe", "1");
	DeveloperLevel developer(1);
	walker->m_debugOverlays |= OVERLAY_NPC_SELECTED_BIT;
	struct Segment
	{
		Vector from, to;
		int r, g, b;
	};
	std::vector<Segment> segments;
	std::vector<std::string>& overlay = TestHost().DebugOverlay().m_log;
	qv::LogCapture log;
	std::vector<Vector> trail;
	for (int tick = 0; tick < 2400; ++tick)
	{
		// A crate dropped in the walker's way once it is under way, where its route did not expect one.
		if (tick == 150)
		{
			Vector ahead;
			walker->GetVectors(&ahead, nullptr, nullptr);
			const Vector at = walker->GetAbsOrigin() + ahead * 80.0f;
			TestHost().EngineTrace().AddWorldBox(at - Vector(20, 20, 0), at + Vector(20, 20, 40), 1);
		}
		overlay.clear();
		TestHost().RunTicks(1);
		trail.push_back(walker->GetAbsOrigin());
		for (const std::string& line : overlay)
		{
			Segment s;
			if (std::sscanf(line.c_str(), "line (%f %f %f) (%f %f %f) rgb %d %d %d", &s.from.x, &s.from.y, &s.from.z,
							&s.to.x, &s.to.y, &s.to.z, &s.r, &s.g, &s.b) == 9)
				segments.push_back(s);
		}
	}
	walker->m_debugOverlays &= ~OVERLAY_NPC_SELECTED_BIT;
	int clear = 0, blocked = 0;
	for (const Segment& s : segments)
	{
		clear += s.r == 0 && s.g == 255 && s.b == 0;
		blocked += s.r == 255 && s.g == 0 && s.b == 0;
	}
	EXPECT_GT(clear, 100) << "a clear probe most thinks";
	EXPECT_GT(blocked, 0) << "the crate blocks some";
	EXPECT_NE(log.Text().find("No obstruction"), std::string::npos);
	EXPECT_NE(log.Text().find("Obstruction "), std::string::npos);

	CHostGui gui;
	gui.SetScreenSize(kSize, kSize);
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	for (const CHostEngineTrace::WorldBox& box : TestHost().EngineTrace().World())
	{
		if (box.maxs.z <= 0.0f)
			continue;
		surface.SetDrawColor(150, 150, 160, 255);
		surface.FillRect(WalkPixelX(box.mins.x), WalkPixelY(box.maxs.y), WalkPixelX(box.maxs.x), WalkPixelY(box.mins.y));
	}
	for (const Segment& s : segments)
	{
		surface.SetDrawColor(s.r, s.g, s.b, 255);
		surface.DrawLine(WalkPixelX(s.from.x), WalkPixelY(s.from.y), WalkPixelX(s.to.x), WalkPixelY(s.to.y));
	}
	surface.SetDrawColor(255, 255, 255, 255);
	for (size_t i = 1; i < trail.size(); ++i)
		surface.DrawLine(WalkPixelX(trail[i - 1].x), WalkPixelY(trail[i - 1].y), WalkPixelX(trail[i].x), WalkPixelY(trail[i].y));
	CGuiRaster picture(kSize, kSize);
	picture.Replay(surface);
	EXPECT_GT(picture.CountNear(Color(0, 255, 0, 255), 12), 100) << "clear probes, green";
	EXPECT_GT(picture.CountNear(Color(255, 0, 0, 255), 12), 20) << "blocked probes, red";
	EXPECT_GT(picture.CountNear(Color(255, 255, 255, 255), 12), 100) << "the walk, white";
	EXPECT_TRUE(picture.WritePng((qv::BinaryDir() + "/bin/shots/walk_demo_probes.png").c_str()));
}
