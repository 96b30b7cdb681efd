/*
 * Answers how a character regards a target by trying its entity overrides, then its class
 * overrides, then a game-wide table of class pairs. Lookups return pointers to records, and a
 * constant empty record stands in where there is nothing to read, so callers need no null check.
 * The table is created on demand by a read but not by a write, and is freed by a game system at
 * shutdown. The save operations store a character's overrides as a count and described records.
 * Class 0 means no class and also marks entity overrides, which is why the searches treat it
 * apart.
 */
#include "server/animation/relationships.h"

#include <memory>

#include "platform/brodel0/dbg.h"
#include "server/entity/baseentity.h"
#include "shared/entity/isaverestore.h"
#include "shared/entity/saverestore_ops.h"
#include "shared/entry/gamesystem.h"

// Save and Restore pass each record through this description. A field missing here would not be
// saved, and would hold its default after a load.
DATA_BEGIN_PLAIN(Relationship_t)
DATA_FIELD(entity, FIELD_EHANDLE)
DATA_FIELD(classType, FIELD_INTEGER)
DATA_FIELD(disposition, FIELD_INTEGER)
DATA_FIELD(priority, FIELD_INTEGER)
DATA_END()

namespace
{
// One row per asking class, so the table is a single block of 24 by 24 entries indexed by asker,
// then target. The member defaults make a new entry D_NONE with priority 0.
typedef Relationship_t RelationshipRow[NUM_AI_CLASSES];
std::unique_ptr<RelationshipRow[]> g_DefaultRelationships;

// Answers "no relationship" wherever there is nothing to read.
const Relationship_t g_NoRelationship;

// Guards both indexes of the table: 0 to 23 pass, -1 and 24 do not.
bool IsTableClass(int classType) { return classType >= 0 && classType < NUM_AI_CLASSES; }

class CCleanupDefaultRelationShips final : public CAutoGameSystem
{
public:
	void Shutdown() override { g_DefaultRelationships.reset(); }
};
CCleanupDefaultRelationShips g_CleanupDefaultRelationships;

// A count beyond this in a save means the record is damaged.
const int kMaxSavedRelationships = 65536;

class CRelationshipListSaveOps final : public CDefSaveRestoreOps
{
public:
	static CUtlVector<Relationship_t>& List(const SaveRestoreFieldInfo_t& info);

	void Save(const SaveRestoreFieldInfo_t& info, ISave* save) override
	{
		CUtlVector<Relationship_t>& list = List(info);
		int count = list.Count();
		// The count goes first because Restore needs it to size the list before reading the
		// records.
		save->WriteInt(&count, 1);
		for (int i = 0; i < count; ++i)
			save->WriteAll(&list[i], &Relationship_t::m_DataMap);
	}

	void Restore(const SaveRestoreFieldInfo_t& info, IRestore* restore) override
	{
		CUtlVector<Relationship_t>& list = List(info);
		int count = restore->ReadInt();
		// Checked before the list grows, so a damaged count never decides how much memory is asked
		// for. Zero and 65536 are both accepted.
		if (count < 0 || count > kMaxSavedRelationships)
		{
			// The description of the field, or its name, may be absent, and the message then uses
			// a general word.
			Warning("Bad relationship count %d in saved %s\n", count,
					info.pTypeDesc && info.pTypeDesc->fieldName ? info.pTypeDesc->fieldName : "relationships");
			list.RemoveAll();
			return;
		}
		// Emptied first, so the saved records replace what the list held instead of being added to
		// it.
		list.RemoveAll();
		list.AddMultipleToTail(count);
		for (int i = 0; i < count; ++i)
			restore->ReadAll(&list[i], &Relationship_t::m_DataMap);
	}

	bool IsEmpty(const SaveRestoreFieldInfo_t& info) override { return List(info).Count() == 0; }
	void MakeEmpty(const SaveRestoreFieldInfo_t& info) override { List(info).RemoveAll(); }
};
CRelationshipListSaveOps g_RelationshipListSaveOps;
} // namespace

// The list is the wrapper's only member; the operations reach it through the field.
CUtlVector<Relationship_t>& CRelationshipListSaveOps::List(const SaveRestoreFieldInfo_t& info)
{
	return *static_cast<CUtlVector<Relationship_t>*>(info.pField);
}
// Also fails the build if the wrapper gains another data member or a virtual function, either of
// which would make the cast above unsound.
static_assert(sizeof(CRelationshipList) == sizeof(CUtlVector<Relationship_t>), "the list is its only member");

ISaveRestoreOps* CRelationshipList::SaveRestoreOps() { return &g_RelationshipListSaveOps; }

IGameSystem* DefaultRelationshipsCleanupSystem() { return &g_CleanupDefaultRelationships; }

// --- the default table --------------------------------------------------------------

void AllocateDefaultRelationships()
{
	// An existing table is kept with its entries, so calling this again loses nothing.
	if (!g_DefaultRelationships)
		g_DefaultRelationships.reset(new RelationshipRow[NUM_AI_CLASSES]);
}

bool DefaultRelationshipsExist() { return g_DefaultRelationships != nullptr; }

void SetDefaultRelationship(int subjectClass, int targetClass, int disposition, int priority)
{
	if (!g_DefaultRelationships || !IsTableClass(subjectClass) || !IsTableClass(targetClass))
		return;
	// The entity and class fields of a table entry keep their defaults, since the two indexes
	// already say which classes it is for.
	Relationship_t& entry = g_DefaultRelationships[subjectClass][targetClass];
	entry.disposition = disposition;
	entry.priority = priority;
}

const Relationship_t* DefaultRelationship(int subjectClass, int targetClass)
{
	if (!IsTableClass(subjectClass) || !IsTableClass(targetClass))
		return &g_NoRelationship;
	// Reading makes a missing table, so the caller gets a zeroed entry rather than null. The
	// pointer is good until the shutdown system frees the table.
	AllocateDefaultRelationships();
	return &g_DefaultRelationships[subjectClass][targetClass];
}

// --- a character's overrides ---------------------------------------------------------

namespace
{
// Updates the entry found last that matches, else appends the new one; the
// keep marker leaves an old priority as it was and starts a new one at 0.
template <class Matches>
void UpdateLastOrAppend(CUtlVector<Relationship_t>& list, Matches matches, Relationship_t added, int disposition,
						int priority)
{
	for (int i = list.Count() - 1; i >= 0; --i)
	{
		if (!matches(list[i]))
			continue;
		list[i].disposition = disposition;
		// With the marker, an entry at priority 40 changes its disposition and stays at 40; the
		// marker itself is never stored.
		if (priority != DEF_RELATIONSHIP_PRIORITY_KEEP)
			list[i].priority = priority;
		return;
	}
	added.disposition = disposition;
	added.priority = priority != DEF_RELATIONSHIP_PRIORITY_KEEP ? priority : 0;
	list.AddToTail(added);
}
} // namespace

void CRelationshipList::AddEntityRelationship(CBaseEntity* entity, int disposition, int priority)
{
	// A null entity gives an invalid handle, which the test below refuses, so each such call
	// appends a new entry.
	CHandleBase handle = entity ? entity->GetRefHandle() : CHandleBase();
	Relationship_t added;
	added.entity = entity;
	UpdateLastOrAppend(
		m_List, [&](const Relationship_t& entry) { return handle.IsValid() && entry.entity == handle; }, added,
		disposition, priority);
}

void CRelationshipList::AddClassRelationship(int classType, int disposition, int priority)
{
	Relationship_t added;
	added.classType = classType;
	// Per-entity overrides carry class 0 too; a class never updates one of them.
	UpdateLastOrAppend(
		m_List, [&](const Relationship_t& entry) { return entry.classType == classType && !entry.entity.IsValid(); },
		added, disposition, priority);
}

const Relationship_t* CRelationshipList::FindEntityRelationship(int ownClass, CBaseEntity* target) const
{
	if (!target)
		return &g_NoRelationship;
	// A handle names exactly one live entity, so comparing handles finds it without resolving each entry.
	CHandleBase handle = target->GetRefHandle();
	int count = m_List.Count();
	// An invalid handle skips this search. Class overrides hold a null entity, and comparing it
	// with an invalid handle could pick one of them as an entity override.
	for (int i = 0; handle.IsValid() && i < count; ++i)
	{
		if (m_List[i].entity == handle)
			return &m_List[i];
	}
	int targetClass = target->Classify();
	// Entity overrides carry class 0, so searching for class 0 would return one meant for some
	// other entity. A target without a class goes straight to the default table.
	if (targetClass != 0)
	{
		for (int i = 0; i < count; ++i)
		{
			if (m_List[i].classType == targetClass)
				return &m_List[i];
		}
	}
	return DefaultRelationship(ownClass, targetClass);
}

int CRelationshipList::GetRelationshipDisposition(int ownClass, CBaseEntity* target) const
{
	// A missing target is neutral here, whereas the record FindEntityRelationship returns for it
	// says D_NONE, so the null test cannot be left to that call.
	return target ? FindEntityRelationship(ownClass, target)->disposition : D_NU;
}

int CRelationshipList::GetRelationshipPriority(int ownClass, CBaseEntity* target) const
{
	return target ? FindEntityRelationship(ownClass, target)->priority : 0;
}

void CRelationshipList::RemoveLostEntities()
{
	// Walks from the end, so the entry moved into a freed place has already been looked at. Going
	// forwards would skip it.
	for (int i = m_List.Count() - 1; i >= 0; --i)
	{
		if (m_List[i].classType != 0 || m_List[i].entity.Get())
			continue;
		DevMsg(2, "Removing relationship for lost entity\n");
		// The last entry takes the freed place; order among the rest does not matter here.
		m_List[i] = m_List.Tail();
		// When the freed entry is itself the last, the assignment copies it onto itself and this
		// line drops it.
		m_List.Remove(m_List.Count() - 1);
	}
}
