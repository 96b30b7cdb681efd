#pragma once
// The qvhost command line: options, console commands and what they ask of the host.
#include <string>
#include <vector>

#include "platform/host/qvhost.h"

struct HostCommandLine
{
	HostOptions options;
	// The engine's own switches, as the game code reads them ("-tickrate 66").
	std::vector<std::string> engineArgs;
	bool showHelp = false;
	bool mapGiven = false;
	bool showVersion = false;
};

// Reads argv (argv[0] is the program). False with a one-line reason, naming the
// argument at fault, when the command line cannot be used.
bool ParseHostCommandLine(int argc, const char* const* argv, HostCommandLine& line, std::string& error);

// The text of "qvhost --help": the usage and one line per option.
std::string HostHelpText();

// Joins "+name" and the words after it into one console line, each word quoted so
// that spaces and empty words arrive as the shell passed them. False (with a reason)
// for a word a console line cannot carry.
bool JoinConsoleCommand(const std::vector<std::string>& words, std::string& line, std::string& error);
