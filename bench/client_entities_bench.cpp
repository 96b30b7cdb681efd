// Networked entities on the client: one frame's interpolation of 1,000
// entities, and one update of 1,000 moved entities encoded, decoded and hooked.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_target.h"
#include "brodel1/interface/interface.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"
#include "platform/host/host_entityupdates.h"

namespace client_entities_bench
{
constexpr int kEntities = 1000;
// The engine globals pointer is aimed at this object, so it sits outside the benchmarks and
// outlives each of them.
ClientGlobals g_globals;

// Networked, drawn and not dormant, as the server's entities arrive.
void MakeEntities()
{
	g_engineGlobals = &g_globals;
	// Entity indices run from 1 to 1000. No pointer is kept here; the benchmark reaches the
	// entities through g_EntityList and releases them there.
	for (int i = 1; i <= kEntities; ++i)
	{
		C_BaseEntity* entity = new C_BaseEntity;
		entity->Init(i, 1);
		entity->m_nModelIndex = 1;
		entity->NotifyShouldTransmit(TRANSMIT_CHANGE_START);
	}
}

void BM_InterpolateServerEntities(benchmark::State& state)
{
	BenchTarget(state, "time < 150 us");
	MakeEntities();
	const CUtlLinkedList<C_BaseEntity*, unsigned short>& list = g_EntityList.BaseEntities();
	// Three samples each, one tick apart, moving along x.
	for (int sample = 0; sample < 3; ++sample)
	{
		// The samples land at 0.015, 0.030 and 0.045 s with x at 0, 10 and 20. Origin and
		// simulation time are set before PostDataUpdate, so the hook sees the new values.
		g_globals.curtime = 0.015f * static_cast<float>(sample + 1);
		for (unsigned short i = list.Head(); i != list.InvalidIndex(); i = list.Next(i))
		{
			C_BaseEntity* entity = list[i];
			entity->m_vecNetworkOrigin = Vector(10.0f * static_cast<float>(sample), 0, 0);
			entity->m_flSimulationTime = g_globals.curtime;
			entity->PostDataUpdate(UPDATE_KIND_CHANGED);
		}
	}
	// Between the first two samples, 0.12 s behind.
	g_globals.curtime = 0.0225f + 0.12f;
	// The clock stands still in the loop, so each pass aims at the same moment: 0.1425 - 0.12 =
	// 0.0225 s, halfway between the samples at 0.015 and 0.030.
	for (auto _ : state)
		C_BaseEntity::InterpolateServerEntities();
	state.SetItemsProcessed(state.iterations() * kEntities);
	// The list is global, so entities left in it would add to the next benchmark's load.
	g_EntityList.ReleaseAllEntities();
}
BENCHMARK(BM_InterpolateServerEntities)->Unit(benchmark::kMicrosecond);

void BM_UpdateOfMovedEntities(benchmark::State& state)
{
	BenchTarget(state, "time < 1 ms");
	g_engineGlobals = &g_globals;
	CHostEntityUpdates updates;
	updates.Attach(static_cast<IBaseClientDLL*>(CreateInterface(QV_VERSION_CLIENT_GAME, nullptr)),
				   static_cast<IClientEntityList*>(CreateInterface(QV_VERSION_CLIENT_ENTITY_LIST, nullptr)));
	// The server's base entity as far as the update goes: its origin and simulation time.
	ServerClass serverClass("CBaseEntity", nullptr);
	// Order matters: path 0 belongs to simulationTime and path 1 to origin, and the
	// ChangedProperty calls below use the same indices.
	std::vector<std::string> paths = {"m_flSimulationTime", "m_vecOrigin"};
	SendProp simulationTime, origin;
	simulationTime.m_Type = DPT_Int;
	// Eight unsigned bits hold 0 to 255, enough for the tick % 100 sent below.
	simulationTime.m_nBits = 8;
	simulationTime.m_Flags = PROPF_UNSIGNED;
	origin.m_Type = DPT_Vector;
	origin.m_Flags = PROPF_COORD;
	std::vector<const SendProp*> props = {&simulationTime, &origin};
	// All entities enter in a first packet outside the timing, so the loop measures changes and
	// not creation.
	for (int i = 1; i <= kEntities; ++i)
		updates.EnterEntity(i, 1, &serverClass, &paths, &props);
	updates.EndPacket();
	updates.ReadPacket();
	updates.ApplyPostDataUpdates();

	int tick = 0;
	for (auto _ : state)
	{
		++tick;
		g_globals.tickcount = tick;
		g_globals.curtime = 0.015f * static_cast<float>(tick);
		for (int i = 1; i <= kEntities; ++i)
		{
			// Both properties differ from the previous pass: at tick 3 entity 5 goes to (3, 5, 0),
			// and at tick 4 to (4, 5, 0).
			const float position[3] = {static_cast<float>(tick), static_cast<float>(i), 0.0f};
			uint32_t words[3];
			// ChangedProperty takes raw 32-bit words, so the floats' bits are copied, not
			// converted to integers.
			memcpy(words, position, sizeof(words));
			const uint32_t ticks[3] = {static_cast<uint32_t>(tick % 100), 0, 0};
			updates.ChangedProperty(i, 0, simulationTime, ticks, std::string());
			updates.ChangedProperty(i, 1, origin, words, std::string());
		}
		// The packet must be closed before it is read, and read before the update hooks run.
		updates.EndPacket();
		updates.ReadPacket();
		updates.ApplyPostDataUpdates();
	}
	state.SetItemsProcessed(state.iterations() * kEntities);
	state.counters["bits"] = updates.PacketBits();
	updates.Detach();
	g_EntityList.ReleaseAllEntities();
}
BENCHMARK(BM_UpdateOfMovedEntities)->Unit(benchmark::kMicrosecond);
} // namespace client_entities_bench
