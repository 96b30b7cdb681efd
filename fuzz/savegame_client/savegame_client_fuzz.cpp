// A saved game's client share as a load reads it: the input is a host save
// file, and when it reads, its client share goes through the block set "Game"
// (its headers, then the entity block's restore) over a level of networked test
// entities. A damaged share is refused; nothing is read outside its bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/entry/c_baseentity.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/saverestore.h"
#include "client/view/cliententitylist.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/saverestoredata.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_savefile.h"

// The server library defines this; here no networked class is listed.
ServerClass::ServerClass(const char* networkName, SendTable* table)
	: m_pNetworkName(networkName), m_pTable(table), m_pNext(nullptr), m_ClassID(0), m_InstanceBaselineIndex(0)
{
}

namespace
{
constexpr int kEntities = 16;

class CLevel
{
public:
	CLevel() : m_engineClient(m_gui)
	{
		g_engineGlobals = &m_globals;
		engine = &m_engineClient;
		g_pGameSaveRestoreBlockSet->AddBlockHandler(GetEntitySaveRestoreBlockHandler());
		for (int i = 1; i <= kEntities; ++i)
		{
			C_BaseEntity* entity = new C_BaseEntity;
			entity->Init(i, 1);
		}
	}

private:
	ClientGlobals m_globals;
	CHostGui m_gui;
	CHostEngineClient m_engineClient;
};

void FreeRecord(CSaveRestoreData* data)
{
	engine->SaveFreeMemory(data->table);
	engine->SaveFreeMemory(data->m_pSymbols);
	engine->SaveFreeMemory(data);
}

// Client-only entities a restore made go again, so that every input meets the same level.
void ReleaseClientOnly()
{
	std::vector<C_BaseEntity*> made;
	const auto& all = ClientEntityList().BaseEntities();
	for (unsigned short i = all.Head(); i != all.InvalidIndex(); i = all.Next(i))
		if (all[i]->entindex() < 0)
			made.push_back(all[i]);
	for (C_BaseEntity* entity : made)
		entity->Release();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	static CLevel level;
	HostSaveFile save;
	std::string what;
	size_t at = 0;
	if (!ReadHostSaveFile(std::vector<uint8_t>(data, data + size), save, what, at) || !save.client.present)
		return 0;
	const HostSaveShare& share = save.client;
	int32_t length = static_cast<int32_t>(share.buffer.size());
	CSaveRestoreData* record = SaveInit(length);
	QV_FUZZ_CHECK(record != nullptr);
	for (const auto& symbol : share.symbols)
		record->m_pSymbols[symbol.first] = symbol.second.c_str();
	memcpy(record->m_pBase, share.buffer.data(), share.buffer.size());
	record->m_nSize = length;
	record->baseTime = save.baseTime;
	{
		CRestore restore(record);
		record->MoveTo(share.headersAt);
		g_pGameSaveRestoreBlockSet->PreRestore();
		g_pGameSaveRestoreBlockSet->ReadRestoreHeaders(&restore);
		QV_FUZZ_CHECK(record->m_nUsed >= 0 && record->m_nUsed <= record->m_nSize);
		if (!(record->m_nFailed & SAVE_FAILED_DAMAGED))
		{
			record->MoveTo(share.bodiesAt);
			g_pGameSaveRestoreBlockSet->Restore(&restore, true);
			QV_FUZZ_CHECK(record->m_nUsed >= 0 && record->m_nUsed <= record->m_nSize);
		}
		g_pGameSaveRestoreBlockSet->PostRestore();
	}
	FreeRecord(record);
	ReleaseClientOnly();
	return 0;
}
