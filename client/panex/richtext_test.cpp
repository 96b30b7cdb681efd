// Rich text through settings, appends and injected input: the character
// limit, colour runs, the view pinned to the bottom, the text file, copying.
#include <string>
#include <vector>

#include "client/panex/controls_test_util.h"
#include "client/panex/richtext.h"
#include "client/panex/scrollbar.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/isurface.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/gui_system.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
class RichTextTest : public panex_test::ControlsTest
{
protected:
	// The initializer runs after the base class is built, so Dialog() can already use its
	// environment; the destructor below deletes the dialog while that environment still exists.
	panex_test::RecordingDialog* dialog = Dialog();

	~RichTextTest() override { delete dialog; }

	// A 200 x 100 view at (10, 10): 23 characters a line, 5 lines (17 pixels each) in view.
	RichText* MakeView(KeyValues* settings = nullptr)
	{
		// Takes ownership of the settings: they are applied and then deleted, so a caller must not
		// touch them afterwards. The closing frame gives the view a layout before a test reads
		// lines or injects input.
		RichText* view = new RichText(dialog, "log");
		view->SetBounds(10, 10, 200, 100);
		if (settings)
		{
			view->ApplySettings(settings);
			settings->deleteThis();
		}
		env.Frame();
		return view;
	}
	static std::u16string Text(RichText* view)
	{
		// GetText takes the room in bytes, hence sizeof. A text over 511 characters would be cut
		// here, so tests of longer texts bring their own buffer.
		char16_t text[512];
		view->GetText(0, text, sizeof(text));
		return text;
	}
};

TEST_F(RichTextTest, OverItsLimitTheViewDropsTheOldestHalfFirst)
{
	RichText* view = MakeView(new KeyValues("log", "maxchars", 10));
	// The letters go in one at a time because the limit is looked at before a character is added.
	// With ten present the eleventh still enters; with eleven present, half of the limit, 10 / 2 =
	// 5, is dropped first, which leaves f to k and then l.
	for (char16_t ch = u'a'; ch < u'a' + 11; ++ch)
	{
		const char16_t one[2] = {ch, 0};
		view->InsertString(one);
	}
	EXPECT_EQ(u"abcdefghijk", Text(view)) << "eleven kept";
	view->InsertString(u"l");
	EXPECT_EQ(u"fghijkl", Text(view)) << "the first five go before the twelfth comes";

	// Half of a limit of 1 is nothing: one character goes all the same.
	view->SetMaximumCharCount(1);
	view->SetText(u"");
	for (int i = 0; i < 50; ++i)
		view->InsertString(u"x");
	// The bound is 2, not 1, because a view may stand one character over its limit until the next
	// insertion trims it.
	EXPECT_LE(view->GetTextLength(), 2);
}

// A font change rewraps every line, however the text came in.
TEST_F(RichTextTest, AFontChangeRewrapsEveryLine)
{
	const std::u16string text = u"the quick brown fox jumps over the lazy dog and keeps on running far away";
	HFont small = GetSchemeManager()->GetSchemeData(GetSchemeManager()->GetDefaultScheme())->GetFont("DefaultSmall");
	RichText* set = MakeView();
	RichText* appended = MakeView();
	set->SetText(text.c_str());
	// The first 30 characters end after "over" and already need two lines at 23 characters a line,
	// so the second append continues a text that has been wrapped once.
	appended->InsertString(text.substr(0, 30).c_str());
	env.Frame();
	appended->InsertString(text.substr(30).c_str());
	env.Frame();
	ASSERT_EQ(set->GetNumLines(), appended->GetNumLines());

	// The reference view has the small font before it gets its text, so its line count never
	// depends on a rewrap.
	RichText* fresh = MakeView();
	fresh->SetFont(small);
	fresh->SetText(text.c_str());
	env.Frame();
	for (RichText* view : {set, appended})
		view->SetFont(small);
	// Read before the next frame, while the lines are still those of the large font; after the
	// frame the comparison below would have nothing larger to compare with.
	const int wrappedLarge = set->GetNumLines();
	env.Frame();
	// Shows that the two fonts wrap this text differently; otherwise the equalities below would
	// hold even if no line had been rewrapped.
	EXPECT_LT(fresh->GetNumLines(), wrappedLarge);
	EXPECT_EQ(fresh->GetNumLines(), set->GetNumLines());
	EXPECT_EQ(fresh->GetNumLines(), appended->GetNumLines());
}

TEST_F(RichTextTest, ColourRunsFollowTheTextAndAChangeAtTheEndReplacesAnEmptyRun)
{
	RichText* view = MakeView();
	const Color red(200, 0, 0, 255), green(0, 200, 0, 255), blue(0, 0, 200, 255);
	view->InsertColorChange(red);
	EXPECT_EQ(1, view->GetColorRunCount()) << "the empty first run takes the colour";
	view->InsertString(u"ab");
	view->InsertColorChange(green);
	view->InsertColorChange(blue);
	EXPECT_EQ(2, view->GetColorRunCount()) << "the empty trailing run changed colour";
	view->InsertString(u"cd");
	// Characters 0 and 1 are the red a and b; index 2 is the first character of the second run, so
	// both sides of the boundary are checked.
	EXPECT_EQ(red, view->GetColorAt(1));
	EXPECT_EQ(blue, view->GetColorAt(2));
	env.Frame();
	std::vector<Color> drawn;
	// The range test is a string comparison: it keeps the letters a to d and leaves out the scroll
	// bar's button texts "t" and "u", which sort after "d".
	for (const panex_test::TextDraw& draw : TextDraws())
		if (draw.text >= u"a" && draw.text <= u"d")
			drawn.push_back(draw.color);
	EXPECT_EQ((std::vector<Color>{red, red, blue, blue}), drawn);

	// Dropping the front keeps each remaining character's colour.
	view->SetMaximumCharCount(4);
	// Two more characters take the text past its limit of 4, so half of the limit, a and b, goes
	// from the front. The red run has no text left and disappears, and the blue run must now start
	// at 0.
	view->InsertString(u"ef");
	EXPECT_EQ(u"cdef", Text(view));
	EXPECT_EQ(blue, view->GetColorAt(0));
	EXPECT_EQ(1, view->GetColorRunCount());
}

TEST_F(RichTextTest, AViewAtTheBottomStaysThereAndAViewScrolledUpDoesNotMove)
{
	RichText* view = MakeView();
	ScrollBar* bar = view->GetScrollBar();
	for (int i = 0; i < 12; ++i)
	{
		view->InsertString(u"line\n");
		env.Frame();
	}
	// Twelve line ends make thirteen lines, since the last one opens an empty line.
	EXPECT_EQ(13, view->GetNumLines());
	EXPECT_EQ(5, bar->GetRangeWindow());
	EXPECT_EQ(13 - 5, bar->GetValue()) << "the newest lines stay in view";

	bar->SetValue(2);
	env.Frame();
	for (int i = 0; i < 3; ++i)
	{
		view->InsertString(u"more\n");
		env.Frame();
	}
	EXPECT_EQ(2, bar->GetValue()) << "a reader scrolled up keeps their place";
	// The key goes to the panel with the focus, so the request gets a frame to take effect first.
	view->RequestFocus();
	env.Frame();
	Key(KEY_END);
	// Three more lines make 16, so the last position has moved from 8 to 11.
	EXPECT_EQ(16 - 5, bar->GetValue());
}

// A proportional view's text inset and line spacing grow with the screen's
// width, not its height: a wide screen spreads it more than a tall one.
TEST_F(RichTextTest, AProportionalViewsInsetsFollowTheScreensWidth)
{
	struct Case
	{
		int wide, tall;
		bool proportional;
		int insetX, extraSpacing;
	};
	// The base values are an inset of 3 and a spacing of 1 at a width of 640. At 1024 they scale
	// to 4.8 and 1.6 and are cut to 4 and 1; at 1280 they double. The 640 x 960 case would grow if
	// the height counted.
	const Case cases[] = {
		{1280, 720, true, 6, 2}, {640, 960, true, 3, 1}, {1280, 720, false, 3, 1}, {1024, 768, true, 4, 1}};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(std::to_string(c.wide) + "x" + std::to_string(c.tall) + (c.proportional ? " proportional" : ""));
		env.gui.SetScreenSize(c.wide, c.tall);
		RichText* view = new RichText(dialog, "log");
		view->SetProportional(c.proportional);
		view->SetBounds(10, 10, 200, 100);
		view->SetText(u"a\nb");
		env.Frame();
		env.Frame();
		// The draw log holds screen positions, so the view's own origin is subtracted before an
		// inset is compared.
		int x = 0, y = 0;
		view->LocalToScreen(x, y);
		// These pointers lead into the surface's draw log, so they are used up before another
		// frame is run. The filter on the panel handle leaves out text drawn by other panels, such
		// as the scroll bar's buttons.
		std::vector<const CGuiDrawCommand*> texts;
		CGuiSurface& surface = env.gui.Surface();
		for (const CGuiDrawCommand& command : surface.DrawLog())
			if (command.kind == CGuiDrawCommand::kText && command.panel == view->GetPanelHandle())
				texts.push_back(&command);
		ASSERT_EQ(2u, texts.size());
		EXPECT_EQ(u"a", surface.TextOf(*texts[0]));
		EXPECT_EQ(c.insetX, texts[0]->x0 - x);
		EXPECT_EQ(c.insetX, texts[1]->x0 - x);
		EXPECT_EQ(GetSurface()->GetFontTall(texts[0]->font) + c.extraSpacing, texts[1]->y0 - texts[0]->y0);
		delete view;
	}
}

TEST_F(RichTextTest, TheTextKeyWinsOverTheTextFile)
{
	env.files.Add("resource/intro.txt", "From the file.");
	KeyValues* both = new KeyValues("log");
	both->SetString("text", "From the key.");
	both->SetString("textfile", "resource/intro.txt");
	RichText* keyed = MakeView(both);
	EXPECT_EQ(u"From the key.", Text(keyed));
	// Checked before the second view is made, because that one does open the file.
	EXPECT_TRUE(env.fileSystem.opened.empty()) << "the file is not looked at";

	RichText* filed = MakeView(new KeyValues("log", "textfile", "resource/intro.txt"));
	EXPECT_EQ(u"From the file.", Text(filed));
	// Text loaded from a file is written back under "text", as if it had been given there.
	KeyValues* written = new KeyValues("log");
	filed->GetSettings(written);
	EXPECT_STREQ("From the file.", written->GetString("text"));
	// The fallback is 0, so a -1 can only come from a value that was written.
	EXPECT_EQ(-1, written->GetInt("maxchars", 0)) << "no limit when the settings give none";
	written->deleteThis();
}

TEST_F(RichTextTest, ANarrowTextIsCutToWhatTheWideBufferHolds)
{
	const std::string longText(1500, 'x');
	RichText* view = MakeView(new KeyValues("log", "text", longText.c_str()));
	// The buffer is larger than 1024 characters, so a cut at 1023 must come from the view and not
	// from this read.
	char16_t text[2048];
	view->GetText(0, text, sizeof(text));
	EXPECT_EQ(std::u16string(1023, u'x'), text) << "1024 characters with the terminator";
	KeyValues* written = new KeyValues("log");
	view->GetSettings(written);
	EXPECT_EQ(longText, written->GetString("text")) << "the setting itself is kept whole";
	written->deleteThis();
}

TEST_F(RichTextTest, AMissingOrOutsideTextFileWarnsAndChangesNothing)
{
	env.files.Add("secret.txt", "outside");
	for (const char* name :
		 {"resource/missing.txt", "/etc/passwd", "..\\secret.txt", "resource/../../secret.txt", "c:\\secret.txt"})
	{
		// A new capture for each name lets the whole log be compared with a single warning.
		qv::LogCapture log;
		RichText* view = MakeView(new KeyValues("log", "textfile", name));
		EXPECT_EQ(std::string("RichText: textfile parameter '") + name + "' not found.\n", log.Warnings());
		EXPECT_EQ(u"", Text(view));
		delete view;
	}
	// Five names were given and one open was recorded, so the other four were refused before the
	// file system was asked.
	ASSERT_EQ(1u, env.fileSystem.opened.size()) << "only the name inside the game folder is tried";
	EXPECT_EQ("rt", env.fileSystem.opened[0].options);
}

TEST_F(RichTextTest, CtrlXCopiesTheSelectionAndLeavesTheText)
{
	RichText* view = MakeView();
	view->InsertString(u"first\nsecond");
	env.Frame();
	// Drag from the start of the first line to the third character of the second.
	Input().InjectCursorPos(10 + 3, 10 + 1 + 5);
	Input().InjectMousePressed(MOUSE_LEFT);
	env.Frame();
	Input().InjectCursorPos(10 + 3 + 8 * 3, 10 + 1 + 17 + 5);
	env.Frame();
	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	int start, end;
	// The line end counts as one character: "first" and its line end take offsets 0 to 5, and
	// three characters of "second" bring the end, which is exclusive, to 9.
	ASSERT_TRUE(view->GetSelectedRange(start, end));
	EXPECT_EQ(0, start);
	EXPECT_EQ(9, end);
	Input().InjectKeyPressed(KEY_LCONTROL);
	Key(KEY_X);
	Input().InjectKeyReleased(KEY_LCONTROL);
	env.Frame();
	// A stored line end of one character becomes a carriage return and a line feed on the
	// clipboard.
	EXPECT_EQ(u"first\r\nsec", env.gui.System().Clipboard());
	EXPECT_EQ(u"first\nsecond", Text(view));

	// A double click selects the word under the cursor.
	Input().InjectCursorPos(10 + 3 + 8 * 2, 10 + 1 + 17 + 5);
	Input().InjectMousePressed(MOUSE_LEFT);
	Input().InjectMouseReleased(MOUSE_LEFT);
	Input().InjectMouseDoublePressed(MOUSE_LEFT);
	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	ASSERT_TRUE(view->GetSelectedRange(start, end));
	EXPECT_EQ(6, start);
	EXPECT_EQ(12, end);
}

TEST_F(RichTextTest, GetTextCopiesFromAnOffsetIntoWhatRoomThereIs)
{
	RichText* view = MakeView();
	view->InsertString(u"abcdef");
	char16_t buffer[4] = {u'#', u'#', u'#', u'#'};
	// Eight bytes hold four characters, one of them the terminator, so three are copied from
	// offset 2.
	view->GetText(2, buffer, sizeof(buffer));
	EXPECT_EQ(std::u16string(u"cde"), buffer);
	buffer[0] = u'#';
	view->GetText(0, buffer, 1);
	EXPECT_EQ(u'#', buffer[0]) << "no room for a terminator: nothing written";
	view->GetText(0, buffer, 2);
	EXPECT_EQ(0, buffer[0]);
	// An offset past the end gives an empty string and not an untouched buffer.
	view->GetText(99, buffer, sizeof(buffer));
	EXPECT_EQ(0, buffer[0]);
	// The answer is written into the request itself, which stays the caller's to delete.
	KeyValues* request = new KeyValues("GetText");
	ASSERT_TRUE(view->RequestInfo(request));
	EXPECT_EQ(std::u16string(u"abcdef"), request->GetWString("text"));
	request->deleteThis();
}
} // namespace
