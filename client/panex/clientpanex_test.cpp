// The toolkit in the client's life, with the client linked into the test
// under the host: the permanent panels, the loading indicator, the cursor and
// "cl_panelanimation", and the global animations each HUD update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/client_host_test_util.h"
#include "client/panex/animationcontroller.h"
#include "client/panex/clientpanex.h"
#include "client/panex/panel.h"
#include "client/view/globalpanels.h"
#include "client/view/loadingdisc.h"
#include "platform/engine/ienginepanex.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/gui/gui_input.h"
#include "platform/host/gui/gui_tree.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Lists the names of a root's direct children in child order. Unnamed children are dropped, so
// they may come and go without breaking the expected lists.
std::vector<std::string> ChildNames(CHostGui& gui, int rootType)
{
	std::vector<std::string> names;
	panex::PanelHandle root = gui.GetRootPanel(rootType);
	for (int i = 0; i < gui.Tree().GetChildCount(root); ++i)
	{
		const std::string name = gui.Tree().GetName(gui.Tree().GetChild(root, i));
		// The loading and paused pictures are made when first shown.
		if (!name.empty() && name != "CLoadingDiscPanel")
			names.push_back(name);
	}
	return names;
}
} // namespace

// Whole lists are compared, so a named panel that is added, lost or moved fails the test, not just
// a missing one. A new permanent panel has to be entered here at its place in the creation order.
TEST(ClientGui, PermanentPanelsLiveUnderTheirRootsInOrder)
{
	CHostGui& gui = ClientTestHost().Gui();
	EXPECT_EQ(ChildNames(gui, PANEX_ROOT_CLIENT),
			  (std::vector<std::string>{"ViewPortBackGround", "CBaseViewport", "qv_overlay", "CTextMessagePanel",
										"CCenterStringLabel", "CMessageCharsPanel"}));
	EXPECT_EQ(ChildNames(gui, PANEX_ROOT_TOOLS),
			  (std::vector<std::string>{"CFPSPanel", "CNetGraphPanel", "CDebugOverlay"}));
	// Panex_CreateGlobalPanels falls back to this root when the client mode has no viewport; an
	// empty list shows that the fallback was not taken.
	EXPECT_EQ(ChildNames(gui, PANEX_ROOT_GAMELAYER), std::vector<std::string>{})
		<< "the game layer lives under the viewport";
	EXPECT_EQ(GetClientRootPanel(), gui.GetRootPanel(PANEX_ROOT_CLIENT));
	EXPECT_NE(GetInputInternal(), nullptr);
}

// The tools (net graph, frame rate) are drawn over everything the client shows, its
// popups (the office game's screens) among them.
TEST(ClientGui, ToolsPaintOverTheClientsPopups)
{
	CHostGui& gui = ClientTestHost().Gui();
	// Both panels get the same 40 by 40 square at 10, 10, so they overlap fully and the paint
	// order decides which one is seen.
	auto make = [&gui](int root, const char* name, Color colour)
	{
		auto* panel = new panex::Panel(nullptr, name);
		// The roots are known by handle, so the panel is built without a parent and attached
		// afterwards.
		panel->SetParent(gui.GetRootPanel(root));
		panel->SetBounds(10, 10, 40, 40);
		panel->SetPaintBackgroundEnabled(true);
		panel->SetVisible(true);
		gui.RunFrame(); // the scheme applies; the colour is set after it
		panel->SetBgColor(colour);
		return panel;
	};
	panex::Panel* popup = make(PANEX_ROOT_CLIENT, "test_popup", Color(0, 0, 200, 255));
	popup->MakePopup(false, false);
	panex::Panel* tool = make(PANEX_ROOT_TOOLS, "test_tool", Color(200, 0, 0, 255));
	gui.RunFrame();
	// -1 means not drawn. The loop keeps the last log entry of each panel, so the comparison is
	// between their final draws.
	int popupAt = -1, toolAt = -1;
	const auto& log = gui.Surface().DrawLog();
	for (size_t i = 0; i < log.size(); ++i)
	{
		if (log[i].panel == popup->GetPanelHandle())
			popupAt = static_cast<int>(i);
		if (log[i].panel == tool->GetPanelHandle())
			toolAt = static_cast<int>(i);
	}
	// These two must stop the test: with the popup still at -1, a tool drawn at index 0 would pass
	// the comparison below without proving anything.
	ASSERT_GE(popupAt, 0);
	ASSERT_GE(toolAt, 0);
	EXPECT_GT(toolAt, popupAt);
	// Marking leaves the deletion for later; the frame run afterwards lets it happen before
	// another test uses the shared host.
	popup->MarkForDeletion();
	tool->MarkForDeletion();
	gui.RunFrame();
}

// Sets the engine's state fields directly and runs a whole tick for each case, so the client's own
// frame has to reach the pre-render step for the pictures to change.
TEST(ClientGui, LoadingAndPausedPicturesFollowTheEnginesStates)
{
	CQvHost& host = ClientTestHost();
	ClientLevel level;
	CHostEngineClient& engine = host.EngineClient();
	// The first four values of a row are the engine's state, the last two the expected pictures.
	// The row with loading and a demo expects neither picture, and the last row, loading and
	// paused together, expects both.
	struct Case
	{
		bool loading, paused, screenshot, demo;
		bool showLoading, showPaused;
	} cases[] = {
		{false, false, false, false, false, false}, {true, false, false, false, true, false},
		{true, false, false, true, false, false},   {false, true, false, false, false, true},
		{false, true, true, false, false, false},   {false, true, false, true, false, false},
		{true, true, false, false, true, true},
	};
	CLoadingDisc* disc = static_cast<CLoadingDisc*>(loadingdisc);
	for (const Case& c : cases)
	{
		engine.m_loading = c.loading;
		engine.m_paused = c.paused;
		engine.m_takingScreenshot = c.screenshot;
		engine.m_playingDemo = c.demo;
		host.RunTicks(1);
		EXPECT_EQ(disc->IsLoadingVisible(), c.showLoading) << c.loading << c.paused << c.screenshot << c.demo;
		EXPECT_EQ(disc->IsPausedVisible(), c.showPaused) << c.loading << c.paused << c.screenshot << c.demo;
		// The plaque does not exist until the loading picture is first shown, which may be after
		// the first case. From then on its visibility in the panel tree has to agree with the
		// disc's own answer.
		if (disc->GetLoadPlaque())
		{
			EXPECT_EQ(host.Gui().Tree().IsVisible(disc->GetLoadPlaque()->GetPanelHandle()), c.showLoading);
		}
	}
	// The host is shared between tests, so its engine must not stay paused or loading.
	engine.m_loading = engine.m_paused = engine.m_takingScreenshot = engine.m_playingDemo = false;
	// By now two cases have shown the loading picture, so the plaque must have been made.
	ASSERT_NE(disc->GetLoadPlaque(), nullptr);
	EXPECT_TRUE(host.Gui().Surface().SurfaceSwitch(disc->GetLoadPlaque()->GetPanelHandle()))
		<< "the surface draws the plaque as its own";
}

TEST(ClientGui, TextModeLeavesTheCursorWhereItIs)
{
	CHostGui& gui = ClientTestHost().Gui();
	// Goes straight to the host's input, because SetPanexCursorPos does nothing in text mode and
	// could not set the starting point.
	gui.Input().InjectCursorPos(12, 34);
	int x = -1, y = -1;
	GetPanexCursorPos(x, y);
	EXPECT_EQ(x, 12);
	EXPECT_EQ(y, 34);
	SetPanexCursorPos(100, 200);
	GetPanexCursorPos(x, y);
	EXPECT_EQ(x, 12) << "the client runs with -textmode";

	// The player's input sets it through the same rule: taking the mouse would centre the cursor.
	ClientTestHost().Client()->IN_DeactivateMouse();
	ClientTestHost().Client()->IN_ActivateMouse();
	gui.Input().GetCursorPos(x, y);
	EXPECT_EQ(x, 12);
	EXPECT_EQ(y, 34);
	ClientTestHost().Client()->IN_DeactivateMouse();
}

TEST(ClientGui, PanelAnimationVariablesOfOneClassOrOfAll)
{
	ClientTestHost();
	qv::LogCapture log;
	// The engine's argument count includes the command's name, so this line gives 2 and the class
	// is argument 1. The bare command gives 1 and the line with two names 3; both print every
	// class.
	HostConsole().ExecuteLine("cl_panelanimation Panel");
	EXPECT_TRUE(log.Contains("Panel\n"));
	EXPECT_TRUE(log.Contains("float alpha"));
	std::string one = log.Text();
	log.Clear();
	HostConsole().ExecuteLine("cl_panelanimation");
	EXPECT_TRUE(log.Contains("float alpha"));
	std::string all = log.Text();
	log.Clear();
	// Two arguments are not one class name: every class again.
	HostConsole().ExecuteLine("cl_panelanimation Panel Label");
	EXPECT_EQ(log.Text(), all);
	EXPECT_NE(one, "");
}

// Fades alpha from 0 to 200 over two seconds and steps the engine's time by hand: 100 is expected
// after one second, 200 after two.
TEST(ClientGui, TheHudUpdateAdvancesTheGlobalAnimationsToTheEnginesTime)
{
	CQvHost& host = ClientTestHost();
	CHostEngineClient& engine = host.EngineClient();
	panex::Panel* panel = new panex::Panel(nullptr, "Fading");
	panel->SetParent(host.Gui().GetRootPanel(PANEX_ROOT_CLIENT));
	panex::AnimationController* animations = panex::GetGlobalAnimationController();
	const float start = engine.m_time;
	// Brings the controller's clock to the engine's time before the animation is queued, so that
	// its delay of 0 counts from the start and not from an older time.
	animations->Advance(start);
	panel->SetAlpha(0);
	animations->AnimateVariable(panel, "alpha", 200.0f, 0.0f, 2.0f);
	// This update runs with the time unchanged, so the fade begins at alpha 0 before the clock is
	// moved.
	host.Client()->HudUpdate(true);
	engine.m_time = start + 1.0f;
	// Drawing a frame moves nothing: the loading indicator is all the pre-render step sees to.
	Panex_PreRender();
	// The engine's time is already a second ahead here, yet alpha stays put until the HUD update
	// that follows.
	EXPECT_EQ(panel->GetAlpha(), 0);
	host.Client()->HudUpdate(true);
	EXPECT_EQ(panel->GetAlpha(), 100);
	engine.m_time = start + 2.0f;
	host.Client()->HudUpdate(true);
	EXPECT_EQ(panel->GetAlpha(), 200);
	EXPECT_EQ(animations->CountRunningAnimations(), 0);
	// Nothing is running on the panel any more, as the count above shows, so it can be deleted at
	// once.
	delete panel;

	// The viewport's controller reads this switch each frame.
	ConVar* reload = HostCvar().FindVar("hud_autoreloadscript");
	ASSERT_NE(reload, nullptr);
	EXPECT_STREQ(reload->GetString(), "0");
	EXPECT_STREQ(reload->GetHelpText(), "Automatically reloads the animation script each time one is ran");
}
