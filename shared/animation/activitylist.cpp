/*
 * Keeps one process-wide registry that finds an activity by its name or by its number. Shared
 * activities take their numbers from their place in a compiled-in table, while private ones are
 * added on demand just above the highest number in use. The shared set should therefore go in
 * before private names, which could otherwise take a number that a shared activity needs. Lookups
 * return the registry's own entries, and an entry holds a key to its name, not the text.
 */
#include "shared/animation/activitylist.h"

#include "brodel1/mempool/libraryowned.h"
#include "platform/brodel0/dbg.h"
#include "shared/animation/activities.h"
#include "shared/animation/name_registry.h"

namespace
{
using ActivityList = CNameRegistry<ActivityListEntry, &ActivityListEntry::activityIndex>;

// Freed only as the library unloads, after its other statics: a world released by another
// static's destructor empties the list after this file's statics are gone.
ActivityList& List()
{
	static ActivityList* list = LibraryOwned(new ActivityList);
	return *list;
}

const char* const kSharedActivityNames[] = {
#define QV_ACTIVITY_NAME(name) #name,
	QV_SHARED_ACTIVITIES(QV_ACTIVITY_NAME)
#undef QV_ACTIVITY_NAME
};
} // namespace

void ActivityList_Init() { List().ResetHighest(); }
void ActivityList_Free() { List().Empty(); }

void ActivityList_RegisterSharedActivities()
{
	// The position in the table is the id, so the order of the names matters and the table must
	// hold at least LAST_SHARED_ACTIVITY of them.
	for (int id = 0; id < LAST_SHARED_ACTIVITY; ++id)
		ActivityList_RegisterSharedActivity(kSharedActivityNames[id], id);
}

ActivityListEntry* ActivityList_AddEntry(const char* name, int id, bool isPrivate)
{
	int nameIndex;
	ActivityListEntry& entry = List().Add(name, id, nameIndex);
	// The key is the index that NameAt takes to give the text back; the entry has 16 bits for it.
	entry.nameKey = static_cast<uint16_t>(nameIndex);
	entry.isPrivate = isPrivate ? 1 : 0;
	return &entry;
}

ActivityListEntry* ActivityList_EntryForName(const char* name) { return List().ByName(name); }
ActivityListEntry* ActivityList_EntryForIndex(int id) { return List().ByNumber(id); }

int ActivityList_IndexForName(const char* name)
{
	ActivityListEntry* entry = ActivityList_EntryForName(name);
	return entry ? entry->activityIndex : -1;
}

const char* ActivityList_NameForIndex(int id)
{
	ActivityListEntry* entry = ActivityList_EntryForIndex(id);
	return entry ? List().NameAt(entry->nameKey) : nullptr;
}

bool ActivityList_RegisterSharedActivity(const char* name, int id)
{
	if (ActivityListEntry* existing = ActivityList_EntryForName(name))
	{
		Warning("***\nShared activity collision! %s<->%s\n***\n", name, List().NameAt(existing->nameKey));
		return false;
	}
	// The name is new, but its number may still be held, for instance by a private activity.
	if (const char* clash = ActivityList_NameForIndex(id))
	{
		Warning("***\nShared activity collision! %s<->%s\n***\n", name, clash);
		return false;
	}
	ActivityList_AddEntry(name, id, false);
	return true;
}

int ActivityList_RegisterPrivateActivity(const char* name)
{
	if (ActivityListEntry* existing = ActivityList_EntryForName(name))
	{
		// Registering a private name again gives back its first id, so callers need not check
		// beforehand.
		if (existing->isPrivate)
			return existing->activityIndex;
		Warning("***\nShared<->Private Activity collision!\n***\n");
		return -1;
	}
	return ActivityList_AddEntry(name, List().Highest() + 1, true)->activityIndex;
}

int ActivityList_HighestIndex() { return List().Highest(); }
int ActivityList_Version() { return List().Version(); }
