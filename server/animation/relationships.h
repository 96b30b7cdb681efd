#pragma once
// How a combat character feels about other entities. The answer comes from the
// character's overrides for single entities, then from its overrides for whole
// classes of entities, then from the game-wide default table indexed by the two
// entities' classes (filled by the rules at every level start).
#include <cstdint>

#include "brodel1/containers/utlvector.h"
#include "server/entity/ehandle.h"
#include "shared/entity/datadesc.h"

class ISaveRestoreOps;

enum Disposition_t
{
	D_NONE = 0,
	D_HT = 1, // hate
	D_FR = 2, // fear
	D_LI = 3, // like
	D_NU = 4, // neutral
};

// The number of relationship classes, 0 (no class) included.
constexpr int NUM_AI_CLASSES = 24;
// Given as the priority of an add, keeps the priority an existing entry already has.
constexpr int32_t DEF_RELATIONSHIP_PRIORITY_KEEP = INT32_MIN;

struct Relationship_t
{
	DATA_DECLARE_PLAIN();

	EHANDLE entity;          // for a per-entity override; null otherwise
	int32_t classType = 0;   // for a per-class override; 0 for a per-entity one
	int32_t disposition = 0; // Disposition_t
	int32_t priority = 0;    // larger is stronger
};

// A character's overrides, in the order they were added.
class CRelationshipList
{
public:
	// Updates the entry found last for the entity, else appends one (a null entity never matches).
	void AddEntityRelationship(CBaseEntity* entity, int disposition, int priority);
	// The same by class.
	void AddClassRelationship(int classType, int disposition, int priority);

	// What governs the target for a character of ownClass; never null (a shared,
	// read-only empty record for no target or a class outside the table).
	const Relationship_t* FindEntityRelationship(int ownClass, CBaseEntity* target) const;
	// D_NU for no target.
	int GetRelationshipDisposition(int ownClass, CBaseEntity* target) const;
	// 0 for no target.
	int GetRelationshipPriority(int ownClass, CBaseEntity* target) const;

	// Drops the per-entity overrides whose entity is gone; class overrides stay.
	void RemoveLostEntities();

	int Count() const { return m_List.Count(); }
	const Relationship_t& operator[](int i) const { return m_List[i]; }
	void RemoveAll() { m_List.RemoveAll(); }

	// Saved as a count, then each record through the "Relationship_t" description.
	static ISaveRestoreOps* SaveRestoreOps();

private:
	CUtlVector<Relationship_t> m_List;
};

// The game-wide default table. It exists from its first use until the library shuts down.
void AllocateDefaultRelationships();
// Writes one entry; nothing while the table does not exist or for a class outside it.
void SetDefaultRelationship(int subjectClass, int targetClass, int disposition, int priority);
// The entry for the two classes (the table is made when needed); the shared
// empty record for a class outside the table.
const Relationship_t* DefaultRelationship(int subjectClass, int targetClass);
bool DefaultRelationshipsExist();

class IGameSystem;
// The game system that frees the default table when the library shuts down.
IGameSystem* DefaultRelationshipsCleanupSystem();
