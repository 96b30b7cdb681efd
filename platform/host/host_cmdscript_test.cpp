#include "platform/host/host_cmdscript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"
#include "shared/entry/usercmd.h"

namespace
{
const char* kScript = "# walk north, then jump\n"
					  "1-66 forward 320 yaw 90   # a comment after the pairs\n"
					  "report 66\n"
					  "67 buttons jump,duck forward 0\n"
					  "report 10\n"
					  "report 66\n"
					  "5-6 player 2 side -100.5 pitch -10 impulse 101\n"
					  "70 cmd say hello there\n"
					  "71 player 2 setinfo cl_team red  team \n"
					  "72 player 2 cmd kill\n";

TEST(HostCmdScript, ReadsRangesKeysReportsAndCommands)
{
	qv::LogCapture log;
	HostCmdScript script;
	ASSERT_EQ(ParseHostCmdScript(kScript, "maps/walk.cmds", 2, script), 0) << log.Text();
	EXPECT_TRUE(log.Warnings().empty()) << log.Warnings();
	ASSERT_EQ(script.lines.size(), 6u);
	EXPECT_EQ(script.reports, (std::vector<int>{10, 66}));
	EXPECT_EQ(script.highestPlayer, 2);

	const HostCmdLine& walk = script.lines[0];
	EXPECT_EQ(walk.line, 2);
	EXPECT_EQ(walk.first, 1);
	EXPECT_EQ(walk.last, 66);
	EXPECT_EQ(walk.player, 1);
	EXPECT_EQ(walk.forward, 320.0f);
	EXPECT_EQ(walk.angles[1], 90.0f);
	EXPECT_EQ(walk.set, HostCmdLine::kForward | HostCmdLine::kYaw);

	EXPECT_EQ(script.lines[1].buttons, BUTTON_JUMP | BUTTON_DUCK);
	const HostCmdLine& second = script.lines[2];
	EXPECT_EQ(second.player, 2);
	EXPECT_EQ(second.side, -100.5f);
	EXPECT_EQ(second.angles[0], -10.0f);
	EXPECT_EQ(second.impulse, 101);
	EXPECT_EQ(script.lines[3].command, "say hello there");
	EXPECT_EQ(script.lines[3].player, 1);
	// setinfo's value is the rest of the line, inner spaces kept.
	EXPECT_EQ(script.lines[4].setinfoName, "cl_team");
	EXPECT_EQ(script.lines[4].command, "red  team");
	EXPECT_EQ(script.lines[4].player, 2);
	EXPECT_EQ(script.lines[5].command, "kill");
	EXPECT_EQ(script.lines[5].setinfoName, "");
	EXPECT_EQ(script.lines[5].player, 2);

	for (const char* name : {"attack", "jump", "duck", "forward", "back", "use", "moveleft", "moveright", "speed", "walk",
							 "reload", "attack2"})
		EXPECT_NE(HostCmdButton(name), 0) << name;
	EXPECT_EQ(HostCmdButton("Jump"), 0);
}

TEST(HostCmdScript, BadLinesAreWarnedWithFileAndLineAndSkipped)
{
	struct Case
	{
		const char* line;
		const char* warning;
	} cases[] = {
		{"0 forward 1", "\"0\" is not a tick N or a range N-M"},
		{"9-3 forward 1", "\"9-3\" is not a tick N or a range N-M"},
		{"x forward 1", "\"x\" is not a tick"},
		{"99999999999 forward 1", "\"99999999999\" is not a tick"},
		{"1 forward", "\"forward\" has no value"},
		{"1 forward fast", "\"forward\" needs a finite number, not \"fast\""},
		{"1 yaw nan", "\"yaw\" needs a finite number"},
		{"1 yaw 1e40", "\"yaw\" needs a finite number"},
		{"1 jump 1", "unknown key \"jump\""},
		{"1 ju\x01mp\xFF 1", "unknown key \"ju\\x01mp\\xFF\""},
		{"1 buttons jump,,duck", "unknown button \"\""},
		{"1 buttons fly", "unknown button \"fly\""},
		{"1 impulse 256", "impulse \"256\" is not 0..255"},
		{"1 player 0", "player \"0\" is not a client number 1..32"},
		{"1 player 33", "player \"33\" is not a client number 1..32"},
		{"1 player 3", "player 3 is above the 2 client slots (--maxclients)"},
		{"1-2 cmd say hi", "expected \"N cmd TEXT\" on a single tick"},
		{"1 cmd", "expected \"N cmd TEXT\" on a single tick"},
		{"1 player 3 cmd kill", "player 3 is above the 2 client slots (--maxclients)"},
		{"1 setinfo cl_team", "expected \"N setinfo NAME VALUE\""},
		{"1-2 player 2 setinfo cl_team red", "expected \"N setinfo NAME VALUE\" on a single tick"},
		{"report", "expected \"report N\""},
		{"report 0", "expected \"report N\""},
		{"report 5 6", "expected \"report N\""},
		{"1 throwstrength inf", "\"throwstrength\" needs a finite number"},
		{"1 throworigin 1,2", "\"throworigin\" needs X,Y,Z of finite numbers, not \"1,2\""},
		{"1 strikevector 1,2,3,4", "\"strikevector\" needs X,Y,Z of finite numbers"},
		{"1 cameraorigin 1,nan,3", "\"cameraorigin\" needs X,Y,Z of finite numbers"},
		{"1 cameraorigin 1,,3", "\"cameraorigin\" needs X,Y,Z of finite numbers"},
	};
	for (const Case& c : cases)
	{
		qv::LogCapture log;
		HostCmdScript script;
		std::string text = std::string("3 forward 10\n\n") + c.line + "\n";
		EXPECT_EQ(ParseHostCmdScript(text, "maps/bad.cmds", 2, script), 1) << c.line;
		EXPECT_TRUE(log.Contains(std::string("maps/bad.cmds:3: ") + c.warning)) << c.line << "\n" << log.Text();
		EXPECT_EQ(script.lines.size(), 1u) << c.line; // the good line stays
		EXPECT_TRUE(script.reports.empty()) << c.line;
	}
}

TEST(HostCmdScript, TicksHoldMovesForTheirRangeAndAnglesUntilChanged)
{
	HostCmdScript script;
	ASSERT_EQ(ParseHostCmdScript("1-3 forward 100 yaw 45\n"
								 "2 buttons jump side 5\n"
								 "3 player 2 forward 7\n"
								 "6 pitch 350\n",
								 "t.cmds", 2, script),
			  0);
	CHostCmdPlayer one, two;
	HostCmdTick t;
	struct Row
	{
		int tick;
		bool scripted;
		float forward, side, pitch, yaw;
		int32_t buttons;
	} rows[] = {
		{1, true, 100, 0, 0, 45, 0},         {2, true, 100, 5, 0, 45, BUTTON_JUMP}, {3, true, 100, 0, 0, 45, 0},
		{4, false, 0, 0, 0, 45, 0},          {5, false, 0, 0, 0, 45, 0},           {6, true, 0, 0, 350, 45, 0},
		{7, false, 0, 0, 350, 45, 0},
	};
	for (const Row& r : rows)
	{
		one.Step(script, 1, r.tick, t);
		EXPECT_EQ(t.scripted, r.scripted) << r.tick;
		EXPECT_EQ(t.forward, r.forward) << r.tick;
		EXPECT_EQ(t.side, r.side) << r.tick;
		EXPECT_EQ(t.angles[0], r.pitch) << r.tick;
		EXPECT_EQ(t.angles[1], r.yaw) << r.tick;
		EXPECT_EQ(t.buttons, r.buttons) << r.tick;
	}
	two.Step(script, 2, 3, t);
	EXPECT_TRUE(t.scripted);
	EXPECT_EQ(t.forward, 7.0f);
	EXPECT_EQ(t.angles[1], 0.0f); // player 1's angles are its own
}

TEST(HostCmdScript, AScriptTakenUpPartWayHoldsWhatTheTicksBeforeLeft)
{
	// A loaded level's script goes on at the level's tick: each tick it sends is the one a run
	// stepped from tick 1 sends, held angles included.
	HostCmdScript script;
	ASSERT_EQ(ParseHostCmdScript("5 yaw 90\n"
								 "8-10 pitch 10\n"
								 "9 pitch 20 roll 3\n"
								 "12-14 forward 50 yaw 180\n"
								 "13 player 2 yaw 7\n"
								 "20 pitch 1\n",
								 "t.cmds", 2, script),
			  0);
	for (int from = 1; from <= 22; ++from)
	{
		CHostCmdPlayer whole, resumed;
		HostCmdTick a, b;
		for (int tick = 1; tick < from; ++tick)
			whole.Step(script, 1, tick, a);
		resumed.Resume(script, 1, from);
		for (int tick = from; tick <= 22; ++tick)
		{
			whole.Step(script, 1, tick, a);
			resumed.Step(script, 1, tick, b);
			EXPECT_EQ(std::vector<float>(a.angles, a.angles + 3), std::vector<float>(b.angles, b.angles + 3))
				<< "from " << from << " at " << tick;
			EXPECT_EQ(a.forward, b.forward) << "from " << from << " at " << tick;
			EXPECT_EQ(a.scripted, b.scripted) << "from " << from << " at " << tick;
		}
	}
}

TEST(HostCmdScript, TheGameLayersButtonsAndFieldsHoldForTheirLineOnly)
{
	HostCmdScript script;
	ASSERT_EQ(ParseHostCmdScript("1 buttons dart,camera throworigin 1,-2.5,3 throwstrength 400 cameraorigin 0,0,64\n"
								 "2 buttons golfstrike strikevector 250,40,0\n"
								 "4 buttons trash,golfplace\n",
								 "g.cmds", 1, script),
			  0);
	CHostCmdPlayer player;
	HostCmdTick t;
	player.Step(script, 1, 1, t);
	EXPECT_EQ(t.buttons, BUTTON_DART_THROW | BUTTON_CAMERA);
	EXPECT_EQ(t.throwStrength, 400.0f);
	EXPECT_EQ(std::vector<float>(t.throwOrigin, t.throwOrigin + 3), (std::vector<float>{1, -2.5f, 3}));
	EXPECT_EQ(std::vector<float>(t.cameraOrigin, t.cameraOrigin + 3), (std::vector<float>{0, 0, 64}));
	player.Step(script, 1, 2, t);
	EXPECT_EQ(t.buttons, BUTTON_GOLF_STROKE);
	EXPECT_EQ(t.throwStrength, 0.0f) << "not kept past its line";
	EXPECT_EQ(std::vector<float>(t.strikeVector, t.strikeVector + 3), (std::vector<float>{250, 40, 0}));
	EXPECT_EQ(t.throwOrigin[0], 0.0f);
	player.Step(script, 1, 4, t);
	EXPECT_EQ(t.buttons, BUTTON_TRASH_THROW | BUTTON_GOLF_SWING);
}

TEST(HostCmdScript, MutatedScriptsAreReadOrWarned)
{
	std::vector<std::string> seeds = {kScript, "1-200 forward 320\nreport 132\n# end\n",
									  "10 player 2 buttons attack,attack2,use pitch 89 roll -3\n"};
	qvfuzz::Campaign campaign(
		seeds, qvfuzz::Mutator({"report ", " cmd ", "buttons ", "player ", "-", ",", "#", "1e39", "nan", "\n"}));
	int inputs = campaign.Run(qvfuzz::Iterations(3000),
							  [](const std::string& input, qvfuzz::Rng&)
							  {
								  qv::LogCapture quiet;
								  HostCmdScript script;
								  const int skipped = ParseHostCmdScript(input, "fuzz.cmds", 4, script);
								  ASSERT_GE(skipped, 0);
								  for (const HostCmdLine& line : script.lines)
								  {
									  ASSERT_GE(line.first, 1);
									  ASSERT_LE(line.first, line.last);
									  ASSERT_GE(line.player, 1);
									  ASSERT_LE(line.player, 4);
									  ASSERT_LE(line.impulse, 255);
								  }
								  ASSERT_TRUE(std::is_sorted(script.reports.begin(), script.reports.end()));
								  CHostCmdPlayer player;
								  HostCmdTick t;
								  for (int tick = 1; tick <= 12; ++tick)
									  player.Step(script, 1, tick, t);
							  });
	EXPECT_GT(inputs, qvfuzz::Iterations(3000));
}
} // namespace
