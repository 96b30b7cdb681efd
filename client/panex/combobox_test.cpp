// Menu buttons and combo boxes through injected mouse and keys: opening and
// closing, placement inside the workspace, choosing, stepping and hotkeys.
#include <algorithm>
#include <string>
#include <vector>

#include "client/panex/button.h"
#include "client/panex/combobox.h"
#include "client/panex/controls_test_util.h"
#include "client/panex/menu.h"
#include "client/panex/menubutton.h"
#include "platform/engine/panex/iinput.h"
#include "platform/host/gui/gui_surface.h"

using namespace panex;

namespace
{
// Drives menu buttons and combo boxes with injected mouse and keys, then compares their state and
// the messages logged by the dialog that holds them. The two makers add a control to that dialog
// and run a frame before handing it back, so input meets a control that has already been through
// one. Reading the dialog's log also empties it, so a read marks the point from which later
// messages are counted. Clicks are aimed at a panel's present screen position, so a list has to be
// open before one of its rows is clicked.
class DropDownTest : public panex_test::ControlsTest
{
protected:
	// Runs after the base constructor, so env and the test scheme already exist when the dialog is
	// made.
	panex_test::RecordingDialog* dialog = Dialog();

	// The dialog goes first, while env in the base class is still alive.
	~DropDownTest() override { delete dialog; }

	MenuButton* MakeMenuButton(int x, int y)
	{
		MenuButton* button = new MenuButton(dialog, "file", "File");
		button->SetBounds(x, y, 60, 24);
		button->AddActionSignalTarget(dialog);
		Menu* menu = new Menu(nullptr, "fileMenu");
		menu->AddMenuItem("Open", "open", dialog);
		menu->AddMenuItem("Close", "close", dialog);
		button->SetMenu(menu);
		env.Frame();
		return button;
	}
	ComboBox* MakeCombo(bool editable)
	{
		ComboBox* combo = new ComboBox(dialog, "combo", 5, editable);
		combo->SetBounds(20, 20, 150, 24);
		combo->AddActionSignalTarget(dialog);
		// The items take rows 0 to 2 in this order; an item that a test adds later is row 3.
		for (const char* item : {"Easy", "Normal", "Hard"})
			combo->AddItem(item, nullptr);
		env.Frame();
		// Drops what set-up logged, so Changes() reports only what the test itself causes.
		dialog->TakeLog();
		return combo;
	}
	// The cursor moves in a frame of its own before the press. A 60 x 24 button at 40, 40 has its
	// centre at 30, 12, which LocalToScreen turns into 70, 52.
	void ClickPanel(Panel* panel)
	{
		int x = panel->GetWide() / 2, y = panel->GetTall() / 2;
		panel->LocalToScreen(x, y);
		Input().InjectCursorPos(x, y);
		env.Frame();
		Click(x, y);
		env.Frame();
	}
	void ClickRow(Menu* menu, int row) { ClickPanel(menu->GetMenuItem(menu->GetMenuID(row))); }
	static std::string Text(TextEntry* entry)
	{
		char text[64];
		entry->GetText(text, sizeof(text));
		return text;
	}
	// Takes the whole log but keeps only lines starting with TextChanged; the other lines are lost
	// to later reads.
	std::vector<std::string> Changes()
	{
		std::vector<std::string> changes;
		for (const std::string& line : dialog->TakeLog())
			if (line.rfind("TextChanged", 0) == 0)
				changes.push_back(line);
		return changes;
	}
};

TEST_F(DropDownTest, PressingAMenuButtonWithItsMenuOpenClosesIt)
{
	MenuButton* button = MakeMenuButton(40, 40);
	Menu* menu = button->GetMenu();
	ClickPanel(button);
	ASSERT_TRUE(menu->IsVisible());
	EXPECT_TRUE(button->IsDepressed());
	EXPECT_EQ(menu->GetPanelHandle(), GetInput()->GetFocus());
	int x, y;
	menu->GetPos(x, y);
	EXPECT_EQ(40, x);
	EXPECT_EQ(40 + 24 + 1, y) << "below, aligned to its left edge";

	// The menu holds the focus when this press arrives, so closing it must not be followed by the
	// same click opening it again. The extra frame below would reveal a late reopening.
	ClickPanel(button);
	EXPECT_FALSE(menu->IsVisible()) << "closed, not reopened";
	EXPECT_FALSE(button->IsDepressed());
	env.Frame();
	EXPECT_FALSE(menu->IsVisible());
	const std::vector<std::string> log = dialog->TakeLog();
	EXPECT_NE(std::find(log.begin(), log.end(), "MenuClose"), log.end());
}

TEST_F(DropDownTest, AMenuButtonKeepsItsMenuInsideTheWorkspaceAcrossButNotDown)
{
	// The button spans 280 to 340, past the workspace's right edge at 300, so a left-aligned menu
	// would stick out. Downwards the menu starts at 215, already below 200, and is expected to
	// stay there.
	env.gui.Surface().SetWorkspace(0, 0, 300, 200);
	MenuButton* button = MakeMenuButton(280, 190);
	Menu* menu = button->GetMenu();
	ClickPanel(button);
	ASSERT_TRUE(menu->IsVisible());
	int x, y;
	menu->GetPos(x, y);
	EXPECT_EQ(300, x + menu->GetWide()) << "its right edge at the workspace's";
	EXPECT_EQ(190 + 24 + 1, y) << "not moved up";
}

TEST_F(DropDownTest, EnterOpensAMenuButtonsMenuOnce)
{
	MenuButton* button = MakeMenuButton(40, 40);
	Button* ok = new Button(dialog, "ok", "OK", dialog, "ok");
	ok->SetBounds(200, 200, 60, 24);
	// EditablePanel answers Enter by posting Hotkey to its current default button, so "Command ok"
	// in the log would mean that the key had two effects.
	dialog->OnDefaultButtonSet(ok);
	button->RequestFocus();
	env.Frame();
	dialog->TakeLog();
	Key(KEY_ENTER);
	env.Frame();
	EXPECT_TRUE(button->GetMenu()->IsVisible());
	const std::vector<std::string> log = dialog->TakeLog();
	EXPECT_EQ(std::find(log.begin(), log.end(), "Command ok"), log.end()) << "the default button stays unpressed";
}

TEST_F(DropDownTest, ChoosingTheShownTextSendsNoTextChanged)
{
	ComboBox* combo = MakeCombo(false);
	Menu* list = combo->GetMenu();
	ClickPanel(combo->GetButton());
	ASSERT_TRUE(list->IsVisible());
	EXPECT_EQ(combo->GetWide(), list->GetWide()) << "as wide as the box";
	ClickRow(list, 1);
	EXPECT_FALSE(list->IsVisible());
	EXPECT_EQ("Normal", Text(combo));
	EXPECT_EQ(std::vector<std::string>{"TextChanged Normal"}, Changes());
	EXPECT_EQ(combo->GetPanelHandle(), GetInput()->GetFocus()) << "the focus comes back to the box";

	// Changes() has emptied the log above, so an empty result below shows that choosing row 1
	// again sent nothing.
	ClickPanel(combo->GetButton());
	ASSERT_TRUE(list->IsVisible());
	EXPECT_EQ(list->GetMenuID(1), list->GetCurrentlyHighlightedItem()) << "the shown text's item is highlighted";
	ClickRow(list, 1);
	EXPECT_EQ("Normal", Text(combo));
	EXPECT_TRUE(Changes().empty());
}

TEST_F(DropDownTest, ATokenItemPutsItsLocalisedTextIn)
{
	env.gui.Localize().AddString("Difficulty_Nightmare", u"Nightmare!", "");
	ComboBox* combo = MakeCombo(false);
	combo->AddItem("#Difficulty_Nightmare", nullptr);
	ClickPanel(combo->GetButton());
	Menu* list = combo->GetMenu();
	char16_t label[32];
	// The size is in bytes, not characters, as the bufferBytes parameter asks.
	list->GetItemText(list->GetMenuID(3), label, sizeof(label));
	EXPECT_EQ(std::u16string(u"Nightmare!"), label);
	ClickRow(list, 3);
	EXPECT_EQ("Nightmare!", Text(combo));
	EXPECT_EQ(std::vector<std::string>{"TextChanged Nightmare!"}, Changes());
}

TEST_F(DropDownTest, UpAndDownStopAtTheEndsAndNeedAMatchingText)
{
	ComboBox* combo = MakeCombo(true);
	combo->RequestFocus();
	env.Frame();
	Key(KEY_DOWN);
	EXPECT_EQ("", Text(combo)) << "no item shows the text: nothing happens";
	combo->SetText("Normal");
	std::vector<std::string> texts;
	// Starting from row 1 the presses lead to rows 2, 2, 1, 0 and 0. The two presses at the ends
	// change nothing, so SetText and three moves make four messages.
	for (KeyCode key : {KEY_DOWN, KEY_DOWN, KEY_UP, KEY_UP, KEY_UP})
	{
		Key(key);
		texts.push_back(Text(combo));
	}
	EXPECT_EQ((std::vector<std::string>{"Hard", "Hard", "Normal", "Easy", "Easy"}), texts);
	EXPECT_EQ(
		(std::vector<std::string>{"TextChanged Normal", "TextChanged Hard", "TextChanged Normal", "TextChanged Easy"}),
		Changes());
	EXPECT_EQ(combo->GetMenu()->GetMenuID(0), combo->GetActiveItem());
}

TEST_F(DropDownTest, AReadOnlyBoxSelectsByFirstLetter)
{
	ComboBox* combo = MakeCombo(false);
	// Gives the letter h two matches, rows 2 and 3. The letters then choose row 2, row 3, row 2
	// again by wrapping round, and row 1 for n; x matches no item and leaves "Normal".
	combo->AddItem("hardest", nullptr);
	combo->RequestFocus();
	env.Frame();
	std::vector<std::string> texts;
	for (char16_t letter : {u'h', u'H', u'h', u'n', u'x'})
	{
		Input().InjectKeyTyped(letter);
		env.Frame();
		texts.push_back(Text(combo));
	}
	EXPECT_EQ((std::vector<std::string>{"Hard", "hardest", "Hard", "Normal", "Normal"}), texts);

	// An editable box takes the letters as text.
	ComboBox* editable = MakeCombo(true);
	editable->RequestFocus();
	env.Frame();
	Input().InjectKeyTyped(u'h');
	env.Frame();
	EXPECT_EQ("h", Text(editable));
}
} // namespace
