#pragma once
// Runs a built program the way a person or a script does: arguments, a working
// folder and standard input in; standard output, standard error and the exit status out.
#include <string>
#include <vector>

namespace qv
{
struct ProgramResult
{
	std::string out;
	std::string err;
	int status = -1; // the exit status, or 128 + the signal that ended the program
};

// Runs program directly (no shell) with args; cwd empty keeps the test's own folder.
// A program still running after timeoutSeconds is killed rather than hanging the suite.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args, const std::string& cwd = "",
						 const std::string& input = "", int timeoutSeconds = 60);

// A built program of this tree (build/bin/NAME).
std::string BuiltProgram(const std::string& name);

// A game folder of the test's own: the sample game without its maps, for maps a test
// writes. Removed with the object.
class ScratchGame
{
public:
	ScratchGame();
	~ScratchGame();
	ScratchGame(const ScratchGame&) = delete;
	ScratchGame& operator=(const ScratchGame&) = delete;

	const std::string& Path() const { return m_path; }
	// Writes a file under the folder (path relative to it, folders made as needed).
	void Write(const std::string& path, const std::string& bytes) const;

private:
	std::string m_path;
};

// A folder that stands for build/bin when a test runs a host: the built libraries and
// modules are links to build/bin's, and what the host writes at run time (logs/, mod/
// with its caches, node graphs and ban list, saves/, shots/) stays the test's own, so
// test programs and samples that CTest runs side by side never read each other's files.
// Removed with the object.
class BinFolder
{
public:
	BinFolder();
	~BinFolder();
	BinFolder(const BinFolder&) = delete;
	BinFolder& operator=(const BinFolder&) = delete;

	const std::string& Path() const { return m_path; }

private:
	std::string m_path;
};

// The program's own bin folder, made at its first use and removed when the program ends:
// the one its in-process hosts run from.
const std::string& OwnBinDir();
} // namespace qv
