// A saved game's client share as a load reads it: the input is a host save
// file, and when it reads, its client share goes through the block set "Game"
// (its headers, then the entity block's restore) over a level of networked test
// entities (a player among them) and a client-only class holding looping sounds. A damaged share is
// refused; nothing is read outside its bytes.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "client/entry/c_baseentity.h"
#include "client/entry/c_descfield.h"
#include "client/entry/client_util.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/saverestore.h"
#include "client/player/c_baseplayer.h"
#include "client/view/cliententitylist.h"
#include "fuzz/fuzz_support.h"
#include "platform/engine/engine_client.h"
#include "platform/engine/saverestoredata.h"
#include "platform/host/gui/host_gui.h"
#include "platform/host/host_client_services.h"
#include "platform/host/host_savefile.h"
#include "shared/sound/soundenvelope.h"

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
		// Slot 1 is a player, whose share holds the inventory's count and texts.
		for (int i = 1; i <= kEntities; ++i)
		{
			C_BaseEntity* entity = i == 1 ? new C_BasePlayer : new C_BaseEntity;
			entity->Init(i, 1);
		}
	}

private:
	ClientGlobals m_globals;
	CHostGui m_gui;
	CHostEngineClient m_engineClient;
};

// A client-only entity holding looping sounds, as the client's save tests make it: its patch
// fields and their queued commands are read through the controller's save operations.
class CSavedHum final : public C_BaseEntity
{
public:
	~CSavedHum() override
	{
		CSoundEnvelopeController::GetController().DestroyPatch(m_pHum);
		CSoundEnvelopeController::GetController().DestroyPatch(m_pIdle);
	}
	int GetClassFlags() const override { return ENTCLASS_SAVED_CLIENT_ONLY; }
	datadesc_t* GetDataDescMap() override
	{
		static fielddesc_t fields[] = {PatchField("m_pHum", HumOffset()), PatchField("m_pIdle", IdleOffset())};
		static datadesc_t map = {fields, 2, "CSavedHum", C_BaseEntity::GetDataDescMap(), 0, 0, 0};
		return &map;
	}
	datadesc_t* GetPredictionDescMap() override
	{
		static datadesc_t map = {nullptr, 0, "CSavedHum", C_BaseEntity::GetPredictionDescMap(), 0, 0, 0};
		return &map;
	}

	CSoundPatch* m_pHum = nullptr;
	CSoundPatch* m_pIdle = nullptr;

private:
	static fielddesc_t PatchField(const char* name, int offset)
	{
		fielddesc_t field = DescField(FIELD_CUSTOM, name, offset, 1, FDESC_SAVE, sizeof(CSoundPatch*));
		field.pSaveRestoreOps = GetSoundSaveRestoreOps();
		return field;
	}
	_Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") static int HumOffset()
	{
		return static_cast<int>(offsetof(CSavedHum, m_pHum));
	}
	static int IdleOffset() { return static_cast<int>(offsetof(CSavedHum, m_pIdle)); }
	_Pragma("GCC diagnostic pop")
};
QV_ENTITY_FACTORY(test_saved_hum, CSavedHum);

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
	// With the checksum its bytes give, as the savegame target reads its inputs.
	std::vector<uint8_t> bytes(data, data + size);
	SealHostSaveFile(bytes);
	if (!ReadHostSaveFile(bytes, save, what, at) || !save.client.present)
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
