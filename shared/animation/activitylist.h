#pragma once
// The activity list: every activity name the running game knows, with its id.
// The shared activities are registered with fixed ids at each level start;
// other names become private activities on demand. Models remember the list's
// version they resolved their sequences against and resolve again when it changes.
// This file holds no entity types: the client builds the same list.
#include <cstdint>

struct ActivityListEntry
{
	int32_t activityIndex;
	uint16_t nameKey;
	uint16_t isPrivate;
};

void ActivityList_Init();
void ActivityList_Free();
void ActivityList_RegisterSharedActivities();
// False, with the collision warning, when the name or the id is already registered.
bool ActivityList_RegisterSharedActivity(const char* name, int id);
// The id of a private activity (new ones numbered above the highest); -1 for a shared name.
int ActivityList_RegisterPrivateActivity(const char* name);
ActivityListEntry* ActivityList_AddEntry(const char* name, int id, bool isPrivate);
// -1 / null when absent; names are compared without regard to case.
int ActivityList_IndexForName(const char* name);
const char* ActivityList_NameForIndex(int id);
ActivityListEntry* ActivityList_EntryForName(const char* name);
ActivityListEntry* ActivityList_EntryForIndex(int id);
int ActivityList_HighestIndex();
int ActivityList_Version();
