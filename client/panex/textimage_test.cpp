// Text images with fixed metrics (8 pixels a character, 16 a line): markup,
// word wrap, alignment, the backing box and long texts.
#include <string>

#include "client/panex/controls_test_util.h"
#include "client/panex/image.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/ischeme.h"

using namespace panex;
using panex_test::Narrow;

namespace
{
class TextImageTest : public panex_test::ControlsTest
{
protected:
	HFont font = GetSchemeManager()->GetSchemeData(GetSchemeManager()->GetDefaultScheme())->GetFont("Default");

	// Paints the image alone and answers what it drew.
	std::vector<panex_test::TextDraw> PaintAlone(TextImage& image)
	{
		env.gui.Surface().BeginFrame();
		image.Paint();
		return TextDraws();
	}
	std::u16string Drawn(TextImage& image)
	{
		std::u16string text;
		for (const panex_test::TextDraw& draw : PaintAlone(image))
			text += draw.text;
		return text;
	}
};

// The content size leaves out a hotkey marker that marks a character, but
// measures colour codes as written and a '&' that ends the text.
TEST_F(TextImageTest, MarkupIsDrawnAsShownAndTheContentSizeLeavesOutOnlyHotkeyMarkers)
{
	struct Case
	{
		const char16_t* text;
		const char* drawn; // spaces are advanced over, not drawn
		int contentWide;
	} cases[] = {
		{u"Save && Quit", "Save&Quit", 11 * 8}, {u"&Open", "Open", 4 * 8},
		{u"%rRed%0 plain", "Redplain", 13 * 8}, {u"trailing&", "trailing", 9 * 8},
		{u"odd %q code", "oddcode", 11 * 8},
	};
	for (const Case& c : cases)
	{
		TextImage image(c.text);
		image.SetFont(font);
		image.SetSize(400, 16);
		EXPECT_EQ(c.drawn, Narrow(Drawn(image))) << Narrow(c.text);
		int wide, tall;
		image.GetContentSize(wide, tall);
		EXPECT_EQ(c.contentWide, wide) << Narrow(c.text);
		EXPECT_EQ(16, tall);
	}

	// 'Save & Quit': the ampersand sits where the text shows it.
	TextImage save(u"Save && Quit");
	save.SetFont(font);
	save.SetSize(400, 16);
	save.SetPos(5, 7);
	std::vector<panex_test::TextDraw> draws = PaintAlone(save);
	ASSERT_EQ(9u, draws.size());
	EXPECT_EQ(u"&", draws[4].text);
	EXPECT_EQ(5 + 5 * 8, draws[4].x);
	EXPECT_EQ(u"Q", draws[5].text);
	EXPECT_EQ(5 + 7 * 8, draws[5].x);
	EXPECT_EQ(7, draws[5].y);

	// Alignment measures the marker: '&Open' right-aligned is five characters wide.
	TextImage open(u"&Open");
	open.SetFont(font);
	open.SetSize(100, 16);
	open.SetHorizontalAlignment(TextImage::kAlignRight);
	draws = PaintAlone(open);
	ASSERT_EQ(4u, draws.size());
	EXPECT_EQ(100 - 5 * 8, draws[0].x);
}

TEST_F(TextImageTest, ColourCodesTakeNoWidthInAlignmentButTheWrapMeasuresTheirDigit)
{
	TextImage image(u"%rRed%0 plain");
	image.SetFont(font);
	image.SetColor(Color(1, 2, 3, 4));
	image.SetSize(100, 16);
	image.SetHorizontalAlignment(TextImage::kAlignRight);
	std::vector<panex_test::TextDraw> draws = PaintAlone(image);
	ASSERT_EQ(8u, draws.size());
	EXPECT_EQ(100 - 9 * 8, draws[0].x) << "right-aligned on 'Red plain'";
	EXPECT_EQ(Color(255, 0, 0, 255), draws[0].color);
	EXPECT_EQ(Color(255, 0, 0, 255), draws[2].color);
	EXPECT_EQ(u"p", draws[3].text);
	EXPECT_EQ(Color(1, 2, 3, 255), draws[3].color) << "'%0' is the image's colour, opaque";

	// 'Red plain' is 72 pixels, but the wrap counts the '0' of '%0' too.
	image.SetDrawWidth(72);
	ASSERT_EQ(1, image.GetLineBreakCount());
	EXPECT_EQ(8, image.GetLineBreakOffset(0)) << "the sentence breaks before 'plain'";
	image.SetDrawWidth(80);
	EXPECT_EQ(0, image.GetLineBreakCount());
}

TEST_F(TextImageTest, LinesBreakBeforeTheWordThatDoesNotFitAndInsideAWordLongerThanALine)
{
	const std::u16string tooLong(626, u'w'), justFits(625, u'w');
	struct Case
	{
		const char16_t* text;
		int drawWidth;
		std::vector<int> breaks;
	} cases[] = {
		{u"abcdefghij", 40, {5}},
		// The character that begins a wrapped line does not count in its width.
		{u"abcdefghijklmnopq", 40, {5, 11}},
		{u"one two three", 64, {8}},
		{u"one two", 56, {}},
		// Hotkey markers take no room; "&&" takes one character's.
		{u"&abcde", 40, {}},
		{u"a&&b", 16, {3}},
		// A space that does not fit moves the word before it to the next line,
		// unless that word began its line.
		{u"ab cde fgh", 48, {3}},
		{u"abcde fgh", 40, {5}},
		// A leading line break does not start with an empty line; line breaks reset the width.
		{u"\nabcd\nefgh", 32, {}},
		{u"", 8, {}},
		// Draw width 0 wraps at 5000 pixels: 625 characters fit.
		{tooLong.c_str(), 0, {625}},
		{justFits.c_str(), 0, {}},
	};
	for (const Case& c : cases)
	{
		TextImage image(c.text);
		image.SetFont(font);
		image.SetDrawWidth(c.drawWidth);
		std::vector<int> breaks;
		for (int i = 0; i < image.GetLineBreakCount(); ++i)
			breaks.push_back(image.GetLineBreakOffset(i));
		EXPECT_EQ(c.breaks, breaks) << Narrow(c.text).substr(0, 20) << " at " << c.drawWidth;
	}

	// The wrapped part of a word starts the next line, whose first character is
	// not counted: 'fghijk' is drawn whole on it.
	TextImage word(u"abcdefghijk");
	word.SetFont(font);
	word.SetSize(40, 48);
	std::vector<panex_test::TextDraw> draws = PaintAlone(word);
	ASSERT_EQ(11u, draws.size());
	EXPECT_EQ(0, draws[5].x);
	EXPECT_EQ(16, draws[5].y);
	EXPECT_EQ(40, draws[10].x);
	EXPECT_EQ(16, draws[10].y);

	// Right-aligned, the first line leaves out the space before the break and a
	// wrapped line is aligned on what follows its first character.
	TextImage sentence(u"one two three");
	sentence.SetFont(font);
	sentence.SetSize(64, 32);
	sentence.SetHorizontalAlignment(TextImage::kAlignRight);
	draws = PaintAlone(sentence);
	ASSERT_EQ(11u, draws.size());
	EXPECT_EQ(64 - 7 * 8, draws[0].x) << "'one two'";
	EXPECT_EQ(u"t", draws[6].text);
	EXPECT_EQ(64 - 4 * 8, draws[6].x) << "aligned on 'hree'";
	EXPECT_EQ(16, draws[6].y);
}

TEST_F(TextImageTest, WrappedContentSizeFollowsTheLines)
{
	TextImage image(u"one two three");
	image.SetFont(font);
	image.SetSize(64, 0);
	int wide, tall;
	image.GetContentSize(wide, tall);
	EXPECT_EQ(13 * 8, wide) << "without wrap the content is one line";
	EXPECT_EQ(16, tall);
	image.SetWrap(true);
	image.GetContentSize(wide, tall);
	EXPECT_EQ(9 * 8, wide) << "the break's 't' ends the first line's measure";
	EXPECT_EQ(32, tall);

	// A line break in a wrapped text ends a line as well.
	image.SetText(u"ab\nabcdefghij");
	image.SetSize(40, 0);
	image.GetContentSize(wide, tall);
	EXPECT_EQ(6 * 8, wide);
	EXPECT_EQ(48, tall);
}

TEST_F(TextImageTest, EachLineIsAlignedOnItsOwnWidthAndTheBoxFollowsTheWidest)
{
	TextImage image(u"ab\nabcd");
	image.SetFont(font);
	image.SetSize(100, 40);
	image.SetHorizontalAlignment(TextImage::kAlignCenter);
	image.SetVerticalAlignment(TextImage::kAlignBottom);
	std::vector<panex_test::TextDraw> draws = PaintAlone(image);
	ASSERT_EQ(6u, draws.size());
	EXPECT_EQ((100 - 16) / 2, draws[0].x);
	EXPECT_EQ(40 - 32, draws[0].y);
	EXPECT_EQ((100 - 32) / 2, draws[2].x);
	EXPECT_EQ(40 - 16, draws[2].y);

	TextImage boxed(u"abcd");
	boxed.SetFont(font);
	boxed.SetSize(100, 16);
	boxed.SetPos(10, 20);
	boxed.SetHorizontalAlignment(TextImage::kAlignRight);
	boxed.SetDrawBox(true);
	env.gui.Surface().BeginFrame();
	boxed.Paint();
	const CGuiDrawCommand& box = env.gui.Surface().DrawLog().front();
	ASSERT_EQ(CGuiDrawCommand::kFilledRect, box.kind);
	EXPECT_EQ(Color(0, 0, 0, 140), box.color);
	EXPECT_EQ(10 + 100 + 4, box.x1) << "the text's right edge plus a quarter of the font height";
	EXPECT_EQ(10 + 100 - 32 - 4, box.x0);
	EXPECT_EQ(20 - 4, box.y0);
	EXPECT_EQ(20 + 16 + 4, box.y1);
}

TEST_F(TextImageTest, NarrowTextsAreLocalisedWhenTheyNameAToken)
{
	env.gui.Localize().AddString("Greeting", u"Hello", "");
	TextImage image("#Greeting");
	EXPECT_EQ(u"Hello", std::u16string(image.GetTextPointer()));
	char unlocalised[32];
	image.GetUnlocalizedText(unlocalised, sizeof(unlocalised));
	EXPECT_STREQ("#Greeting", unlocalised);
	image.GetUnlocalizedText(unlocalised, 4);
	EXPECT_STREQ("#Gr", unlocalised);

	image.SetText("#NoSuchToken");
	EXPECT_EQ(u"#NoSuchToken", std::u16string(image.GetTextPointer())) << "unknown tokens show as written";
	char narrow[8];
	image.GetText(narrow, sizeof(narrow));
	EXPECT_STREQ("#NoSuch", narrow);
	char16_t wide[3];
	image.GetText(wide, sizeof(wide));
	EXPECT_EQ(u"#N", std::u16string(wide));
}

// Lengths past 16 bits and a '%' as the last character: the sanitizer build
// checks that nothing is read or written past the text.
TEST_F(TextImageTest, LongTextsAndATrailingPercentStayInsideTheText)
{
	std::u16string longText(40000, u'x');
	longText[20000] = u' ';
	TextImage image(longText.c_str());
	image.SetFont(font);
	EXPECT_EQ(40000, image.GetTextLength());
	image.SetSize(800, 600);
	EXPECT_GT(image.GetLineBreakCount(), 100);
	image.SetText(u"short");
	EXPECT_EQ(u"short", std::u16string(image.GetTextPointer()));
	image.SetText(longText.c_str());
	EXPECT_EQ(longText, std::u16string(image.GetTextPointer()));

	struct Case
	{
		const char16_t* text;
		int contentWide;
	} tails[] = {{u"%", 8}, {u"abc%", 32}, {u"%r%", 24}, {u"&", 8}, {u"&&&", 16}};
	for (const Case& c : tails)
	{
		TextImage tail(c.text);
		tail.SetFont(font);
		tail.SetDrawWidth(8);
		tail.SetSize(8, 16);
		PaintAlone(tail);
		int wide, tall;
		tail.GetContentSize(wide, tall);
		EXPECT_EQ(c.contentWide, wide) << Narrow(c.text);
	}
}
} // namespace
