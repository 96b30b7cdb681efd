// The teleporter countdown's monitor under the host: which of its three labels
// show, and the seconds it prints, by the countdown's state and the clock.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "brodel1/keyvalues/keyvalues.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_host_test_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/gameplay/c_info_teleporter_countdown.h"
#include "client/panex/label.h"
#include "platform/engine/engine_client.h"

namespace
{
class TeleportCountdownTest : public ::testing::Test
{
protected:
	void SetUp() override
	{
		m_level = std::make_unique<ClientLevel>("office1");
		ASSERT_TRUE(m_level->Started());
		m_monitor = new C_BaseEntity;
		ASSERT_TRUE(m_monitor->InitializeAsClientEntity(nullptr, 0));
		m_countdown = std::make_unique<C_InfoTeleporterCountdown>();
	}
	void TearDown() override
	{
		m_screen.reset();
		m_countdown.reset();
		if (m_monitor)
			m_monitor->Release();
		m_level.reset();
	}
	// The screen laid out from the sample's layout, or (layout false) holding only the labels named.
	CTeleportCountdownScreen& Screen(bool layout = true, const char* const* labels = nullptr, int count = 0)
	{
		m_screen = std::make_unique<CTeleportCountdownScreen>(nullptr, "teleport_countdown_screen");
		for (int i = 0; i < count; ++i)
			new panex::Label(m_screen.get(), labels[i], "x");
		KeyValues* settings = new KeyValues("teleport_countdown_screen");
		if (layout)
			settings->SetString("resfile", "resource/ui/TeleportCountdownScreen.res");
		PanexScreenInitData_t init;
		init.m_pEntity = m_monitor;
		EXPECT_TRUE(m_screen->Init(settings, &init));
		settings->deleteThis();
		return *m_screen;
	}
	static std::string Text(panex::Label* label)
	{
		char text[64] = {};
		label->GetText(text, sizeof(text));
		return text;
	}
	static std::string Shown(CTeleportCountdownScreen& s)
	{
		auto mark = [](panex::Label* l) { return !l ? '-' : (l->IsVisible() ? 'V' : 'h'); };
		return std::string{mark(s.m_pTimeRemainingTitleLabel), mark(s.m_pTimeRemainingLabel),
						   mark(s.m_pMalfunctionLabel)};
	}

	std::unique_ptr<ClientLevel> m_level;
	C_BaseEntity* m_monitor = nullptr;
	std::unique_ptr<C_InfoTeleporterCountdown> m_countdown;
	std::unique_ptr<CTeleportCountdownScreen> m_screen;
};

TEST_F(TeleportCountdownTest, TheMonitorFollowsTheCountdownAndTheClock)
{
	CTeleportCountdownScreen& screen = Screen();
	ASSERT_NE(screen.m_pTimeRemainingLabel, nullptr);
	struct Row
	{
		bool started;
		bool disabled;
		float start;
		float now;
		const char* shown; // title, number, malfunction: V visible, h hidden
		const char* text;  // the number's text when it shows
	};
	const Row rows[] = {
		{false, false, 100.0f, 103.4f, "hhh", nullptr}, // not started: nothing
		{true, false, 100.0f, 103.4f, "VVh", "7"},      // 6.6 left, to the nearest second
		{true, false, 100.0f, 109.4f, "VVh", "1"},      {true, false, 100.0f, 109.6f, "VVh", "0"},
		{true, false, 100.0f, 150.0f, "VVh", "0"},    // long over: never below 0
		{true, false, 100.0f, 90.0f, "VVh", "10"},    // a start in the future: none elapsed
		{true, true, 100.0f, 103.4f, "hhV", nullptr}, // disabled: blinks on odd seconds
		{true, true, 100.0f, 104.4f, "hhh", nullptr},
	};
	for (const Row& row : rows)
	{
		m_countdown->m_bCountdownStarted = row.started;
		m_countdown->m_bDisabled = row.disabled;
		m_countdown->m_flStartTime = row.start;
		m_countdown->m_flTimeRemaining = 10.0f;
		g_engineGlobals->curtime = row.now;
		screen.m_pTimeRemainingLabel->SetText("?");
		screen.OnTick();
		EXPECT_EQ(Shown(screen), row.shown) << row.now;
		EXPECT_EQ(Text(screen.m_pTimeRemainingLabel), row.text ? row.text : "?") << row.now;
	}

	// The first started countdown of the list wins, whoever was made first.
	auto later = std::make_unique<C_InfoTeleporterCountdown>();
	later->m_bCountdownStarted = true;
	later->m_flStartTime = 100.0f;
	later->m_flTimeRemaining = 30.0f;
	m_countdown->m_bCountdownStarted = false;
	g_engineGlobals->curtime = 101.0f;
	screen.OnTick();
	EXPECT_EQ(Text(screen.m_pTimeRemainingLabel), "29");
	m_countdown->m_bCountdownStarted = true;
	m_countdown->m_bDisabled = false;
	screen.OnTick();
	EXPECT_EQ(Text(screen.m_pTimeRemainingLabel), "9");

	// The screen's entity gone: every label hides.
	m_monitor->Release();
	m_monitor = nullptr;
	screen.OnTick();
	EXPECT_EQ(Shown(screen), "hhh");
}

TEST_F(TeleportCountdownTest, ALayoutWithoutTheNumberKeepsTheOtherRules)
{
	const char* const labels[] = {"TimeRemainingTitle", "MalfunctionLabel"};
	CTeleportCountdownScreen& screen = Screen(false, labels, 2);
	ASSERT_EQ(screen.m_pTimeRemainingLabel, nullptr);
	m_countdown->m_bCountdownStarted = true;
	m_countdown->m_flStartTime = 100.0f;
	m_countdown->m_flTimeRemaining = 10.0f;
	g_engineGlobals->curtime = 103.0f;
	screen.OnTick();
	EXPECT_EQ(Shown(screen), "V-h");
	m_countdown->m_bDisabled = true;
	screen.OnTick();
	EXPECT_EQ(Shown(screen), "h-V");
}
} // namespace
