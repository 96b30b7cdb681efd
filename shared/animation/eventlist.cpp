/*
 * Keeps one registry of animation events, reached through a single accessor, and answers lookups
 * by name or by number. Shared events enter with fixed numbers, while a private name gets the
 * number after the highest one when it is first asked for. Both ways of adding look for an
 * existing entry first and then go through the same low-level add, which does no such check
 * itself. Lookups that find nothing give null or -1.
 */
#include "shared/animation/eventlist.h"

#include "brodel1/mempool/libraryowned.h"
#include "platform/brodel0/dbg.h"
#include "shared/animation/name_registry.h"

namespace
{
using EventRegistry = CNameRegistry<eventlist_t, &eventlist_t::eventIndex>;

// Freed only as the library unloads, as the activity list: it may be emptied from other statics'
// destructors.
EventRegistry& Registry()
{
	static EventRegistry* registry = LibraryOwned(new EventRegistry);
	return *registry;
}

struct SharedEvent
{
	const char* name;
	int type;
};

// Registered with their position as number.
const SharedEvent kSharedEvents[] = {
	{"AE_EMPTY", AE_TYPE_SERVER},
	{"AE_NPC_LEFTFOOT", AE_TYPE_SERVER},
	{"AE_NPC_RIGHTFOOT", AE_TYPE_SERVER},
	{"AE_NPC_BODYDROP_LIGHT", AE_TYPE_SERVER},
	{"AE_NPC_BODYDROP_HEAVY", AE_TYPE_SERVER},
	{"AE_NPC_SWISHSOUND", AE_TYPE_SERVER},
	{"AE_NPC_180TURN", AE_TYPE_SERVER},
	{"AE_NPC_ITEM_PICKUP", AE_TYPE_SERVER},
	{"AE_NPC_WEAPON_DROP", AE_TYPE_SERVER},
	{"AE_NPC_WEAPON_SET_SEQUENCE_NAME", AE_TYPE_SERVER},
	{"AE_NPC_WEAPON_SET_SEQUENCE_NUMBER", AE_TYPE_SERVER},
	{"AE_NPC_WEAPON_SET_ACTIVITY", AE_TYPE_SERVER},
	{"AE_NPC_HOLSTER", AE_TYPE_SERVER},
	{"AE_NPC_DRAW", AE_TYPE_SERVER},
	{"AE_CL_PLAYSOUND", AE_TYPE_CLIENT},
	{"AE_CL_STOPSOUND", AE_TYPE_CLIENT},
	{"AE_START_SCRIPTED_EFFECT", AE_TYPE_SERVER},
	{"AE_STOP_SCRIPTED_EFFECT", AE_TYPE_SERVER},
	{"AE_CLIENT_EFFECT_ATTACH", AE_TYPE_CLIENT},
	{"AE_MUZZLEFLASH", AE_TYPE_CLIENT},
	{"AE_NPC_MUZZLEFLASH", AE_TYPE_CLIENT},
	{"AE_THUMPER_THUMP", AE_TYPE_SERVER},
	{"AE_AMMOCRATE_PICKUP_AMMO", AE_TYPE_SERVER},
	{"AE_NPC_RAGDOLL", AE_TYPE_SERVER},
};
} // namespace

void EventList_AddSharedEvents()
{
	// The table position is the number, so AE_EMPTY is 0 and AE_NPC_RAGDOLL is 23; inserting a row
	// in the middle renumbers all later ones. A refused row is skipped silently, because the
	// result is not looked at.
	for (int i = 0; i < static_cast<int>(sizeof(kSharedEvents) / sizeof(kSharedEvents[0])); ++i)
		EventList_AddSharedEvent(kSharedEvents[i].name, i, kSharedEvents[i].type);
}

eventlist_t* EventList_AddEntry(const char* name, int number, bool isPrivate, int type)
{
	int nameIndex;
	eventlist_t& entry = Registry().Add(name, number, nameIndex);
	entry.eventType = type;
	// NameAt needs this position later to turn the entry back into its name.
	entry.nameIndex = nameIndex;
	entry.isPrivate = isPrivate ? 1 : 0;
	return &entry;
}

eventlist_t* EventList_EntryByName(const char* name) { return Registry().ByName(name); }
eventlist_t* EventList_EntryByNumber(int number) { return Registry().ByNumber(number); }

bool EventList_AddSharedEvent(const char* name, int number, int type)
{
	if (EventList_EntryByName(name) || EventList_EntryByNumber(number))
		return false;
	EventList_AddEntry(name, number, false, type);
	return true;
}

int EventList_AddModelPrivateEvent(const char* name)
{
	// A private name asked for again gets the number it already has, so every model using it
	// agrees on one number.
	if (eventlist_t* existing = EventList_EntryByName(name))
	{
		if (existing->isPrivate)
			return existing->eventIndex;
		Warning("***\nShared<->Private Event collision!\n***\n");
		return -1;
	}
	// With 23 as the highest number, a new private event becomes 24. Private events are always of
	// the server type.
	return EventList_AddEntry(name, Registry().Highest() + 1, true, AE_TYPE_SERVER)->eventIndex;
}

int EventList_FindNumber(const char* name)
{
	eventlist_t* entry = EventList_EntryByName(name);
	return entry ? entry->eventIndex : -1;
}

const char* EventList_NameOfNumber(int number)
{
	eventlist_t* entry = EventList_EntryByNumber(number);
	return entry ? Registry().NameAt(entry->nameIndex) : nullptr;
}

int EventList_TypeOfNumber(int number)
{
	eventlist_t* entry = EventList_EntryByNumber(number);
	return entry ? entry->eventType : -1;
}

void EventList_Clear() { Registry().Empty(); }
void EventList_ResetHighestNumber() { Registry().ResetHighest(); }
int EventList_Version() { return Registry().Version(); }
