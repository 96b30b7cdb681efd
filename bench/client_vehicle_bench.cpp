// The jeep's eye damper once a frame, and the client player's share of a saved
// game with a full inventory (50 items): written, read back and rebuilt.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/bench_target.h"
#include "client/entry/engine_interfaces.h"
#include "client/player/c_baseplayer.h"
#include "client/player/c_vehicle_jeep.h"
#include "platform/engine/engine_client.h"
#include "shared/entity/saverecord_test_util.h"
#include "shared/entity/saverestore.h"

namespace client_vehicle_bench
{
ClientGlobals g_globals;

void BM_JeepSmoothEyePosition(benchmark::State& state)
{
	BenchTarget(state, "time < 200 ns");
	g_globals.frametime = 0.015f;
	g_engineGlobals = &g_globals;
	C_PropJeep* jeep = new C_PropJeep;
	// Driving ahead with a bump every second: the damper's usual branch and its clamped one.
	int frame = 0;
	for (auto _ : state)
	{
		++frame;
		Vector eye(static_cast<float>(frame) * 4.5f, 0.0f, frame % 66 == 0 ? 68.0f : 60.0f);
		QAngle angles(0.0f, 0.0f, 0.0f);
		jeep->SmoothEyePosition(eye, angles);
		benchmark::DoNotOptimize(eye);
	}
	jeep->Release();
	g_engineGlobals = nullptr;
}
BENCHMARK(BM_JeepSmoothEyePosition);

void BM_SaveAndRestoreFullInventory(benchmark::State& state)
{
	BenchTarget(state, "time < 300 us");
	C_BasePlayer* player = new C_BasePlayer;
	CQVItemList& items = player->Items();
	items.SavedCount() = CQVItemList::kMaxItems;
	for (int i = 0; i < CQVItemList::kMaxItems; ++i)
		items.SavedTexts()[i] = "ui/item" + std::to_string(i) + ",ui/item" + std::to_string(i) + "_cursor,Item" +
								std::to_string(i) + (i % 2 ? ",true" : ",false");
	items.RebuildItemsFromSaveText();
	datadesc_t* map = player->GetDataDescMap();
	size_t bytes = 0;
	for (auto _ : state)
	{
		CTestSaveRecord record(65536);
		CSave save(record.Get());
		save.WriteAll(player, map);
		bytes = record.Written().size();
		record.RewindForReading();
		CRestore restore(record.Get());
		restore.ReadAll(player, map);
		items.RebuildItemsFromSaveText();
	}
	state.counters["bytes"] = static_cast<double>(bytes);
	state.counters["items"] = static_cast<double>(items.Count());
	player->Release();
}
BENCHMARK(BM_SaveAndRestoreFullInventory)->Unit(benchmark::kMicrosecond);
} // namespace client_vehicle_bench
