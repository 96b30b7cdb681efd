// speechwalk: walks one dialogue file on the console, for the authors of dialogue files.

#include <unistd.h>

#include <cstring>
#include <iostream>
#include <limits>
#include <string>

#include "speechwalk/speechwalk_console.h"

namespace
{
const char kUsage[] = "usage: speechwalk DIALOGUE_FILE\n";

const char kHelp[] = "Walks one dialogue file on the console as the game would, for its author.\n"
					 "It prints the speaker, each response and its numbered answers, and reads\n"
					 "the number of the chosen answer from standard input (-1 ends the walk).\n"
					 "Where the game would check or change its state, it says what the game\n"
					 "would do; at event and item checks it asks (1 is yes, any other number\n"
					 "no). Minigame files are read from the dialogue file's folder.\n"
					 "\n"
					 "From a pipe (\"echo 0 1 -1 | speechwalk FILE\") the answers are read in\n"
					 "turn; standard output is the plain transcript and the tester's own\n"
					 "messages go to standard error.\n"
					 "\n"
					 "  -h, --help   show this help and exit\n"
					 "  --version    show the version and exit\n";

// Keeps a console window open until the author has read the last lines; input from a
// file or a pipe does not wait.
void WaitForEnter(const SpeechwalkConsole& console)
{
	if (!isatty(STDIN_FILENO) || std::cin.eof())
		return;
	bool pending = console.HasPendingLine();
	std::cin.clear();
	if (pending)
		std::cin.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
	std::cout << "Press Enter to continue..." << std::flush;
	std::string line;
	std::getline(std::cin, line);
}
} // namespace

int main(int argc, char** argv)
{
	if (argc >= 2 && argv[1][0] == '-')
	{
		if (!strcmp(argv[1], "--help") || !strcmp(argv[1], "-h"))
		{
			std::cout << kUsage << kHelp;
			return 0;
		}
		if (!strcmp(argv[1], "--version"))
		{
			std::cout << "speechwalk (Quorvane) " QV_VERSION "\n";
			return 0;
		}
		// A file whose name starts with '-' is still reachable as ./-name.
		std::cerr << "speechwalk: unknown option \"" << argv[1] << "\" (speechwalk --help shows the usage)\n";
		return 2;
	}
	SpeechwalkConsole console(std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0);
	int status = console.Run(argc, argv);
	if (argc < 2)
		std::cerr << kUsage;
	WaitForEnter(console);
	return status;
}
