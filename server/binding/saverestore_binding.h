#pragma once
// The server's side of the shared save engine: its entities, engine services,
// string pool, models and materials under the names the engine calls.
#include <cstddef>

#include "platform/engine/engine_server.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/ifilesystem.h"
#include "platform/engine/modelinfo.h"
#include "platform/engine/saverestoredata.h"
#include "saverestore_types_binding.h"
#include "server/entity/baseentity.h"
#include "server/entity/entitylist.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/gamestringpool.h"
#include "server/entry/server_game.h"

// Save memory from the engine, zero-filled; null without an engine.
inline void* SaveAllocMemory(size_t count, size_t size)
{
	return engine ? engine->SaveAllocMemory(count, size) : nullptr;
}
inline void SaveFreeMemory(void* memory)
{
	if (engine && memory)
		engine->SaveFreeMemory(memory);
}
// The entity-table entries a new save record makes room for: one per entity.
inline size_t SaveEntityTableRoom() { return static_cast<size_t>(gEntList.NumberOfEntities()); }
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

inline SaveEntity* SaveEntityFromHandle(const CHandleBase& handle) { return EntityFromHandle(handle); }
inline CHandleBase SaveHandleOfEntity(const SaveEntity* entity) { return HandleOfEntity(entity); }
inline SaveEntity* SaveEntityOfEdict(EdictSlot* edict) { return edict ? CBaseEntity::FromEdict(edict) : nullptr; }
// Edict fields come back as the edict of the entity saved in them.
constexpr bool kSaveRestoresEdicts = true;
inline EdictSlot* SaveEdictOfEntity(SaveEntity* entity) { return entity ? entity->edict() : nullptr; }

inline string_t SavePooledString(const char* text) { return AllocPooledString(text); }
inline int SavePrecacheModel(const char* name) { return CBaseEntity::PrecacheModel(name); }
inline void SavePrecacheSound(const char* name) { CBaseEntity::PrecacheScriptSound(name); }
inline void SavePrecacheMaterial(const char* name) { PrecacheMaterial(name); }
inline int SaveMaterialIndex(const char* name) { return GetMaterialIndex(name); }
inline const char* SaveMaterialName(int index) { return GetMaterialNameFromIndex(index); }
