// The prediction dump panel under the host: what a dump lists, its colours,
// its columns by screen width, and an entity that goes away.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/hud/hud.h"
#include "client/hud/hud_pdumppanel.h"
#include "client/hud/hud_test_util.h"
#include "client/player/c_baseplayer.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"

namespace
{
std::vector<HudDrawnText> DumpTexts(CPDumpPanel* panel) { return HudTextsOf(panel->GetPanelHandle()); }

class PDumpTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		panel = GetPDumpPanel();
		ASSERT_NE(panel, nullptr);
		ASSERT_EQ(gHUD.FindElement("CPDumpPanel"), panel);
		player = C_BasePlayer::GetLocalPlayer();
		ASSERT_NE(player, nullptr);
	}
	void TearDown() override
	{
		HostConsole().ExecuteLine("cl_pdump -1");
		if (panel)
			panel->Clear();
	}

	CPDumpPanel* panel = nullptr;
	C_BasePlayer* player = nullptr;

private:
	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(PDumpTest, ColoursFollowNetworkedCheckedAndDifferenceLaterOnesWinning)
{
	struct Row
	{
		bool networked, noErrorCheck, differs, withinTolerance;
		Color color;
	} rows[] = {
		{false, false, false, false, Color(255, 255, 255, 255)},
		{true, false, false, false, Color(180, 180, 225, 255)},
		{true, true, false, false, Color(150, 180, 150, 255)},
		{true, false, true, true, Color(255, 255, 0, 255)},
		{false, false, true, true, Color(255, 255, 0, 255)},
		{true, false, true, false, Color(255, 0, 0, 255)},
		{true, true, true, false, Color(255, 0, 0, 255)},
		{false, false, true, false, Color(180, 180, 100, 255)},
	};
	for (const Row& row : rows)
	{
		CPDumpPanel::Entry entry{};
		entry.networked = row.networked;
		entry.noErrorCheck = row.noErrorCheck;
		entry.differs = row.differs;
		entry.withinTolerance = row.withinTolerance;
		EXPECT_EQ(CPDumpPanel::EntryColor(entry), row.color)
			<< row.networked << row.noErrorCheck << row.differs << row.withinTolerance;
	}
	panel->DumpCompare("Group", nullptr, true, false, false, false, "1");
	EXPECT_TRUE(panel->Entries().empty()) << "a field without text is left out";
}

TEST_F(PDumpTest, TheConsoleVariableDumpsThePlayersFieldsWithOneHeaderAGroup)
{
	HostConsole().ExecuteLine("cl_pdump 1");
	ClientTestHost().RunTicks(3);
	ASSERT_FALSE(panel->Entries().empty());
	bool networked = false, origin = false, collision = false;
	for (const CPDumpPanel::Entry& entry : panel->Entries())
	{
		networked |= entry.networked;
		origin |= std::string(entry.text).rfind("m_vecNetworkOrigin ", 0) == 0;
		collision |= std::string(entry.text).rfind("m_vecMins ", 0) == 0;
	}
	EXPECT_TRUE(networked);
	EXPECT_TRUE(origin);
	EXPECT_TRUE(collision) << "the player's collision box is predicted with it";

	std::vector<HudDrawnText> texts = DumpTexts(panel);
	ASSERT_FALSE(texts.empty());
	// The game's player registers no map class of its own: the title names its network class.
	EXPECT_EQ(texts[0].text, "entity # 1: QVplayer (classmap missing)");
	// Group headers are green; one for each run of entries of one group.
	int runs = 0;
	std::string last;
	for (const CPDumpPanel::Entry& entry : panel->Entries())
		if (strcasecmp(entry.group, last.c_str()) != 0)
		{
			++runs;
			last = entry.group;
		}
	int headers = 0;
	for (const HudDrawnText& text : texts)
		headers += text.color == Color(0, 255, 100, 255);
	// The list stops at the last column; at least the first run's header shows.
	EXPECT_GE(headers, 1);
	EXPECT_LE(headers, runs);
	EXPECT_EQ(texts.back().text, "Differs, networked");
}

TEST_F(PDumpTest, ScreenWidthGivesTheColumns)
{
	CHostGui& gui = ClientTestHost().Gui();
	int screenWide, screenTall;
	gui.GetScreenSize(screenWide, screenTall);
	struct Row
	{
		int wide;
		size_t columns;
	} rows[] = {{1024, 2}, {300, 1}, {4000, 5}};
	for (const Row& row : rows)
	{
		// The player's entry keeps the panel painting; the list is only fillers.
		panel->DumpEntity(player, 0);
		panel->Clear();
		for (int i = 0; i < 400; ++i)
			panel->DumpCompare("Filler", "m_filler", false, false, false, false, "0");
		gui.SetScreenSize(row.wide, 240);
		// The fonts of the new screen now, not a frame later.
		panel->InvalidateLayout(false, true);
		panel->PerformApplySchemeSettings();
		// Painted at once: the next packet clears a dump that cl_pdump did not ask for.
		const size_t mark = ClientTestHost().Gui().Surface().DrawLog().size();
		panel->Paint();
		std::set<int> columns;
		for (const HudDrawnText& text : HudTextsSince(mark))
			if (text.color == Color(255, 255, 255, 255) && text.text == "m_filler 0")
				columns.insert(text.x);
		EXPECT_EQ(columns.size(), row.columns) << row.wide;
		if (!columns.empty())
		{
			EXPECT_EQ(*columns.begin(), 20);
		}
		if (columns.size() > 1)
		{
			EXPECT_EQ(*std::next(columns.begin()), 375);
		}
	}
	// The change goes down the panels a level a frame; it ends within the test.
	gui.SetScreenSize(screenWide, screenTall);
	ClientTestHost().RunTicks(5);
}

TEST_F(PDumpTest, ADeletedEntityClearsThePanelOnTheNextPaint)
{
	auto* entity = new C_BaseEntity;
	ASSERT_TRUE(entity->InitializeAsClientEntity(nullptr, 0));
	panel->DumpEntity(entity, 0);
	ASSERT_FALSE(panel->Entries().empty()) << "an entity not predicted is compared with itself";
	for (const CPDumpPanel::Entry& entry : panel->Entries())
		EXPECT_FALSE(entry.differs) << entry.text;
	entity->Release();
	ClientTestHost().RunTicks(1);
	EXPECT_TRUE(panel->Entries().empty());
	EXPECT_TRUE(DumpTexts(panel).empty());
}
} // namespace
