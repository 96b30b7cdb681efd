// Menus through injected keys and mouse: the scroll bar threshold, arrow keys,
// hotkeys, cascading submenus against the workspace, choosing and checking.
#include <algorithm>
#include <string>
#include <vector>

#include "client/panex/controls_test_util.h"
#include "client/panex/menu.h"
#include "client/panex/scrollbar.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/host/gui/gui_surface.h"

using namespace panex;

namespace
{
// Drives menus through injected keys, letters and mouse events, then checks the highlighted row,
// the visibility and the messages the dialog has recorded. The helpers build a menu under the
// dialog, show it, and turn a row into a screen point to hover. Injected input and posted messages
// take effect as frames run, so tests step frames before they look. The dialog is both the owner
// that hears the menu's own messages and the target of the items' commands, so one log shows both
// in order.
class MenuTest : public panex_test::ControlsTest
{
protected:
	// Initialised after the base class is constructed, so Dialog() can rely on what that
	// constructor sets up.
	panex_test::RecordingDialog* dialog = Dialog();

	// Runs before the base class is torn down, so the dialog, and the menus that tests leave to
	// it, go while the environment still exists.
	~MenuTest() override { delete dialog; }

	// A menu owned by the dialog, with one item per text, each sending "Command <text>".
	Menu* MakeMenu(const std::vector<std::string>& texts)
	{
		Menu* menu = new Menu(dialog, "menu");
		// The menu's own messages, such as "MenuClose", reach the dialog through this; the items'
		// commands go to the target given with each item.
		menu->AddActionSignalTarget(dialog);
		for (const std::string& text : texts)
			menu->AddMenuItem(text.c_str(), text.c_str(), ("cmd" + text).c_str(), dialog);
		return menu;
	}
	// Shows the menu and runs frames before returning, because callers read its size, focus and
	// item positions straight afterwards.
	void Open(Menu* menu, int x = 50, int y = 50)
	{
		menu->SetPos(x, y);
		menu->SetVisible(true);
		env.Frame();
		env.Frame();
	}
	// The screen point in the middle of the item at a row of an open menu.
	void ItemCentre(Menu* menu, int row, int& x, int& y)
	{
		// Lookup takes an id, not a row, so the row is translated first.
		MenuItem* item = menu->GetMenuItem(menu->GetMenuID(row));
		x = item->GetWide() / 2;
		y = item->GetTall() / 2;
		// x and y go in relative to the item and come out as screen coordinates, which is what the
		// cursor injection needs.
		item->LocalToScreen(x, y);
	}
	void HoverRow(Menu* menu, int row)
	{
		int x, y;
		ItemCentre(menu, row, x, y);
		Input().InjectCursorPos(x, y);
		env.Frame();
		env.Frame();
	}
	// Finds the row by comparing ids, so tests can speak of rows; -1 means that no row holds the
	// highlight.
	int HighlightedRow(Menu* menu)
	{
		for (int row = 0; row < menu->GetItemCount(); ++row)
			if (menu->GetMenuID(row) == menu->GetCurrentlyHighlightedItem())
				return row;
		return -1;
	}
};

TEST_F(MenuTest, AScrollBarShowsOnlyWhenThereAreMoreRowsThanVisibleLines)
{
	// The two counts lie on either side of the limit: 99 rows still fit, the 100th brings the bar,
	// and both menus are 99 * 22 = 2178 tall.
	for (int count : {99, 100})
	{
		Menu* menu = MakeMenu({});
		for (int i = 0; i < count; ++i)
			menu->AddMenuItem(("item" + std::to_string(i)).c_str(), dialog);
		Open(menu, 0, 0);
		EXPECT_EQ(count == 100, menu->IsScrollBarInUse()) << count << " items";
		EXPECT_EQ(count == 100, menu->GetScrollBar()->IsVisible()) << count << " items";
		EXPECT_EQ(99 * 22, menu->GetTall()) << "99 rows show";
		delete menu;
	}
}

// Rows start at the menu's corner whatever its border; the border's insets
// only narrow the rows and add to the menu's height.
TEST_F(MenuTest, RowsStackFromTheCornerAndTheBorderAddsToTheSize)
{
	Menu* menu = MakeMenu({"One", "Two"});
	ISchemeData* scheme = GetSchemeManager()->GetSchemeData(GetSchemeManager()->GetDefaultScheme());
	menu->SetBorder(scheme->GetBorder("ButtonKeyFocusBorder")); // insets 2 all round
	Open(menu);
	for (int row = 0; row < 2; ++row)
	{
		MenuItem* item = menu->GetMenuItem(menu->GetMenuID(row));
		int x, y;
		item->GetPos(x, y);
		EXPECT_EQ(0, x) << "row " << row;
		EXPECT_EQ(22 * row, y) << "row " << row;
		// The insets of 2 on the left and right take 4 off the row's width.
		EXPECT_EQ(menu->GetWide() - 4, item->GetWide()) << "row " << row;
	}
	EXPECT_EQ(2 + 2 * 22 + 2, menu->GetTall());
	delete menu;
}

TEST_F(MenuTest, ArrowsWrapWithoutAScrollBarAndSkipEmptyRows)
{
	Menu* menu = MakeMenu({"Alpha", "", "Gamma", "Delta"});
	Open(menu);
	ASSERT_EQ(menu->GetPanelHandle(), GetInput()->GetFocus()) << "a shown menu takes the keys";
	std::vector<int> rows;
	// From no highlight, down goes to 0, skips the empty row 1 to reach 2, then 3, and wraps to 0;
	// up wraps back to 3, then 2.
	for (KeyCode key : {KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_DOWN, KEY_UP, KEY_UP})
	{
		Key(key);
		rows.push_back(HighlightedRow(menu));
	}
	EXPECT_EQ((std::vector<int>{0, 2, 3, 0, 3, 2}), rows);
	EXPECT_TRUE(menu->IsKeyMode());
	EXPECT_TRUE(menu->GetMenuItem(menu->GetMenuID(2))->IsArmed());
	EXPECT_FALSE(menu->GetMenuItem(menu->GetMenuID(3))->IsArmed()) << "the old highlight is disarmed";
	// Taking the log also empties it, so the exact list checked after Enter holds only what Enter
	// caused.
	const std::vector<std::string> log = dialog->TakeLog();
	EXPECT_EQ("MenuItemHighlight 0", log.front());

	Key(KEY_ENTER);
	EXPECT_FALSE(menu->IsVisible());
	EXPECT_EQ(menu->GetMenuID(2), menu->GetActiveItem());
	// The order matters to owners: the command arrives before the menu closes, and
	// "MenuItemSelected" comes last, after the highlight is cleared.
	EXPECT_EQ(
		(std::vector<std::string>{"Command cmdGamma", "MenuClose", "MenuItemHighlight -1", "MenuItemSelected Gamma"}),
		dialog->TakeLog());
}

TEST_F(MenuTest, LosingTheFocusTellsMenuCloseAndHidingTellsItAgain)
{
	Menu* menu = MakeMenu({"Alpha", "Beta"});
	Open(menu);
	ASSERT_EQ(menu->GetPanelHandle(), GetInput()->GetFocus());
	// Drops the messages of opening, so the count below covers the focus loss alone.
	dialog->TakeLog();
	Button* other = new Button(dialog, "other", "x");
	other->RequestFocus();
	env.Frame();
	env.Frame();
	EXPECT_FALSE(menu->IsVisible());
	std::vector<std::string> log = dialog->TakeLog();
	EXPECT_EQ(2, std::count(log.begin(), log.end(), "MenuClose")) << "the focus loss's own, then the hiding's";

	// An item's "MenuClose" runs the menu's focus-loss rules: a hidden menu still tells it, once.
	GetCore()->PostMessage(menu->GetMenuItem(menu->GetMenuID(0))->GetPanelHandle(), new KeyValues("MenuClose"),
						   0.0f);
	env.Frame();
	log = dialog->TakeLog();
	EXPECT_EQ(1, std::count(log.begin(), log.end(), "MenuClose"));
}

TEST_F(MenuTest, ArrowsStopAtTheEndsWhenTheMenuScrolls)
{
	Menu* menu = MakeMenu({});
	for (int i = 0; i < 12; ++i)
		menu->AddMenuItem(("item" + std::to_string(i)).c_str(), dialog);
	menu->SetNumberOfVisibleItems(5);
	Open(menu);
	ASSERT_TRUE(menu->IsScrollBarInUse());
	// One press highlights row 0 and eleven more reach row 11, so the last two press against the
	// end.
	for (int i = 0; i < 14; ++i)
		Key(KEY_DOWN);
	EXPECT_EQ(11, HighlightedRow(menu)) << "the last row holds";
	// The top visible row is 12 - 5 = 7, so rows 7 to 11 show and row 6 is the first one hidden
	// above.
	EXPECT_EQ(7, menu->GetScrollBar()->GetValue());
	EXPECT_TRUE(menu->GetMenuItem(menu->GetMenuID(11))->IsVisible());
	EXPECT_FALSE(menu->GetMenuItem(menu->GetMenuID(6))->IsVisible());
	for (int i = 0; i < 14; ++i)
		Key(KEY_UP);
	EXPECT_EQ(0, HighlightedRow(menu)) << "the first row holds";
	EXPECT_EQ(0, menu->GetScrollBar()->GetValue());
	EXPECT_TRUE(menu->GetMenuItem(menu->GetMenuID(0))->IsVisible());
}

TEST_F(MenuTest, LettersCycleThroughTheItemsThatStartWithThem)
{
	Menu* menu = MakeMenu({"Apple", "banana", "Avocado", "Cherry", "apricot"});
	Open(menu);
	std::vector<int> rows;
	// Each search starts after the highlighted row and wraps: "a" finds 2, 4, then 0. "B" matches
	// "banana" without regard to case, "z" matches nothing and leaves row 1, and "c" finds 3.
	for (char16_t letter : {u'a', u'a', u'a', u'B', u'z', u'c'})
	{
		Input().InjectKeyTyped(letter);
		env.Frame();
		rows.push_back(HighlightedRow(menu));
	}
	// With nothing highlighted the first item is tried last.
	EXPECT_EQ((std::vector<int>{2, 4, 0, 1, 1, 3}), rows);
	EXPECT_TRUE(menu->GetMenuItem(menu->GetMenuID(3))->IsArmed());
}

TEST_F(MenuTest, ASubmenuOpensOnTheLeftWhenItWouldPassTheWorkspace)
{
	for (bool narrow : {false, true})
	{
		// The workspace ends at 340 on a 1024-pixel screen when narrow.
		env.gui.Surface().SetWorkspace(0, 0, narrow ? 340 : 0, narrow ? 700 : 0);
		Menu* sub = new Menu(nullptr, "sub");
		sub->AddMenuItem("Deep", "deep", dialog);
		Menu* menu = MakeMenu({"Top"});
		menu->AddCascadingMenuItem("More", dialog, sub);
		// With the menu at x 250, the narrow workspace leaves 340 - 250 = 90 pixels from its left
		// edge.
		Open(menu, 250, 100);
		HoverRow(menu, 1);
		ASSERT_TRUE(sub->IsVisible());
		MenuItem* more = menu->GetMenuItem(menu->GetMenuID(1));
		int itemX = 0, itemY = 0;
		more->LocalToScreen(itemX, itemY);
		int x, y;
		sub->GetPos(x, y);
		EXPECT_EQ(itemY - 1, y);
		if (narrow)
			EXPECT_EQ(itemX - 2, x + sub->GetWide()) << "its right edge 2 pixels left of the item";
		else
			EXPECT_EQ(itemX + more->GetWide() + 1, x);
		// The item has adopted the submenu, so only the top menu is deleted here.
		delete menu;
	}
}

TEST_F(MenuTest, ChoosingInASubmenuClosesTheChainAndTellsTheTopOwner)
{
	Menu* sub = new Menu(nullptr, "sub");
	sub->AddMenuItem("Deep", "deep", dialog);
	Menu* menu = MakeMenu({"Top"});
	menu->AddCascadingMenuItem("More", dialog, sub);
	Open(menu);
	HoverRow(menu, 1);
	ASSERT_TRUE(sub->IsVisible());
	EXPECT_TRUE(menu->GetMenuItem(menu->GetMenuID(1))->IsArmed());
	// The cursor leaves "More" on its way to the submenu, which must not count as a reason to
	// close it.
	HoverRow(sub, 0);
	EXPECT_TRUE(sub->IsVisible()) << "moving into the submenu keeps it open";
	dialog->TakeLog();

	Input().InjectMousePressed(MOUSE_LEFT);
	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	env.Frame();
	EXPECT_FALSE(sub->IsVisible());
	EXPECT_FALSE(menu->IsVisible());
	const std::vector<std::string> log = dialog->TakeLog();
	EXPECT_NE(std::find(log.begin(), log.end(), "Command deep"), log.end());
	// The dialog was added as a signal target of the top menu only, so the submenu's choice must
	// have been passed up the chain.
	EXPECT_NE(std::find(log.begin(), log.end(), "MenuItemSelected Deep"), log.end());
}

TEST_F(MenuTest, AnItemWhoseSubmenuWasDeletedElsewhereOpensNothing)
{
	Menu* sub = new Menu(nullptr, "sub");
	sub->AddMenuItem("Deep", "deep", dialog);
	Menu* menu = MakeMenu({"Top"});
	menu->AddCascadingMenuItem("More", dialog, sub);
	MenuItem* more = menu->GetMenuItem(menu->GetMenuID(1));
	ASSERT_EQ(sub, more->GetMenu());
	// Deletes the submenu behind the item's back; the item's handle must then answer null instead
	// of a dangling pointer.
	delete sub;
	EXPECT_EQ(nullptr, more->GetMenu());
	EXPECT_FALSE(more->HasMenu());
	Open(menu);
	HoverRow(menu, 1);
	EXPECT_TRUE(more->IsArmed()) << "the row still highlights; there is only nothing to open";
	delete menu;
}

TEST_F(MenuTest, ACheckableItemChosenTwiceEndsUncheckedAndShowsItsMarkOnlyWhileChecked)
{
	Menu* menu = MakeMenu({});
	const int id = menu->AddCheckableMenuItem("Trim", "trim", dialog);
	// The check mark is drawn as the text "a", so counting such draws tells whether it is shown.
	auto checkMarks = [&]()
	{
		int marks = 0;
		for (const panex_test::TextDraw& draw : TextDraws())
			marks += draw.text == u"a"; // the item's own text has no "a"
		return marks;
	};
	// The value is the state after the choice, so the mark seen before it is the opposite: none on
	// the first pass, one on the second.
	for (bool expected : {true, false})
	{
		// Choosing an item hides the menu, so each pass has to open it again.
		Open(menu);
		EXPECT_EQ(expected ? 0 : 1, checkMarks());
		HoverRow(menu, 0);
		Input().InjectMousePressed(MOUSE_LEFT);
		Input().InjectMouseReleased(MOUSE_LEFT);
		env.Frame();
		EXPECT_EQ(expected, menu->IsChecked(id));
		EXPECT_FALSE(menu->IsVisible());
	}
	// Rows past the end are ignored.
	menu->ActivateItemByRow(menu->GetItemCount());
	menu->ActivateItemByRow(-1);
	EXPECT_FALSE(menu->IsChecked(id));
	EXPECT_EQ(nullptr, menu->GetItemUserData(7));
}

TEST_F(MenuTest, UserDataIsCopiedAndCascadingItemsAnswerTheirSubmenusActiveItem)
{
	KeyValues* data = new KeyValues("data", "index", 4);
	Menu* sub = new Menu(nullptr, "sub");
	sub->AddMenuItem("Deep", "deep", dialog, data);
	Menu* menu = MakeMenu({});
	const int plain = menu->AddMenuItem("Plain", "plain", dialog, data);
	const int cascade = menu->AddCascadingMenuItem("More", dialog, sub);
	// Changed after the items were added: reading 4 below proves that they hold copies.
	data->SetInt("index", 9);
	ASSERT_NE(nullptr, menu->GetItemUserData(plain));
	EXPECT_EQ(4, menu->GetItemUserData(plain)->GetInt("index"));
	// Nothing was chosen in the submenu, yet its only item already answers as the active one.
	ASSERT_NE(nullptr, menu->GetItemUserData(cascade));
	EXPECT_EQ(4, menu->GetItemUserData(cascade)->GetInt("index"));
	// The item's name is its text, "Plain", so this also relies on names being compared without
	// case.
	menu->SetItemEnabled("plain", false);
	EXPECT_EQ(nullptr, menu->GetItemUserData(plain)) << "a disabled item answers none";
	// The items kept copies only, so the original is still the test's to release.
	data->deleteThis();
	delete menu;
}
} // namespace
