// A scene file (".vcd" text) as the scene system reads it: whatever is read is
// played through to its stop time, written as text and read again, and the
// second reading keeps every actor, channel, event, ramp and scale setting.
#include <string>

#include "fuzz/fuzz_support.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/scenes_test_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	const std::string text = qvfuzz::Text(data, size);
	scenetest::RecordingCallback callback;
	bool complete = false;
	auto scene = scenetest::Parse(text, &complete, &callback);
	if (!scene)
		return 0;
	float start = 0, end = 0;
	scene->GetPlaybackWindow(start, end);
	scene->ResetSimulation();
	float stop = scene->FindStopTime();
	if (!(stop >= 0.0f && stop < 60.0f))
		stop = 1.0f;
	for (int step = 0; step <= 8; ++step)
		scene->Think(stop * static_cast<float>(step) / 8.0f + 0.01f);
	scene->CheckEventCompletion();

	// Reading moves events onto their tags, so times may shift on a second
	// reading; nothing read may be lost.
	const std::string written = scenetest::Write(*scene);
	bool again = false;
	auto second = scenetest::Parse(written, &again);
	QV_FUZZ_CHECK(second && again);
	QV_FUZZ_CHECK(second->GetNumActors() == scene->GetNumActors());
	QV_FUZZ_CHECK(second->GetNumChannels() == scene->GetNumChannels());
	QV_FUZZ_CHECK(second->GetNumEvents() == scene->GetNumEvents());
	QV_FUZZ_CHECK(second->GetSceneRampCount() == scene->GetSceneRampCount());
	QV_FUZZ_CHECK(second->GetNumScaleSettings() == scene->GetNumScaleSettings());
	return 0;
}
