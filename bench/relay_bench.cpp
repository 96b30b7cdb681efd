// The broadcast relay's director ranking a full server: 32 players and 64 fixed
// cameras spread over the office floor, every pair within sight range traced.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/krtv.h"
#include "platform/host/host_clients.h"
#include "server/entity/baseentity.h"
#include "server/entry/createentity.h"
#include "server/entry/krtv_director.h"
#include "server/entry/util.h"
#include "server/player/player.h"
#include "shared/entry/gamesystem.h"

namespace relay_bench
{
const int kPlayers = 32;
const int kCameras = 64;

class SilentRelay final : public IKRTVRelayServer
{
public:
	int GetClientSlot() override { return kPlayers - 1; }
	void BroadcastEvent(IGameEvent*) override {}
};
SilentRelay g_relay;

// The last slot is the relay's own client; it stands among the others, so all 32 are ranked.
bool SetUpDirector()
{
	static CQvHost* host = StartBenchHost("office1", true, kPlayers);
	if (!host)
		return false;
	for (int i = 1; i <= kPlayers; ++i)
	{
		CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i));
		if (!player)
			return false;
		player->SetMoveType(MOVETYPE_NONE);
		player->SetAbsOrigin(Vector(-400.0f + 100.0f * static_cast<float>(i % 8), -300.0f + 150.0f * (i / 8), 0));
		player->SnapEyeAngles(QAngle(0, 45.0f * static_cast<float>(i), 0));
	}
	ToBasePlayer(UTIL_PlayerByIndex(kPlayers))->PlayerData()->relay = true;
	for (int c = 0; c < kCameras; ++c)
	{
		CBaseEntity* camera = CreateEntityByName("point_viewcontrol");
		if (!camera)
			return false;
		camera->SetAbsOrigin(Vector(-480.0f + 120.0f * static_cast<float>(c % 8), -480.0f + 120.0f * (c / 8), 96));
		DispatchSpawn(camera);
	}
	// The director ranks only once the level's clock has started.
	host->RunTicks(2);
	KRTVDirectorSystem()->LevelInitPostEntity();
	KRTVDirector()->SetRelayServer(&g_relay);
	return KRTVDirector()->HasRelayServer();
}

void BM_DirectorRanking32Players64Cameras(benchmark::State& state)
{
	static const bool ready = SetUpDirector();
	if (!ready)
	{
		state.SkipWithError("the director could not be set up");
		return;
	}
	int rankings = 0;
	for (auto _ : state)
	{
		// The director ranks on the first frame after a level start, and every half second
		// after; each timed frame is such a first one (with the shot it then begins).
		state.PauseTiming();
		KRTVDirectorSystem()->LevelInitPostEntity();
		// Binding again empties the history the rankings fill, as its trimming would.
		if (++rankings % 64 == 0)
			KRTVDirector()->SetRelayServer(&g_relay);
		state.ResumeTiming();
		KRTVDirectorSystem()->FrameUpdatePostEntityThink();
	}
	BenchTarget(state, "time < 1 ms", {}, "runs twice a second");
}
BENCHMARK(BM_DirectorRanking32Players64Cameras)->Unit(benchmark::kMicrosecond);
} // namespace relay_bench
