// Scene playback on a flex actor: one think with four events and twenty flex
// tracks, and the cached lookup of an expression file.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/globalvars.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "server/animation/baseflex.h"
#include "server/animation/flexscenefile.h"
#include "server/entry/createentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/scenes/choreoevent.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/scenetokenprocessor.h"
#include "shared/animation/flexsettings_test_util.h"

namespace
{
// The static starts the host on the first call only, and both benchmarks share it. A null result
// is kept too, so each caller tests for it and skips.
CQvHost* FlexHost()
{
	static CQvHost* host = StartBenchHost("flex_demo", false);
	return host;
}

// Twenty tracks over the sample face's controllers: eight stereo pairs and twelve single ones.
std::string SceneText()
{
	const char* stereo[] = {"lid_raiser",   "lid_tightener", "lid_droop",     "inner_raiser",
							"outer_raiser", "cheek_raiser",  "corner_puller", "nothing"};
	// Five of these names appear twice, so the twelve tracks cover seven different names.
	const char* mono[] = {"wrinkler",    "corner_depressor", "chin_raiser", "jaw_drop",
						  "ah",          "wrinkler",         "jaw_drop",    "ah",
						  "chin_raiser", "corner_depressor", "missing_one", "missing_two"};
	std::string tracks;
	// A combo track carries two blocks of time and value samples where a single one has one. Both
	// kinds end at 4.0, the end of the event that holds them.
	for (const char* name : stereo)
		tracks +=
			std::string("\"") + name + "\" combo\n{\n0.0 0.2\n1.0 0.9\n2.0 0.4\n4.0 0.6\n}\n{\n0.0 0.3\n4.0 0.7\n}\n";
	for (const char* name : mono)
		tracks += std::string("\"") + name + "\"\n{\n0.0 0.1\n1.5 0.8\n4.0 0.3\n}\n";
	// All four events span 0 to 4 seconds, so at any time the benchmark sets they are all in
	// progress.
	return "actor \"Face\"\n{\nchannel \"all\"\n{\n"
		   "event flexanimation \"face\"\n{\ntime 0.0 4.0\nparam \"\"\nflexanimations samples_use_time\n{\n" +
		   tracks +
		   "}\n}\n"
		   "event sequence \"stand\"\n{\ntime 0.0 4.0\nparam \"idle\"\n}\n"
		   "event speak \"line\"\n{\ntime 0.0 4.0\nparam \"Face.Line\"\n}\n"
		   "event lookat \"look\"\n{\ntime 0.0 4.0\nparam \"!player\"\n}\n"
		   "}\n}\n";
}

void BM_ProcessSceneEvents4Events20Tracks(benchmark::State& state)
{
	BenchTarget(state, "time < 10 us");
	if (!FlexHost())
	{
		state.SkipWithError("the host did not start");
		return;
	}
	auto* actor = dynamic_cast<CBaseFlex*>(CreateEntityByName("funCBaseFlex"));
	CBaseEntity::PrecacheModel("models/face.mdl");
	actor->SetModel("models/face.mdl");
	std::string text = SceneText();
	CSceneTokenProcessor tokenizer;
	tokenizer.SetBuffer(engine, text.data(), text.size());
	std::unique_ptr<CChoreoScene> scene(ChoreoLoadScene("scenes/bench.vcd", nullptr, &tokenizer, nullptr));
	for (int i = 0; i < scene->GetNumEvents(); ++i)
		actor->AddSceneEvent(scene.get(), scene->GetEvent(i), actor);
	// The scene text holds four events: face, stand, line and look. A smaller count would mean a
	// cheaper think than the one named, so the run is skipped.
	if (actor->GetSceneEventCount() != 4)
		state.SkipWithError("not every event started");
	float t = 0.0f;
	for (auto _ : state)
	{
		// Steps of 0.015 s wrap to 0 once past 3.9. The largest time is thus about 3.915, short of
		// the 4.0 at which the events end, and the samples are read along nearly their whole
		// length.
		t = t > 3.9f ? 0.0f : t + 0.015f;
		// ProcessSceneEvents takes no time argument, so the scene's clock has to be moved first.
		scene->SetTime(t);
		actor->ProcessSceneEvents();
	}
	// The actor was given pointers to events of this scene, which is destroyed when the function
	// returns, so they are cleared while both still exist.
	actor->ClearSceneEvents(scene.get(), false);
	// Each run makes its own actor: the earlier ones go.
	UTIL_Remove(actor);
	// UTIL_Remove only queues the actor; this empties the queue before the next run.
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_ProcessSceneEvents4Events20Tracks);

// Times a repeated lookup only: six files are written and each is looked up once before the loop,
// so reading from disk stays outside the measurement.
void BM_FindSceneFileCached(benchmark::State& state)
{
	// Asked for every line an actor speaks; a tick's hundreds of them stay under 0.1 ms.
	BenchTarget(state, "time < 200 ns");
	if (!FlexHost())
	{
		state.SkipWithError("the host did not start");
		return;
	}
	std::string folder = std::string(QV_DEFAULT_BINARY_DIR) + "/bench_game";
	CFlexSettingsWriter file;
	file.controllers = {"jaw_drop", "wrinkler", "chin_raiser"};
	file.settings.push_back({"open", 0, {{0, 0.5f}, {1, 0.2f}}, {}});
	std::vector<uint8_t> bytes = file.Write();
	const char* names[] = {"bench_a", "bench_b", "bench_c", "bench_d", "bench_e", "bench_face"};
	std::filesystem::create_directories(folder + "/expressions");
	// Each temporary stream closes at the end of its statement, so every file is complete on disk
	// before the first lookup. All six hold the same bytes and differ only in name.
	for (const char* name : names)
		std::ofstream(folder + "/expressions/" + name + ".vfe", std::ios::binary)
			.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
	HostFileSystem().AddSearchPath(folder.c_str(), "GAME", true);
	auto* actor = dynamic_cast<CBaseFlex*>(CreateEntityByName("funCBaseFlex"));
	CBaseEntity::PrecacheModel("models/face.mdl");
	actor->SetModel("models/face.mdl");
	// Fills the cache, with bench_face last.
	for (const char* name : names)
		actor->FindSceneFile(name);
	// The name is asked for in upper case though it was loaded in lower case, so finding the
	// cached entry takes a match that ignores case.
	for (auto _ : state)
		benchmark::DoNotOptimize(actor->FindSceneFile("BENCH_FACE"));
	// Each run adds the folder and makes an actor: both go, or the search paths pile up.
	UTIL_Remove(actor);
	gEntList.CleanupDeleteList();
	// The folder and path ID must be the ones given to AddSearchPath.
	HostFileSystem().RemoveSearchPath(folder.c_str(), "GAME");
}
BENCHMARK(BM_FindSceneFileCached);
} // namespace
