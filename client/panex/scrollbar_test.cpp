// Scroll bars through the GUI library's injected input and clock: the value
// model, the thumb's extent, paging, dragging and the held arrow buttons.
#include <string>
#include <vector>

#include "client/panex/button.h"
#include "client/panex/controls_test_util.h"
#include "client/panex/scrollbar.h"
#include "platform/engine/panex/iinput.h"

using namespace panex;

namespace
{
class ScrollBarTest : public panex_test::ControlsTest
{
protected:
	panex_test::RecordingDialog* dialog = Dialog();

	~ScrollBarTest() override { delete dialog; }

	// A vertical bar at (100, 20) whose slider is 200 pixels long: 17 wide,
	// arrow buttons 17 tall at either end.
	ScrollBar* MakeBar(int min, int max, int window)
	{
		ScrollBar* bar = new ScrollBar(dialog, "bar", true);
		bar->AddActionSignalTarget(dialog);
		bar->SetBounds(100, 20, 17, 200 + 2 * 17 - 1);
		bar->SetRange(min, max);
		bar->SetRangeWindow(window);
		env.Frame();
		dialog->TakeLog();
		return bar;
	}
	int ThumbStart(ScrollBar* bar)
	{
		int start, end;
		bar->GetSlider()->GetThumbPos(start, end);
		return start;
	}
	int ThumbEnd(ScrollBar* bar)
	{
		int start, end;
		bar->GetSlider()->GetThumbPos(start, end);
		return end;
	}
	// Screen y of a point on the slider, which starts 17 pixels below the bar's top.
	static int SliderY(int along) { return 20 + 17 + along; }
};

TEST_F(ScrollBarTest, ValuesAreClampedToTheRangeLessTheWindow)
{
	ScrollBar* bar = MakeBar(0, 100, 10);
	struct Case
	{
		int min, max, window, set, expected;
	} cases[] = {
		{0, 100, 10, 95, 90},   // above max - window
		{0, 100, 10, -5, 0},    // below min
		{0, 100, 10, 42, 42},   // inside
		{0, 100, 200, 50, 0},   // window wider than the range: the minimum wins
		{20, 30, 5, 1000, 25},  // a range off zero
		{-10, 10, 0, -20, -10}, // no window
	};
	for (const Case& c : cases)
	{
		bar->SetRange(c.min, c.max);
		bar->SetRangeWindow(c.window);
		bar->SetValue(c.set);
		EXPECT_EQ(c.expected, bar->GetValue()) << c.min << ".." << c.max << " window " << c.window << " set " << c.set;
	}

	// A range whose max is below its min becomes empty at the min, and the value follows.
	bar->SetRangeWindow(0);
	bar->SetRange(0, 100);
	bar->SetValue(50);
	bar->SetRange(10, 5);
	int min, max;
	bar->GetRange(min, max);
	EXPECT_EQ(10, min);
	EXPECT_EQ(10, max);
	EXPECT_EQ(10, bar->GetValue());

	// The window alone does not move the value; the next range does.
	bar->SetRange(0, 100);
	bar->SetValue(95);
	bar->SetRangeWindow(10);
	EXPECT_EQ(95, bar->GetValue());
	bar->SetRange(0, 100);
	EXPECT_EQ(90, bar->GetValue());
}

TEST_F(ScrollBarTest, ThumbLengthFollowsTheWindowButNeverThinnerThanTheBar)
{
	ScrollBar* bar = MakeBar(0, 100, 10);
	int wide, tall;
	bar->GetSlider()->GetSize(wide, tall);
	ASSERT_EQ(17, wide);
	ASSERT_EQ(200, tall);
	// 199 x 10 / 100 = 19.9 pixels.
	EXPECT_EQ(0, ThumbStart(bar));
	EXPECT_EQ(19, ThumbEnd(bar));
	bar->SetValue(90);
	EXPECT_EQ(179, ThumbStart(bar)) << "the end of the range puts the thumb at the end: 199 - 19.9";
	EXPECT_EQ(199, ThumbEnd(bar));

	bar->SetRangeWindow(1);
	bar->SetValue(0);
	EXPECT_EQ(17, ThumbEnd(bar) - ThumbStart(bar)) << "a thumb is at least as long as the bar is thick";

	// A window of 0 leaves the thumb where it was.
	bar->SetRangeWindow(0);
	bar->SetValue(50);
	EXPECT_EQ(0, ThumbStart(bar));
	EXPECT_EQ(17, ThumbEnd(bar));
}

TEST_F(ScrollBarTest, AHorizontalThumbRunsTheSlidersWholeWidth)
{
	ScrollBar* bar = new ScrollBar(dialog, "across", false);
	bar->SetBounds(20, 100, 200 + 2 * 17 - 1, 17);
	bar->SetRange(0, 100);
	bar->SetRangeWindow(10);
	env.Frame();
	int wide, tall;
	bar->GetSlider()->GetSize(wide, tall);
	ASSERT_EQ(200, wide);
	ASSERT_EQ(18, tall);
	// Along the track all 200 pixels count (the vertical track loses one); across, 18 - 1.
	EXPECT_EQ(0, ThumbStart(bar));
	EXPECT_EQ(20, ThumbEnd(bar)) << "200 x 10 / 100";
	bar->SetValue(90);
	EXPECT_EQ(180, ThumbStart(bar));
	EXPECT_EQ(200, ThumbEnd(bar));
	bar->SetRangeWindow(1);
	bar->SetValue(0);
	EXPECT_EQ(17, ThumbEnd(bar) - ThumbStart(bar)) << "never thinner than the bar: 18 - 1";
}

TEST_F(ScrollBarTest, AClickBesideTheThumbPagesByOneWindow)
{
	ScrollBar* bar = MakeBar(0, 100, 10);
	bar->SetValue(40);
	env.Frame();
	dialog->TakeLog();
	ASSERT_EQ(79, ThumbStart(bar));

	Click(108, SliderY(150));
	EXPECT_EQ(50, bar->GetValue());
	Click(108, SliderY(10));
	Click(108, SliderY(10));
	EXPECT_EQ(30, bar->GetValue());
	env.Frame();
	EXPECT_EQ(
		(std::vector<std::string>{"ScrollBarSliderMoved 50", "ScrollBarSliderMoved 40", "ScrollBarSliderMoved 30"}),
		dialog->TakeLog());
}

TEST_F(ScrollBarTest, DraggingTheThumbPinsItToTheEndsAndSnapsNearTheEnd)
{
	ScrollBar* bar = MakeBar(0, 100, 10);
	Input().InjectCursorPos(108, SliderY(5));
	Input().InjectMousePressed(MOUSE_LEFT);
	env.Frame();
	ASSERT_TRUE(bar->GetSlider()->IsDragging());
	EXPECT_EQ(bar->GetSlider()->GetPanelHandle(), GetInput()->GetMouseCapture());

	// 100 pixels down of the 180 the thumb can travel: 100 / 180 x 90 = 50.
	Input().InjectCursorPos(108, SliderY(105));
	env.Frame();
	EXPECT_EQ(50, bar->GetValue());

	// Within 1 % of the range of the end: exactly max - window.
	Input().InjectCursorPos(108, SliderY(5 + 179));
	env.Frame();
	EXPECT_EQ(90, bar->GetValue());

	// Far past either end.
	Input().InjectCursorPos(108, SliderY(900));
	env.Frame();
	env.Frame();
	EXPECT_EQ(90, bar->GetValue());
	EXPECT_EQ(199, ThumbEnd(bar));
	Input().InjectCursorPos(108, SliderY(-900));
	env.Frame();
	env.Frame();
	EXPECT_EQ(0, bar->GetValue());
	EXPECT_EQ(0, ThumbStart(bar));

	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	EXPECT_FALSE(bar->GetSlider()->IsDragging());
	EXPECT_EQ(kNoPanel, GetInput()->GetMouseCapture());
	const std::vector<std::string> log = dialog->TakeLog();
	ASSERT_FALSE(log.empty());
	EXPECT_EQ("ScrollBarSliderMoved 0", log.back());
}

TEST_F(ScrollBarTest, AThumbThatFillsTheTrackDragsWithoutMovingTheValue)
{
	// Everything in view, as in a text entry whose lines all fit.
	ScrollBar* bar = MakeBar(0, 12, 12);
	ASSERT_EQ(0, ThumbStart(bar));
	ASSERT_EQ(199, ThumbEnd(bar));
	Input().InjectCursorPos(108, SliderY(50));
	Input().InjectMousePressed(MOUSE_LEFT);
	env.Frame();
	ASSERT_TRUE(bar->GetSlider()->IsDragging());
	for (int y : {60, 250, 40, -30})
	{
		Input().InjectCursorPos(108, SliderY(y));
		env.Frame();
		EXPECT_EQ(0, bar->GetValue()) << "dragged to " << y;
	}
	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
}

TEST_F(ScrollBarTest, AHeldArrowStepsAtOnceThenAfter400MsThenEvery50Ms)
{
	ScrollBar* bar = MakeBar(0, 1000, 10);
	bar->SetButtonStep(1);
	Button* down = bar->GetButton(1);
	int bx = 0, by = 0;
	down->LocalToScreen(bx, by);
	Input().InjectCursorPos(bx + 5, by + 5);
	env.Frame(0.010);
	Input().InjectMousePressed(MOUSE_LEFT);

	// Frames every 10 ms; the clock times at which the value changed. The last
	// tick without a held button was at 10 ms.
	std::vector<int> steps;
	int last = bar->GetValue();
	for (int ms = 20; ms <= 700; ms += 10)
	{
		env.Frame(0.010);
		if (bar->GetValue() != last)
			steps.push_back(ms);
		last = bar->GetValue();
	}
	// At once, then once 400 ms have passed, then every 50 ms (one tick re-arms,
	// the next steps, so 60 ms apart at 10 ms frames).
	EXPECT_EQ((std::vector<int>{20, 430, 490, 550, 610, 670}), steps);

	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame(0.010);
	const int before = bar->GetValue();
	Input().InjectMousePressed(MOUSE_LEFT);
	env.Frame(0.010);
	EXPECT_EQ(before + 1, bar->GetValue()) << "pressing again steps at once";
	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame(0.010);
}

TEST_F(ScrollBarTest, EachButtonStepReachesTheOwnerUnclampedThenClamped)
{
	ScrollBar* bar = MakeBar(0, 100, 10);
	bar->SetValue(85);
	env.Frame();
	dialog->TakeLog();
	Button* down = bar->GetButton(1);
	int bx = 0, by = 0;
	down->LocalToScreen(bx, by);
	Input().InjectCursorPos(bx + 5, by + 5);
	env.Frame();
	Input().InjectMousePressed(MOUSE_LEFT);
	env.Frame();
	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	EXPECT_EQ(90, bar->GetValue());
	EXPECT_EQ((std::vector<std::string>{"ScrollBarSliderMoved 105", "ScrollBarSliderMoved 90"}), dialog->TakeLog());

	// At the end the sum is still told; the slider, unchanged, tells nothing.
	Input().InjectMousePressed(MOUSE_LEFT);
	env.Frame();
	Input().InjectMouseReleased(MOUSE_LEFT);
	env.Frame();
	EXPECT_EQ((std::vector<std::string>{"ScrollBarSliderMoved 110"}), dialog->TakeLog());
}

TEST_F(ScrollBarTest, NewBarsAre17ThickUntilTheSchemeSaysOtherwise)
{
	ScrollBar* vertical = new ScrollBar(dialog, "v", true);
	ScrollBar* horizontal = new ScrollBar(dialog, "h", false);
	EXPECT_EQ(17, vertical->GetWide());
	EXPECT_EQ(64, vertical->GetTall());
	EXPECT_EQ(64, horizontal->GetWide());
	EXPECT_EQ(17, horizontal->GetTall());

	env.gui.Schemes().LoadSchemeFromText("wide.res", R"(Scheme { BaseSettings { "ScrollBar.Wide" "11" } })", "Wide");
	vertical->SetScheme("Wide");
	horizontal->SetScheme("Wide");
	vertical->InvalidateLayout(false, true);
	horizontal->InvalidateLayout(false, true);
	EXPECT_EQ(11, vertical->GetWide());
	EXPECT_EQ(64, vertical->GetTall());
	EXPECT_EQ(11, horizontal->GetTall());
	EXPECT_EQ(64, horizontal->GetWide());
}
} // namespace
