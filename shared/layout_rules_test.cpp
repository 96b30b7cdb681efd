// The layout rule over the whole tree: the two game libraries never include or
// compile each other's files, shared/ names neither of them nor the host, and
// only the binding headers know which library they are built into. It reads the
// #include lines and the CMake lists as they stand, so a break is reported by
// file and line before it grows roots.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "platform/testing/qv_testing.h"

namespace fs = std::filesystem;

namespace
{
struct Break
{
	std::string where; // "path:line"
	std::string what;
};

// Tree folders a path of the tree lies in: "client", "server", "shared" or "".
std::string Library(const std::string& path)
{
	for (const char* top : {"client/", "server/", "shared/"})
		if (path.rfind(top, 0) == 0)
			return std::string(top, strlen(top) - 1);
	return "";
}

bool IsBindingHeader(const std::string& path) { return path.find("/binding/") != std::string::npos; }

// What a folder may not reach, as path prefixes of the tree.
std::vector<std::string> Forbidden(const std::string& library)
{
	if (library == "client")
		return {"server/"};
	if (library == "server")
		return {"client/"};
	if (library == "shared")
		return {"server/", "client/", "platform/host/"};
	return {};
}

std::string Reason(const std::string& library)
{
	if (library == "shared")
		return "shared/ names neither library nor the host; a library's own type comes through its binding header";
	return "the two libraries never reach each other's files; code both need lives in shared/";
}

bool IsSource(const fs::path& path)
{
	std::string ext = path.extension().string();
	return ext == ".h" || ext == ".cpp" || ext == ".inl" || ext == ".c";
}

bool IsCMake(const fs::path& path) { return path.filename() == "CMakeLists.txt" || path.extension() == ".cmake"; }

// Files of the tree under the given top folders, as paths relative to the root.
std::vector<std::string> TreeFiles(const fs::path& root, const std::vector<std::string>& tops)
{
	std::vector<std::string> files;
	for (const std::string& top : tops)
	{
		if (!fs::exists(root / top))
			continue;
		for (const auto& entry : fs::recursive_directory_iterator(root / top))
			if (entry.is_regular_file())
				files.push_back(fs::relative(entry.path(), root).generic_string());
	}
	std::sort(files.begin(), files.end());
	return files;
}

std::vector<std::string> Lines(const fs::path& file)
{
	std::ifstream in(file);
	std::vector<std::string> lines;
	for (std::string line; std::getline(in, line);)
		lines.push_back(line);
	return lines;
}

// An include as a path of the tree: "../" parts resolve against the including file.
std::string TreePath(const std::string& includer, const std::string& included)
{
	if (included.rfind("../", 0) != 0 && included.rfind("./", 0) != 0)
		return included;
	return (fs::path(includer).parent_path() / included).lexically_normal().generic_string();
}

// Breaks in the source files under client/, server/ and shared/.
std::vector<Break> SourceBreaks(const fs::path& root)
{
	static const std::regex include(R"(^\s*#\s*include\s*[<"]([^">]+)[">])");
	static const std::regex librarySwitch(R"(\bQV_(CLIENT|SERVER)_DLL\b)");
	std::vector<Break> breaks;
	for (const std::string& path : TreeFiles(root, {"client", "server", "shared", "bench", "fuzz", "platform"}))
	{
		if (!IsSource(path))
			continue;
		std::string library = Library(path);
		std::vector<std::string> lines = Lines(root / path);
		for (size_t i = 0; i < lines.size(); ++i)
		{
			std::string where = path + ":" + std::to_string(i + 1);
			std::smatch match;
			// The plain searches first: the regular expressions are slow in an unoptimised build.
			if (lines[i].find("include") != std::string::npos && std::regex_search(lines[i], match, include))
			{
				std::string target = TreePath(path, match[1].str());
				for (const std::string& prefix : Forbidden(library))
					if (target.rfind(prefix, 0) == 0)
						breaks.push_back({where, "includes " + target + ": " + Reason(library)});
			}
			if (lines[i].find("_DLL") != std::string::npos && !IsBindingHeader(path) &&
				std::regex_search(lines[i], librarySwitch))
				breaks.push_back({where, "asks which library it is built into: only a binding header may"});
		}
	}
	return breaks;
}

// Breaks in the CMake lists: a library's list naming the other library's files
// or objects, shared/'s naming either, and the library switches.
std::vector<Break> CMakeBreaks(const fs::path& root)
{
	static const std::regex fileRef(
		R"(([A-Za-z0-9_./{}$-]*)\b((client|server|shared|platform/host)/[A-Za-z0-9_./-]+))");
	static const std::regex librarySwitch(R"(\bQV_(CLIENT|SERVER)_DLL\b)");
	std::vector<Break> breaks;
	std::vector<std::string> files =
		TreeFiles(root, {"client", "server", "shared", "bench", "fuzz", "platform", "cmake"});
	files.push_back("CMakeLists.txt");
	for (const std::string& path : files)
	{
		if (!IsCMake(path) || !fs::exists(root / path))
			continue;
		std::string library = Library(path);
		std::vector<std::string> lines = Lines(root / path);
		for (size_t i = 0; i < lines.size(); ++i)
		{
			std::string line = lines[i].substr(0, lines[i].find('#'));
			std::string where = path + ":" + std::to_string(i + 1);
			if (line.find("_DLL") != std::string::npos && std::regex_search(line, librarySwitch))
				breaks.push_back(
					{where, "defines which library is built: shared code finds its binding headers instead"});
			if (library == "client" && line.find("QV_SERVER_OBJECTS") != std::string::npos)
				breaks.push_back({where, "links the server's objects into the client"});
			if (library == "server" && line.find("QV_CLIENT_OBJECTS") != std::string::npos)
				breaks.push_back({where, "links the client's objects into the server"});
			if (line.find('/') == std::string::npos)
				continue;
			for (auto it = std::sregex_iterator(line.begin(), line.end(), fileRef); it != std::sregex_iterator(); ++it)
			{
				std::string target = (*it)[2].str();
				// A relative path counts from the list's own folder.
				std::string prefix = (*it)[1].str();
				if (prefix.rfind("..", 0) == 0)
					target = TreePath(path, prefix + target);
				// The binding folders are include paths, found per target; sources are what count.
				if (target.find("/binding") != std::string::npos)
					continue;
				for (const std::string& forbidden : Forbidden(library))
					if (target.rfind(forbidden, 0) == 0)
						breaks.push_back({where, "compiles " + target + ": " + Reason(library)});
			}
		}
	}
	return breaks;
}

void Report(const std::vector<Break>& breaks)
{
	for (const Break& b : breaks)
		ADD_FAILURE() << b.where << ": " << b.what;
}
} // namespace

TEST(LayoutRules, IncludeLinesKeepTheLibrariesApart) { Report(SourceBreaks(qv::SourceDir())); }

TEST(LayoutRules, CMakeListsCompileNoFileOfTheOtherLibrary) { Report(CMakeBreaks(qv::SourceDir())); }

// Shared code includes a binding header by one name; each library must supply it.
TEST(LayoutRules, EachBindingHeaderHasItsNamesakeInTheOtherLibrary)
{
	fs::path root = qv::SourceDir();
	for (const char* side : {"client", "server"})
	{
		std::string other = std::string(side) == "client" ? "server" : "client";
		for (const std::string& path : TreeFiles(root, {std::string(side) + "/binding"}))
		{
			std::string name = fs::path(path).filename().string();
			EXPECT_TRUE(fs::exists(root / other / "binding" / name))
				<< path << ":1: has no namesake " << other << "/binding/" << name;
		}
	}
}

// What both libraries use is defined once, in the file the table names: the move helper the
// movement code talks to (its registration and the one helper made on first use), and the
// head's hit group, one of the hit zones. A definition anywhere else in the game code is a copy.
TEST(LayoutRules, WhatBothLibrariesUseIsDefinedOnce)
{
	struct Row
	{
		const char* what;
		const char* hint;       // text every such line holds (the plain search goes first)
		const char* definition; // a regular expression over one line
		const char* home;
	} rows[] = {
		{"the movement code's helper", "MoveHelper", R"(\bIMoveHelper\s*\*\s*MoveHelper\s*\(\s*\)\s*\{)",
		 "shared/movement/movehelper_shared.cpp"},
		{"the helper's registration", "= this", R"(\bg_pMoveHelper\w*\s*=\s*this\b)", ""},
		{"the head's hit group (HITZONE_HEAD)", "constexpr",
		 R"(\bconstexpr\s+int\s+\w*[Hh][Ii][Tt]_?[A-Za-z]*_?[Hh][Ee][Aa][Dd]\w*\s*=)", "shared/entity/entity_consts.h"},
	};
	const fs::path root = qv::SourceDir();
	for (const Row& row : rows)
	{
		const std::regex definition(row.definition);
		for (const std::string& path : TreeFiles(root, {"client", "server", "shared"}))
		{
			if (!IsSource(path) || path == row.home || path.find("_test") != std::string::npos)
				continue;
			const std::vector<std::string> lines = Lines(root / path);
			for (size_t i = 0; i < lines.size(); ++i)
				if (lines[i].find(row.hint) != std::string::npos && std::regex_search(lines[i], definition))
					ADD_FAILURE() << path << ":" << i + 1 << ": defines " << row.what << " again"
								  << (row.home[0] ? std::string("; its one body is in ") + row.home : std::string());
		}
	}
}

// The checks find what they look for: a break in a small tree of their own.
TEST(LayoutRules, ABreakIsReportedByFileAndLine)
{
	fs::path root = fs::temp_directory_path() / ("qv_layout_rules_" + std::to_string(getpid()));
	fs::create_directories(root / "client/entry");
	fs::create_directories(root / "shared/movement");
	std::ofstream(root / "client/entry/a.h")
		<< "#pragma once\n#include \"shared/x.h\"\n#include \"server/entity/b.h\"\n";
	std::ofstream(root / "shared/movement/m.cpp") << "#include \"movement_binding.h\"\n#if defined(QV_"
													 "SERVER_DLL)\n#endif\n";
	std::ofstream(root / "client/entry/CMakeLists.txt")
		<< "# server/entity/comment.cpp is only a comment\nqv_game_objects(x a.cpp\n  "
		   "${PROJECT_SOURCE_DIR}/server/entity/b.cpp)\n";

	std::vector<Break> sources = SourceBreaks(root);
	ASSERT_EQ(sources.size(), 2u);
	EXPECT_EQ(sources[0].where, "client/entry/a.h:3");
	EXPECT_NE(sources[0].what.find("server/entity/b.h"), std::string::npos);
	EXPECT_EQ(sources[1].where, "shared/movement/m.cpp:2");

	std::vector<Break> lists = CMakeBreaks(root);
	ASSERT_EQ(lists.size(), 1u);
	EXPECT_EQ(lists[0].where, "client/entry/CMakeLists.txt:3");
	EXPECT_NE(lists[0].what.find("server/entity/b.cpp"), std::string::npos);
	fs::remove_all(root);
}
