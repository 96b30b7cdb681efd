// The qvhost command line in-process: what a parse yields, and mutated command
// lines, each of which is used or refused with one line that names its fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_console.h"
#include "platform/host/qvhost_options.h"
#include "platform/testing/qv_mutation_fuzz.h"

namespace
{
// Puts a program name first because the parser skips argv[0]. The pointers borrow from words,
// which is enough, as the parser stores copies in line.
bool Parse(const std::vector<std::string>& words, HostCommandLine& line, std::string& error)
{
	std::vector<const char*> argv{"qvhost"};
	for (const std::string& w : words)
		argv.push_back(w.c_str());
	return ParseHostCommandLine(static_cast<int>(argv.size()), argv.data(), line, error);
}

// Runs one console line and answers the words the command received.
std::vector<std::string> Received(const std::string& consoleLine)
{
	std::vector<std::string> got;
	HostConsole().Reset();
	HostConsole().SetCommandHandler(
		[&](const std::vector<std::string>& args)
		{
			got = args;
			return true;
		});
	HostConsole().ExecuteLine(consoleLine.c_str());
	// The handler writes to the local variable got, so it must be taken off before the function
	// returns.
	HostConsole().SetCommandHandler(nullptr);
	return got;
}

TEST(HostCommandLine, ReplayCommandsIsAFlag)
{
	HostCommandLine line;
	std::string error;
	ASSERT_TRUE(Parse({"--input", "maps/input_demo.input", "--replay-cmds"}, line, error)) << error;
	EXPECT_TRUE(line.options.replayCmds);
	EXPECT_EQ(line.options.inputScript, "maps/input_demo.input");
	// A second, fresh object: the parser never clears a flag, so reusing line would leave
	// replayCmds true.
	HostCommandLine plain;
	ASSERT_TRUE(Parse({"--input", "maps/input_demo.input"}, plain, error)) << error;
	EXPECT_FALSE(plain.options.replayCmds);
}

TEST(HostCommandLine, WhatAParseYields)
{
	HostCommandLine line;
	std::string error;
	// Mixes both ways of giving a value, and places -5 after a + command, where it belongs to the
	// command and is not looked up as an option.
	ASSERT_TRUE(Parse({"--game=g", "--map", "m", "--ticks", "0", "--tickrate=66", "+developer", "2", "-5", "+ent_fire",
					   "a", "", "b c", "+sv_cheats 1", "--ticks", "7"},
					  line, error))
		<< error;
	EXPECT_EQ(line.options.gameDir, "g");
	EXPECT_EQ(line.options.map, "m");
	EXPECT_EQ(line.options.ticks, 7) << "the last one counts";
	EXPECT_EQ(line.engineArgs, (std::vector<std::string>{"-tickrate", "66"}));
	EXPECT_EQ(line.options.commands,
			  (std::vector<std::string>{"developer \"2\" \"-5\"", "ent_fire \"a\" \"\" \"b c\"", "sv_cheats 1"}));
	EXPECT_FALSE(line.showHelp || line.showVersion);
}

// Whatever the shell passes arrives at the command as the same words.
TEST(HostCommandLine, ArgumentsSurviveTheConsole)
{
	// The words hold what a console line could take for its own syntax: a semicolon, a comment
	// start, blanks, a backslash, an empty word.
	const std::vector<std::vector<std::string>> cases = {
		{"ent_fire", "relay", "AddOutput", "OnUser1 door:Kill::0:1"},
		{"ent_fire", "door", "Kill", "", "2"},
		{"say", "a;b", "// not a comment", "\t", " lead", "x\\y"},
	};
	for (const auto& words : cases)
	{
		std::string line;
		std::string error;
		ASSERT_TRUE(JoinConsoleCommand(words, line, error)) << error;
		EXPECT_EQ(Received(line), words) << line;
	}
}

TEST(HostCommandLineFuzz, MutatedCommandLinesAreUsedOrRefusedInOneLine)
{
	// Words are separated by a unit separator, so a mutation can split or join them.
	const std::vector<std::string> seeds = {
		"--game\x1fgame\x1f--map\x1foffice1\x1f--ticks\x1f"
		"200\x1f--tickrate\x1f"
		"66",
		"+developer\x1f"
		"2\x1f+ent_fire\x1frelay\x1f"
		"AddOutput\x1fOnUser1 door:Kill::0:1",
		"--ticks=5\x1f+ent_fire door Kill\x1f--help\x1f-h\x1f--version",
	};
	// The tokens include INT_MAX and the number after it, the last value --ticks accepts and the
	// first it refuses.
	qvfuzz::Mutator mutator({"\x1f", "--", "=", "+", "-", "\"", "\n", " ", "--ticks", "--tickrate=", "--game", "+exec",
							 "2147483647", "2147483648", "0"});
	qvfuzz::Campaign campaign(seeds, mutator);
	campaign.Run(qvfuzz::Iterations(3000),
				 [&](const std::string& input, qvfuzz::Rng&)
				 {
					 std::vector<std::string> words;
					 size_t start = 0;
					 // Each separator ends a word and the rest is added after the loop, so two in
					 // a row give an empty word, and an empty input gives one empty word.
					 for (size_t end; (end = input.find('\x1f', start)) != std::string::npos; start = end + 1)
						 words.push_back(input.substr(start, end - start));
					 words.push_back(input.substr(start));
					 for (std::string& w : words)
						 w = w.c_str(); // an argv word ends at its first NUL
					 // Made anew for each input, since commands and flags would otherwise pile up
					 // from one parse to the next.
					 HostCommandLine line;
					 std::string error;
					 if (!Parse(words, line, error))
					 {
						 // A refusal has to give its reason, and in one line even when the mutated
						 // word holds line breaks, which Quoted escapes.
						 ASSERT_FALSE(error.empty());
						 ASSERT_EQ(error.find('\n'), std::string::npos) << qvfuzz::Printable(input);
						 return;
					 }
					 // Holds for any accepted line because --ticks has a minimum of 0.
					 ASSERT_GE(line.options.ticks, 0);
					 // Covers both ways a + word is stored, as a whole line and as joined words;
					 // each has its own test for line breaks.
					 for (const std::string& command : line.options.commands)
						 ASSERT_EQ(command.find_first_of("\r\n"), std::string::npos) << qvfuzz::Printable(input);
				 });
}
} // namespace
