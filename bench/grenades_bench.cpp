// Grenades and mines with the server linked in-process and one player
// connected: a hand grenade's fuse think that warns NPCs each pass, and a
// hopping mine looking for the nearest creature among 100 NPCs.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/globalvars.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"
#include "server/weapons/bounce_bomb.h"
#include "server/weapons/grenade_frag.h"

namespace
{
CQvHost* GrenadesHost()
{
	static CQvHost* host = []() -> CQvHost*
	{
		CQvHost* h = StartBenchHost("net_demo", true);
		if (h)
			h->RunTicks(1);
		return h;
	}();
	return host;
}

// The fuse never runs out and the warning is always due, so each pass blips
// and puts a danger sound into the NPCs' list.
void BM_FragGrenadeThinkWithWarning(benchmark::State& state)
{
	BenchTarget(state, "time < 3 us");
	if (!GrenadesHost())
		return state.SkipWithError("host");
	auto* grenade = static_cast<CGrenadeFrag*>(
		CreateFragGrenade(Vector(64, 0, 64), QAngle(0, 0, 0), vec3_origin, vec3_origin, nullptr, 1.0e6f));
	if (!grenade)
		return state.SkipWithError("grenade");
	// A think a tenth of a second after the last, the warnings let go as the world would.
	CBenchSoundClock clock(8);
	for (auto _ : state)
	{
		clock.Next();
		grenade->m_bHasWarnedAI = false;
		grenade->m_flWarnAITime = 0.0f;
		grenade->DelayThink();
	}
	UTIL_Remove(grenade);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_FragGrenadeThinkWithWarning)->Unit(benchmark::kNanosecond);

// 100 NPCs within sight and all farther than the nearest, so every one is
// measured and most are looked at.
void BM_MineFoeSearchAmong100NPCs(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	if (!GrenadesHost())
		return state.SkipWithError("host");
	std::vector<CBaseEntity*> npcs;
	for (int i = 0; i < 100; ++i)
	{
		char origin[64];
		snprintf(origin, sizeof(origin), "%d %d 0", 40 + (i % 10) * 20, -100 + (i / 10) * 20);
		npcs.push_back(BenchSpawn("npc_sample", {{"origin", origin}}));
	}
	auto* mine = static_cast<CBounceBomb*>(BenchSpawn("combine_mine", {{"origin", "0 0 0"}}));
	float distance = 0.0f;
	for (auto _ : state)
		benchmark::DoNotOptimize(distance = mine->FindNearestNPC());
	state.counters["npcs"] = static_cast<double>(npcs.size());
	state.counters["nearest"] = distance;
	UTIL_Remove(mine);
	for (CBaseEntity* npc : npcs)
		UTIL_Remove(npc);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_MineFoeSearchAmong100NPCs)->Unit(benchmark::kMicrosecond);
} // namespace
