#pragma once
// The block "Entities" of a saved game: a table with one entry per entity (its
// header part, field sets "ETABLE") and each entity's own data (its body). The
// same table drives level transitions.
#include <cstdint>

#include "shared/entity/entitytable.h"

class CBaseEntity;
class IRestore;
class ISaveRestoreBlockHandler;
struct CSaveRestoreData;
struct CSaveLevelInfo;

ISaveRestoreBlockHandler* GetEntitySaveRestoreBlockHandler();
IEntitySaveUtils* GetEntitySaveUtils();

// Creates the entities of the table whose flags share a bit with the level mask.
void CreateEntitiesInLevel(CSaveRestoreData* data, int levelMask);
// Brings the marked entities of a saved level into this one; answers how many came.
int CreateEntityTransitionList(CSaveRestoreData* data, int levelMask);
// ORs bits into an entry's flags and answers them; 0 without a table or for a bad index.
int SetEntityTableFlags(CSaveLevelInfo* info, int entryIndex, int bits);

// Reads an entity's data, then spawns or precaches it; false when the restore removed it.
bool RestoreEntity(CBaseEntity* entity, IRestore* restore);
// RestoreEntity, then the global state: -1 when the entity must go, 0 otherwise.
int RestoreEntityAndGlobalState(CBaseEntity* entity, IRestore* restore, entitytable_t* entry);
// Merges a global entity's saved state into this level's copy: 1 when merged.
int RestoreGlobalEntity(CBaseEntity* newEntity, CSaveRestoreData* data, entitytable_t* entry);
// The first entity of that global name; null (with a message) when its class differs.
CBaseEntity* FindGlobalEntity(string_t className, string_t globalName);
