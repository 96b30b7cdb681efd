// The client game layer's per-frame camera work and its score-file reader.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "bench/bench_target.h"
#include "brodel1/math/mathlib.h"
#include "client/game_layer/qv_camera_test_util.h"
#include "client/game_layer/qv_camerainfo.h"
#include "client/game_layer/qv_scoresystem.h"

namespace
{
// A rail camera with 64 rail and 64 track points, the player walking its track.
void BM_RailCameraUpdate(benchmark::State& state)
{
	BenchTarget(state, "time < 5 us");
	qvcam::RailCam rail;
	rail.id = 0;
	for (int i = 0; i < 64; ++i)
	{
		float x = static_cast<float>(i) * 50.0f;
		rail.rail.push_back(Vector(x, 300.0f + 40.0f * std::sin(x * 0.01f), 96));
		rail.track.push_back(Vector(x, 40.0f * std::cos(x * 0.01f), 0));
	}
	QVCameraInfo info;
	info.ParseFile(qvcam::File({qvcam::Rail(rail)}), "bench");
	bool moved = false;
	float x = 0;
	for (auto _ : state)
	{
		x = x >= 3150.0f ? 0.0f : x + 3.0f;
		benchmark::DoNotOptimize(info.Update(0.015f, 0, Vector(x, 10, 64), QAngle(), Vector(200, 0, 0), moved));
	}
}
BENCHMARK(BM_RailCameraUpdate);

void BM_ScoreFileOf1000Entries(benchmark::State& state)
{
	// Read and written as a minigame ends, during play: within a millisecond of the tick.
	BenchTarget(state, "time < 1 ms");
	std::string text = "<Stealth>:500:50\n<LevelTimes>\n";
	for (int i = 0; i < 250; ++i)
		text += " -" + std::to_string(i) + ":30:" + std::to_string(1000 - i) + "\n";
	text += "<Missions>\n";
	for (int i = 0; i < 500; ++i)
		text += " -\"Mission number " + std::to_string(i) + "\", " + std::to_string(i % 50) + "\n";
	text += "<Minigames>\n";
	for (int i = 0; i < 250; ++i)
		text += " -\"Game " + std::to_string(i) + "\", 20\n";
	QVScoreSystem score;
	for (auto _ : state)
	{
		score.Reset();
		benchmark::DoNotOptimize(score.LoadScoreText(text, "bench.txt"));
	}
	state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ScoreFileOf1000Entries);
} // namespace
