// Pickups with the server linked in-process and one player connected: a dynamic
// resupply's whole evaluation with 200 entities in its potentially visible set,
// and one step of a wall charger's held use.
#include <benchmark/benchmark.h>

#include "bench/bench_entities.h"
#include "bench/bench_host.h"
#include "bench/bench_target.h"
#include "server/entity/entitylist.h"
#include "server/entry/util.h"
#include "server/items/item_dynamic_resupply.h"
#include "server/items/items_health.h"
#include "server/player/player.h"
#include "shared/gameplay/ammodef.h"

namespace
{
CQvHost* ItemsHost()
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

CBasePlayer* FullPlayer()
{
	CBasePlayer* player = ItemsHost() ? ToBasePlayer(CBaseEntity::FromEdictIndex(1)) : nullptr;
	if (!player)
		return nullptr;
	player->EquipSuit();
	player->SetHealth(player->GetMaxHealth());
	player->SetArmorValue(100);
	const CAmmoDef* def = GetAmmoDef();
	for (int i = 1; i < def->NumAmmoTypes(); ++i)
		player->SetAmmoCount(def->MaxCarry(i) > 0 ? def->MaxCarry(i) : 0, i);
	return player;
}

// 200 pickups and logic entities scattered up to 1,400 units away, about half
// of them near enough to count; the player lacks nothing, so nothing spawns and
// each pass measures the walk and the two tables.
void BM_SpawnDynamicItemWith200InPVS(benchmark::State& state)
{
	BenchTarget(state, "time < 40 us");
	CBasePlayer* player = FullPlayer();
	if (!player)
		return state.SkipWithError("host");
	const char* const kinds[] = {"item_healthkit", "item_battery", "item_ammo_pistol", "item_ammo_smg1",
								 "info_target"};
	std::vector<CBaseEntity*> scattered;
	for (int i = 0; i < 200; ++i)
	{
		const float x = -1400.0f + 14.0f * static_cast<float>(i);
		const float y = static_cast<float>((i * 37) % 400) - 200.0f;
		char origin[64];
		snprintf(origin, sizeof(origin), "%g %g 8", x, y);
		scattered.push_back(BenchSpawn(kinds[i % 5], {{"origin", origin}}));
	}
	int64_t evaluations = 0;
	for (auto _ : state)
	{
		state.PauseTiming();
		auto* resupply = static_cast<CItem_DynamicResupply*>(
			BenchSpawn("item_dynamic_resupply", {{"origin", "0 0 0"}, {"spawnflags", "0"}}));
		state.ResumeTiming();
		resupply->SpawnDynamicItem(player);
		state.PauseTiming();
		gEntList.CleanupDeleteList();
		++evaluations;
		state.ResumeTiming();
	}
	state.counters["in_pvs"] = static_cast<double>(scattered.size());
	state.counters["evaluations"] = static_cast<double>(evaluations);
	for (CBaseEntity* entity : scattered)
		UTIL_Remove(entity);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_SpawnDynamicItemWith200InPVS)->Unit(benchmark::kMicrosecond);

// The model charger handing out one point: the store and the player's need never
// run out, and the next point is always due.
void BM_ChargerUseStep(benchmark::State& state)
{
	BenchTarget(state, "time < 1 us");
	CBasePlayer* player = FullPlayer();
	if (!player)
		return state.SkipWithError("host");
	auto* charger = static_cast<CNewWallHealth*>(BenchSpawn("item_healthcharger", {{"origin", "64 0 0"}}));
	charger->m_iJuice = 1 << 30;
	for (auto _ : state)
	{
		player->SetHealth(50);
		charger->m_flNextCharge = 0.0f;
		charger->Use(player, player, USEMODE_SET, 0.0f);
	}
	state.counters["juice_left"] = static_cast<double>(charger->m_iJuice);
	UTIL_Remove(charger);
	gEntList.CleanupDeleteList();
}
BENCHMARK(BM_ChargerUseStep)->Unit(benchmark::kNanosecond);
} // namespace
