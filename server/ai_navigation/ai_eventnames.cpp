#include "server/ai_navigation/ai_eventnames.h"

#include "brodel1/containers/stringindexmap.h"

CStringIndexMap& AI_EventNames()
{
	static CStringIndexMap names;
	return names;
}

int EventList_RegisterPrivateEvent(const char* name, int32_t id) { return AI_EventNames().Insert(name, id); }
