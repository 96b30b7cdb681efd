// The host's sentence list ("scripts/sentences.txt"): any text reads as a list
// of names, each found again at its own place (or at an earlier one of the same
// name), none empty and none longer than the engine keeps; sentence groups
// hold only names of the list; each name has one length, finite and never
// negative, and at most one voice wave, a word of its line ending in ".wav".
#include <cmath>
#include <cstdint>
#include <string>
#include <strings.h>

#include "fuzz/fuzz_support.h"
#include "platform/host/host_sentences.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	std::string text = qvfuzz::Text(data, size);
	std::vector<float> lengths;
	std::vector<std::string> waves;
	std::vector<std::string> names = HostSentences_Parse(text.c_str(), &lengths, &waves);
	QV_FUZZ_CHECK(lengths.size() == names.size() && waves.size() == names.size());
	for (const std::string& wave : waves)
		QV_FUZZ_CHECK(wave.empty() || (wave.size() > 4 && wave.find_first_of(" \t\r\n") == std::string::npos &&
									   strcasecmp(wave.c_str() + wave.size() - 4, ".wav") == 0));
	for (float length : lengths)
		QV_FUZZ_CHECK(std::isfinite(length) && length >= 0.0f);
	for (size_t i = 0; i < names.size(); ++i)
	{
		QV_FUZZ_CHECK(!names[i].empty() && names[i].size() <= 63);
		int found = HostSentences_Find(names, names[i].c_str());
		QV_FUZZ_CHECK(found >= 0 && static_cast<size_t>(found) <= i);
	}
	QV_FUZZ_CHECK(HostSentences_Find(names, nullptr) == -1);
	// Every sentence of a group is a name of the list, and each group is found again at its own place.
	std::vector<HostSentenceGroup> groups = HostSentences_Groups(names);
	for (size_t g = 0; g < groups.size(); ++g)
	{
		QV_FUZZ_CHECK(!groups[g].sentences.empty() && !groups[g].name.empty());
		QV_FUZZ_CHECK(HostSentences_FindGroup(groups, groups[g].name.c_str()) == static_cast<int>(g));
		for (int index : groups[g].sentences)
			QV_FUZZ_CHECK(index >= 0 && static_cast<size_t>(index) < names.size());
	}
	return 0;
}
