// Material proxies: binding a material whose "Proxies" block names four
// proxies, as the host's material system does for every draw of it.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_target.h"
#include "brodel1/interface/interface.h"
#include "client/entry/engine_interfaces.h"
#include "platform/engine/engine_client.h"
#include "platform/host/filesystem/host_filesystem.h"
#include "platform/host/host_materials.h"

namespace
{
void BM_BindFourProxyMaterial(benchmark::State& state)
{
	HostFileSystem().RemoveAllSearchPaths();
	HostFileSystem().AddSearchPath(
		(std::string(QV_DEFAULT_SOURCE_DIR) + "/client/materialproxies/testdata").c_str(), "GAME");
	CHostMaterialSystem materials;
	materials.SetProxyFactory(CreateInterface);
	ClientGlobals globals;
	g_engineGlobals = &globals;
	IMaterial* material = materials.FindMaterial("bench/fourproxies", "Other textures");
	materials.Bind(material, nullptr);
	if (materials.ProxyCount("bench/fourproxies") != 4)
		state.SkipWithError("the bench material's proxies did not start");
	for (auto _ : state)
	{
		for (int i = 0; i < 10000; ++i)
		{
			globals.curtime = static_cast<float>(i) * 0.001f;
			materials.Bind(material, nullptr);
		}
		benchmark::ClobberMemory();
	}
	g_engineGlobals = nullptr;
	materials.SetProxyFactory(nullptr);
	HostFileSystem().RemoveAllSearchPaths();
	BenchTarget(state, "time < 2 ms", {}, "10,000 binds");
}
BENCHMARK(BM_BindFourProxyMaterial)->Unit(benchmark::kMillisecond);
} // namespace

BENCHMARK_MAIN();
