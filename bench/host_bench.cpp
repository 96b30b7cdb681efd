// The cost of one server frame on the sample map, as the host drives it.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/host/qvhost.h"

namespace
{
std::string BuildDir()
{
	const char* dir = getenv("QV_BINARY_DIR");
	return dir ? dir : QV_DEFAULT_BINARY_DIR;
}

void BM_GameFrame(benchmark::State& state)
{
	HostOptions options;
	options.binDir = BuildDir() + "/bin";
	options.gameDir = std::string(QV_DEFAULT_SOURCE_DIR) + "/game";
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
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);
} // namespace
