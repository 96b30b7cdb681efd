// Labels on the host's GUI library: hotkeys, alignment, placeholders, colour
// states, disabled text and the associate control.
#include <string>

#include "client/panex/button.h"
#include "client/panex/controls_test_util.h"
#include "client/panex/image.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/host/gui/gui_core.h"

using namespace panex;
using panex_test::Narrow;

namespace
{
// Drives labels through their public interface, some on their own and some inside a dialog that
// env.Frame() lays out and paints. Settings go in through Apply and come back through Setting, so
// reading and saving are checked against each other, while TextOf reads the text a label currently
// shows. Posted messages and painted output are checked only after a frame has run. Checks on
// drawing compare recorded positions and colours, so they depend on the test scheme's values and
// on its font of 8 by 16 pixel characters.
class LabelTest : public panex_test::ControlsTest
{
protected:
	// Applies settings text ("key" "value" pairs) to the label.
	static void Apply(Panel* panel, const char* settings)
	{
		// The pairs are wrapped into one block: "textAlignment east" is parsed as "settings {
		// textAlignment east }". A value with spaces needs its own quotes.
		KeyValues* block = new KeyValues("settings");
		ASSERT_TRUE(block->LoadFromBuffer("settings", (std::string("settings { ") + settings + " }").c_str()));
		panel->ApplySettings(block);
		block->deleteThis();
	}
	static std::string Setting(Panel* panel, const char* key)
	{
		KeyValues* block = new KeyValues("out");
		panel->GetSettings(block);
		// "(none)" tells a key that was not saved from one saved empty. The std::string copies the
		// value before the block that holds it is freed.
		std::string value = block->GetString(key, "(none)");
		block->deleteThis();
		return value;
	}
	static std::u16string TextOf(Label* label)
	{
		char16_t text[256];
		// GetText takes the buffer size in bytes, so sizeof is right here: 512 for 256 characters.
		label->GetText(text, sizeof(text));
		return text;
	}
};

TEST_F(LabelTest, HotkeysComeFromTheFirstSingleAmpersand)
{
	// A doubled '&' is a literal one, and an '&' at the end marks nothing. In "a&-b&C" the '-'
	// cannot be a hotkey, so the search goes on to 'C', which is stored in lower case.
	struct Case
	{
		const char* text;
		char16_t hotkey;
	} cases[] = {
		{"&File", u'f'}, {"Fish && Chips", 0}, {"End&", 0}, {"&1st", u'1'}, {"Save && &Quit", u'q'}, {"a&-b&C", u'c'},
	};
	// One label serves all the rows, so "Fish && Chips" also shows that the 'f' of the row before
	// is cleared.
	Label label(nullptr, "label", "");
	for (const Case& c : cases)
	{
		label.SetText(c.text);
		EXPECT_EQ(c.hotkey, label.GetHotkey()) << c.text;
		EXPECT_EQ(c.hotkey, label.CalculateHotkey(GuiUtf8ToUtf16(c.text).c_str())) << c.text << " as wide text";
	}
	label.SetText("&File");
	EXPECT_EQ(&label, label.HasHotkey(u'F'));
	EXPECT_EQ(nullptr, label.HasHotkey(u'x'));

	// A token's hotkey is its text's; an unknown token has none.
	env.gui.Localize().AddString("Menu_Open", u"&Open", "");
	// The string has to be registered before SetText looks the token up.
	label.SetText("#Menu_Open");
	EXPECT_EQ(u'o', label.GetHotkey());
	// The '&' inside the unknown token's own name must not yield 'm'.
	label.SetText("#Menu_&Missing");
	EXPECT_EQ(0, label.GetHotkey());
}

TEST_F(LabelTest, AlignmentNamesAreReadWithoutCaseAndUnknownOnesChangeNothing)
{
	Label label(nullptr, "label", "text");
	Apply(&label, "textAlignment SOUTH-EAST");
	EXPECT_EQ(Label::a_southeast, label.GetContentAlignment());
	// "middle" is no alignment name, so the value 8 from the step before stays.
	Apply(&label, "textAlignment middle");
	EXPECT_EQ(Label::a_southeast, label.GetContentAlignment());
	EXPECT_EQ("south-east", Setting(&label, "textAlignment"));
	// 12 lies outside the values 0 to 8, and it must still save as a valid name.
	label.SetContentAlignment(static_cast<Label::Alignment>(12));
	EXPECT_EQ("west", Setting(&label, "textAlignment"));
}

TEST_F(LabelTest, ImagesAreAlignedInThePanelAndARowTooWideStartsAtTheLeft)
{
	EditablePanel* dialog = Dialog();
	Label* label = new Label(dialog, "label", "abc");
	label->SetBounds(0, 0, 100, 30);
	Apply(label, "textAlignment east");
	env.Frame();
	int x0, y0, x1, y1;
	label->ComputeAlignment(x0, y0, x1, y1);
	// East is 5: 5 % 3 = 2 is right and 5 / 3 = 1 is the middle. "abc" is 24 wide and 16 tall, so
	// it starts at x 76 and y 7.
	EXPECT_EQ(100 - 24, x0);
	EXPECT_EQ((30 - 16) / 2, y0);
	EXPECT_EQ(100, x1);

	label->SetText("a text wider than the label");
	// The 27 characters take 216 pixels. Plain right alignment would start at 100 - 216 = -116 and
	// cut off the beginning of the text.
	label->GetTextImage()->SetSize(27 * 8, 16);
	label->ComputeAlignment(x0, y0, x1, y1);
	EXPECT_EQ(0, x0);
	delete dialog;
}

TEST_F(LabelTest, APlaceholderShowsItselfUntilTheDialogsVariablesArriveAndIsSavedAsWritten)
{
	EditablePanel* dialog = Dialog();
	Label* label = new Label(dialog, "Player", "");
	Apply(label, "labelText %playername%");
	EXPECT_EQ(u"%playername%", TextOf(label));
	// No frame runs before the check: the label has to change within this call. The narrow and the
	// wide overload are both tried.
	dialog->SetDialogVariable("playername", "Alice");
	EXPECT_EQ(u"Alice", TextOf(label));
	dialog->SetDialogVariable("playername", u"Bob");
	EXPECT_EQ(u"Bob", TextOf(label));
	// Saving "Bob" here would lose the placeholder from the layout.
	EXPECT_EQ("%playername%", Setting(label, "labelText"));

	// Other labels, and texts that are not placeholders, ignore the variables.
	Label* plain = new Label(dialog, "Plain", "");
	Apply(plain, "labelText \"100% sure\"");
	dialog->SetDialogVariable("playername", "Carol");
	EXPECT_EQ(u"100% sure", TextOf(plain));
	delete dialog;
}

TEST_F(LabelTest, ColourStatesPickTheSchemesTextColourAndDullWinsOverBright)
{
	EditablePanel* dialog = Dialog();
	Label* label = new Label(dialog, "label", "text");
	// The rows run on one label, so order counts. Row two leaves out dulltext and row three
	// brighttext, which shows that a missing key counts as 0 and does not keep its earlier value.
	struct Case
	{
		const char* settings;
		int state;
		Color color;
	} cases[] = {
		{"dulltext 1 brighttext 1", 1, Color(20, 20, 20, 255)},
		{"brighttext 1", 2, Color(30, 30, 30, 255)},
		{"dulltext 0", 0, Color(10, 10, 10, 255)},
	};
	for (const Case& c : cases)
	{
		Apply(label, c.settings);
		EXPECT_EQ(c.state, label->GetTextColorState()) << c.settings;
		// The state alone leaves the colour as it was; the second argument asks for the scheme to
		// be applied again.
		label->InvalidateLayout(false, true);
		EXPECT_EQ(c.color, label->GetFgColor()) << c.settings;
	}
	delete dialog;
}

TEST_F(LabelTest, DisabledTextIsDrawnTwiceOnePixelApart)
{
	EditablePanel* dialog = Dialog();
	Label* label = new Label(dialog, "label", "ab");
	label->SetBounds(10, 20, 100, 16);
	label->SetEnabled(false);
	env.Frame();
	std::vector<panex_test::TextDraw> draws = TextDraws();
	// Two letters in two passes make four draws, so entries 0 and 2 are the first letter of each
	// pass. The pass offset by one pixel comes first and the one at the label's own place covers
	// it.
	ASSERT_EQ(4u, draws.size());
	EXPECT_EQ(11, draws[0].x);
	EXPECT_EQ(21, draws[0].y);
	EXPECT_EQ(Color(50, 50, 50, 255), draws[0].color);
	EXPECT_EQ(10, draws[2].x);
	EXPECT_EQ(20, draws[2].y);
	EXPECT_EQ(Color(60, 60, 60, 255), draws[2].color);
	delete dialog;
}

TEST_F(LabelTest, TheAssociateTakesTheFocusOnClickAndHotkeyAndLightsTheLabel)
{
	EditablePanel* dialog = Dialog();
	Label* label = new Label(dialog, "NameLabel", "");
	label->SetBounds(10, 10, 100, 20);
	Button* button = new Button(dialog, "NameButton", "Go");
	button->SetBounds(10, 40, 100, 20);
	// The settings store only the associate's name. It becomes a panel at the next paint, hence
	// the frame before the check.
	Apply(label, "labelText &Name associate NameButton");
	env.Frame();
	ASSERT_EQ(button, label->GetAssociatedControl()) << "found among the siblings at the first paint";
	EXPECT_EQ(Color(10, 10, 10, 255), TextDraws()[0].color);

	// The point lies inside the label, which spans y 10 to 30, and above the button, which starts
	// at y 40.
	Click(20, 15);
	EXPECT_EQ(button->GetPanelHandle(), GetInput()->GetFocus());
	env.Frame();
	EXPECT_EQ(Color(40, 40, 40, 255), TextDraws()[0].color) << "drawn selected while the associate has the focus";

	// The hotkey: the dialog finds the label, which passes the focus on.
	GetInput()->SetFocus(kNoPanel);
	ASSERT_EQ(label, dialog->HasHotkey(u'n'));
	// The focus was cleared above, so the check below cannot pass on what the click left behind.
	dialog->PostMessage(label, new KeyValues("Hotkey"));
	env.Frame();
	EXPECT_EQ(button->GetPanelHandle(), GetInput()->GetFocus());
	EXPECT_EQ("NameButton", Setting(label, "associate"));

	delete button;
	env.Frame();
	EXPECT_EQ(nullptr, label->GetAssociatedControl()) << "a deleted associate counts as none";
	delete dialog;
}

TEST_F(LabelTest, SetTextMessagesAndTextRequests)
{
	EditablePanel* dialog = Dialog();
	Label* label = new Label(dialog, "label", "");
	dialog->PostMessage(label, new KeyValues("SetText", "text", "narrow"));
	env.Frame();
	EXPECT_EQ(u"narrow", TextOf(label));
	// All three messages arrive in the same frame. Had the number or the missing value been
	// accepted, it would have replaced "wide".
	dialog->PostMessage(label, new KeyValues("SetText", "text", u"wide"));
	dialog->PostMessage(label, new KeyValues("SetText", "text", 5));
	dialog->PostMessage(label, new KeyValues("SetText"));
	env.Frame();
	EXPECT_EQ(u"wide", TextOf(label)) << "other kinds of value are ignored";

	// The receiving buffer holds 512, so the cut at 126 comes from the request itself and not from
	// the caller's buffer.
	label->SetText(std::string(200, 'x').c_str());
	char text[512];
	dialog->GetControlString("label", text, sizeof(text), "default");
	EXPECT_EQ(std::string(126, 'x'), text) << "a text request answers at most 126 characters";
	delete dialog;
}
} // namespace
