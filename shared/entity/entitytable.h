#pragma once
// The table of saved entities: one entry per entity, written as the header part
// of the "Entities" block (field sets "ETABLE"); an entity's own data lies in the
// block's body at the entry's location.
#include <cstdint>

#include "brodel1/math/vector.h"
#include "saverestore_types_binding.h"
#include "shared/entity/datadesc.h"
#include "shared/entity/string_t.h"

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
	int32_t saveentityindex;    // the entity's index when saved; -1 for a client-only one
	int32_t restoreentityindex; // the restored entity's index; not saved
	SaveEntityHandle hEnt;      // not saved
	int32_t location;           // where the entity's data starts in the buffer
	int32_t size;               // 0 when the entity was not saved
	int32_t flags;
	string_t classname;
	string_t globalname;
	Vector landmarkModelSpace;
	string_t modelname;
};

class CSave;
class CRestore;
struct CSaveRestoreData;

// A table of count cleared entries from save memory; null for a count below 1 or without memory.
entitytable_t* AllocEntityTable(int count);
// The record's table becomes this one; the old one goes back to save memory.
void ReplaceEntityTable(CSaveRestoreData* data, entitytable_t* table, int count);
// The table as the "Entities" block writes its headers: the count, then each entry as "ETABLE".
void WriteEntityTable(CSave* save);
// The table read back into the record. A count the data cannot hold marks the
// record damaged and reads nothing: answers false. An entry whose record lies
// outside the data marks it damaged too.
bool ReadEntityTable(CRestore* restore);
// Where the entities' records end: the records were written one after another
// from the block's start, so the furthest end of those inside the data.
int EntityRecordsEnd(const CSaveRestoreData* data, int blockStart);

// Which entities must travel together through a level transition.
class IEntitySaveUtils
{
public:
	virtual void AddLevelTransitionSaveDependency(SaveEntity* entity1, SaveEntity* entity2) = 0;
	virtual int GetEntityDependencyCount(SaveEntity* entity) = 0;
	virtual int GetEntityDependencies(SaveEntity* entity, int maximum, SaveEntity** entities) = 0;

protected:
	~IEntitySaveUtils() = default;
};

class IPhysics;
class IPhysicsPairSet;

// The dependencies recorded during one save, kept in a pair record of the engine's physics.
class CEntitySaveUtils final : public IEntitySaveUtils
{
public:
	void AddLevelTransitionSaveDependency(SaveEntity* entity1, SaveEntity* entity2) override;
	int GetEntityDependencyCount(SaveEntity* entity) override;
	int GetEntityDependencies(SaveEntity* entity, int maximum, SaveEntity** entities) override;

	// A fresh pair record for the save; none without physics.
	void PreSave(IPhysics* physics);
	void PostSave();

private:
	IPhysics* m_pPhysics = nullptr;
	IPhysicsPairSet* m_pHash = nullptr;
};
