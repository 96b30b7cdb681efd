// Image panels, the image list, progress bars and dividers on the host's GUI library.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "client/panex/controls_test_util.h"
#include "client/panex/imagelist.h"
#include "client/panex/imagepanel.h"
#include "client/panex/label.h"
#include "client/panex/progressbar.h"
#include "platform/host/gui/gui_localize.h"
#include "platform/testing/qv_testing.h"

using namespace panex;
using panex_test::ApplySettingsText;
using panex_test::FillsOf;
using panex_test::SettingOf;

namespace
{
// The sizes make the expected numbers easy to derive: "ui/wide" is two to one, "ui/icon" is 24 by
// 12, and the spinner has frames 1 to 3 only, so a request for five leaves two without an image.
const char* const kImagesScheme = R"(Scheme
{
	Images
	{
		"ui/wide"	{ wide 200 tall 100 }
		"ui/icon"	{ wide 24 tall 12 color "0 0 255 255" }
		"spinner1"	{ wide 16 tall 16 }
		"spinner2"	{ wide 16 tall 16 }
		"spinner3"	{ wide 16 tall 16 }
	}
})";

// Shared set-up for the image tests: a scheme loaded from text, and a dialog that parents the
// panels. Panels are created with new, and a test deletes one itself only where it needs it gone
// before the next case.
class ImagePanelTest : public panex_test::ControlsTest
{
protected:
	panex_test::RecordingDialog* dialog = Dialog();

	// The scheme has to be loaded before a test runs its first frame or asks for an image, because
	// the panels look their images up in it by name.
	ImagePanelTest() { env.gui.Schemes().LoadSchemeFromText("images.res", kImagesScheme, "Images"); }
	~ImagePanelTest() override { delete dialog; }

	// The textured rectangles the last frame drew for a panel.
	std::vector<CGuiDrawCommand> TexturesOf(Panel* panel)
	{
		// Filters the surface's draw log by command kind and panel handle, so fills, text and
		// other panels' pictures do not count. It returns copies, which stay usable after a later
		// frame.
		std::vector<CGuiDrawCommand> drawn;
		for (const CGuiDrawCommand& command : env.gui.Surface().DrawLog())
			if (command.kind == CGuiDrawCommand::kTexturedRect && command.panel == panel->GetPanelHandle())
				drawn.push_back(command);
		return drawn;
	}
};

TEST_F(ImagePanelTest, AnImageListStartsWithItsBlankEntryAndIgnoresIndicesOutsideIt)
{
	// False makes the list non-owning. The icon added below belongs to the scheme and must not be
	// deleted with the list.
	ImageList list(false);
	EXPECT_EQ(1, list.GetImageCount());
	ASSERT_NE(nullptr, list.GetImage(0));
	int wide = -1, tall = -1;
	list.GetImage(0)->GetSize(wide, tall);
	EXPECT_EQ(0, wide);
	EXPECT_EQ(0, tall);

	IImage* icon = env.gui.Schemes().GetImage("ui/icon", false);
	// Writing at 5 in a list of one entry grows it to six: the blank at 0, nulls at 1 to 4, the
	// icon at 5. The next AddImage therefore returns 6 and the count becomes 7.
	list.SetImageAtIndex(5, icon);
	EXPECT_EQ(6, list.GetImageCount());
	for (int i = 1; i < 5; ++i)
		EXPECT_EQ(nullptr, list.GetImage(i)) << i;
	EXPECT_EQ(icon, list.GetImage(5));
	EXPECT_EQ(6, list.AddImage(icon));

	list.SetImageAtIndex(-1, icon);
	EXPECT_EQ(7, list.GetImageCount()) << "a negative index writes nothing";
	// With seven entries, 7 is the first index past the end. The two limits check that the range
	// test holds at the extremes of int.
	for (int index : {-1, 7, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
	{
		EXPECT_EQ(nullptr, list.GetImage(index)) << index;
		EXPECT_FALSE(list.IsValidIndex(index)) << index;
	}
}

TEST_F(ImagePanelTest, AnOwningImageListDeletesItsImagesButNotTheBlankOne)
{
	// Reports its destruction through a reference to the test's own counter, because the objects
	// no longer exist when the count is checked.
	struct Counted : BlankImage
	{
		explicit Counted(int& deleted) : m_deleted(deleted) {}
		~Counted() override { ++m_deleted; }
		int& m_deleted;
	};
	int deleted = 0;
	{
		// The inner scope destroys the list before the expectation below is read.
		ImageList list(true);
		list.AddImage(new Counted(deleted));
		// Index 4 leaves nulls at 2 and 3 between the two counted images, so the list's destructor
		// has to pass over empty entries as well as the blank at 0.
		list.SetImageAtIndex(4, new Counted(deleted));
	}
	EXPECT_EQ(2, deleted) << "null entries are skipped";
}

TEST_F(ImagePanelTest, FillColourIsSpelledOutOrNamedAndTheLayoutsSizeComesAfterTheImages)
{
	// Three numbers give an opaque colour, a fourth sets the alpha, a name is looked up in the
	// scheme, and an unknown name ends as fully transparent.
	struct Case
	{
		const char* fill;
		Color expected;
	} cases[] = {
		{"255 0 0", Color(255, 0, 0, 255)},
		{"1 2 3 4", Color(1, 2, 3, 4)},
		{"Label.TextColor", Color(10, 10, 10, 255)},
		{"NoSuchColour", Color(0, 0, 0, 0)},
	};
	for (const Case& c : cases)
	{
		ImagePanel* panel = new ImagePanel(dialog, "Picture");
		ApplySettingsText(panel, (std::string("\"xpos\" \"5\" \"wide\" \"40\" \"tall\" \"40\" \"image\" \"ui/icon\" "
											  "\"fillcolor\" \"") +
								  c.fill + "\"")
									 .c_str());
		// The frame applies the scheme, and a colour name can only be resolved there. The fill
		// colour and the draw log are read after it for that reason.
		env.Frame();
		EXPECT_EQ(c.expected, panel->GetFillColor()) << c.fill;
		std::vector<CGuiDrawCommand> fills = FillsOf(env.gui.Surface(), panel);
		if (c.expected.a() != 0)
		{
			ASSERT_EQ(1u, fills.size()) << c.fill;
			EXPECT_EQ(c.expected, fills[0].color);
		}
		else
			EXPECT_TRUE(fills.empty()) << "a transparent fill is not drawn";
		// "image" sizes the panel to its 24 x 12 picture at once; the Panel keys come after it.
		EXPECT_EQ(40, panel->GetWide()) << "the layout's wide, read after the image";
		EXPECT_EQ(40, panel->GetTall());
		// The setting is saved as the text that was given, not as the resolved colour, so even an
		// unknown name survives a save.
		EXPECT_EQ(c.fill, SettingOf(panel, "fillcolor"));
		EXPECT_EQ("ui/icon", SettingOf(panel, "image"));
		ASSERT_EQ(1u, TexturesOf(panel).size());
		delete panel;
	}
}

TEST_F(ImagePanelTest, AScaledImageFollowsThePanelSize)
{
	ImagePanel* panel = new ImagePanel(dialog, "Picture");
	ApplySettingsText(panel, "\"wide\" \"60\" \"tall\" \"30\" \"image\" \"ui/icon\" \"scaleImage\" \"1\"");
	env.Frame();
	EXPECT_EQ(60, panel->GetWide());
	int wide, tall;
	panel->GetImage()->GetSize(wide, tall);
	EXPECT_EQ(60, wide);
	EXPECT_EQ(30, tall);
	// No frame runs between the resize and the next size query: the image has to follow the panel
	// from within the resize itself.
	panel->SetSize(80, 50);
	panel->GetImage()->GetSize(wide, tall);
	EXPECT_EQ(80, wide);
	EXPECT_EQ(50, tall);
	EXPECT_EQ("1", SettingOf(panel, "scaleImage"));
}

// The scheme hands one image of a name to every panel: one panel's scaling sizes
// neither the other panel nor the picture it draws.
TEST_F(ImagePanelTest, PanelsSharingAnImageEachDrawItAtTheirOwnSize)
{
	ImagePanel* scaled = new ImagePanel(dialog, "Scaled");
	ApplySettingsText(scaled, "\"wide\" \"64\" \"tall\" \"4\" \"image\" \"ui/icon\" \"scaleImage\" \"1\"");
	ImagePanel* plain = new ImagePanel(dialog, "Plain");
	ApplySettingsText(plain, "\"ypos\" \"50\" \"image\" \"ui/icon\"");
	env.Frame();
	// Establishes that both panels hold the same image object. Without this, the different sizes
	// below would prove nothing about sharing.
	ASSERT_EQ(scaled->GetImage(), plain->GetImage());
	EXPECT_EQ(24, plain->GetWide()) << "the picture's own size, not the other panel's";
	EXPECT_EQ(12, plain->GetTall());
	const std::vector<CGuiDrawCommand> scaledDrawn = TexturesOf(scaled), plainDrawn = TexturesOf(plain);
	ASSERT_EQ(1u, scaledDrawn.size());
	ASSERT_EQ(1u, plainDrawn.size());
	// The drawn rectangles are compared as well as the panel sizes, since a shared image could be
	// left at the other panel's size when it is painted.
	EXPECT_EQ(64, scaledDrawn[0].x1 - scaledDrawn[0].x0);
	EXPECT_EQ(4, scaledDrawn[0].y1 - scaledDrawn[0].y0);
	EXPECT_EQ(24, plainDrawn[0].x1 - plainDrawn[0].x0);
	EXPECT_EQ(12, plainDrawn[0].y1 - plainDrawn[0].y0);
}

TEST_F(ImagePanelTest, AFittedBitmapKeepsItsAspectAndFollowsItsAlignment)
{
	// "ui/wide" is 200 by 100 and the panel 100 by 100, so the fitted image is 100 by 50. That
	// leaves no room across, so x is 0 in each case, and 50 down: centre puts y at 25, south at
	// 50. Names match in either case, and an unknown one leaves the image centred.
	struct Case
	{
		const char* alignment;
		int x, y;
	} cases[] = {
		{"center", 0, 25}, {"south", 0, 50}, {"north-west", 0, 0}, {"SOUTH-EAST", 0, 50}, {"bogus", 0, 25},
	};
	for (const Case& c : cases)
	{
		CBitmapImagePanel* panel = new CBitmapImagePanel(dialog, "Bitmap");
		ApplySettingsText(panel,
						  (std::string("\"image\" \"ui/wide\" \"preserveAspectRatio\" \"1\" \"imageAlignment\" \"") +
						   c.alignment + "\"")
							  .c_str());
		int x, y, wide, tall;
		// Asked for straight after the settings, with no frame in between, so the image must
		// already be known by then.
		panel->ComputeImagePosition(x, y, wide, tall);
		EXPECT_EQ(100, wide) << c.alignment;
		EXPECT_EQ(50, tall) << c.alignment;
		EXPECT_EQ(c.x, x) << c.alignment;
		EXPECT_EQ(c.y, y) << c.alignment;
		delete panel;
	}

	// A tall panel centres the image across.
	CBitmapImagePanel* panel = new CBitmapImagePanel(dialog, "Bitmap", "ui/icon");
	panel->SetPreserveAspectRatio(true);
	// The 24 by 12 icon doubles to 48 by 24 to fill the width. The remaining 76 rows are halved,
	// which gives y = 38; east has no spare width to move into.
	panel->SetSize(48, 100);
	panel->SetImageAlignment(Label::a_east);
	int x, y, wide, tall;
	panel->ComputeImagePosition(x, y, wide, tall);
	EXPECT_EQ(48, wide);
	EXPECT_EQ(24, tall);
	EXPECT_EQ(0, x);
	EXPECT_EQ(38, y);
	panel->SetPreserveAspectRatio(false);
	panel->ComputeImagePosition(x, y, wide, tall);
	EXPECT_EQ(48, wide) << "stretched over the panel";
	EXPECT_EQ(100, tall);
}

TEST_F(ImagePanelTest, ABitmapAlignmentSavesByNameAndReloads)
{
	CBitmapImagePanel* first = new CBitmapImagePanel(dialog, "Bitmap");
	ApplySettingsText(first, "\"image\" \"ui/wide\" \"imageAlignment\" \"west\" \"imagecolor\" \"Label.TextColor\"");
	// KeyValues are released with deleteThis, not delete. The tree is kept until the second panel
	// has read its settings from it.
	KeyValues* saved = new KeyValues("saved");
	first->GetSettings(saved);
	EXPECT_STREQ("west", saved->GetString("imageAlignment"));
	// Saved under the factory's name, so a saved layout makes the control again.
	EXPECT_STREQ("BitmapImagePanel", saved->GetString("ControlName"));
	Panel* made = dialog->CreateControlByName(saved->GetString("ControlName"));
	ASSERT_NE(nullptr, made);
	delete made;
	CBitmapImagePanel* second = new CBitmapImagePanel(dialog, "Again");
	second->ApplySettings(saved);
	saved->deleteThis();
	// The alignment is known as soon as the settings are read, while the named colour needs the
	// frame below to reach the scheme.
	EXPECT_EQ(Label::a_west, second->GetImageAlignment());
	env.Frame();
	EXPECT_EQ(Color(10, 10, 10, 255), second->GetImageColor()) << "the colour name resolves at the scheme";

	// 42 is outside the nine alignments, and what gets saved must still be a name that can be read
	// back.
	second->SetImageAlignment(42);
	EXPECT_EQ("center", SettingOf(second, "imageAlignment"));
	// An empty name and a name the scheme does not have both leave the panel without an image,
	// replacing the one it had.
	second->SetImage("", false);
	EXPECT_EQ(nullptr, second->GetImage());
	second->SetImage("ui/not-in-the-scheme", false);
	EXPECT_EQ(nullptr, second->GetImage());
}

TEST_F(ImagePanelTest, ASpinnerCyclesItsFramesOnTheGuiClock)
{
	AnimatingImagePanel* spinner = new AnimatingImagePanel(dialog, "Spinner");
	ApplySettingsText(spinner, "\"image\" \"spinner\" \"frames\" \"3\"");
	ASSERT_EQ(3, spinner->GetFrameCount());
	// The panel's width comes from the 16 by 16 frames, as the settings give no size.
	EXPECT_EQ(16, spinner->GetWide());
	env.Frame();
	EXPECT_EQ(0, spinner->GetCurrentFrame()) << "still until started";
	spinner->StartAnimation();
	// Frames are shown 1, 2, 3, 1, ... (indices 0, 1, 2, 0) every 100 ms.
	std::vector<int> seen;
	// Each step is 50 ms, half a frame's time. The first step after the start already moves on to
	// index 1; from there each index is seen twice, and 2 wraps to 0.
	for (int i = 0; i < 8; ++i)
	{
		env.Frame(0.05);
		seen.push_back(spinner->GetCurrentFrame());
	}
	EXPECT_EQ((std::vector<int>{1, 1, 2, 2, 0, 0, 1, 1}), seen);
	spinner->StopAnimation();
	// Half a second would be enough for several frames if the spinner were still running; stopped,
	// it keeps index 1.
	env.Frame(0.5);
	EXPECT_EQ(1, spinner->GetCurrentFrame());

	// Valid indices are 0 to 2. Both 3 and -1 fall back to frame 0 instead of keeping the current
	// one.
	spinner->SetFrame(3);
	EXPECT_EQ(0, spinner->GetCurrentFrame()) << "the frame count names no frame";
	spinner->SetFrame(-1);
	EXPECT_EQ(0, spinner->GetCurrentFrame());
	spinner->SetFrame(2);
	EXPECT_EQ(2, spinner->GetCurrentFrame());
	EXPECT_EQ("spinner", SettingOf(spinner, "image"));
	EXPECT_EQ("(none)", SettingOf(spinner, "frames"));
}

// Frames the scheme lacks take their turn showing nothing; a huge count from a
// layout is cut to a thousand frames with a warning.
TEST_F(ImagePanelTest, MissingFramesShowNothingAndAHugeCountIsCutToAThousand)
{
	AnimatingImagePanel* spinner = new AnimatingImagePanel(dialog, "Spinner");
	ApplySettingsText(spinner, "\"image\" \"spinner\" \"frames\" \"5\"");
	EXPECT_EQ(5, spinner->GetFrameCount()) << "three images and two gaps";
	// Index 4 is one of the gaps. It counts as a valid frame, so it is kept and not reset to 0.
	spinner->SetFrame(4);
	EXPECT_EQ(4, spinner->GetCurrentFrame());

	// The capture has to exist before the settings are applied, because the warning is logged
	// while they are read.
	qv::LogCapture log;
	ApplySettingsText(spinner, "\"image\" \"spinner\" \"frames\" \"2000000000\"");
	EXPECT_EQ(1000, spinner->GetFrameCount());
	EXPECT_TRUE(log.Contains("AnimatingImagePanel: 'spinner' asks for 2000000000 frames; the first 1000 are loaded"))
		<< log.Text();
	// Nothing is expected afterwards: the frames only have to tick and paint with most of the
	// thousand entries lacking an image.
	spinner->StartAnimation();
	env.Frame(0.2);
	env.Frame();
}

// Counts its repaints.
class CountingBar : public ProgressBar
{
public:
	explicit CountingBar(Panel* parent) : ProgressBar(parent, "Bar") {}
	void Repaint() override
	{
		// Counts each request before passing it on, so a test can tell whether a setter asked for
		// a repaint without running a frame.
		++repaints;
		ProgressBar::Repaint();
	}
	int repaints = 0;
};

class ProgressBarTest : public panex_test::ControlsTest
{
protected:
	panex_test::RecordingDialog* dialog = Dialog();
	// Declared after the dialog because it is built with it as parent, and members are initialised
	// in the order of declaration.
	CountingBar* bar = new CountingBar(dialog);
	~ProgressBarTest() override { delete dialog; }
};

TEST_F(ProgressBarTest, ProgressIsClampedAndAnEqualValueDoesNotRepaint)
{
	// Values outside 0 to 1 go to the nearer end, infinity included. NaN, which compares false
	// with everything, must end as 0.
	struct Case
	{
		float set;
		float stored;
	} cases[] = {
		{1.5f, 1.0f},
		{-0.2f, 0.0f},
		{0.25f, 0.25f},
		{std::numeric_limits<float>::quiet_NaN(), 0.0f},
		{std::numeric_limits<float>::infinity(), 1.0f},
	};
	for (const Case& c : cases)
	{
		// Starting each case from 0.5 means that a value ignored instead of clamped would show up
		// as 0.5.
		bar->SetProgress(0.5f);
		bar->SetProgress(c.set);
		EXPECT_EQ(c.stored, bar->GetProgress()) << c.set;
	}
	bar->SetProgress(0.5f);
	const int repaints = bar->repaints;
	bar->SetProgress(0.5f);
	EXPECT_EQ(repaints, bar->repaints) << "an equal value does not repaint";
	bar->SetProgress(0.6f);
	EXPECT_EQ(repaints + 1, bar->repaints);
}

TEST_F(ProgressBarTest, SegmentsFillFromTheLeftEachAfterItsGap)
{
	// A width of 120 holds ten places of gap 4 plus width 8. Progress 0.55 covers five and a half
	// of them and fills five; 0.09 covers less than one and fills none. Gap plus width of zero, as
	// in 0 and 0 or -4 and 4, would divide by zero and has to give no segments.
	bar->SetBounds(0, 0, 120, 20);
	struct Case
	{
		float progress;
		int gap, width;
		int filled;
	} cases[] = {
		{0.55f, 4, 8, 5}, {1.0f, 4, 8, 10}, {0.09f, 4, 8, 0}, {1.0f, 0, 0, 0}, {1.0f, -4, 4, 0}, {1.0f, 0, 1, 120},
	};
	for (const Case& c : cases)
	{
		bar->SetSegmentSize(c.gap, c.width);
		bar->SetProgress(c.progress);
		EXPECT_EQ(c.filled, bar->CountFilledSegments()) << c.progress << " gap " << c.gap << " width " << c.width;
	}
	bar->SetSegmentSize(4, 8);
	bar->SetProgress(0.55f);
	env.Frame();
	std::vector<CGuiDrawCommand> fills = FillsOf(env.gui.Surface(), bar);
	ASSERT_EQ(7u, fills.size()) << "the background, five segments, the border's one line";
	EXPECT_EQ(120, fills[0].x1 - fills[0].x0);
	// The gap comes first in each place, so segment one spans 4 to 12. The fifth starts at 4 * 12
	// + 4 = 52.
	EXPECT_EQ(4, fills[1].x0);
	EXPECT_EQ(12, fills[1].x1);
	EXPECT_EQ(4, fills[1].y0) << "the bar inset";
	EXPECT_EQ(16, fills[1].y1);
	EXPECT_EQ(52, fills[5].x0) << "the fifth segment after four places of 12";
}

TEST_F(ProgressBarTest, LayoutValuesAreClampedWhenReadAndTheVariableDrivesTheBar)
{
	bar->SetBounds(0, 0, 120, 20);
	// The values come from text, so they may be huge, not a number or negative. The count must
	// stay within the ten places, and painting may add at most the background and border to it.
	for (const char* progress : {"1e9", "nan", "-5"})
	{
		ApplySettingsText(bar, (std::string("\"progress\" \"") + progress + "\"").c_str());
		EXPECT_LE(bar->CountFilledSegments(), 10) << progress;
		EXPECT_GE(bar->CountFilledSegments(), 0) << progress;
		env.Frame();
		EXPECT_LE(FillsOf(env.gui.Surface(), bar).size(), 12u) << "background, 10 segments, border: " << progress;
	}
	ApplySettingsText(bar, "\"progress\" \"0.5\" \"variable\" \"done\"");
	EXPECT_EQ("done", SettingOf(bar, "variable"));
	// The variable is a percentage: 37 becomes 0.37. Negative values and variables of another name
	// leave the last progress in place.
	dialog->SetDialogVariable("done", 37);
	EXPECT_FLOAT_EQ(0.37f, bar->GetProgress());
	dialog->SetDialogVariable("done", -1);
	EXPECT_FLOAT_EQ(0.37f, bar->GetProgress()) << "a negative value changes nothing";
	dialog->SetDialogVariable("other", 90);
	EXPECT_FLOAT_EQ(0.37f, bar->GetProgress());

	KeyValues* message = new KeyValues("SetProgress");
	message->SetFloat("progress", 0.75f);
	// The message is posted, not handled at once; the frame below delivers it.
	bar->PostMessage(bar, message);
	env.Frame();
	EXPECT_FLOAT_EQ(0.75f, bar->GetProgress());
}

TEST_F(ProgressBarTest, TimeRemainingPicksItsTokenByMinutesAndSeconds)
{
	CGuiLocalize& localize = env.gui.Localize();
	// Each token gets a text of its own, so the result shows which one was picked as well as the
	// numbers put in.
	localize.AddString("panex_TimeLeftMinuteSecond", u"1m1s", "");
	localize.AddString("panex_TimeLeftMinuteSeconds", u"M %s1% S %s2%", "");
	localize.AddString("panex_TimeLeftMinutesSecond", u"Ms %s1% S %s2%", "");
	localize.AddString("panex_TimeLeftMinutesSeconds", u"Ms %s1% Ss %s2%", "");
	localize.AddString("panex_TimeLeftSecond", u"S %s1%", "");
	localize.AddString("panex_TimeLeftSeconds", u"Ss %s1%", "");
	localize.AddString("panex_TimeLeftSecondsRemaining", u"Ss %s1% left", "");
	const float nan = std::numeric_limits<float>::quiet_NaN();
	const float inf = std::numeric_limits<float>::infinity();
	// The time left is elapsed * (1 - progress) / progress, with elapsed = last - start. For 30 s
	// at 0.25 that is 30 * 0.75 / 0.25 = 90 s, or 1 minute 30. The capped case is 2147483647 s =
	// 35791394 * 60 + 7.
	struct Case
	{
		float start, progress, last;
		bool suffix;
		bool built;
		const char* text;
	} cases[] = {
		{0, 0.25f, 30, false, true, "M 1 S 30"},             // 90 s
		{0, 0.5f, 30, false, true, "Ss 30"},                 // 30 s
		{0, 1.0f / 3, 30, false, true, "M 1 S 0"},           // 60 s
		{0, 0.5f, 30, true, true, "Ss 30 left"},             // the suffix joins the token's name
		{0, 0.2f, 30, false, true, "Ms 2 Ss 0"},             // 120 s
		{0, 0.99999f, 30, false, true, "S 1"},               // under a second counts as one
		{0, 1.0f, 30, false, false, ""},                     // done
		{0, 0.0f, 30, false, false, ""},                     // no progress yet
		{0, -0.5f, 30, false, false, ""},                    //
		{30, 0.5f, 30, false, false, ""},                    // no time elapsed
		{40, 0.5f, 30, false, false, ""},                    //
		{0, nan, 30, false, false, ""},                      //
		{0, 0.5f, inf, false, false, ""},                    //
		{0, 1e-30f, 3e38f, false, true, "Ms 35791394 Ss 7"}, // capped at the int range
	};
	for (const Case& c : cases)
	{
		// Starts with old content, so the cases that build nothing also prove that the buffer is
		// emptied.
		char16_t text[64] = u"stale";
		EXPECT_EQ(c.built, BuildTimeRemainingText(text, sizeof(text), c.start, 1000.0f, c.progress, c.last, c.suffix))
			<< c.progress << " " << c.last;
		EXPECT_EQ(c.text, GuiUtf16ToUtf8(text)) << c.progress << " " << c.last;
	}
}

TEST_F(ProgressBarTest, ADividerIs128By2AndTheFactoryMakesTheNewControls)
{
	Divider divider(nullptr, "Divider");
	EXPECT_EQ(128, divider.GetWide());
	EXPECT_EQ(2, divider.GetTall());
	struct Case
	{
		const char* className;
		const char* panelName;
	} cases[] = {
		{"ProgressBar", ""},    {"ImagePanel", "ResourceImagePanel"},     {"AnimatingImagePanel", ""},
		{"Divider", "Divider"}, {"BitmapImagePanel", "BitmapImagePanel"},
	};
	for (const Case& c : cases)
	{
		Panel* made = dialog->CreateControlByName(c.className);
		ASSERT_NE(nullptr, made) << c.className;
		// The class behind "BitmapImagePanel" is CBitmapImagePanel; the offset of one skips its
		// leading C so that the names compare equal.
		EXPECT_STREQ(c.className, made->GetClassName() + (strcmp(c.className, "BitmapImagePanel") == 0 ? 1 : 0))
			<< "the class by its message map";
		EXPECT_STREQ(c.panelName, made->GetName()) << c.className;
		delete made;
	}
	// Checked apart from the table, as only its class name is compared and not its panel name.
	Panel* box = dialog->CreateControlByName("MessageBox");
	ASSERT_NE(nullptr, box);
	EXPECT_STREQ("MessageBox", box->GetClassName());
	delete box;
}
} // namespace
