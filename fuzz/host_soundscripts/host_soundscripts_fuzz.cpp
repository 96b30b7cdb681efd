// The host's sound scripts and their manifest: any text reads as entries with
// names, parameter texts that fit their fields, channels and waves as the
// readers give them and finite durations, each name once, and as script paths
// that stay inside the game folder.
#include <strings.h>

#include <cmath>
#include <cstdint>
#include <cstring>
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
		const HostSoundEntry& entry = entries[i];
		QV_FUZZ_CHECK(!entry.name.empty());
		for (const char* field : {entry.params.channelText, entry.params.volumeText, entry.params.pitchText,
								  entry.params.soundlevelText})
			QV_FUZZ_CHECK(memchr(field, '\0', kSoundParamTextSize) != nullptr);
		QV_FUZZ_CHECK(entry.params.waves.empty() && entry.params.alternateWaves.empty());
		for (const auto* list : {&entry.waves, &entry.maleWaves, &entry.femaleWaves})
			for (const std::string& wave : *list)
				QV_FUZZ_CHECK(!wave.empty());
		QV_FUZZ_CHECK(entry.duration >= 0.0f && std::isfinite(entry.duration));
		// Writing the parameters back never overruns.
		QV_FUZZ_CHECK(strlen(entry.params.GetVolumeText()) < 64);
		QV_FUZZ_CHECK(strlen(entry.params.GetPitchText()) < 64);
		QV_FUZZ_CHECK(strlen(entry.params.GetSoundLevelText()) < 64);
		for (size_t j = 0; j < i; ++j)
			QV_FUZZ_CHECK(strcasecmp(entry.name.c_str(), entries[j].name.c_str()) != 0);
	}
	for (const std::string& path : HostSoundScripts_ParseManifest(text.c_str()))
	{
		QV_FUZZ_CHECK(!path.empty() && path[0] != '/' && path[0] != '\\');
		QV_FUZZ_CHECK(path.find("..") == std::string::npos);
	}
	return 0;
}
