#include "fuzz/fuzz_support.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "platform/brodel0/dbg.h"

namespace qvfuzz
{
namespace
{
void DropSpew(LogKind, int, const char*) {}

void PrintSpew(LogKind type, int, const char* text) { std::fputs(text, type == LOGKIND_MESSAGE ? stdout : stderr); }

void ThrowReport(const char* text) { throw FatalReport(text); }
} // namespace

void Begin()
{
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

std::string SourceDir()
{
	const char* dir = std::getenv("QV_SOURCE_DIR");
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
