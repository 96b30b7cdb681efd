// qvhost: the headless host. Loads the server library the way the engine does,
// starts a level from a map's entity text and runs it for a number of ticks.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/host/qvhost.h"
#include "platform/quenlib/commandline.h"

namespace
{
std::string ExecutableDir()
{
	char path[PATH_MAX];
	ssize_t len = readlink("/proc/self/exe", path, sizeof(path) - 1);
	if (len <= 0)
		return ".";
	path[len] = 0;
	char* slash = strrchr(path, '/');
	if (slash)
		*slash = 0;
	return path;
}

int Usage()
{
	fprintf(stderr, "usage: qvhost [--game DIR] [--map NAME] [--ticks N] [--tickrate R] [+command args ...]\n");
	return 2;
}

bool ParseInt(const char* text, int& out)
{
	char* end = nullptr;
	long value = strtol(text, &end, 10);
	if (!*text || *end || value < 0 || value > INT_MAX)
		return false;
	out = static_cast<int>(value);
	return true;
}
} // namespace

int main(int argc, char** argv)
{
	HostOptions options;
	options.binDir = ExecutableDir();
	// The engine's own command line, as the game code reads it ("-tickrate 66").
	std::vector<const char*> engineArgs{argv[0]};
	for (int i = 1; i < argc; ++i)
	{
		std::string arg = argv[i];
		bool hasValue = i + 1 < argc;
		if (arg == "--game" && hasValue)
			options.gameDir = argv[++i];
		else if (arg == "--map" && hasValue)
			options.map = argv[++i];
		else if (arg == "--ticks" && hasValue)
		{
			if (!ParseInt(argv[++i], options.ticks))
				return Usage();
		}
		else if (arg == "--tickrate" && hasValue)
		{
			if (!ParseInt(argv[++i], options.tickrate))
				return Usage();
			engineArgs.push_back("-tickrate");
			engineArgs.push_back(argv[i]);
		}
		else if (arg[0] == '+')
		{
			// "+developer 2" becomes the console line "developer 2".
			std::string command = arg.substr(1);
			while (i + 1 < argc && argv[i + 1][0] != '+' && strncmp(argv[i + 1], "--", 2) != 0)
				command += std::string(" ") + argv[++i];
			options.commands.push_back(command);
		}
		else if (arg[0] == '-' && arg[1] != '-')
			engineArgs.push_back(argv[i]);
		else
			return Usage();
	}
	CommandLine()->CreateCmdLine(static_cast<int>(engineArgs.size()), engineArgs.data());

	CQvHost host;
	return host.Run(options);
}
