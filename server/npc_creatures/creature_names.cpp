/*
 * Registers the names of creature activities and events, writing each id through the pointer in
 * the caller's table, and repeats this when the schedule set's load count changes.
 */
#include "server/npc_creatures/creature_names.h"

#include "brodel1/convar/convar.h"
#include "platform/engine/convar_registry.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_class_schedules.h"
#include "server/ai/ai_schedule.h"
#include "server/ai_navigation/ai_eventnames.h"
#include "server/entry/engine_interfaces.h"

void RegisterCreatureActivities(const CreatureNamedId* activities, size_t count)
{
	for (size_t i = 0; i < count; ++i)
	{
		*activities[i].id = AI_DeclarePrivateActivity(activities[i].name);
	}
}

void RegisterCreatureEvents(const CreatureNamedId* events, size_t count)
{
	for (size_t i = 0; i < count; ++i)
		*events[i].id = AI_DeclarePrivateEvent(events[i].name);
}

float CreatureGravity()
{
	// A missing console interface and a missing variable both end in the default.
	ConVar* gravity = cvar ? cvar->FindVar("sv_gravity") : nullptr;
	return gravity ? gravity->GetFloat() : 600.0f;
}

bool EnsureCreatureClassLoaded(int& namedAtLoad, CAI_ClassSchedules& schedules, const CreatureNamedId* activities,
							   size_t activityCount, const CreatureNamedId* events, size_t eventCount)
{
	// The caller keeps namedAtLoad between calls, so naming is skipped until the count moves on;
	// EnsureLoaded below runs either way.
	if (namedAtLoad != g_AI_SchedulesManager.LoadCount())
	{
		namedAtLoad = g_AI_SchedulesManager.LoadCount();
		RegisterCreatureActivities(activities, activityCount);
		RegisterCreatureEvents(events, eventCount);
	}
	return schedules.EnsureLoaded();
}
