// Editable panels on the host's GUI library: resizing by pin corners, tab
// focus, the default button, named controls, the factory and user settings.
#include <string>
#include <vector>

#include "client/panex/button.h"
#include "client/panex/controls_test_util.h"
#include "client/panex/label.h"
#include "client/panex/messagebox.h"
#include "client/panex/togglebutton.h"
#include "client/panex/toolkit.h"
#include "client/panex/urllabel.h"
#include "platform/engine/panex/iinput.h"
#include "platform/host/gui/gui_system.h"

using namespace panex;

namespace
{
// A button that writes down when it becomes or stops being the current default.
class NotedButton : public Button
{
	PANEX_DECLARE_CLASS(NotedButton, Button);

public:
	// The name doubles as the label text. The log belongs to the test and must outlive the button,
	// which keeps only the pointer.
	NotedButton(Panel* parent, const char* name, int tabPosition, std::vector<std::string>* log)
		: Button(parent, name, name), m_log(log)
	{
		RegisterPanelClass<NotedButton>();
		SetTabPosition(tabPosition);
	}
	void SetAsCurrentDefaultButton(int state) override
	{
		// Written before the base class acts, so the entries stand in the order the messages
		// arrive, in the form "OK 0" or "Cancel 1".
		m_log->push_back(std::string(GetName()) + " " + std::to_string(state));
		Button::SetAsCurrentDefaultButton(state);
	}

private:
	std::vector<std::string>* m_log;
};

// A dialog that counts the focus requests it is asked to pass on.
class CountingDialog : public EditablePanel
{
	PANEX_DECLARE_CLASS(CountingDialog, EditablePanel);

public:
	// All dialogs of a nest are given the same counter, so the total spans the whole chain. The
	// counter belongs to the test.
	CountingDialog(Panel* parent, int* count) : EditablePanel(parent, "nested"), m_count(count)
	{
		RegisterPanelClass<CountingDialog>();
	}
	bool RequestFocusNext(PanelHandle panel) override
	{
		// HandOver names the inner dialog it comes from, so requests travelling outwards are
		// counted. A request without a panel names no child to move on from and leaves the count
		// alone.
		if (panel)
			++*m_count;
		return EditablePanel::RequestFocusNext(panel);
	}

private:
	int* m_count;
};

class EditablePanelTest : public panex_test::ControlsTest
{
protected:
	panex_test::RecordingDialog* dialog = Dialog();
	std::vector<std::string> log;

	// This body runs before the members are destroyed, so the log still exists while the dialog
	// and the buttons that point at it are torn down. Children made with new go with the dialog,
	// which is why the tests do not delete them.
	~EditablePanelTest() override { delete dialog; }

	PanelHandle Focus() { return GetInput()->GetFocus(); }
};

TEST_F(EditablePanelTest, ChildrenFollowTheirPinCornersAndStayPutWhenTheyWouldNotFit)
{
	dialog->SetSize(100, 100);
	Panel* pinned = new Panel(dialog, "pinned");
	pinned->SetBounds(10, 10, 20, 20);
	// With this corner the child takes the growth as a shift: from 100 by 100 to 150 by 120 it
	// moves by 50 and 20, from (10, 10) to (60, 30), and keeps its size.
	pinned->SetPinCorner(3);
	Panel* stretched = new Panel(dialog, "stretched");
	stretched->SetBounds(0, 40, 100, 10);
	// This child takes the growth in its width instead: 100 + 50 = 150.
	stretched->SetAutoResize(1);
	Panel* overhanging = new Panel(dialog, "overhanging");
	// The right edge is at 50 + 60 = 110, outside the dialog from the start. Stretched by 50 it
	// would end at 160, past the new width of 150, so the width has to stay 60.
	overhanging->SetBounds(50, 70, 60, 10);
	overhanging->SetAutoResize(1);

	dialog->SetSize(150, 120);
	int x, y, wide, tall;
	pinned->GetBounds(x, y, wide, tall);
	EXPECT_EQ(60, x);
	EXPECT_EQ(30, y);
	EXPECT_EQ(20, wide);
	stretched->GetBounds(x, y, wide, tall);
	EXPECT_EQ(150, wide);
	overhanging->GetBounds(x, y, wide, tall);
	EXPECT_EQ(50, x);
	EXPECT_EQ(60, wide) << "it would end past the new width";

	// Measured from the last size, not the first.
	dialog->SetSize(140, 120);
	// The dialog shrank by 10, so 60 becomes 50. A difference taken against the first width of 100
	// would be +40 and would push the child to 100.
	pinned->GetPos(x, y);
	EXPECT_EQ(50, x);
}

TEST_F(EditablePanelTest, TabMovesThroughTabPositionsSkippingHiddenAndDisabledChildren)
{
	// A top-level group refuses to hand over, so running out of stops has to wrap inside this
	// dialog.
	dialog->GetFocusNavGroup().SetFocusTopLevel(true);
	Button* first = new NotedButton(dialog, "first", 1, &log);
	Button* second = new NotedButton(dialog, "second", 2, &log);
	// The hidden and the disabled button share position 3, the one wanted after "second", so the
	// search reaches position 4 only if it skips both.
	Button* hidden = new NotedButton(dialog, "hidden", 3, &log);
	hidden->SetVisible(false);
	Button* disabled = new NotedButton(dialog, "disabled", 3, &log);
	disabled->SetEnabled(false);
	Button* fourth = new NotedButton(dialog, "fourth", 4, &log);
	second->RequestFocus();
	env.Frame();
	ASSERT_EQ(second->GetPanelHandle(), Focus());

	Key(KEY_TAB);
	EXPECT_EQ(fourth->GetPanelHandle(), Focus());
	Key(KEY_TAB);
	EXPECT_EQ(first->GetPanelHandle(), Focus()) << "a top-level group wraps to the lowest";
	// With shift held the search runs downwards. Nothing lies below position 1, so the group
	// starts again from its highest stop.
	env.gui.Input().InjectKeyPressed(KEY_RSHIFT);
	Key(KEY_TAB);
	env.gui.Input().InjectKeyReleased(KEY_RSHIFT);
	EXPECT_EQ(fourth->GetPanelHandle(), Focus()) << "and backwards to the highest";
}

TEST_F(EditablePanelTest, NestedDialogsHandTheFocusOutwardsToADepthOfFifteen)
{
	// To the outer dialog the inner one is a single stop at position 1. The positions of the inner
	// children are a separate numbering that the outer group does not look at.
	EditablePanel* inner = new EditablePanel(dialog, "inner");
	inner->SetTabPosition(1);
	Button* innerFirst = new Button(inner, "innerFirst", "a");
	innerFirst->SetTabPosition(1);
	Button* innerLast = new Button(inner, "innerLast", "b");
	innerLast->SetTabPosition(2);
	Button* outer = new Button(dialog, "outer", "c");
	outer->SetTabPosition(2);
	innerLast->RequestFocus();
	env.Frame();
	ASSERT_EQ(innerLast->GetPanelHandle(), Focus());
	// The inner group finds nothing at position 3 or above and hands over with itself as the panel
	// to move on from; the outer group then wants position 2.
	Key(KEY_TAB);
	EXPECT_EQ(outer->GetPanelHandle(), Focus()) << "past the inner dialog's last stop";
	Key(KEY_TAB);
	EXPECT_EQ(innerFirst->GetPanelHandle(), Focus()) << "into the inner dialog from its first stop";

	// Twenty dialogs deep: the request goes out through fifteen of them, then wraps.
	int handedOver = 0;
	// From the second one down, each dialog is the only stop of the one around it, so no group on
	// the way out has a further stop of its own to offer.
	Panel* parent = dialog;
	for (int depth = 0; depth < 20; ++depth)
	{
		EditablePanel* nested = new CountingDialog(parent, &handedOver);
		nested->SetTabPosition(1);
		parent = nested;
	}
	Button* deepest = new Button(parent, "deepest", "d");
	deepest->SetTabPosition(1);
	deepest->RequestFocus();
	env.Frame();
	ASSERT_EQ(deepest->GetPanelHandle(), Focus());
	Key(KEY_TAB);
	// The innermost dialog's request runs at depth 1 and the fifteenth at depth 15, where handing
	// over is refused. That group wraps to its only child, and the focus goes back down the chain
	// it came from.
	EXPECT_EQ(FocusNavGroup::kMaxHandOverDepth, handedOver);
	EXPECT_EQ(deepest->GetPanelHandle(), Focus()) << "the fifteenth dialog wrapped back down to it";
}

TEST_F(EditablePanelTest, ANestedDialogAnswersItsOwnBuildGroupWhileReportingToItsParents)
{
	// Made alone, then put into the dialog: the dialog enrols it in its own layout.
	EditablePanel* inner = new EditablePanel(nullptr, "inner");
	// Made while the inner panel has no parent, so the last check shows that moving the panel
	// later does not take its children out of its own group.
	Panel* child = new Panel(inner, "child");
	inner->SetParent(dialog);
	env.Frame();
	EXPECT_EQ(dialog->GetBuildGroup(), inner->GetPanelBuildGroup()) << "adopted into the outer layout";
	EXPECT_NE(dialog->GetBuildGroup(), inner->GetBuildGroup());
	EXPECT_EQ(inner->GetBuildGroup(), child->GetPanelBuildGroup()) << "its children report to its own group";
}

TEST_F(EditablePanelTest, EnterPressesTheCurrentDefaultButtonAndButtonsHearTheyAreIt)
{
	// "Check" has the lowest tab position while "OK" is the default, which keeps the focus order
	// and the default button apart.
	LoadLayout(dialog, "resource/ui/default.res", R"("default.res"
	{
		"OK"		{ "ControlName" "Button" "labelText" "OK" "command" "ok" "default" "1" "tabPosition" "2" }
		"Cancel"	{ "ControlName" "Button" "labelText" "Cancel" "command" "cancel" "tabPosition" "3" }
		"Check"		{ "ControlName" "CheckButton" "labelText" "Check" "tabPosition" "1" }
	})");
	env.Frame();
	Button* ok = static_cast<Button*>(dialog->FindChildByName("OK"));
	Button* cancel = static_cast<Button*>(dialog->FindChildByName("Cancel"));
	Panel* check = dialog->FindChildByName("Check");
	EXPECT_EQ(ok->GetPanelHandle(), dialog->GetFocusNavGroup().GetDefaultButton());
	EXPECT_TRUE(ok->IsDefaultButton());
	EXPECT_EQ(std::vector<std::string>{"DefaultButtonSet OK"}, dialog->log);
	dialog->log.clear();

	// The check button cannot be the default: enter there presses OK.
	check->RequestFocus();
	env.Frame();
	Key(KEY_ENTER);
	env.Frame();
	EXPECT_EQ(std::vector<std::string>{"Command ok"}, dialog->log);

	// Focus on Cancel makes it the current default; OK hears it lost that.
	Key(KEY_TAB);
	Key(KEY_TAB);
	ASSERT_EQ(cancel->GetPanelHandle(), Focus());
	env.Frame();
	EXPECT_TRUE(cancel->IsDefaultButton());
	EXPECT_FALSE(ok->IsDefaultButton());
	dialog->log.clear();
	// Posted to the dialog itself, so the command has to come from its current default button and
	// not from Cancel handling a key of its own.
	dialog->PostMessage(dialog, new KeyValues("KeyCodeTyped", "code", KEY_ENTER));
	env.Frame();
	env.Frame();
	EXPECT_EQ(std::vector<std::string>{"Command cancel"}, dialog->log);
}

TEST_F(EditablePanelTest, TheNotifiedButtonsAreTheOldAndTheNewDefault)
{
	Button* ok = new NotedButton(dialog, "OK", 1, &log);
	Button* cancel = new NotedButton(dialog, "Cancel", 2, &log);
	ok->SetAsDefaultButton(1);
	ok->SetAsDefaultButton(1);
	env.Frame();
	EXPECT_EQ(std::vector<std::string>{"DefaultButtonSet OK"}, dialog->log) << "set twice, told once";
	// Becoming the default also made OK the current default, so its "OK 1" is dropped before the
	// change under test.
	log.clear();
	cancel->RequestFocus();
	env.Frame();
	// The old button is told before the new one, and the comparison checks that order too.
	std::vector<std::string> expected = {"OK 0", "Cancel 1"};
	EXPECT_EQ(expected, log);
}

TEST_F(EditablePanelTest, NamedControlsAreReadAndWritten)
{
	Label* label = new Label(dialog, "Status", "abcdef");
	CheckButton* check = new CheckButton(dialog, "Check", "check");
	env.gui.Localize().AddString("Known", u"localised", "");

	dialog->SetControlString("Status", "#NoSuchToken");
	env.Frame();
	EXPECT_STREQ("abcdef", dialog->GetControlString("Status")) << "an unknown token changes nothing";
	dialog->SetControlString("Status", "#Known");
	env.Frame();
	EXPECT_STREQ("localised", dialog->GetControlString("Status"));
	dialog->SetControlString("Status", "abcdef");
	env.Frame();

	char buffer[8] = "unset";
	// A size of 4 leaves room for three characters and the terminator. The full 8 bytes below cut
	// "fallback" to its first seven.
	dialog->GetControlString("Status", buffer, 4, "x");
	EXPECT_STREQ("abc", buffer);
	dialog->GetControlString("Nobody", buffer, sizeof(buffer), "fallback");
	EXPECT_STREQ("fallbac", buffer);
	// The pointer handed over is the second byte, so the two checks cover both the buffer and the
	// byte before it.
	char guard[2] = {'g', 'g'};
	dialog->GetControlString("Status", guard + 1, 0, "x");
	EXPECT_EQ('g', guard[0]) << "a size of 0 writes nothing";
	EXPECT_EQ('g', guard[1]);

	// The value of an existing control wins over the default: unchecked answers 0, not 7.
	EXPECT_EQ(0, dialog->GetControlInt("Check", 7));
	dialog->SetControlInt("Check", 1);
	env.Frame();
	EXPECT_TRUE(check->IsSelected());
	EXPECT_EQ(1, dialog->GetControlInt("Check", 7));
	EXPECT_EQ(7, dialog->GetControlInt("Nobody", 7));
	dialog->SetControlEnabled("Status", false);
	// The lower-case name must still find "Status".
	dialog->SetControlVisible("status", false);
	EXPECT_FALSE(label->IsEnabled());
	EXPECT_FALSE(label->IsVisible());
}

TEST_F(EditablePanelTest, TheFactoryKnowsItsClassesInAnyCase)
{
	struct Case
	{
		const char* name;
		const char* className; // null: nothing made
	} cases[] = {
		{"Label", "Label"},
		{"lAbEl", "Label"},
		{"Button", "Button"},
		{"CheckButton", "CheckButton"},
		{"RadioButton", "RadioButton"},
		{"ToggleButton", "ToggleButton"},
		{"URLLabel", "URLLabel"},
		{"Panel", "Panel"},
		{"EditablePanel", "EditablePanel"},
		{"TextEntry", "TextEntry"},
		{"ComboBox", "ComboBox"},
		{"Menu", "Menu"},
		{"MenuItem", "MenuItem"},
		{"ScrollBar", "ScrollBar"},
		{"RichText", "RichText"},
		{"MessageBox", "MessageBox"},
		{"Frame", nullptr},
		{"", nullptr},
	};
	for (const Case& c : cases)
	{
		Panel* control = dialog->CreateControlByName(c.name);
		// For a name the factory does not know, both sides are null, which counts as equal.
		EXPECT_STREQ(c.className, control ? control->GetClassName() : nullptr) << c.name;
		if (control)
		{
			// A popup made without a parent shows on the screen's root.
			EXPECT_EQ(control->IsPopup() ? env.Root() : kNoPanel, control->GetVParent()) << c.name;
			delete control;
		}
	}
	Label* label = static_cast<Label*>(dialog->CreateControlByName("Label"));
	// Large enough for the longest text read here: the 14 characters of "MessageBoxText" and a
	// terminator.
	char text[16];
	label->GetText(text, sizeof(text));
	EXPECT_STREQ("Label", text);
	delete label;

	// A message box from the factory carries a title and a text a person can see are its own.
	MessageBox* box = static_cast<MessageBox*>(dialog->CreateControlByName("MessageBox"));
	box->GetMessageLabel()->GetText(text, sizeof(text));
	EXPECT_STREQ("MessageBoxText", text);
	box->GetTitleImage()->GetText(text, sizeof(text));
	EXPECT_STREQ("MessageBox", text);
	delete box;

	// "BuildDialog" makes the editor's window for the build group that asks, and nothing without one.
	KeyValues* request = new KeyValues("BuildDialog");
	// The request carries no build group yet, so it must go unanswered.
	EXPECT_FALSE(dialog->RequestInfo(request));
	request->SetPtr("BuildGroupPtr", dialog->GetBuildGroup());
	ASSERT_TRUE(dialog->RequestInfo(request));
	Panel* editor = static_cast<Panel*>(request->GetPtr("PanelPtr"));
	ASSERT_NE(nullptr, editor);
	EXPECT_STREQ("BuildModeDialog", editor->GetClassName());
	delete editor;
	request->deleteThis();
}

// A child with user settings: what it is given and what it gives back.
class RememberingPanel : public Panel
{
public:
	RememberingPanel(Panel* parent, const char* name) : Panel(parent, name) {}
	bool HasUserConfigSettings() override { return true; }
	void ApplyUserConfigSettings(KeyValues* config) override { width = config->GetInt("width", -1); }
	// Gives back one more than it was given, so a 41 in the block can only come from the save and
	// not from the 40 put there before loading.
	void GetUserConfigSettings(KeyValues* config) override { config->SetInt("width", width + 1); }
	int width = 0;
};

TEST_F(EditablePanelTest, UserSettingsGoToTheChildrenThatKeepThem)
{
	RememberingPanel* column = new RememberingPanel(dialog, "Column");
	// Has no name to file its settings under, so loading and saving must pass it over.
	new RememberingPanel(dialog, "");
	KeyValues* block = env.gui.System().GetUserConfigBlock("Dialog", 3);
	block->SetInt("Column/width", 40);
	dialog->LoadUserConfig("Dialog", 3);
	EXPECT_EQ(40, column->width);
	// Closing is what saves the settings; there is no explicit call to save.
	dialog->OnClose();
	EXPECT_EQ(41, block->GetInt("Column/width"));
}
} // namespace
