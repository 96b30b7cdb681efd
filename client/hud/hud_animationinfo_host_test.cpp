// The animation info element under the host: what "cl_animationinfo" watches
// and the list it draws.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/entry/client_host_test_util.h"
#include "client/hud/hud.h"
#include "client/hud/hud_animationinfo.h"
#include "client/hud/hud_test_util.h"
#include "client/panex/clientpanex.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
std::vector<HudDrawnText> InfoTexts(CHudAnimationInfo* info) { return HudTextsOf(info->GetPanelHandle()); }

class AnimationInfoTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		info = dynamic_cast<CHudAnimationInfo*>(gHUD.FindElement("CHudAnimationInfo"));
		ASSERT_NE(info, nullptr);
	}
	void TearDown() override { HostConsole().ExecuteLine("cl_animationinfo"); }

	CHudAnimationInfo* info = nullptr;

private:
	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(AnimationInfoTest, TheCommandWatchesAnElementOrAPanelByNameAndClearsWithoutOne)
{
	auto* health = dynamic_cast<panex::Panel*>(gHUD.FindElement("CHudHealth"));
	auto* power = dynamic_cast<panex::Panel*>(gHUD.FindElement("CHudSuitPower"));
	ASSERT_NE(health, nullptr);
	ASSERT_NE(power, nullptr);
	struct Row
	{
		const char* line;
		panex::Panel* watched;
		const char* message;
	} rows[] = {
		{"cl_animationinfo chudhealth", health, ""},
		// Two arguments clear, as none does.
		{"cl_animationinfo CHudHealth CHudSuitPower", nullptr, ""},
		{"cl_animationinfo CHudHealth", health, ""},
		{"cl_animationinfo", nullptr, ""},
		// Not an element's name but a panel's below the root.
		{"cl_animationinfo HudSuitPower", power, ""},
		// Nothing by that name leaves the watched panel as it was.
		{"cl_animationinfo NoSuchThing", power, "No such element NoSuchThing\n"},
	};
	for (const Row& row : rows)
	{
		qv::LogCapture log;
		HostConsole().ExecuteLine(row.line);
		EXPECT_EQ(info->GetWatch(), row.watched) << row.line;
		EXPECT_EQ(log.Text(), row.message) << row.line;
	}
}

TEST_F(AnimationInfoTest, AWatchedPanelThatIsDeletedIsWatchedNoMore)
{
	auto* probe = new panex::Panel(nullptr, "AnimationInfoProbe");
	probe->SetParent(GetClientRootPanel());
	HostConsole().ExecuteLine("cl_animationinfo AnimationInfoProbe");
	ASSERT_EQ(info->GetWatch(), probe);
	delete probe;
	EXPECT_EQ(info->GetWatch(), nullptr);
	// The next frames paint nothing of it rather than reading a freed panel.
	ClientTestHost().RunTicks(2);
	EXPECT_TRUE(InfoTexts(info).empty());
}

TEST_F(AnimationInfoTest, ItListsTheWatchedPanelsVariablesThenItsPlaceAndShowsOnlyWhileWatching)
{
	ClientTestHost().RunTicks(1);
	EXPECT_TRUE(InfoTexts(info).empty());
	EXPECT_FALSE(info->IsActive());

	HostConsole().ExecuteLine("cl_animationinfo CHudSuitPower");
	ClientTestHost().RunTicks(1);
	std::vector<HudDrawnText> texts = InfoTexts(info);
	ASSERT_GT(texts.size(), 4u);
	EXPECT_EQ(texts[0].text, "CHudSuitPower");
	EXPECT_EQ(texts[0].x, 15);
	EXPECT_EQ(texts[0].y, 50);
	// Each line: a marker in the colour of a colour value (clear otherwise), then the text.
	const HudDrawnText* colourLine = nullptr;
	for (size_t i = 1; i < texts.size(); ++i)
		if (texts[i].text.rfind("AuxPowerColor ", 0) == 0)
			colourLine = &texts[i];
	ASSERT_NE(colourLine, nullptr);
	const HudDrawnText& marker = colourLine[-1];
	EXPECT_EQ(marker.text, "O->");
	char expected[128];
	snprintf(expected, sizeof(expected), "%-30s %-20s (%i, %i, %i, %i)", "AuxPowerColor", "Color", marker.color.r(),
			 marker.color.g(), marker.color.b(), marker.color.a());
	EXPECT_EQ(colourLine->text, expected);
	EXPECT_EQ(marker.x, 25);
	EXPECT_NE(marker.color, Color(0, 0, 0, 0));

	int x, y, wide, tall;
	info->GetWatch()->GetBounds(x, y, wide, tall);
	char size[128];
	snprintf(size, sizeof(size), "%-30s %-20s (%i %i)", "Size", "size", wide, tall);
	EXPECT_EQ(texts.back().text, size);
	EXPECT_EQ(texts[texts.size() - 2].color, Color(0, 0, 0, 0));
}

TEST_F(AnimationInfoTest, ALongListGoesOnInASecondColumn)
{
	CHostGui& gui = ClientTestHost().Gui();
	int screenWide, screenTall;
	gui.GetScreenSize(screenWide, screenTall);
	HostConsole().ExecuteLine("cl_animationinfo CHudSuitPower");
	// Fonts scale with the screen's height; the list's top stays at 50.
	gui.SetScreenSize(640, 64);
	// One frame gives the panels the new screen's fonts, the next paints with them.
	ClientTestHost().RunTicks(2);
	std::vector<HudDrawnText> texts = InfoTexts(info);
	// Back to the old size within the test: the change, passed down the panels a level
	// a frame, rebuilds the viewport's panels.
	gui.SetScreenSize(screenWide, screenTall);
	ClientTestHost().RunTicks(5);
	bool secondColumn = false;
	for (const HudDrawnText& text : texts)
		if (text.text == "O->" && text.x == 25 + 300 && text.y == 50)
			secondColumn = true;
	EXPECT_TRUE(secondColumn);
}

TEST_F(AnimationInfoTest, CompletionOffersTheElementsWhoseNamesBeginWithTheText)
{
	char entries[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
	int count = CompleteAnimationInfo("cl_animationinfo chudsu", entries);
	std::vector<std::string> offered(entries, entries + count);
	EXPECT_EQ(offered, (std::vector<std::string>{"cl_animationinfo CHudSuitPower"}));
	// Nothing typed: every element, never more than the room.
	count = CompleteAnimationInfo("cl_animationinfo ", entries);
	EXPECT_EQ(count, std::min<int>(static_cast<int>(gHUD.Elements().size()), COMMAND_COMPLETION_MAXITEMS));
}
} // namespace
