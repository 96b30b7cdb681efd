// Close captions under the host: the tags, the repeat rules, missing tokens,
// the layout's wrapping and colours, the box's overflow, the network message
// and sentences.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/checksum/checksum_crc.h"
#include "brodel1/convar/convar.h"
#include "client/hud/hud_closecaption.h"
#include "client/hud/hud_text_test_util.h"
#include "client/panex/toolkit.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/panex/ilocalize.h"
#include "platform/engine/panex/isurface.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/testing/qv_testing.h"

namespace
{
// Narrows by casting each UTF-16 unit to a char, which keeps the value only for ASCII, so the
// expected strings in these tests stay within it.
std::string Narrow(const std::u16string& text)
{
	std::string out;
	for (char16_t c : text)
		out += static_cast<char>(c);
	return out;
}

std::string ItemText(const CCloseCaptionItem& item) { return Narrow(item.m_text); }

void SetVar(const char* name, const char* value) { cvar->FindVar(name)->SetValueString(value); }

class CloseCaptionTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		caption = GetCloseCaption();
		ASSERT_NE(caption, nullptr);
		SetVar("closecaption", "1");
		caption->LevelInit();
		caption->Reset();
		caption->SetBounds(0, 0, 600, 200);
		// The repeat tests count from this time: 54.1, 54.9 and 55.1 below are 4.1, 4.9 and 5.1
		// seconds after it.
		SetClientTime(50.0f);
	}
	void TearDown() override
	{
		SetVar("closecaption", "0");
		SetVar("cc_subtitles", "0");
		SetVar("cc_captiontrace", "1");
		if (caption)
			caption->Reset();
	}
	// Runs the element's ticks over the seconds.
	void Advance(float seconds)
	{
		const float step = 0.05f;
		// The slack of 1e-4 absorbs the rounding error of the summed steps: 0.3 seconds gives six
		// ticks of 0.05 and not a seventh. Only the frame time is set; the clock and the tick
		// count stand still.
		for (float t = 0; t < seconds - 1e-4f; t += step)
		{
			g_engineGlobals->frametime = step;
			caption->OnTick();
		}
	}
	std::vector<std::string> Items()
	{
		std::vector<std::string> out;
		for (const auto& item : caption->m_Items)
			out.push_back(ItemText(*item));
		return out;
	}
	// The runs of the item's layout: "text@x,y r,g,b" each.
	std::vector<std::string> Runs(CCloseCaptionItem& item, int width)
	{
		caption->ComputeStreamWork(width, &item);
		std::vector<std::string> out;
		for (const auto& unit : item.m_WorkUnits)
			out.push_back(Narrow(unit->text) + "@" + std::to_string(unit->x) + "," + std::to_string(unit->y) + " " +
						  std::to_string(unit->color.r()) + "," + std::to_string(unit->color.g()) + "," +
						  std::to_string(unit->color.b()) + (unit->bold ? " B" : "") + (unit->italic ? " I" : ""));
		return out;
	}
	// The layout tests express positions as multiples of this one width, so they need a font whose
	// characters, spaces included, advance alike in each style.
	int CharWide() { return panex::GetSurface()->GetCharacterWidth(caption->m_hFonts[0], 'a'); }
	CHudCloseCaption* caption = nullptr;

private:
	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(CloseCaptionTest, TagsSplitTimeAndHideItems)
{
	struct Row
	{
		const char* token;
		bool subtitles;
		std::vector<std::string> items;
		std::vector<float> predisplay;
		float timeToLive;
	} rows[] = {
		{"cap_plain", false, {"Good morning."}, {0.25f}, 3.0f},
		{"cap_sfx", false, {"<sfx>A door creaks."}, {0.0f}, 3.0f},
		{"cap_sfx", true, {}, {}, 0.0f},
		{"cap_plain", true, {"Good morning."}, {0.25f}, 3.0f},
		{"cap_delay", false, {"First words.", "Second words."}, {0.25f, 2.25f}, 3.0f},
		{"cap_len", false, {"<len:7>Kept for seven seconds."}, {0.25f}, 7.0f},
	};
	for (const Row& row : rows)
	{
		caption->Reset();
		// Rows use cap_sfx and cap_plain twice within one tick, so without an empty repeat table
		// the second use would be dropped.
		caption->ClearRepeats();
		SetVar("cc_subtitles", row.subtitles ? "1" : "0");
		caption->ProcessCaption(row.token, 2.0f, false);
		EXPECT_EQ(Items(), row.items) << row.token;
		for (size_t i = 0; i < row.predisplay.size() && i < caption->m_Items.size(); ++i)
			EXPECT_FLOAT_EQ(caption->m_Items[i]->m_flPreDisplayTime, row.predisplay[i]) << row.token;
		if (!caption->m_Items.empty())
		{
			EXPECT_FLOAT_EQ(caption->m_Items[0]->m_flTimeToLive, row.timeToLive) << row.token;
		}
	}

	// A "len" item lives its own time, but its fade counts from the caption's life span: with 7 s
	// against 2 + the linger time, it stays hidden until the span's difference has passed.
	caption->Reset();
	caption->ClearRepeats();
	caption->ProcessCaption("cap_len", 2.0f, false);
	ASSERT_EQ(caption->m_Items.size(), 1u);
	CCloseCaptionItem& kept = *caption->m_Items[0];
	const float span = 2.0f + cvar->FindVar("cc_linger_time")->GetFloat();
	EXPECT_FLOAT_EQ(kept.m_flInitialLifeSpan, span);
	EXPECT_FLOAT_EQ(kept.m_flTimeToLive, 7.0f);
	EXPECT_EQ(kept.GetAlpha(0.2f, 0.2f, 0.2f), 0.0f) << "since is below 0: still hidden";

	// The delayed item waits its 2 s, then both live until they end; the earlier one goes first.
	caption->Reset();
	caption->ClearRepeats();
	SetVar("cc_subtitles", "0");
	caption->ProcessCaption("cap_delay", 1.0f, false);
	// Six ticks use up the first item's 0.25 seconds, while the second has about 2.25 - 0.3 = 1.95
	// left, hence the bound of 1.9.
	Advance(0.3f);
	EXPECT_EQ(caption->m_Items[0]->m_flPreDisplayTime, 0.0f);
	EXPECT_GT(caption->m_Items[1]->m_flPreDisplayTime, 1.9f);
	Advance(2.0f);
	EXPECT_EQ(caption->m_Items[1]->m_flPreDisplayTime, 0.0f);
	Advance(0.5f);
	EXPECT_EQ(Items(), (std::vector<std::string>{"Second words."}));
	Advance(2.0f);
	EXPECT_TRUE(Items().empty());
}

TEST_F(CloseCaptionTest, ColourAndStyleTagsMakeRunsAndTextWrapsAtTheLastSpace)
{
	const int c = CharWide();
	struct Row
	{
		const char16_t* text;
		bool fromPlayer;
		int widthChars;
		std::vector<std::string> runs;
	} rows[] = {
		{u"<clr:255,0,0>Red words <clr>white words", false, 40,
		 {"Red words @0,0 255,0,0", "white words@" + std::to_string(10 * c) + ",0 255,255,255"}},
		{u"<playerclr:255,0,0:0,0,255>Coloured", true, 40, {"Coloured@0,0 255,0,0"}},
		{u"<playerclr:255,0,0:0,0,255>Coloured", false, 40, {"Coloured@0,0 0,0,255"}},
		{u"<I>ab<I> c<B>d<B><cr>e", false, 40,
		 {"ab@0,0 255,255,255 I", " c@" + std::to_string(2 * c) + ",0 255,255,255", "d@" + std::to_string(4 * c) +
		  ",0 255,255,255 B", "e@0,16 255,255,255"}},
		// "aaa bbb ccc" in 9 characters: the line breaks at the last space, which is dropped.
		{u"aaa bbb ccc", false, 9, {"aaa bbb@0,0 255,255,255", "ccc@0,16 255,255,255"}},
		// A word longer than the line breaks before the character that overflows.
		{u"abcdefghijk", false, 4, {"abcd@0,0 255,255,255", "efgh@0,16 255,255,255", "ijk@0,32 255,255,255"}},
		{u"<unknown:1>kept", false, 40, {"kept@0,0 255,255,255"}},
	};
	// The expected rows at y 16 and 32 rest on this height, so a different font stops the test
	// here instead of failing each wrapped row.
	ASSERT_EQ(caption->m_nLineHeight, 16);
	for (const Row& row : rows)
	{
		// The item is built directly, past the dictionary and the repeat rules, so the tags reach
		// the layout just as written.
		CCloseCaptionItem item(row.text, 3.0f, 0.0f, 0.0f, true, row.fromPlayer);
		EXPECT_EQ(Runs(item, row.widthChars * c), row.runs) << Narrow(row.text);
	}
}

TEST_F(CloseCaptionTest, MissingTokensShowAtTraceTwoAndPrintOnceAtOne)
{
	SetVar("cc_captiontrace", "1");
	{
		qv::LogCapture log;
		caption->ProcessCaption("no_such_caption_a", 2.0f, false);
		caption->ProcessCaption("no_such_caption_a", 2.0f, false);
		EXPECT_EQ(log.Text(), "Missing caption for 'no_such_caption_a'\n");
		EXPECT_TRUE(Items().empty());
	}
	SetVar("cc_captiontrace", "2");
	caption->ProcessCaption("no_such_caption_b", 2.0f, false);
	ASSERT_EQ(Items(), (std::vector<std::string>{"--> Missing Caption[no_such_caption_b]"}));
	EXPECT_FALSE(caption->m_Items[0]->m_bValid);
	Advance(1.0f); // past the pre-display and the fade in
	const std::vector<HudDrawnText> texts = TextsDrawnBy([&] { caption->Paint(); });
	ASSERT_EQ(texts.size(), 1u);
	EXPECT_EQ(texts[0].text, "--> Missing Caption[no_such_caption_b]");
	EXPECT_EQ(texts[0].color, Color(255, 255, 255, 255));
	bool yellowBox = false;
	for (const CGuiDrawCommand& command : ClientTestHost().Gui().Surface().DrawLog())
		yellowBox |= command.kind == CGuiDrawCommand::kFilledRect && command.color == Color(100, 100, 40, 255);
	EXPECT_TRUE(yellowBox);
	caption->ProcessCaption("no_such_caption_b", 2.0f, false); // reported once per run
	EXPECT_EQ(Items().size(), 1u);
}

TEST_F(CloseCaptionTest, RepeatsInOneTickAndWithinANoRepeatTimeAreDropped)
{
	// The tick count is global to the engine, so it is kept here and put back at the end for the
	// tests that follow.
	const int tick = g_engineGlobals->tickcount;
	caption->ProcessCaption("cap_plain", 1.0f, false);
	caption->ProcessCaption("cap_plain", 1.0f, false);
	EXPECT_EQ(Items().size(), 1u);
	g_engineGlobals->tickcount = tick + 1;
	caption->ProcessCaption("cap_plain", 1.0f, false);
	EXPECT_EQ(Items().size(), 2u);

	caption->Reset();
	caption->ProcessCaption("cap_norepeat", 1.0f, false);
	SetClientTime(54.9f);
	// A new tick rules out the same-tick check, so only the no-repeat time can drop this request,
	// 4.9 seconds after the first.
	g_engineGlobals->tickcount = tick + 2;
	caption->ProcessCaption("cap_norepeat", 1.0f, false);
	EXPECT_EQ(Items().size(), 1u);
	SetClientTime(55.1f);
	// The dropped request must not count as a showing: 5.1 seconds have passed since the caption
	// at 50, but only 0.2 since the refusal, on this same tick.
	caption->ProcessCaption("cap_norepeat", 1.0f, false);
	EXPECT_EQ(Items().size(), 2u);
	g_engineGlobals->tickcount = tick;
}

// Paint and the tick share the work: Paint finds that the lines don't fit and sets the oldest
// items' time to live to zero, and the next tick removes them. Thirteen lines against (200 - 24) /
// 16 = 11 leave two to end, so the third, linec, becomes the first.
TEST_F(CloseCaptionTest, WhenLinesOverflowTheOldestItemsEnd)
{
	// 200 tall less the 24 of inset holds eleven lines of 16.
	for (int i = 0; i < 13; ++i)
	{
		char16_t text[8] = {u'l', u'i', u'n', u'e', static_cast<char16_t>(u'a' + i), 0};
		caption->ProcessCaptionText(text, 5.0f, "lines", false);
	}
	Advance(0.3f);
	caption->Paint();
	int ended = 0;
	for (const auto& item : caption->m_Items)
		ended += item->m_flTimeToLive == 0.0f;
	EXPECT_EQ(ended, 2);
	EXPECT_EQ(caption->m_Items[0]->m_flTimeToLive, 0.0f);
	EXPECT_EQ(caption->m_Items[1]->m_flTimeToLive, 0.0f);
	Advance(0.05f);
	EXPECT_EQ(ItemText(*caption->m_Items[0]), "linec");
	EXPECT_EQ(caption->m_Items.size(), 11u);
}

TEST_F(CloseCaptionTest, TheNetworkMessageFindsTokensByCrcOrAsksTheServer)
{
	// The lookup table holds CRCs of lower-cased names, so the names passed here have to be lower
	// case.
	auto crcOf = [](const char* name) {
		CrcValue crc;
		Crc32_Begin(&crc);
		Crc32_Update(&crc, name, static_cast<int>(std::strlen(name)));
		Crc32_Finish(&crc);
		return crc;
	};
	// The fields must be written in the order the message is read: the token's CRC, the duration
	// in tenths of a second, then the flags, of which 2 marks a caption from the player and 1
	// allows asking the server.
	auto send = [](uint32_t crc, int tenths, int flags) {
		SendHudMessage("CloseCaption", [&](CBitBufferWriter& w) {
			w.WriteLong(static_cast<int32_t>(crc));
			w.WriteByte(tenths);
			w.WriteByte(flags);
		});
	};
	CHostEngineClient& engineClient = ClientTestHost().EngineClient();
	engineClient.m_commands.clear();
	send(crcOf("cap_playerclr"), 25, 2);
	ASSERT_EQ(caption->m_Items.size(), 1u);
	EXPECT_TRUE(caption->m_Items[0]->m_bFromPlayer);
	// 25 tenths are 2.5 seconds, plus 1 of linger time.
	EXPECT_FLOAT_EQ(caption->m_Items[0]->m_flInitialLifeSpan, 3.5f);
	send(0xDEADBEEF, 10, 0);
	EXPECT_TRUE(engineClient.m_commands.empty());
	send(0xDEADBEEF, 10, 1);
	// The CRC crosses the message as a signed long but must print unsigned: 0xDEADBEEF is
	// 3735928559, not -559038737.
	EXPECT_EQ(engineClient.m_commands, (std::vector<std::string>{"cc_lookup_crc 3735928559\n"}));
	EXPECT_EQ(caption->m_Items.size(), 1u);
}

TEST_F(CloseCaptionTest, SentencesJoinTheirWordsCaptionsAndRepeatOnlyAfterTheirInterval)
{
	caption->ClearRepeats();
	ProcessSentenceCaption("NO_SENTENCE cap_plain missingword");
	// A word without a caption stands in the text behind three exclamation marks instead of being
	// skipped.
	ASSERT_EQ(Items(), (std::vector<std::string>{"Good morning. !!!missingword"}));
	EXPECT_TRUE(caption->m_Items[0]->m_bValid);
	// The stream has three words counting the sentence name, so the span is 3 * 0.75 + 1 = 3.25
	// seconds.
	EXPECT_FLOAT_EQ(caption->m_Items[0]->m_flInitialLifeSpan, 3 * 0.75f + 1.0f);

	// A sentence the engine knows repeats only after cc_sentencecaptionnorepeat (4 s).
	caption->Reset();
	ProcessSentenceCaption("FACE_2 missing cap_plain");
	ProcessSentenceCaption("FACE_2 missing cap_plain");
	ASSERT_EQ(Items(), (std::vector<std::string>{"!!!missing Good morning."}));
	EXPECT_FALSE(caption->m_Items[0]->m_bValid); // it begins with a word without a caption
	SetClientTime(54.1f);
	// Different words under the same name: 4.1 seconds after the first showing it is past the 4
	// second interval and shows again.
	ProcessSentenceCaption("FACE_2 cap_plain");
	EXPECT_EQ(Items().size(), 2u);
}

TEST_F(CloseCaptionTest, ACaptionLanguageWithAPathIsNotFound)
{
	qv::LogCapture log;
	// Changing the variable runs the load at once, so the capture has to be open before this line.
	SetVar("cc_lang", "../cfg/evil");
	EXPECT_NE(log.Text().find("resource/closecaption_../cfg/evil.txt not found"), std::string::npos) << log.Text();
	EXPECT_NE(log.Text().find("resource/closecaption_english.txt will be used"), std::string::npos);
	SetVar("cc_lang", "");
}

TEST_F(CloseCaptionTest, EmitCompletesTokenNamesAndNeedsOneArgument)
{
	char commands[COMMAND_COMPLETION_MAXITEMS][COMMAND_COMPLETION_ITEM_LENGTH];
	auto* emit = dynamic_cast<ConCommand*>(HostCvar().FindCommandBase("cc_emit"));
	ASSERT_NE(emit, nullptr);
	// The prefix matches without regard to case, and the suggestion is the full line with the
	// command's name before the token.
	const int count = emit->AutoCompleteSuggest("cc_emit CAP_N", commands);
	ASSERT_EQ(count, 1);
	EXPECT_STREQ(commands[0], "cc_emit cap_norepeat");
	qv::LogCapture log;
	HostConsole().ExecuteLine("cc_emit");
	EXPECT_NE(log.Text().find("usage:  cc_emit tokenname"), std::string::npos);
	HostConsole().ExecuteLine("cc_emit cap_plain");
	EXPECT_EQ(Items(), (std::vector<std::string>{"Good morning."}));
}
} // namespace
