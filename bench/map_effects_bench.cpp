// Map-triggered effects with the server linked in-process and 32 players
// connected: one automatic entity maker's check for room (a box trace and the
// facing test of every player), and one think of a fake gun whose shots are
// traced against the world.
#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "platform/engine/globalvars.h"
#include "server/effects/entity_maker.h"
#include "server/entity/entitylist.h"
#include "server/entry/createentity.h"
#include "server/entry/mapentities.h"
#include "server/entry/util.h"
#include "server/player/player.h"

namespace map_effects_bench
{
constexpr int kPlayers = 32;

CQvHost* Host()
{
	static CQvHost* host = []() -> CQvHost*
	{
		CQvHost* h = StartBenchHost("office1", true, kPlayers);
		if (!h)
			return nullptr;
		// Every player stands west of the origin looking further west, so none
		// faces the maker and each one is asked.
		for (int i = 1; i <= kPlayers; ++i)
		{
			if (CBasePlayer* player = ToBasePlayer(UTIL_PlayerByIndex(i)))
			{
				player->SetAbsOrigin(Vector(-300.0f, -300.0f + 20.0f * i, 0.0f));
				player->pl.v_angle = QAngle(0, 180, 0);
			}
		}
		return h;
	}();
	return host;
}

void BM_EntityMakerRoomCheckWith32Players(benchmark::State& state)
{
	BenchTarget(state, "time < 20 us");
	if (!Host())
		return state.SkipWithError("host");
	MapEntity_ParseAllEntities("{ \"classname\" \"point_template\" \"targetname\" \"bench_crates\" \"Template01\" "
							   "\"bench_crate\" }\n"
							   "{ \"classname\" \"prop_physics\" \"targetname\" \"bench_crate\" \"model\" "
							   "\"models/props/crate.mdl\" \"origin\" \"0 0 40\" }\n",
							   nullptr, true);
	auto* maker = static_cast<CEnvEntityMaker*>(CreateEntityByName("env_entity_maker"));
	maker->KeyValue("EntityTemplate", "bench_crates");
	maker->KeyValue("spawnflags", "1");
	maker->SetAbsOrigin(Vector(0, 0, 40));
	DispatchSpawn(maker);
	maker->Activate();
	// The instance is gone, so every check traces the box again.
	if (CBaseEntity* instance = maker->m_hCurrentInstance.Get())
		UTIL_RemoveImmediate(instance);
	bool clear = false;
	for (auto _ : state)
	{
		clear = maker->IsSpawnSpotClear() && !maker->IsFacedByPlayer();
		benchmark::DoNotOptimize(clear);
	}
	if (!clear)
		state.SkipWithError("the spot was not free or a player faced the maker");
	UTIL_RemoveImmediate(maker);
}
BENCHMARK(BM_EntityMakerRoomCheckWith32Players)->Unit(benchmark::kMicrosecond);

void BM_GunfireThinkWithCollisionTraces(benchmark::State& state)
{
	BenchTarget(state, "time < 10 us");
	if (!Host())
		return state.SkipWithError("host");
	CBaseEntity* target = CreateEntityByName("info_target");
	target->KeyValue("targetname", "bench_mark");
	target->SetAbsOrigin(Vector(300, 100, -50));
	DispatchSpawn(target);
	CBaseEntity* gun = CreateEntityByName("env_gunfire");
	for (const auto& key : {std::pair<const char*, const char*>{"target", "bench_mark"},
							{"rateoffire", "10"},
							{"minburstsize", "0"},
							{"maxburstsize", "0"},
							{"spread", "5"},
							{"collisions", "1"}})
		gun->KeyValue(key.first, key.second);
	gun->SetAbsOrigin(Vector(0, 0, 64));
	DispatchSpawn(gun);
	gun->Activate();
	for (auto _ : state)
		gun->Think();
	UTIL_RemoveImmediate(gun);
	UTIL_RemoveImmediate(target);
}
BENCHMARK(BM_GunfireThinkWithCollisionTraces)->Unit(benchmark::kMicrosecond);
} // namespace map_effects_bench
