// Frames and message boxes on the host's GUI library: title-bar buttons,
// grips and snapping, fades on the host clock, keys, layouts and user
// configuration, focus colours, and the message box's size and closing.
#include <array>
#include <string>
#include <vector>

#include "client/panex/animationcontroller.h"
#include "client/panex/buildgroup.h"
#include "client/panex/controls_test_util.h"
#include "client/panex/frame.h"
#include "client/panex/image.h"
#include "client/panex/label.h"
#include "client/panex/menu.h"
#include "client/panex/messagebox.h"
#include "platform/engine/panex/iinput.h"
#include "platform/engine/panex/isurface.h"

using namespace panex;

namespace
{
// The two background colours differ so that a test can tell which one is in use. The 16 tall font
// enters the client area numbers, and the quoted "Frame.BgColor" key marks the place where the
// fade test inserts its extra setting.
const char* const kFrameScheme = R"(Scheme
{
	BaseSettings
	{
		"Frame.BgColor"			"10 20 30 255"
		"Frame.OutOfFocusBgColor"	"40 50 60 255"
		"FrameTitleBar.BgColor"		"1 2 3 255"
	}
	Fonts { "Default" { tall 16 } "Marlett" { tall 13 symbol 1 } }
})";

// Writes down the commands it is given.
class CommandFrame : public Frame
{
public:
	// The name matters: the layouts in these tests address the frame through a block called
	// "Window".
	explicit CommandFrame(Panel* parent = nullptr) : Frame(parent, "Window") {}
	void OnCommand(const char* command) override
	{
		// Recorded before the base class acts, so a command that closes the frame is in the list
		// as well.
		commands.push_back(command);
		Frame::OnCommand(command);
	}
	// Returning false leaves the four outputs untouched and means that there is no default
	// position. A test opts in through hasDefaultPosition.
	bool GetDefaultScreenPosition(int& x, int& y, int& wide, int& tall) override
	{
		if (!hasDefaultPosition)
			return false;
		x = 11, y = 22, wide = 333, tall = 222;
		return true;
	}
	std::vector<std::string> commands;
	bool hasDefaultPosition = false;
};

// Holds one frame for the test to fill in with Make and deletes it at the end. A test that deletes
// the frame itself has to assign a new one, as the user configuration test does in its loop.
class FrameTest : public panex_test::ControlsTest
{
protected:
	CommandFrame* frame = nullptr;

	FrameTest()
	{
		// Registered under the name that Make passes to SetScheme. The token beside it supplies
		// the "Untitled" that a frame without a title shows on the surface.
		env.gui.Schemes().LoadSchemeFromText("frame.res", kFrameScheme, "Frame");
		env.gui.Localize().AddString("Frame_Untitled", u"Untitled", "");
	}
	~FrameTest() override
	{
		// Deleting null does nothing, so a test that makes no frame needs no special case. The
		// global controller goes after the frame it may have been fading.
		delete frame;
		delete GetGlobalAnimationController();
	}

	// The parent is seen by the constructor alone, since the frame is moved under the root right
	// after it. The caller owns the result.
	CommandFrame* Make(Panel* parent = nullptr)
	{
		CommandFrame* made = new CommandFrame(parent);
		made->SetParent(env.Root());
		made->SetScheme("Frame");
		// The numbers in the tests start from here: the right edge is at 400 and the bottom at
		// 300.
		made->SetBounds(100, 100, 300, 200);
		return made;
	}
	// Steps the host clock and the global animations with it.
	void Step(double seconds)
	{
		// The controller is given the absolute time, so the clock moves first. The frame comes
		// last and sees the values that the animations have just set.
		env.gui.AdvanceTime(seconds);
		GetGlobalAnimationController()->Advance(static_cast<float>(env.gui.Time()));
		env.Frame();
	}
	// Presses at (x, y), drags to (x + dx, y + dy) and releases.
	void Drag(int x, int y, int dx, int dy)
	{
		// Positions are on the screen, not relative to the frame. A frame runs after each input,
		// so the cursor is already over the grip when the button goes down and the move arrives as
		// a drag of its own.
		Input().InjectCursorPos(x, y);
		env.Frame();
		Input().InjectMousePressed(MOUSE_LEFT);
		env.Frame();
		Input().InjectCursorPos(x + dx, y + dy);
		env.Frame();
		Input().InjectMouseReleased(MOUSE_LEFT);
		env.Frame();
	}
	// Gives x, y, wide and tall in that order, as an array that can be compared in one
	// expectation.
	static std::array<int, 4> Bounds(Panel* panel)
	{
		std::array<int, 4> b;
		panel->GetBounds(b[0], b[1], b[2], b[3]);
		return b;
	}
};

TEST_F(FrameTest, AFrameWithAParentHasNoMinimizeButtonNorSurfaceTitle)
{
	// The surface feature is switched before the frames are constructed, here and again for the
	// last frame below.
	env.gui.Surface().SetFeature(SURFACE_FEATURE_FRAME_MINIMIZE_MAXIMIZE, true);
	Frame* top = new Frame(nullptr, "Top");
	EXPECT_TRUE(top->GetMinimizeButton()->IsVisible());
	EXPECT_FALSE(top->GetMaximizeButton()->IsVisible());
	EXPECT_EQ(env.gui.Surface().WindowOf(top->GetPanelHandle()).title, u"Untitled");
	delete top;

	Panel* owner = new Panel(nullptr, "Owner");
	Frame* child = new Frame(owner, "Child");
	EXPECT_FALSE(child->GetMinimizeButton()->IsVisible());
	EXPECT_FALSE(child->GetMaximizeButton()->IsVisible());
	EXPECT_EQ(env.gui.Surface().WindowOf(child->GetPanelHandle()).title, u"");
	delete owner;

	env.gui.Surface().SetFeature(SURFACE_FEATURE_FRAME_MINIMIZE_MAXIMIZE, false);
	Frame* plain = new Frame(nullptr, "Plain");
	EXPECT_FALSE(plain->GetMinimizeButton()->IsVisible());
	delete plain;
}

TEST_F(FrameTest, TitleBarButtonsAreLaidOutFromTheRight)
{
	frame = Make();
	frame->Activate();
	env.Frame();
	// The button ends at 275 + 18 = 293, which leaves 7 pixels to the frame's right edge at 300.
	EXPECT_EQ(Bounds(frame->GetCloseButton()), (std::array<int, 4>{275, 8, 18, 18}));
	frame->SetMinimizeToSysTrayButtonVisible(true);
	// Lays out at once, so the new positions can be read without running a frame.
	frame->InvalidateLayout(true);
	// One place further left is 20 pixels: the 18 of the button and a gap of 2.
	EXPECT_EQ(Bounds(frame->GetMinimizeToSysTrayButton())[0], 255);
	// Without the close button the tray button takes its place.
	frame->SetCloseButtonVisible(false);
	frame->InvalidateLayout(true);
	EXPECT_EQ(Bounds(frame->GetMinimizeToSysTrayButton())[0], 275);
	// This grip fills the bottom right corner: 282 + 18 = 300 and 182 + 18 = 200.
	EXPECT_EQ(Bounds(frame->GetGrip(7)), (std::array<int, 4>{282, 182, 18, 18}));
}

TEST_F(FrameTest, TheLeftGripStopsAtTheMinimumWidthAndTheRightEdgeStays)
{
	frame = Make();
	frame->Activate();
	env.Frame();
	// The left grip runs down the left edge, 5 wide from y 8.
	Drag(102, 200, 250, 0);
	// The drag asks for a width of 300 - 250 = 50, but the minimum is 128. The right edge stays at
	// 400, so the left edge stops at 400 - 128 = 272 and not under the cursor at 352.
	EXPECT_EQ(Bounds(frame), (std::array<int, 4>{272, 100, 128, 200}));
	// Pressed at 274, 2 pixels inside the moved left edge. Going 50 to the left gives x 222 and a
	// width of 178, with the right edge still at 400.
	Drag(274, 200, -50, 0);
	EXPECT_EQ(Bounds(frame), (std::array<int, 4>{222, 100, 178, 200}));
	// A frame that is not sizeable keeps its size.
	frame->SetSizeable(false);
	Drag(224, 200, -50, 0);
	EXPECT_EQ(Bounds(frame), (std::array<int, 4>{222, 100, 178, 200}));
}

TEST_F(FrameTest, TheCaptionSnapsToTheWorkspaceAndToOtherWindows)
{
	frame = Make();
	frame->Activate();
	Frame* other = new Frame(nullptr, "Other");
	other->SetParent(env.Root());
	// Stands exactly at the frame's right edge of 400 and at the same height, so the two windows
	// share their rows and can attract each other.
	other->SetBounds(400, 100, 200, 200);
	other->SetVisible(true);
	env.Frame();
	struct Case
	{
		// toX is where the frame would land without snapping, and expectedX is where it has to
		// end. For 90 the right edge would be at 390, 10 short of the other window, so the frame
		// is pulled back to 100.
		int toX;
		int expectedX;
	} cases[] = {
		{9, 0},    // within 9 of the workspace edge
		{10, 10},  // 10 away: not snapped
		{90, 100}, // right edge 10 from the other window's left: inclusive
		{89, 89},  // 11 away
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.toX);
		// The case before has moved the frame, so it is put back before the next drag.
		frame->SetPos(100, 100);
		env.Frame();
		Drag(150, 110, c.toX - 100, 0);
		EXPECT_EQ(Bounds(frame)[0], c.expectedX);
	}
	// A window that overlaps in neither direction draws nothing to it.
	other->SetPos(500, 500);
	frame->SetPos(100, 100);
	env.Frame();
	// The right edge comes to 390 as before, but the other window now covers 500 to 700 in both
	// directions while the frame lies between 100 and 300 down. No snap takes place and x stays at
	// 90.
	Drag(150, 110, -10, 0);
	EXPECT_EQ(Bounds(frame)[0], 90);
	delete other;
}

TEST_F(FrameTest, ClosingHidesAtOnceOrFadesOut)
{
	frame = Make();
	frame->Activate();
	env.Frame();
	// The first scheme sets no transition time, so closing takes effect without running a frame.
	frame->Close();
	EXPECT_FALSE(frame->IsVisible());

	// Builds a second scheme from the same text by inserting a fade of half a second in front of
	// the first background colour. The position is found in a separate copy of equal text, so it
	// is valid for the copy being changed.
	env.gui.Schemes().LoadSchemeFromText(
		"fade.res",
		std::string(kFrameScheme)
			.insert(std::string(kFrameScheme).find("\"Frame.BgColor\""), "\"Frame.TransitionEffectTime\" \"0.5\"\n"),
		"Fade");
	frame->SetScheme("Fade");
	// Applies the new scheme now, so that the fade time is in place before Activate uses it.
	frame->InvalidateLayout(true, true);
	frame->Activate();
	Step(0);
	EXPECT_EQ(frame->GetAlpha(), 0); // the fade-in starts from transparent
	Step(0.25);
	// Half of the 0.5 seconds has passed: 255 x 0.5 is 127.5, which is cut to 127.
	EXPECT_EQ(frame->GetAlpha(), 127);
	Step(0.25);
	EXPECT_EQ(frame->GetAlpha(), 255);
	frame->Close();
	EXPECT_TRUE(frame->IsFadingOut());
	Step(0.25);
	EXPECT_TRUE(frame->IsVisible());
	Step(0.25); // alpha reaches 0 after this frame's think
	Step(0);
	EXPECT_FALSE(frame->IsVisible());
	EXPECT_FALSE(frame->IsFadingOut());
}

TEST_F(FrameTest, EscapeCancelsOnlyWithTheSurfaceFeatureAndAltF4Closes)
{
	frame = Make();
	frame->Activate();
	env.Frame();
	// The handler is called directly, and a frame is run before the list is read so that a command
	// sent as a message would have arrived. Without that frame the empty list would prove little.
	frame->OnKeyCodePressed(KEY_ESCAPE);
	env.Frame();
	EXPECT_TRUE(frame->commands.empty());
	env.gui.Surface().SetFeature(SURFACE_FEATURE_ESCAPE_CANCELS, true);
	frame->OnKeyCodePressed(KEY_ESCAPE);
	env.Frame();
	EXPECT_EQ(frame->commands, (std::vector<std::string>{"Cancel"}));

	// Alt goes in through the input system, because the frame has to find it held down when F4 is
	// handed to it directly.
	Input().InjectKeyPressed(KEY_LALT);
	frame->OnKeyCodeTyped(KEY_F4);
	Input().InjectKeyReleased(KEY_LALT);
	env.Frame();
	EXPECT_EQ(frame->commands, (std::vector<std::string>{"Cancel", "Close"}));
	EXPECT_FALSE(frame->IsVisible());
}

TEST_F(FrameTest, ALayoutNeverShowsOrHidesAFrame)
{
	frame = Make();
	// The layout asks for a visible frame and the test expects it to stay hidden, while the title
	// and the title bar setting from the same block do take effect.
	LoadLayout(frame, "resource/ui/Window.res",
			   R"("resource/ui/Window.res" { "Window" { "visible" "1" "title" "Hello" "settitlebarvisible" "0" } })");
	EXPECT_FALSE(frame->IsVisible());
	EXPECT_FALSE(frame->IsTitleBarVisible());
	EXPECT_FALSE(frame->GetCloseButton()->IsVisible());
	EXPECT_EQ(env.gui.Surface().WindowOf(frame->GetPanelHandle()).title, u"Hello");
	frame->Activate();
	// The opposite case: a layout that says hidden must not close a frame that is already open.
	LoadLayout(frame, "resource/ui/Window2.res", R"("resource/ui/Window2.res" { "Window" { "visible" "0" } })");
	EXPECT_TRUE(frame->IsVisible());

	// The plain title replaced the token: dialog variables do not bring the token back.
	KeyValues* variables = new KeyValues("DialogVariables");
	// The set of variables is empty: the call alone would be enough to rebuild a title that still
	// came from a token. The test keeps ownership of the KeyValues and frees it afterwards.
	frame->OnDialogVariablesChanged(variables);
	variables->deleteThis();
	char16_t title[32];
	frame->GetTitleImage()->GetText(title, sizeof(title));
	EXPECT_EQ(std::u16string(title), u"Hello");
	KeyValues* saved = new KeyValues("Window");
	frame->GetSettings(saved);
	EXPECT_STREQ(saved->GetString("title"), "Hello");
	// The default is 1, so reading 0 shows that the setting was really written and not just
	// missing.
	EXPECT_EQ(saved->GetInt("settitlebarvisible", 1), 0);
	saved->deleteThis();

	// The title-bar buttons have no names: a saved layout holds no block for them.
	KeyValues* layout = new KeyValues("resource/ui/Window.res");
	frame->GetBuildGroup()->GetSettings(layout);
	EXPECT_STREQ(frame->GetCloseButton()->GetName(), "");
	// Looks through the blocks of the whole saved group, since a title-bar button would show up as
	// one with the class FrameButton.
	for (KeyValues* block = layout->FirstBlockChild(); block; block = block->NextBlockSibling())
		EXPECT_STRNE(block->GetString("ControlName"), "FrameButton") << block->GetNameString();
	layout->deleteThis();
}

// A title from a token is rebuilt on every change of the dialog variables;
// a plain narrow title afterwards ends that.
TEST_F(FrameTest, ATokenTitleFollowsEachChangeOfTheDialogVariables)
{
	// The token is added before the title is set, and its %name% is filled from the dialog
	// variable called "name".
	env.gui.Localize().AddString("Room_Title", u"Room %name%", "");
	frame = Make();
	frame->SetTitle("#Room_Title", true);
	// Reads the title anew at each call. The size passed is in bytes, 128 for the 64 characters of
	// the buffer.
	auto title = [&] {
		char16_t text[64];
		frame->GetTitleImage()->GetText(text, sizeof(text));
		return std::u16string(text);
	};
	// Three values in a row, because a title that lost its token at the first replacement would
	// still pass with one.
	for (const char* name : {"A", "B", "C"})
	{
		frame->SetDialogVariable("name", name);
		env.Frame();
		EXPECT_EQ(u"Room " + GuiUtf8ToUtf16(name), title());
	}
	frame->SetTitle("Plain", true);
	frame->SetDialogVariable("name", "D");
	env.Frame();
	EXPECT_EQ(u"Plain", title());
}

TEST_F(FrameTest, UserConfigurationWithoutAPositionCentres)
{
	struct Case
	{
		const char* config;
		bool defaultPosition;
		// Without a position the frame is centred on the 1024 by 768 screen: (1024 - 200) / 2 =
		// 412 and (768 - 100) / 2 = 334. A default position replaces the configured size too. In
		// the last case x is held to 1024 - 200 = 824, y is raised to 0 and the height of 10 grows
		// to the minimum of 66.
		std::array<int, 4> expected;
	} cases[] = {
		{R"(Window { wide 200 tall 100 })", false, {412, 334, 200, 100}},
		{R"(Window { wide 200 tall 100 })", true, {11, 22, 333, 222}},
		{R"(Window { xpos 1000 ypos -5 wide 200 tall 10 })", false, {824, 0, 200, 66}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.config);
		// Each case starts from a new frame, so no size or position carries over. The last one is
		// left to the fixture.
		delete frame;
		frame = Make();
		frame->hasDefaultPosition = c.defaultPosition;
		KVPtr config = ParseText(c.config);
		frame->ApplyUserConfigSettings(config.get());
		EXPECT_EQ(Bounds(frame), c.expected);
	}
}

TEST_F(FrameTest, FocusColoursFollowTheFocusAFrameLater)
{
	frame = Make();
	Panel* field = new Panel(frame, "Field");
	frame->Activate();
	env.Frame();
	env.Frame();
	EXPECT_TRUE(frame->HasFocusAppearance());
	EXPECT_EQ(frame->GetBgColor(), Color(10, 20, 30, 255));
	EXPECT_FALSE(frame->GetCloseButton()->HasDisabledLook());

	Panel* elsewhere = new Panel(nullptr, "Elsewhere");
	elsewhere->SetParent(env.Root());
	GetInput()->SetFocus(elsewhere->GetPanelHandle());
	// The focus has already moved, but the colour is still the old one: the change is picked up
	// when the next frame runs.
	EXPECT_EQ(frame->GetBgColor(), Color(10, 20, 30, 255));
	env.Frame();
	EXPECT_FALSE(frame->HasFocusAppearance());
	EXPECT_EQ(frame->GetBgColor(), Color(40, 50, 60, 255));
	EXPECT_TRUE(frame->GetCloseButton()->HasDisabledLook());

	// The focus goes to a child this time, which counts as the frame having it.
	GetInput()->SetFocus(field->GetPanelHandle());
	env.Frame();
	EXPECT_TRUE(frame->HasFocusAppearance());
	delete elsewhere;
}

TEST_F(FrameTest, FlashingRepeatsUntilTheFrameGainsTheFocus)
{
	frame = Make();
	frame->FlashWindow();
	// Two flashes are due after these two seconds, and the zero step lets a frame handle what
	// became due in the first.
	Step(2.0);
	Step(0);
	EXPECT_EQ(env.gui.Surface().WindowOf(frame->GetPanelHandle()).flashes, 2);
	frame->Activate();
	env.Frame();
	EXPECT_FALSE(frame->IsFlashing());
	EXPECT_FALSE(env.gui.Surface().WindowOf(frame->GetPanelHandle()).flashing);
	// The same time passes again, and the count must stay at 2 now that the frame has the focus.
	Step(2.0);
	EXPECT_EQ(env.gui.Surface().WindowOf(frame->GetPanelHandle()).flashes, 2);
}

TEST_F(FrameTest, TheSystemMenuFollowsTheButtonsAndTheClientAreaTheTitleBar)
{
	frame = Make();
	frame->Activate();
	env.Frame();
	Menu* menu = frame->GetSysMenu();
	ASSERT_EQ(3, menu->GetItemCount());
	// Minimize, Maximize and Close, enabled as their buttons show.
	EXPECT_FALSE(menu->GetMenuItem(0)->IsEnabled());
	EXPECT_FALSE(menu->GetMenuItem(1)->IsEnabled());
	EXPECT_TRUE(menu->GetMenuItem(2)->IsEnabled());
	frame->SetCloseButtonVisible(false);
	// The menu is asked for again after the button has been hidden, and its third item has to
	// follow.
	EXPECT_FALSE(frame->GetSysMenu()->GetMenuItem(2)->IsEnabled());
	frame->OnCommand("Maximize");
	EXPECT_TRUE(frame->IsVisible()) << "the frame ignores Maximize";

	// Title font 16 tall: the client area starts 16 + 5 + 8 down.
	int x = 0, y = -1, wide = 0, tall = 0;
	frame->GetClientArea(x, y, wide, tall);
	// The width is 300 less 5 on both sides. The height ends 5 above the bottom edge: 29 + 166 =
	// 195.
	EXPECT_EQ((std::array<int, 4>{5, 29, 290, 166}), (std::array<int, 4>{x, y, wide, tall}));
	frame->SetTitleBarVisible(false);
	y = -1;
	frame->GetClientArea(x, y, wide, tall);
	// With the title bar hidden y keeps the caller's -1 and the height is the full 200, while x
	// and the width don't change.
	EXPECT_EQ((std::array<int, 4>{5, -1, 290, 200}), (std::array<int, 4>{x, y, wide, tall}));
}

TEST_F(FrameTest, ControlShiftAltKeysEnterBuildModeAndReloadTheSchemes)
{
	frame = Make();
	frame->Activate();
	env.Frame();
	// The three modifiers are held in the input system, where the frame looks for them. The
	// letters are then passed straight to its handler.
	for (KeyCode held : {KEY_LCONTROL, KEY_LSHIFT, KEY_LALT})
		Input().InjectKeyPressed(held);
	frame->OnKeyCodeTyped(KEY_R);
	EXPECT_EQ(1, env.gui.Schemes().ReloadCount());
	frame->OnKeyCodeTyped(KEY_B);
	EXPECT_TRUE(frame->GetBuildGroup()->IsEnabled());
	for (KeyCode held : {KEY_LCONTROL, KEY_LSHIFT, KEY_LALT})
		Input().InjectKeyReleased(held);
	// Build mode is ended here, with a frame run after it, so that the fixture doesn't delete a
	// frame that is still being edited.
	frame->GetBuildGroup()->SetEnabled(false);
	env.Frame();
}

TEST_F(FrameTest, ActivatingMinimizedFlashesAndAScreenChangeKeepsTheFrameOnIt)
{
	frame = Make();
	frame->ActivateMinimized();
	EXPECT_TRUE(frame->IsVisible());
	EXPECT_TRUE(frame->IsMinimized());
	EXPECT_TRUE(frame->IsFlashing());
	frame->Activate();
	EXPECT_FALSE(frame->IsMinimized());

	frame->SetPos(900, 700);
	env.gui.SetScreenSize(800, 600);
	// The call passes the old screen size. At 900, 700 the frame would lie outside the new 800 by
	// 600 screen, so it is moved to 800 - 300 = 500 and 600 - 200 = 400 with its size kept.
	frame->OnScreenSizeChanged(1024, 768);
	EXPECT_EQ((std::array<int, 4>{500, 400, 300, 200}), Bounds(frame));
}

// ---- message boxes

class MessageBoxTest : public FrameTest
{
protected:
	// Member initialisers run after the base constructor, so the environment is ready when the
	// dialog is made. The destructor below runs before the base one, so the dialog goes first.
	panex_test::RecordingDialog* owner = Dialog("Owner");
	~MessageBoxTest() override { delete owner; }

	// The fixture does not keep the box. It deletes itself after closing, so a test has to close
	// it and must not use the pointer once the following frames have run.
	MessageBox* Show(const char* text, Panel* over = nullptr)
	{
		MessageBox* box = new MessageBox("Title", text);
		box->SetParent(env.Root());
		box->AddActionSignalTarget(owner);
		box->ShowWindow(over);
		env.Frame();
		return box;
	}
	// Asks through a handle, since a pointer to a deleted box can't be tested. A handle whose
	// panel is gone gives kNoPanel.
	bool Alive(HPanel handle) { return GetCore()->HPanelToPanel(handle) != kNoPanel; }
};

TEST_F(MessageBoxTest, ClosingPostsTheOkCommandOnlyWhenOneIsSet)
{
	MessageBox* box = Show("Saved.");
	// The handle has to be taken while the box still exists.
	const HPanel handle = GetCore()->PanelToHPanel(box->GetPanelHandle());
	box->GetOkButton()->DoClick();
	// The box goes away in steps after the click, so two frames are run before it is expected to
	// be gone.
	env.Frame();
	env.Frame();
	EXPECT_TRUE(owner->log.empty());
	EXPECT_FALSE(Alive(handle));

	box = Show("Saved.");
	box->SetCommand("Acknowledged");
	box->GetOkButton()->DoClick();
	env.Frame();
	env.Frame();
	EXPECT_EQ(owner->TakeLog(), (std::vector<std::string>{"Command Acknowledged"}));
}

TEST_F(MessageBoxTest, AShortMessageGetsTwoButtonWidthsAndACentredBox)
{
	MessageBox* box = Show("Hi");
	const int buttonWide = box->GetOkButton()->GetWide();
	EXPECT_EQ(box->GetWide(), 2 * buttonWide + 100);
	int x, y;
	// For the two letters this gives (1024 - 116) / 2 = 454. The final width comes from the
	// buttons instead, so the box does not sit exactly in the middle.
	box->GetPos(x, y);
	// Centred by the size it had from the message: (2 x 8 + 100) wide; tall enough for the title
	// bar, the message and the button below it with their margins (more than its 16 + 25).
	EXPECT_EQ(x, (1024 - 116) / 2);
	EXPECT_GT(box->GetTall(), 16 + 25);
	EXPECT_EQ(y, (768 - box->GetTall()) / 2);
	box->Close();

	owner->SetBounds(100, 100, 400, 300);
	box = Show("A much longer message than the buttons", owner);
	const int labelWide = box->GetMessageLabel()->GetWide();
	EXPECT_EQ(box->GetWide(), labelWide + 100);
	box->GetPos(x, y);
	// The centre is that of the owner, which starts at 100 and is 400 wide. With 38 characters at
	// 8 pixels the label is 304 wide and the box 404, so it starts 2 pixels left of the owner, at
	// 98.
	EXPECT_EQ(x, 100 + (400 - (labelWide + 100)) / 2);
	box->Close();
}

TEST_F(MessageBoxTest, ShutdownRequestClosesLikeOk)
{
	MessageBox* box = Show("Bye");
	box->SetCommand("Acknowledged");
	box->DoModal();
	EXPECT_EQ(GetInput()->GetAppModalSurface(), box->GetPanelHandle());
	const HPanel handle = GetCore()->PanelToHPanel(box->GetPanelHandle());
	PanelHandle target = box->GetPanelHandle();
	GetCore()->PostMessage(target, new KeyValues("ShutdownRequest"), 0.0f);
	// One frame more than after a click on OK, because the request itself first has to be
	// delivered as a message.
	env.Frame();
	env.Frame();
	env.Frame();
	EXPECT_EQ(owner->TakeLog(), (std::vector<std::string>{"Command Acknowledged"}));
	EXPECT_FALSE(Alive(handle));
	// A modal box that is gone must also give the input back, or the other windows would stay
	// blocked.
	EXPECT_EQ(GetInput()->GetAppModalSurface(), kNoPanel);
}
} // namespace
