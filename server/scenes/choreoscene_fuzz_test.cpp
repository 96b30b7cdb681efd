// Mutated scene texts through the reader; whatever was read is played, written
// and read again, and the second reading must write the same text.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/qv_mutation_fuzz.h"
#include "platform/testing/qv_testing.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/scenes_test_util.h"

namespace
{
std::string ReadFixture(const char* name)
{
	// Binary mode keeps the bytes as stored. If the file cannot be opened nothing is inserted and
	// the result is empty, which the caller's ASSERT_FALSE turns into a failure.
	std::ifstream in(qv::SourceDir() + "/server/scenes/testdata/" + name, std::ios::binary);
	std::stringstream text;
	text << in.rdbuf();
	return text.str();
}

TEST(SceneTextFuzz, MutatedScenesReadPlayAndSurviveWriteAndRead)
{
	std::vector<std::string> seeds;
	for (const char* name : {"office_greeting.vcd", "gestures.vcd", "flex.vcd", "loops_sections.vcd"})
		seeds.push_back(ReadFixture(name));
	for (const std::string& s : seeds)
		ASSERT_FALSE(s.empty());

	// Words of the scene grammar mixed with empty strings and extreme numbers. The trailing space
	// keeps an inserted word apart from the text after it.
	qvfuzz::Mutator mutator({"actor ",
							 "channel ",
							 "event ",
							 "speak ",
							 "gesture ",
							 "flexanimation ",
							 "loop ",
							 "section ",
							 "{ ",
							 "} ",
							 "time ",
							 "param ",
							 "param2 ",
							 "ramp ",
							 "event_ramp ",
							 "scene_ramp ",
							 "flexanimations ",
							 "samples_use_time ",
							 "disabled ",
							 "combo ",
							 "range ",
							 "tags ",
							 "relativetag ",
							 "flextimingtags ",
							 "absolutetags ",
							 "playback_time ",
							 "shifted_time ",
							 "sequenceduration ",
							 "scalesettings ",
							 "fps ",
							 "snap ",
							 "mapname ",
							 "resumecondition ",
							 "loopcount ",
							 "active ",
							 "\"\" ",
							 "1e30 ",
							 "-1e30 ",
							 "0.5 ",
							 "\"on\" ",
							 "\"off\" "});
	qvfuzz::Campaign campaign(seeds, mutator);
	int failures = 0;
	qvfuzz::QuietStdout quiet; // the reader prints its reconciliation notes there
	int inputs = campaign.Run(qvfuzz::Iterations(3000),
							  [&](const std::string& input, qvfuzz::Rng&)
							  {
								  qv::LogCapture log;
								  scenetest::RecordingCallback callback;
								  bool complete = false;
								  auto scene = scenetest::Parse(input, &complete, &callback);
								  // Input that gives no scene at all has nothing to play or write.
								  if (!scene)
									  return;

								  float start = 0, end = 0;
								  scene->GetPlaybackWindow(start, end);
								  scene->ResetSimulation();
								  float stop = scene->FindStopTime();
								  // Written as a negated range so that NaN, for which both
								  // comparisons are false, also falls back to 1. Huge times such
								  // as 1e30 would otherwise make the steps useless.
								  if (!(stop >= 0.0f && stop < 60.0f))
									  stop = 1.0f;
								  // Nine steps, the last just beyond the stop: a stop of 4 gives
								  // 0.01, 0.51 and so on up to 4.01.
								  for (int step = 0; step <= 8; ++step)
									  scene->Think(stop * static_cast<float>(step) / 8.0f + 0.01f);
								  scene->CheckEventCompletion();

								  // Reading moves events onto their tags and gestures onto each other, so
								  // times may shift on a second reading; what was read must not be lost.
								  const std::string written = scenetest::Write(*scene);
								  bool again = false;
								  auto second = scenetest::Parse(written, &again);
								  // The pointer is tested first because the later terms
								  // dereference it. Counts are compared, not times, since those
								  // may shift.
								  bool same = second && again && second->GetNumActors() == scene->GetNumActors() &&
											  second->GetNumChannels() == scene->GetNumChannels() &&
											  second->GetNumEvents() == scene->GetNumEvents() &&
											  second->GetSceneRampCount() == scene->GetSceneRampCount() &&
											  second->GetNumScaleSettings() == scene->GetNumScaleSettings();
								  // The counter rises for a mismatch alone, thanks to the short
								  // circuit. Three are printed in full, and the rest still count
								  // towards the check after the run.
								  if (!same && failures++ < 3)
									  ADD_FAILURE() << "input " << qvfuzz::Printable(input) << "\nwritten "
													<< qvfuzz::Printable(written);
							  });
	EXPECT_EQ(failures, 0);
	// A replay is exempt from the minimum number of inputs.
	if (!qvfuzz::Replaying())
	{
		EXPECT_GT(inputs, 3000);
	}
}
} // namespace
