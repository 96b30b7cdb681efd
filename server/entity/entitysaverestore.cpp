// The entity block: the entity table, every entity's own data, the two-pass
// restore and the level transition's entity list.
#include "server/entity/entitysaverestore.h"

#include <algorithm>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/physics_engine.h"
#include "platform/engine/saverestoredata.h"
#include "platform/quenlib/qstrings.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entity/globalstate.h"
#include "shared/entity/saverestore.h"
#include "shared/entity/saverestore_blockset.h"
#include "server/entry/createentity.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/server_game.h"
#include "shared/entry/gamesystem.h"
#include "server/entry/util.h"
#include "server/physics/physics_hook.h"
#include "server/player/player.h"

namespace
{
int MaxClients() { return g_engineGlobals ? g_engineGlobals->maxClients : 1; }
const char* CurrentMapName() { return g_engineGlobals && g_engineGlobals->mapname ? g_engineGlobals->mapname : ""; }
bool IsClientEdictIndex(int index) { return index >= 1 && index <= MaxClients(); }

// A brush model's own origin: the minimum corner of its bounds; any other model has none.
Vector ModelSpaceLandmark(int modelIndex)
{
	const model_t* model = modelinfo ? modelinfo->GetModel(modelIndex) : nullptr;
	if (!model || modelinfo->GetModelType(model) != 1)
		return Vector(0, 0, 0);
	Vector mins, maxs;
	modelinfo->GetModelBounds(model, mins, maxs);
	return mins;
}

// An entry whose data lies outside the buffer cannot be read: it is skipped, and said so.
bool EntryDataInBuffer(const CSaveRestoreData* data, const entitytable_t& entry, int index)
{
	if (entry.location >= 0 && entry.size >= 0 && entry.location < data->m_nSize &&
		entry.size <= data->m_nSize - entry.location)
		return true;
	Warning("Restore: entity %d (%s) has its data at %d..+%d, outside the %d bytes saved; skipped\n", index,
			STRING(entry.classname), entry.location, entry.size, data->m_nSize);
	return false;
}

void ForgetEntry(entitytable_t& entry)
{
	entry.hEnt.Term();
	entry.restoreentityindex = -1;
}

// Reads an entry's data into its entity, which then joins the restored entities or, when it must go, goes at once.
void RestoreEntry(CBaseEntity* entity, CRestore* restore, entitytable_t& entry)
{
	char name[96];
	Q_snprintf(name, sizeof(name), "entity %d (%s)", entry.id, STRING(entry.classname));
	restore->BeginRecord(entry.location, entry.size);
	const int restored = RestoreEntityAndGlobalState(entity, restore, &entry);
	restore->EndRecord(name);
	if (restored < 0)
	{
		UTIL_RemoveImmediate(entity);
		ForgetEntry(entry);
	}
	else
	{
		CServerGameDLL::AddRestoredEntity(entity);
	}
}

// Stores what the first pass created: its handle and its edict's index.
void NoteCreatedEntity(entitytable_t& entry, CBaseEntity* entity)
{
	if (!entity)
	{
		ForgetEntry(entry);
		return;
	}
	entry.hEnt = entity;
	entry.restoreentityindex = entity->edict() ? entity->entindex() : -1;
	if (entry.restoreentityindex == 0 && !entity->ClassMatches("worldspawn"))
		entry.restoreentityindex = -1;
}

// Slot 0 is the world's: a saved game names one world at most (a damaged one may name more).
CBaseEntity* CreateSavedEntity(const entitytable_t& entry, int index)
{
	if (Q_strcasecmp(STRING(entry.classname), "worldspawn") == 0 && gEntList.GetEntInfoPtrByIndex(0)->m_pEntity)
	{
		Warning("Restore: entity %d is a second world; skipped\n", index);
		return nullptr;
	}
	return CreateEntityByName(STRING(entry.classname));
}

// A player comes back through the player's own creation, into its client's edict.
CBaseEntity* CreateRestoredPlayer(const entitytable_t& entry)
{
	return CBasePlayer::CreatePlayer(STRING(entry.classname), engine->PEntityOfEntIndex(entry.edictindex));
}

// Whether target can be reached from start along first-child and next-sibling links.
bool ReachesAlongChildLinks(CBaseEntity* start, const CBaseEntity* target)
{
	std::vector<CBaseEntity*> pending{start};
	std::unordered_set<const CBaseEntity*> seen;
	while (!pending.empty())
	{
		CBaseEntity* entity = pending.back();
		pending.pop_back();
		if (!entity || !seen.insert(entity).second)
			continue;
		if (entity == target)
			return true;
		pending.push_back(entity->FirstMoveChild());
		pending.push_back(entity->NextMovePeer());
	}
	return false;
}

// Saved handles can join entities into loops no game could make (a damaged save),
// and then a walk up a parent chain or through the children would never end. Each
// entity is checked as its data is read: a loop closes at the entity read last, so
// dropping that entity's link keeps every walk finite at all times.
void BreakLinkLoops(CBaseEntity* entity)
{
	auto drop = [entity](EHANDLE& link, const char* what)
	{
		Warning("Restore: %s (%s) is its own %s; the link is dropped\n", entity->GetDebugName(), entity->GetClassname(),
				what);
		link.Term();
	};
	const int limit = gEntList.NumberOfEntities() + 1;
	for (EHANDLE CBaseEntity::*link : {&CBaseEntity::m_hMoveParent, &CBaseEntity::m_pParent})
	{
		CBaseEntity* up = (entity->*link).Get();
		for (int steps = 0; up && up != entity && steps < limit; ++steps)
			up = (up->*link).Get();
		if (up == entity)
			drop(entity->*link, link == &CBaseEntity::m_pParent ? "parent" : "move parent");
	}
	if (ReachesAlongChildLinks(entity->FirstMoveChild(), entity))
		drop(entity->m_hMoveChild, "descendant");
	if (ReachesAlongChildLinks(entity->NextMovePeer(), entity))
		drop(entity->m_hMovePeer, "next sibling");
}

// Once every entity is read, each child list must hold exactly the children whose parent
// link names its owner; a list that does not is made again from those links.
void RepairChildLists(const CSaveRestoreData* data)
{
	std::vector<CBaseEntity*> entities;
	for (int i = 0; i < data->tableCount; ++i)
	{
		if (CBaseEntity* entity = EntityFromHandle(data->table[i].hEnt))
			entities.push_back(entity);
	}
	std::vector<CBaseEntity*> rebuild;
	for (CBaseEntity* entity : entities)
	{
		int listed = 0;
		bool consistent = true;
		for (CBaseEntity* child = entity->FirstMoveChild(); child && consistent; child = child->NextMovePeer())
		{
			consistent = child->GetMoveParent() == entity;
			++listed;
		}
		int children = 0;
		for (CBaseEntity* other : entities)
			children += other->GetMoveParent() == entity ? 1 : 0;
		if (!consistent || listed != children)
			rebuild.push_back(entity);
	}
	for (CBaseEntity* parent : rebuild)
	{
		Warning("Restore: the children of %s (%s) disagree with their parent links; the list is made again\n",
				parent->GetDebugName(), parent->GetClassname());
		parent->m_hMoveChild.Term();
		for (auto it = entities.rbegin(); it != entities.rend(); ++it)
		{
			CBaseEntity* child = *it;
			if (child->GetMoveParent() != parent)
				continue;
			child->m_hMovePeer = parent->m_hMoveChild;
			parent->m_hMoveChild = child;
		}
	}
}

// A restored level lists its entities in the saved order, so its next save writes the same
// table. The level's own unsaved entities with an edict (the world's precache makes them
// before any saved entity but the world exists) take the places their edicts had in the
// saved table; every other entity stays right after the one it followed.
void KeepSavedEntityOrder(const CSaveRestoreData* data)
{
	std::unordered_map<const CBaseEntity*, int> place;
	for (int i = 0; i < data->tableCount; ++i)
		if (CBaseEntity* entity = EntityFromHandle(data->table[i].hEnt))
			place.emplace(entity, i);
	for (int i = 0; i < data->tableCount; ++i)
	{
		const entitytable_t& entry = data->table[i];
		const int edict = entry.saveentityindex;
		if (entry.size != 0 || edict <= 0 || edict >= MAX_EDICTS || IsClientEdictIndex(edict))
			continue;
		if (CBaseEntity* entity = EntityFromHandle(CHandleBase(edict, gEntList.GetSerialNumber(edict))))
			place.emplace(entity, i);
	}
	std::vector<std::pair<int, CBaseEntity*>> order;
	int last = -1;
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		auto found = place.find(entity);
		if (found != place.end())
			last = found->second;
		order.emplace_back(last, entity);
	}
	std::stable_sort(order.begin(), order.end(),
					 [](const auto& a, const auto& b) { return a.first < b.first; });
	for (const auto& item : order)
		gEntList.MoveToEnd(item.second->GetRefHandle());
}

class CEntitySaveRestoreBlockHandler final : public CDefSaveRestoreBlockHandler
{
public:
	const char* GetBlockName() override { return "Entities"; }

	void PreSave(CSaveRestoreData* data) override
	{
		IGameSystem::OnSaveAllSystems();
		m_SaveUtils.PreSave(physics);
		for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
			entity->OnSave(&m_SaveUtils);

		int count = gEntList.NumberOfEntities();
		entitytable_t* table = AllocEntityTable(count);
		int filled = 0;
		for (CBaseEntity* entity = gEntList.FirstEnt(); entity && filled < count; entity = gEntList.NextEnt(entity))
		{
			entitytable_t& entry = table[filled];
			entry.id = filled++;
			entry.edictindex = entity->RequiredEdictIndex();
			entry.saveentityindex = entity->edict() ? entity->entindex() : -1;
			entry.restoreentityindex = -1;
			entry.hEnt = entity;
		}
		ReplaceEntityTable(data, table, filled);
	}

	void Save(CSave* save) override
	{
		CSaveRestoreData* data = static_cast<CSaveRestoreData*>(save->GetGameSaveRestoreInfo());
		for (int i = 0; i < data->tableCount; ++i)
		{
			entitytable_t& entry = data->table[i];
			entry.location = save->GetWritePos();
			entry.size = 0;
			CBaseEntity* entity = EntityFromHandle(entry.hEnt);
			// One removed this frame (its removal done at the frame's end) is gone already: saved, it would come back.
			if (!entity || (entity->ObjectCaps() & CAPS_DONT_SAVE) || entity->IsMarkedForDeletion())
				continue;
			data->SetCurrentEntity(entity);
			entity->Save(*save);
			data->SetCurrentEntity(nullptr);
			entry.size = save->GetWritePos() - entry.location;
			entry.classname = entity->m_iClassname;
			entry.globalname = entity->m_iGlobalname;
			entry.landmarkModelSpace = ModelSpaceLandmark(entity->GetModelIndex());
			if (entity->edict() && IsClientEdictIndex(entity->entindex()))
				entry.flags |= FENTTABLE_PLAYER;
		}
	}

	void WriteSaveHeaders(CSave* save) override { WriteEntityTable(save); }

	void PostSave() override { m_SaveUtils.PostSave(); }

	void ReadRestoreHeaders(CRestore* restore) override { ReadEntityTable(restore); }

	void Restore(CRestore* restore, bool createPlayers) override
	{
		CSaveRestoreData* data = static_cast<CSaveRestoreData*>(restore->GetGameSaveRestoreInfo());
		const int blockStart = restore->GetReadPos();
		// First every entity and its handle exist, so that references resolve while the others read.
		for (int i = 0; i < data->tableCount; ++i)
		{
			entitytable_t& entry = data->table[i];
			if (!entry.classname || entry.size == 0 || (static_cast<uint32_t>(entry.flags) & FENTTABLE_REMOVED) ||
				!EntryDataInBuffer(data, entry, i))
			{
				ForgetEntry(entry);
				continue;
			}
			CBaseEntity* entity = nullptr;
			if (entry.edictindex == 0)
			{
				entity = CreateSavedEntity(entry, i);
				NoteCreatedEntity(entry, entity);
				if (entity)
					RestoreEntry(entity, restore, entry);
				continue;
			}
			if (IsClientEdictIndex(entry.edictindex))
			{
				if (!(static_cast<uint32_t>(entry.flags) & FENTTABLE_PLAYER))
					Warning("ENTITY IS NOT A PLAYER: %d\n", i);
				if (createPlayers && engine && engine->PEntityOfEntIndex(entry.edictindex))
					entity = CreateRestoredPlayer(entry);
			}
			else
			{
				entity = CreateSavedEntity(entry, i);
			}
			NoteCreatedEntity(entry, entity);
		}

		for (int i = 0; i < data->tableCount; ++i)
		{
			entitytable_t& entry = data->table[i];
			if (entry.edictindex == 0)
				continue;
			if (CBaseEntity* entity = EntityFromHandle(entry.hEnt))
				RestoreEntry(entity, restore, entry);
		}
		RepairChildLists(data);
		KeepSavedEntityOrder(data);
		// Whichever records were read, the block ends after the last of them.
		data->MoveTo(EntityRecordsEnd(data, blockStart));
	}

	CEntitySaveUtils m_SaveUtils;
};

CEntitySaveRestoreBlockHandler g_EntitySaveRestoreBlockHandler;
} // namespace

ISaveRestoreBlockHandler* GetEntitySaveRestoreBlockHandler() { return &g_EntitySaveRestoreBlockHandler; }
IEntitySaveUtils* GetEntitySaveUtils() { return &g_EntitySaveRestoreBlockHandler.m_SaveUtils; }

int SetEntityTableFlags(CSaveLevelInfo* info, int entryIndex, int bits)
{
	if (!info || !info->table || entryIndex < 0 || entryIndex >= info->tableCount)
		return 0;
	info->table[entryIndex].flags |= bits;
	return info->table[entryIndex].flags;
}

bool RestoreEntity(CBaseEntity* entity, IRestore* restore)
{
	CEngineCacheLock lock;
	EHANDLE handle = entity;
	CSaveLevelInfo* info = restore->GetGameSaveRestoreInfo();
	info->SetCurrentEntity(entity);
	entity->Restore(*restore);
	info->SetCurrentEntity(nullptr);
	if (handle.Get() == entity)
	{
		BreakLinkLoops(entity);
		if (entity->ObjectCaps() & CAPS_MUST_SPAWN)
			entity->Spawn();
		else
			entity->Precache();
	}
	return handle.Get() != nullptr;
}

int RestoreEntityAndGlobalState(CBaseEntity* entity, IRestore* restore, entitytable_t*)
{
	if (!RestoreEntity(entity, restore))
		return 0;
	if (!entity->m_iGlobalname)
		return 0;
	int index = GlobalEntity_GetIndex(entity->m_iGlobalname);
	if (index < 0)
	{
		Warning("Global Entity %s (%s) not in table!!!\n", STRING(entity->m_iGlobalname), entity->GetClassname());
		GlobalEntity_Add(STRING(entity->m_iGlobalname), CurrentMapName(), GLOBAL_ON);
		return 0;
	}
	if (GlobalEntity_GetState(index) == GLOBAL_DEAD)
		return -1;
	const char* owner = GlobalEntity_GetMap(index);
	if (Q_strcasecmp(CurrentMapName(), owner ? owner : "") != 0)
		entity->MakeDormant();
	return 0;
}

CBaseEntity* FindGlobalEntity(string_t className, string_t globalName)
{
	for (CBaseEntity* entity = gEntList.FirstEnt(); entity; entity = gEntList.NextEnt(entity))
	{
		if (!entity->m_iGlobalname || Q_strcasecmp(STRING(entity->m_iGlobalname), STRING(globalName)) != 0)
			continue;
		if (!entity->ClassMatches(className))
		{
			Msg("Global entity found %s, wrong class %s [expects class %s]\n", STRING(globalName),
				entity->GetClassname(), STRING(className));
			return nullptr;
		}
		return entity;
	}
	return nullptr;
}

int RestoreGlobalEntity(CBaseEntity* newEntity, CSaveRestoreData* data, entitytable_t* entry)
{
	int index = GlobalEntity_GetIndex(entry->globalname);
	const char* owner = index >= 0 ? GlobalEntity_GetMap(index) : nullptr;
	if (!owner || Q_strcasecmp(data->currentMapName, owner) != 0)
		return 0;
	CBaseEntity* found = FindGlobalEntity(entry->classname, entry->globalname);
	if (!found)
	{
		DevMsg("Warning: No match for global entity %s found in destination level\n", STRING(entry->globalname));
		return 0;
	}
	CRestore restore(data);
	restore.SetGlobalEntityMode(1);
	data->modelSpaceOffset = entry->landmarkModelSpace - ModelSpaceLandmark(found->GetModelIndex());
	UTIL_Remove(newEntity);
	entry->hEnt = found;
	found->VPhysicsDestroyObject();
	GlobalEntity_SetMap(index, CurrentMapName());
	bool survived = RestoreEntity(found, &restore);
	data->modelSpaceOffset.Init();
	return survived ? 1 : 0;
}

void CreateEntitiesInLevel(CSaveRestoreData* data, int levelMask)
{
	for (int i = 0; i < data->tableCount; ++i)
	{
		entitytable_t& entry = data->table[i];
		entry.hEnt.Term();
		if (entry.size == 0 || entry.edictindex == 0)
			continue;
		if (!entry.classname)
		{
			Warning("Entity with data saved, but with no classname\n");
			continue;
		}
		if (!(entry.flags & levelMask))
			continue;
		CBaseEntity* entity = nullptr;
		if (IsClientEdictIndex(entry.edictindex))
		{
			EdictSlot* edict = engine ? engine->PEntityOfEntIndex(entry.edictindex) : nullptr;
			if (!edict || edict->m_bFree)
				continue;
			if (!(static_cast<uint32_t>(entry.flags) & FENTTABLE_PLAYER))
				Warning("ENTITY IS NOT A PLAYER: %d\n", i);
			entity = CreateRestoredPlayer(entry);
		}
		else
		{
			entity = CreateSavedEntity(entry, i);
		}
		if (entity)
			entry.hEnt = entity;
	}
}

int CreateEntityTransitionList(CSaveRestoreData* data, int levelMask)
{
	CreateEntitiesInLevel(data, levelMask);
	CUtlVector<int> moved;
	int count = 0;
	for (int i = 0; i < data->tableCount; ++i)
	{
		entitytable_t& entry = data->table[i];
		data->modelSpaceOffset.Init();
		CBaseEntity* entity = EntityFromHandle(entry.hEnt);
		if (!entity || !(entry.flags & levelMask) || !EntryDataInBuffer(data, entry, i))
			continue;
		data->SetPosition(entry.location);
		if (static_cast<uint32_t>(entry.flags) & FENTTABLE_GLOBAL)
		{
			DevMsg(2, "Merging changes for global: %s\n", STRING(entry.classname));
			if (RestoreGlobalEntity(entity, data, &entry))
			{
				CBaseEntity* merged = EntityFromHandle(entry.hEnt);
				entry.restoreentityindex = merged && merged->edict() ? merged->entindex() : -1;
				CServerGameDLL::AddRestoredEntity(merged);
				++count;
			}
			else
			{
				UTIL_RemoveImmediate(entity);
			}
		}
		else
		{
			DevMsg(2, "Transferring %s (%d)\n", STRING(entry.classname), entity->edict() ? entity->entindex() : -1);
			CRestore restore(data);
			if (RestoreEntityAndGlobalState(entity, &restore, &entry) < 0)
				UTIL_RemoveImmediate(entity);
			else
				moved.AddToTail(i);
		}
		gEntList.CleanupDeleteList();
	}

	for (int m = moved.Count() - 1; m >= 0; --m)
	{
		entitytable_t& entry = data->table[moved[m]];
		CBaseEntity* entity = EntityFromHandle(entry.hEnt);
		if (!entity)
			continue;
		if (!entity->IsPlayer() && UTIL_EntityInSolid(entity))
		{
			DevMsg(2, "Suppressing %s\n", STRING(entry.classname));
			UTIL_RemoveImmediate(entity);
			gEntList.CleanupDeleteList();
			continue;
		}
		entry.flags = static_cast<int32_t>(FENTTABLE_REMOVED);
		entry.restoreentityindex = entity->edict() ? entity->entindex() : -1;
		CServerGameDLL::AddRestoredEntity(entity);
		++count;
	}
	return count;
}
