// Tooltips through the GUI library's clock and cursor: the delay, placement
// beside the cursor near the screen's edges, the shared window's life and the
// shape of the text.
#include <string>

#include "client/panex/controls_test_util.h"
#include "client/panex/textentry.h"
#include "client/panex/tooltip.h"

using namespace panex;

namespace
{
// Every test works inside one 1024 x 768 dialog that the fixture creates and deletes. Its size
// matters for the placement cases, whose cursor positions are picked close to the right and bottom
// edges.
class TooltipTest : public panex_test::ControlsTest
{
protected:
	panex_test::RecordingDialog* dialog = nullptr;

	TooltipTest()
	{
		dialog = Dialog();
		dialog->SetBounds(0, 0, 1024, 768);
	}
	~TooltipTest() override { delete dialog; }

	// A 100 x 40 panel whose settings give it a tooltip.
	Panel* PanelWithTooltip(int x, int y, const char* text = "Opens the door")
	{
		Panel* panel = new Panel(dialog, "hinted");
		KeyValues* settings = new KeyValues("hinted");
		settings->SetInt("xpos", x);
		settings->SetInt("ypos", y);
		settings->SetInt("wide", 100);
		settings->SetInt("tall", 40);
		settings->SetString("tooltiptext", text);
		// The tooltip comes from "tooltiptext" in the settings, the way a resource file would give
		// it. The key values are needed just for this call and are deleted right after it.
		panel->ApplySettings(settings);
		settings->deleteThis();
		env.Frame();
		return panel;
	}
	// The shared window is null while no panel has a tooltip, so it is checked before it is asked
	// whether it is visible.
	static bool Showing() { return Tooltip::GetSharedWindow() && Tooltip::GetSharedWindow()->IsVisible(); }
	// Two frames are needed: the first lets the library notice the cursor at its new place, the
	// second moves the clock on by the given time. The tests pass 0.6 to get past the 500 ms
	// delay.
	void HoverFor(int x, int y, double seconds)
	{
		Input().InjectCursorPos(x, y);
		env.Frame();
		env.Frame(seconds);
	}
};

TEST_F(TooltipTest, NothingShowsBefore500MsOverThePanel)
{
	PanelWithTooltip(100, 100);
	ASSERT_NE(nullptr, Tooltip::GetSharedWindow());
	HoverFor(120, 120, 0.0);
	// Four frames, 0.1 to 0.4 s, must all leave the window hidden. The frame after the loop brings
	// the hover to 0.5 s, when it has to show.
	for (double t = 0.1; t < 0.45; t += 0.1)
	{
		env.Frame(0.1);
		EXPECT_FALSE(Showing()) << t << " s";
	}
	env.Frame(0.1);
	ASSERT_TRUE(Showing());
	char text[64];
	Tooltip::GetSharedWindow()->GetText(text, sizeof(text));
	EXPECT_STREQ("Opens the door", text);

	// Leaving hides it, and it stays hidden however long the cursor is away.
	Input().InjectCursorPos(600, 600);
	env.Frame();
	EXPECT_FALSE(Showing());
	env.Frame(2.0);
	EXPECT_FALSE(Showing());
}

TEST_F(TooltipTest, TheWindowOpensBesideTheCursorAwayFromTheScreensEdges)
{
	struct Case
	{
		int x, y;
		bool left, above;
	} cases[] = {
		{100, 100, false, false},
		{1000, 100, true, false},
		{100, 740, false, true},
		{1000, 740, true, true},
	};
	// The 100 x 40 panel is centred on the cursor in each case. At x 1000 there are 24 pixels left
	// to the right, at y 740 there are 28 below, too few for the window, so it flips to the other
	// side.
	for (const Case& c : cases)
	{
		Panel* panel = PanelWithTooltip(c.x - 50, c.y - 20);
		HoverFor(c.x, c.y, 0.6);
		TextEntry* window = Tooltip::GetSharedWindow();
		ASSERT_TRUE(Showing());
		int x, y;
		window->GetPos(x, y);
		EXPECT_EQ(c.left ? c.x - window->GetWide() : c.x, x) << c.x << "," << c.y;
		// The 20 pixel gap depends on the side. To the right of the cursor it is kept below and
		// dropped above; to the left it is kept above and dropped below.
		if (c.left)
			EXPECT_EQ(c.above ? c.y - window->GetTall() - 20 : c.y, y) << c.x << "," << c.y;
		else
			EXPECT_EQ(c.above ? c.y - window->GetTall() : c.y + 20, y) << c.x << "," << c.y;
		// Deleting the sole panel with a tooltip also ends the shared window, which is why the
		// pointer is fetched anew in each pass.
		delete panel;
		Input().InjectCursorPos(-50, -50);
		env.Frame();
	}
}

TEST_F(TooltipTest, TheSharedWindowGoesWithTheLastTooltipAndComesBackWithTheNext)
{
	Panel* first = PanelWithTooltip(100, 100);
	Panel* second = PanelWithTooltip(300, 100);
	HoverFor(120, 120, 0.6);
	ASSERT_TRUE(Showing());
	delete first;
	env.Frame();
	ASSERT_NE(nullptr, Tooltip::GetSharedWindow()) << "the other tooltip keeps it";
	// The window was a child of the hovered panel. It has to be detached before that panel goes,
	// or it would be lost to the second tooltip.
	EXPECT_EQ(nullptr, Tooltip::GetSharedWindow()->GetParent()) << "let go by the deleted panel";
	delete second;
	EXPECT_EQ(nullptr, Tooltip::GetSharedWindow());
	Panel* third = PanelWithTooltip(500, 100, "Back again");
	HoverFor(520, 120, 0.6);
	ASSERT_TRUE(Showing());
	EXPECT_EQ(third, Tooltip::GetSharedWindow()->GetParent());
}

TEST_F(TooltipTest, ShortTextsStayOnOneLineAndLongOnesAreTwiceAsWideAsHigh)
{
	// At the first try, 55 pixels wide, the text wraps into two lines.
	PanelWithTooltip(100, 100, "Save game");
	HoverFor(120, 120, 0.6);
	TextEntry* window = Tooltip::GetSharedWindow();
	ASSERT_TRUE(Showing());
	EXPECT_FALSE(window->IsMultiline());
	// The window keeps the text entry's own font: nothing applies the tooltip's scheme.
	EXPECT_EQ(6 + 9 * 8, window->GetWide()) << "the whole text on one line of the default font";
	EXPECT_EQ(16 + 4, window->GetTall());

	// The first panel stays alive here, so the shared window does too and the pointer taken above
	// remains valid for the long text.
	Input().InjectCursorPos(-50, -50);
	env.Frame();
	PanelWithTooltip(300, 100,
					 "Opens the door to the server room, which stays locked until the night guard has gone home");
	HoverFor(320, 120, 0.6);
	ASSERT_TRUE(Showing());
	EXPECT_TRUE(window->IsMultiline());
	EXPECT_GT(window->GetNumLines(), 2);
	const double ratio = static_cast<double>(window->GetWide()) / window->GetTall();
	EXPECT_GE(ratio, 2.0);
	EXPECT_LT(ratio, 3.0);
}
} // namespace
