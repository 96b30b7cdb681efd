// The client's entity block: a table of the saved entities (its header part)
// and each entity's fields (its body). Networked entities are found again by
// index; client-only entities saved with the game are made anew by class name.
#include "client/entry/saverestore.h"

#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "client/animation/bone_setup.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_game.h"
#include "client/entry/engine_interfaces.h"
#include "client/hud/hud.h"
#include "client/physics/physics.h"
#include "client/view/cliententitylist.h"
#include "platform/engine/iengine_cache.h"
#include "platform/engine/saverestoredata.h"
#include "platform/quenlib/qstrings.h"
#include "saverestore_binding.h"
#include "shared/entity/entitytable.h"
#include "shared/entry/gamesystem.h"

namespace
{
// Class flags: never saved (the sign bit).
constexpr uint32_t kClassNeverSaved = 0x80000000u;

bool NeverSaved(const C_BaseEntity* entity)
{
	return static_cast<uint32_t>(entity->GetClassFlags()) & kClassNeverSaved;
}

CSaveRestoreData* DataOf(ISave* save) { return static_cast<CSaveRestoreData*>(save->GetGameSaveRestoreInfo()); }
CSaveRestoreData* DataOf(IRestore* restore)
{
	return static_cast<CSaveRestoreData*>(restore->GetGameSaveRestoreInfo());
}

// The entities a save keeps, in table order: networked ones by index, then the
// client-only ones whose class asks to be saved.
CUtlVector<C_BaseEntity*> SavedEntities()
{
	CUtlVector<C_BaseEntity*> entities;
	CClientEntityList& list = ClientEntityList();
	for (int i = 0; i <= list.GetHighestServerIndex(); ++i)
		if (C_BaseEntity* entity = list.GetBaseEntity(i))
			entities.AddToTail(entity);
	const auto& all = list.BaseEntities();
	for (unsigned short i = all.Head(); i != all.InvalidIndex(); i = all.Next(i))
	{
		C_BaseEntity* entity = all[i];
		if (entity->entindex() < 0 && (entity->GetClassFlags() & ENTCLASS_SAVED_CLIENT_ONLY))
			entities.AddToTail(entity);
	}
	return entities;
}

// One entity's fields, read inside the engine cache with the entity as the current one.
bool RestoreEntity(C_BaseEntity* entity, IRestore* restore, CSaveRestoreData* data)
{
	CEngineCacheScope lock(engineCache);
	data->SetCurrentEntity(entity);
	entity->Restore(*restore);
	data->SetCurrentEntity(nullptr);
	return ClientEntityList().GetBaseEntityFromHandle(entity->GetRefHandle()) == entity;
}

// The same from the entity's record and no further.
bool RestoreEntity(C_BaseEntity* entity, CRestore* restore, CSaveRestoreData* data, const entitytable_t& entry, int index)
{
	char name[96];
	Q_snprintf(name, sizeof(name), "client entity %d (%s)", index, entry.classname ? STRING(entry.classname) : "");
	restore->BeginRecord(entry.location, entry.size);
	const bool kept = RestoreEntity(entity, restore, data);
	restore->EndRecord(name);
	return kept;
}

// A client-only entity of the saved class, or null when the class has no factory or no model
// (an entity whose model is gone never joins the entity list, and nothing would release it).
C_BaseEntity* CreateClientOnly(const entitytable_t& entry)
{
	C_BaseEntity* entity = C_BaseEntity::CreateEntityByName(STRING(entry.classname));
	if (!entity)
		return nullptr;
	const char* model = entry.modelname ? STRING(entry.modelname) : nullptr;
	if (!entity->InitializeAsClientEntity(model, entity->ChooseRenderGroup()))
	{
		entity->Release();
		return nullptr;
	}
	return entity;
}

class CEntitySaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "Entities"; }

	void PreSave(CSaveRestoreData* data) override
	{
		IGameSystem::OnSaveAllSystems();
		m_SaveUtils.PreSave(g_PhysicsEngine);
		CUtlVector<C_BaseEntity*> entities = SavedEntities();
		{
			// Bones are read while entities bring their positions up to date.
			PushAllowBoneAccess(true, true);
			for (int i = 0; i < entities.Count(); ++i)
				entities[i]->OnSave();
			PopBoneAccess();
		}
		int room = ClientEntityList().CountEntities(true);
		int count = entities.Count() < room ? entities.Count() : room;
		entitytable_t* table = AllocEntityTable(count);
		if (!table)
			count = 0;
		for (int i = 0; i < count; ++i)
		{
			entitytable_t& entry = table[i];
			entry.id = i;
			entry.saveentityindex = entities[i]->entindex();
			entry.hEnt = entities[i]->GetRefHandle();
			entry.modelname = SavePooledString(entities[i]->GetModelName());
		}
		ReplaceEntityTable(data, table, count);
	}

	void Save(CSave* save) override
	{
		CSaveRestoreData* data = DataOf(save);
		for (int i = 0; i < data->tableCount; ++i)
		{
			entitytable_t& entry = data->table[i];
			entry.location = save->GetWritePos();
			entry.size = 0;
			C_BaseEntity* entity = ClientEntityList().GetBaseEntityFromHandle(entry.hEnt);
			if (!entity || NeverSaved(entity))
				continue;
			data->SetCurrentEntity(entity);
			entity->Save(*save);
			data->SetCurrentEntity(nullptr);
			entry.size = save->GetWritePos() - entry.location;
			entry.classname = SavePooledString(entity->GetClassname());
		}
	}

	void WriteSaveHeaders(CSave* save) override { WriteEntityTable(save); }

	void PostSave() override { m_SaveUtils.PostSave(); }

	void ReadRestoreHeaders(CRestore* restore) override { ReadEntityTable(restore); }

	void Restore(CRestore* restore, bool) override
	{
		CSaveRestoreData* data = DataOf(restore);
		const int blockStart = restore->GetReadPos();
		CClientEntityList& list = ClientEntityList();
		// A saved handle to a networked entity names the entity now in that slot, whichever
		// entry reads it: the entries learn their entities before any fields are read.
		for (int i = 0; !(data->m_nFailed & SAVE_FAILED_DAMAGED) && i < data->tableCount; ++i)
		{
			entitytable_t& entry = data->table[i];
			C_BaseEntity* entity = entry.saveentityindex >= 0 && entry.saveentityindex < NUM_ENT_ENTRIES
									   ? list.GetBaseEntity(entry.saveentityindex)
									   : nullptr;
			if (entity)
				entry.hEnt = entity->GetRefHandle();
		}
		for (int i = 0; !(data->m_nFailed & SAVE_FAILED_DAMAGED) && i < data->tableCount; ++i)
		{
			entitytable_t& entry = data->table[i];
			if (entry.location < 0 || entry.location > data->m_nSize)
				continue;
			if (entry.saveentityindex >= 0)
			{
				// An index the list cannot hold names no entity of this client.
				if (entry.saveentityindex >= NUM_ENT_ENTRIES)
					continue;
				C_BaseEntity* entity = list.GetBaseEntity(entry.saveentityindex);
				if (!entity)
					continue;
				RestoreEntity(entity, restore, data, entry, i);
				RecordRestoredEntity(entity);
				continue;
			}
			// Client-only entities come back only where they were: not across a level transition.
			if (data->useLandmark || !entry.classname)
				continue;
			C_BaseEntity* entity = CreateClientOnly(entry);
			if (!entity)
				continue;
			RestoreEntity(entity, restore, data, entry, i);
			entry.hEnt = entity->GetRefHandle();
			RecordRestoredEntity(entity);
		}
		// Whichever records were read, the block ends after the last of them.
		data->MoveTo(EntityRecordsEnd(data, blockStart));
		IGameSystem::OnRestoreAllSystems();
		gHUD.OnRestore();
	}

private:
	CEntitySaveUtils m_SaveUtils;
};
CEntitySaveRestoreBlockHandler g_EntitySaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler* GetEntitySaveRestoreBlockHandler() { return &g_EntitySaveRestoreBlockHandler; }
