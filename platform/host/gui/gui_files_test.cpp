// The GUI library's own files (schemes, tokens) and its system services.
#include <gtest/gtest.h>

#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "brodel1/keyvalues/kv_test_util.h"
#include "platform/host/gui/gui_kvtext.h"
#include "platform/host/gui/gui_localize.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_scheme.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/gui_system.h"
#include "platform/host/gui/host_gui.h"
#include "platform/testing/qv_testing.h"

namespace
{
TEST(GuiKvText, MalformedTextIsRefusedWithItsPosition)
{
	// Positions are line and column, both counted from 1, and point at what is wrong: in the first
	// case the opening quote is the seventh character. A block left open is reported where the
	// text ends, so the second case gives 3:1, just after its last line break.
	struct Case
	{
		const char* text;
		const char* warning;
	} cases[] = {
		{"a { b \"open", "bad.res:1:7: a quoted text is not closed"},
		{"a {\n  b c\n", "bad.res:3:1: the file ends inside the block \"a\" (a \"}\" is missing)"},
		{"a { }\n}", "bad.res:2:1: \"}\" closes no block"},
		{"a { b }", "bad.res:1:5: \"b\" has no value"},
		{"a { { } }", "bad.res:1:5: a block without a name"},
		{"key", "bad.res:1:1: \"key\" has no value"},
	};
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		CGuiKvNode root;
		EXPECT_FALSE(ReadGuiKvText("bad.res", c.text, root)) << c.text;
		// Block "a" was already begun in several cases, yet a refused text must hand over nothing
		// of it.
		EXPECT_TRUE(root.children.empty());
		EXPECT_NE(std::string::npos, log.Warnings().find(c.warning)) << log.Warnings();
	}
	// Forty blocks are opened and none closed. The depth warning must appear, so the limit of 32
	// has to act on the way down and not wait for the closing braces.
	std::string deep;
	for (int i = 0; i < 40; ++i)
		deep += "a { ";
	qv::LogCapture log;
	CGuiKvNode root;
	EXPECT_FALSE(ReadGuiKvText("deep.res", deep, root));
	EXPECT_TRUE(log.Contains("nested deeper than 32")) << log.Text();
}

TEST(GuiKvText, ReadsBlocksValuesCommentsAndLines)
{
	CGuiKvNode root;
	ASSERT_TRUE(
		ReadGuiKvText("ok.res", "// note\nScheme\n{\n  \"Two Words\" \"v w\" // tail\n  Inner { x 1 }\n}\n", root));
	ASSERT_EQ(1u, root.children.size());
	const CGuiKvNode& scheme = root.children[0];
	EXPECT_TRUE(scheme.isBlock);
	EXPECT_EQ(2, scheme.line);
	ASSERT_NE(nullptr, scheme.Find("two words"));
	// Names are found whatever their case, while the value keeps its text as written, without the
	// quotes.
	EXPECT_EQ("v w", scheme.Find("TWO WORDS")->value);
	EXPECT_EQ(4, scheme.Find("two words")->line);
	EXPECT_EQ("1", scheme.Find("inner")->Find("x")->value);
}

// Each test gets its own GUI, so handles, fonts and textures start afresh.
class GuiSchemeTest : public ::testing::Test
{
protected:
	// The tag is the same in each call, so a second Load within a test reloads the same scheme
	// under its old handle instead of adding another.
	panex::ISchemeData& Load(const char* text)
	{
		panex::HScheme handle = gui.Schemes().LoadSchemeFromText("scheme.res", text, "Test");
		return *gui.Schemes().GetSchemeData(handle);
	}
	CHostGui gui;
};

TEST_F(GuiSchemeTest, ColoursSettingsFontsAndBorders)
{
	panex::ISchemeData& scheme = Load("Scheme {"
									  " Colors { Red \"255 0 0 255\" Half \"0 0 255\" }"
									  " BaseSettings { Label.Fg Red Label.Bg \"1 2 3 4\" Menu.Inset 6 }"
									  " Fonts { Big { tall 30 } }"
									  " Borders { Thin { inset \"1 2 3 4\" backgroundtype 2"
									  "   Left { 1 { color Red } 2 { color \"9 9 9 9\" offset \"1 2\" } } } }"
									  " Images { pics/a { wide 4 tall 6 shape disc } } }");
	const Color fallback(7, 7, 7, 7);
	EXPECT_EQ(Color(255, 0, 0, 255), scheme.GetColor("red", fallback));
	// Three numbers are enough for a colour; the alpha left out becomes 255.
	EXPECT_EQ(Color(0, 0, 255, 255), scheme.GetColor("Half", fallback));
	// Label.Fg holds the word Red, so the answer takes two steps: the setting first, then the
	// colour it names.
	EXPECT_EQ(Color(255, 0, 0, 255), scheme.GetColor("Label.Fg", fallback));
	EXPECT_EQ(Color(1, 2, 3, 4), scheme.GetColor("Label.Bg", fallback));
	// Text that names no entry but reads as numbers is itself the colour.
	EXPECT_EQ(Color(5, 6, 7, 8), scheme.GetColor("5 6 7 8", fallback));
	// The setting exists, but "6" is neither a colour's name nor a full set of numbers, so the
	// caller's default comes back. As a plain string it can still be read below.
	EXPECT_EQ(fallback, scheme.GetColor("Menu.Inset", fallback));
	EXPECT_EQ(fallback, scheme.GetColor("Nothing", fallback));
	EXPECT_STREQ("6", scheme.GetResourceString("menu.inset"));
	EXPECT_STREQ("", scheme.GetResourceString("none"));

	CGuiSurface& surface = gui.Surface();
	EXPECT_EQ(30, surface.GetFontTall(scheme.GetFont("big")));
	EXPECT_EQ(48, surface.GetFontTall(scheme.GetFont("Big", true))) << "30 x 768 / 480";
	// The file describes no Default font, yet one 16 tall must exist.
	EXPECT_EQ(16, surface.GetFontTall(scheme.GetFont("Default")));
	EXPECT_EQ(panex::kInvalidFont, scheme.GetFont("Missing"));
	EXPECT_STREQ("Big", scheme.GetFontName(scheme.GetFont("big")));
	int a, b, c;
	// The cell is half as wide as the font is tall, 30 / 2 = 15, with all of it in the middle
	// width and no space before or after.
	surface.GetCharABCWidths(scheme.GetFont("Big"), 'W', a, b, c);
	EXPECT_EQ(0, a);
	EXPECT_EQ(15, b);
	EXPECT_EQ(0, c);

	panex::IBorder* border = scheme.GetBorder("thin");
	ASSERT_NE(nullptr, border);
	int left, top, right, bottom;
	border->GetInset(left, top, right, bottom);
	EXPECT_EQ(1, left);
	EXPECT_EQ(4, bottom);
	EXPECT_EQ(2, border->GetBackgroundType());
	EXPECT_EQ(nullptr, scheme.GetBorder("thick"));
	surface.BeginFrame();
	border->Paint(20, 10);
	ASSERT_EQ(2u, surface.DrawLog().size());
	// This is the second line of the left side, so it lies one pixel further in, at x 1. Its
	// offset "1 2" shortens it at both ends: it starts at y 1 and stops at 10 - 2 = 8.
	const CGuiDrawCommand& inner = surface.DrawLog()[1];
	EXPECT_EQ(Color(9, 9, 9, 9), inner.color);
	EXPECT_EQ(1, inner.x0);
	EXPECT_EQ(1, inner.y0);
	EXPECT_EQ(8, inner.y1);

	panex::IImage* image = gui.Schemes().GetImage("PICS/A", false);
	ASSERT_NE(nullptr, image);
	// One image is kept per name: another spelling and the other flag must give the same object.
	EXPECT_EQ(image, gui.Schemes().GetImage("pics/a", true));
	int wide, tall;
	image->GetContentSize(wide, tall);
	EXPECT_EQ(4, wide);
	EXPECT_EQ(6, tall);
	EXPECT_EQ(nullptr, gui.Schemes().GetImage("pics/undescribed", false)) << "no image the scheme does not describe";
	const int texture = surface.CreateTextureId();
	// Binding differs from GetImage here: a name the scheme lacks is accepted and gets a default
	// size.
	surface.BindTextureFile(texture, "pics/undescribed", 0, false);
	surface.GetTextureSize(texture, wide, tall);
	EXPECT_EQ(8, wide) << "textures are 8 x 8 unless the scheme says otherwise";
}

TEST_F(GuiSchemeTest, AnImagesColourTintsItsShapeAndASubRectangleIsKeptInTheLog)
{
	Load("Scheme { Images { ui/left { wide 32 tall 40 shape arrow_left color \"0 200 100\" } } }");
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	int id = surface.CreateTextureId();
	surface.BindTextureFile(id, "UI/LEFT", 0, false);
	// White leaves the image's own colour unchanged when the two are combined, so the raster shows
	// 0 200 100 exactly, with the missing alpha as 255.
	surface.SetDrawColor(255, 255, 255, 255);
	surface.SetTexture(id);
	// Half of 32 and 0.625 of 40 select the top left 16 x 25 pixels of the image, drawn into a 20
	// x 20 square. The last two coordinates are the ones checked in the log.
	surface.DrawTexturedSubRect(0, 0, 20, 20, 0.0f, 0.0f, 0.5f, 0.625f);
	ASSERT_EQ(1u, surface.DrawLog().size());
	const CGuiDrawCommand& drawn = surface.DrawLog()[0];
	EXPECT_EQ(0.5f, drawn.tex[2]);
	EXPECT_EQ(0.625f, drawn.tex[3]);
	CGuiRaster raster(32, 32, Color(0, 0, 0, 255));
	// Drawing only fills the log; pixels exist once the raster replays it, so Replay must follow
	// the draw calls.
	raster.Replay(surface);
	EXPECT_EQ(Color(0, 200, 100, 255), raster.Pixel(18, 10)) << "the arrow's broad end, in its own colour";
	EXPECT_EQ(Color(0, 0, 0, 255), raster.Pixel(1, 1)) << "left of the arrow's sides";
	EXPECT_EQ(Color(0, 0, 0, 255), raster.Pixel(18, 25)) << "outside the rectangle";
}

// A cursor drawn as a square hides the corner of every picture; the pointer shape
// fills only an arrowhead from the tip at the top left, and its stem.
TEST_F(GuiSchemeTest, APointerImageIsAnArrowheadNotASquare)
{
	Load("Scheme { Images { ui/pointer { wide 24 tall 24 shape pointer color \"240 240 240\" } } }");
	CGuiSurface& surface = gui.Surface();
	surface.BeginFrame();
	int id = surface.CreateTextureId();
	surface.BindTextureFile(id, "UI/pointer", 0, false);
	surface.SetDrawColor(255, 255, 255, 255);
	surface.SetTexture(id);
	// The rectangle has the image's own size, so the points below are also positions inside the 24
	// x 24 picture.
	surface.DrawTexturedRect(0, 0, 24, 24);
	CGuiRaster raster(24, 24, Color(0, 0, 0, 255));
	raster.Replay(surface);
	const Color ink(240, 240, 240, 255), none(0, 0, 0, 255);
	// Three points lie on the pointer and three in the corners a filled square would cover, so a
	// square fails on the second half.
	const struct
	{
		int x, y;
		bool filled;
		const char* where;
	} pixels[] = {
		{0, 2, true, "the tip's left edge"}, {5, 12, true, "inside the head"}, {12, 20, true, "the stem"},
		{20, 2, false, "top right"},         {2, 22, false, "bottom left"},    {23, 23, false, "bottom right"},
	};
	for (const auto& p : pixels)
		EXPECT_EQ(p.filled ? ink : none, raster.Pixel(p.x, p.y)) << p.where;
}

TEST_F(GuiSchemeTest, MalformedFilesWarnWithTheirLineAndDefaultsStand)
{
	qv::LogCapture log;
	// The outer block is never closed. That refuses the whole file, so Red and Big are lost too
	// although their own blocks are complete.
	panex::ISchemeData& broken = Load("Scheme { Colors { Red \"255 0 0 255\" }\n Fonts { Big { tall 30 } }\n");
	EXPECT_TRUE(log.Contains("scheme.res:3:1: the file ends inside the block \"Scheme\"")) << log.Text();
	EXPECT_EQ(Color(255, 255, 255, 255), broken.GetColor("Red", Color(255, 255, 255, 255)));
	// A refused file must still leave a usable font to draw with.
	EXPECT_EQ(16, gui.Surface().GetFontTall(broken.GetFont("Default")));
	EXPECT_EQ(panex::kInvalidFont, broken.GetFont("Big"));

	log.Clear();
	// Here the braces match and only single entries are wrong. Each bad one is dropped with a
	// warning that names its line, while its neighbours Blue, Small and Good must survive.
	panex::ISchemeData& partly = Load("Scheme {\n Colors { Red \"255 0\" Blue \"0 0 255 255\" }\n"
									  " Fonts { Big { tall huge } Small { tall 8 } }\n"
									  " Borders { Bad { inset \"1 2\" } Good { inset \"1 1 1 1\" } }\n"
									  " Images { a { wide -4 } b { shape star } }\n"
									  " Sounds { }\n}");
	for (const char* warning :
		 {"scheme.res:2: entry \"Red\"", "scheme.res:3: block \"Big\"", "scheme.res:4: block \"Bad\"",
		  "scheme.res:5: block \"b\"", "scheme.res:6: block \"Sounds\""})
		EXPECT_TRUE(log.Contains(warning)) << warning << "\n" << log.Text();
	EXPECT_EQ(Color(0, 0, 255, 255), partly.GetColor("Blue", Color()));
	// "255 0" has too few numbers for a colour, so Red counts as not found.
	EXPECT_EQ(Color(), partly.GetColor("Red", Color()));
	EXPECT_NE(panex::kInvalidFont, partly.GetFont("Small"));
	EXPECT_NE(nullptr, partly.GetBorder("Good"));
	EXPECT_EQ(nullptr, partly.GetBorder("Bad"));

	// Cleared so that the warnings of the earlier loads cannot satisfy the checks below.
	log.Clear();
	// Nothing is put into this file system, so both standard files are missing. Both warnings are
	// expected, which means a missing scheme must not keep the tokens from being tried.
	CMemoryFileSystem files;
	gui.SetFileSystem(&files);
	gui.LoadStandardFiles();
	EXPECT_TRUE(log.Contains("cannot open resource/PanexScheme.res")) << log.Text();
	EXPECT_TRUE(log.Contains("cannot open resource/tokens_english.txt")) << log.Text();
}

TEST_F(GuiSchemeTest, SymbolAndUnderlinedFontsAreDrawnAsShapesAndLines)
{
	panex::ISchemeData& scheme = Load("Scheme { Fonts { Marlett { tall 12 symbol 1 } Link { tall 16 underline 1 }"
									  " Odd { tall 10 symbol yes } } }");
	CGuiSurface& surface = gui.Surface();
	const panex::HFont marlett = scheme.GetFont("Marlett"), link = scheme.GetFont("Link");
	// A symbol is as wide as it is tall, 12, while a letter of the 16 tall font takes half its
	// height, 8.
	EXPECT_EQ(12, surface.GetCharacterWidth(marlett, 'g')) << "symbol letters are square";
	EXPECT_EQ(8, surface.GetCharacterWidth(link, 'g'));
	EXPECT_EQ(0, surface.GetCharacterWidth(link, '\n')) << "control characters take no room";
	// "yes" is not accepted for symbol, and the font is refused as a whole rather than made
	// without it.
	EXPECT_EQ(panex::kInvalidFont, scheme.GetFont("Odd"));

	// A box face at (10, 10), its check mark, and an underlined word below.
	gui.SetScreenSize(64, 64);
	surface.BeginFrame();
	surface.SetTextFont(marlett);
	surface.SetTextColor(200, 0, 0, 255);
	surface.SetTextPos(10, 10);
	surface.PrintChar(u'g');
	surface.SetTextColor(0, 0, 200, 255);
	// The position is set again so that the mark lands on the face just printed instead of beside
	// it.
	surface.SetTextPos(10, 10);
	surface.PrintChar(u'b');
	surface.SetTextFont(link);
	surface.SetTextColor(0, 200, 0, 255);
	surface.SetTextPos(4, 30);
	// Spaces have no ink of their own, so what shows in this cell can only be the underline.
	surface.PrintText(u"  ", 2);
	CGuiRaster raster(64, 64, Color(0, 0, 0, 255));
	raster.Replay(surface);
	EXPECT_EQ(Color(200, 0, 0, 255), raster.Pixel(11, 11)) << "the face fills the box";
	EXPECT_EQ(Color(0, 0, 0, 255), raster.Pixel(10, 10)) << "with a margin";
	// The mark is tested by ranges, since this pixel need not have the full text colour; mostly
	// blue with little red is enough to tell mark from face.
	const Color corner = raster.Pixel(10 + 5, 10 + 8);
	EXPECT_TRUE(corner.b() > 150 && corner.r() < 50) << "the mark's corner";
	EXPECT_EQ(Color(200, 0, 0, 255), raster.Pixel(10 + 9, 10 + 9)) << "the mark leaves the face elsewhere";
	// The cell spans rows 30 to 45 and the line runs through row 43. Row 38, in the middle of the
	// cell, must stay background.
	EXPECT_EQ(Color(0, 200, 0, 255), raster.Pixel(6, 30 + 16 - 3)) << "spaces are underlined too";
	EXPECT_EQ(Color(0, 0, 0, 255), raster.Pixel(6, 30 + 8));
}

TEST(GuiRaster, PastedPicturesAreCutAtTheEdges)
{
	CGuiRaster part(4, 3, Color(9, 8, 7, 255));
	CGuiRaster whole(10, 5, Color(0, 0, 0, 255));
	const struct
	{
		// The piece is 4 x 3. At (-2, -1) only its last two columns and rows remain, at (8, 3)
		// only its first two; at (3, 1) it fits whole. The last two places miss the picture
		// entirely and must change nothing.
		int x, y;
	} kPlaces[] = {{-2, -1}, {8, 3}, {3, 1}, {20, 0}, {0, -9}};
	for (const auto& place : kPlaces)
		whole.Paste(part, place.x, place.y);
	// The picture is turned into text so that a failure shows the whole layout at once.
	std::string rows;
	for (int y = 0; y < whole.Tall(); ++y)
	{
		for (int x = 0; x < whole.Wide(); ++x)
			rows += whole.Pixel(x, y) == Color(9, 8, 7, 255) ? '#' : '.';
		rows += '\n';
	}
	EXPECT_EQ("##........\n"
			  "##.####...\n"
			  "...####...\n"
			  "...####.##\n"
			  "........##\n",
			  rows);
}

TEST_F(GuiSchemeTest, SchemesAreFoundByTagAndTheFirstIsTheDefault)
{
	EXPECT_EQ(1, gui.Schemes().GetDefaultScheme()) << "an empty scheme answers before any file";
	// Zero is the answer for an unknown tag, so it must never be a valid handle.
	EXPECT_EQ(0, gui.Schemes().GetScheme("Other"));
	panex::HScheme first = gui.Schemes().LoadSchemeFromText("a.res", "S { Colors { C \"1 1 1 1\" } }", "First");
	panex::HScheme second = gui.Schemes().LoadSchemeFromText("b.res", "S { }", "Second");
	EXPECT_EQ(1, first) << "the first file takes over the empty default";
	EXPECT_EQ(2, second);
	EXPECT_EQ(second, gui.Schemes().GetScheme("second"));
	// Tags ignore case, so "FIRST" reloads the first scheme. A new handle would leave panels that
	// hold the old one with stale contents.
	EXPECT_EQ(first, gui.Schemes().LoadSchemeFromText("a.res", "S { }", "FIRST")) << "a reload keeps the handle";
	// Two schemes are loaded, so 1 and 2 are the valid handles, and the numbers on either side
	// answer null.
	EXPECT_EQ(nullptr, gui.Schemes().GetSchemeData(3));
	EXPECT_EQ(nullptr, gui.Schemes().GetSchemeData(0));
	// Scaling multiplies by 768 / 480 = 1.6: -2 becomes -3.2, cut towards zero to -3. The largest
	// int would overflow and is held at its limit instead. Normalizing goes the other way: 160 /
	// 1.6 = 100.
	EXPECT_EQ(-3, gui.Schemes().ScaleProportional(-2));
	EXPECT_EQ(2147483647, gui.Schemes().ScaleProportional(2147483647));
	EXPECT_EQ(100, gui.Schemes().NormalizeProportional(160));
}

// Panels ask for the same colours every frame: a second asking answers as the first did,
// a name that finds nothing answers each caller's own default, and a reload answers anew.
TEST_F(GuiSchemeTest, ColoursAskedAgainAnswerAsTheFirstTimeUntilAReload)
{
	const char* file = "S { Colors { Red \"255 0 0 255\" } BaseSettings { Fg Red Bg \"1 2 3 4\" } }";
	panex::HScheme handle = gui.Schemes().LoadSchemeFromText("a.res", file, "Colours");
	panex::ISchemeData& scheme = *gui.Schemes().GetSchemeData(handle);
	const Color one(7, 7, 7, 7), other(8, 8, 8, 8);
	// The first pass looks the names up, the second asks for them again; the answers must not
	// differ.
	for (int pass = 0; pass < 2; ++pass)
	{
		EXPECT_EQ(Color(255, 0, 0, 255), scheme.GetColor("RED", one)) << pass;
		EXPECT_EQ(Color(255, 0, 0, 255), scheme.GetColor("fg", one)) << pass;
		EXPECT_EQ(Color(1, 2, 3, 4), scheme.GetColor("Bg", one)) << pass;
		EXPECT_EQ(Color(5, 6, 7, 255), scheme.GetColor("5 6 7", one)) << pass;
		// The default changes between the passes. A miss that remembered the first caller's
		// default would answer 7 7 7 7 the second time and fail.
		EXPECT_EQ(pass ? other : one, scheme.GetColor("Missing", pass ? other : one)) << pass;
	}
	EXPECT_EQ(one, scheme.GetColor(nullptr, one));
	// The same tag makes this a reload. It changes Red, adds the name that was missing and drops
	// the settings, so an old answer kept for any of the three would show.
	EXPECT_EQ(handle,
			  gui.Schemes().LoadSchemeFromText("a.res", "S { Colors { Red \"0 255 0 255\" Missing \"9 9 9 9\" } }",
											   "Colours"));
	EXPECT_EQ(Color(0, 255, 0, 255), scheme.GetColor("Red", one));
	EXPECT_EQ(Color(9, 9, 9, 9), scheme.GetColor("Missing", one));
	EXPECT_EQ(one, scheme.GetColor("Fg", one)) << "the setting went with the old file";
	// Names made up on the fly are answered however many there are.
	for (int i = 0; i < 3000; ++i)
	{
		// The number wraps at 256, so these spellings repeat, while the "none" names below are
		// 3000 different misses.
		const std::string spelled = "1 2 " + std::to_string(i % 256);
		ASSERT_EQ(Color(1, 2, i % 256, 255), scheme.GetColor(spelled.c_str(), one)) << i;
		ASSERT_EQ(one, scheme.GetColor(("none" + std::to_string(i)).c_str(), one)) << i;
	}
	// A name from the file must still be answered correctly after that flood.
	EXPECT_EQ(Color(0, 255, 0, 255), scheme.GetColor("red", one));
}

TEST(GuiLocalize, TokensFromFilesAndConversions)
{
	CHostGui gui;
	CGuiLocalize& localize = gui.Localize();
	ASSERT_TRUE(localize.AddText("tokens.txt",
								 "lang { Language English Tokens {\n"
								 " Hello \"Hello\"\n Lines \"one\\ntwo\"\n Snow \"\xE2\x98\x83 \xF0\x9F\x98\x80\"\n"
								 " Nested { x y } } }"));
	// The leading # is optional in a lookup, and case does not matter.
	EXPECT_EQ(std::u16string(u"Hello"), localize.Find("#hello"));
	// The file holds a backslash and an n, which reading turns into one line break.
	EXPECT_EQ(std::u16string(u"one\ntwo"), localize.Find("Lines"));
	EXPECT_EQ(std::u16string(u"\u2603 \U0001F600"), localize.Find("snow"));
	// A block among the tokens is passed over without refusing the file, and its name does not
	// become a token.
	EXPECT_EQ(nullptr, localize.Find("Nested"));
	EXPECT_EQ(nullptr, localize.Find("#Nope"));
	panex::StringIndex_t index = localize.FindIndex("Hello");
	EXPECT_STREQ("Hello", localize.GetNameByIndex(index));
	EXPECT_EQ(panex::kInvalidLocalizeStringIndex, localize.FindIndex(nullptr));

	qv::LogCapture log;
	// The outer brace is missing, so the whole text is refused and Extra must not be added. The
	// second file is well formed but has no tokens to give.
	EXPECT_FALSE(localize.AddText("bad.txt", "lang { Tokens { Extra \"x\" }"));
	EXPECT_FALSE(localize.AddText("flat.txt", "lang { Language English }"));
	EXPECT_EQ(nullptr, localize.Find("Extra"));
	EXPECT_TRUE(log.Contains("bad.txt:1:")) << log.Text();
	EXPECT_TRUE(log.Contains("flat.txt:1: no \"Tokens\" block")) << log.Text();

	char16_t wide[4];
	// Sizes are in bytes: four units hold three characters and the ending zero.
	EXPECT_EQ(3, localize.ConvertNarrowToWide("abcdef", wide, sizeof(wide)));
	EXPECT_EQ(std::u16string(u"abc"), wide);
	// A pair of surrogates is never cut in half.
	EXPECT_EQ(2, localize.ConvertNarrowToWide("ab\xF0\x9F\x98\x80", wide, sizeof(wide)));
	// One byte cannot hold even the ending zero of a wide string.
	EXPECT_EQ(0, localize.ConvertNarrowToWide("x", wide, 1));
	char narrow[4];
	// The second letter takes two bytes in UTF-8: 1 + 2 + 1 for the zero is exactly 4. With 3
	// bytes only the "a" fits.
	EXPECT_EQ(3, localize.ConvertWideToNarrow(u"a\u00e9", narrow, 3 + 1));
	EXPECT_EQ(1, localize.ConvertWideToNarrow(u"a\u00e9", narrow, 3)) << "a character is never cut in two";
	// A lead byte with nothing after it becomes the replacement character instead of being
	// dropped.
	EXPECT_EQ(std::u16string(u"\uFFFD"), GuiUtf8ToUtf16("\xC0"));
}

TEST(GuiLocalize, StringsAreBuiltFromTokensAndVariables)
{
	CHostGui gui;
	CGuiLocalize& localize = gui.Localize();
	// The test keeps ownership: the same variables serve each call and are deleted at the end.
	KeyValues* variables = new KeyValues("DialogVariables");
	variables->SetString("name", "Alice");
	variables->SetWString("place", u"\u00c9cole");
	variables->SetInt("count", 3);
	// A name counts only when it is closed by a second percent sign and has no space in it;
	// otherwise the text stays as it is. An unknown name gives nothing. In "%%name%%" the outer
	// signs stay and the inner pair is replaced.
	struct Case
	{
		const char16_t* token;
		const char16_t* built;
	} cases[] = {
		{u"%name% is here", u"Alice is here"},
		{u"%name%, %count% at %place%", u"Alice, 3 at \u00c9cole"},
		{u"%missing%!", u"!"},
		{u"100% sure", u"100% sure"},
		{u"%%name%%", u"%Alice%"},
		{u"50%", u"50%"},
		{u"%bad name%", u"%bad name%"},
	};
	for (const Case& c : cases)
	{
		// Adding the same name again replaces its text, and the index is looked up anew each time.
		localize.AddString("Token", c.token, "");
		char16_t built[64];
		localize.ConstructString(built, sizeof(built), localize.FindIndex("Token"), variables);
		EXPECT_EQ(std::u16string(c.built), built);
	}
	char16_t small[6];
	localize.AddString("Token", u"%name% is here", "");
	// Six units leave room for five characters, so the text is cut right after the inserted name.
	EXPECT_EQ(5, localize.ConstructString(small, sizeof(small), localize.FindIndex("Token"), variables));
	EXPECT_EQ(std::u16string(u"Alice"), small);
	EXPECT_EQ(0, localize.ConstructString(small, sizeof(small), panex::kInvalidLocalizeStringIndex, variables));
	EXPECT_EQ(0, localize.ConstructString(small, 1, localize.FindIndex("Token"), nullptr));
	variables->deleteThis();
}

TEST(GuiSystem, ClipboardUserConfigAndShellRequests)
{
	CHostGui gui;
	CGuiSystem& system = gui.System();
	// The length is in bytes: the accented letter takes two, so six bytes make five characters.
	system.SetClipboardText("h\xC3\xA9llo", 6);
	EXPECT_EQ(5, system.GetClipboardTextCount());
	char narrow[5];
	// The answer counts characters, not bytes: three characters take four bytes, and the ending
	// zero fills the fifth.
	EXPECT_EQ(3, system.GetClipboardText(0, narrow, sizeof(narrow)));
	EXPECT_STREQ("h\xC3\xA9l", narrow);
	char16_t wide[8];
	// The offset counts characters too, so 2 skips the accented letter whole. An offset past the
	// end gives nothing.
	EXPECT_EQ(3, system.GetClipboardText(2, wide, sizeof(wide)));
	EXPECT_EQ(std::u16string(u"llo"), wide);
	EXPECT_EQ(0, system.GetClipboardText(9, wide, sizeof(wide)));
	// A zero inside the text ends it, even though the length given reaches further.
	system.SetClipboardText(u"ab\0cd", 5);
	EXPECT_EQ(2, system.GetClipboardTextCount());

	KeyValues* config = system.GetUserConfigBlock("Options", 2);
	ASSERT_NE(nullptr, config);
	// A block belongs to its name, in any case, together with its number, and asking again gives
	// the same object. An empty name has none.
	EXPECT_EQ(config, system.GetUserConfigBlock("options", 2));
	EXPECT_NE(config, system.GetUserConfigBlock("Options", 3));
	EXPECT_EQ(nullptr, system.GetUserConfigBlock("", 0));

	system.ShellExecute("open", "https://example.com/");
	// The request is kept in a list, where the test can read it back.
	ASSERT_EQ(1u, system.ShellRequests().size());
	EXPECT_EQ("https://example.com/", system.ShellRequests()[0].second);
	// The clock is set in seconds and read in milliseconds.
	gui.SetTime(1.25);
	EXPECT_EQ(1250, system.GetTimeMillis());
	gui.Surface().PlaySound("Resource\\warning.wav");
	EXPECT_EQ("Resource\\warning.wav", gui.Surface().Sounds().at(0));
}
} // namespace
