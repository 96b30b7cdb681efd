// Scene files with the server linked in-process: starting the scene cache from
// a repository of 500 scenes, as every run of the game does, and one step of a
// placed scene of 40 events on three actors.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/soundscripts.h"
#include "server/entry/engine_interfaces.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "server/entry/createentity.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/util.h"
#include "server/scenes/choreoscene.h"
#include "server/scenes/scenecache.h"
#include "server/scenes/sceneentity.h"

namespace
{
// Used both for the checksum written into the repository and as the callback given to the cache,
// so the two agree. It gives 0 when there is no sound emitter.
unsigned int ScriptsChecksum() { return soundemitterbase ? soundemitterbase->GetScriptsChecksum() : 0; }

// Writes the low byte first whatever the machine's byte order: 500 (0x1F4) becomes F4 01 00 00.
void PutLe32(std::string& out, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		out.push_back(static_cast<char>(v >> (8 * i)));
}

// 500 scenes of two lines each, with sounds the sample game's scripts name.
std::string RepositoryBytes()
{
	std::string bytes;
	// The header is four integers, the last being the scene count. The 3 and the checksum repeat
	// what BM_SceneCacheRead500 passes to the cache's constructor, so a change to one needs the
	// same change to the other.
	PutLe32(bytes, 2);
	PutLe32(bytes, 3);
	PutLe32(bytes, ScriptsChecksum());
	PutLe32(bytes, 500);
	const char* first = soundemitterbase->GetSoundName(0);
	const char* second = soundemitterbase->GetSoundName(1);
	for (int i = 0; i < 500; ++i)
	{
		char name[64];
		snprintf(name, sizeof(name), "scenes/bench/scene_%03d.vcd", i);
		// The extra 1 keeps the terminating zero: "scenes/bench/scene_007.vcd" takes 27 bytes, not
		// 26.
		std::string body(name, strlen(name) + 1);
		PutLe32(body, 1000);
		float duration = 4.25f;
		// Copies the float's bit pattern rather than converting its value: 4.25 is stored as
		// 0x40880000, where a cast would store 4.
		uint32_t bits;
		memcpy(&bits, &duration, 4);
		PutLe32(body, bits);
		// A two-byte 2, low byte first, matching the two names appended next.
		body.push_back(2);
		body.push_back(0);
		// A missing name still adds its terminating zero, so the entry always holds two strings.
		body.append(first ? first : "", (first ? strlen(first) : 0) + 1);
		body.append(second ? second : "", (second ? strlen(second) : 0) + 1);
		// The body's size goes in front of it, which is why each body is built in its own string
		// first.
		PutLe32(bytes, static_cast<uint32_t>(body.size()));
		bytes += body;
	}
	return bytes;
}

void BM_SceneCacheRead500(benchmark::State& state)
{
	if (!BenchHost())
	{
		state.SkipWithError("the host did not start");
		return;
	}
	const char* name = "scenebench.cache";
	// The temporary stream closes at the end of this statement, so the file is complete before the
	// cache opens it.
	std::ofstream(std::string(QV_DEFAULT_BINARY_DIR) + "/bin/mod/" + name, std::ios::binary | std::ios::trunc)
		<< RepositoryBytes();
	CUtlCachedFileData<CSceneCache> cache(name, 3, ScriptsChecksum);
	cache.SetFileSystem(filesystem);
	for (auto _ : state)
	{
		// Shutdown at the end of each iteration lets the next Init read the repository again.
		cache.Init();
		benchmark::DoNotOptimize(cache.Count());
		cache.Shutdown(); // nothing changed: nothing is written
	}
	if (cache.Init() && cache.Count() != 500)
		state.SkipWithError("the repository was not read whole");
	cache.Shutdown();
	BenchTarget(state, "time < 5 ms");
}
BENCHMARK(BM_SceneCacheRead500)->Unit(benchmark::kMicrosecond);
} // namespace

namespace
{
// 40 events over 10 s on three actors: expressions, looks at one another and lines.
std::string FortyEventScene()
{
	std::string text;
	int made = 0;
	for (int actor = 1; actor <= 3; ++actor)
	{
		text += "actor \"!target" + std::to_string(actor) + "\" { channel \"c\" {\n";
		// made counts across all actors, so event names stay unique and the total stops at 40:
		// actors 1 and 2 get 14 events each, actor 3 the remaining 12.
		for (int i = 0; made < 40 && i < 14; ++i, ++made)
		{
			// Each actor's events start 0.7 s apart, shifted by 0.1 s per actor so that no two
			// actors start together. Actor 2's event 3 starts at 2.1 + 0.2 = 2.3 s.
			const float start = 0.7f * static_cast<float>(i) + 0.1f * static_cast<float>(actor);
			char line[256];
			switch (i % 3)
			{
			case 0:
				snprintf(line, sizeof(line), "event expression \"e%d\" { time %.2f %.2f param \"none\" param2 \"calm\" }\n",
						 made, start, start + 1.2f);
				break;
			case 1:
				// actor % 3 + 1 picks the next actor round, 1 to 2, 2 to 3 and 3 to 1, so nobody
				// is told to look at himself.
				snprintf(line, sizeof(line), "event lookat \"l%d\" { time %.2f %.2f param \"!target%d\" }\n", made, start,
						 start + 1.0f, actor % 3 + 1);
				break;
			default:
				snprintf(line, sizeof(line), "event speak \"s%d\" { time %.2f %.2f param \"qvsfx/vo/bench.wav\" }\n",
						 made, start, start + 0.8f);
				break;
			}
			text += line;
		}
		text += "} }\n";
	}
	return text;
}

void BM_SceneEntityDoThink(benchmark::State& state)
{
	if (!BenchHost())
	{
		state.SkipWithError("the host did not start");
		return;
	}
	const std::string root = std::string(QV_DEFAULT_BINARY_DIR) + "/testdata/scene_bench_game";
	std::filesystem::create_directories(root + "/scenes");
	// The scene file has to exist under the search path before the scene entity is spawned.
	std::ofstream(root + "/scenes/bench_forty.vcd") << FortyEventScene();
	HostFileSystem().AddSearchPath(root.c_str(), "GAME");

	std::vector<CBaseEntity*> actors;
	for (int i = 1; i <= 3; ++i)
	{
		CBaseEntity* actor = CreateEntityByName("funCBaseFlex");
		actor->SetName(AllocPooledString(("bench_actor" + std::to_string(i)).c_str()));
		DispatchSpawn(actor);
		actors.push_back(actor);
	}
	auto* scene = static_cast<CSceneEntity*>(CreateEntityByName("logic_choreographed_scene"));
	// The keys are set before the spawn, and target1 to target3 name the actors made above, whom
	// the scene text calls !target1 to !target3.
	scene->KeyValue("SceneFile", "scenes/bench_forty.vcd");
	scene->KeyValue("target1", "bench_actor1");
	scene->KeyValue("target2", "bench_actor2");
	scene->KeyValue("target3", "bench_actor3");
	DispatchSpawn(scene);
	// A scene that parsed only in part would make the step look cheaper than it is, so the count
	// must equal what FortyEventScene writes.
	if (!scene->GetScene() || scene->GetScene()->GetNumEvents() != 40)
	{
		state.SkipWithError("the scene did not load");
		return;
	}
	for (auto _ : state)
	{
		// Starts the scene again once it has played out, so no step runs on an idle scene. The
		// last event ends at 10.3 s, or about 690 steps of 0.015 s, so the restart adds little to
		// the average.
		if (!scene->IsPlayingBack())
			scene->StartPlayback();
		scene->DoThink(0.015f);
	}
	UTIL_Remove(scene);
	for (CBaseEntity* actor : actors)
		UTIL_Remove(actor);
	BenchTarget(state, "time < 20 us");
}
BENCHMARK(BM_SceneEntityDoThink)->Unit(benchmark::kMicrosecond);
} // namespace
