// The cost of one host tick on the sample map: the server's frame alone, and
// the server's frame with the client's frame after it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_target.h"
#include "platform/host/qvhost.h"

namespace
{
std::string BuildDir()
{
	const char* dir = getenv("QV_BINARY_DIR");
	return dir ? dir : QV_DEFAULT_BINARY_DIR;
}

void RunTicks(benchmark::State& state, bool withClient)
{
	HostOptions options;
	options.binDir = BuildDir() + "/bin";
	options.gameDir = std::string(QV_DEFAULT_SOURCE_DIR) + "/game";
	options.serverOnly = !withClient;
	// As the program runs: nothing kept for a test to read afterwards.
	options.keepRecords = false;
	CQvHost host;
	if (!host.Load(options) || !host.StartGame() || !host.StartLevel("office1"))
	{
		state.SkipWithError(host.LastError().c_str());
		return;
	}
	for (auto _ : state)
		host.RunTicks(1);
	state.SetItemsProcessed(state.iterations());
}

void BM_GameFrame(benchmark::State& state)
{
	// The server's half of the host tick's 20 us with the client.
	BenchTarget(state, "time < 10 us");
	RunTicks(state, false);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

void BM_HostTickWithClient(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	RunTicks(state, true);
}
BENCHMARK(BM_HostTickWithClient)->Unit(benchmark::kMicrosecond);
} // namespace
