#pragma once
// The block "Entities" of a saved game: a table with one entry per entity (its
// header part, field sets "ETABLE") and each entity's own data (its body). The
// same table drives level transitions.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "server/entity/ehandle.h"
#include "shared/entity/string_t.h"
#include "shared/entity/datadesc.h"

class CBaseEntity;
class IRestore;
class ISaveRestoreBlockHandler;
struct CSaveRestoreData;
struct CGameSaveRestoreInfo;

// Entry flags; the low 16 bits mark entities moving to adjacent level i.
enum : uint32_t
{
	FENTTABLE_PLAYER = 0x80000000u,
	FENTTABLE_REMOVED = 0x40000000u, // already brought over by a transition
	FENTTABLE_GLOBAL = 0x10000000u,  // merged into the destination level's copy
	FENTTABLE_LEVELMASK = 0x0000FFFFu,
};

struct entitytable_t
{
	DATA_DECLARE_PLAIN();

	// A new entry: ids and indices -1, everything else zero; the handle unset.
	void Clear();

	int32_t id;
	int32_t edictindex;         // -1 any, 0 the world, 1..maximum clients a player
	int32_t saveentityindex;    // the edict's index when saved
	int32_t restoreentityindex; // the restored entity's edict index; not saved
	EHANDLE hEnt;               // not saved
	int32_t location;           // where the entity's data starts in the buffer
	int32_t size;               // 0 when the entity was not saved
	int32_t flags;
	string_t classname;
	string_t globalname;
	Vector landmarkModelSpace;
	string_t modelname;
};

// Which entities must travel together through a level transition.
class IEntitySaveUtils
{
public:
	virtual void AddLevelTransitionSaveDependency(CBaseEntity* entity1, CBaseEntity* entity2) = 0;
	virtual int GetEntityDependencyCount(CBaseEntity* entity) = 0;
	virtual int GetEntityDependencies(CBaseEntity* entity, int maximum, CBaseEntity** entities) = 0;

protected:
	~IEntitySaveUtils() = default;
};

ISaveRestoreBlockHandler* GetEntitySaveRestoreBlockHandler();
IEntitySaveUtils* GetEntitySaveUtils();

// Creates the entities of the table whose flags share a bit with the level mask.
void CreateEntitiesInLevel(CSaveRestoreData* data, int levelMask);
// Brings the marked entities of a saved level into this one; answers how many came.
int CreateEntityTransitionList(CSaveRestoreData* data, int levelMask);
// ORs bits into an entry's flags and answers them; 0 without a table or for a bad index.
int SetEntityTableFlags(CGameSaveRestoreInfo* info, int entryIndex, int bits);

// Reads an entity's data, then spawns or precaches it; false when the restore removed it.
bool RestoreEntity(CBaseEntity* entity, IRestore* restore);
// RestoreEntity, then the global state: -1 when the entity must go, 0 otherwise.
int RestoreEntityAndGlobalState(CBaseEntity* entity, IRestore* restore, entitytable_t* entry);
// Merges a global entity's saved state into this level's copy: 1 when merged.
int RestoreGlobalEntity(CBaseEntity* newEntity, CSaveRestoreData* data, entitytable_t* entry);
// The first entity of that global name; null (with a message) when its class differs.
CBaseEntity* FindGlobalEntity(string_t className, string_t globalName);
