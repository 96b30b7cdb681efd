/*
 * Log and error hooks are process-wide and installed once by Begin, while each scratch folder is
 * created fresh and can be filled with symlinks. Folder setup that fails ends in Broken, which
 * prints and aborts, so callers need no error path.
 */
#include "fuzz/fuzz_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/brodel0/dbg.h"

namespace qvfuzz
{
namespace
{
void DropSpew(LogKind, int, const char*) {}

void PrintSpew(LogKind type, int, const char* text) { std::fputs(text, type == LOGKIND_MESSAGE ? stdout : stderr); }

// The exception copies the text, so the caller's buffer need not outlive the unwinding.
void ThrowReport(const char* text) { throw FatalReport(text); }
} // namespace

void Begin()
{
	// A static initializer runs once, so later changes to the environment variable have no effect.
	static const bool once = []
	{
		SpewOutputFunc(std::getenv("QV_FUZZ_VERBOSE") ? PrintSpew : DropSpew);
		SetErrorHandler(ThrowReport);
		return true;
	}();
	(void)once;
}

std::string ScratchFolder(const char* tag, std::initializer_list<const char*> subfolders)
{
	std::string folder = std::string("/tmp/qv_") + tag + "_fuzz_XXXXXX";
	// mkdtemp replaces the six X's in place, so the string then holds the real path.
	if (!mkdtemp(&folder[0]))
		Broken("a scratch folder under /tmp", __FILE__, __LINE__);
	// Parents before their children: "a", then "a/b".
	for (const char* sub : subfolders)
	{
		if (mkdir((folder + "/" + sub).c_str(), 0755) != 0)
			Broken("a scratch folder under /tmp", __FILE__, __LINE__);
	}
	return folder;
}

void LinkFolder(const std::string& from, const std::string& to, std::initializer_list<const char*> leftOut)
{
	DIR* folder = opendir(from.c_str());
	if (!folder)
		Broken(from.c_str(), __FILE__, __LINE__);
	while (dirent* entry = readdir(folder))
	{
		const char* name = entry->d_name;
		bool keep = std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
		for (const char* out : leftOut)
			keep = keep && std::strcmp(name, out) != 0;
		// Link targets are stored as written, so a relative `from` would resolve against `to`. A
		// name already in `to` aborts unless left out.
		if (keep && symlink((from + "/" + name).c_str(), (to + "/" + name).c_str()) != 0)
			Broken("a link in a scratch folder", __FILE__, __LINE__);
	}
	closedir(folder);
}

std::string SourceDir()
{
	const char* dir = std::getenv("QV_SOURCE_DIR");
	// A variable set to empty text still wins over the default.
	return dir ? dir : QV_DEFAULT_SOURCE_DIR;
}
} // namespace qvfuzz

namespace qvfuzz
{
void Broken(const char* what, const char* file, int line)
{
	std::fprintf(stderr, "%s:%d: broken: %s\n", file, line, what);
	std::abort();
}
} // namespace qvfuzz
