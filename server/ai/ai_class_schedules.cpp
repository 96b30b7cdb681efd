/*
 * Enters one NPC class's schedule, task, condition and squad-slot names into its id spaces, then
 * compiles its schedule texts. The constructor and SetSquadSlots only store and sort the lists.
 * The Ensure methods compare the remembered load count with the schedule manager's and start a
 * definition when the two differ. Define does the work in a fixed order (spaces, symbols, texts)
 * and gives up at the first failure.
 */
#include "server/ai/ai_class_schedules.h"

#include <algorithm>
#include <utility>

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"
#include "shared/animation/activitylist.h"

int AI_DeclarePrivateActivity(const char* name)
{
	// The registry and the name table are checked separately, so declaring a name twice returns
	// the same id, and a name that is registered but not in the table is still entered there.
	int id = ActivityList_IndexForName(name);
	if (id < 0)
		id = ActivityList_RegisterPrivateActivity(name);
	if (CAI_BaseNPC::GetActivityID(name) < 0)
		CAI_BaseNPC::AddActivityToNameTable(name, id);
	return id;
}

namespace
{
void SortByLocalId(std::vector<AI_DefaultSymbol>* list)
{
	// Ids 7, 5, 6 come out as 5, 6, 7, so 5 goes in first; entries with equal ids keep their
	// declared order.
	std::stable_sort(list->begin(), list->end(),
					 [](const AI_DefaultSymbol& a, const AI_DefaultSymbol& b) { return a.localId < b.localId; });
}
} // namespace

CAI_ClassSchedules::CAI_ClassSchedules(const char* className, CAI_ClassScheduleIdSpace* space,
									   CAI_ClassScheduleIdSpace* parentSpace, std::vector<AI_DefaultSymbol> schedules,
									   std::vector<AI_DefaultSymbol> tasks, std::vector<AI_DefaultSymbol> conditions,
									   std::vector<const char*> texts)
	: m_className(className), m_space(space), m_parentSpace(parentSpace), m_schedules(std::move(schedules)),
	  m_tasks(std::move(tasks)), m_conditions(std::move(conditions)), m_texts(std::move(texts))
{
	// The first symbol of a space fixes its base, so each list goes in by local id.
	for (auto* list : {&m_schedules, &m_tasks, &m_conditions})
		SortByLocalId(list);
}

void CAI_ClassSchedules::SetSquadSlots(CAI_LocalIdSpace* space, std::vector<AI_DefaultSymbol> slots)
{
	// Call this before the class is first defined: set later, the slots wait until the load count
	// moves again.
	m_squadSlotSpace = space;
	m_squadSlots = std::move(slots);
	SortByLocalId(&m_squadSlots);
}

bool CAI_ClassSchedules::EnsureLoaded()
{
	if (m_loadCount != g_AI_SchedulesManager.LoadCount())
	{
		// Stored before Define runs, so a failed definition is not tried again at the same count.
		m_loadCount = g_AI_SchedulesManager.LoadCount();
		// Once defined for this level the class counts as loaded whatever the definition reported: a schedule that
		// failed to compile is simply not found, and its NPCs fall back on the schedules they have.
		Define(false);
		m_loaded = true;
	}
	return m_loaded;
}

bool CAI_ClassSchedules::EnsureLoadedWhole()
{
	if (m_loadCount != g_AI_SchedulesManager.LoadCount())
	{
		m_loadCount = g_AI_SchedulesManager.LoadCount();
		m_loaded = Define(false);
	}
	return m_loaded;
}

bool CAI_ClassSchedules::EnsureBehaviorLoaded(bool (*loader)())
{
	if (m_loadCount != g_AI_SchedulesManager.LoadCount())
	{
		// A loader that ends in Load may leave the flag false; the next line overrides that.
		loader();
		m_loaded = true;
		m_loadCount = g_AI_SchedulesManager.LoadCount();
	}
	return m_loaded;
}

bool CAI_ClassSchedules::Load()
{
	m_loaded = Define(true);
	return m_loaded;
}

bool CAI_ClassSchedules::AddClassCondition(CAI_ClassScheduleIdSpace* space, const AI_DefaultSymbol& symbol,
										   const char* className, bool printed, bool alwaysWarn)
{
	// Condition sets hold 256 positions shared by every class: one past them would have no bit.
	const CAI_GlobalNamespace& conditions = CAI_BaseNPC::GetSchedulingSymbols()->m_ConditionNamespace;
	// If 256 positions are taken the difference is 256 and the condition is skipped; at 255 one
	// more still fits.
	if (conditions.NextGlobalBase() - AI_GLOBAL_BASE >= MAX_CONDITIONS)
	{
		if (printed)
			Msg("Exceeded max number of conditions (%d), ignoring condition %s\n", MAX_CONDITIONS, symbol.name);
		else if (alwaysWarn)
			Warning("Exceeded max number of conditions (%d), ignoring condition %s\n", MAX_CONDITIONS, symbol.name);
		else
			DevWarning("Exceeded max number of conditions (%d), ignoring condition %s\n", MAX_CONDITIONS, symbol.name);
		// Skipping counts as success, because false would make Define abandon the class's
		// remaining symbols and texts.
		return true;
	}
	return space->AddCondition(symbol.name, symbol.localId, className);
}

bool CAI_ClassSchedules::Define(bool behavior)
{
	if (!m_space->Init(m_className, CAI_BaseNPC::GetSchedulingSymbols(), m_parentSpace))
		return false;
	// Without SetSquadSlots the space is null and the slot list empty, so the slot loop below
	// never uses the null pointer.
	if (m_squadSlotSpace &&
		!m_squadSlotSpace->Init(&CAI_BaseNPC::GetSquadSlotNamespace(), &CAI_BaseNPC::AccessSquadSlotIdSpaceDirect()))
		return false;
	for (const AI_DefaultSymbol& symbol : m_schedules)
		if (!m_space->AddSchedule(symbol.name, symbol.localId, m_className))
			return false;
	for (const AI_DefaultSymbol& symbol : m_tasks)
		if (!m_space->AddTask(symbol.name, symbol.localId, m_className))
			return false;
	for (const AI_DefaultSymbol& symbol : m_conditions)
		if (!AddClassCondition(m_space, symbol, m_className, behavior, m_alwaysWarnOfOverflow))
			return false;
	for (const AI_DefaultSymbol& symbol : m_squadSlots)
		if (!m_squadSlotSpace->AddSymbol(symbol.name, symbol.localId, "squadslot", m_className))
			return false;
	// Texts go last because they are parsed against m_space, which must already hold the names
	// they use.
	for (const char* text : m_texts)
		if (!g_AI_SchedulesManager.LoadSchedulesFromBuffer(m_className, text, m_space))
			return false;
	return true;
}
