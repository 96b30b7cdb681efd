// Buttons driven through the GUI library's injected input: presses, releases,
// the capture, activation types, keys, colours, the focus rectangle, shell
// addresses, and the toggle, check and radio buttons.
#include <algorithm>
#include <string>
#include <vector>

#include "client/panex/button.h"
#include "client/panex/controls_test_util.h"
#include "client/panex/togglebutton.h"
#include "client/panex/toolkit.h"
#include "client/panex/urllabel.h"
#include "platform/engine/panex/iinput.h"
#include "platform/host/gui/gui_system.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
class ButtonTest : public panex_test::ControlsTest
{
protected:
	panex_test::RecordingDialog* dialog = Dialog();

	~ButtonTest() override { delete dialog; }

	Button* MakeButton(const char* command = "go")
	{
		Button* button = new Button(dialog, "button", "Go", dialog, command);
		button->SetBounds(100, 100, 80, 24);
		env.Frame();
		return button;
	}
	const std::vector<std::pair<std::string, std::string>>& Shell() { return env.gui.System().ShellRequests(); }
	std::vector<std::string> Log()
	{
		std::vector<std::string> log;
		log.swap(dialog->log);
		return log;
	}
};

TEST_F(ButtonTest, PressSelectsAndCapturesAndTheReleaseAnywhereFiresOnce)
{
	Button* button = MakeButton();
	env.gui.Input().InjectCursorPos(110, 110);
	env.Frame();
	EXPECT_TRUE(button->IsArmed());
	EXPECT_FALSE(button->IsDepressed());

	env.gui.Input().InjectMousePressed(MOUSE_LEFT);
	env.Frame();
	EXPECT_TRUE(button->IsSelected());
	EXPECT_TRUE(button->IsDepressed());
	EXPECT_EQ(button->GetPanelHandle(), GetInput()->GetMouseCapture());
	EXPECT_EQ(button->GetPanelHandle(), GetInput()->GetFocus());

	env.gui.Input().InjectCursorPos(5, 5);
	env.gui.Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	env.Frame();
	EXPECT_EQ(kNoPanel, GetInput()->GetMouseCapture());
	EXPECT_FALSE(button->IsSelected());
	EXPECT_FALSE(button->IsArmed()) << "the cursor left it";
	EXPECT_EQ(std::vector<std::string>{"Command go"}, Log());

	// A release without a press on the button fires nothing.
	env.gui.Input().InjectCursorPos(110, 110);
	env.gui.Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	EXPECT_TRUE(Log().empty());
}

TEST_F(ButtonTest, ActivationTypesFireOnThePressOrOnTheRelease)
{
	Button* button = MakeButton();
	env.gui.Input().InjectCursorPos(110, 110);
	button->SetButtonActivationType(Button::ACTIVATE_ONPRESSED);
	env.gui.Input().InjectMousePressed(MOUSE_LEFT);
	env.Frame();
	EXPECT_EQ(std::vector<std::string>{"Command go"}, Log());
	env.gui.Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	EXPECT_TRUE(Log().empty());

	button->SetButtonActivationType(Button::ACTIVATE_ONRELEASED);
	env.gui.Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	EXPECT_EQ(std::vector<std::string>{"Command go"}, Log()) << "no press on it needed";

	// Without a command a click fires nothing but still passes through selected.
	button->SetCommand(static_cast<KeyValues*>(nullptr));
	button->DoClick();
	env.Frame();
	EXPECT_TRUE(Log().empty());
	EXPECT_FALSE(button->IsSelected());

	// Only enabled mouse buttons click.
	button->SetCommand("go");
	button->SetButtonActivationType(Button::ACTIVATE_ONPRESSED);
	Click(110, 110, MOUSE_RIGHT);
	EXPECT_TRUE(Log().empty());
	button->SetMouseClickEnabled(MOUSE_RIGHT, true);
	Click(110, 110, MOUSE_RIGHT);
	EXPECT_EQ(std::vector<std::string>{"Command go"}, Log());
}

TEST_F(ButtonTest, EnterAndSpacePressLikeTheLeftMouseButtonAndObeyItsMask)
{
	// Outside a dialog, so that enter is the button's own and no default button's.
	Button* button = new Button(nullptr, "button", "Go", dialog, "go");
	button->SetParent(env.Root());
	env.Frame();
	button->RequestFocus();
	for (KeyCode key : {KEY_ENTER, KEY_SPACE})
	{
		env.gui.Input().InjectKeyPressed(key);
		env.Frame();
		EXPECT_TRUE(button->IsArmed());
		EXPECT_TRUE(button->IsDepressed());
		EXPECT_EQ(kNoPanel, GetInput()->GetMouseCapture()) << "keys do not hold the mouse";
		env.gui.Input().InjectKeyReleased(key);
		env.Frame();
		EXPECT_FALSE(button->IsArmed());
		EXPECT_FALSE(button->IsDepressed());
		std::vector<std::string> log = Log();
		EXPECT_EQ(1, std::count(log.begin(), log.end(), "Command go")) << key;
	}

	button->SetMouseClickEnabled(MOUSE_LEFT, false);
	Key(KEY_SPACE);
	Key(KEY_ENTER);
	EXPECT_TRUE(Log().empty());
	delete button;
}

TEST_F(ButtonTest, ColoursBordersAndTheFocusRectangle)
{
	Button* button = MakeButton();
	EXPECT_EQ(Color(70, 70, 70, 255), button->GetFgColor());
	EXPECT_EQ(Color(80, 80, 80, 255), button->GetBgColor());
	button->SetArmed(true);
	env.Frame();
	EXPECT_EQ(Color(70, 70, 70, 255), button->GetFgColor()) << "no armed colour in the scheme: the plain one";
	button->ForceDepressed(true);
	env.Frame();
	EXPECT_EQ(Color(90, 90, 90, 255), button->GetFgColor());
	EXPECT_STREQ("ButtonDepressedBorder", button->GetBorder()->GetName());
	button->ForceDepressed(false);
	button->SetArmed(false);
	env.Frame();
	EXPECT_STREQ("ButtonBorder", button->GetBorder()->GetName());

	// Focus news arrives after this frame's layout: the border follows a frame later.
	button->RequestFocus();
	env.Frame();
	env.Frame();
	EXPECT_STREQ("ButtonKeyFocusBorder", button->GetBorder()->GetName());
	int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1, dashes = 0;
	for (const CGuiDrawCommand& command : env.gui.Surface().DrawLog())
		if (command.kind == CGuiDrawCommand::kFilledRect && command.color == Color(100, 100, 100, 255))
		{
			++dashes;
			x0 = std::min(x0, command.x0);
			y0 = std::min(y0, command.y0);
			x1 = std::max(x1, command.x1);
			y1 = std::max(y1, command.y1);
		}
	// The border's inset moves the painting in: the rectangle is within the panel's paint area.
	int left, top, right, bottom;
	button->GetInset(left, top, right, bottom);
	EXPECT_GT(dashes, 40);
	EXPECT_EQ(100 + left + 3, x0);
	EXPECT_EQ(100 + top + 3, y0);
	EXPECT_EQ(100 + left + 80 - 4, x1);
	EXPECT_EQ(100 + top + 24 - 2, y1);
}

TEST_F(ButtonTest, UrlCommandsOpenOnlyWebAndMailAddressesAndArePostedAnyway)
{
	Button* button = MakeButton("url https://example.org/manual");
	button->DoClick();
	qv::LogCapture log;
	button->SetCommand("url file:///etc/passwd");
	button->DoClick();
	button->SetCommand("URL no address");
	button->DoClick();
	env.Frame();
	ASSERT_EQ(1u, Shell().size());
	EXPECT_EQ("open", Shell()[0].first);
	EXPECT_EQ("https://example.org/manual", Shell()[0].second);
	EXPECT_NE(std::string::npos, log.Warnings().find("file:///etc/passwd"));
	std::vector<std::string> expected = {"Command url https://example.org/manual", "Command url file:///etc/passwd",
										 "Command URL no address"};
	EXPECT_EQ(expected, Log());
}

TEST_F(ButtonTest, UrlLabelsOpenTheirAddressOnALeftClick)
{
	URLLabel* link = new URLLabel(dialog, "link", "manual", nullptr);
	link->SetBounds(10, 10, 100, 20);
	env.Frame();
	Click(20, 15);
	EXPECT_TRUE(Shell().empty()) << "no address, nothing opened";

	env.gui.Localize().AddString("ManualAddress", u"mailto:help@example.org", "");
	KeyValues* settings = new KeyValues("link", "URLText", "#ManualAddress");
	link->ApplySettings(settings);
	settings->SetString("URLText", "#NoSuchToken");
	link->ApplySettings(settings);
	settings->deleteThis();
	EXPECT_STREQ("mailto:help@example.org", link->GetURL()) << "an unknown token keeps the address";
	Click(20, 15, MOUSE_RIGHT);
	EXPECT_TRUE(Shell().empty());
	Click(20, 15);
	ASSERT_EQ(1u, Shell().size());
	EXPECT_EQ("mailto:help@example.org", Shell()[0].second);

	qv::LogCapture log;
	link->SetURL("javascript:alert(1)");
	Click(20, 15);
	EXPECT_EQ(1u, Shell().size());
	EXPECT_NE(std::string::npos, log.Warnings().find("javascript:alert(1)"));
	EXPECT_EQ(15, link->GetCursor()) << "the pointing cursor";
}

TEST_F(ButtonTest, TogglesFlipOnEachClickSpaceButNotEnter)
{
	ToggleButton* toggle = new ToggleButton(dialog, "toggle", "Toggle");
	toggle->SetBounds(10, 10, 100, 20);
	env.Frame();
	EXPECT_FALSE(toggle->CanBeDefaultButton());
	Click(20, 15);
	Click(20, 15);
	std::vector<std::string> expected = {"ButtonToggled 1", "ButtonToggled 0"};
	EXPECT_EQ(expected, Log());

	toggle->RequestFocus();
	Key(KEY_ENTER);
	EXPECT_TRUE(Log().empty());
	Key(KEY_SPACE);
	EXPECT_TRUE(toggle->IsSelected());
	EXPECT_TRUE(toggle->IsDepressed()) << "a selected toggle is drawn down";
	EXPECT_EQ(std::vector<std::string>{"ButtonToggled 1"}, Log());
	env.Frame();
	EXPECT_EQ(Color(110, 110, 110, 255), toggle->GetFgColor());
}

TEST_F(ButtonTest, CheckButtonsSignalEveryStateAndIgnoreClicksWhenNotCheckable)
{
	CheckButton* check = new CheckButton(dialog, "check", "Box");
	check->SetBounds(10, 10, 100, 20);
	env.Frame();
	Click(20, 15);
	std::vector<std::string> expected = {"CheckButtonChecked 1", "ButtonToggled 1"};
	EXPECT_EQ(expected, Log());
	check->SetSelected(true);
	env.Frame();
	EXPECT_EQ(std::vector<std::string>{"CheckButtonChecked 1"}, Log()) << "the same state is still told";

	// The box, its edges and the mark, in the symbol font.
	std::u16string drawn;
	for (const panex_test::TextDraw& draw : TextDraws())
		if (draw.text.size() == 1 && std::u16string(u"gefb").find(draw.text) != std::u16string::npos)
			drawn += draw.text;
	EXPECT_EQ(u"gefb", drawn);
	EXPECT_EQ(Color(130, 130, 130, 255), check->GetFgColor());

	check->SetCheckButtonCheckable(false);
	Click(20, 15);
	check->SetSelected(false);
	env.Frame();
	EXPECT_TRUE(Log().empty());
	EXPECT_TRUE(check->IsSelected());

	check->SetCheckButtonCheckable(true);
	check->RequestFocus();
	Key(KEY_ENTER);
	EXPECT_TRUE(check->IsSelected()) << "enter does not flip it";
	Key(KEY_SPACE);
	EXPECT_FALSE(check->IsSelected());
}

const char* const kRadios = R"("radios.res"
{
	"Zero"	{ "ControlName" "RadioButton" "labelText" "Zero" "tabPosition" "5" "SubTabPosition" "0" "ypos" "0" }
	"One"	{ "ControlName" "RadioButton" "labelText" "One" "tabPosition" "5" "SubTabPosition" "1" "ypos" "30" }
	"Two"	{ "ControlName" "RadioButton" "labelText" "Two" "tabPosition" "5" "SubTabPosition" "2" "ypos" "60" }
	"Other"	{ "ControlName" "RadioButton" "labelText" "Other" "tabPosition" "6" "ypos" "90" }
})";

TEST_F(ButtonTest, RadioButtonsGroupByParentAndTabPositionAndTheArrowsWrap)
{
	LoadLayout(dialog, "radios.res", kRadios);
	RadioButton* zero = static_cast<RadioButton*>(dialog->FindChildByName("Zero"));
	RadioButton* one = static_cast<RadioButton*>(dialog->FindChildByName("One"));
	RadioButton* two = static_cast<RadioButton*>(dialog->FindChildByName("Two"));
	RadioButton* other = static_cast<RadioButton*>(dialog->FindChildByName("Other"));
	other->SetSelected(true);
	env.Frame();
	Log();

	Click(10, 35);
	EXPECT_TRUE(one->IsSelected());
	Click(10, 5);
	EXPECT_TRUE(zero->IsSelected());
	EXPECT_FALSE(one->IsSelected());
	EXPECT_TRUE(other->IsSelected()) << "another group keeps its choice";
	EXPECT_EQ(5, zero->GetTabPosition());
	EXPECT_EQ(0, one->GetTabPosition()) << "only the selected button of a group is a tab stop";
	EXPECT_EQ(5, one->GetRadioTabPosition());

	Key(KEY_UP);
	EXPECT_TRUE(two->IsSelected()) << "up on 0 wraps to 2";
	EXPECT_EQ(two->GetPanelHandle(), GetInput()->GetFocus());
	Key(KEY_DOWN);
	EXPECT_TRUE(zero->IsSelected()) << "down on 2 wraps to 0";
	Key(KEY_RIGHT);
	EXPECT_TRUE(one->IsSelected());
	EXPECT_FALSE(zero->IsSelected());

	// A disabled button is never selected, by click or by arrow.
	two->SetEnabled(false);
	Click(10, 65);
	EXPECT_FALSE(two->IsSelected());
	one->RequestFocus();
	Key(KEY_DOWN);
	EXPECT_FALSE(two->IsSelected());
	EXPECT_TRUE(one->IsSelected());

	// The group number is what is saved.
	KeyValues* settings = new KeyValues("settings");
	one->GetSettings(settings);
	zero->GetSettings(settings);
	EXPECT_EQ(5, settings->GetInt("TabPosition"));
	EXPECT_EQ(0, settings->GetInt("SubTabPosition"));
	settings->deleteThis();
}
} // namespace
