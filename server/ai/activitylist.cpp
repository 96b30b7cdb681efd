/*
 * Keeps one table that maps activity names to numbers and back. Shared activities enter under
 * fixed numbers from a built-in list, while a private one takes the number after the highest so
 * far, so the shared set has to be registered before private names ask for numbers. Both kinds
 * check for an existing entry first and are appended by the same helper, which keeps the highest
 * number up to date.
 */
#include "server/ai/activitylist.h"

#include "brodel1/containers/stringindexmap.h"
#include "brodel1/containers/utlvector.h"
#include "platform/brodel0/dbg.h"
#include "server/ai/activities.h"

namespace
{
struct ActivityList
{
	CUtlVector<ActivityListEntry> entries;
	CStringIndexMap names; // name to the entry's position
	int highest = 0;
	// Goes up when the table is freed and not when an activity is registered.
	int version = 1;
};

ActivityList& List()
{
	static ActivityList list;
	return list;
}

const char* const kSharedActivityNames[] = {
#define QV_ACTIVITY_NAME(name) #name,
	QV_SHARED_ACTIVITIES(QV_ACTIVITY_NAME)
#undef QV_ACTIVITY_NAME
};
} // namespace

// Entries and names stay until ActivityList_Free, which in turn leaves the highest number alone,
// so a fresh start takes both calls.
void ActivityList_Init() { List().highest = 0; }

void ActivityList_Free()
{
	ActivityList& list = List();
	list.names.Clear();
	list.entries.Purge();
	++list.version;
}

void ActivityList_RegisterSharedActivities()
{
	for (int id = 0; id < LAST_SHARED_ACTIVITY; ++id)
		ActivityList_RegisterSharedActivity(kSharedActivityNames[id], id);
}

ActivityListEntry* ActivityList_AddEntry(const char* name, int id, bool isPrivate)
{
	ActivityList& list = List();
	int position = list.entries.AddToTail();
	// Taken after the append, which may move the array. The returned pointer is likewise good only
	// until the next entry is added.
	ActivityListEntry& entry = list.entries[position];
	entry.activityIndex = id;
	entry.nameKey = static_cast<uint16_t>(list.names.Insert(name, position));
	entry.isPrivate = isPrivate ? 1 : 0;
	if (id > list.highest)
		list.highest = id;
	return &entry;
}

ActivityListEntry* ActivityList_EntryForName(const char* name)
{
	ActivityList& list = List();
	if (!name)
		return nullptr;
	int32_t position = list.names.GetValue(name);
	return position >= 0 && position < list.entries.Count() ? &list.entries[position] : nullptr;
}

ActivityListEntry* ActivityList_EntryForIndex(int id)
{
	ActivityList& list = List();
	for (int i = 0; i < list.entries.Count(); ++i)
		if (list.entries[i].activityIndex == id)
			return &list.entries[i];
	return nullptr;
}

int ActivityList_IndexForName(const char* name)
{
	ActivityListEntry* entry = ActivityList_EntryForName(name);
	return entry ? entry->activityIndex : -1;
}

const char* ActivityList_NameForIndex(int id)
{
	ActivityListEntry* entry = ActivityList_EntryForIndex(id);
	return entry ? List().names.NameAt(entry->nameKey) : nullptr;
}

bool ActivityList_RegisterSharedActivity(const char* name, int id)
{
	if (ActivityListEntry* existing = ActivityList_EntryForName(name))
	{
		Warning("***\nShared activity collision! %s<->%s\n***\n", name, List().names.NameAt(existing->nameKey));
		return false;
	}
	// A free name is not enough: the number must be free too, or lookups by number would stop at
	// the older entry.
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
		// Asking again for a private name gives back its first number.
		if (existing->isPrivate)
			return existing->activityIndex;
		Warning("***\nShared<->Private Activity collision!\n***\n");
		return -1;
	}
	// With 40 as the highest, the new activity gets 41, and adding it raises the highest to 41.
	return ActivityList_AddEntry(name, List().highest + 1, true)->activityIndex;
}

int ActivityList_HighestIndex() { return List().highest; }
int ActivityList_Version() { return List().version; }
