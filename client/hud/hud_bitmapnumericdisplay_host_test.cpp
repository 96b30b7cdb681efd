// The timer and the bitmap counter offered to HUD elements: the digits the
// counter draws and where, and the timer's text, glow and alpha.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "client/entry/client_host_test_util.h"
#include "client/hud/hud.h"
#include "client/hud/hud_bitmapnumericdisplay.h"
#include "client/panex/panelanimationvar.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/qvhost.h"

namespace
{
CGuiSurface& NumbersSurface() { return ClientTestHost().Gui().Surface(); }

// The mark is the log's size before a drawing call, so the result is just what that call drew. A
// mark beyond the end, as after the log was emptied, is cut to its size and gives no commands.
std::vector<CGuiDrawCommand> NumbersDrawnSince(size_t mark)
{
	const auto& log = NumbersSurface().DrawLog();
	return std::vector<CGuiDrawCommand>(log.begin() + std::min(mark, log.size()), log.end());
}

// Each test runs in a level of its own, which ends with the fixture. What is put into gHUD, such
// as the digit icons, is looked up again by later tests and not added twice.
class HudNumbersTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
	}

private:
	std::unique_ptr<ClientLevel> m_level;
};

// The ten digit icons, 10 x 20 texels each, added once for the whole program.
void AddDigitIcons()
{
	for (int digit = 0; digit < 10; ++digit)
	{
		char name[16];
		std::snprintf(name, sizeof(name), "number_%d", digit);
		if (gHUD.GetIcon(name))
			continue;
		CHudTexture icon;
		std::snprintf(icon.szShortName, sizeof(icon.szShortName), "%s", name);
		std::snprintf(icon.szTextureFile, sizeof(icon.szTextureFile), "%s", "sprites/crosshairs");
		// The order is left, right, top, bottom: digit 3 covers 30 to 40 across and 0 to 20 down.
		icon.rc[0] = digit * 10, icon.rc[1] = digit * 10 + 10, icon.rc[2] = 0, icon.rc[3] = 20;
		gHUD.AddSearchableHudIcon(icon);
	}
}

// Tells a drawn digit by its texture id. The ten icons name the same texture file, so this relies
// on each having an id of its own: with a shared one every digit would read as 0.
int DigitOf(int textureId)
{
	for (int digit = 0; digit < 10; ++digit)
	{
		char name[16];
		std::snprintf(name, sizeof(name), "number_%d", digit);
		if (CHudTexture* icon = gHUD.GetIcon(name); icon && icon->textureId == textureId)
			return digit;
	}
	return -1;
}

TEST_F(HudNumbersTest, TheCounterDrawsItsDigitsRightAlignedAndWithinFivePlaces)
{
	AddDigitIcons();
	CHudBitmapNumericDisplay counter(nullptr, "TestCounter");
	counter.digit_height = 40; // twice the icons' height: each digit 20 x 40
	// The number ends at x = 200 and each digit is 20 wide, so firstX is 200 less 20 a digit: 42
	// starts at 160, and 5 padded to three digits at 140.
	struct Row
	{
		int value, minDigits;
		std::string digits;
		int firstX;
	} rows[] = {
		{7, 1, "7", 180},
		{42, 1, "42", 160},
		{0, 1, "0", 180},
		{5, 3, "005", 140},
		{99999, 1, "99999", 100},
		// The sixth digit has no place, and a digit below 0 no icon.
		{100000, 1, "99999", 100},
		{-5, 1, "0", 180},
	};
	for (const Row& row : rows)
	{
		size_t mark = NumbersSurface().DrawLog().size();
		counter.PaintNumbers(200, 30, row.value, Color(255, 255, 255, 255), row.minDigits);
		std::string digits;
		std::vector<CGuiDrawCommand> drawn = NumbersDrawnSince(mark);
		for (size_t i = 0; i < drawn.size(); ++i)
		{
			// An unknown texture gives -1 and so the character before '0', a slash, which fails
			// the comparison below instead of passing for a digit.
			digits += static_cast<char>('0' + DigitOf(drawn[i].texture));
			EXPECT_EQ(drawn[i].x0, row.firstX + 20 * static_cast<int>(i)) << row.value;
			EXPECT_EQ(drawn[i].x1 - drawn[i].x0, 20) << row.value;
			EXPECT_EQ(drawn[i].y1 - drawn[i].y0, 40) << row.value;
		}
		EXPECT_EQ(digits, row.digits) << row.value;
	}
}

TEST_F(HudNumbersTest, TheCounterDrawsNothingWithoutAZeroIconOfSomeHeight)
{
	AddDigitIcons();
	CHudBitmapNumericDisplay counter(nullptr, "TestCounter");
	CHudTexture* zero = gHUD.GetIcon("number_0");
	ASSERT_NE(zero, nullptr);
	// PaintNumbers divides by this icon's height, so a flat icon must stop it first. The icon is
	// shared by the whole program, and its bottom is put back before anything is checked.
	const int32_t bottom = zero->rc[3];
	zero->rc[3] = zero->rc[2];
	size_t mark = NumbersSurface().DrawLog().size();
	counter.PaintNumbers(200, 30, 12, Color(255, 255, 255, 255));
	zero->rc[3] = bottom;
	EXPECT_TRUE(NumbersDrawnSince(mark).empty());
}

TEST_F(HudNumbersTest, TheTimerShowsMinutesAndSecondsWithItsGlowAndAlphaEveryFrameAlike)
{
	CHudBaseTimer timer(nullptr, "TestTimer");
	timer.PerformApplySchemeSettings();
	timer.SetMinutes(3);
	timer.SetSeconds(7);
	timer.m_flBlur = 1.5f;
	timer.m_flAlphaOverride = 128.0f;
	timer.SetFgColor(Color(200, 100, 50, 200));
	timer.SetLabel(u"Left");
	// One frame would not show a colour that is scaled and kept: alpha 200 would paint as 100 in
	// the first frame and as 50 in the second.
	for (int frame = 0; frame < 2; ++frame)
	{
		size_t mark = NumbersSurface().DrawLog().size();
		timer.Paint();
		std::string text;
		std::vector<int> alphas; // one a character
		std::vector<int> labelAlphas;
		for (const CGuiDrawCommand& command : NumbersDrawnSince(mark))
		{
			if (command.kind != CGuiDrawCommand::kText)
				continue;
			// The font is what tells the label's text from the digits.
			if (command.font == timer.m_hTextFont)
			{
				// One entry a character makes the result independent of how many characters the
				// surface puts into one command.
				for (size_t i = 0; i < NumbersSurface().TextOf(command).size(); ++i)
					labelAlphas.push_back(command.color.a());
				continue;
			}
			for (char16_t c : NumbersSurface().TextOf(command))
			{
				text += static_cast<char>(c);
				alphas.push_back(command.color.a());
			}
		}
		// The plain pass, one glow at full alpha and one at half: 200 * 128 / 255 = 100, then 50.
		EXPECT_EQ(text, "3:073:073:07") << "frame " << frame;
		EXPECT_EQ(alphas, (std::vector<int>{100, 100, 100, 100, 100, 100, 100, 100, 50, 50, 50, 50}))
			<< "frame " << frame;
		// Four letters, four alphas: the label is drawn once and takes no part in the glow passes.
		EXPECT_EQ(labelAlphas, (std::vector<int>{100, 100, 100, 100})) << "the label fades with the number, frame " << frame;
	}
	EXPECT_EQ(timer.GetFgColor(), Color(200, 100, 50, 200)) << "the panel's own colour keeps its alpha";

	// The timer's own map declares the numeric display's variables again, with its two.
	std::vector<std::string> names;
	const panex::PanelAnimationMap* map = timer.GetAnimMap();
	ASSERT_NE(map, nullptr);
	for (int i = 0; i < map->variables.Count(); ++i)
		names.push_back(map->variables[i].scriptName);
	// The list is compared in order, so a variable added, dropped or moved in the timer's
	// declarations needs the same change here.
	EXPECT_EQ(names, (std::vector<std::string>{"Blur", "Alpha", "TextColor", "SecondaryColor", "NumberFont",
											   "NumberGlowFont", "SmallNumberFont", "TextFont", "text_xpos",
											   "text_ypos", "digit_xpos", "digit_ypos", "digit2_xpos",
											   "digit2_ypos"}));
}
} // namespace
