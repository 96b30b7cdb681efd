// Credits under the host over a scripted clock: the intro's waves, the outro's
// scroll, hold and "creditsdone", the logo's fade, and what the file may get wrong.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/hud/hud_credits.h"
#include "client/hud/hud_text_test_util.h"
#include "client/panex/toolkit.h"
#include "client/view/clientmode.h"
#include "platform/engine/panex/isurface.h"
#include "platform/host/host_client_services.h"
#include "platform/testing/qv_testing.h"

namespace
{
class CreditsTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		credits = dynamic_cast<CHudCredits*>(gHUD.FindElement("CHudCredits"));
		ASSERT_NE(credits, nullptr);
		credits->m_TextColor = Color(255, 220, 0, 255);
		credits->Reset();
		SetClientTime(0.0f);
		g_engineGlobals->frametime = 0.1f;
		ClientTestHost().EngineClient().m_commands.clear();
	}
	void TearDown() override
	{
		if (credits)
			credits->Reset();
		g_bCreditsRolling = false;
	}
	void Roll(int type)
	{
		SendHudMessage("CreditsMsg", [&](CBitBufferWriter& w) { w.WriteByte(type); });
	}
	// The texts painted at that time.
	std::vector<HudDrawnText> PaintAt(float t)
	{
		SetClientTime(t);
		return TextsDrawnBy([&] { credits->Paint(); });
	}
	std::string ActiveLines()
	{
		std::string out;
		for (size_t i = 0; i < credits->m_CreditLines.size(); ++i)
			if (credits->m_CreditLines[i].active)
				out += std::to_string(i);
		return out;
	}
	CHudCredits* credits = nullptr;

private:
	std::unique_ptr<ClientLevel> m_level;
};

TEST_F(CreditsTest, IntroLinesComeInWavesOfThreeWithGrowingHolds)
{
	Roll(2);
	ASSERT_EQ(credits->m_CreditLines.size(), 7u);
	EXPECT_EQ(ActiveLines(), "012");
	EXPECT_TRUE(credits->ShouldDraw());
	EXPECT_FALSE(g_bCreditsRolling); // the intro leaves the crosshair
	// Lines end 6 s in, but neither end nor chain before the logo time (8 s).
	struct Row
	{
		float t;
		const char* active;
	} rows[] = {
		{5.0f, "012"}, {7.9f, "012"}, {8.0f, "345"}, {12.9f, "345"}, {13.0f, "3456"},
		{15.0f, "456"}, {16.0f, "56"}, {17.0f, "6"}, {22.9f, "6"},
	};
	float t = 0.0f;
	for (const Row& row : rows)
	{
		for (; t < row.t - 1e-4f; t += 0.1f)
			PaintAt(t);
		PaintAt(row.t);
		t = row.t + 0.1f;
		EXPECT_EQ(ActiveLines(), row.active) << row.t;
	}
	// Lines 3 to 5 hold 1, 2 and 3 s more; line 6, of the third wave, pauses 4 s.
	EXPECT_FLOAT_EQ(credits->m_CreditLines[3].extraHold, 1.0f);
	EXPECT_FLOAT_EQ(credits->m_CreditLines[5].extraHold, 3.0f);
	EXPECT_FLOAT_EQ(credits->m_CreditLines[6].extraHold, 4.0f);
	EXPECT_EQ(credits->m_CreditLines[3].slot, 0);
	EXPECT_EQ(credits->m_CreditLines[6].slot, 0);
	PaintAt(23.0f);
	EXPECT_TRUE(credits->m_CreditLines.empty()); // the last line's end clears them
	EXPECT_FALSE(credits->IsActive());
}

TEST_F(CreditsTest, IntroLinesArePlacedOnAVirtualScreenAndFadeIn)
{
	Roll(2);
	int wide, tall;
	panex::GetSurface()->GetScreenSize(wide, tall);
	const std::vector<HudDrawnText> texts = PaintAt(0.5f);
	ASSERT_EQ(texts.size(), 3u);
	EXPECT_EQ(texts[0].text, "Quorvane Ltd. presents");
	EXPECT_EQ(texts[0].x, static_cast<int>(wide * 40 / 640.0f));
	EXPECT_EQ(texts[0].y, static_cast<int>(tall * 300 / 480.0f));
	EXPECT_EQ(texts[0].color.a(), 100); // half faded in, of the file's alpha 200
}

TEST_F(CreditsTest, OutroLinesScrollUpTheLastHoldsInTheMiddleThenFadesAndReports)
{
	Roll(3);
	ASSERT_EQ(credits->m_CreditLines.size(), 5u);
	EXPECT_TRUE(credits->ShouldDraw());
	EXPECT_TRUE(g_bCreditsRolling);
	// Lines of the same text share the first one's font.
	EXPECT_STREQ(credits->m_CreditLines[2].fontName, "CreditsOutroText");
	int wide, tall;
	panex::GetSurface()->GetScreenSize(wide, tall);
	EXPECT_FLOAT_EQ(credits->m_CreditLines[0].y, static_cast<float>(tall));
	const float speed = g_iOutroCreditsHeight / 20.0f;

	PaintAt(0.0f);
	EXPECT_NEAR(credits->m_CreditLines[0].y, tall - speed * 0.1f, 1e-3);
	float t = 0.0f;
	while (!credits->m_bLastOneInPlace && t < 60.0f)
		PaintAt(t += 0.1f);
	const CreditLine& last = credits->m_CreditLines.back();
	EXPECT_LT(t, 20.0f); // the last line reaches the middle before the whole height went by
	const float inPlace = t;
	const float stopped = last.y;
	std::vector<std::string>& commands = ClientTestHost().EngineClient().m_commands;
	while (commands.empty() && t < inPlace + 30.0f)
	{
		std::vector<HudDrawnText> texts = PaintAt(t += 0.1f);
		EXPECT_EQ(last.y, stopped);
		if (t < inPlace + 9.9f)
		{
			ASSERT_FALSE(texts.empty());
			EXPECT_EQ(texts.back().text, "Thanks for playing");
			EXPECT_EQ(texts.back().color.a(), 255);
		}
	}
	// Ten seconds' hold, then 255 alpha at 40 a second: about 6.4 s.
	EXPECT_EQ(commands, (std::vector<std::string>{"creditsdone"}));
	EXPECT_NEAR(t - inPlace, 16.4f, 0.3f);
	EXPECT_TRUE(credits->IsActive()); // until a reset
}

// At the host's 15 ms frames the fade step (20 x 2 x 0.015 = 0.6) is below one: the alpha still
// falls each frame, as the whole new value is truncated, so the credits end.
TEST_F(CreditsTest, AFadeStepBelowOneStillEndsTheCredits)
{
	Roll(3);
	g_engineGlobals->frametime = 0.015f;
	float t = 0.0f;
	while (!credits->m_bLastOneInPlace && t < 60.0f)
		PaintAt(t += 0.015f);
	ASSERT_TRUE(credits->m_bLastOneInPlace);
	const float inPlace = t;
	std::vector<std::string>& commands = ClientTestHost().EngineClient().m_commands;
	while (commands.empty() && t < inPlace + 30.0f)
		PaintAt(t += 0.015f);
	EXPECT_EQ(commands, (std::vector<std::string>{"creditsdone"}));
	// Ten seconds' hold, then one unit of alpha a frame: 255 frames.
	EXPECT_NEAR(t - inPlace, 10.0f + 255 * 0.015f, 0.05f);
}

TEST_F(CreditsTest, TheLogoIsDarkAtFirstFullAtFiveSecondsAndFadesOut)
{
	Roll(1);
	EXPECT_TRUE(credits->ShouldDraw());
	EXPECT_TRUE(g_bCreditsRolling);
	struct Row
	{
		float t;
		int alpha;
	} rows[] = {{0.0f, 0}, {1.6f, 0}, {2.5f, 63}, {5.0f, 255}, {5.5f, 255}, {6.0f, 255}, {7.0f, 127}};
	for (const Row& row : rows)
	{
		std::vector<HudDrawnText> texts = PaintAt(row.t);
		ASSERT_EQ(texts.size(), 1u) << row.t;
		EXPECT_EQ(texts[0].text, "KESTRUNE'");
		EXPECT_NEAR(texts[0].color.a(), row.alpha, 1) << row.t;
	}
	PaintAt(8.0f);
	EXPECT_FALSE(credits->IsActive());
	EXPECT_TRUE(PaintAt(8.1f).empty());
}

TEST_F(CreditsTest, UnknownTypesShowNothingAndActiveCreditsShowWhateverTheHideBits)
{
	Roll(4);
	EXPECT_FALSE(credits->ShouldDraw());
	EXPECT_TRUE(PaintAt(1.0f).empty());
	auto* player = dynamic_cast<C_BaseKRPlayer*>(C_BasePlayer::GetLocalPlayer());
	ASSERT_NE(player, nullptr);
	const int hide = player->m_Local.m_iHideHUD;
	player->m_Local.m_iHideHUD = HUD_HIDE_ALL;
	Roll(1);
	EXPECT_TRUE(credits->ShouldDraw());
	EXPECT_FALSE(g_pClientMode->ShouldDrawCrosshair());
	player->m_Local.m_iHideHUD = hide;
}

// Numbers read as the key-value reader reads them (text that is no number is 0); only one a float
// cannot hold takes the default. A line's font is looked up by its text, so a text with a '/'
// (a path to the reader) finds none and takes "Default".
TEST(CreditsFile, BadNumbersTakeDefaultsLongTextsAreCutAndMissingSectionsKeepTheParameters)
{
	KeyValues* root = new KeyValues("CreditsFile");
	const std::string longText(300, 'x');
	const std::string text = "\"CreditsFile\" { \"CreditsParams\" { \"scrolltime\" \"fast\" \"separation\" \"nan\" "
							 "\"posx\" \"12\" \"posy\" \"1e99 \" } \"OutroCreditsNames\" { \"" +
							 longText + "\" \"" + longText + "\" \"b\" \"\" \"Art/Design\" \"CreditsText\" } }";
	ASSERT_TRUE(root->LoadFromBuffer("credits.txt", text.c_str()));
	CreditsParams params;
	ReadCreditsParams(root, params);
	EXPECT_EQ(params.m_flScrollTime, 0.0f) << "no number: 0, as the reader reads it";
	EXPECT_EQ(params.m_flSeparation, 0.0f);
	EXPECT_EQ(params.m_flX, 12.0f);
	EXPECT_EQ(params.m_flY, 2.0f); // beyond what a float holds (kept as text by the blank)
	EXPECT_EQ(params.m_flPauseBetweenWaves, 2.0f);
	std::vector<CreditLine> lines;
	ReadCreditLines(FindCreditsSection(root, "outrocreditsnames"), lines);
	ASSERT_EQ(lines.size(), 3u);
	EXPECT_EQ(std::string(lines[0].text), longText.substr(0, 255));
	EXPECT_EQ(std::string(lines[0].fontName), longText.substr(0, 255));
	EXPECT_STREQ(lines[1].fontName, "");
	EXPECT_STREQ(lines[2].text, "Art/Design");
	EXPECT_STREQ(lines[2].fontName, "Default");
	root->deleteThis();

	KeyValues* noParams = new KeyValues("CreditsFile");
	ASSERT_TRUE(noParams->LoadFromBuffer("credits.txt", "\"CreditsFile\" { \"IntroCreditsNames\" { a b } }"));
	ReadCreditsParams(noParams, params);
	EXPECT_EQ(params.m_flX, 12.0f); // kept
	EXPECT_EQ(FindCreditsSection(noParams, "OutroCreditsNames"), nullptr);
	noParams->deleteThis();
}

TEST_F(CreditsTest, AnOutroWithoutAScrollTimeScrollsInTheUsualTime)
{
	credits->m_params.m_flScrollTime = 0.0f;
	credits->m_CreditLines.clear();
	CreditLine line{};
	std::snprintf(line.text, sizeof(line.text), "Alone");
	std::snprintf(line.fontName, sizeof(line.fontName), "CreditsText");
	line.y = 768.0f;
	credits->m_CreditLines.push_back(line);
	g_iOutroCreditsHeight = 570;
	credits->m_iCreditsType = 3;
	credits->SetActive(true);
	PaintAt(1.0f);
	EXPECT_NEAR(credits->m_CreditLines[0].y, 768.0f - 570.0f / 57.0f * 0.1f, 1e-3);
}
} // namespace
