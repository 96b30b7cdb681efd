// The HTML view on the host's GUI library: custom protocols, the scroll bars
// that follow the page, input handed to the window and the offline page.
#include <string>
#include <vector>

#include "client/panex/html.h"
#include "client/panex/lists_test_util.h"
#include "client/panex/scrollbar.h"
#include "platform/host/gui/gui_html.h"
#include "platform/host/gui/gui_system.h"

using namespace panex;

namespace
{
using Log = std::vector<std::string>;

class HTMLTest : public panex_test::ControlsTest
{
protected:
	panex_test::SignalDialog* dialog = new panex_test::SignalDialog();
	panex_test::SignalDialog* other = new panex_test::SignalDialog();
	HTML* html = new HTML(dialog, "HTMLMessage");
	CGuiHTMLWindow* window = env.gui.Surface().HTMLWindowFor(html->GetPanelHandle());

	HTMLTest()
	{
		dialog->SetParent(env.Root());
		dialog->SetBounds(0, 0, 400, 300);
		html->SetBounds(0, 0, 200, 100);
		env.gui.System().SetEnvVariable("HTML_OFFLINE_DIR", nullptr);
		env.Frame();
	}
	~HTMLTest() override
	{
		delete dialog;
		delete other;
	}
};

TEST_F(HTMLTest, TheSurfaceMakesTheWindowAndDeletesItWithThePanel)
{
	ASSERT_NE(nullptr, window);
	EXPECT_TRUE(window->IsShown());
	html->SetVisible(false);
	EXPECT_FALSE(window->IsShown());
	html->SetVisible(true);
	EXPECT_TRUE(window->IsShown());
	html->OpenURL("http://example.invalid/a");
	EXPECT_EQ("http://example.invalid/a", window->CurrentURL());
	for (auto call : {&HTML::StopLoading, &HTML::Refresh, &HTML::GoBack, &HTML::GoForward})
		EXPECT_TRUE((html->*call)());
	EXPECT_EQ((Log{"StopLoading", "Refresh", "GoBack", "GoForward"}), window->Calls());
	const PanelHandle handle = html->GetPanelHandle();
	delete html;
	EXPECT_EQ(nullptr, env.gui.Surface().HTMLWindowFor(handle));
}

TEST_F(HTMLTest, ARegisteredProtocolNeverNavigatesAndTellsEachMatchingHandler)
{
	html->AddCustomURLHandler("office", dialog);
	html->AddCustomURLHandler("OFFICE", other);
	html->AddCustomURLHandler("mail", other);
	html->OpenURL("http://example.invalid/start");
	struct Case
	{
		const char* url;
		bool navigates;
		Log toDialog, toOther;
	} cases[] = {
		{"office://inbox/3", false, {"CustomURL inbox/3 office"}, {"CustomURL inbox/3 OFFICE"}},
		{"Office:/", false, {"CustomURL  office"}, {"CustomURL  OFFICE"}}, // shorter than "://": no url
		{"office", false, {"CustomURL  office"}, {"CustomURL  OFFICE"}},
		{"mail://boss", false, {}, {"CustomURL boss mail"}},
		{"http://example.invalid/next", true, {}, {}},
		{"offic", true, {}, {}},
	};
	for (const Case& c : cases)
	{
		const std::string before = window->CurrentURL();
		EXPECT_EQ(c.navigates, window->Navigate(c.url, nullptr)) << c.url;
		EXPECT_EQ(c.navigates ? std::string(c.url) : before, window->CurrentURL()) << c.url;
		env.Frame();
		EXPECT_EQ(c.toDialog, dialog->Take()) << c.url;
		EXPECT_EQ(c.toOther, other->Take()) << c.url;
	}
	delete other;
	other = nullptr;
	EXPECT_FALSE(window->Navigate("mail://gone", nullptr)) << "a handler whose panel is gone still refuses";
}

TEST_F(HTMLTest, NewWindowsOnlyLetsThroughOnlyBlankAndNewTargets)
{
	html->SetNewWindowsOnly(true);
	struct Case
	{
		const char* target;
		bool navigates;
	} cases[] = {{nullptr, false}, {"_self", false}, {"_blank", true}, {"_NEW", true}, {"", false}};
	for (const Case& c : cases)
		EXPECT_EQ(c.navigates, window->Navigate("http://example.invalid/", c.target)) << (c.target ? c.target : "null");
}

TEST_F(HTMLTest, TheBarsFollowThePageSizeAndTheWheelMovesTwentyFive)
{
	struct Case
	{
		int pageWide, pageTall;
		bool vertical, horizontal;
	} cases[] = {
		{200, 100, false, false}, // exactly the panel
		{200, 101, true, false},  {201, 100, false, true},
		{500, 900, true, true},   {-1, 900, false, false}, // not known yet
	};
	for (const Case& c : cases)
	{
		window->SetPageSize(c.pageWide, c.pageTall);
		window->Navigate("http://example.invalid/page", nullptr);
		EXPECT_EQ(c.vertical, html->GetVerticalScrollBar()->IsVisible()) << c.pageWide << " x " << c.pageTall;
		EXPECT_EQ(c.horizontal, html->GetHorizontalScrollBar()->IsVisible()) << c.pageWide << " x " << c.pageTall;
		if (c.vertical)
		{
			int min, max;
			html->GetVerticalScrollBar()->GetRange(min, max);
			EXPECT_EQ(c.pageTall, max);
			EXPECT_EQ(100 / 2 - 5, html->GetVerticalScrollBar()->GetRangeWindow());
		}
		const int barWide = html->GetVerticalScrollBar()->GetWide();
		EXPECT_EQ(200 - (c.vertical ? barWide + 1 : 0), window->Bounds()[2]) << "the window leaves room for the bar";
	}

	window->SetPageSize(200, 900);
	window->Navigate("http://example.invalid/long", nullptr);
	env.Frame();
	Input().InjectCursorPos(50, 50);
	Input().InjectMouseWheeled(-1);
	env.Frame();
	EXPECT_EQ(25, html->GetVerticalScrollBar()->GetValue());
	env.Frame();
	EXPECT_EQ(25, window->Bounds()[1]) << "the window moves with the bar";
	html->OnKeyCodePressed(KEY_PAGEDOWN);
	EXPECT_EQ(225, html->GetVerticalScrollBar()->GetValue());
	html->OnKeyCodePressed(KEY_PAGEUP);
	EXPECT_EQ(25, html->GetVerticalScrollBar()->GetValue());
	window->Navigate("http://example.invalid/again", nullptr);
	EXPECT_EQ(0, html->GetVerticalScrollBar()->GetValue()) << "a new page starts at the top";

	html->SetScrollbarsEnabled(false);
	html->BrowserResized(200, 100);
	EXPECT_FALSE(html->GetVerticalScrollBar()->IsVisible());
}

TEST_F(HTMLTest, MouseAndKeysGoToTheWindowAndTheContextMenuSwitchHoldsRightPresses)
{
	window->ClearCalls();
	Input().InjectCursorPos(30, 40);
	env.Frame();
	Click(30, 40);
	Click(30, 40, MOUSE_RIGHT);
	html->SetContextMenuEnabled(false);
	Click(30, 40, MOUSE_RIGHT);
	html->OnKeyCodePressed(KEY_SPACE);
	Log calls;
	for (const std::string& call : window->Calls())
		if (call.compare(0, 4, "move") != 0)
			calls.push_back(call);
	EXPECT_EQ((Log{"press 0 at 30 40", "release 0 at 30 40", "press 1 at 30 40", "release 1 at 30 40",
				   "release 1 at 30 40", "key 65"}),
			  calls);
}

TEST_F(HTMLTest, TheOfflinePageFollowsTheRegistryForceOnlineAndTheVariable)
{
	CGuiSystem& system = env.gui.System();
	env.files.Add("pages/away.html", "<p>away</p>");
	struct Case
	{
		int registry; // -1 absent
		bool forceOnline;
		const char* offlineDir; // null unset
		const char* opened;
	} cases[] = {
		{-1, false, "pages/away.html", "http://example.invalid/"},
		{0, false, "pages/away.html", "http://example.invalid/"},
		{1, true, "pages/away.html", "http://example.invalid/"},
		{1, false, nullptr, "http://example.invalid/"},
		{1, false, "pages/away.html", "file://pages/away.html"},
		{1, false, "pages/missing.html", "file://Ostrel\\cached\\offline_english.html"},
		{2, false, "pages/away.html", "http://example.invalid/"},
	};
	for (const Case& c : cases)
	{
		system.ClearRegistry();
		if (c.registry >= 0)
			system.SetRegistryInteger("HKEY_CURRENT_USER\\Software\\Brixel\\Ostrel\\Offline", c.registry);
		system.SetEnvVariable("HTML_OFFLINE_DIR", c.offlineDir);
		html->OpenURL("http://example.invalid/", c.forceOnline);
		EXPECT_EQ(c.opened, window->Requests().back())
			<< c.registry << " " << c.forceOnline << " " << (c.offlineDir ? c.offlineDir : "unset");
	}
}
} // namespace
