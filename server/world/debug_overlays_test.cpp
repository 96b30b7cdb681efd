// What "ent_text" shows for the map's brush and trigger entities, and the boxes
// a ladder and its dismount points draw, as a connected developer asks for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/host/host_clients.h"
#include "platform/host/host_console.h"
#include "platform/host/host_services.h"
#include "platform/host/qvhost.h"
#include "platform/host/world/host_trace.h"
#include "platform/testing/qv_testing.h"
#include "server/entity/globalstate.h"
#include "server/entry/util.h"
#include "server/world/logic_test_util.h"

namespace
{
// Brush models for the movers and volumes, far from where the player stands.
const char* kOverlayWorld = "*1 1000 1000 0   1064 1064 64   0\n"
					 "*2 1200 1000 0   1264 1064 64   0\n";

// Loads the two brush models and connects client 1 with cheats and developer mode on, since the
// overlays are asked for through that client's commands. TearDown undoes the settings and the
// connection before the base fixture goes, so that neither setting leaks into a later test.
class DebugOverlaysTest : public LogicTest
{
protected:
	void SetUp() override
	{
		LogicTest::SetUp();
		TestHost().EngineTrace().LoadWorld("maps/overlays.world", kOverlayWorld);
		qv::LogCapture quiet;
		ASSERT_TRUE(TestHost().Clients().Connect(1, "Designer"));
		HostConsole().ExecuteLine("sv_cheats 1");
		HostConsole().ExecuteLine("developer 1");
	}
	void TearDown() override
	{
		{
			qv::LogCapture quiet;
			HostConsole().ExecuteLine("developer 0");
			HostConsole().ExecuteLine("sv_cheats 0");
			TestHost().Clients().Disconnect(1, "done");
		}
		LogicTest::TearDown();
	}
	// Switches a bit command on for the named entity and answers the overlay calls of the next tick.
	static std::vector<std::string> Shown(const char* command, const char* name)
	{
		qv::LogCapture quiet;
		TestHost().Clients().RunClientCommand(1, (std::string(command) + " " + name).c_str());
		// A reference to the host's live log. It is cleared after the command and before the tick,
		// so that only what that tick draws is returned, and the return copies it, so a later call
		// does not change an earlier answer.
		std::vector<std::string>& log = TestHost().DebugOverlay().m_log;
		log.clear();
		TestHost().RunTicks(1);
		return log;
	}
	// Matches part of a line, so a test names only the text or colour it cares about and not the
	// whole call.
	static bool Holds(const std::vector<std::string>& lines, const std::string& text)
	{
		return std::any_of(lines.begin(), lines.end(),
						   [&](const std::string& line) { return line.find(text) != std::string::npos; });
	}
};
} // namespace

TEST_F(DebugOverlaysTest, EntityTextShowsEachClassesOwnState)
{
	GlobalEntity_Add("power_grid", "office1", GLOBAL_ON);
	struct Case
	{
		const char* className;
		KeyList keys;
		std::vector<const char*> texts;
	};
	// Each row gives a class, the keys to spawn it with and pieces of text expected among its
	// lines. Many of the values come from the keys: StartPosition 0.25 is to read 0.250, and
	// LookTime 2.5 is to read 2.50.
	const Case cases[] = {
		{"env_global", {{"globalstate", "power_grid"}}, {"State: power_grid", "Value: ON"}},
		{"func_rotating", {{"model", "*1"}, {"maxspeed", "90"}, {"spawnflags", "3"}},
		 {"Speed cur (target): -90.00 (-90.00)"}},
		{"func_movelinear", {{"model", "*1"}, {"movedir", "0 0 0"}, {"MoveDistance", "100"}, {"StartPosition", "0.25"}},
		 {"Current Pos: 0.250", "Target Pos: 0.250"}},
		{"momentary_rot_button", {{"model", "*1"}, {"distance", "90"}, {"speed", "45"}},
		 {"QAngle: 0.00 0.00 0.00", "AVelocity: 0.00 0.00 0.00", "Target Pos:   0.000", "Current Pos:   0.000",
		  "Direction: Backward"}},
		{"func_breakable", {{"model", "*1"}, {"health", "30"}}, {"Health: 30"}},
		{"func_brush", {{"model", "*1"}, {"angles", "0 90 0"}}, {"angles: 0 90 0"}},
		{"trigger_multiple", {{"model", "*2"}, {"spawnflags", "1"}, {"StartDisabled", "1"}}, {"State: Disabled"}},
		{"trigger_once", {{"model", "*2"}, {"spawnflags", "1"}}, {"State: Enabled"}},
		{"trigger_look", {{"model", "*2"}, {"spawnflags", "1"}, {"LookTime", "2.5"}}, {"State: Enabled", "Time:   2.50"}},
		{"trigger_impact", {{"model", "*2"}, {"Magnitude", "200"}}, {"State: Disabled", "Magnitude: 200.00"}},
		{"trigger_wind", {{"model", "*2"}, {"Speed", "40"}, {"angles", "0 90 0"}}, {"Dir: 90 (90)", "Speed: 40 (40)"}},
		// Below the base's own lines, which a class's lines never take the place of.
		{"func_tracktrain", {{"model", "*1"}, {"speed", "120"}},
		 {"Name: shown (func_tracktrain)", "angles: 0 0 0", "current speed (goal): 0 (120)", "max speed: 120"}},
		{"path_corner", {{"target", "next"}, {"origin", "0 600 0"}}, {"Name: shown (path_corner)", "Target: next"}},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.className);
		CBaseEntity* entity = Make(c.className, "shown", c.keys);
		ASSERT_NE(entity, nullptr);
		// Gives the entity time to get going; the rotating brush is expected to be at its full -90
		// by then.
		RunFor(0.2f);
		const std::vector<std::string> drawn = Shown("ent_text", "shown");
		// The whole log goes into the failure message, so a missing line can be compared with what
		// was drawn.
		std::string all;
		for (const std::string& line : drawn)
			all += line + "\n";
		for (const char* text : c.texts)
			EXPECT_TRUE(Holds(drawn, text)) << text << " in\n" << all;
		// Every row uses the name "shown", so the entity must be gone before the next is made, or
		// the command could reach both.
		UTIL_RemoveImmediate(entity);
	}
}

TEST_F(DebugOverlaysTest, ALadderDrawsItsMountHullsBoundsAndDismountPoints)
{
	CBaseEntity* ladder = Make("func_useableladder", "rungs", {{"point0", "0 600 160"}, {"point1", "0 600 0"}});
	ASSERT_NE(ladder, nullptr);
	Make("info_ladder_dismount", "off", {{"origin", "0 640 160"}});
	// Called once the dismount point exists, so that a search the ladder makes on activation can
	// find it.
	ladder->Activate();
	const std::vector<std::string> drawn = Shown("ent_text", "rungs");
	EXPECT_TRUE(Holds(drawn, "rgba 255 0 0 127")) << "the top hull";
	EXPECT_TRUE(Holds(drawn, "rgba 0 0 255 127")) << "the bottom hull";
	EXPECT_TRUE(Holds(drawn, "rgba 200 180 63 63")) << "the ladder's bounds";
	EXPECT_TRUE(Holds(drawn, "rgba 150 0 0 63")) << "its dismount point";

	// The ladder's display is still switched on here, so its boxes may be in this log too; the
	// check looks only for the colour of the point's own box.
	const std::vector<std::string> point = Shown("ent_text", "off");
	EXPECT_TRUE(Holds(point, "rgba 127 127 127 127"));
}
