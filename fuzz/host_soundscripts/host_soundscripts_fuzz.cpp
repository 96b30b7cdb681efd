// The host's sound scripts and their manifest: any text reads as entries with
// names, sound levels in range and finite durations, each name once, and as script paths that
// stay inside the game folder.
#include <strings.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_soundscripts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	std::string text = qvfuzz::Text(data, size);
	std::vector<HostSoundEntry> entries = HostSoundScripts_Parse(text.c_str());
	for (size_t i = 0; i < entries.size(); ++i)
	{
		QV_FUZZ_CHECK(!entries[i].name.empty());
		QV_FUZZ_CHECK(entries[i].soundLevel > 0 && entries[i].soundLevel < 256);
		QV_FUZZ_CHECK(entries[i].duration >= 0.0f && std::isfinite(entries[i].duration));
		for (size_t j = 0; j < i; ++j)
			QV_FUZZ_CHECK(strcasecmp(entries[i].name.c_str(), entries[j].name.c_str()) != 0);
	}
	for (const std::string& path : HostSoundScripts_ParseManifest(text.c_str()))
	{
		QV_FUZZ_CHECK(!path.empty() && path[0] != '/' && path[0] != '\\');
		QV_FUZZ_CHECK(path.find("..") == std::string::npos);
	}
	return 0;
}
