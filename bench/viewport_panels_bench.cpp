// The viewport's two busiest panels with a full game of 32 players: one
// scoreboard refresh (rows in two team sections, sorted) and one frame of the
// map overview with every player's 30-point track.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "brodel1/convar/convar.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/baseviewport.h"
#include "client/hud/clientscoreboarddialog.h"
#include "client/hud/iviewport.h"
#include "client/hud/mapoverview.h"
#include "client/panex/sectionedlistpanel.h"
#include "client/player/c_playerresource.h"
#include "platform/engine/convar_registry.h"
#include "platform/host/gui/gui_surface.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/qvhost.h"

namespace
{
// players_demo as a team game of 32 slots, every slot filled in the player resource.
CQvHost* FullGameHost()
{
	// Runs once and is shared by both benchmarks; a failed start is remembered as null too, so
	// each of them skips.
	static CQvHost* host = []() -> CQvHost*
	{
		CQvHost* h = ClientBenchHostOn("players_demo", 20, 32, [] {
			cvar->FindVar("deathmatch")->SetValueInt(1);
			cvar->FindVar("mp_teamplay")->SetValueInt(1);
		});
		if (!h || !g_PR)
			return nullptr;
		// Player slots count from 1, so index 32 is written as well.
		for (int i = 1; i <= 32; ++i)
		{
			g_PR->m_bConnected[i] = true;
			g_PR->m_bAlive[i] = true;
			// Even slots join team 2 and odd ones team 3, sixteen each.
			g_PR->m_iTeam[i] = 2 + i % 2;
			// Scores repeat every 11 slots and deaths every 7, so the sort meets ties on score,
			// yet no two of the 32 players share both. Slots 1 and 12 both score 7 but have 5 and
			// 4 deaths.
			g_PR->m_iScore[i] = (i * 7) % 11;
			g_PR->m_iDeaths[i] = (i * 5) % 7;
			g_PR->m_iPing[i] = 20 + i;
			g_PR->m_iHealth[i] = 100;
		}
		return h;
	}();
	return host;
}

class TeamScoreBoard : public CClientScoreBoardDialog
{
public:
	using CClientScoreBoardDialog::CClientScoreBoardDialog;
	// Replaces the base's sections without calling it; 2 and 3 are the teams FullGameHost hands
	// out.
	void InitScoreboardSections() override
	{
		AddHeader(1, 2);
		AddHeader(1, 3);
	}
};

void BM_ScoreboardUpdateWith32Players(benchmark::State& state)
{
	BenchTarget(state, "time < 200 us");
	if (!FullGameHost())
	{
		state.SkipWithError("no client under the host");
		return;
	}
	auto* scores = new TeamScoreBoard(g_pViewportInterface);
	scores->Reset();
	for (auto _ : state)
		scores->Update();
	state.counters["rows"] = scores->PlayerList()->GetItemCount();
	scores->MarkForDeletion();
}
BENCHMARK(BM_ScoreboardUpdateWith32Players);

void BM_OverviewPaintWith32PlayersAndTracks(benchmark::State& state)
{
	BenchTarget(state, "time < 300 us");
	CQvHost* host = FullGameHost();
	if (!host)
	{
		state.SkipWithError("no client under the host");
		return;
	}
	CGuiTextureDesc square;
	square.wide = square.tall = 256;
	// Described before SetMap names the map this texture belongs to.
	host->Gui().Surface().DescribeTexture("overviews/players_demo", square);
	auto* overview = new CMapOverview(nullptr);
	overview->SetMap("players_demo");
	overview->SetBounds(0, 0, 768, 768);
	overview->SetZoom(1.0f, 0.0f);
	// Slots count from 0 here, unlike the player resource. The trails are written directly, so
	// they are full from the first paint: player 0 sways 10 units either side of x = 200, player
	// 31 either side of 820.
	for (int p = 0; p < 32; ++p)
	{
		CMapOverview::MapPlayer& player = overview->Player(p);
		for (int i = 0; i < CMapOverview::kMaxTrail; ++i)
			player.trail[i] = Vector2D(200.0f + 20.0f * p + 10.0f * std::cos(i * 0.3f), 300.0f + 10.0f * i);
	}
	CGuiSurface& surface = host->Gui().Surface();
	for (auto _ : state)
	{
		surface.BeginFrame();
		overview->Paint();
	}
	// BeginFrame restarts the draw log, so this counts the last frame's draws, not the whole
	// run's.
	state.counters["draws"] = static_cast<double>(surface.DrawLog().size());
	overview->MarkForDeletion();
}
BENCHMARK(BM_OverviewPaintWith32PlayersAndTracks);
} // namespace
