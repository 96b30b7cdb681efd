// Drives the built qvhost program as a person does: a command line in, standard
// output, standard error and the exit status out.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <unistd.h>

#include "platform/host/qvhost_options.h"
#include "platform/testing/qv_program.h"
#include "platform/testing/qv_testing.h"

namespace
{
using Args = std::vector<std::string>;

qv::ProgramResult RunHost(Args args, const std::string& cwd = "")
{
	return qv::RunProgram(qv::BuiltProgram("qvhost"), args, cwd);
}

// The sample game, for runs from any working folder.
Args OnSampleGame(Args args)
{
	args.insert(args.begin(), {"--game", qv::SourceDir() + "/game"});
	return args;
}

// A complaint is one line, ending with its newline.
void ExpectOneLine(const std::string& text)
{
	ASSERT_FALSE(text.empty());
	EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
}

TEST(QvhostProgram, UsageErrorsNameTheArgument)
{
	struct Case
	{
		Args args;
		const char* message;
	};
	const Case cases[] = {
		{{"-x"}, "unknown option \"-x\""},
		{{"-"}, "unknown option \"-\""},
		{{"--tick", "5"}, "unknown option \"--tick\""},
		{{"map"}, "unexpected argument \"map\"; options start with --, console commands with +"},
		{{"--ticks", " 5"}, "--ticks takes a whole number from 0 to 2147483647, not \" 5\""},
		{{"--ticks", "+5"}, "--ticks takes a whole number from 0 to 2147483647, not \"+5\""},
		{{"--ticks=2147483648"}, "--ticks takes a whole number from 0 to 2147483647, not \"2147483648\""},
		{{"--ticks", "5x"}, "--ticks takes a whole number from 0 to 2147483647, not \"5x\""},
		{{"--tickrate", "0"}, "--tickrate takes a whole number from 1 to 1000, not \"0\""},
		{{"--tickrate", "100000"}, "--tickrate takes a whole number from 1 to 1000, not \"100000\""},
		{{"--ticks"}, "option --ticks needs a value: --ticks N"},
		{{"--game", "--map", "x"}, "option --game needs a value: --game DIR"},
		{{"--version=2"}, "option --version takes no value"},
		{{"+"}, "\"+\" names no console command"},
		{{"+echo", "say \"hi\""},
		 "\"+echo\": the word \"say \"hi\"\" holds a double quote or a line break, which a console line cannot carry"},
		{{"--shot", "/no/such/dir/x.png"}, "--shot: the folder \"/no/such/dir\" does not exist"},
		{{"--shot", "shots/"}, "--shot needs a file name"},
		// Both pictures follow one rule: a path leads into a folder that exists.
		{{"--topview", "/no/such/dir/x.png"}, "--topview: the folder \"/no/such/dir\" does not exist"},
		{{"--topview", "shots/"}, "--topview needs a file name"},
		// A map is named, never given as a path: the game would read the path as a name.
		{{"--map", "../maps/logic_demo"},
		 "--map takes the NAME of maps/NAME.ent in the game folder, not a path or a file name: \"../maps/logic_demo\""},
		{{"--map", "/work/game/maps/logic_demo"},
		 "--map takes the NAME of maps/NAME.ent in the game folder, not a path or a file name: "
		 "\"/work/game/maps/logic_demo\""},
		{{"--map=logic_demo.ent"},
		 "--map takes the NAME of maps/NAME.ent in the game folder, not a path or a file name: \"logic_demo.ent\""},
		{{"--map", "tests//x"},
		 "--map takes the NAME of maps/NAME.ent in the game folder, not a path or a file name: \"tests//x\""},
		{{"--map", "maps\\x"},
		 "--map takes the NAME of maps/NAME.ent in the game folder, not a path or a file name: \"maps\\x\""},
		{{"--map", ""}, "--map takes the NAME of maps/NAME.ent in the game folder, not a path or a file name: \"\""},
		// A picture of the client asked of a run without one.
		{{"--server-only", "--shot", "x.png"}, "--shot pictures the client, and --server-only runs none; leave one of them out"},
		{{"--topview", "x.png", "--server-only"},
		 "--topview pictures the client, and --server-only runs none; leave one of them out"},
	};
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.args[0]);
		qv::ProgramResult r = RunHost(c.args);
		EXPECT_EQ(r.status, 2);
		EXPECT_EQ(r.out, "");
		EXPECT_EQ(r.err, "qvhost: " + std::string(c.message) + " (qvhost --help lists the options)\n");
	}
}

TEST(QvhostProgram, HelpAndVersion)
{
	for (const char* option : {"--help", "-h"})
	{
		qv::ProgramResult r = RunHost({option});
		EXPECT_EQ(r.status, 0);
		EXPECT_EQ(r.err, "");
		EXPECT_EQ(r.out, HostHelpText());
	}
	std::string help = HostHelpText();
	EXPECT_EQ(help.rfind("usage: qvhost ", 0), 0u);
	for (const char* line :
		 {"  --game DIR ", "  --map NAME ", "  --ticks N ", "  --tickrate N ", "  --server-only ", "  --shot FILE ",
		  "  -h, --help ", "  --version "})
		EXPECT_NE(help.find(line), std::string::npos) << line;
	// What --tickrate takes is what the help shows: a whole number, the game's own rate without it.
	const size_t rate = help.find("  --tickrate N ");
	EXPECT_NE(help.find("ticks a second asked of the game, a whole number from 1 to\n", rate), std::string::npos)
		<< help;
	EXPECT_NE(help.find("the game ticks 66.7 a second\n"), std::string::npos) << help;
	for (const char* fallback : {"(default: game)", "(default: office1)", "(default: 200)"})
		EXPECT_NE(help.find(fallback), std::string::npos) << fallback;
	size_t start = 0;
	for (size_t end; (end = help.find('\n', start)) != std::string::npos; start = end + 1)
		EXPECT_LE(end - start, 80u) << help.substr(start, end - start);

	qv::ProgramResult version = RunHost({"--version"});
	EXPECT_EQ(version.status, 0);
	EXPECT_EQ(version.out.rfind("qvhost (Quorvane) ", 0), 0u) << version.out;
}

// A game folder outside the checkout keeps what the game writes for it: its node graph
// and statistics go into its own folder, not beside the programs where another game's
// map of the same name would find them.
TEST(QvhostProgram, AGameFolderElsewhereKeepsItsOwnFiles)
{
	qv::ScratchGame game;
	ASSERT_FALSE(game.Path().empty());
	const std::string map = "own_files_" + std::to_string(getpid());
	game.Write("maps/" + map + ".ent", "{\n\"classname\" \"worldspawn\"\n}\n"
										  "{\n\"classname\" \"info_node\"\n\"origin\" \"0 0 0\"\n}\n");
	qv::ProgramResult r = RunHost({"--game", game.Path(), "--map", map, "--ticks", "150", "--server-only"});
	ASSERT_EQ(r.status, 0) << r.err;
	EXPECT_TRUE(std::ifstream(game.Path() + "/mod/maps/graphs/" + map + ".ain").good()) << r.out;
	EXPECT_TRUE(std::ifstream(game.Path() + "/logs/stats.txt").good());
	EXPECT_FALSE(std::ifstream(qv::BinaryDir() + "/bin/mod/maps/graphs/" + map + ".ain").good());
}

TEST(QvhostProgram, AGameFolderThatIsNotThereIsNamedFirst)
{
	qv::ScratchGame empty;
	ASSERT_FALSE(empty.Path().empty());
	// Run from a folder without "game" in it, as from anywhere but the repository root.
	qv::ProgramResult r = RunHost({"--ticks", "1"}, empty.Path() + "/maps");
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "qvhost: the game folder \"game\" (" + empty.Path() +
						 "/maps/game) does not exist; run from the repository root or give one with --game DIR\n");

	r = RunHost({"--game", empty.Path() + "/maps"});
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err, "qvhost: the game folder \"" + empty.Path() +
						 "/maps\" has no resource/gameevents.res; is it a game folder?\n");

	// The maps that are there follow the complaint, a terminal's line of names at a time.
	r = RunHost(OnSampleGame({"--map", "nosuch"}));
	EXPECT_EQ(r.status, 1);
	EXPECT_EQ(r.err.rfind("qvhost: no map \"nosuch\": " + qv::SourceDir() +
							  "/game/maps/nosuch.ent does not exist; the maps there:\n  actbusy_demo activity_demo ",
						  0),
			  0u)
		<< r.err;
	EXPECT_NE(r.err.find(" logic_demo "), std::string::npos) << r.err;
	EXPECT_NE(r.err.find(" zombies_demo\n"), std::string::npos) << r.err;
	size_t start = r.err.find('\n') + 1;
	int names = 0;
	for (size_t end; (end = r.err.find('\n', start)) != std::string::npos; start = end + 1)
	{
		EXPECT_LE(end - start, 78u) << r.err.substr(start, end - start);
		EXPECT_EQ(r.err.compare(start, 2, "  "), 0) << r.err.substr(start, end - start);
		for (size_t at = start; at < end; ++at)
			names += r.err[at] == ' ' && r.err[at + 1] != ' ' ? 1 : 0;
	}
	EXPECT_GT(names, 90);

	qv::ScratchGame bare;
	bare.Write("resource/gameevents.res", "\"gameevents\"\n{\n}\n");
	r = RunHost({"--game", bare.Path(), "--map", "nosuch"});
	EXPECT_EQ(r.status, 1);
	ExpectOneLine(r.err);
	EXPECT_NE(r.err.find("nosuch.ent does not exist; the folder holds no maps\n"), std::string::npos) << r.err;
}

TEST(QvhostProgram, RunSummaryAndStreams)
{
	qv::ProgramResult r = RunHost(OnSampleGame({"--ticks", "1"}));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "");
	EXPECT_NE(r.out.find("qvhost: ran 1 tick (0.01 s of game time) in "), std::string::npos) << r.out;
	ASSERT_FALSE(r.out.empty());
	EXPECT_EQ(r.out.back(), '\n');

	// A map the entity parser cannot read: the fatal report on standard error, ending its line.
	qv::ScratchGame game;
	game.Write("maps/broken.ent", "\"classname\" \"worldspawn\"\n}\n");
	r = RunHost({"--game", game.Path(), "--map", "broken"});
	EXPECT_EQ(r.status, 1);
	EXPECT_NE(r.err.find("MapEntity_ParseAllEntities: found classname when expecting {\n"), std::string::npos) << r.err;
	EXPECT_EQ(r.out.find("MapEntity"), std::string::npos);
}

// What the shell passed arrives as the command's arguments: a value with spaces whole,
// an empty value kept (so the delay after it stays the delay).
TEST(QvhostProgram, TheLevelChangeSampleIsQuietOnItsSecondRun)
{
	// Both levels of the sample last past the second before a level builds its node graph, so the
	// first run writes each level's graph and the next loads them.
	const Args run = OnSampleGame({"--map", "transition_a", "--ticks", "200"});
	qv::ProgramResult first = RunHost(run);
	ASSERT_EQ(first.status, 0) << first.err;
	ASSERT_NE(first.out.find("changelevel transition_a -> transition_b"), std::string::npos) << first.out;
	qv::ProgramResult second = RunHost(run);
	EXPECT_EQ(second.status, 0) << second.err;
	EXPECT_NE(second.out.find("changelevel transition_a -> transition_b"), std::string::npos) << second.out;
	EXPECT_EQ(second.out.find("Node Graph out of Date"), std::string::npos) << second.out;
}

TEST(QvhostProgram, ConsoleCommandArgumentsArriveWhole)
{
	qv::ProgramResult r =
		RunHost(OnSampleGame({"--map", "logic_demo", "--ticks", "100", "+developer", "2", "+cmd", "ent_fire", "relay",
							  "AddOutput", "OnUser1 door:Kill::0:1", "+cmd", "ent_fire", "door", "Kill", "", "2"}));
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("input : relay.AddOutput(OnUser1 door:Kill::0:1)\n"), std::string::npos) << r.out;
	EXPECT_EQ(r.out.find("door.Kill()"), std::string::npos) << "the kill waits its 2 s:\n" << r.out;

	r = RunHost(OnSampleGame(
		{"--map", "logic_demo", "--ticks", "150", "+developer", "2", "+cmd", "ent_fire", "door", "Kill", "", "2"}));
	EXPECT_NE(r.out.find("input : door.Kill()\n"), std::string::npos) << r.out;

	// A "+" word with spaces is one console line, as written.
	r = RunHost(OnSampleGame({"--map", "logic_demo", "--ticks", "1", "+developer", "2", "+cmd ent_fire door Kill"}));
	EXPECT_NE(r.out.find("input : door.Kill()\n"), std::string::npos) << r.out;

	// A command nobody knows is a complaint, on standard error.
	r = RunHost(OnSampleGame({"--ticks", "1", "+no_such_command", "1", "+exec", "missing.cfg"}));
	EXPECT_EQ(r.status, 0);
	EXPECT_EQ(r.err, "Unknown command \"no_such_command\"\nexec: couldn't exec missing.cfg\n");

	std::string line;
	std::string error;
	ASSERT_TRUE(JoinConsoleCommand({"ent_fire", "a b", "", "x;y"}, line, error));
	EXPECT_EQ(line, "ent_fire \"a b\" \"\" \"x;y\"");
}

TEST(QvhostProgram, DeveloperLevelHoldsWhileTheLevelLoads)
{
	qv::ScratchGame game;
	game.Write("maps/bare.ent", "{\n\"classname\" \"worldspawn\"\n}\n");
	qv::ProgramResult r = RunHost({"--game", game.Path(), "--map", "bare", "--ticks", "1", "+developer", "1"});
	EXPECT_EQ(r.status, 0) << r.err;
	size_t notice = r.out.find("qvhost: no " + game.Path() + "/maps/bare.world; the level has no world boxes\n");
	EXPECT_NE(notice, std::string::npos) << r.out;
	EXPECT_LT(notice, r.out.find("started level bare"));

	r = RunHost({"--game", game.Path(), "--map", "bare", "--ticks", "1"});
	EXPECT_EQ(r.out.find("no maps/bare.world"), std::string::npos) << "developer messages stay hidden by default";
}

// The host passes the rate on; the game's own answer decides the tick.
TEST(QvhostProgram, TickRateIsTheGamesAnswer)
{
	const struct
	{
		const char* rate;
		double interval;
	} cases[] = {{"5", 0.015}, {"10", 0.015}, {"20", 0.05}, {"66", 1.0 / 66}, {"100", 0.01}, {"1000", 0.001}};
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.rate);
		qv::ProgramResult r = RunHost(OnSampleGame({"--ticks", "1", "--tickrate", c.rate}));
		ASSERT_EQ(r.status, 0) << r.err;
		size_t at = r.out.find(" ticks per second (");
		ASSERT_NE(at, std::string::npos) << r.out;
		EXPECT_NEAR(std::strtod(r.out.c_str() + at + 19, nullptr), c.interval, 1e-6) << r.out;
	}
}

// The sample: both libraries start, tick and stop, the client answers its own
// command and its screen is written.
TEST(QvhostProgram, TheClientRunsBesideTheServerAndItsScreenIsWritten)
{
	// A bare name goes beside the program, into shots/.
	std::string shot = qv::BinaryDir() + "/bin/shots/qvhost_program_test.png";
	std::remove(shot.c_str());
	qv::ProgramResult r =
		RunHost(OnSampleGame({"--ticks", "100", "+cl_panelanimation", "Panel", "--shot", "qvhost_program_test.png"}));
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, "");
	EXPECT_NE(r.out.find("Panel\n  float alpha\n"), std::string::npos) << r.out;
	EXPECT_NE(r.out.find("qvhost: wrote the client's screen to " + shot + "\n"), std::string::npos) << r.out;
	FILE* file = std::fopen(shot.c_str(), "rb");
	ASSERT_NE(file, nullptr);
	unsigned char signature[8] = {};
	EXPECT_EQ(std::fread(signature, 1, 8, file), 8u);
	std::fclose(file);
	EXPECT_EQ(signature[1], 'P');

	// A picture that cannot be written is a failed run: here the name is a folder's.
	qv::ScratchGame scratch;
	scratch.Write("taken.png/keep", "");
	r = RunHost(OnSampleGame({"--ticks", "1", "--shot", scratch.Path() + "/taken.png"}));
	EXPECT_EQ(r.status, 1);
	EXPECT_NE(r.err.find("GUI: cannot write " + scratch.Path() + "/taken.png"), std::string::npos) << r.err;
	EXPECT_NE(r.err.find("qvhost: --shot: the picture " + scratch.Path() + "/taken.png was not written\n"),
			  std::string::npos)
		<< r.err;

}

// Entity text that stops making sense is named with its file and line and stops the
// run, whether the server's reader gives up or would quietly take what it read.
TEST(QvhostProgram, DamagedMapTextIsNamed)
{
	struct Case
	{
		const char* name;
		std::string text;
		const char* damage; // after "GAME/maps/NAME.ent is damaged: "
		const char* serverSays;
	};
	const std::string world = "{\n\"classname\" \"worldspawn\"\n}\n";
	const Case cases[] = {
		{"cut", world + "{\n\"classname\" \"info_target\"\n\"targetname\" \"ab",
		 "the text ends inside the entity starting at line 4", "EOF without closing brace"},
		{"cutkey", world + "{\n\"classname\" \"info_target\"\n\"targetname\"\n",
		 "the text ends inside the entity starting at line 4", "EOF without closing brace"},
		{"words", world + "// a comment\nfoo bar\n", "found \"foo\" where an entity should start at line 5",
		 "found foo when expecting {"},
		// Control bytes and bytes above 0x7F read as blanks, as the server reads them.
		{"bytes", world + "\x01\xFE\x7F@\n", "found \"\\x7F@\" where an entity should start at line 4",
		 "when expecting {"},
		{"novalue", world + "{\n\"classname\" \"info_target\"\n\"origin\"\n}\n",
		 "the key \"origin\" has no value at line 6", "closing brace without data"},
		{"noclass", world + "{\n\"targetname\" \"x\"\n}\n", "an entity without a classname at line 4",
		 "classname missing from entity!"},
		// The brace is missing after the entity's last line, not where the server's reader gives up.
		{"nobrace", world + "{\n\"classname\" \"info_target\"\n\"origin\" \"0 0 0\"\n\n{\n\"classname\" \"info_target\"\n}\n",
		 "the entity starting at line 4 has no \"}\" before the next entity's \"{\" (line 8); it is missing at line 7",
		 "closing brace without data"},
	};
	qv::ScratchGame game;
	for (const Case& c : cases)
	{
		SCOPED_TRACE(c.name);
		game.Write(std::string("maps/") + c.name + ".ent", c.text);
		qv::ProgramResult r = RunHost({"--game", game.Path(), "--map", c.name, "--ticks", "1", "--server-only"});
		EXPECT_EQ(r.status, 1) << r.out << r.err;
		EXPECT_NE(r.err.find("qvhost: " + game.Path() + "/maps/" + std::string(c.name) + ".ent is damaged: " + c.damage + "\n"),
				  std::string::npos)
			<< r.err;
		EXPECT_NE((r.out + r.err).find(c.serverSays), std::string::npos) << r.out << r.err;
		EXPECT_EQ(r.out.find("qvhost: ran"), std::string::npos) << r.out;
	}
}

// Text that holds no entity, or whose first is not the world, has no world to start: the run
// stops before the server sees it, says so once, and leaves no half-started level behind.
TEST(QvhostProgram, AMapWithoutItsWorldCannotStart)
{
	const struct
	{
		const char* name;
		const char* text;
		const char* damage = "it has no \"worldspawn\" entity";
	} cases[] = {
		{"empty", ""},
		{"blank", "\n\t \n"},
		{"cut_in_comment", "// The lobby, with its doors and"},
		// A world that is not first leaves the level without one until it comes, and one misspelt
		// leaves it without any.
		{"misspelt", "// a map\n{\n\"classname\" \"worldspaw\"\"OnUser1\" \"relay,FireUser1,,0,-1\"\n}\n",
		 "its first entity, at line 2, is \"worldspaw\", not the world (\"worldspawn\")"},
		{"second", "{\n\"classname\" \"info_target\"\n}\n{\n\"classname\" \"worldspawn\"\n}\n",
		 "its first entity, at line 1, is \"info_target\", not the world (\"worldspawn\")"},
	};
	qv::ScratchGame game;
	for (const auto& c : cases)
	{
		SCOPED_TRACE(c.name);
		game.Write(std::string("maps/") + c.name + ".ent", c.text);
		qv::ProgramResult r = RunHost({"--game", game.Path(), "--map", c.name, "--ticks", "1"});
		EXPECT_EQ(r.status, 1) << r.out << r.err;
		EXPECT_EQ(r.err, "qvhost: " + game.Path() + "/maps/" + std::string(c.name) + ".ent is damaged: " + c.damage +
							 "\n");
		EXPECT_EQ(r.out.find("refused"), std::string::npos) << r.out;
		EXPECT_EQ(r.out.find("qvhost: ran"), std::string::npos) << r.out;
	}
}

// What a command of the command line prints follows the level it ran in.
TEST(QvhostProgram, CommandLineOutputFollowsTheLevelStart)
{
	qv::ProgramResult r = RunHost(OnSampleGame({"--map", "logic_demo", "--ticks", "1", "--server-only", "+sv_gravity"}));
	ASSERT_EQ(r.status, 0) << r.err;
	size_t level = r.out.find("started level logic_demo");
	size_t value = r.out.find("\"sv_gravity\" = \"600\"");
	ASSERT_NE(level, std::string::npos) << r.out;
	ASSERT_NE(value, std::string::npos) << r.out;
	EXPECT_LT(level, value) << r.out;
}

// Values the game reads as numbers and cannot read as they stand are named with the file and
// line, and the level still runs with what the game read: numbers with letters among them
// (the host's map reader sees those before the server reads the text) and keys that hold no
// number or one beyond their field (the game says so as it reads them).
TEST(QvhostProgram, NumbersTheGameCannotReadAreNamedWithFileAndLine)
{
	qv::ScratchGame game;
	const auto run = [&game](const std::string& name, const std::string& entities)
	{
		game.Write("maps/" + name + ".ent", "{\n\"classname\" \"worldspawn\"\n}\n"
											 "{\n\"classname\" \"info_player_start\"\n}\n" +
												 entities);
		qv::ProgramResult r = RunHost({"--game", game.Path(), "--map", name, "--ticks", "1", "--server-only"});
		EXPECT_EQ(r.status, 0) << r.err;
		EXPECT_NE(r.out.find("qvhost: ran 1 tick"), std::string::npos) << r.out;
		return std::make_pair(game.Path() + "/maps/" + name + ".ent", r.err);
	};

	auto [file, err] = run("letters", "{\n\"classname\" \"info_target\"\n\"origin\" \"300 x -300 0\"\n"
									 "\"targetname\" \"2nd_floor\"\n\"speed\" \"4Z8\"\n"
									 "\"angles\" \"0 -90.5 1e3\"\n\"message\" \"10 minutes left\"\n"
									 "\"rendercolor\" \"255 0 0 x\"\n}\n");
	const std::string tail = "has letters among its numbers; the game reads only the number before them\n";
	EXPECT_EQ(err, file + ":9: the value of \"origin\" (\"300 x -300 0\") " + tail + file +
					   ":11: the value of \"speed\" (\"4Z8\") " + tail + file +
					   ":14: the value of \"rendercolor\" (\"255 0 0 x\") " + tail);

	std::tie(file, err) = run("numbers", "{\n\"classname\" \"func_door\"\n\"wait\" \"1e999\"\n\"lip\" \"lots\"\n"
										"\"speed\" \"\"\n\"targetname\" \"2nd\"\n}\n"
										"{\n\"classname\" \"func_movelinear\"\n\"speed\" \"fast\"\n"
										"\"spawnflags\" \"99999999999\"\n\"movedistance\" \"-12.5\"\n}\n");
	for (const char* said :
		 {":9: the value of \"wait\" (\"1e999\") is not a finite number; the game reads an infinite one\n",
		  ":10: the value of \"lip\" (\"lots\") is not a number; the game reads 0\n",
		  ":16: the value of \"speed\" (\"fast\") is not a number; the game reads 0\n",
		  ":17: the value of \"spawnflags\" (\"99999999999\") is beyond what its field holds; the game reads only its "
		  "lowest bits\n"})
		EXPECT_NE(err.find(file + said), std::string::npos) << said << err;
	// An empty value and a plain negative number are what they say.
	EXPECT_EQ(err.find(":11:"), std::string::npos) << err;
	EXPECT_EQ(err.find("movedistance"), std::string::npos) << err;
}

// A line of a map that the game takes other than as one key and one value, and an entity of a
// class the game does not have, change the level in silence: each is named with the map's file
// and line, and the level still runs with what the game read.
TEST(QvhostProgram, LinesThatDoNotReadAsOnePairAndUnknownClassesAreNamed)
{
	qv::ScratchGame game;
	game.Write("maps/typos.ent", "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_start\"\n}\n"
								 "{\n\"classname\" \"logic_relay\"\n\"targetname \"relay\"\n\"spawnflags\" \"1\"\n}\n"
								 "{\n\"classname\" \"info_target\"\n\"targetname\"\n\"x\" \"origin\" \"1 2 3\"\n}\n"
								 "{\n\"classname\" \"info_target\"\n\"targetname\" \"a\nb\"\n}\n"
								 "{\n\"classname\" \"no_such_class\"\n}\n"
								 "{\n\"classname\" \"info_target\"\n\"targetname\" \"fine\" \"origin\" \"0 0 0\"\n}\n");
	qv::ProgramResult r = RunHost({"--game", game.Path(), "--map", "typos", "--ticks", "1", "--server-only"});
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_NE(r.out.find("qvhost: ran 1 tick"), std::string::npos) << r.out;
	const std::string file = game.Path() + "/maps/typos.ent";
	const std::string lead = ": the line does not read as one key and one value: ";
	EXPECT_EQ(r.err, file + ":9" + lead +
						 "a quote stands inside \"relay\\x22\"; the game reads the key \"targetname\" with the value "
						 "\"relay\\x22\"\n" +
						 file + ":14" + lead +
						 "the key \"targetname\" has no value on its line; the game takes \"x\", from line 15, as its "
						 "value\n" +
						 file + ":19" + lead +
						 "the quote that opens \"a\\x0Ab\" closes on line 20; the game reads the key \"targetname\" "
						 "with the value \"a\\x0Ab\"\n"
						 "Attempted to create unknown entity type no_such_class!\n"
						 "Can't init no_such_class\n" +
						 file + ":22: the game has no entity class \"no_such_class\"; the entity starting here is not made\n");
}

TEST(QvhostProgram, NulBytesInMapFilesAreNamed)
{
	qv::ScratchGame game;
	game.Write("maps/nul.ent", std::string("{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"info_player_start\"\n}\n\0{ garbage", 75));
	game.Write("maps/nul.world", std::string("-64 -64 -8 64 64 0 1\n\0 1 2", 26));
	qv::ProgramResult r = RunHost({"--game", game.Path(), "--map", "nul", "--ticks", "1"});
	EXPECT_EQ(r.status, 0) << r.err;
	EXPECT_EQ(r.err, "qvhost: " + game.Path() +
						 "/maps/nul.ent: byte 65 is a NUL byte; the file is read only up to it\n" + "qvhost: " +
						 game.Path() + "/maps/nul.world: byte 21 is a NUL byte; the file is read only up to it\n");
}

// The face sample: "?" lists the cycler's controllers once and clears itself; "-1"
// speaks the next numbered sentence; a preset's weights reach the client.
TEST(QvhostProgram, TheFlexSampleAnswersItsConsoleVariables)
{
	qv::ProgramResult r = RunHost(OnSampleGame({"--map", "flex_demo", "--ticks", "100", "+flex_expression ?"}));
	EXPECT_EQ(r.status, 0) << r.err;
	const std::string names = "\"right_lid_raiser\" \"left_lid_raiser\" \"right_lid_tightener\"";
	EXPECT_NE(r.out.find(names), std::string::npos) << r.out;
	EXPECT_EQ(r.out.find(names), r.out.rfind(names)) << "once";

	r = RunHost(OnSampleGame({"--map", "flex_demo", "--ticks", "100", "+flex_talk -1"}));
	EXPECT_NE(r.out.find("0 : FACE_0\n"), std::string::npos) << r.out;
	EXPECT_EQ(r.out.find("1 : FACE_1"), std::string::npos) << "one sentence a setting";

	r = RunHost(OnSampleGame({"--map", "flex_demo", "--ticks", "90", "--net", "+flex_expression +3"}));
	EXPECT_NE(r.out.find("CBaseFlex m_flexWeight.015 "), std::string::npos) << "the corner depressor moves";
	EXPECT_EQ(r.out.find("CBaseFlex m_flexWeight.000 0."), std::string::npos) << "preset 3 leaves the lids at 0";
}
} // namespace

// The combat sample with its scripted walk: the guard's squad and enemy lines printed once, its health
// line again at each change, and the watch satisfied by the player standing close before the guard is hurt.
TEST(QvhostProgram, OverlaysPrintTheGuardsLinesWhenTheyChange)
{
	qv::ProgramResult r = RunHost(
		OnSampleGame({"--map", "combat_demo", "--ticks", "700", "+developer", "2", "--overlays", "+cmd npc_combat guard"}));
	ASSERT_EQ(r.status, 0) << r.err;
	auto count = [&r](const std::string& text)
	{
		int n = 0;
		for (size_t at = r.out.find(text); at != std::string::npos; at = r.out.find(text, at + 1))
			++n;
		return n;
	};
	EXPECT_EQ(count(": Squad:  -\n"), 1) << r.out;
	EXPECT_EQ(count(": Enemy:  -\n"), 1);
	for (const char* health : {": Health: 8\n", ": Health: 4\n", ": Health: 0\n"})
		EXPECT_EQ(count(health), 1) << health;
	const size_t watched = r.out.find("output: (ai_script_conditions,watch) -> (guard_watched,Trigger)");
	const size_t hurt = r.out.find(": Health: 4\n");
	ASSERT_NE(watched, std::string::npos) << "the player stood within 128 units for a second";
	EXPECT_LT(watched, hurt);
	EXPECT_NE(r.out.find("output: (npc_sample,guard) -> (guard_dead,Trigger)"), std::string::npos);
}
