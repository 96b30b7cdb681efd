// The client's looping sounds: a drawn frame of the looping-sound controller with
// 200 playing patches and 1,000 queued commands waiting (the host keeping no
// record of the plays), under the host with this program's client.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "client/effects/c_recipientfilter.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_services.h"
#include "shared/sound/soundenvelope.h"

namespace
{
void BM_ClientSystemUpdateWith200PatchesAnd1000Commands(benchmark::State& state)
{
	BenchTarget(state, "time < 100 us");
	CQvHost* host = ClientBenchHost();
	if (host)
		host->RunTicks(5); // the local player arrives with the first updates
	C_BasePlayer* player = host ? C_BasePlayer::GetLocalPlayer() : nullptr;
	if (!player)
	{
		state.SkipWithError("no host");
		return;
	}
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	CLocalPlayerFilter filter;
	std::vector<CSoundPatch*> patches;
	for (int i = 0; i < 200; ++i)
	{
		CSoundPatch* patch = controller.CreatePatch(filter, player->entindex(), 6, "qvsfx/bench/loop.wav", 0.8f);
		controller.Play(patch, 0.5f, 100.0f);
		patches.push_back(patch);
	}
	host->ClientEngineSound().m_record = false;
	const float start = g_engineGlobals->curtime;
	int frames = 0;
	for (auto _ : state)
	{
		// Five commands a patch, always far enough ahead that none runs: the heap stays at 1,000.
		if (frames++ % 1000 == 0)
		{
			state.PauseTiming();
			for (CSoundPatch* patch : patches)
			{
				controller.ClearCommands(patch);
				for (int c = 0; c < 5; ++c)
					controller.QueueCommand(patch, 1000.0f + c, SOUNDCTRL_CHANGE_VOLUME, 1.0f, 0.1f * c);
			}
			state.ResumeTiming();
		}
		g_engineGlobals->curtime += 0.001f;
		controller.SystemUpdate();
	}
	g_engineGlobals->curtime = start;
	host->ClientEngineSound().m_record = true;
	for (CSoundPatch* patch : patches)
		controller.DestroyPatch(patch);
}
BENCHMARK(BM_ClientSystemUpdateWith200PatchesAnd1000Commands);
} // namespace
