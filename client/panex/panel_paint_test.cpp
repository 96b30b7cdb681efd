// What panels paint: the recorded draw calls, and the pictures made from them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "client/panex/panel.h"
#include "client/panex/panex_test_env.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/host/gui/gui_raster.h"
#include "platform/host/gui/gui_scheme.h"
#include "platform/testing/qv_testing.h"

using namespace panex;

namespace
{
// The raster is filled with this before the draw log is replayed, so a pixel that still equals it
// is one that nothing painted. The test panels must use other colours, or a missing fill would
// pass unnoticed.
const Color kBackground(10, 20, 30, 255);

// A panel of one flat colour. The colour is kept in a member and set from ApplySchemeSettings, so
// it is put back whenever the scheme is applied again.
class ColouredPanel : public Panel
{
public:
	ColouredPanel(PanelHandle parent, int x, int y, int wide, int tall, Color color) : Panel(nullptr, "coloured")
	{
		SetParent(parent);
		SetBounds(x, y, wide, tall);
		m_color = color;
	}
	void ApplySchemeSettings(ISchemeData* scheme) override
	{
		Panel::ApplySchemeSettings(scheme);
		// This has to follow the base call, so that a colour the base takes from the scheme cannot
		// replace the test's own.
		SetBgColor(m_color);
	}

private:
	Color m_color;
};

// Writes its name when it paints, then does what the test gives it to do.
class LoggingPanel : public Panel
{
public:
	// The log is held by reference, so it must be declared before the panels that write to it and
	// outlive them.
	LoggingPanel(PanelHandle parent, const char* name, std::vector<std::string>& log) : Panel(nullptr, name), m_log(log)
	{
		SetParent(parent);
		SetBounds(0, 0, 20, 20);
	}
	void Paint() override
	{
		m_log.push_back(GetName());
		if (onPaint)
		{
			// The step is moved to a local and the member cleared before the call, so it runs in
			// the first paint only and may itself assign a new onPaint.
			auto step = onPaint;
			onPaint = nullptr;
			step();
		}
	}
	// Runs once, in the middle of the panel's paint, and may change the tree that is being walked
	// at that moment.
	std::function<void()> onPaint;

private:
	std::vector<std::string>& m_log;
};

class PanelPaintTest : public ::testing::Test
{
protected:
	PanelPaintTest()
	{
		// Four 8 by 8 corner pictures, numbered clockwise from the top left. They are loaded
		// before a test makes its first panel.
		env.gui.Schemes().LoadSchemeFromText("paint.res",
											 "Scheme { Images {"
											 " panex/hud/800corner1 { wide 8 tall 8 shape corner_tl }"
											 " panex/hud/800corner2 { wide 8 tall 8 shape corner_tr }"
											 " panex/hud/800corner3 { wide 8 tall 8 shape corner_br }"
											 " panex/hud/800corner4 { wide 8 tall 8 shape corner_bl } } }",
											 "Paint");
	}
	// Runs one frame and replays its recorded commands onto a fresh picture of the screen's size.
	// Changes to panels must be made before the call to be seen.
	CGuiRaster Draw()
	{
		env.Frame();
		int wide, tall;
		env.gui.GetScreenSize(wide, tall);
		CGuiRaster raster(wide, tall, kBackground);
		raster.Replay(env.gui.Surface());
		return raster;
	}
	// Compares all four channels. The tolerance of one step allows for the rounding of a blend.
	static bool Near(Color a, Color b, int tolerance = 1)
	{
		for (int i = 0; i < 4; ++i)
			if (std::abs(a[i] - b[i]) > tolerance)
				return false;
		return true;
	}
	// Although declared last, the environment is built before the constructor's body, which
	// already uses it to load the scheme.
	CPanexTestEnv env{320, 240};
};

TEST_F(PanelPaintTest, PicturesShowBackgroundsRoundedBoxesAndAlpha)
{
	ColouredPanel plain(env.Root(), 10, 10, 40, 30, Color(200, 0, 0, 255));
	ColouredPanel rounded(env.Root(), 100, 10, 60, 40, Color(0, 200, 0, 255));
	ColouredPanel faded(env.Root(), 10, 100, 40, 40, Color(255, 255, 255, 255));
	ColouredPanel halfInk(env.Root(), 100, 100, 40, 40, Color(0, 0, 255, 128));
	// Animation variables take their defaults when the scheme first applies; set them after.
	env.Frame();
	rounded.SetPaintBackgroundType(2);
	faded.SetAlpha(128);
	CGuiRaster raster = Draw();

	EXPECT_EQ(kBackground, raster.Pixel(5, 5));
	EXPECT_EQ(kBackground, raster.Pixel(300, 200));
	EXPECT_EQ(Color(200, 0, 0, 255), raster.Pixel(10, 10));
	// The last pixel inside: 10 + 40 - 1 = 49 and 10 + 30 - 1 = 39.
	EXPECT_EQ(Color(200, 0, 0, 255), raster.Pixel(49, 39));
	EXPECT_EQ(kBackground, raster.Pixel(50, 39)) << "the right edge is outside";

	// A rounded box: the very corners stay background, edges and middle are filled.
	EXPECT_EQ(kBackground, raster.Pixel(100, 10));
	EXPECT_EQ(kBackground, raster.Pixel(159, 49));
	EXPECT_EQ(Color(0, 200, 0, 255), raster.Pixel(130, 10));
	EXPECT_EQ(Color(0, 200, 0, 255), raster.Pixel(100, 30));
	// Seven pixels in from the left and the top, this is the innermost pixel of the 8 by 8 corner
	// picture, so the arc has filled by there.
	EXPECT_EQ(Color(0, 200, 0, 255), raster.Pixel(107, 17));
	EXPECT_EQ(Color(0, 200, 0, 255), raster.Pixel(130, 30));

	// Alpha 128 of the panel, or of its colour, blends half of it over the background.
	EXPECT_TRUE(Near(Color(133, 138, 143, 255), raster.Pixel(30, 120))) << raster.Pixel(30, 120).r();
	// 128 / 255 is about 0.502, so blue goes from 30 to 30 + 225 * 0.502 = 143 and red from 10
	// down to 5. The white panel above reaches 133 from 10 in the same way.
	EXPECT_TRUE(Near(Color(5, 10, 143, 255), raster.Pixel(120, 120))) << raster.Pixel(120, 120).b();
}

TEST_F(PanelPaintTest, ARoundedBoxNeedsAllFourCorners)
{
	ColouredPanel rounded(env.Root(), 10, 10, 60, 40, Color(0, 200, 0, 255));
	env.Frame();
	rounded.SetPaintBackgroundType(2);
	// An empty value takes the third corner's picture away and leaves the other three set.
	KeyValues* noCorner = new KeyValues("Texture3", "Texture3", "");
	rounded.SetInfo(noCorner);
	noCorner->deleteThis();
	env.Frame();
	// The panel must record no command at all: a box with a missing corner is not drawn in part,
	// nor as a plain rectangle.
	for (const CGuiDrawCommand& command : env.gui.Surface().DrawLog())
		EXPECT_NE(rounded.GetPanelHandle(), command.panel) << "kind " << command.kind;
}

// A textured box stretches its first texture over the whole panel and needs no other:
// build/bin/shots/textured_box.png.
TEST_F(PanelPaintTest, ATexturedBoxStretchesTheFirstTextureOverThePanel)
{
	env.gui.Schemes().LoadSchemeFromText("box.res", "Scheme { Images { paint/box_disc { wide 8 tall 8 shape disc } } }",
										 "Box");
	ColouredPanel boxed(env.Root(), 20, 20, 160, 80, Color(250, 200, 0, 255));
	ColouredPanel bare(env.Root(), 20, 140, 60, 40, Color(0, 200, 0, 255));
	env.Frame();
	for (Panel* panel : {&boxed, &bare})
	{
		panel->SetPaintBackgroundType(1);
		// The other three textures are emptied on both panels, so the result can depend on the
		// first one alone.
		for (const char* corner : {"Texture2", "Texture3", "Texture4"})
		{
			KeyValues* unset = new KeyValues(corner, corner, "");
			panel->SetInfo(unset);
			unset->deleteThis();
		}
	}
	KeyValues* disc = new KeyValues("Texture1", "Texture1", "paint/box_disc");
	boxed.SetInfo(disc);
	disc->deleteThis();
	// The counterpart: the same box type with its first texture emptied too.
	KeyValues* none = new KeyValues("Texture1", "Texture1", "");
	bare.SetInfo(none);
	none->deleteThis();
	CGuiRaster raster = Draw();
	const std::string path = qv::BinaryDir() + "/bin/shots/textured_box.png";
	EXPECT_TRUE(raster.WritePng(path.c_str()));

	// The disc is stretched to an ellipse touching all four sides; the corners stay clear.
	const Color yellow(250, 200, 0, 255);
	// The box covers 20 to 179 across and 20 to 99 down, so this is its middle. The four points
	// after it lie one or two pixels inside the sides.
	EXPECT_EQ(yellow, raster.Pixel(100, 60));
	EXPECT_EQ(yellow, raster.Pixel(22, 60)) << "the left side, far beyond an 8-pixel texture";
	EXPECT_EQ(yellow, raster.Pixel(177, 60));
	EXPECT_EQ(yellow, raster.Pixel(100, 21));
	EXPECT_EQ(yellow, raster.Pixel(100, 98));
	EXPECT_EQ(kBackground, raster.Pixel(21, 21));
	EXPECT_EQ(kBackground, raster.Pixel(178, 98));
	// Without its first texture the box draws nothing.
	EXPECT_EQ(kBackground, raster.Pixel(50, 160));
}

TEST_F(PanelPaintTest, ChildrenAreCutByTheirParentsAndCarryTheirAlpha)
{
	ColouredPanel parent(env.Root(), 10, 10, 50, 50, Color(255, 0, 0, 255));
	ColouredPanel child(parent.GetPanelHandle(), 40, 40, 50, 50, Color(0, 0, 255, 255));
	env.Frame();
	parent.SetAlpha(51);
	env.Frame();
	// Keeps the child's last command. The pointer goes into the draw log, so no frame may run
	// before the checks are done.
	const CGuiDrawCommand* drawn = nullptr;
	for (const CGuiDrawCommand& command : env.gui.Surface().DrawLog())
		if (command.panel == child.GetPanelHandle())
			drawn = &command;
	ASSERT_NE(nullptr, drawn);
	// The child starts at 10 + 40 = 50 and ends at 100 uncut. The cut is recorded apart, in the
	// clip, which stops at the parent's edge 10 + 50 = 60. Alpha 51 / 255 gives 0.2.
	EXPECT_EQ(50, drawn->x0);
	EXPECT_EQ(100, drawn->x1);
	EXPECT_EQ(50, drawn->clip[0]);
	EXPECT_EQ(60, drawn->clip[2]);
	EXPECT_FLOAT_EQ(0.2f, drawn->alpha) << "the child paints inside its parent's alpha";
	// The cast picks the overload that takes a panel, since SetParent also takes a handle.
	child.SetParent(static_cast<Panel*>(nullptr));
}

TEST_F(PanelPaintTest, TheChildrenPaintInTheirOrderAsTheyStandWhenEachComes)
{
	std::vector<std::string> log;
	LoggingPanel parent(env.Root(), "parent", log);
	LoggingPanel first(parent.GetPanelHandle(), "first", log);
	LoggingPanel hidden(parent.GetPanelHandle(), "hidden", log);
	LoggingPanel closed(parent.GetPanelHandle(), "closed", log);
	LoggingPanel popup(parent.GetPanelHandle(), "popup", log);
	LoggingPanel last(parent.GetPanelHandle(), "last", log);
	popup.MakePopup();
	hidden.SetVisible(false);
	std::unique_ptr<LoggingPanel> added;
	// The first child's paint shows the hidden one, closes the next and adds one at the end.
	first.onPaint = [&]
	{
		// All three changes concern places after "first" in the order, so they must already count
		// in this frame. A walk over a list copied beforehand would miss "added".
		hidden.SetVisible(true);
		closed.SetVisible(false);
		added = std::make_unique<LoggingPanel>(parent.GetPanelHandle(), "added", log);
	};
	env.Frame();
	const std::vector<std::string> expected{"parent", "first", "hidden", "last", "added", "popup"};
	EXPECT_EQ(expected, log) << "a popup paints only as a root of its own, after the tree it sits in";
	log.clear();
	// The step has been used up, so this frame paints the changed tree as it stands and must give
	// the same order.
	env.Frame();
	EXPECT_EQ((std::vector<std::string>{"parent", "first", "hidden", "last", "added", "popup"}), log);
	added.reset();
	popup.SetParent(static_cast<Panel*>(nullptr));
}

TEST_F(PanelPaintTest, InsetsMoveAndCutWhatAPanelPaintsButNotItsBackground)
{
	ColouredPanel panel(env.Root(), 10, 10, 50, 40, Color(255, 0, 0, 255));
	env.gui.Tree().SetInset(panel.GetPanelHandle(), 3, 4, 5, 6);
	// Drives the surface directly, without a panel's own paint, to record the same oversized fill
	// three times.
	env.gui.Surface().BeginFrame();
	// False asks for the panel's bare bounds, as for a background; true further down applies the
	// inset.
	env.gui.Surface().PushDrawTarget(panel.GetPanelHandle(), false);
	env.gui.Surface().FillRect(0, 0, 100, 100);
	env.gui.Surface().PopDrawTarget(panel.GetPanelHandle());
	env.gui.Surface().PushDrawTarget(panel.GetPanelHandle(), true);
	env.gui.Surface().FillRect(0, 0, 100, 100);
	env.gui.Surface().PopDrawTarget(panel.GetPanelHandle());
	// With the inset back at zero, the true form must give the same result as the bare bounds.
	env.gui.Tree().SetInset(panel.GetPanelHandle(), 0, 0, 0, 0);
	env.gui.Surface().PushDrawTarget(panel.GetPanelHandle(), true);
	env.gui.Surface().FillRect(0, 0, 100, 100);
	env.gui.Surface().PopDrawTarget(panel.GetPanelHandle());
	const std::vector<CGuiDrawCommand>& log = env.gui.Surface().DrawLog();
	ASSERT_EQ(3u, log.size());
	// The second row is the inset one: the origin moves to 10 + 3 and 10 + 4, and the clip ends at
	// 60 - 5 and 50 - 6.
	const int expected[3][6] = {
		{10, 10, 10, 10, 60, 50}, // origin x, y; clip x0, y0, x1, y1
		{13, 14, 13, 14, 55, 44},
		{10, 10, 10, 10, 60, 50},
	};
	for (int i = 0; i < 3; ++i)
	{
		SCOPED_TRACE(i);
		EXPECT_EQ(expected[i][0], log[i].x0);
		EXPECT_EQ(expected[i][1], log[i].y0);
		for (int k = 0; k < 4; ++k)
			EXPECT_EQ(expected[i][2 + k], log[i].clip[k]);
	}
}
} // namespace
