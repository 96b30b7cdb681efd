#pragma once
// The client's side of the shared save engine: its entities, engine services,
// string pool, models and materials under the names the engine calls.
#include <cstddef>

#include "platform/engine/engine_client.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/saverestoredata.h"
#include "saverestore_types_binding.h"
#include "client/entry/c_baseentity.h"
#include "client/entry/client_game.h"
#include "client/entry/engine_interfaces.h"
#include "client/entry/gamesystems.h"
#include "client/view/cliententitylist.h"
#include "shared/entity/string_t.h"

// Save memory from the engine client, zero-filled; null without an engine.
inline void* SaveAllocMemory(size_t count, size_t size)
{
	return engine ? engine->SaveAllocMemory(count, size) : nullptr;
}
inline void SaveFreeMemory(void* memory)
{
	if (engine && memory)
		engine->SaveFreeMemory(memory);
}
// The entity-table entries a new save record makes room for: one per networked entity.
inline size_t SaveEntityTableRoom() { return static_cast<size_t>(ClientEntityList().CountEntities(false)); }
inline float SaveClockTime() { return g_engineGlobals ? g_engineGlobals->curtime : 0.0f; }
inline float SaveTickInterval()
{
	return g_engineGlobals && g_engineGlobals->interval_per_tick > 0.0f ? g_engineGlobals->interval_per_tick : 0.015f;
}
inline void SaveSetCurrentData(CSaveRestoreData* data)
{
	if (g_engineGlobals)
		g_engineGlobals->pSaveData = data;
}

inline SaveEntity* SaveEntityFromHandle(const CHandleBase& handle)
{
	return ClientEntityList().GetBaseEntityFromHandle(handle);
}
inline CHandleBase SaveHandleOfEntity(const SaveEntity* entity)
{
	return entity ? entity->GetRefHandle() : CHandleBase();
}
// The client keeps no edicts: an edict field is written as -1s and read back as nothing.
constexpr bool kSaveRestoresEdicts = false;
inline SaveEntity* SaveEntityOfEdict(EdictSlot*) { return nullptr; }
inline EdictSlot* SaveEdictOfEntity(SaveEntity*) { return nullptr; }

inline string_t SavePooledString(const char* text) { return string_t{GetGameStringPool()->AllocPooledString(text)}; }
// The client precaches nothing from a saved game: names come back as the engine's indices.
inline int SavePrecacheModel(const char* name) { return modelinfo ? modelinfo->GetModelIndex(name) : -1; }
inline void SavePrecacheSound(const char*) {}
inline void SavePrecacheMaterial(const char*) {}
// Material indices are the "Materials" table's, as the client entry keeps it.
inline int SaveMaterialIndex(const char* name) { return name && name[0] ? MaterialIndexFromName(name) : 0; }
inline const char* SaveMaterialName(int index) { return MaterialNameFromIndex(index); }
