// The NPC base's class-wide AI state: symbol spaces, the base schedules and the
// NPC activity name table.
#include <memory>

#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_default_schedules.h"
#include "server/ai/ai_schedule.h"
#include "shared/animation/activities.h"

// Holds the symbol spaces of the base NPC class, fills them from the default tables, and keeps the
// table that turns activity names into numbers and back. The three registering methods put
// schedule, condition and task names into one class id space, and LoadDefaultSchedules then reads
// the schedule texts against that same space, so registration has to come first. The activity
// table is separate: it must be created before names are added, and until then, or after it is
// deleted, lookups return fixed fallback values.
CAI_GlobalScheduleNamespace CAI_BaseNPC::gm_SchedulingSymbols;
CAI_ClassScheduleIdSpace CAI_BaseNPC::gm_ClassScheduleIdSpace(true);
CAI_GlobalNamespace CAI_BaseNPC::gm_SquadSlotNamespace;
CAI_LocalIdSpace CAI_BaseNPC::gm_SquadSlotIdSpace(true);
int CAI_BaseNPC::m_nDebugBits = 0;
EHANDLE AIDebugNPC;

namespace
{
// Lookups ignore case; an id answers the first name added with it.
struct ActivityNameTable
{
	CAI_SymbolRegistry names;
	// Counts additions rather than distinct ids, so a second name for the same id raises it too.
	int count = 0;
};
std::unique_ptr<ActivityNameTable> g_activityNames;

// Both the order and the length come from the shared activity list. InitDefaultActivityNames uses
// the activity number as the index, so the numbers must run from zero without gaps, in list order.
const char* const kActivityNames[] = {
#define QV_ACTIVITY_NAME(name) #name,
	QV_SHARED_ACTIVITIES(QV_ACTIVITY_NAME)
#undef QV_ACTIVITY_NAME
};

// Stops at the first symbol the space refuses, which leaves the later entries of that table
// unregistered.
void Register(const AI_DefaultSymbol* symbols, int count, CAI_LocalIdSpace& space, const char* kind)
{
	for (int i = 0; i < count; ++i)
		if (!space.AddSymbol(symbols[i].name, symbols[i].localId, kind, "CAI_BaseNPC"))
			return;
}
} // namespace

void CAI_BaseNPC::RegisterDefaultSchedules()
{
	Register(g_AI_DefaultSchedules, g_AI_NumDefaultSchedules, gm_ClassScheduleIdSpace.m_ScheduleIds, "schedule");
}

void CAI_BaseNPC::RegisterDefaultConditions()
{
	Register(g_AI_DefaultConditions, g_AI_NumDefaultConditions, gm_ClassScheduleIdSpace.m_ConditionIds, "condition");
}

void CAI_BaseNPC::RegisterDefaultTasks()
{
	Register(g_AI_DefaultTasks, g_AI_NumDefaultTasks, gm_ClassScheduleIdSpace.m_TaskIds, "task");
}

bool CAI_BaseNPC::LoadDefaultSchedules()
{
	// The first text that fails to load ends the loop, and the texts after it are not tried.
	for (int i = 0; i < g_AI_NumDefaultScheduleTexts; ++i)
		if (!g_AI_SchedulesManager.LoadSchedulesFromBuffer("CAI_BaseNPC", g_AI_DefaultScheduleTexts[i],
														   &gm_ClassScheduleIdSpace))
			return false;
	return true;
}

// Creating the table again frees the old one with its names, so they must be added anew.
void CAI_BaseNPC::CreateActivityNameTable() { g_activityNames = std::make_unique<ActivityNameTable>(); }
void CAI_BaseNPC::DeleteActivityNameTable() { g_activityNames.reset(); }

void CAI_BaseNPC::InitDefaultActivityNames()
{
	AddActivityToNameTable("ACT_INVALID", ACT_INVALID);
	// The bound is inclusive. An activity placed after ACT_OBJ_DETERIORATING would get no name
	// here.
	for (int id = 0; id <= ACT_OBJ_DETERIORATING && g_activityNames; ++id)
		AddActivityToNameTable(kActivityNames[id], id);
}

void CAI_BaseNPC::AddActivityToNameTable(const char* name, int id)
{
	if (!g_activityNames || !name)
		return;
	g_activityNames->names.Add(name, id);
	++g_activityNames->count;
}

const char* CAI_BaseNPC::GetActivityName(int id)
{
	if (!g_activityNames)
		return "!!INVALID!!";
	return g_activityNames->names.Name(id);
}

// Gives -1 when there is no table or no name to look up.
int CAI_BaseNPC::GetActivityID(const char* name)
{
	if (!g_activityNames || !name)
		return -1;
	return g_activityNames->names.Find(name);
}

int CAI_BaseNPC::NumActivityNames() { return g_activityNames ? g_activityNames->count : 0; }
