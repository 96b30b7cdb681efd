// Text messages and the chat under the host: "#" references, the routing of
// "TextMsg", the chat's lines with their breaks, flashes and expiry, and the
// input line's keys. The chat shows only in a game of several player slots.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "client/hud/hud_chat.h"
#include "client/hud/hud_text_test_util.h"
#include "client/hud/hud_textmessage.h"
#include "client/view/clientmode.h"
#include "client/view/centerprint.h"
#include "client/view/globalpanels.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/host_client_services.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Casting each char16_t to char keeps ASCII intact, which covers the texts these tests send.
std::string LineText(CBaseHudChatLine* line)
{
	char16_t wide[512];
	line->GetText(0, wide, sizeof(wide));
	std::string out;
	for (const char16_t* c = wide; *c; ++c)
		out += static_cast<char>(*c);
	return out;
}

// Writes a fixed shape: the destination byte, the text, then exactly four parameter strings.
// Missing parameters go out as empty strings and a fifth would be left out, so {"x"} is sent as
// "x" and three empty ones.
void SendTextMsg(int destination, const char* text, std::vector<const char*> parameters = {})
{
	SendHudMessage("TextMsg", [&](CBitBufferWriter& w) {
		w.WriteByte(destination);
		w.WriteString(text);
		for (size_t i = 0; i < 4; ++i)
			w.WriteString(i < parameters.size() ? parameters[i] : "");
	});
}

// The bytes around the text are the same on each call, so callers vary just the text.
void SendSayText(const char* text)
{
	SendHudMessage("SayText", [&](CBitBufferWriter& w) {
		w.WriteByte(2);
		w.WriteString(text);
		w.WriteByte(1);
	});
}

// Gives each test a started level and a clock at 100 seconds, so expected times can be written as
// offsets from that. The slot count and the text-message variable outlive a test, so TearDown has
// to put them back.
class ChatTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		chat = dynamic_cast<CHudChat*>(gHUD.FindElement("CHudChat"));
		ASSERT_NE(chat, nullptr);
		// Read before the next line overwrites it, because TearDown restores this value.
		m_maxClients = g_engineGlobals->maxClients;
		g_engineGlobals->maxClients = 2; // a game of several players
		// Stopping message mode also empties the chat: the tests call it between messages and then
		// expect to see just the new lines.
		chat->StopMessageMode();
		chat->PerformApplySchemeSettings();
		for (int i = 0; i < CBaseHudChat::kChatLines; ++i)
			chat->GetLine(i)->PerformApplySchemeSettings();
		chat->GetInputLine()->PerformApplySchemeSettings();
		SetClientTime(100.0f);
		chat->OnTick(); // the lines take the panel's width
		// The wrapping test divides this width into characters, so a panel that has not been laid
		// out must fail here and not there.
		ASSERT_GT(chat->GetLine(0)->GetWide(), 100);
		internalCenterPrint->ClearMessage();
	}
	// What the centre print shows now: its text while it is due to show, else nothing.
	static std::vector<std::string> CentrePrinted()
	{
		CCenterStringLabel* label = internalCenterPrint->GetLabel();
		if (!label || label->ExpiryTime() <= 0.0f)
			return {};
		char text[512];
		label->GetText(text, sizeof(text));
		return {text};
	}
	void TearDown() override
	{
		g_engineGlobals->maxClients = m_maxClients;
		// TearDown also runs when an ASSERT in SetUp has failed, and chat may still be null then.
		if (chat)
			chat->StopMessageMode();
		if (ConVar* var = cvar->FindVar("cl_showtextmsg"))
			var->SetValueInt(1);
	}
	// The visible lines' texts, oldest first.
	std::vector<std::string> Shown()
	{
		// Slots are reused, so a slot's index says nothing about age. The key is the start time
		// times 1000 plus the line's count: two lines of one message at 100 seconds with counts 4
		// and 5 sort as 100004 and 100005, and a line from 101 seconds comes after both while
		// counts stay below 1000.
		std::vector<std::pair<float, std::string>> lines;
		for (int i = 0; i < CBaseHudChat::kChatLines; ++i)
			if (chat->GetLine(i)->IsVisible())
				lines.push_back({chat->GetLine(i)->m_flStartTime * 1000 + chat->GetLine(i)->m_nCount,
								 LineText(chat->GetLine(i))});
		std::sort(lines.begin(), lines.end());
		std::vector<std::string> out;
		for (auto& line : lines)
			out.push_back(line.second);
		return out;
	}
	CHostEngineClient& Engine() { return ClientTestHost().EngineClient(); }
	CHudChat* chat = nullptr;

private:
	std::unique_ptr<ClientLevel> m_level;
	int m_maxClients = 1;
};

TEST_F(ChatTest, TitleReferencesExpandInTextAndLookUpsRedirectTheDestination)
{
	char out[64];
	EXPECT_STREQ(hudtextmessage->LocaliseTextString("Note: #OFFICE_CENTRE_NOTE!", out, sizeof(out)),
				 "Note: The printer is out of paper.!");
	// A title whose text is a "#" token gives the token's localised text.
	EXPECT_STREQ(hudtextmessage->LocaliseTextString("#OFFICE_CALLED", out, sizeof(out)), "The boss is calling you.");
	// An unknown title and a "#" with no name after it both stay in the text as they were.
	EXPECT_STREQ(hudtextmessage->LocaliseTextString("#NOT_A_TITLE and #", out, sizeof(out)), "#NOT_A_TITLE and #");
	// Eight characters hold seven of the text and the terminator, hence "The pri". The buffered
	// form below is cut in the same way, to 1023 characters.
	char small[8];
	EXPECT_STREQ(hudtextmessage->LocaliseTextString("#OFFICE_CENTRE_NOTE", small, sizeof(small)), "The pri");
	EXPECT_EQ(std::string(hudtextmessage->BufferedLocaliseTextString(std::string(3000, 'x').c_str())).size(), 1023u);

	// The destination goes in as 2 each time, so the checks tell a title that redirects (it
	// becomes 4) from one that leaves it alone.
	int destination = 2;
	EXPECT_STREQ(hudtextmessage->LookupString("#OFFICE_CENTRE_NOTE", &destination), "The printer is out of paper.");
	EXPECT_EQ(destination, 4);
	destination = 2;
	EXPECT_STREQ(hudtextmessage->LookupString("#OFFICE_WELCOME", &destination), "Monday morning at Quorvane Ltd.");
	EXPECT_EQ(destination, 2); // a title shown on screen names no destination
	EXPECT_STREQ(hudtextmessage->LookupString("#MISSING", &destination), "#MISSING");
	EXPECT_STREQ(hudtextmessage->LookupString(nullptr), "");
}

// Each row checks all three outputs, so text that turns up in a second place fails as well. The
// rows fix the template's rules: only "%s" is replaced, "%d" and "%n" stay as typed, a fifth "%s"
// has no parameter and stays, a parameter loses its final newline, and "\r" becomes "\n".
TEST_F(ChatTest, TextMsgBuildsItsTextFromTheTemplateAndPrintsWhereItIsSent)
{
	struct Row
	{
		int destination;
		const char* message;
		std::vector<const char*> parameters;
		const char* console; // null: none
		const char* centre;  // null: none
		const char* chat;    // null: none
	} rows[] = {
		{2, "Hello %s and %s\n", {"Ann\n", "#OFFICE_CENTRE_NOTE"}, "Hello Ann and The printer is out of paper.\n",
		 nullptr, nullptr},
		{1, "note", {}, "\x01note", nullptr, nullptr},
		{4, "middle %s", {"x"}, nullptr, "middle x", nullptr},
		{2, "#OFFICE_CENTRE_NOTE", {}, nullptr, "The printer is out of paper.", nullptr}, // the title redirects
		{2, "#NO_SUCH_TITLE", {}, "#NO_SUCH_TITLE", nullptr, nullptr},
		{2, "%d and %n then %s %s %s %s %s", {"a", "b", "c", "d"}, "%d and %n then a b c d %s", nullptr, nullptr},
		{2, "line\rbreak", {}, "line\nbreak", nullptr, nullptr},
		{3, "talk %s", {"to me"}, nullptr, nullptr, "talk to me"},
		{9, "nowhere", {}, nullptr, nullptr, nullptr},
	};
	for (const Row& row : rows)
	{
		// The centre print and the chat keep their text between rows, so both are emptied before
		// each send.
		internalCenterPrint->ClearMessage();
		chat->StopMessageMode();
		qv::LogCapture log;
		SendTextMsg(row.destination, row.message, row.parameters);
		EXPECT_EQ(log.Text(), row.console ? row.console : "") << row.message;
		EXPECT_EQ(CentrePrinted(),
				  row.centre ? std::vector<std::string>{row.centre} : std::vector<std::string>{})
			<< row.message;
		EXPECT_EQ(Shown(), row.chat ? std::vector<std::string>{row.chat} : std::vector<std::string>{})
			<< row.message;
	}
}

// Calls the handler directly with its own reader, because the point is how much was read. The
// reader covers exactly the bytes written, so zero bits left means that the byte and all five
// strings were consumed although nothing was printed.
TEST_F(ChatTest, WithTextMessagesOffTheMessageIsReadButNothingShows)
{
	cvar->FindVar("cl_showtextmsg")->SetValueInt(0);
	uint8_t bytes[256];
	CBitBufferWriter w(bytes, sizeof(bytes));
	w.WriteByte(2);
	for (const char* text : {"hidden %s", "a", "b", "c", "d"})
		w.WriteString(text);
	CBitBufferReader reader(bytes, w.GetNumBytesWritten());
	qv::LogCapture log;
	HudTextMsg(reader, chat);
	EXPECT_EQ(log.Text(), "");
	EXPECT_EQ(reader.GetNumBitsLeft(), 0);
}

TEST_F(ChatTest, LinesSplitAtBreaksAndTheWidthAndASeventhReplacesTheOldest)
{
	SendSayText("first\nsecond");
	EXPECT_EQ(Shown(), (std::vector<std::string>{"first", "second"}));
	chat->StopMessageMode();

	// The line's width holds (wide - 10) / char pixels; the font is fixed-metric.
	const int charWide = panex::GetSurface()->GetCharacterWidth(chat->GetLine(0)->GetFont(), 'a');
	// With a width of 210 and characters 10 wide, fits is 20 and word has 25 letters. "aa bb " and
	// 14 letters reach 20, so the line breaks at the last space and " cc" follows the letters. The
	// word alone has no space to break at and splits after 18 letters, leaving 7.
	const int fits = (chat->GetLine(0)->GetWide() - 10) / charWide; // the character that reaches it breaks
	const std::string word(fits + 5, 'w');
	SendSayText(("aa bb " + word.substr(0, fits - 6) + " cc").c_str());
	EXPECT_EQ(Shown(), (std::vector<std::string>{"aa bb", word.substr(0, fits - 6) + " cc"}));
	chat->StopMessageMode();
	SendSayText(word.c_str());
	EXPECT_EQ(Shown(), (std::vector<std::string>{word.substr(0, fits - 2), word.substr(fits - 2)}));
	chat->StopMessageMode();

	// Each message gets its own second, so the oldest of the six lines is unambiguous when the
	// seventh arrives.
	for (int i = 1; i <= 7; ++i)
	{
		SetClientTime(100.0f + i);
		SendSayText(("message " + std::to_string(i)).c_str());
	}
	EXPECT_EQ(Shown(), (std::vector<std::string>{"message 2", "message 3", "message 4", "message 5", "message 6",
												 "message 7"}));
	// "\x01" and "\x02" at the front and one final "\n" are dropped; nothing left shows nothing.
	chat->StopMessageMode();
	SendSayText("\x01\x02\nplain\n");
	SendSayText("\x01\n");
	EXPECT_EQ(Shown(), (std::vector<std::string>{"plain"}));
}

TEST_F(ChatTest, LinesFlashTowardWhiteFadeInTheirLastSecondAndExpire)
{
	SendSayText("hello");
	// Looks for the visible slot, so the test does not depend on which one the chat picks.
	CBaseHudChatLine* line = nullptr;
	for (int i = 0; i < CBaseHudChat::kChatLines; ++i)
		if (chat->GetLine(i)->IsVisible())
			line = chat->GetLine(i);
	ASSERT_NE(line, nullptr);
	// A base colour with two zero channels makes both effects readable. A flash of strength 0.875
	// lifts 0 to 223 and 200 to 248, and half a second before the end blue falls from 200 to 100
	// and alpha from 255 to 127.
	line->m_clrText = Color(0, 0, 200, 255);
	struct Row
	{
		float t;
		Color colour;
	} rows[] = {
		{0.0f, Color(255, 255, 255, 255)},     // the first flash at full strength
		{0.15625f, Color(0, 0, 200, 255)},     // cos at a quarter turn: no flash
		{0.625f, Color(223, 223, 248, 255)},   // the second flash, 1 - 0.125 strong
		{7.0f, Color(0, 0, 200, 255)},
		{11.5f, Color(0, 0, 100, 127)},        // half a second left
	};
	for (const Row& row : rows)
	{
		SetClientTime(100.0f + row.t);
		line->PerformFadeout();
		Color c = line->GetColorAt(0);
		EXPECT_EQ(c.r(), row.colour.r()) << row.t;
		EXPECT_EQ(c.g(), row.colour.g()) << row.t;
		EXPECT_EQ(c.b(), row.colour.b()) << row.t;
		EXPECT_EQ(c.a(), row.colour.a()) << row.t;
		// The fade recolours the line and must leave its text alone.
		EXPECT_EQ(LineText(line), "hello");
	}
	// A line lives 12 seconds from its start at 100. It is still there at 111.9 and gone at
	// exactly 112.0.
	SetClientTime(111.9f);
	chat->OnTick();
	EXPECT_TRUE(line->IsVisible());
	EXPECT_GT(chat->m_nVisibleHeight, chat->m_iFontHeight);
	SetClientTime(112.0f);
	chat->OnTick();
	EXPECT_FALSE(line->IsVisible());
	EXPECT_EQ(chat->m_nVisibleHeight, chat->m_iFontHeight + 2); // the input line's place stays
}

TEST_F(ChatTest, TheInputLineSendsSayOrSayTeamAndClosesOnItsKeys)
{
	struct Row
	{
		int mode;
		const char* typed;
		int key;
		const char* sent; // null: nothing
	} rows[] = {
		{1, "hello there", panex::KEY_ENTER, "say \"hello there\""},
		{2, "team only", CBaseHudChatEntry::kKeyPadEnter, "say_team \"team only\""},
		{1, "", panex::KEY_ENTER, nullptr},
		{1, "never sent", panex::KEY_ESCAPE, nullptr},
		{1, "a \"quote\"; quit", panex::KEY_ENTER, "say \"a 'quote'; quit\""}, // stays one argument
	};
	for (const Row& row : rows)
	{
		g_pClientMode->StartMessageMode(row.mode);
		ASSERT_TRUE(chat->GetInputLine()->IsVisible());
		EXPECT_EQ(g_pClientMode->GetMessagePanel(), chat->GetInputLine()->GetInputPanel());
		static_cast<panex::TextEntry*>(chat->GetInputLine()->GetInputPanel())->SetText(row.typed);
		// Cleared after the line has opened, so the list holds just what the key press sends.
		Engine().m_commands.clear();
		chat->GetInputLine()->m_pInput->OnKeyCodeTyped(static_cast<panex::KeyCode>(row.key));
		EXPECT_EQ(Engine().m_commands, row.sent ? std::vector<std::string>{row.sent} : std::vector<std::string>{})
			<< row.typed;
		EXPECT_FALSE(chat->GetInputLine()->IsVisible());
		EXPECT_EQ(g_pClientMode->GetMessagePanel(), nullptr);
	}
	// The chat's bindings are taken whether or not the line opens; others pass on.
	EXPECT_EQ(g_pClientMode->KeyInput(1, 'y', "messagemode"), 0);
	EXPECT_TRUE(chat->GetInputLine()->IsVisible());
	chat->StopMessageMode();
	// A result of 0 means that the binding was taken and 1 that it passes on. The trailing space
	// makes this a different binding, so the match has to be exact.
	EXPECT_EQ(g_pClientMode->KeyInput(1, 'y', "messagemode "), 1);
	EXPECT_FALSE(chat->GetInputLine()->IsVisible());
}

// One slot silences both message types, yet the "say" binding is still taken, so the key does not
// fall through to another action.
TEST_F(ChatTest, WithOnePlayerSlotNothingShowsAndNoInputOpens)
{
	g_engineGlobals->maxClients = 1;
	SendSayText("unseen");
	SendTextMsg(3, "talk");
	EXPECT_TRUE(Shown().empty());
	EXPECT_EQ(g_pClientMode->KeyInput(1, 'y', "say"), 0);
	EXPECT_FALSE(chat->GetInputLine()->IsVisible());
}
} // namespace
