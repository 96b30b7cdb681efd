// Client input scripts through the qvhost program: the script's keys, clicks,
// joystick and console lines reach the server in client 1's commands, as the
// host's own reader prints them (--show-cmds).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "brodel1/bitbuf/bitbuf.h"
#include "platform/host/host_input.h"
#include "platform/windows/windows_input.h"
#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"
#include "shared/entry/usercmd_golden.h"

namespace
{
// The fields of a printed command that the tests compare; roll and upward move are parsed but
// dropped.
struct SentCommand
{
	float pitch = 0, yaw = 0, forward = 0, side = 0;
	unsigned buttons = 0;
	int impulse = 0;
};

// The commands the server received, by number.
std::map<int, SentCommand> SentCommands(const std::string& out)
{
	// Keyed by command number, so a number printed twice counts once and the later line wins.
	std::map<int, SentCommand> sent;
	std::istringstream lines(out);
	for (std::string line; std::getline(lines, line);)
	{
		int tick = 0, number = 0;
		SentCommand c;
		float roll = 0, up = 0;
		char name[64];
		// A line counts only when all 11 conversions succeed, which passes over the program's
		// other output. The width 63 leaves room for the terminator in name, and a client name
		// containing a space would make the line fail to match.
		if (sscanf(line.c_str(), "cmd: tick %d client %63s number %d angles %f %f %f move %f %f %f buttons 0x%x impulse %d",
				   &tick, name, &number, &c.pitch, &c.yaw, &roll, &c.forward, &c.side, &up, &c.buttons,
				   &c.impulse) == 11)
			sent[number] = c;
	}
	return sent;
}

qv::ProgramResult RunScript(const qv::ScratchGame& game, const std::string& script, int ticks,
							std::vector<std::string> extra = {})
{
	// Both files are written anew on each call, so one scratch game can serve several runs with
	// different scripts. The map holds nothing but its worldspawn.
	game.Write("maps/t.ent", "{\n\"classname\" \"worldspawn\"\n}\n");
	game.Write("maps/t.input", script);
	std::vector<std::string> args = {"--game",         game.Path(), "--map",         "t", "--ticks",
									 std::to_string(ticks), "--client-frames", "2",   "--input",
									 "maps/t.input",   "--show-cmds"};
	// Extra arguments go last, after the ones each run shares.
	args.insert(args.end(), extra.begin(), extra.end());
	return qv::RunProgram(qv::BuiltProgram("qvhost"), args);
}

// Two client frames a tick: frame 2(n-1) makes command n.
const char* const kScript = R"(# keys, clicks, joystick and console lines
init joystick 4 hat
0 con joystick 1
0 mouse on
0 con bind joy2 +attack
0 con bind pov_right +moveright
2 key w down
6 key w up
8 key tab down
9 key tab up
12 button 1 down
13 button 1 up
16 joy axis Y 0
18 joy axis Y 32768
20 joy button 2 down
23 joy button 2 up
24 joy hat 9000
26 joy hat 65535
28 con impulse 101
30 joy axis X 0
31 joy axis X 32768
33 key nosuchkey down
x key w down
34 joy axis W 5
35 button 6 down
)";

TEST(QvhostInput, TheScriptsInputReachesTheServer)
{
	qv::ScratchGame game;
	qv::ProgramResult r = RunScript(game, std::string(kScript) + "36 key \x01\xFE" "junk down\n", 20);
	ASSERT_EQ(r.status, 0) << r.err;
	std::map<int, SentCommand> sent = SentCommands(r.out);
	ASSERT_EQ(sent.size(), 19u) << r.out << "the last tick's command is sent in the tick after";

	// Command n is made at frame 2(n-1). The key w goes down at frame 2 and up at frame 6, so
	// commands 2 and 3 walk and command 4 does not. Joystick button 2 goes down at frame 20, where
	// command 11 is made, but shows first in command 12, since its key follows a frame late.
	const struct
	{
		int number;
		unsigned buttons;
		float forward;
		int impulse;
	} rows[] = {
		{1, 0, 0, 0},          {2, 0x8, 400, 0},     {3, 0x8, 400, 0}, {4, 0, 0, 0},
		{5, 0x10000, 0, 0},    {6, 0, 0, 0},         {7, 0x1, 0, 0},   {8, 0, 0, 0},
		{9, 0x8, 400, 0},      {10, 0, 0, 0},        {11, 0, 0, 0},    {12, 0x1, 0, 0},
		{13, 0, 0, 0},         {14, 0x400, 0, 0},    {15, 0, 0, 101},  {16, 0, 0, 0},
	};
	// The stick's buttons and hat are those of the last position query, the command's own: they
	// press their keys a frame after the stick moved.
	for (const auto& row : rows)
	{
		SCOPED_TRACE(row.number);
		// Needed before the lookups: operator[] on a missing number would insert an all-zero
		// command, and the rows that expect zeros would pass.
		ASSERT_TRUE(sent.count(row.number));
		EXPECT_EQ(sent[row.number].buttons, row.buttons);
		EXPECT_EQ(sent[row.number].forward, row.forward);
		EXPECT_EQ(sent[row.number].impulse, row.impulse);
	}
	// The default scheme turns 3 degrees a frame while the hat holds move right.
	EXPECT_NEAR(sent[15].yaw, 357.0f, 0.01f);
	// The stick to the left turns the view left; it stays turned (yaw wraps at 360).
	auto turned = [](float from, float to) { return std::fmod(to - from + 360.0f, 360.0f); };
	// Going from 357 to 2 reads as (2 - 357 + 360) mod 360 = 5 degrees to the left. A turn of 1
	// degree to the right would read as 359 and fail the upper bound.
	EXPECT_GT(turned(sent[15].yaw, sent[16].yaw), 0.0f);
	EXPECT_LT(turned(sent[15].yaw, sent[16].yaw), 10.0f);
	// The stick is centred again at frame 31, between commands 16 (frame 30) and 17 (frame 32), so
	// the view may have turned further but must not swing back.
	EXPECT_GE(turned(sent[15].yaw, sent[17].yaw), turned(sent[15].yaw, sent[16].yaw));

	// Bad lines cost only themselves: the run above still ended with status 0. Line numbers count
	// comment lines too, which makes the first bad line number 22.
	for (const char* expected : {"t.input:22: no keyboard key \"nosuchkey\"; line skipped",
								 "t.input:23: a line starts with a frame number",
								 "t.input:24: axes are X, Y, Z, R, U, V at 0 to 65535; line skipped",
								 "t.input:25: mouse buttons are 1 to 5, down or up; line skipped",
								 // Junk bytes are shown escaped, so the warning stays one readable line.
								 "t.input:26: no keyboard key \"\\x01\\xFEjunk\"; line skipped"})
		EXPECT_NE(r.err.find(expected), std::string::npos) << expected << "\n" << r.err;
}

// A stick the "joystick" switch leaves off presses nothing with its buttons either.
TEST(QvhostInput, AStickSwitchedOffPressesNoKeys)
{
	qv::ScratchGame game;
	const std::string script = "init joystick 4\n0 con bind joy2 +attack\n2 joy button 2 down\n";
	for (const char* on : {"1", "0"})
	{
		// The two runs differ in the joystick variable alone, so a different result can come from
		// nothing else in the script.
		qv::ProgramResult r = RunScript(game, std::string("0 con joystick ") + on + "\n" + script, 6);
		ASSERT_EQ(r.status, 0) << r.err;
		std::map<int, SentCommand> sent = SentCommands(r.out);
		ASSERT_TRUE(sent.count(4)) << r.out;
		// Button 2 goes down at frame 2 and is never released. Command 4 is made at frame 6, well
		// past the one-frame delay of joystick keys.
		EXPECT_EQ(sent[4].buttons, std::string(on) == "1" ? 0x1u : 0u) << "joystick " << on;
	}
}

TEST(QvhostInput, WithoutAMouseKeysStillWork)
{
	qv::ScratchGame game;
	qv::ProgramResult r = RunScript(game, "0 mouse on\n2 key w down\n2 button 1 down\n", 4, {"-nomouse"});
	ASSERT_EQ(r.status, 0) << r.err;
	std::map<int, SentCommand> sent = SentCommands(r.out);
	ASSERT_TRUE(sent.count(2)) << r.out;
	EXPECT_EQ(sent[2].buttons, 0x8u) << "w walks; the left button is no mouse's";

	// The same script with the mouse present gives 0x8 | 0x1 = 0x9. This shows that the click was
	// a valid one and that -nomouse is what removed it.
	qv::ProgramResult withMouse = RunScript(game, "0 mouse on\n2 key w down\n2 button 1 down\n", 4);
	EXPECT_EQ(SentCommands(withMouse.out)[2].buttons, 0x9u);
}

// A hit kicks the player's view (the punch) and the kick wears off; it never becomes part of the view
// angles his commands carry, so six hits neither leave the view pitched nor push it past the clamp.
TEST(QvhostInput, AHitsKickWearsOffAndNeverTurnsTheView)
{
	qv::ScratchGame game;
	std::string entities = "{\n\"classname\" \"worldspawn\"\n}\n"
						   "{\n\"classname\" \"info_player_start\"\n\"origin\" \"0 0 0\"\n\"angles\" \"0 0 0\"\n}\n"
						   "{\n\"classname\" \"point_hurt\"\n\"targetname\" \"blade\"\n\"DamageTarget\" \"!player\"\n"
						   "\"Damage\" \"5\"\n\"DamageType\" \"4\"\n}\n"
						   "{\n\"classname\" \"logic_auto\"\n";
	// The map logic hurts the player at 0.5, 1.5 and so on up to 5.5 seconds after the map spawns;
	// the closing 1 of each output lets it fire once.
	for (int hit = 0; hit < 6; ++hit)
		entities += "\"OnMapSpawn\" \"blade,Hurt,," + std::to_string(hit) + ".5,1\"\n";
	entities += "}\n";
	game.Write("maps/t.ent", entities);
	// With a script the commands are the client's own, made from the engine's view angles.
	game.Write("maps/t.input", "0 mouse on\n");
	// lastHit must match the last delay written by the loop above, 5 + 0.5 seconds.
	const float tick = 0.015f, lastHit = 5.5f;
	const int ticks = 470;
	// (5.5 + 1.0) / 0.015 is 433 after truncation. The run's 470 ticks last about 7 seconds, which
	// leaves some 37 ticks to observe once the kick should be gone.
	const int settled = static_cast<int>((lastHit + 1.0f) / tick); // the tick a second after the last hit
	qv::ProgramResult r = qv::RunProgram(qv::BuiltProgram("qvhost"), {"--game", game.Path(), "--map", "t", "--ticks",
																	  std::to_string(ticks), "--client-frames", "2",
																	  "--input", "maps/t.input", "--show-cmds", "--views"});
	ASSERT_EQ(r.status, 0) << r.err;

	std::map<int, SentCommand> sent = SentCommands(r.out);
	ASSERT_GT(sent.size(), 400u) << r.out;
	float steepest = 0.0f, steepestSettled = 0.0f;
	for (const auto& [number, command] : sent)
	{
		// Folds the angle into -180 to 180 before taking its size: a sent pitch of 359 is 1 degree
		// off level, not 359.
		const float pitch = std::fabs(std::remainder(command.pitch, 360.0f)); // sent as 0 to 360
		steepest = std::fmax(steepest, pitch);
		if (number >= settled)
			steepestSettled = std::fmax(steepestSettled, pitch);
	}
	EXPECT_LE(steepest, 89.0f) << "the view pitch stays clamped";
	EXPECT_LT(steepestSettled, 0.5f) << "a second after the last hit the view is level again";

	// The drawn view shows each kick, and a second after the last one it is level too.
	std::vector<float> drawnPitch;
	// The second pass over the same output collects the pitch of the views with id 0; other views
	// are passed over. Positions in the list then stand for client frames, in the order printed.
	std::istringstream lines(r.out);
	for (std::string line; std::getline(lines, line);)
	{
		int frame = 0, id = 0;
		unsigned flags = 0;
		float x, y, z, pitch;
		if (sscanf(line.c_str(), "view: frame %d id %d flags 0x%x origin %f %f %f angles %f", &frame, &id, &flags, &x,
				   &y, &z, &pitch) == 7 &&
			id == 0)
			drawnPitch.push_back(pitch);
	}
	// More than 866 drawn frames are required so that the settled part below has at least one
	// frame to look at.
	ASSERT_GT(drawnPitch.size(), 2u * settled) << r.out << "two client frames a tick";
	float kicked = 0.0f, kickedSettled = 0.0f;
	for (size_t frame = 0; frame < drawnPitch.size(); ++frame)
	{
		kicked = std::fmax(kicked, std::fabs(drawnPitch[frame]));
		// Two client frames a tick put tick 433 at index 866.
		if (frame >= 2u * settled)
			kickedSettled = std::fmax(kickedSettled, std::fabs(drawnPitch[frame]));
	}
	// Without this check the test would also pass if no hit had landed, since a view that is never
	// kicked is level throughout.
	EXPECT_GT(kicked, 1.0f) << "the hits kick the drawn view";
	EXPECT_LT(kickedSettled, 0.5f) << "a second after the last hit the kick has worn off";
}

TEST(QvhostInput, AMissingScriptStopsTheRun)
{
	qv::ScratchGame game;
	// The map exists, so the script is the only thing missing.
	game.Write("maps/t.ent", "{\n\"classname\" \"worldspawn\"\n}\n");
	qv::ProgramResult r = qv::RunProgram(qv::BuiltProgram("qvhost"),
										 {"--game", game.Path(), "--map", "t", "--input", "maps/none.input"});
	EXPECT_EQ(r.status, 1);
	EXPECT_NE(r.err.find("no input script maps/none.input"), std::string::npos) << r.err;
}

TEST(HostInputScript, HeldKeysAndFramesAreOrderedAndBadLinesSkipped)
{
	HostInputScript script;
	qv::LogCapture log;
	// The seven bad lines are 6 to 12: a range that runs backwards, a range on a cursor line, a
	// negative frame, "pov" where "hat" belongs, a joystick button of 33, an active value of 2 and
	// a console line without a command. The comment line and the blank line are not counted as
	// skipped.
	int skipped = ParseHostInputScript("5 key a down\n2-4 key shift\r\n3 con echo # kept\n  # note\n\n"
									   "4-2 key a\n1-3 cursor 1 2\n-1 key a down\ninit joystick 2 pov\n"
									   "7 joy button 33 down\n8 active 2\n9 con\n",
									   "s.input", script);
	EXPECT_EQ(skipped, 7) << log.Warnings();
	std::vector<std::pair<int, int>> frameAndLine;
	for (const HostInputEvent& e : script.events)
		frameAndLine.emplace_back(e.frame, e.line);
	EXPECT_EQ(frameAndLine, (std::vector<std::pair<int, int>>{{2, 2}, {3, 3}, {4, 2}, {5, 1}}));
	// On a console line the # belongs to the command and starts no comment.
	EXPECT_EQ(script.events[1].text, "echo # kept");
	EXPECT_EQ(script.events[0].a, HostKeyCode("shift"));
	EXPECT_TRUE(script.events[0].down);
	EXPECT_FALSE(script.events[2].down);
	EXPECT_NE(log.Warnings().find("s.input:6: "), std::string::npos) << log.Warnings();
	EXPECT_NE(log.Warnings().find("s.input:9: expected \"init joystick BUTTONS [hat]\""), std::string::npos);
}

TEST(HostInputScript, ALevelStartPlaysTheScriptAgainWithTheStickAtRest)
{
	HostInputScript script;
	ASSERT_EQ(ParseHostInputScript("init joystick 4 hat\n2 joy axis Y 0\n3 joy hat 9000\n", "t.input", script), 0);
	CHostInput input;
	input.SetScript(script);
	input.RunInitEvents();
	// Reads the stick the way a program would, through the joystick call, asking only for the Y
	// axis and the hat.
	auto position = [] {
		WinJoyInfoEx info;
		info.flags = WIN_JOY_RETURNY | WIN_JOY_RETURNPOV;
		EXPECT_EQ(WinJoyGetPosEx(0, &info), WIN_JOYERR_NOERROR);
		return std::make_pair(info.ypos, info.pov);
	};
	// Plays frames 0 to 4, which takes in both events: the axis at frame 2 and the hat at frame 3.
	// Neither is undone by the script, so the stick is still held over afterwards.
	for (int frame = 0; frame < 5; ++frame)
		input.RunFrameEvents();
	EXPECT_EQ(position(), std::make_pair(0u, 9000u)) << "held when the level ends";
	input.StartLevel();
	EXPECT_EQ(position(), std::make_pair(32768u, WIN_JOY_POVCENTERED)) << "the next level's frame 0";
	// Plays frames 0 to 2 only, so the axis has moved again while the hat, due at frame 3, is
	// still centred. Had the frame count gone on from the last level, neither event would have
	// come.
	for (int frame = 0; frame < 3; ++frame)
		input.RunFrameEvents();
	EXPECT_EQ(position(), std::make_pair(0u, WIN_JOY_POVCENTERED)) << "played again from the start";
	WinStandInReset();
}

TEST(HostInputScript, KeyNamesAndCodes)
{
	// Names match in any case, as "TAB" shows, and an unknown one gives -1. Joystick codes are not
	// one run: joy4 is 206 but joy5 is 211.
	const struct
	{
		const char* name;
		int code;
	} rows[] = {{"w", 'w'},      {"0", '0'},        {"space", 32},   {"TAB", 9},        {"uparrow", 128},
				{"f12", 146},    {"mouse1", 241},   {"mouse5", 245}, {"joy1", 203},     {"joy4", 206},
				{"joy5", 211},   {"pov_up", 235},   {"pov_left", 238}, {"nosuch", -1}};
	for (const auto& row : rows)
		EXPECT_EQ(HostKeyCode(row.name), row.code) << row.name;
	EXPECT_EQ(HostKeyName(241), "mouse1");
	// A code without a name gives an empty string.
	EXPECT_EQ(HostKeyName(1), "");
}

TEST(HostInputScript, MutatedScriptsReadSafely)
{
	// Starts from two valid scripts and splices in pieces of the script grammar, so that many
	// mutants get past the first word of a line and reach the deeper parsing.
	qvfuzz::Campaign campaign({kScript, qv::ReadSourceFile("game/maps/input_demo.input")},
							  qvfuzz::Mutator({" key ", " joy axis ", " con ", "-", "#", " down", " hat ", "\n"}));
	qv::LogCapture quiet;
	int runs = campaign.Run(qvfuzz::Iterations(2000),
							[](const std::string& text, qvfuzz::Rng&)
							{
								HostInputScript script;
								ParseHostInputScript(text, "m.input", script);
								int frame = 0;
								for (const HostInputEvent& e : script.events)
								{
									// Whatever the text, the events must come out in frame order.
									// The first is compared with 0, so a negative frame fails as
									// well. A failed ASSERT leaves only this callback.
									ASSERT_GE(e.frame, frame);
									frame = e.frame;
								}
							});
	// A campaign that stopped early must not pass for a full one.
	EXPECT_GE(runs, 2000);
}

// The host prints (--show-cmds) and checks packets with its own copy of the codec.
TEST(HostCommands, TheHostsReaderAndWriterKeepTheGoldenBytes)
{
	for (const UserCmdGoldenCase& c : UserCmdGoldenCases())
	{
		SCOPED_TRACE(c.name);
		// Commands are coded against the one before: "from" is that base, and reading and writing
		// must both use the same one.
		CUserCmd from, to, read;
		c.makeFrom(from);
		c.makeTo(to);
		// The reader is given the exact bit count, so taking even one bit more than the golden
		// case holds marks it overflowed.
		CBitBufferReader reader(c.bytes.data(), static_cast<int32_t>(c.bytes.size()), c.bits);
		ReadUsercmd(&reader, &read, &from);
		EXPECT_FALSE(reader.IsOverflowed());
		std::vector<uint8_t> bytes(64);
		CBitBufferWriter writer(bytes.data(), static_cast<int32_t>(bytes.size()));
		// What was just read is written back. Equal bits and bytes then show that the reader kept
		// everything the writer encodes.
		WriteUsercmd(&writer, &read, &from);
		EXPECT_EQ(writer.GetNumBitsWritten(), c.bits);
		// Cuts the 64-byte buffer down to the bytes used; the unused tail would make the vectors
		// differ in length.
		bytes.resize(static_cast<size_t>(writer.GetNumBytesWritten()));
		EXPECT_EQ(bytes, c.bytes);
	}
}
} // namespace
