// The host's sentence list: names, lengths and the voice wave a line names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/host/host_sentences.h"

// Seven lines give six names, as the comment line has none; the waves must stay in step with the
// names.
TEST(HostSentences, AWordEndingInWavIsTheSentencesVoiceWave)
{
	std::vector<float> lengths;
	std::vector<std::string> waves;
	const std::vector<std::string> names = HostSentences_Parse("// a comment\n"
															   "FACE_0 2 face/hello_there.wav hello there\n"
															   "FACE_1 face/Welcome.WAV welcome to the office\n"
															   "PLAIN no wave here\n"
															   "TWO a.wav b.wav\n"
															   "SHORT .wav\n"
															   "LAST\tx\fy.wav",
															   &lengths, &waves);
	ASSERT_EQ(names.size(), 6u);
	ASSERT_EQ(waves.size(), names.size());
	// PLAIN has no such word, and SHORT's bare ".wav" has nothing before the suffix. TWO keeps its
	// first wave, and LAST's form feed parts "x" from "y.wav".
	const char* const expected[] = {"face/hello_there.wav", "face/Welcome.WAV", "", "a.wav", "", "y.wav"};
	for (size_t i = 0; i < names.size(); ++i)
		EXPECT_EQ(waves[i], expected[i]) << names[i];
	EXPECT_EQ(lengths[0], 2.0f);
	EXPECT_EQ(lengths[1], 0.0f) << "a wave is not a length";
}
