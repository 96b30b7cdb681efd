#pragma once
// The animation-event registry: every event name a model may use, with its
// number and type bits. Shared events have fixed numbers; class-private names
// are numbered above the highest one as they are registered. Models remember
// the registry version their named events were resolved against.
// This file holds no entity types: the client builds the same registry.
#include <cstdint>

enum
{
	AE_TYPE_SERVER = 0x1,
	AE_TYPE_CLIENT = 0x10,
};

struct eventlist_t
{
	int32_t eventIndex;
	int eventType;
	int nameIndex; // position in the registry's name index
	unsigned char isPrivate;
};

void EventList_AddSharedEvents();
// False when the name or the number is already registered.
bool EventList_AddSharedEvent(const char* name, int number, int type);
// The number of a private event name; -1 (with a warning) for a shared name.
int EventList_AddModelPrivateEvent(const char* name);
eventlist_t* EventList_AddEntry(const char* name, int number, bool isPrivate, int type);
int EventList_FindNumber(const char* name);
const char* EventList_NameOfNumber(int number);
int EventList_TypeOfNumber(int number);
eventlist_t* EventList_EntryByName(const char* name);
eventlist_t* EventList_EntryByNumber(int number);
void EventList_Clear();
void EventList_ResetHighestNumber();
int EventList_Version();
