#pragma once
// Test programs that share one executable. A small test program linking the whole
// server or client on its own would pay that link once per program, so the build
// links each family of them (same libraries, same helpers) into one executable and
// every program keeps its name as a link to it. Run under a program's name, the
// executable runs that program's tests only, told apart by the source file that
// defines each test.
#include <string>
#include <vector>

namespace qv
{
struct TestProgramFiles
{
	const char* name;
	// Paths of the program's source files, relative to the source tree.
	const char* const* files;
	int count;
};

// Called by the table the build generates for each shared executable.
void RegisterTestPrograms(const TestProgramFiles* programs, int count);

// Whether a test name ("Suite.Name") passes a test filter of the framework's form:
// patterns with '*' and '?', separated by ':', and after a '-' those that exclude.
bool TestFilterMatches(const std::string& filter, const std::string& testName);

// Given the path the executable was started by and the filter asked for, the filter
// that runs only that program's tests of the ones asked for; the filter unchanged
// when the executable is started by its own name (every program's tests) or when no
// program shares it.
std::string FilterForProgram(const std::string& argv0, const std::string& filter);
} // namespace qv
