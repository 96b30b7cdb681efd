// The HUD under the host: hide bits against the local player's state, the
// element list the registrations make, the icons of the texture lists and
// their drawing, the numeric display, and the threshold sequences of the
// health, armour and suit power elements.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "brodel1/convar/convar.h"
#include "client/effects/clienteffectdispatch.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_basekrplayer.h"
#include "client/hud/hud.h"
#include "client/hud/hud_test_util.h"
#include "client/hud/hud_damageindicator.h"
#include "client/entry/usermessages.h"
#include "client/hud/hud_geiger.h"
#include "client/hud/hud_squadstatus.h"
#include "client/hud/hud_suit.h"
#include "client/panex/panel.h"
#include "client/entry/client_util.h"
#include "brodel1/math/vector.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/convar_registry.h"
#include "platform/engine/panex/ischeme.h"
#include "platform/engine/panex/isurface.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_console.h"
#include "platform/host/qvhost.h"
#include "platform/testing/qv_testing.h"

namespace
{
CGuiSurface& Surface() { return ClientTestHost().Gui().Surface(); }

// The draws recorded since the mark.
std::vector<CGuiDrawCommand> DrawnSince(size_t mark)
{
	// Returns a copy, so later drawing cannot change what a test examines. A mark beyond the end,
	// after the log has become shorter, gives an empty list instead of an invalid range.
	const auto& log = Surface().DrawLog();
	return std::vector<CGuiDrawCommand>(log.begin() + std::min(mark, log.size()), log.end());
}

std::string TextOf(const CGuiDrawCommand& command)
{
	std::string out;
	// Cutting to one byte is enough for the plain ASCII the tests compare with.
	for (char16_t c : Surface().TextOf(command))
		out += static_cast<char>(c);
	return out;
}

// Null both when no element has the name and when the element is of another type, so the callers
// assert on the result first.
template <class T> T* Element(const char* name) { return dynamic_cast<T*>(gHUD.FindElement(name)); }

// Runs each test in a started level with a local player. It saves the player's hide bits, health
// and suit and puts them back afterwards; a test that changes other fields of the player, the
// engine client or an element has to restore them itself, since the host and the HUD outlive the
// fixture.
class HudTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level.reset(new ClientLevel("office1"));
		ASSERT_TRUE(m_level->Started());
		player = dynamic_cast<C_BaseKRPlayer*>(C_BasePlayer::GetLocalPlayer());
		ASSERT_NE(player, nullptr);
		m_hideBits = player->m_Local.m_iHideHUD;
		m_health = player->m_iHealth;
		m_suit = player->m_Local.m_bWearingSuit;
	}
	void TearDown() override
	{
		// TearDown also runs when an assertion in SetUp has failed, so the player may be null
		// here. The level is still up at this point: it goes with the fixture, after TearDown.
		if (player)
		{
			player->m_Local.m_iHideHUD = m_hideBits;
			player->m_iHealth = m_health;
			player->m_Local.m_bWearingSuit = m_suit;
		}
		// The console variable does not belong to the level, so a value left here would hide
		// elements in later tests.
		if (ConVar* var = cvar->FindVar("hidehud"))
			var->SetValueInt(0);
	}
	C_BaseKRPlayer* player = nullptr;

private:
	std::unique_ptr<ClientLevel> m_level;
	int m_hideBits = 0;
	int m_health = 0;
	bool m_suit = false;
};

// Each row sets the whole state, so the rows do not depend on their order. The element bits 0x38
// combine 0x8, 0x10 and 0x20, and the rows tell them apart: no health hides 0x38 but not 0x8
// alone, and a missing suit hides 0x28 but not 0x8.
TEST_F(HudTest, HideBitsFollowTheConsoleThePlayersBitsHealthAndSuit)
{
	struct Row
	{
		int hidehud, playerBits, health;
		bool suit;
		int elementBits;
		bool hidden;
	} rows[] = {
		{4, 0, 100, true, 0, true},          // hidehud 4 hides even an element without bits
		{4, 0, 100, true, 0x38, true},
		{0, 4, 100, true, 0, true},          // 0 falls back to the player's bits
		{0, 0, 100, true, 0x38, false},
		{0, 0, 0, true, 0x38, true},         // dead, though the player hides nothing
		{0, 0, -5, true, 0x8, false},        // health alone does not hide what lacks 0x10
		{0, 0, 100, false, 0x28, true},      // no suit
		{0, 0, 100, false, 0x8, false},
		{0, 0x40, 100, true, 0x40, true},    // a shared bit
		{0, 0x40, 100, true, 0x38, false},
		{0x40, 0x8, 100, true, 0x8, false},  // the console's bits replace the player's
	};
	ConVar* hidehud = cvar->FindVar("hidehud");
	ASSERT_NE(hidehud, nullptr);
	for (const Row& row : rows)
	{
		hidehud->SetValueInt(row.hidehud);
		player->m_Local.m_iHideHUD = row.playerBits;
		player->m_iHealth = row.health;
		player->m_Local.m_bWearingSuit = row.suit;
		EXPECT_EQ(row.hidden, gHUD.IsHidden(row.elementBits))
			<< "hidehud " << row.hidehud << " player " << row.playerBits << " health " << row.health << " suit "
			<< row.suit << " element " << row.elementBits;
	}

	// Out of a game (the menus) every element is hidden, whatever the bits say.
	hidehud->SetValueInt(0);
	// Everything else that could hide an element is cleared, and the element asked about has no
	// bits, so only the in-game flag can make the difference between the two checks below.
	player->m_Local.m_iHideHUD = 0;
	player->m_iHealth = 100;
	player->m_Local.m_bWearingSuit = true;
	CHostEngineClient& engineClient = ClientTestHost().EngineClient();
	// The flag belongs to the shared host and is put back at the end, whatever it was.
	const bool inGame = engineClient.m_inGame;
	engineClient.m_inGame = false;
	EXPECT_TRUE(gHUD.IsHidden(0));
	engineClient.m_inGame = true;
	EXPECT_FALSE(gHUD.IsHidden(0));
	engineClient.m_inGame = inGame;
}

TEST_F(HudTest, TheSurfaceDrawsEveryElementsPanelAsItsOwn)
{
	int panels = 0;
	for (CHudElement* element : gHUD.Elements())
		if (auto* panel = dynamic_cast<panex::Panel*>(element))
		{
			++panels;
			EXPECT_TRUE(Surface().SurfaceSwitch(panel->GetPanelHandle())) << element->GetName();
		}
	// Without this, a HUD that had no panels at all would pass the loop above unnoticed.
	EXPECT_GT(panels, 0);
}

// An element's active state and its panel's visibility are separate, and one Think has to change
// both. Health 0 is used to hide the element because the fixture puts health back.
TEST_F(HudTest, ThinkShowsAndHidesEachElementsPanel)
{
	auto* health = Element<CHudHealth>("CHudHealth");
	ASSERT_NE(health, nullptr);
	player->m_Local.m_bWearingSuit = true;
	player->m_iHealth = 50;
	gHUD.Think();
	EXPECT_TRUE(health->IsActive());
	EXPECT_TRUE(health->IsVisible());
	player->m_iHealth = 0;
	gHUD.Think();
	EXPECT_FALSE(health->IsActive());
	EXPECT_FALSE(health->IsVisible());
}

TEST_F(HudTest, ElementsAreFoundByNameInAnyCaseAndAllTwentySixAreCreatedInTheirOrder)
{
	CHudElement* health = gHUD.FindElement("chudhealth");
	ASSERT_NE(health, nullptr);
	EXPECT_STREQ("CHudHealth", health->GetName());
	{
		qv::LogCapture log;
		int level = GetDeveloperLevel();
		// The level is raised just for the failing lookup and restored before the log is checked,
		// so a failed check cannot leave it raised.
		SetDeveloperLevel(1);
		EXPECT_EQ(nullptr, gHUD.FindElement("CHudNoSuchThing"));
		SetDeveloperLevel(level);
		EXPECT_TRUE(log.Contains("Could not find Hud Element: CHudNoSuchThing\n")) << log.Text();
	}
	// Every element registers with priority 50, so the HUD creates them in this order on every build.
	const std::vector<std::string> created = {"CHudZoom", "CHudWeaponSelection", "CHudSuitPower", "CHudSquadStatus",
		"CHUDQuickInfo", "CHudPoisonDamageIndicator", "CHudHealth", "CHudDamageIndicator", "CHudCredits",
		"CHudBattery", "CHudSecondaryAmmo", "CHudAmmo", "CHudDeathNotice", "CHudTrain", "CHudMessage", "CHudMenu",
		"CHudWeapon", "CHudVehicle", "CPDumpPanel", "CHudHintDisplay", "CHudCrosshair", "CHudCloseCaption",
		"CHudChat", "CHudAnimationInfo", "CHudHistoryResource", "CHudGeiger"};
	// Comparing the whole list catches a missing, extra or misplaced element at once. A newly
	// registered element has to be added to the expected names at the place where it is created.
	std::vector<std::string> names;
	for (CHudElement* element : gHUD.Elements())
		names.emplace_back(element->GetName());
	EXPECT_EQ(names, created);
}

// Covers lookup by name, icons taken from a font, the refresh of the lists, and icons added
// without a searchable name.
TEST_F(HudTest, IconsComeFromBothListsOncePerName)
{
	CHudTexture* suit = gHUD.GetIcon("SUIT_FULL");
	ASSERT_NE(suit, nullptr);
	EXPECT_NE(nullptr, gHUD.GetIcon("poison_icon")) << "a name only the second list has";
	EXPECT_EQ(nullptr, gHUD.GetIcon("no_such_icon"));

	CHudTexture* font = gHUD.GetIcon("health_cross");
	ASSERT_NE(font, nullptr);
	EXPECT_TRUE(font->bRenderUsingFont);
	EXPECT_EQ('+', font->cCharacterInFont);
	EXPECT_STREQ("HudNumbers", font->szTextureFile);

	// At start-up the first list's entry wins; a refresh leaves the second's in the same record.
	bool refreshed = std::string(suit->szTextureFile) == "sprites/hud_suit_mod";
	// The texture records are shared by all tests, so a refresh may already have happened. The
	// start-up values can be checked only before it, and the refresh is then made here; the checks
	// that follow hold either way.
	if (!refreshed)
	{
		EXPECT_STREQ("sprites/hud_suit", suit->szTextureFile);
		EXPECT_EQ(64, suit->Width());
		gHUD.RefreshHudTextures();
	}
	// The refresh must write into the existing record, because code that fetched the icon earlier
	// still holds this pointer. The other spelling of the name also shows that case does not
	// matter.
	EXPECT_EQ(suit, gHUD.GetIcon("suit_full"));
	EXPECT_STREQ("sprites/hud_suit_mod", suit->szTextureFile);
	EXPECT_EQ(8, suit->rc[0]);
	EXPECT_EQ(40, suit->rc[1]);
	EXPECT_EQ(32, suit->Height());

	CHudTexture record;
	std::snprintf(record.szTextureFile, sizeof(record.szTextureFile), "%s", "sprites/weapon_icons");
	record.rc[0] = 0, record.rc[1] = 32, record.rc[2] = 16, record.rc[3] = 48;
	CHudTexture* first = gHUD.AddUnsearchableHudIcon(record);
	// The same contents give back the same record, so repeated additions do not pile up. Changing
	// a single edge from 32 to 33 is enough to get another one.
	EXPECT_EQ(first, gHUD.AddUnsearchableHudIcon(record));
	record.rc[1] = 33;
	EXPECT_NE(first, gHUD.AddUnsearchableHudIcon(record));
	EXPECT_EQ(nullptr, gHUD.GetIcon("sprites/weapon_icons")) << "not found by its file name";
}

TEST_F(HudTest, IconsDrawTheirRectangleWithHalfTexelInsetsAndAnIconOfNoSizeOnlyAtAGivenSize)
{
	CHudTexture* crosshair = gHUD.GetIcon("crosshair_default");
	ASSERT_NE(crosshair, nullptr);
	int wide = 0, tall = 0;
	Surface().GetTextureSize(crosshair->textureId, wide, tall);
	ASSERT_GT(wide, 0);
	// The icon covers texels 0 to 24 across and 48 to 72 down. Each edge is moved half a texel
	// inwards, which gives 0.5, 48.5, 23.5 and 71.5, so that filtering does not pick up the
	// neighbouring icons.
	EXPECT_FLOAT_EQ(0.5f / wide, crosshair->texCoords[0]);
	EXPECT_FLOAT_EQ(48.5f / tall, crosshair->texCoords[1]);
	EXPECT_FLOAT_EQ(23.5f / wide, crosshair->texCoords[2]);
	EXPECT_FLOAT_EQ(71.5f / tall, crosshair->texCoords[3]);

	size_t mark = Surface().DrawLog().size();
	// The crop starts 12 across in an icon 24 wide and is 12 wide, so it is drawn from x 10 to 22.
	crosshair->DrawSelfCropped(10, 20, 12, 0, 12, 24, Color(255, 255, 255, 255));
	auto drawn = DrawnSince(mark);
	ASSERT_EQ(1u, drawn.size());
	EXPECT_EQ(10, drawn[0].x0);
	EXPECT_EQ(22, drawn[0].x1);
	// The right half of the icon: from the middle of its coordinates to their end.
	float middle = (crosshair->texCoords[0] + crosshair->texCoords[2]) / 2;
	EXPECT_FLOAT_EQ(middle, drawn[0].tex[0]);
	EXPECT_FLOAT_EQ(crosshair->texCoords[2], drawn[0].tex[2]);

	CHudTexture* noSize = gHUD.GetIcon("suit_nosize");
	ASSERT_NE(noSize, nullptr);
	// At its own size it covers nothing, and a crop of it is skipped (its scale divides by
	// its size); drawn at a given size it fills that rectangle.
	mark = Surface().DrawLog().size();
	noSize->DrawSelf(0, 0, Color(255, 255, 255, 255));
	noSize->DrawSelfCropped(0, 0, 0, 0, 4, 4, Color(255, 255, 255, 255));
	for (const CGuiDrawCommand& command : DrawnSince(mark))
		EXPECT_TRUE(command.x0 == command.x1 || command.y0 == command.y1) << "nothing covered";
	mark = Surface().DrawLog().size();
	// Position 3, 4 and size 16 by 8 put the right edge at 19 and the lower edge at 12.
	noSize->DrawSelf(3, 4, 16, 8, Color(255, 255, 255, 255));
	drawn = DrawnSince(mark);
	ASSERT_EQ(1u, drawn.size());
	EXPECT_EQ(3, drawn[0].x0);
	EXPECT_EQ(19, drawn[0].x1);
	EXPECT_EQ(12, drawn[0].y1);
}

TEST_F(HudTest, AFontIconCroppedKeepsOnlyTheRowsOfItsCrop)
{
	CHudTexture* cross = gHUD.GetIcon("health_cross");
	ASSERT_NE(cross, nullptr);
	ASSERT_TRUE(cross->bRenderUsingFont);
	const int tall = Surface().GetFontTall(cross->hFont);
	// The crops below remove 4 rows, so the font has to be taller than that for something to
	// remain.
	ASSERT_GT(tall, 4);
	const Color white(255, 255, 255, 255);

	// From 4 rows below its top: the character stands 4 rows higher and its top 4 rows are cut.
	size_t mark = Surface().DrawLog().size();
	// The target is y 40 and the crop begins 4 rows down, so the character is placed at 36 and
	// clipped above 40. The clip ends at 40 + tall - 4, which is the 36 + tall checked below.
	cross->DrawSelfCropped(10, 40, 0, 4, cross->Width(), tall - 4, white);
	auto drawn = DrawnSince(mark);
	ASSERT_EQ(1u, drawn.size());
	EXPECT_EQ(CGuiDrawCommand::kText, drawn[0].kind);
	EXPECT_EQ(10, drawn[0].x0);
	EXPECT_EQ(36, drawn[0].y0);
	EXPECT_EQ(40, drawn[0].clip[1]);
	EXPECT_EQ(36 + tall, drawn[0].clip[3]);

	// From its top, 4 rows short: the bottom 4 rows are cut.
	mark = Surface().DrawLog().size();
	cross->DrawSelfCropped(10, 40, 0, 0, cross->Width(), tall - 4, white);
	drawn = DrawnSince(mark);
	ASSERT_EQ(1u, drawn.size());
	EXPECT_EQ(40, drawn[0].y0);
	// The top is not cropped, so the clip may begin at the character's top or anywhere above it.
	EXPECT_LE(drawn[0].clip[1], 40);
	EXPECT_EQ(40 + tall - 4, drawn[0].clip[3]);

	// The whole height cuts nothing.
	mark = Surface().DrawLog().size();
	cross->DrawSelfCropped(10, 40, 0, 0, cross->Width(), tall, white);
	drawn = DrawnSince(mark);
	ASSERT_EQ(1u, drawn.size());
	EXPECT_GE(drawn[0].clip[3], 40 + tall);
}

// Type 0 splits the bar across: a fraction of 0.25 of width 100 from x 10 puts the border at 35.
// Type 1 splits its height, type 2 splits like type 0 with the colours exchanged, and type 3 draws
// nothing. Fractions outside 0 to 1 still give two rectangles, one of them with no width.
TEST_F(HudTest, ProgressBarsClampTheFractionAndDimWithHalfTheColour)
{
	struct Row
	{
		float fraction;
		int type;
		std::vector<int> edges; // x0, y0, x1, y1 of each filled rectangle
	} rows[] = {
		{0.25f, 0, {10, 20, 35, 30, 35, 20, 110, 30}},
		{1.5f, 0, {10, 20, 110, 30, 110, 20, 110, 30}},
		{-1.0f, 0, {10, 20, 10, 30, 10, 20, 110, 30}},
		{0.5f, 1, {10, 20, 110, 25, 10, 25, 110, 30}},
		{0.25f, 2, {10, 20, 35, 30, 35, 20, 110, 30}},
		{0.5f, 3, {}},
	};
	// The odd components show that halving rounds down: 201 becomes 100 and 51 becomes 25. Alpha
	// is not halved, so the dim colour keeps 200.
	Color colour(201, 100, 51, 200);
	for (const Row& row : rows)
	{
		size_t mark = Surface().DrawLog().size();
		gHUD.DrawProgressBar(10, 20, 100, 10, row.fraction, colour, row.type);
		std::vector<int> edges;
		std::vector<Color> colours;
		for (const CGuiDrawCommand& command : DrawnSince(mark))
		{
			edges.insert(edges.end(), {command.x0, command.y0, command.x1, command.y1});
			colours.push_back(command.color);
		}
		EXPECT_EQ(row.edges, edges) << row.fraction << " type " << row.type;
		// The type that draws nothing has no colours to index; the number of rectangles was
		// already checked through the edges.
		if (colours.size() == 2)
		{
			Color dim(100, 50, 25, 200);
			EXPECT_EQ(row.type == 2 ? colour : dim, colours[0]) << row.type;
			EXPECT_EQ(row.type == 2 ? dim : colour, colours[1]) << row.type;
		}
	}
}

TEST_F(HudTest, InitColorsReadsTheSchemeOrKeepsTheDefaults)
{
	// A scheme that knows only "Caution" and otherwise returns the fallback it is given, so the
	// other two colours show the defaults InitColors passes in.
	struct FakeScheme final : panex::ISchemeData
	{
		const char* GetResourceString(const char*) override { return ""; }
		panex::IBorder* GetBorder(const char*) override { return nullptr; }
		panex::HFont GetFont(const char*, bool) override { return 0; }
		const char* GetFontName(panex::HFont) override { return ""; }
		Color GetColor(const char* name, Color fallback) override
		{
			return std::string(name) == "Caution" ? Color(1, 2, 3, 4) : fallback;
		}
	} scheme;
	gHUD.InitColors(&scheme);
	EXPECT_EQ(Color(255, 208, 64, 255), gHUD.m_clrNormal);
	EXPECT_EQ(Color(1, 2, 3, 4), gHUD.m_clrCaution);
	EXPECT_EQ(Color(255, 160, 0, 255), gHUD.m_clrYellowish);
	// The colours belong to the global HUD, so the fake scheme's value must not stay for later
	// tests.
	gHUD.m_clrCaution = Color(255, 48, 0, 255);
}

TEST_F(HudTest, NumbersIndentBlurAndKeepAShortLabel)
{
	auto* health = Element<CHudHealth>("CHudHealth");
	ASSERT_NE(health, nullptr);
	// Loads the fonts that the width measurement and the font comparisons below depend on.
	health->PerformApplySchemeSettings();
	int digit = Surface().GetCharacterWidth(health->m_hNumberFont, '0');
	ASSERT_GT(digit, 0);
	health->SetIndentSmall(true);
	// Without blur no glow is drawn, so the start of the first draw command is that of the number
	// itself.
	health->m_flBlur = 0.0f;
	// Draws a value and returns the x where the drawing begins, or -1 if nothing was drawn.
	auto startOf = [&](int value) {
		health->SetNumber(value);
		size_t mark = Surface().DrawLog().size();
		health->Paint();
		auto drawn = DrawnSince(mark);
		return drawn.empty() ? -1 : drawn.front().x0;
	};
	int hundred = startOf(100);
	// With the indent on, shorter numbers line up at the right: 7 starts two digit widths after
	// 100, and 42 one.
	EXPECT_EQ(hundred + 2 * digit, startOf(7));
	EXPECT_EQ(hundred + digit, startOf(42));
	EXPECT_EQ(hundred + 2 * digit, startOf(-3)) << "negative values are indented twice";
	health->SetIndentSmall(false);

	// Numbers past the usual five digits are drawn whole.
	health->SetNumber(1234567);
	size_t mark = Surface().DrawLog().size();
	health->Paint();
	std::string numbers;
	// Only text in the number font is collected, so the label does not get into the digits, and a
	// number drawn in several commands is joined again.
	for (const CGuiDrawCommand& command : DrawnSince(mark))
		if (command.font == health->m_hNumberFont)
			numbers += TextOf(command);
	EXPECT_EQ("1234567", numbers);

	struct Row
	{
		float blur;
		std::vector<int> glowAlphas;
	} rows[] = {{0.0f, {}}, {0.4f, {40}}, {2.5f, {100, 100, 50}}};
	health->SetFgColor(Color(255, 255, 255, 100));
	health->SetNumber(5);
	for (const Row& row : rows)
	{
		health->m_flBlur = row.blur;
		mark = Surface().DrawLog().size();
		health->Paint();
		std::vector<int> alphas;
		for (const CGuiDrawCommand& command : DrawnSince(mark))
			if (command.font == health->m_hNumberGlowFont)
				alphas.push_back(command.color.a());
		EXPECT_EQ(row.glowAlphas, alphas) << row.blur;
	}
	health->m_flBlur = 0.0f;

	// A label of 40 characters is cut to 31, and the terminator follows them.
	std::u16string forty(40, u'x');
	health->SetLabel(forty.c_str());
	EXPECT_EQ(std::u16string(31, u'x'), std::u16string(health->m_wszLabel));
	health->Reset();
}

// The health rows build on one another, because the element compares with the value it saw last;
// the armour rows set both the old and the new value and stand alone.
TEST_F(HudTest, HealthAndArmourStartTheirSequencesAtTheThresholds)
{
	auto* health = Element<CHudHealth>("CHudHealth");
	auto* battery = Element<CHudBattery>("CHudBattery");
	ASSERT_NE(health, nullptr);
	ASSERT_NE(battery, nullptr);
	SequenceLog sequences;
	struct HealthRow
	{
		int health;
		std::vector<std::string> started;
		// What the display shows after the think, which is never below 0. That is why -7 after 0
		// starts nothing: the shown value has not changed.
		int shown;
	} healthRows[] = {
		{50, {"HealthIncreasedAbove20"}, 50},
		{50, {}, 50},
		{30, {"HealthIncreasedAbove20"}, 30},
		{15, {"HealthIncreasedBelow20", "HealthLow"}, 15},
		{0, {}, 0},
		{-7, {}, 0},
	};
	for (const HealthRow& row : healthRows)
	{
		sequences.Clear();
		player->m_iHealth = row.health;
		health->OnThink();
		EXPECT_EQ(row.started, sequences.Started()) << row.health;
		EXPECT_EQ(row.shown, health->m_iNumber) << row.health;
	}

	// The sequence depends on the old value as well as the new. Leaving 0 or -1 starts the
	// "Above20" sequence even for 10 or 5, while 10 to 15 starts the "Below20" one. A fall to 0
	// starts only the zero sequence, without the damage one.
	struct ArmourRow
	{
		int from, to;
		std::vector<std::string> started;
	} armourRows[] = {
		{0, 10, {"SuitPowerIncreasedAbove20"}},
		{-1, 5, {"SuitPowerIncreasedAbove20"}},
		{10, 15, {"SuitPowerIncreasedBelow20"}},
		{10, 25, {"SuitPowerIncreasedAbove20"}},
		{30, 10, {"SuitDamageTaken", "SuitArmorLow"}},
		{50, 30, {"SuitDamageTaken"}},
		{30, 0, {"SuitPowerZero"}},
		{30, 30, {}},
	};
	for (const ArmourRow& row : armourRows)
	{
		battery->m_iBat = row.from;
		battery->m_iNewBat = row.to;
		sequences.Clear();
		battery->OnThink();
		EXPECT_EQ(row.started, sequences.Started()) << row.from << " -> " << row.to;
		// With equal values there is no change to display, so the number is not checked for that
		// row.
		if (row.from != row.to)
		{
			EXPECT_EQ(row.to, battery->m_iNumber);
		}
	}
}

// The first byte of the message is armour and the second is damage to health. Only the second
// decides about the flash, and an empty message counts as no damage.
TEST_F(HudTest, DamageToHealthAndArmourOnlyFlashesWhenHealthIsTaken)
{
	auto* health = Element<CHudHealth>("CHudHealth");
	ASSERT_NE(health, nullptr);
	SequenceLog sequences;
	struct Row
	{
		std::vector<uint8_t> payload;
		std::vector<std::string> started;
	} rows[] = {
		{{5, 0, 0, 0, 0, 0}, {}},                     // armour only
		{{0, 12, 0, 0, 0, 0}, {"HealthDamageTaken"}}, // short: the floats read as zeros
		{{}, {}},
	};
	for (const Row& row : rows)
	{
		sequences.Clear();
		CBitBufferReader message(row.payload.data(), static_cast<int>(row.payload.size()));
		health->MsgFunc_Damage(message);
		EXPECT_EQ(row.started, sequences.Started()) << row.payload.size();
	}
}

TEST_F(HudTest, TheBloodSplatEffectIsKnownAndDrawsNothing)
{
	SequenceLog sequences; // at developer level 2, where an unknown effect would say so
	const size_t mark = Surface().DrawLog().size();
	qv::LogCapture log;
	// The effect is sent with default data, so the callback has to manage without any values
	// filled in.
	DispatchEffectToCallback("HudBloodSplat", CEffectData());
	EXPECT_FALSE(log.Contains("not found")) << log.Text();
	EXPECT_TRUE(sequences.Started().empty());
	EXPECT_TRUE(DrawnSince(mark).empty());
}

TEST_F(HudTest, SuitPowerLightsChunksAndStartsEachDeviceCountOnce)
{
	auto* power = Element<CHudSuitPower>("CHudSuitPower");
	ASSERT_NE(power, nullptr);
	power->PerformApplySchemeSettings();
	power->m_flBarWidth = 80;
	power->m_flBarChunkWidth = 10;
	power->m_flBarChunkGap = 2;
	power->m_flBarInsetX = power->m_flBarInsetY = 0;
	power->m_flBarHeight = 10;
	// The full alpha of the lit chunks is what tells them from the unlit ones in the count below.
	power->m_AuxPowerColor = Color(255, 0, 0, 255);
	power->Reset();
	SequenceLog sequences;

	struct Row
	{
		float power;
		int lit, chunks;
		// The rows run in order on one element. 18 starts nothing because the power was already
		// below 25 in the row before.
		const char* low; // the sequence the paint starts, or null
	} rows[] = {
		{25.0f, 2, 6, "SuitAuxPowerIncreasedAbove25"},
		{20.0f, 1, 6, "SuitAuxPowerDecreasedBelow25"},
		{18.0f, 1, 6, nullptr},
	};
	player->m_KR2Local.m_bitsActiveDevices = 0;
	for (const Row& row : rows)
	{
		player->m_KR2Local.m_flSuitPower = row.power;
		power->OnThink();
		// Cleared between the think and the paint, so that only what the paint itself starts is
		// compared.
		sequences.Clear();
		size_t mark = Surface().DrawLog().size();
		power->Paint();
		int lit = 0, all = 0;
		for (const CGuiDrawCommand& command : DrawnSince(mark))
			if (command.kind == CGuiDrawCommand::kFilledRect)
			{
				++all;
				lit += command.color.a() == 255;
			}
		EXPECT_EQ(row.lit, lit) << row.power;
		EXPECT_EQ(row.chunks, all) << row.power;
		std::vector<std::string> expected;
		if (row.low)
			expected.push_back(row.low);
		EXPECT_EQ(expected, sequences.Started()) << row.power;
	}

	// A layout whose chunk and gap add to nothing draws no chunks.
	power->m_flBarChunkWidth = 0;
	power->m_flBarChunkGap = 0;
	size_t mark = Surface().DrawLog().size();
	power->Paint();
	// Dividing the bar's width by a chunk and gap of 0 would be a division by zero, so the paint
	// has to leave the chunks out.
	for (const CGuiDrawCommand& command : DrawnSince(mark))
		EXPECT_NE(CGuiDrawCommand::kFilledRect, command.kind);
	power->m_flBarChunkWidth = 10;
	power->m_flBarChunkGap = 2;

	sequences.Clear();
	// Two bits stand for two devices in use. The power changes between the two thinks but the
	// number of devices does not, so the second think must not start the sequence again.
	player->m_KR2Local.m_bitsActiveDevices = 0x3;
	player->m_KR2Local.m_flSuitPower = 17.0f;
	power->OnThink();
	player->m_KR2Local.m_flSuitPower = 16.0f;
	power->OnThink();
	EXPECT_EQ(std::vector<std::string>{"SuitAuxPowerTwoItemsActive"}, sequences.Started());

	mark = Surface().DrawLog().size();
	power->Paint();
	std::vector<std::string> texts;
	for (const CGuiDrawCommand& command : DrawnSince(mark))
		if (command.kind == CGuiDrawCommand::kText)
			texts.push_back(TextOf(command));
	// The bar's own label comes first, followed by a line for each active device.
	EXPECT_EQ((std::vector<std::string>{"AUX POWER", "FLASHLIGHT", "SPRINT"}), texts);
	// The fixture does not save the device bits, so they are cleared here before the element is
	// reset.
	player->m_KR2Local.m_bitsActiveDevices = 0;
	power->Reset();
}
// The "Damage" message's bytes: armour, damage, damage bits and where it came from.
std::vector<uint8_t> DamageMessage(int armour, int damage, int32_t bits, const Vector& from)
{
	std::vector<uint8_t> bytes = {static_cast<uint8_t>(armour), static_cast<uint8_t>(damage)};
	// Appends four raw bytes in the machine's own order. With the two bytes in front, the whole
	// message is 2 + 4 * 4 = 18 bytes long.
	auto append = [&](const void* data) {
		const uint8_t* b = static_cast<const uint8_t*>(data);
		bytes.insert(bytes.end(), b, b + 4);
	};
	append(&bits);
	append(&from.x);
	append(&from.y);
	append(&from.z);
	return bytes;
}

// Needs no level, since both functions are static and take everything as arguments. The rows sit
// on the borders: 45 and 135 still count as left, and 135.5 is already behind. At level 2 front
// and behind share one sequence, and the special damage bits win over the angle.
TEST(HudDamageDirections, AnglesFromTheViewChooseTheSequence)
{
	struct Row
	{
		int bits;
		float angle;
		int level;
		const char* sequence;
	} rows[] = {
		{0, 180, 1, "HudTakeDamageBehind"}, {0, 180, 2, "HudTakeDamageHigh"},
		{0, 90, 2, "HudTakeDamageHighLeft"}, {0, 45, 1, "HudTakeDamageLeft"},
		{0, 135, 1, "HudTakeDamageLeft"},   {0, 135.5f, 1, "HudTakeDamageBehind"},
		{0, 270, 1, "HudTakeDamageRight"},  {0, 300, 2, "HudTakeDamageHighRight"},
		{0, 0, 1, "HudTakeDamageFront"},    {0, 10, 2, "HudTakeDamageHigh"},
		{0x4000, 90, 2, "HudTakeDamageDrown"}, {0x20000 | 0x8, 0, 1, "HudTakeDamagePoison"},
		{0x100000, 0, 1, "HudTakeDamageRadiation"},
	};
	for (const Row& row : rows)
		EXPECT_STREQ(row.sequence, CHudDamageIndicator::SequenceFor(row.bits, row.angle, row.level))
			<< row.bits << " " << row.angle << " " << row.level;

	// The upward part of the view must not affect the result, as only the flat direction counts.
	// Angles grow anticlockwise seen from above: facing +y, a source 100 towards -x is at 90 and
	// one towards +x at 270. A source at the viewer's own place counts as ahead.
	Vector origin(10, 20, 30), forward(0, 1, 0.5f); // looking along +y, a little up
	struct Place
	{
		Vector source;
		float angle;
	} places[] = {{Vector(10, 120, 30), 0}, {Vector(-90, 20, 30), 90}, {Vector(10, -80, 99), 180},
				  {Vector(110, 20, 30), 270}, {origin, 0}};
	for (const Place& place : places)
	{
		float angle = CHudDamageIndicator::AngleFromView(place.source, origin, forward);
		// Rounding can turn straight ahead into a value just below 360, which is the same
		// direction as 0. Only the rows that expect 0 are adjusted, so a wrong angle elsewhere
		// still fails.
		if (place.angle == 0 && angle > 359.0f)
			angle -= 360.0f;
		EXPECT_NEAR(place.angle, angle, 0.01f) << place.source.x << " " << place.source.y;
	}
	// Looking straight down there is no flat forward: every source counts as ahead, wherever it lies.
	for (const Place& place : places)
	{
		float angle = CHudDamageIndicator::AngleFromView(place.source, origin, Vector(0, 0, -1));
		if (angle > 359.0f)
			angle -= 360.0f;
		EXPECT_NEAR(0.0f, angle, 0.01f) << place.source.x << " " << place.source.y;
	}
}

// Sends whole messages, so the choice of level is covered too: with the suit on, 10 damage is
// ordinary and 30 is high, while without the suit 5 is already high. A row without damage to
// health or armour starts nothing, unless the player is dead, which starts the death sequence.
TEST_F(HudTest, DamageMessagesStartTheIndicatorsSequence)
{
	auto* indicator = Element<CHudDamageIndicator>("CHudDamageIndicator");
	ASSERT_NE(indicator, nullptr);
	// The element measures directions from the main view, so the view is fixed here for the source
	// positions in the rows to have known angles.
	SetMainViewOrigin(Vector(0, 0, 64));
	SetMainViewAngles(QAngle(0, 0, 0)); // looking along +x: +y is left, -x behind
	struct Row
	{
		int health;
		bool suit;
		int armour, damage, bits;
		Vector from;
		const char* sequence; // null: none
	} rows[] = {
		{100, true, 0, 10, 0, Vector(-100, 0, 64), "HudTakeDamageBehind"},
		{100, true, 0, 30, 0, Vector(-100, 0, 64), "HudTakeDamageHigh"},
		{100, true, 0, 30, 0, Vector(0, 100, 64), "HudTakeDamageHighLeft"},
		{100, false, 0, 5, 0, Vector(0, -100, 64), "HudTakeDamageHighRight"},
		{100, true, 0, 5, 0x4000, Vector(0, 0, 0), "HudTakeDamageDrown"},
		{100, true, 0, 5, 0x2, Vector(0, 0, 0), nullptr},
		{100, true, 0, 0, 0x2, Vector(50, 0, 64), nullptr},
		{100, true, 3, 0, 0x2, Vector(0, 0, 64), "HudTakeDamageFront"}, // at the view: ahead
		{0, true, 0, 0, 0, Vector(0, 0, 0), "HudPlayerDeath"},
	};
	for (const Row& row : rows)
	{
		player->m_iHealth = row.health;
		player->m_Local.m_bWearingSuit = row.suit;
		// A new log for each row, so no sequence from the row before is counted.
		SequenceLog sequences;
		std::vector<uint8_t> bytes = DamageMessage(row.armour, row.damage, row.bits, row.from);
		CBitBufferReader message(bytes.data(), static_cast<int>(bytes.size()));
		indicator->MsgFunc_Damage(message);
		std::vector<std::string> expected;
		if (row.sequence)
			expected.push_back(row.sequence);
		// The script's damage from behind runs the front's flash.
		if (row.sequence && std::string(row.sequence) == "HudTakeDamageBehind")
			expected.push_back("HudTakeDamageFront");
		EXPECT_EQ(expected, sequences.Started()) << row.damage << " from " << row.from.x << " " << row.from.y;
	}
}

TEST_F(HudTest, ThePoisonNoteFollowsThePlayersPoisonedState)
{
	auto* poison = Element<CHudPoisonDamageIndicator>("CHudPoisonDamageIndicator");
	ASSERT_NE(poison, nullptr);
	poison->Reset();
	SequenceLog sequences;
	// Three thinks start only two sequences: the second finds the player still poisoned and adds
	// nothing. Ending with false also leaves the player cured.
	for (bool poisoned : {true, true, false})
	{
		player->m_Local.m_bPoisoned = poisoned;
		poison->OnThink();
	}
	EXPECT_EQ((std::vector<std::string>{"PoisonDamageTaken", "PoisonDamageCured"}), sequences.Started());
}
TEST_F(HudTest, TheSquadRowShowsMedicsFirstAndEachChangeOnce)
{
	auto* squad = Element<CHudSquadStatus>("CHudSquadStatus");
	ASSERT_NE(squad, nullptr);
	squad->PerformApplySchemeSettings();
	squad->Reset();
	// A reference to the player's live data, so the assignments below are what the element reads
	// on its next think. The copy after it keeps the old values for the end of the test.
	C_KR2PlayerLocalData& local = player->m_KR2Local;
	const C_KR2PlayerLocalData saved = local;
	SequenceLog sequences;

	local.m_fSquadInFollowMode = 1;
	local.m_iSquadMemberCount = 1;
	squad->OnThink();
	EXPECT_EQ(std::vector<std::string>{"SquadMemberAdded"}, sequences.Started());
	// The log is not cleared here. The second "SquadMemberAdded" is the one start for both new
	// members, and the repeated think with the same count adds none.
	local.m_iSquadMemberCount = 3; // two join in the same frame
	local.m_iSquadMedicCount = 1;
	squad->OnThink();
	squad->OnThink();
	EXPECT_EQ((std::vector<std::string>{"SquadMemberAdded", "SquadMemberAdded"}), sequences.Started());

	squad->m_LastMemberColor = squad->m_SquadIconColor; // as the sequence leaves it
	size_t mark = Surface().DrawLog().size();
	squad->Paint();
	std::string icons;
	for (const CGuiDrawCommand& command : DrawnSince(mark))
		if (command.font == squad->m_hIconFont)
			icons += TextOf(command);
	// One medic and two others: the medic's letter comes first, then one letter for each remaining
	// member.
	EXPECT_EQ("MCC", icons);

	// A death reported by message waits for the next drop in the count.
	sequences.Clear();
	CBitBufferReader empty(nullptr, 0);
	squad->m_bSquadMemberJustDied = false;
	// Goes through the message table instead of calling the element, so the hook for this message
	// is covered as well. The message carries no data.
	usermessages->DispatchUserMessage(usermessages->FindMessageIndex("SquadMemberDied"), empty);
	EXPECT_TRUE(squad->m_bSquadMemberJustDied);
	squad->OnThink();
	EXPECT_TRUE(sequences.Started().empty());
	// The drop from 3 to 2 uses up the reported death and starts "SquadMemberDied". The next drop
	// has no report behind it and counts as leaving, and the end of follow mode in the same think
	// adds the stationed sequence after it.
	local.m_iSquadMemberCount = 2;
	squad->OnThink();
	local.m_iSquadMemberCount = 1;
	local.m_fSquadInFollowMode = 0;
	squad->OnThink();
	EXPECT_EQ((std::vector<std::string>{"SquadMemberDied", "SquadMemberLeft", "SquadMembersStationed"}),
			  sequences.Started());
	EXPECT_FALSE(squad->m_bSquadMemberJustDied);

	local.m_iSquadMemberCount = saved.m_iSquadMemberCount;
	local.m_iSquadMedicCount = saved.m_iSquadMedicCount;
	local.m_fSquadInFollowMode = saved.m_fSquadInFollowMode;
	squad->Reset();
}
TEST_F(HudTest, TheGeigerClicksByRangeOnTheHostsRandomStreamAndTheTrainShowsOffZero)
{
	auto* geiger = Element<CHudGeiger>("CHudGeiger");
	auto* train = Element<CHudTrain>("CHudTrain");
	ASSERT_NE(geiger, nullptr);
	ASSERT_NE(train, nullptr);
	// Hide bits and health are set so that the player's state hides nothing, and only the
	// element's own value decides.
	player->m_Local.m_iHideHUD = 0;
	player->m_iHealth = 100;
	struct Shown
	{
		int range;
		// The geiger shows between the two ends of its range: 0 and 1000 are both outside, while 4
		// and 996 are inside.
		bool shown;
	} shown[] = {{0, false}, {4, true}, {996, true}, {1000, false}};
	for (const Shown& row : shown)
	{
		geiger->m_iGeigerRange = row.range;
		EXPECT_EQ(row.shown, geiger->ShouldDraw()) << row.range;
	}
	train->m_iPos = 0;
	EXPECT_FALSE(train->ShouldDraw());
	train->m_iPos = 3;
	EXPECT_TRUE(train->ShouldDraw());
	train->m_iPos = 0;

	// Runs 128 tests 0.1 seconds apart and counts those that return a sound. The last test time is
	// set far back first, so the earlier run does not hold up the first test.
	auto beeps = [&](int range) {
		geiger->m_iGeigerRange = range;
		geiger->m_flLastSoundTestTime = -9999.0f;
		int count = 0;
		float volume = 0.0f;
		for (int i = 0; i < 128; ++i)
			count += geiger->BeepStep(i * 0.1f, volume) != nullptr;
		return count;
	};
	EXPECT_EQ(0, beeps(900));
	int near = beeps(40);
	// Clicks are drawn at random, so near a source the count is only bounded: between 81 and 109
	// of the 128 tests.
	EXPECT_GT(near, 80);
	EXPECT_LT(near, 110);

	float volume = 0.0f;
	geiger->m_flLastSoundTestTime = -9999.0f;
	geiger->BeepStep(50.0f, volume);
	// A call too soon after the last one must also leave the stored time alone. If it moved the
	// time, frames that follow closely on each other would keep putting the test off and nothing
	// would ever click.
	EXPECT_EQ(nullptr, geiger->BeepStep(50.05f, volume));
	EXPECT_FLOAT_EQ(50.0f, geiger->m_flLastSoundTestTime) << "a second test 0.05 s later does not count";
	geiger->BeepStep(50.06f, volume);
	EXPECT_FLOAT_EQ(50.06f, geiger->m_flLastSoundTestTime);
	geiger->m_iGeigerRange = 0;
}
TEST_F(HudTest, TheFovVariableAsksTheServerOnlyInGame)
{
	CHostEngineClient& engineClient = ClientTestHost().EngineClient();
	const int fov = player->GetDefaultFOV();
	HostConsole().ExecuteLine("sv_cheats 1");
	// Commands left from earlier would break the exact comparison below.
	engineClient.m_serverCommands.clear();
	HostConsole().ExecuteLine("_fov 75");
	ASSERT_EQ(engineClient.m_serverCommands, std::vector<std::string>{"fov 75.000000\n"});
	// The command needs a few ticks to be run by the server and for the new value to come back to
	// the client's player.
	ClientTestHost().RunTicks(3);
	EXPECT_EQ(player->GetDefaultFOV(), 75) << "the server ran it as the player's command";

	engineClient.m_inGame = false;
	HostConsole().ExecuteLine("_fov 80");
	engineClient.m_inGame = true;
	// The count is still the 1 from the first change, so the second change added nothing.
	EXPECT_EQ(engineClient.m_serverCommands.size(), 1u) << "nothing is sent out of game";

	// Back to 0 (which asks for a field of view of 0), then the player's own again.
	HostConsole().ExecuteLine("_fov 0");
	char restore[32];
	std::snprintf(restore, sizeof(restore), "fov %d", fov);
	// Sent to the server directly, because setting the variable again would leave it at something
	// other than 0 for later tests.
	engineClient.ServerCmd(restore, true);
	HostConsole().ExecuteLine("sv_cheats 0");
	ClientTestHost().RunTicks(1);
}
} // namespace
