// Sounds through the host: one script sound with its close caption to one
// player (the script lookup, the wave chosen, the filter, the caption's CRC and
// message), and a frame of the looping-sound controller with 200 patches sliding
// their volume and pitch (the host keeping no record of the plays).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/globalvars.h"
#include "platform/host/host_clients.h"
#include "platform/host/host_services.h"
#include "server/entity/baseentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/recipientfilter.h"
#include "server/entry/util.h"
#include "shared/sound/emitsound.h"
#include "shared/sound/soundenvelope.h"

namespace
{
CQvHost* SoundHost()
{
	static CQvHost* host = StartBenchHost("office1", true);
	return host;
}

void BM_EmitScriptSoundWithCaption(benchmark::State& state)
{
	BenchTarget(state, "time < 3 us");
	CQvHost* host = SoundHost();
	CBaseEntity* player = host ? UTIL_PlayerByIndex(1) : nullptr;
	if (!player)
	{
		state.SkipWithError("no host");
		return;
	}
	CSingleUserRecipientFilter filter(player);
	EmitSoundParams params;
	params.m_pSoundName = "Player.UseTrain";
	for (auto _ : state)
	{
		params.m_UtlVecSoundOrigin.RemoveAll();
		CBaseEntity::EmitSound(filter, player->entindex(), params);
		if (host->EngineSound().m_plays.size() > 1000)
		{
			host->EngineSound().m_plays.clear();
			host->EngineSound().m_log.clear();
			host->Clients().Messages().clear();
		}
	}
	host->EngineSound().m_plays.clear();
	host->EngineSound().m_log.clear();
	host->Clients().Messages().clear();
}
BENCHMARK(BM_EmitScriptSoundWithCaption);

void BM_SystemUpdateWith200SlidingPatches(benchmark::State& state)
{
	BenchTarget(state, "time < 50 us");
	CQvHost* host = SoundHost();
	CBaseEntity* player = host ? UTIL_PlayerByIndex(1) : nullptr;
	if (!player)
	{
		state.SkipWithError("no host");
		return;
	}
	CSoundEnvelopeController& controller = CSoundEnvelopeController::GetController();
	CSingleUserRecipientFilter filter(player);
	std::vector<CSoundPatch*> patches;
	for (int i = 0; i < 200; ++i)
	{
		CSoundPatch* patch = controller.CreatePatch(filter, player->entindex(), 6, "qvsfx/bench/loop.wav", 0.8f);
		controller.Play(patch, 0.0f, 100.0f);
		patches.push_back(patch);
	}
	// The host keeps no record of the plays here: the frame is the controller's and the emitter's work.
	host->EngineSound().m_record = false;
	float direction = 1.0f;
	int frames = 0;
	for (auto _ : state)
	{
		// Every patch is always on its way somewhere, so each frame sends all 200.
		if (frames++ % 60 == 0)
		{
			direction = -direction;
			for (CSoundPatch* patch : patches)
			{
				controller.ChangeVolume(patch, direction > 0 ? 1.0f : 0.0f, 10.0f);
				controller.ChangePitch(patch, direction > 0 ? 150.0f : 50.0f, 10.0f);
			}
		}
		g_engineGlobals->curtime += 0.015f;
		controller.SystemUpdate();
		if (host->EngineSound().m_plays.size() > 20000)
		{
			host->EngineSound().m_plays.clear();
			host->EngineSound().m_log.clear();
		}
	}
	host->EngineSound().m_record = true;
	for (CSoundPatch* patch : patches)
		controller.DestroyPatch(patch);
	host->EngineSound().m_plays.clear();
	host->EngineSound().m_log.clear();
}
BENCHMARK(BM_SystemUpdateWith200SlidingPatches);
} // namespace
