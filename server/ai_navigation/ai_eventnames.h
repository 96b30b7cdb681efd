#pragma once
// The names of the animation events NPC classes declare for themselves ("AE_..."),
// with the ids the animation-event list gave them.
#include <cstdint>

class CStringIndexMap;

// Adds the pair without looking for the name first: a name registered twice is held twice. The new entry's
// index.
int EventList_RegisterPrivateEvent(const char* name, int32_t id);
CStringIndexMap& AI_EventNames();
// A class's own animation event, as the class sets up its tables: its number from the animation-event
// list (a new private one when the name is new), recorded here under its name. The number.
int AI_DeclarePrivateEvent(const char* name);
