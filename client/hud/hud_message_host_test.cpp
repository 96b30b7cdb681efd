// Titles under the host: the network records "HudMsg" fills, the sixteen
// places, the scan-out's colours over time, placement, a level load's clock
// and the game title.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "client/hud/hud_message.h"
#include "client/hud/hud_text_test_util.h"
#include "client/panex/toolkit.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/panex/isurface.h"
#include "platform/host/host_client_services.h"
#include "platform/testing/qv_testing.h"

namespace
{
// The defaults make a plain message: centred both ways, green with a red highlight, no fades and a
// five second hold. A test sets just the fields it is about.
struct HudMsgFields
{
	int channel = 0;
	float x = -1, y = -1;
	Color main{0, 255, 0, 255}, highlight{255, 0, 0, 255};
	int effect = 0;
	float fadein = 0, fadeout = 0, hold = 5, fxtime = 0;
	std::string text = "hi";
};

// The message carries bare values without names or tags, so the order and width of these writes
// are the format itself. Moving one line would shift every value after it for the reader.
void SendHudMsg(const HudMsgFields& f)
{
	SendHudMessage("HudMsg", [&](CBitBufferWriter& w) {
		w.WriteByte(f.channel);
		w.WriteFloat(f.x);
		w.WriteFloat(f.y);
		for (Color c : {f.main, f.highlight})
		{
			w.WriteByte(c.r());
			w.WriteByte(c.g());
			w.WriteByte(c.b());
			w.WriteByte(c.a());
		}
		w.WriteByte(f.effect);
		w.WriteFloat(f.fadein);
		w.WriteFloat(f.fadeout);
		w.WriteFloat(f.hold);
		w.WriteFloat(f.fxtime);
		w.WriteString(f.text.c_str());
	});
}

class HudMessageTest : public ::testing::Test
{
protected:
	// A level has to be running before the HUD element is looked up. The reset empties the places,
	// and the clock at 10 s is the start time of what a test sends before its first paint, so a
	// paint at 10.5 shows a message half a second old.
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		message = dynamic_cast<CHudMessage*>(gHUD.FindElement("CHudMessage"));
		ASSERT_NE(message, nullptr);
		message->Reset();
		SetClientTime(10.0f);
		panex::GetSurface()->GetScreenSize(wide, tall);
	}
	// Takes the absolute client time, not the message's age. Both calls run inside the capture, so
	// a text counts whether the element draws it directly or leaves it in the title queue.
	std::vector<HudDrawnText> Paint(float at)
	{
		SetClientTime(at);
		return TextsDrawnBy(
			[&]
			{
				message->Paint();
				PaintQueuedTitleText();
			});
	}
	// Adds up single character widths, as the titles are laid out character by character. Meant
	// for plain ASCII on one line; a newline would be measured as a character.
	int Width(const std::string& text)
	{
		int w = 0;
		for (char c : text)
			w += panex::GetSurface()->GetCharacterWidth(HudMessageFont(), c);
		return w;
	}
	CHudMessage* message = nullptr;
	int wide = 0, tall = 0;

private:
	std::unique_ptr<ClientLevel> m_level;
};

// Channel 7 wraps over the six records to index 1, and the record names count from one, hence
// "__NETMESSAGE__2"; channel 0 gives "__NETMESSAGE__1".
TEST_F(HudMessageTest, HudMsgFillsTheChannelsNetworkRecordAndBadFloatsTakeSafeValues)
{
	HudMsgFields f;
	f.channel = 7;
	f.x = std::numeric_limits<float>::quiet_NaN();
	f.y = 0.25f;
	f.effect = 2;
	f.fadein = std::numeric_limits<float>::infinity();
	f.hold = 3;
	f.text = "The office";
	const int level = GetDeveloperLevel();
	// The raised developer level covers just the send and is put back at once, so that later tests
	// run at the level they found.
	SetDeveloperLevel(1);
	qv::LogCapture log;
	SendHudMsg(f);
	SetDeveloperLevel(level);
	EXPECT_TRUE(log.Contains("HudMsg: x is not a finite number; ignored")) << log.Text();
	EXPECT_TRUE(log.Contains("HudMsg: fade-in time is not a finite number; ignored")) << log.Text();
	const client_textmessage_t* record = engine->TextMessageGet("__NETMESSAGE__2");
	ASSERT_NE(record, nullptr);
	EXPECT_STREQ(record->pName, "__NETMESSAGE__2");
	EXPECT_STREQ(record->pMessage, "The office");
	// The NaN became -1, which centres, while the finite y came through as sent. The infinite
	// fade-in below became 0, which means no fade.
	EXPECT_EQ(record->x, -1.0f);
	EXPECT_EQ(record->y, 0.25f);
	EXPECT_EQ(record->fadein, 0.0f);
	EXPECT_EQ(record->holdtime, 3.0f);
	EXPECT_EQ(record->effect, 2);
	// g1 belongs to the main colour and r2 to the highlight, so the default green and red show
	// that the two were not swapped.
	EXPECT_EQ((int)record->g1, 255);
	EXPECT_EQ((int)record->r2, 255);
	EXPECT_EQ(message->m_pMessages[0], record);

	// A text longer than the engine's buffer is cut to it.
	f.channel = 0;
	f.text = std::string(700, 'a');
	SendHudMsg(f);
	// The record holds 512 bytes, one of which is the terminating zero: 700 characters are cut to
	// 511.
	EXPECT_EQ(std::string(engine->TextMessageGet("__NETMESSAGE__1")->pMessage).size(), 511u);
}

// The same title is added each time, so the count also shows that a repeated name takes a new
// place instead of reusing its old one.
TEST_F(HudMessageTest, ASeventeenthMessageIsDroppedAndAnUnknownTitleTakesNoPlace)
{
	for (int i = 0; i < 17; ++i)
		message->MessageAdd("#GAMETITLE");
	int used = 0;
	for (const client_textmessage_t* slot : message->m_pMessages)
		used += slot != nullptr;
	EXPECT_EQ(used, 16);
	message->Reset();
	message->MessageAdd("NO_SUCH_TITLE");
	EXPECT_EQ(message->m_pMessages[0], nullptr);
	EXPECT_TRUE(message->m_bHaveMessage); // until the next paint finds nothing to draw
	Paint(10.0f);
	EXPECT_FALSE(message->m_bHaveMessage);
}

// With a fade-in of 0.5 s, character i arrives at 0.5 x (i + 1) s and then takes fxtime, one
// second, to go from the highlight to the main colour.
TEST_F(HudMessageTest, AScanOutTypesOneCharacterPerFadeInFromTheHighlightToTheMainColour)
{
	HudMsgFields f;
	f.effect = 2;
	f.fadein = 0.5f; // a character every half second
	f.fxtime = 1.0f;
	f.hold = 2;
	f.fadeout = 1;
	f.text = "abcd";
	SendHudMsg(f); // at 10 s
	struct Row
	{
		float t;
		// A full channel reads 254 and not 255, because the blend multiplies by at most 255 but
		// divides by 256: 255 x 255 / 256 = 254.
		int red[4], green[4]; // per character; black is 0, 0
	} rows[] = {
		{0.49f, {0, 0, 0, 0}, {0, 0, 0, 0}},          // nothing reached
		{0.5f, {254, 0, 0, 0}, {0, 0, 0, 0}},         // 'a' just arrived: the highlight
		{1.0f, {126, 254, 0, 0}, {127, 0, 0, 0}},     // weight 127 each way: 127 x 255 / 256, 128 x 255 / 256
		{1.5f, {0, 126, 254, 0}, {254, 127, 0, 0}},   // 'a' reached the main colour
		{3.0f, {0, 0, 0, 0}, {254, 254, 254, 254}},   // all typed, all main
	};
	for (const Row& row : rows)
	{
		std::vector<HudDrawnText> texts = Paint(10.0f + row.t);
		// Characters not yet reached are drawn too, in black, so there are four texts at each
		// time, one per character.
		ASSERT_EQ(texts.size(), 4u) << row.t;
		for (int i = 0; i < 4; ++i)
		{
			EXPECT_EQ(texts[i].color.r(), row.red[i]) << "t " << row.t << " char " << i;
			EXPECT_EQ(texts[i].color.g(), row.green[i]) << "t " << row.t << " char " << i;
			EXPECT_EQ(texts[i].color.a(), 255);
		}
	}
	// Typed (2 s) + hold (2 s), then half of the one-second fade out.
	std::vector<HudDrawnText> fading = Paint(14.5f);
	ASSERT_EQ(fading.size(), 4u);
	// Four characters at 0.5 s and the hold of 2 s put the start of the fade at 14 s. At 14.5 the
	// blend is 0.5 x 255 = 127, taken off the full alpha.
	EXPECT_EQ(fading[0].color.a(), 255 - 127);
	// The fade ends at 15 s. The first paint after that draws nothing and frees the place.
	EXPECT_TRUE(Paint(15.01f).empty());
	EXPECT_EQ(message->m_pMessages[0], nullptr);
}

TEST_F(HudMessageTest, AScanOutWithoutAnEffectTimeShowsTheMainColourAtOnce)
{
	HudMsgFields f;
	f.effect = 2;
	f.fadein = 0.5f;
	f.fxtime = 0.0f;
	f.text = "ab";
	SendHudMsg(f);
	// At 0.5 s 'a' has an age of zero, at 0.75 s it is past it. Neither may show the highlight,
	// nor may the zero effect time be divided by.
	for (float t : {0.5f, 0.75f})
	{
		std::vector<HudDrawnText> texts = Paint(10.0f + t);
		ASSERT_EQ(texts.size(), 2u);
		EXPECT_EQ(texts[0].color.r(), 0) << t;
		EXPECT_EQ(texts[0].color.g(), 254) << t;
	}
}

TEST_F(HudMessageTest, PositionsCentreEachLinePlaceFractionsAndKeepTextOnScreen)
{
	const int h = panex::GetSurface()->GetFontTall(HudMessageFont());
	struct Row
	{
		float x, y;
		std::string text;
		int firstX, secondX, firstY;
	} rows[] = {
		{-1, -1, "abcd\nab", (wide - Width("abcd")) / 2, (wide - Width("ab")) / 2, (tall - 2 * h) / 2},
		{0.5f, 0.0f, "abcd\nab", wide / 2, wide / 2, 0},
		{-0.5f, -0.25f, "abcd", static_cast<int>(0.5f * wide) - Width("abcd"), 0,
		 static_cast<int>(0.75f * tall) - h},
		{1.0f, 1.0f, "abcd", wide - Width("abcd"), 0, tall - h}, // kept on screen
		// Far beyond the screen either way: at its edges, as any position off it.
		{3.0e30f, 3.0e30f, "abcd", wide - Width("abcd"), 0, tall - h},
		{-3.0e30f, -3.0e30f, "abcd", 0, 0, 0},
	};
	for (const Row& row : rows)
	{
		// Without this the message of the row before would still be held and could be drawn as the
		// first text.
		message->Reset();
		HudMsgFields f;
		f.x = row.x;
		f.y = row.y;
		f.text = row.text;
		SendHudMsg(f);
		std::vector<HudDrawnText> texts = Paint(10.5f);
		ASSERT_FALSE(texts.empty());
		EXPECT_EQ(texts[0].x, row.firstX) << row.x;
		EXPECT_EQ(texts[0].y, row.firstY) << row.y;
		if (row.text.find('\n') != std::string::npos)
		{
			// The newline draws nothing, so texts 0 to 3 are "abcd" and text 4 is the 'a' that
			// opens the second line.
			EXPECT_EQ(texts[4].x, row.secondX) << row.x;
			EXPECT_EQ(texts[4].y, row.firstY + h);
		}
	}
}

TEST_F(HudMessageTest, AfterALevelLoadAMessageIsUnseenForAFrameThenCarriesOnWhereItStood)
{
	HudMsgFields f;
	f.effect = 0;
	f.fadein = 2.0f; // the fade-in's alpha tells the message's time
	f.hold = 5;
	SendHudMsg(f);
	Paint(11.0f); // a second in
	std::vector<HudDrawnText> texts = Paint(3.0f); // the clock of a new level
	ASSERT_EQ(texts.size(), 2u);
	// The start of 10 s lies after the new clock's 3 s, so it is rebuilt from the age at the last
	// paint: 11 - 10 = 1 s, added to the present time with 0.2 s on top, giving 4.2.
	EXPECT_NEAR(message->m_startTime[0], 3.0f + 11.0f - 10.0f + 0.2f, 1e-4);
	EXPECT_EQ(texts[0].color.a(), 0) << "its start lies ahead";
	texts = Paint(3.1f);
	ASSERT_EQ(texts.size(), 2u);
	// 4.2 is still ahead of 3.1, so the same sum runs again with the last paint at 3.0: 3.1 - 1.2
	// + 0.2 = 2.1. The message is now 1 s old, as it was before the load.
	EXPECT_NEAR(message->m_startTime[0], 3.1f + 3.0f - 4.2f + 0.2f, 1e-4);
	// 1 s into a 2 s fade in, as before the load: blend (2 - 1) / 2 x 255 = 127, alpha 128.
	EXPECT_EQ(texts[0].color.a(), 128);
}

TEST_F(HudMessageTest, TheGameTitleDrawsItsTwoHalvesAndFadesFromBlack)
{
	qv::LogCapture log;
	SendHudMessage("GameTitle", [](CBitBufferWriter&) {});
	EXPECT_NE(log.Text().find("gametitle fade"), std::string::npos);
	message->VidInit();
	ASSERT_NE(message->m_iconTitleHalf, nullptr);
	std::vector<HudDrawnText> texts = Paint(11.0f); // fade in done: full brightness
	ASSERT_EQ(texts.size(), 2u);
	EXPECT_EQ(texts[0].text + texts[1].text, "QV");
	// The halves are two separate icons, and the second starts exactly where the first one's width
	// ends.
	EXPECT_EQ(texts[1].x, texts[0].x + message->m_iconTitleHalf->Width());
	EXPECT_EQ(texts[0].color.a(), 255);
	// Half a second after the start at 10 s gives half brightness, 0.5 x 255 cut to 127. Stepping
	// the clock back from 11 is fine here since it stays after the start.
	EXPECT_EQ(Paint(10.5f)[0].color.a(), 127);
	EXPECT_TRUE(Paint(30.0f).empty());
	// A title that has run out sets its time back to 0.
	EXPECT_EQ(message->m_gameTitleTime, 0.0f);
}
} // namespace
