// Each library registers a console variable or command under a name once: of
// two commands the console keeps the first and ignores the other, and two
// variables of one name are two objects for one setting. The same name in both
// libraries is one shared name, as the engine means it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "brodel1/convar/convar.h"
#include "platform/host/cvar/host_cvar.h"
#include "platform/host/library_pair_test_util.h"

namespace
{
// The marks each library's console accessor gives what it registers.
constexpr int kServerLibraryFlag = 0x4;
constexpr int kClientLibraryFlag = 0x8;

std::string Lower(std::string text)
{
	std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(tolower(c)); });
	return text;
}

// Lower-case name -> how many of the library's registered bases carry it.
std::map<std::string, int> NamesOf(int libraryFlag)
{
	std::map<std::string, int> names;
	for (ConCommandBase* base = HostCvar().ChainHead(); base; base = base->NextLink())
		if (base->IsFlagSet(libraryFlag) && base->GetName())
			++names[Lower(base->GetName())];
	return names;
}

using ConsoleNames = LibraryPairTest;
} // namespace

TEST_F(ConsoleNames, NoLibraryRegistersANameTwice)
{
	for (const auto& library : {std::make_pair("server", kServerLibraryFlag), std::make_pair("client", kClientLibraryFlag)})
	{
		const std::map<std::string, int> names = NamesOf(library.second);
		EXPECT_GT(names.size(), 100u) << "the " << library.first << " library's console names";
		for (const auto& name : names)
			EXPECT_EQ(name.second, 1) << "the " << library.first << " library registers \"" << name.first << "\" "
									  << name.second << " times";
	}
}

// The looping-sound controller is code both libraries compile, but its count is
// the server's command: a client registration would be the second of the name,
// which the console ignores.
TEST_F(ConsoleNames, TheSoundPatchReportIsTheServersOnly)
{
	EXPECT_EQ(NamesOf(kServerLibraryFlag).count("report_soundpatch"), 1u);
	EXPECT_EQ(NamesOf(kClientLibraryFlag).count("report_soundpatch"), 0u);
}
