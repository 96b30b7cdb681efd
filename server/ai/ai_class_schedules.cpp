#include "server/ai/ai_class_schedules.h"

#include <algorithm>
#include <utility>

#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"

CAI_ClassSchedules::CAI_ClassSchedules(const char* className, CAI_ClassScheduleIdSpace* space,
									   CAI_ClassScheduleIdSpace* parentSpace, std::vector<AI_DefaultSymbol> schedules,
									   std::vector<AI_DefaultSymbol> tasks, std::vector<AI_DefaultSymbol> conditions,
									   std::vector<const char*> texts)
	: m_className(className), m_space(space), m_parentSpace(parentSpace), m_schedules(std::move(schedules)),
	  m_tasks(std::move(tasks)), m_conditions(std::move(conditions)), m_texts(std::move(texts))
{
	// The first symbol of a space fixes its base, so each list goes in by local id.
	for (auto* list : {&m_schedules, &m_tasks, &m_conditions})
		std::stable_sort(list->begin(), list->end(),
						 [](const AI_DefaultSymbol& a, const AI_DefaultSymbol& b) { return a.localId < b.localId; });
}

bool CAI_ClassSchedules::EnsureLoaded()
{
	if (m_loadCount != g_AI_SchedulesManager.LoadCount())
	{
		m_loadCount = g_AI_SchedulesManager.LoadCount();
		// A class whose symbols or texts fail stays unloaded, so its NPCs are refused at spawn.
		m_loaded = Define();
	}
	return m_loaded;
}

bool CAI_ClassSchedules::EnsureBehaviorLoaded(bool (*loader)())
{
	if (m_loadCount != g_AI_SchedulesManager.LoadCount())
	{
		loader();
		m_loaded = true;
		m_loadCount = g_AI_SchedulesManager.LoadCount();
	}
	return m_loaded;
}

bool CAI_ClassSchedules::Load()
{
	m_loaded = Define();
	return m_loaded;
}

bool CAI_ClassSchedules::Define()
{
	if (!m_space->Init(m_className, CAI_BaseNPC::GetSchedulingSymbols(), m_parentSpace))
		return false;
	for (const AI_DefaultSymbol& symbol : m_schedules)
		if (!m_space->AddSchedule(symbol.name, symbol.localId, m_className))
			return false;
	for (const AI_DefaultSymbol& symbol : m_tasks)
		if (!m_space->AddTask(symbol.name, symbol.localId, m_className))
			return false;
	for (const AI_DefaultSymbol& symbol : m_conditions)
		if (!m_space->AddCondition(symbol.name, symbol.localId, m_className))
			return false;
	for (const char* text : m_texts)
		if (!g_AI_SchedulesManager.LoadSchedulesFromBuffer(m_className, text, m_space))
			return false;
	return true;
}
