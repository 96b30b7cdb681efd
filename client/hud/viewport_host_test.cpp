// The viewport under the host: which panel is up as input panels displace
// and return, the registry, the console commands, a new map, playback, and
// the game's client mode around it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/clientmode_krnormal.h"
#include "client/hud/hud.h"
#include "client/panex/animationcontroller.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// A viewport panel that shows by its own visibility and counts its updates.
class FakeViewportPanel : public panex::Panel, public IViewPortPanel
{
public:
	FakeViewportPanel(const char* name, bool takesInput)
		: panex::Panel(nullptr, name), m_name(name), m_takesInput(takesInput)
	{
		SetVisible(false);
	}
	const char* GetName() override { return m_name.c_str(); }
	void SetData(KeyValues*) override {}
	void Reset() override {}
	void Update() override { ++updates; }
	bool NeedsUpdate() override { return needsUpdate; }
	bool TakesInput() override { return m_takesInput; }
	void ShowPanel(bool state) override { SetVisible(state); }
	panex::PanelHandle GetPanelHandle() override { return panex::Panel::GetPanelHandle(); }
	bool IsVisible() override { return panex::Panel::IsVisible(); }
	void SetParent(panex::PanelHandle parent) override { panex::Panel::SetParent(parent); }

	int updates = 0;
	bool needsUpdate = false;

private:
	std::string m_name;
	bool m_takesInput;
};

CBaseViewport* Viewport()
{
	auto* mode = dynamic_cast<ClientModeShared*>(g_pClientMode);
	return mode ? mode->GetBaseViewport() : nullptr;
}

class ViewportTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		// A screen-size change still on its way would rebuild the viewport under the test.
		ClientTestHost().RunTicks(2);
		viewport = Viewport();
		ASSERT_NE(viewport, nullptr);
		ASSERT_EQ(g_pViewportInterface, viewport);
	}
	void TearDown() override
	{
		CHostEngineClient& engineClient = ClientTestHost().EngineClient();
		engineClient.m_playingDemo = engineClient.m_broadcastRelay = false;
		// Drops the test's panels and builds the background again, as after a new screen size.
		if (viewport)
			viewport->OnScreenSizeChanged(640, 480);
	}
	// Registered with the viewport, which owns it from then on.
	FakeViewportPanel* Add(const char* name, bool takesInput)
	{
		auto* panel = new FakeViewportPanel(name, takesInput);
		EXPECT_TRUE(viewport->AddNewPanel(panel));
		return panel;
	}
	// The names of the visible registered panels, then "|" and the active one.
	std::string State()
	{
		std::string out;
		for (IViewPortPanel* panel : viewport->Panels())
			if (panel->IsVisible())
				out += std::string(out.empty() ? "" : " ") + panel->GetName();
		IViewPortPanel* active = viewport->GetActivePanel();
		return out + "|" + (active ? active->GetName() : "");
	}

	CBaseViewport* viewport = nullptr;

private:
	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(ViewportTest, InputPanelsDisplaceEachOtherAndComeBack)
{
	Add("scores", true);
	Add("info", true);
	Add("specgui", false);
	struct Step
	{
		const char* name;
		bool show;
		const char* state;
	} steps[] = {
		{"scores", true, "scores|scores"},
		// The second input panel hides the first and remembers it.
		{"info", true, "info|info"},
		{"info", false, "scores|scores"},
		{"info", true, "info|info"},
		// A panel without input shows beside the active one and changes nothing.
		{"specgui", true, "info specgui|info"},
		// Hiding any panel brings the displaced one back, whichever it was.
		{"specgui", false, "scores info|scores"},
		{"info", false, "scores|scores"},
		{"scores", false, "|"},
		// Names that find nothing and the two group names.
		{"Scores", true, "|"},
		{"all", true, "info specgui|info"},
		{"active", false, "scores specgui|scores"},
		{"all", false, "|"},
	};
	for (const Step& step : steps)
	{
		viewport->ShowPanel(step.name, step.show);
		EXPECT_EQ(State(), step.state) << step.name << (step.show ? " shown" : " hidden");
	}
}

TEST_F(ViewportTest, APanelClosingItselfIsNoticedOnTheNextFrame)
{
	FakeViewportPanel* scores = Add("scores", true);
	FakeViewportPanel* info = Add("info", true);
	viewport->ShowPanel("scores", true);
	viewport->ShowPanel("info", true);
	info->SetVisible(false);
	EXPECT_EQ(viewport->GetActivePanel(), info);
	ClientTestHost().RunTicks(1);
	EXPECT_EQ(State(), "scores|scores");
	// Without a displaced panel, the active one is simply gone.
	scores->SetVisible(false);
	ClientTestHost().RunTicks(1);
	EXPECT_EQ(State(), "|");
	EXPECT_TRUE(viewport->HasNoActivePanel());
}

TEST_F(ViewportTest, OnlyVisiblePanelsThatAskAreUpdatedEachFrame)
{
	// Not "scores": the score button's release, whenever it comes, hides that one.
	FakeViewportPanel* asking = Add("overview", false);
	FakeViewportPanel* hidden = Add("info", false);
	FakeViewportPanel* quiet = Add("specgui", false);
	asking->needsUpdate = hidden->needsUpdate = true;
	asking->SetVisible(true);
	quiet->SetVisible(true);
	ClientTestHost().RunTicks(3);
	EXPECT_GE(asking->updates, 3);
	EXPECT_EQ(hidden->updates, 0);
	EXPECT_EQ(quiet->updates, 0);
}

TEST_F(ViewportTest, TheRegistryRefusesNullAndASecondPanelOfOneName)
{
	const int level = GetDeveloperLevel();
	SetDeveloperLevel(1);
	qv::LogCapture log;
	FakeViewportPanel* first = Add("scores", true);
	auto* second = new FakeViewportPanel("scores", false);
	EXPECT_FALSE(viewport->AddNewPanel(second));
	EXPECT_FALSE(viewport->AddNewPanel(nullptr));
	SetDeveloperLevel(level);
	EXPECT_NE(log.Text().find("CBaseViewport::AddNewPanel: panel with name 'scores' already exists.\n"),
			  std::string::npos);
	EXPECT_NE(log.Text().find("CBaseViewport::AddNewPanel: NULL panel.\n"), std::string::npos);
	ASSERT_EQ(viewport->Panels().size(), 1u);
	EXPECT_EQ(viewport->FindPanelByName("scores"), first);
	EXPECT_EQ(first->GetVParent(), viewport->GetPanelHandle());
	delete second;
}

TEST_F(ViewportTest, ShowAndHideCommandsTakeExactlyOneNameAndTheScoreButtonShowsTheScoreboard)
{
	Add("scores", true);
	struct Row
	{
		const char* line;
		const char* state;
	} rows[] = {
		{"showpanel", "|"},
		{"showpanel scores info", "|"},
		{"showpanel scores", "scores|scores"},
		{"hidepanel", "scores|scores"},
		{"hidepanel scores scores", "scores|scores"},
		{"hidepanel scores", "|"},
		// The score button shows and hides the scoreboard through the viewport.
		{"+score", "scores|scores"},
		{"-score", "|"},
	};
	for (const Row& row : rows)
	{
		HostConsole().ExecuteLine(row.line);
		EXPECT_EQ(State(), row.state) << row.line;
	}
}

TEST_F(ViewportTest, PlaybackOfARecordingShowsNoInputPanelUnlessItIsARelay)
{
	Add("scores", true);
	Add("specgui", false);
	CHostEngineClient& engineClient = ClientTestHost().EngineClient();
	engineClient.m_playingDemo = true;
	viewport->ShowPanel("scores", true);
	viewport->ShowPanel("specgui", true);
	EXPECT_EQ(State(), "specgui|");
	engineClient.m_broadcastRelay = true;
	viewport->ShowPanel("scores", true);
	EXPECT_EQ(State(), "scores specgui|scores");
}

TEST_F(ViewportTest, ANewMapHidesEveryPanelAndARelayShowsTheSpectatorBar)
{
	Add("scores", true);
	Add("specgui", false);
	auto fireNewMap = [] {
		IGameEvent* event = gameeventmanager->CreateEvent("game_newmap", true);
		ASSERT_NE(event, nullptr);
		event->SetString("mapname", "office1");
		gameeventmanager->FireEventClientSide(event);
	};
	viewport->ShowPanel("all", true);
	fireNewMap();
	EXPECT_EQ(State(), "|");
	// The client mode tells of each level it starts.
	viewport->ShowPanel("all", true);
	g_pClientMode->LevelInit("office1");
	EXPECT_EQ(State(), "|");
	ClientTestHost().EngineClient().m_broadcastRelay = true;
	fireNewMap();
	EXPECT_EQ(State(), "specgui|");
}

TEST_F(ViewportTest, TheGamesViewportRegistersNoPanelsNotEvenAfterTheScreenSizeChanges)
{
	// It can make each panel by its name, but registers none by itself.
	EXPECT_EQ(viewport->CreatePanelByName("x"), nullptr);
	EXPECT_TRUE(viewport->Panels().empty());
	Add("scores", true);
	viewport->OnScreenSizeChanged(640, 480);
	EXPECT_TRUE(viewport->Panels().empty());
	ASSERT_NE(viewport->GetBackground(), nullptr);
	EXPECT_FALSE(viewport->GetBackground()->IsVisible());
	EXPECT_EQ(viewport->GetBackground()->GetZPos(), -20);
	// The rebuild read the animation script and the layout again.
	EXPECT_GT(viewport->GetAnimationController()->CountEvents(), 0);
	EXPECT_NE(gHUD.FindElement("CHudHealth"), nullptr);
}

TEST_F(ViewportTest, TheBackgroundCoversTheScreenAndTakesNoClicks)
{
	panex::Frame* background = viewport->GetBackground();
	ASSERT_NE(background, nullptr);
	EXPECT_EQ(viewport->GetBackgroundParent(), viewport->GetVParent());
	viewport->ShowBackGround(true);
	ClientTestHost().RunTicks(1);
	int x, y, wide, tall, screenWide, screenTall;
	background->GetBounds(x, y, wide, tall);
	panex::GetSurface()->GetScreenSize(screenWide, screenTall);
	EXPECT_EQ(x, 0);
	EXPECT_EQ(y, 0);
	EXPECT_EQ(wide, screenWide);
	EXPECT_EQ(tall, screenTall);
	EXPECT_FALSE(background->IsWithin(wide / 2, tall / 2));
	viewport->ShowBackGround(false);
	EXPECT_FALSE(background->IsVisible());
	EXPECT_EQ(viewport->GetTopMargin(), screenTall * 2 / 480);
}

TEST_F(ViewportTest, TheOverviewMarkerDrawsTwoRedLines)
{
	CGuiSurface& surface = ClientTestHost().Gui().Surface();
	// The surface's log holds the last frame's draws.
	auto redLines = [&] {
		std::vector<std::vector<int>> lines;
		const auto& log = surface.DrawLog();
		for (size_t i = 0; i < log.size(); ++i)
			if (log[i].kind == CGuiDrawCommand::kLine && log[i].panel == viewport->GetPanelHandle() &&
				log[i].color == Color(255, 0, 0, 255))
				lines.push_back({log[i].x0, log[i].y0, log[i].x1, log[i].y1});
		return lines;
	};
	ConVar* marker = cvar->FindVar("cl_leveloverviewmarker");
	ASSERT_NE(marker, nullptr);
	ClientTestHost().RunTicks(1);
	EXPECT_TRUE(redLines().empty());
	marker->SetValueInt(40);
	ClientTestHost().RunTicks(1);
	marker->SetValueInt(0);
	std::vector<std::vector<int>> expected = {{40, 0, 40, 40}, {0, 40, 40, 40}};
	EXPECT_EQ(redLines(), expected);
}

TEST_F(ViewportTest, TheGamesModeHidesTheCrosshairWhileCreditsRollAndLoadsTheInWorldScheme)
{
	EXPECT_TRUE(g_pClientMode->ShouldDrawCrosshair());
	g_bCreditsRolling = true;
	EXPECT_FALSE(g_pClientMode->ShouldDrawCrosshair());
	g_bCreditsRolling = false;
	EXPECT_TRUE(g_pClientMode->ShouldDrawCrosshair());

	panex::IScheme* schemes = panex::GetSchemeManager();
	ASSERT_NE(g_hCombinePanelScheme, 0);
	EXPECT_EQ(schemes->GetScheme("CombineScheme"), g_hCombinePanelScheme);
	EXPECT_EQ(schemes->GetSchemeData(g_hCombinePanelScheme)->GetColor("ScreenGlow", Color()),
			  Color(120, 200, 255, 255));
}

TEST_F(ViewportTest, TheHudsColoursFollowTheViewportsScheme)
{
	panex::IScheme* schemes = panex::GetSchemeManager();
	panex::HScheme other = schemes->LoadSchemeFromFile("resource/HudColoursTest.res", "HudColoursTest");
	viewport->ApplySchemeSettings(schemes->GetSchemeData(other));
	EXPECT_EQ(gHUD.m_clrNormal, Color(10, 20, 30, 255));
	EXPECT_EQ(gHUD.m_clrCaution, Color(40, 50, 60, 255));
	EXPECT_EQ(gHUD.m_clrYellowish, Color(70, 80, 90, 255));
	EXPECT_FALSE(viewport->IsPaintBackgroundEnabled());
	viewport->ApplySchemeSettings(schemes->GetSchemeData(viewport->GetScheme()));
	EXPECT_EQ(gHUD.m_clrNormal, Color(255, 208, 64, 255));
}
} // namespace

// The HUD's animations run on the game's clock, not the engine's own.
TEST_F(ViewportTest, TheAnimationControllerFollowsTheGamesClock)
{
	ClientTestHost().RunTicks(3);
	const float gameTime = g_engineGlobals->curtime;
	EXPECT_FLOAT_EQ(viewport->GetAnimationController()->GetCurrentTime(), gameTime);
	// An engine whose own clock runs apart from the game's (a paused game, a demo).
	ClientTestHost().EngineClient().m_time = gameTime + 100.0f;
	viewport->OnThink();
	EXPECT_FLOAT_EQ(viewport->GetAnimationController()->GetCurrentTime(), gameTime);
}

// The viewport is made proportional, with its animation controller, when it is built and at
// every scheme reload: the HUD's layout is read in 640 x 480 units and scaled to the screen.
TEST_F(ViewportTest, TheViewportReadsTheHudLayoutProportionally)
{
	auto* health = dynamic_cast<panex::Panel*>(gHUD.FindElement("CHudHealth"));
	ASSERT_NE(health, nullptr);
	int x = 0, y = 0;
	health->GetPos(x, y);
	EXPECT_EQ(y, panex::GetSchemeManager()->ScaleProportional(431)) << "the layout's 640 x 480 units, scaled";
	viewport->ReloadScheme(nullptr);
	EXPECT_TRUE(viewport->IsProportional());
	ASSERT_NE(viewport->GetAnimationController(), nullptr);
	EXPECT_TRUE(viewport->GetAnimationController()->IsProportional());
	EXPECT_TRUE(health->IsProportional()) << "handed down to the elements";
	health->GetPos(x, y);
	EXPECT_EQ(y, panex::GetSchemeManager()->ScaleProportional(431));
}
