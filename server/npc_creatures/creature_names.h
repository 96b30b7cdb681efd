#pragma once
// What the creature classes share at registration: their private activities
// and animation events are named once per load of the schedule set and the ids
// kept in the classes' statics; and the world's gravity their leaps are worked
// out against.
#include <cstddef>

struct CreatureNamedId
{
	const char* name;
	int* id;
};

// Each activity gets the registry's id (a new private one when the name is new) and a place in the NPC name table.
void RegisterCreatureActivities(const CreatureNamedId* activities, size_t count);
// Each event gets the registry's number (a new private one when the name is new).
void RegisterCreatureEvents(const CreatureNamedId* events, size_t count);

template <size_t N> void RegisterCreatureActivities(const CreatureNamedId (&activities)[N])
{
	RegisterCreatureActivities(activities, N);
}
template <size_t N> void RegisterCreatureEvents(const CreatureNamedId (&events)[N]) { RegisterCreatureEvents(events, N); }

class CAI_ClassSchedules;

// A creature class's registration: its activities and events are named once per load of the schedule set,
// then its schedules are loaded; true when they are.
bool EnsureCreatureClassLoaded(int& namedAtLoad, CAI_ClassSchedules& schedules, const CreatureNamedId* activities,
							   size_t activityCount, const CreatureNamedId* events = nullptr, size_t eventCount = 0);

// "sv_gravity", 600 when the console has none.
float CreatureGravity();
