/*
 * Records private animation events by name: AI_DeclarePrivateEvent gets the id from the shared
 * event list, then stores the pair in one table.
 */
#include "server/ai_navigation/ai_eventnames.h"

#include "brodel1/containers/stringindexmap.h"
#include "shared/animation/eventlist.h"

CStringIndexMap& AI_EventNames()
{
	// Built on first use, so callers needn't care about initialization order.
	static CStringIndexMap names;
	return names;
}

int EventList_RegisterPrivateEvent(const char* name, int32_t id) { return AI_EventNames().Insert(name, id); }

int AI_DeclarePrivateEvent(const char* name)
{
	const int id = EventList_AddModelPrivateEvent(name);
	EventList_RegisterPrivateEvent(name, id);
	return id;
}
