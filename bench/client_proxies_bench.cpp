// Material proxies: binding a material whose "Proxies" block names four
// proxies, as the host's material system does for every draw of it.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_target.h"
#include "brodel1/interface/interface.h"
#include "client/entry/engine_interfaces.h"
#include "client/materialproxies/c_breakablesurface.h"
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
	IMaterial* material = materials.LookupMaterial("bench/fourproxies", "Other textures");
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

// A 16 x 16 window with a ragged hole; each iteration breaks one more panel
// beside it and works out the edges that change.
void BM_BreakOnePanelOf16By16(benchmark::State& state)
{
	auto* surface = new C_BreakableSurface;
	memset(surface->m_RawPanelBitVec, 1, sizeof(surface->m_RawPanelBitVec));
	for (int y = 5; y < 10; ++y)
		for (int x = 4; x < 4 + y - 3; ++x)
			surface->m_RawPanelBitVec[x + y * 16] = 0;
	surface->OnDataChanged(UPDATE_KIND_CHANGED);
	const int panel = 12 + 7 * 16;
	for (auto _ : state)
	{
		surface->m_RawPanelBitVec[panel] = 0;
		surface->OnDataChanged(UPDATE_KIND_CHANGED);
		state.PauseTiming();
		surface->m_RawPanelBitVec[panel] = 1;
		surface->OnDataChanged(UPDATE_KIND_CHANGED);
		state.ResumeTiming();
	}
	benchmark::DoNotOptimize(surface->Edges().size());
	BenchTarget(state, "time < 50 us", {}, "one panel breaks");
}
BENCHMARK(BM_BreakOnePanelOf16By16)->Unit(benchmark::kMicrosecond);
} // namespace
