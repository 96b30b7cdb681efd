// Scene files with the server linked in-process: starting the scene cache from
// a repository of 500 scenes, as every run of the game does.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/soundemitter.h"
#include "server/entry/engine_interfaces.h"
#include "server/scenes/scenecache.h"

namespace
{
unsigned int ScriptsChecksum() { return soundemitterbase ? soundemitterbase->GetScriptsChecksum() : 0; }

void PutLe32(std::string& out, uint32_t v)
{
	for (int i = 0; i < 4; ++i)
		out.push_back(static_cast<char>(v >> (8 * i)));
}

// 500 scenes of two lines each, with sounds the sample game's scripts name.
std::string RepositoryBytes()
{
	std::string bytes;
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
		std::string body(name, strlen(name) + 1);
		PutLe32(body, 1000);
		float duration = 4.25f;
		uint32_t bits;
		memcpy(&bits, &duration, 4);
		PutLe32(body, bits);
		body.push_back(2);
		body.push_back(0);
		body.append(first ? first : "", (first ? strlen(first) : 0) + 1);
		body.append(second ? second : "", (second ? strlen(second) : 0) + 1);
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
	std::ofstream(std::string(QV_DEFAULT_BINARY_DIR) + "/bin/mod/" + name, std::ios::binary | std::ios::trunc)
		<< RepositoryBytes();
	CUtlCachedFileData<CSceneCache> cache(name, 3, ScriptsChecksum);
	cache.SetFileSystem(filesystem);
	for (auto _ : state)
	{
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

BENCHMARK_MAIN();
