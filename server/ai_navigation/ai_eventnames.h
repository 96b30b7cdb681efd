#pragma once
// The names of the animation events NPC classes declare for themselves ("AE_..."),
// with the ids the animation-event list gave them.
#include <cstdint>

class CStringIndexMap;

// Adds the pair without looking for the name first: a name registered twice is held twice. The new entry's
// index.
int EventList_RegisterPrivateEvent(const char* name, int32_t id);
CStringIndexMap& AI_EventNames();
