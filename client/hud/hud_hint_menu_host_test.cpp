// The hint and the server's menu under the host: hint pieces in two columns
// with the keys bound to their commands, and menus from "ShowMenu" messages,
// their items and choices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/hud/hud_hintdisplay.h"
#include "client/hud/hud_test_util.h"
#include "client/hud/hud_text_test_util.h"
#include "client/panex/label.h"
#include "client/panex/toolkit.h"
#include "platform/engine/panex/isurface.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_input.h"
#include "platform/brodel0/dbg.h"
#include "platform/testing/qv_testing.h"

namespace
{
// One label's text and position, so that a whole hint layout can be compared with a single
// EXPECT_EQ.
struct LabelPlace
{
	std::string text;
	int x, y;
	bool operator==(const LabelPlace& other) const
	{
		return text == other.text && x == other.x && y == other.y;
	}
};

// gtest finds this operator by argument lookup and prints readable places when a comparison fails.
std::ostream& operator<<(std::ostream& out, const LabelPlace& place)
{
	return out << "\"" << place.text << "\"@" << place.x << "," << place.y;
}

// Each test runs in its own started level, held by m_level until the fixture is destroyed. The
// hint belongs to gHUD, so the pointer is only borrowed, and changes a test makes to the hint are
// not undone here.
class HintTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		hint = dynamic_cast<CHudHintDisplay*>(gHUD.FindElement("CHudHintDisplay"));
		ASSERT_NE(hint, nullptr);
		hint->PerformApplySchemeSettings();
		ClientTestHost().Input().RunCommand({"bind", "e", "+use"});
		ClientTestHost().Input().RunCommand({"bind", "space", "+jump"});
	}
	// The bindings live in the shared host, so they are cleared to keep them out of later tests.
	void TearDown() override { ClientTestHost().Input().ClearBindings(); }
	std::vector<LabelPlace> Places()
	{
		std::vector<LabelPlace> out;
		for (panex::Label* label : hint->m_Labels)
		{
			char text[128];
			label->GetText(text, sizeof(text));
			int x, y;
			label->GetPos(x, y);
			out.push_back({text, x, y});
		}
		return out;
	}
	// Adds up the widths the surface gives, so the expected positions follow the host's font
	// instead of fixed numbers.
	int Wide(panex::HFont font, const std::string& text)
	{
		int w = 0;
		for (char c : text)
			w += panex::GetSurface()->GetCharacterWidth(font, c);
		return w;
	}
	CHudHintDisplay* hint = nullptr;

private:
	std::unique_ptr<ClientLevel> m_level;
};

// The second column starts after the widest piece of the first, so in Hint_UseDoor it is " to open
// the door" and not "Press " that places the key. Keys are measured in the large font and text in
// the small one. The second column also sits lower by half the difference in font heights,
// whichever kind of piece it holds.
TEST_F(HintTest, PiecesAlternateBetweenTextAndKeyColumnsWithTheBoundKeys)
{
	const int hL = panex::GetSurface()->GetFontTall(hint->m_hLargeFont);
	const int hS = panex::GetSurface()->GetFontTall(hint->m_hSmallFont);
	const int x0 = static_cast<int>(hint->m_iTextX);
	const int y0 = static_cast<int>(hint->m_iTextY);
	const int row = static_cast<int>(hL + hint->m_iTextGapY);
	const int gap = static_cast<int>(hint->m_iTextGapX);
	struct Row
	{
		const char* token;
		std::vector<LabelPlace> places;
	} rows[] = {
		{"#Hint_UseDoor",
		 {{"Press ", x0, y0},
		  {"E", x0 + Wide(hint->m_hSmallFont, " to open the door") + gap, y0 + (hL - hS) / 2},
		  {" to open the door", x0, y0 + row}}},
		{"Hint_JumpFirst",
		 {{"SPACE", x0, y0}, {"jumps over the desk", x0 + Wide(hint->m_hLargeFont, "SPACE") + gap, y0 + (hL - hS) / 2}}},
		{"Hint_Unbound",
		 {{"Try ", x0, y0},
		  {"< NOT BOUND >", x0 + Wide(hint->m_hSmallFont, "Try ") + gap, y0 + (hL - hS) / 2}}},
	};
	for (const Row& r : rows)
	{
		// Tokens work with or without the leading #, and each call replaces the labels of the call
		// before.
		EXPECT_TRUE(hint->SetHintText(r.token)) << r.token;
		EXPECT_EQ(Places(), r.places) << r.token;
	}
	// Three pieces make two rows: the panel is tall enough for both.
	hint->SetHintText("Hint_UseDoor");
	EXPECT_EQ(hint->GetTall(), y0 + 2 * row);
	// An empty hint and an unknown one are both refused, and the labels of the earlier hint do not
	// survive them.
	EXPECT_FALSE(hint->SetHintText("Hint_Empty"));
	EXPECT_FALSE(hint->SetHintText("No_Such_Hint"));
	EXPECT_TRUE(hint->m_Labels.empty());
}

TEST_F(HintTest, MarginsThatAreNotWholeAreSummedBeforeTheyAreCut)
{
	// As a scaled screen gives them (8 x 1.6, 5 x 1.6 ...).
	const float saved[] = {hint->m_iTextX, hint->m_iTextY, hint->m_iTextGapX, hint->m_iTextGapY};
	// The fractions are picked so that the order of rounding shows: 4.8 + 8.6 adds 13 to the key's
	// x when cut after the sum, but 4 + 8 would add only 12.
	hint->m_iTextX = 8.6f;
	hint->m_iTextY = 8.6f;
	hint->m_iTextGapX = 4.8f;
	hint->m_iTextGapY = 12.8f;
	const bool shown = hint->SetHintText("Hint_UseDoor");
	const std::vector<LabelPlace> places = Places();
	const int tall = hint->GetTall(), wide = hint->GetWide();
	// Put back before the first ASSERT, which leaves the test at once on failure and would
	// otherwise leave the shared hint with these margins.
	hint->m_iTextX = saved[0];
	hint->m_iTextY = saved[1];
	hint->m_iTextGapX = saved[2];
	hint->m_iTextGapY = saved[3];
	ASSERT_TRUE(shown);
	ASSERT_EQ(places.size(), 3u);
	const int hL = panex::GetSurface()->GetFontTall(hint->m_hLargeFont);
	const int hS = panex::GetSurface()->GetFontTall(hint->m_hSmallFont);
	const int w0 = Wide(hint->m_hSmallFont, " to open the door");
	const int w1 = Wide(hint->m_hLargeFont, "E");
	EXPECT_EQ(places[0], (LabelPlace{"Press ", 8, 8}));
	EXPECT_EQ(places[1], (LabelPlace{"E", static_cast<int>(w0 + 4.8f + 8.6f), static_cast<int>(8.6f + (hL - hS) / 2)}));
	EXPECT_EQ(places[2], (LabelPlace{" to open the door", 8, static_cast<int>(8.6f + hL + 12.8f)}));
	// The margins add up to 8.6 + 2 * 12.8 = 34.2, so 34 is expected on top of the two font
	// heights; cutting each part first would give 32.
	EXPECT_EQ(tall, static_cast<int>(8.6f + 2 * (hL + 12.8f)));
	EXPECT_EQ(wide, static_cast<int>(w0 + 4.8f + 8.6f + w1 + 8.6f));
}

// The right edge starts at 700 + 200 = 900. The panel takes a new width from its text, so its x
// has to move to keep that edge, while y stays.
TEST_F(HintTest, APanelPinnedRightKeepsItsRightEdge)
{
	hint->SetBounds(700, 300, 200, 60);
	hint->AddAlignmentFlags(panex::Panel::kAlignXRight);
	ASSERT_TRUE(hint->SetHintText("Hint_UseDoor"));
	int x, y;
	hint->GetPos(x, y);
	EXPECT_EQ(x + hint->GetWide(), 900);
	EXPECT_EQ(y, 300);
}

TEST_F(HintTest, TheMessageShowsTheHintOrHidesItAndNeedsOneString)
{
	SequenceLog sequences;
	qv::LogCapture log;
	SetDeveloperLevel(2);
	SendHudMessage("HintText", [](CBitBufferWriter& w) {
		w.WriteByte(1);
		w.WriteString("Hint_UseDoor");
	});
	EXPECT_TRUE(hint->IsVisible());
	EXPECT_EQ(hint->m_Labels.size(), 3u);
	SendHudMessage("HintText", [](CBitBufferWriter& w) {
		w.WriteByte(2);
		w.WriteString("Hint_JumpFirst");
	});
	// Hint_JumpFirst would make two labels, so three show that the message with a count of 2 was
	// dropped before it touched the hint.
	EXPECT_EQ(hint->m_Labels.size(), 3u); // unchanged
	SendHudMessage("HintText", [](CBitBufferWriter& w) {
		w.WriteByte(1);
		w.WriteString("No_Such_Hint");
	});
	SetDeveloperLevel(0);
	const std::string& text = log.Text();
	EXPECT_NE(text.find("CHudHintDisplay::MsgFunc_HintText: string count != 1."), std::string::npos);
	// The dropped message started no sequence; the unknown hint started the hiding one.
	EXPECT_EQ(sequences.Started(), (std::vector<std::string>{"HintMessageShow", "HintMessageHide"}));
}
} // namespace

#include "client/hud/hud_menu.h"

namespace
{
// Writes the fields in the order the menu reads them. With no slots the message closes the menu
// and carries no string.
void SendShowMenu(int slots, int displayTime, int more, const char* text)
{
	SendHudMessage("ShowMenu", [&](CBitBufferWriter& w) {
		w.WriteWord(slots);
		w.WriteChar(displayTime);
		w.WriteByte(more);
		if (slots)
			w.WriteString(text);
	});
}

class MenuTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		menu = dynamic_cast<CHudMenu*>(gHUD.FindElement("CHudMenu"));
		ASSERT_NE(menu, nullptr);
		menu->PerformApplySchemeSettings();
		menu->Reset();
		// A closing time of 1 second and a clock at 20 give the later tests round limits, such as
		// 21 for a menu closed at once.
		menu->m_flOpenCloseTime = 1.0f;
		SetClientTime(20.0f);
	}
	std::vector<std::string> Lines()
	{
		std::vector<std::string> out;
		for (const CHudMenu::ProcessedLine& line : menu->m_Processed)
		{
			std::string text;
			// A processed line is a start and a length within the menu's shared text, not a string
			// of its own, so it is copied by count.
			for (int i = 0; i < line.length; ++i)
				text += static_cast<char>(menu->m_szPrelocalisedMenuString[line.startchar + i]);
			out.push_back(std::to_string(line.menuitem) + ":" + text);
		}
		return out;
	}
	CHudMenu* menu = nullptr;

private:
	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(MenuTest, AMenuInTwoMessagesShowsJoinedWithItsNumberedItems)
{
	// 0x5 has bits 0 and 2 set, which offers slots 1 and 3. Nothing is split into lines until the
	// message that says no more will follow.
	SendShowMenu(0x5, 0, 1, "Choose a drink:\n->1. Coffee\n");
	EXPECT_TRUE(menu->m_fWaitingForMore);
	EXPECT_TRUE(menu->m_Processed.empty());
	SendShowMenu(0x5, 0, 0, "->3. Tea\r\nCancel with 0");
	EXPECT_FALSE(menu->m_fWaitingForMore);
	// The arrow is removed, the number stays in the text, and "\r\n" leaves no stray character.
	// Lines without an arrow get item 0, and the last one needs no line end.
	EXPECT_EQ(Lines(), (std::vector<std::string>{"0:Choose a drink:", "1:1. Coffee", "3:3. Tea", "0:Cancel with 0"}));
	EXPECT_TRUE(menu->IsMenuOpen());
	EXPECT_TRUE(menu->ShouldDraw());
	const std::vector<HudDrawnText> texts = TextsDrawnBy([&] { menu->Paint(); });
	ASSERT_EQ(texts.size(), 4u);
	EXPECT_EQ(texts[2].text, "3. Tea");
	EXPECT_EQ(texts[2].x, 20);
	EXPECT_EQ(texts[2].color, menu->m_ItemColor);
	EXPECT_EQ(texts[0].color, menu->m_MenuColor);

	// A reset forgets the text still to come, not the menu on show.
	menu->Reset();
	// Only the gathering buffer is emptied; the lines on show point into the other one, so they
	// still paint.
	EXPECT_EQ(menu->m_szMenuString[0], '\0');
	const std::vector<HudDrawnText> after = TextsDrawnBy([&] { menu->Paint(); });
	ASSERT_EQ(after.size(), 4u);
	EXPECT_EQ(after[2].text, "3. Tea");
}

// The number may follow a blank or a sign, counts as 0 without digits and stops at 2147483647 when
// too large. The text after the arrow is kept as sent in each case.
TEST_F(MenuTest, TheItemNumberAfterTheArrowIsReadAsANumber)
{
	struct Row
	{
		const char* text;
		std::string line;
	} rows[] = {
		{"->7. Seven", "7:7. Seven"},
		{"-> 3. Blank first", "3: 3. Blank first"},
		{"->+2 Signed", "2:+2 Signed"},
		{"->-4 Below", "-4:-4 Below"},
		{"->. None", "0:. None"},
		{"->99999999999 Long", "2147483647:99999999999 Long"},
	};
	for (const Row& row : rows)
	{
		SendShowMenu(0x3ff, 0, 0, row.text);
		EXPECT_EQ(Lines(), std::vector<std::string>{row.line}) << row.text;
	}
}

TEST_F(MenuTest, OnlyOfferedSlotsAreSentAndTheMenuStaysForItsClosingTime)
{
	SendShowMenu(0x5, 0, 0, "->1. Coffee\n->3. Tea");
	CHostEngineClient& engineClient = ClientTestHost().EngineClient();
	// The host's engine client outlives a single test, so commands sent earlier are dropped first.
	engineClient.m_commands.clear();
	// 0x5 offers only 1 and 3. Slot 34 lands on the same bit as slot 2, which is not offered, so
	// it is refused as well.
	for (int slot : {0, 2, 4, 34}) // 34 is bit 1 again
		menu->SelectMenuItem(slot);
	EXPECT_TRUE(engineClient.m_commands.empty());
	EXPECT_TRUE(menu->IsMenuOpen());
	menu->SelectMenuItem(3);
	EXPECT_EQ(engineClient.m_commands, (std::vector<std::string>{"menuselect 3\n"}));
	EXPECT_FALSE(menu->IsMenuOpen());
	EXPECT_EQ(menu->m_nSelectedItem, 3);
	// Chosen at 20 with 1 second to close, the menu still draws at 20.9 and is gone at exactly 21.
	SetClientTime(20.9f);
	EXPECT_TRUE(menu->ShouldDraw());
	SetClientTime(21.0f);
	EXPECT_FALSE(menu->ShouldDraw());
}

TEST_F(MenuTest, WithoutADisplayTimeTheMenuStaysUntilTheServerClosesIt)
{
	SendShowMenu(0x1, 0, 0, "->1. Yes");
	SetClientTime(500.0f);
	EXPECT_TRUE(menu->ShouldDraw());
	// Closing takes effect at once for IsMenuOpen, but drawing goes on until 500 + 1 = 501.
	SendShowMenu(0, 0, 0, "");
	EXPECT_FALSE(menu->IsMenuOpen());
	EXPECT_TRUE(menu->ShouldDraw());
	SetClientTime(501.0f);
	EXPECT_FALSE(menu->ShouldDraw());

	// A display time of 2 s shows it for that and the closing time.
	SetClientTime(600.0f);
	// Shown from 600 for 2 seconds plus 1 for closing, so the limit is 603, which is itself
	// already too late.
	SendShowMenu(0x1, 2, 0, "->1. Yes");
	SetClientTime(602.9f);
	EXPECT_TRUE(menu->ShouldDraw());
	SetClientTime(603.0f);
	EXPECT_FALSE(menu->ShouldDraw());
}
} // namespace
