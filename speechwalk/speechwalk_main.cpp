// speechwalk: walks one dialogue file on the console, for the authors of dialogue files.

#include <unistd.h>

#include <iostream>
#include <limits>
#include <string>

#include "speechwalk/speechwalk_console.h"

namespace
{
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
	// The first argument is the dialogue file, whatever it looks like.
	SpeechwalkConsole console(std::cin, std::cout, std::cerr, isatty(STDIN_FILENO) != 0);
	int status = console.Run(argc, argv);
	WaitForEnter(console);
	return status;
}
