// The soundscape manifest and soundscape files, read by the one reader both
// libraries use: any text gives file paths and soundscape names without a
// crash, never more of either than the text has words.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "shared/sound/soundscape_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	std::string text = qvfuzz::Text(data, size);
	std::vector<std::string> files;
	SoundscapeManifestFiles(kSoundscapeManifest, text.c_str(), files);
	QV_FUZZ_CHECK(files.size() <= text.size() / 2 + 1);
	std::vector<std::string> names;
	SoundscapeFileNames("scripts/soundscapes_fuzz.txt", text.c_str(), true, names);
	// Each soundscape is a name and a block: at least three characters of text.
	QV_FUZZ_CHECK(names.size() * 3 <= text.size() + 3);
	return 0;
}
