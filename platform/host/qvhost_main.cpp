// qvhost: the headless host. Loads the server library the way the engine does,
// starts a level from a map's entity text and runs it for a number of ticks.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/host/qvhost.h"
#include "platform/host/qvhost_options.h"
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
} // namespace

int main(int argc, char** argv)
{
	HostCommandLine line;
	std::string error;
	if (!ParseHostCommandLine(argc, argv, line, error))
	{
		fprintf(stderr, "qvhost: %s (qvhost --help lists the options)\n", error.c_str());
		return 2;
	}
	if (line.showHelp)
	{
		fputs(HostHelpText().c_str(), stdout);
		return 0;
	}
	if (line.showVersion)
	{
		printf("qvhost (Quorvane) %s\n", QV_VERSION);
		return 0;
	}
	line.options.binDir = ExecutableDir();
	// The program plays: every client slot has a client.
	line.options.connectClients = true;
	// Nothing reads the records a test would after the run.
	line.options.keepRecords = false;
	std::vector<const char*> engineArgs{argv[0]};
	for (const std::string& arg : line.engineArgs)
		engineArgs.push_back(arg.c_str());
	CommandLine()->CreateCmdLine(static_cast<int>(engineArgs.size()), engineArgs.data());

	CQvHost host;
	return host.Run(line.options);
}
