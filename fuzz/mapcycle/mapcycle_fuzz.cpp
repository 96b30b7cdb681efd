// A map cycle as a server operator writes it: whatever the bytes, the answer
// fits its buffer, is a valid name or the current map, and is one of the cycle's
// words (cut to 31 characters) or the current map.
#include <cstring>
#include <string>

#include "fuzz/fuzz_support.h"
#include "server/player/mapcycle.h"

namespace
{
// Names of lower-case letters and digits only, as the engine might accept.
bool SimpleName(const char* name)
{
	if (!name[0])
		return false;
	for (const char* c = name; *c; ++c)
	{
		if (!((*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')))
			return false;
	}
	return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	for (const char* current : {"", "dm_demo", "alpha"})
	{
		char next[32];
		memset(next, 'x', sizeof(next));
		MapCycle_NextLevel(text.c_str(), current, SimpleName, next, sizeof(next));
		QV_FUZZ_CHECK(memchr(next, '\0', sizeof(next)) != nullptr);
		QV_FUZZ_CHECK(strcmp(next, current) == 0 || SimpleName(next));
		QV_FUZZ_CHECK(strcmp(next, current) == 0 || text.find(next) != std::string::npos);
		char small[5];
		MapCycle_NextLevel(text.c_str(), current, SimpleName, small, sizeof(small));
		QV_FUZZ_CHECK(strncmp(small, next, sizeof(small) - 1) == 0 && strlen(small) < sizeof(small));
	}
	return 0;
}
