// The client's share of a saved game for 1,000 networked entities: the entity
// block's save (pre-save, bodies, headers) and its restore (headers, bodies).
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_target.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/saverestore.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/saverestoredata.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"

namespace client_save_bench
{
// Times the entity block handler writing the client's entities into a save record and reading them
// back. SaveShare copies a finished record into a SavedShare, and the restore benchmark rebuilds a
// fresh record from that one copy in each iteration. Both need a CEntitiesOnTheClient alive
// throughout, since it sets the engine pointer that FreeRecord calls through.
constexpr int kEntities = 1000;
// Static, because g_engineGlobals still points here after the fixture is destroyed.
ClientGlobals g_globals;

struct SavedShare
{
	std::vector<char> bytes;
	// Only the pointers are copied, so the strings must outlive the record they came from.
	std::vector<const char*> symbols;
	int32_t bodiesAt = 0;
	int32_t headersAt = 0;
};

// The record goes last, because the other two pointers are read from it.
void FreeRecord(CSaveRestoreData* data)
{
	engine->SaveFreeMemory(data->table);
	engine->SaveFreeMemory(data->m_pSymbols);
	engine->SaveFreeMemory(data);
}

SavedShare SaveShare()
{
	ISaveRestoreBlockHandler* block = GetEntitySaveRestoreBlockHandler();
	SavedShare share;
	CSaveRestoreData* data = SaveInit(0);
	block->PreSave(data);
	CSave save(data);
	share.bodiesAt = save.GetWritePos();
	block->Save(&save);
	// Known only once the bodies are written, since the headers follow them.
	share.headersAt = save.GetWritePos();
	block->WriteSaveHeaders(&save);
	block->PostSave();
	share.bytes.assign(data->m_pBase, data->m_pBase + data->m_nUsed);
	share.symbols.assign(data->m_pSymbols, data->m_pSymbols + data->m_nSymbols);
	FreeRecord(data);
	return share;
}

class CEntitiesOnTheClient
{
public:
	CEntitiesOnTheClient() : m_engineClient(m_gui)
	{
		g_engineGlobals = &g_globals;
		engine = &m_engineClient;
		for (int i = 1; i <= kEntities; ++i)
		{
			C_BaseEntity* entity = new C_BaseEntity;
			entity->Init(i, 1);
			// Values differ by entity: number 7 stands at (7, 2, 3) with flags 7.
			entity->SetAbsOrigin(Vector(static_cast<float>(i), 2, 3));
			entity->m_fFlags = i;
		}
	}
	~CEntitiesOnTheClient()
	{
		// Done while engine is still set, in case an entity needs it on its way out.
		g_EntityList.ReleaseAllEntities();
		engine = nullptr;
	}

private:
	// Must stay declared before m_engineClient, whose constructor takes it; members are built in
	// declaration order.
	CHostGui m_gui;
	CHostEngineClient m_engineClient;
};

void BM_SaveClientShare(benchmark::State& state)
{
	BenchTarget(state, "time < 5 ms");
	CEntitiesOnTheClient entities;
	size_t bytes = 0;
	for (auto _ : state)
		bytes = SaveShare().bytes.size();
	state.counters["bytes"] = static_cast<double>(bytes);
	state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_SaveClientShare)->Unit(benchmark::kMillisecond);

void BM_RestoreClientShare(benchmark::State& state)
{
	BenchTarget(state, "time < 5 ms");
	CEntitiesOnTheClient entities;
	SavedShare share = SaveShare();
	ISaveRestoreBlockHandler* block = GetEntitySaveRestoreBlockHandler();
	for (auto _ : state)
	{
		CSaveRestoreData* data = SaveInit(static_cast<int>(share.bytes.size()));
		memcpy(data->m_pBase, share.bytes.data(), share.bytes.size());
		// Each symbol returns to the slot it had when saved.
		for (size_t i = 0; i < share.symbols.size(); ++i)
			data->m_pSymbols[i] = share.symbols[i];
		CRestore restore(data);
		// Headers are read first although they lie after the bodies, so the read position jumps
		// ahead and then back.
		restore.SetReadPos(share.headersAt);
		block->ReadRestoreHeaders(&restore);
		restore.SetReadPos(share.bodiesAt);
		block->Restore(&restore, true);
		FreeRecord(data);
	}
	state.SetItemsProcessed(state.iterations() * kEntities);
}
BENCHMARK(BM_RestoreClientShare)->Unit(benchmark::kMillisecond);
} // namespace client_save_bench
