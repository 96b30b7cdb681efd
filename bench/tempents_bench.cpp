// Temporary entities through the host's playback: a named client effect to one
// player (fill, name lookup, encode and decode of its 20 properties), and 1,000
// beams between two points in one tick.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/host/host_clients.h"
#include "server/effects/effect_dispatch.h"
#include "server/effects/temp_entities.h"
#include "server/entry/recipientfilter.h"

namespace
{
CQvHost* TempEntsHost()
{
	static CQvHost* host = StartBenchHost("office1", true);
	return host;
}

void BM_DispatchEffectToOnePlayer(benchmark::State& state)
{
	BenchTarget(state, "time < 2 us");
	CQvHost* host = TempEntsHost();
	if (!host)
	{
		state.SkipWithError("no host");
		return;
	}
	CEffectData data;
	data.m_vOrigin = Vector(64, 32, 16);
	data.m_vNormal = Vector(0, 0, 1);
	data.m_flMagnitude = 2.0f;
	for (auto _ : state)
	{
		DispatchEffect("MuzzleFlash", data);
		if (host->Clients().TempEntities().size() > 1000)
			host->Clients().TempEntities().clear();
	}
	host->Clients().TempEntities().clear();
}
BENCHMARK(BM_DispatchEffectToOnePlayer);

void BM_ThousandBeamPointsInOneTick(benchmark::State& state)
{
	BenchTarget(state, "time < 1 ms");
	CQvHost* host = TempEntsHost();
	if (!host)
	{
		state.SkipWithError("no host");
		return;
	}
	const Vector start(0, 0, 0);
	for (auto _ : state)
	{
		for (int i = 0; i < 1000; ++i)
		{
			const Vector end(static_cast<float>(i), 100, 50);
			CBroadcastRecipientFilter filter;
			g_pTempEntsSystem->BeamPoints(filter, 0, &start, &end, 1, 2, 0, 10, 2, 4, 4, 0, 1, 255, 0, 0, 200, 5);
		}
		host->Clients().TempEntities().clear();
	}
}
BENCHMARK(BM_ThousandBeamPointsInOneTick)->Unit(benchmark::kMillisecond);
} // namespace
