// Buttons under the host: pressing, returning after the wait, staying in,
// toggling, the locked use's output rate and the momentary wheel.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/globalvars.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/entity_test_util.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/takedamageinfo.h"
#include "server/entry/util.h"
#include "server/world/basetoggle.h"
#include "server/world/logic_test_util.h"

namespace
{
using Lines = std::vector<std::string>;

// A button 8 deep, 32 wide and 32 high; a wheel 32 across.
const char* kWorld = "*1 -4 -16 0   4 16 32   1\n"
					 "*2 96 -16 0  104 16 32  1\n";

KeyList ButtonKeys(const char* flags, const char* wait, KeyList extra = {})
{
	KeyList keys = {{"model", "*1"},
					{"movedir", "0 0 0"},
					{"speed", "100"},
					{"spawnflags", flags},
					{"wait", wait},
					{"OnPressed", "probe,Hear,OnPressed"},
					{"OnIn", "probe,Hear,OnIn"},
					{"OnOut", "probe,Hear,OnOut"},
					{"OnUseLocked", "probe,Hear,OnUseLocked"},
					{"OnDamaged", "probe,Hear,OnDamaged"}};
	keys.insert(keys.end(), extra.begin(), extra.end());
	return keys;
}

class ButtonTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/buttons.world", kWorld);
	}
	CBaseToggle* Button(const char* flags, const char* wait, KeyList extra = {})
	{
		return static_cast<CBaseToggle*>(Make("func_button", "button", ButtonKeys(flags, wait, extra)));
	}
};
} // namespace

TEST_F(ButtonTest, AUsedButtonMovesInFiresAndReturnsAfterItsWait)
{
	CBaseToggle* button = Button("1024", "0.5");
	ASSERT_TRUE(button);
	EXPECT_FLOAT_EQ(button->m_flLip, 4.0f);
	EXPECT_NEAR(button->m_vecPosition2.x, 6.0f - 4.0f, 0.001f); // travel = 8 - 2 - lip
	button->Use(m_probe, m_probe, USEMODE_TOGGLE, 0.0f);
	button->Use(m_probe, m_probe, USEMODE_TOGGLE, 0.0f); // moving: ignored
	RunFor(0.3f);
	EXPECT_EQ(button->m_toggle_state, TS_AT_TOP);
	RunFor(0.6f);
	EXPECT_EQ(button->m_toggle_state, TS_AT_BOTTOM);
	EXPECT_EQ(Heard(), (Lines{"button:OnPressed", "button:OnIn", "button:OnOut"}));
}

TEST_F(ButtonTest, AButtonThatSparksWhenOffKeepsSparkingWithItsSound)
{
	CBaseToggle* button = Button("4096", "0.5");
	ASSERT_TRUE(button);
	ClearEffectLines();
	TestHost().EngineSound().m_log.clear();
	RunFor(4.0f);
	const size_t sparks = TempEntLines("te Sparks ").size();
	EXPECT_GE(sparks, 2u) << "re-armed every 0.1 to 1.6 s";
	size_t sounds = 0;
	for (const std::string& line : TestHost().EngineSound().m_log)
		sounds += line.find("DoSpark") != std::string::npos;
	EXPECT_EQ(sounds, sparks);
}

TEST_F(ButtonTest, StayPushedToggleAndPressFollowTheirRules)
{
	struct Row
	{
		const char* flags;
		const char* wait;
		const char* action; // "use", "damage" or "press", done once the button is in
		int expected;       // the state a second later
	};
	const Row rows[] = {
		{"1536", "-1", "use", TS_AT_TOP},      // stays pushed: a use does nothing
		{"1536", "-1", "damage", TS_AT_TOP},   // nor does damage
		{"1568", "-1", "use", TS_AT_BOTTOM},   // with the toggle flag a use brings it out
		{"1536", "-1", "press", TS_AT_BOTTOM}, // "Press" brings it back out in any case
		{"1568", "5", "damage", TS_AT_BOTTOM}, // a toggle button pressed again by damage returns
	};
	int index = 0;
	for (const Row& row : rows)
	{
		SCOPED_TRACE(index++);
		CBaseToggle* button = Button(row.flags, row.wait);
		button->Use(m_probe, m_probe, USEMODE_TOGGLE, 0.0f);
		RunFor(0.3f);
		ASSERT_EQ(button->m_toggle_state, TS_AT_TOP);
		if (row.action[0] == 'u')
			button->Use(m_probe, m_probe, USEMODE_TOGGLE, 0.0f);
		else if (row.action[0] == 'd')
			button->TakeDamage(CTakeDamageInfo(m_probe, m_probe, 1.0f, DMG_CLUB));
		else
			Fire(button, "Press");
		RunFor(1.0f);
		EXPECT_EQ(button->m_toggle_state, row.expected);
		UTIL_Remove(button);
		RunTicks(1);
	}
}

TEST_F(ButtonTest, ALockedButtonReportsItsUseAtMostTwiceASecond)
{
	CBaseToggle* button = Button("3072", "1");
	for (int tick = 0; tick < static_cast<int>(1.0f / g_engineGlobals->interval_per_tick); ++tick)
	{
		button->Use(m_probe, m_probe, USEMODE_TOGGLE, 0.0f);
		RunTicks(1);
	}
	EXPECT_EQ(button->m_toggle_state, TS_AT_BOTTOM);
	EXPECT_EQ(Heard(), (Lines{"button:OnUseLocked", "button:OnUseLocked"}));
}

// A wheel that starts half turned reports nothing at level start: its position output
// holds 0 from the first, so the door it drives stays half open until the wheel turns.
TEST_F(ButtonTest, AWheelsPositionMovesItsDoorOnlyOnceTheWheelTurns)
{
	{
		qv::LogCapture quiet;
		TestHost().EndLevel();
		ASSERT_TRUE(TestHost().StartLevel("tests/wheel_door")) << TestHost().LastError();
	}
	CBaseEntity* wheel = gEntList.FindEntityByName(nullptr, "wheel");
	CBaseEntity* door = gEntList.FindEntityByName(nullptr, "door");
	ASSERT_TRUE(wheel && door);
	const Vector start = door->GetLocalOrigin();
	EXPECT_EQ(start, Vector(200, 0, 0));
	RunFor(1.0f);
	EXPECT_EQ(door->GetLocalOrigin(), start) << "no position was reported at spawn";
	Fire(wheel, "SetPosition", "1");
	RunFor(2.0f);
	EXPECT_NEAR(door->GetLocalOrigin().y, 50.0f, 0.5f) << "driven to its open end";
}

TEST_F(ButtonTest, TheMomentaryWheelReportsItsPositionAndReturns)
{
	CBaseToggle* wheel = static_cast<CBaseToggle*>(Make(
		"momentary_rot_button", "wheel",
		{{"model", "*2"}, {"distance", "90"}, {"speed", "180"}, {"returnspeed", "90"}, {"spawnflags", "1024"},
		 {"OnFullyClosed", "probe,Hear,closed"}, {"OnUnpressed", "probe,Hear,unpressed"},
		 {"OnReachedPosition", "probe,Hear,reached"}}));
	ASSERT_TRUE(wheel);
	// Held for 0.6 s: a quarter turn at 180 degrees a second ends at 1.
	for (int tick = 0; tick < static_cast<int>(0.6f / g_engineGlobals->interval_per_tick); ++tick)
	{
		wheel->Use(m_probe, m_probe, USEMODE_SET, 1.0f);
		RunTicks(1);
	}
	EXPECT_NEAR(wheel->GetLocalAngles().y, 90.0f, 0.01f);
	RunFor(0.2f);
	// Every use that finds the wheel at its end reports it closed again.
	ASSERT_GE(Heard().size(), 2u);
	EXPECT_EQ(Heard().front(), "wheel:closed");
	EXPECT_EQ(Heard().back(), "wheel:unpressed");
	RunFor(1.5f);
	EXPECT_NEAR(wheel->GetLocalAngles().y, 0.0f, 0.01f);

	Heard().clear();
	Fire(wheel, "SetPosition", "0.5");
	RunFor(1.0f);
	EXPECT_NEAR(wheel->GetLocalAngles().y, 45.0f, 0.01f);
	EXPECT_EQ(Heard(), (Lines{"wheel:reached"}));
	Fire(wheel, "SetPosition", "0.5"); // already there: nothing moves or fires
	RunFor(0.2f);
	EXPECT_EQ(Heard(), (Lines{"wheel:reached"}));
}

TEST_F(ButtonTest, AMomentaryWheelWithoutTravelStaysAtZeroAndNeverJiggles)
{
	CBaseToggle* wheel = static_cast<CBaseToggle*>(Make(
		"momentary_rot_button", "wheel",
		{{"model", "*2"}, {"distance", "0"}, {"spawnflags", "11264"}, {"Position", "probe,Hear,,0,-1"}}));
	ASSERT_TRUE(wheel);
	wheel->Use(m_probe, m_probe, USEMODE_SET, 1.0f);
	RunFor(0.6f);
	Fire(wheel, "Unlock");
	for (int tick = 0; tick < 20; ++tick)
	{
		wheel->Use(m_probe, m_probe, USEMODE_SET, 1.0f);
		RunTicks(1);
	}
	RunFor(0.5f);
	EXPECT_EQ(wheel->GetLocalAngles(), vec3_angle);
	for (const std::string& line : Heard())
		EXPECT_EQ(line, "wheel:0");
}
