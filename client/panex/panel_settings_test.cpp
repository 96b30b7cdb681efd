// The settings keys of a panel: reading a layout block and writing it back.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <utility>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/panex/panel.h"
#include "client/panex/panex_test_env.h"
#include "client/panex/tooltip.h"

using namespace panex;

namespace
{
// A block of the layout text format, as a layout file would hold it.
struct Block
{
	// Wraps the text in a named block before parsing. A text that fails to parse fails the test
	// here, but the test runs on.
	explicit Block(const char* text) : kv(new KeyValues("block"))
	{
		EXPECT_TRUE(kv->LoadFromBuffer("test.res", (std::string("block { ") + text + " }").c_str()));
	}
	// The block owns its key values, so they live as long as the Block and must not be freed by a
	// test.
	~Block() { kv->deleteThis(); }
	KeyValues* kv;
};

class PanelSettingsTest : public ::testing::Test
{
protected:
	// Declared before the panel, so the library is up before the panel is made and is still up
	// when it is destroyed.
	CPanexTestEnv env;
	Panel panel{nullptr, "panel"};
};

TEST_F(PanelSettingsTest, PositionsMeasureFromScreenEdgesAndCentre)
{
	// On the 1024 by 768 screen, "R68" is 768 - 68 = 700 and "C10" is 384 + 10 = 394. In the last
	// case the offset itself saturates to INT_MIN, and subtracting that from 1024 saturates again
	// to INT_MAX.
	struct Case
	{
		const char* text;
		int x, y;
	} cases[] = {
		{"xpos 12 ypos 34", 12, 34},
		{"xpos r100 ypos R68", 924, 700},
		{"xpos c-50 ypos C10", 462, 394},
		{"xpos c0 ypos c0", 512, 384},
		{"xpos \"\" ypos x5", 0, 0},
		// Numbers past int saturate instead of overflowing.
		{"xpos 99999999999 ypos -99999999999", INT_MAX, INT_MIN},
		{"xpos r-99999999999 ypos c99999999999", INT_MAX, INT_MAX},
	};
	for (const Case& c : cases)
	{
		// No case expects 7, so a position that was never set shows up as a failure.
		panel.SetPos(7, 7);
		Block block(c.text);
		panel.ApplySettings(block.kv);
		int x, y;
		panel.GetPos(x, y);
		EXPECT_EQ(c.x, x) << c.text;
		EXPECT_EQ(c.y, y) << c.text;
	}
	// Absent keys keep the position.
	panel.SetPos(3, 4);
	Block none("wide 10");
	panel.ApplySettings(none.kv);
	int x, y;
	panel.GetPos(x, y);
	EXPECT_EQ(3, x);
	EXPECT_EQ(4, y);
}

TEST_F(PanelSettingsTest, AlignedPositionsAreWrittenBackAsTheyWereGiven)
{
	for (const char* xpos : {"c0", "r100", "c-50", "12"})
	{
		// One panel takes all the blocks in turn, so an alignment left over would show: if the
		// centre bit of "c-50" stayed, 12 would come back as "c-500".
		Block block((std::string("xpos ") + xpos + " ypos r8").c_str());
		panel.ApplySettings(block.kv);
		Block out("");
		panel.GetSettings(out.kv);
		EXPECT_STREQ(xpos, out.kv->GetString("xpos")) << xpos;
		EXPECT_STREQ("r8", out.kv->GetString("ypos")) << xpos;
		EXPECT_STREQ("Panel", out.kv->GetString("ControlName"));
		EXPECT_STREQ("panel", out.kv->GetString("fieldName"));
	}
}

TEST_F(PanelSettingsTest, SwitchesKeepTheirStateWhenAbsentOrOutOfRange)
{
	struct Case
	{
		const char* text;
		bool startVisible;
		bool visible;
	} cases[] = {
		{"", false, true},          {"visible 0", true, false},
		{"visible 1", false, true}, {"visible -1", false, false},
		{"visible -1", true, true}, {"visible 2", false, false},
		{"visible 2", true, true},
	};
	// The out of range values are tried from both starting states, since a single start could not
	// tell "left alone" from "set".
	for (const Case& c : cases)
	{
		panel.SetVisible(c.startVisible);
		Block block(c.text);
		panel.ApplySettings(block.kv);
		EXPECT_EQ(c.visible, panel.IsVisible()) << c.text << " from " << c.startVisible;
	}

	panel.SetEnabled(false);
	Block none("");
	// Absent "enabled" means enabled, so an empty block switches a disabled panel back on.
	panel.ApplySettings(none.kv);
	EXPECT_TRUE(panel.IsEnabled());
	EXPECT_TRUE(panel.IsPaintBackgroundEnabled());
	Block off("enabled 0 paintbackground 0 paintborder 0 tabPosition 3 AutoResize 2 PinCorner 3 zpos 4");
	panel.ApplySettings(off.kv);
	EXPECT_FALSE(panel.IsEnabled());
	EXPECT_FALSE(panel.IsPaintBackgroundEnabled());
	EXPECT_FALSE(panel.IsPaintBorderEnabled());
	EXPECT_EQ(3, panel.GetTabPosition());
	EXPECT_EQ(2, panel.GetAutoResize());
	EXPECT_EQ(3, panel.GetPinCorner());
	EXPECT_EQ(4, panel.GetZPos());
	// The same empty block now separates the two kinds of key: tabPosition goes back to 0,
	// background painting stays off.
	panel.ApplySettings(none.kv);
	EXPECT_FALSE(panel.IsPaintBackgroundEnabled()) << "absent leaves background painting as it was";
	EXPECT_EQ(0, panel.GetTabPosition());
}

TEST_F(PanelSettingsTest, SizeNameAndTooltipChangeOnlyWhenGiven)
{
	panel.SetSize(40, 30);
	Block tall("tall 99");
	panel.ApplySettings(tall.kv);
	EXPECT_EQ(40, panel.GetWide());
	EXPECT_EQ(99, panel.GetTall());
	// A number beyond int must give the largest int, not a wrapped or negative width.
	Block huge("wide 99999999999");
	panel.ApplySettings(huge.kv);
	EXPECT_EQ(INT_MAX, panel.GetWide());

	Block emptyTip("tooltiptext \"\"");
	panel.ApplySettings(emptyTip.kv);
	Block out("");
	// The empty text was ignored, so there is nothing to write and the key must be missing
	// altogether.
	panel.GetSettings(out.kv);
	EXPECT_EQ(nullptr, out.kv->FindKey("tooltiptext"));
	Block tip("tooltiptext \"Opens the door\" fieldName door");
	panel.ApplySettings(tip.kv);
	EXPECT_STREQ("Opens the door", panel.GetTooltip()->GetText());
	EXPECT_STREQ("door", panel.GetName());
	// Once a text and a name are set, a block with an empty text and no name must leave both.
	panel.ApplySettings(emptyTip.kv);
	EXPECT_STREQ("Opens the door", panel.GetTooltip()->GetText());
	EXPECT_STREQ("door", panel.GetName());
	Block again("");
	panel.GetSettings(again.kv);
	EXPECT_STREQ("Opens the door", again.kv->GetString("tooltiptext"));
}

TEST_F(PanelSettingsTest, AProportionalPanelComesBackWithinTruncation)
{
	// Must be set before the settings are applied, because the flag is read while they are.
	panel.SetProportional(true);
	Block block("xpos r40 ypos c-33 wide 101 tall 57 zpos 2");
	panel.ApplySettings(block.kv);
	int x, y, wide, tall;
	panel.GetBounds(x, y, wide, tall);
	// 768 / 480 = 1.6: 40 -> 64, -33 -> -52, 101 -> 161, 57 -> 91.
	EXPECT_EQ(1024 - 64, x);
	EXPECT_EQ(384 - 52, y);
	EXPECT_EQ(161, wide);
	EXPECT_EQ(91, tall);

	Block saved("");
	panel.GetSettings(saved.kv);
	Panel copy(nullptr, "copy");
	copy.SetProportional(true);
	copy.ApplySettings(saved.kv);
	int cx, cy, cwide, ctall;
	copy.GetBounds(cx, cy, cwide, ctall);
	// Truncating in both directions can lose two pixels: the height 91 is saved as 56 (91 / 1.6 =
	// 56.9) and read back as 89 (56 * 1.6 = 89.6).
	for (auto [original, restored] : {std::pair{x, cx}, {y, cy}, {wide, cwide}, {tall, ctall}})
		EXPECT_LE(std::abs(original - restored), 2) << original << " came back as " << restored;
	EXPECT_EQ(2, copy.GetZPos());
}

TEST_F(PanelSettingsTest, KeysNamingAnimationVariablesSetThem)
{
	Block block("Alpha 128 paintbackgroundtype 9");
	panel.ApplySettings(block.kv);
	EXPECT_EQ(128, panel.GetAlpha());
	// The setter would hold the type to 2 at most; a value from a block goes into the variable
	// without passing through it.
	EXPECT_EQ(9, panel.GetPaintBackgroundType()) << "the variable is set as stored, unclamped";
	// No frame has run, so no scheme has been applied yet; the texture can only come from the
	// defaults that ApplySettings itself puts in first.
	EXPECT_NE(kInvalidTexture, panel.GetBackgroundTexture(1)) << "defaults applied first";
}
} // namespace
