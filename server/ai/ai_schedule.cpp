/*
 * Turns schedule text into CAI_Schedule records, kept in one linked list that the manager owns.
 * The names of schedules, tasks and conditions must be registered in the symbol tables before any
 * text is parsed, because the parser resolves each name through them. Records are found by name or
 * global id, while the task and schedule ids inside a task are local to the class whose id space
 * is passed in. Interrupt conditions become bits counted from AI_GLOBAL_BASE. A mistake in the
 * default definitions does not stop the load but sets a debug bit that disables the AI.
 */
#include "server/ai/ai_schedule.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/brodel0/dbg.h"
#include "platform/engine/engine_server.h"
#include "platform/quenlib/qstrings.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai_navigation/ai_hint.h"
#include "server/entry/engine_interfaces.h"

CAI_SchedulesManager g_AI_SchedulesManager;

namespace
{
struct NamedValue
{
	const char* name;
	// Wide enough to hold 0x80000000 as a positive number, which leaves -1 free for a failed
	// lookup.
	int64_t value;
};

// Searches in table order, ignoring case, and gives -1 when the name is not there.
int64_t LookUp(const NamedValue* table, int count, const char* name)
{
	for (int i = 0; i < count; ++i)
		if (Q_strcasecmp(table[i].name, name) == 0)
			return table[i].value;
	return -1;
}

const NamedValue kStates[] = {{"NONE", 0},   {"IDLE", 1},     {"ALERT", 2}, {"COMBAT", 3},
							  {"SCRIPT", 4}, {"PLAYDEAD", 5}, {"PRONE", 6}, {"DEAD", 7}};
// Each value is a single bit, so it survives unchanged when the parser stores it in a task's float
// argument.
const NamedValue kMemoryBits[] = {
	{"PROVOKED", 0x1},		   {"INCOVER", 0x2},		  {"SUSPICIOUS", 0x4},		 {"PATH_FAILED", 0x20},
	{"FLINCHED", 0x40},		   {"TOURGUIDE", 0x100},	  {"LOCKED_HINT", 0x400},	 {"TURNING", 0x2000},
	{"TURNHACK", 0x4000},	   {"CUSTOM4", 0x10000000},	  {"CUSTOM3", 0x20000000},	 {"CUSTOM2", 0x40000000},
	{"CUSTOM1", 0x80000000ll}};
const NamedValue kPaths[] = {{"TRAVEL", 0}, {"LOS", 1}, {"COVER", 2}};
const NamedValue kGoals[] = {{"ENEMY", 0}, {"TARGET", 1}, {"ENEMY_LKP", 2}, {"SAVED_POSITION", 3}};

// Takes the length from the array's type, so a table can grow without a count to keep in step.
template <int N>
int64_t LookUp(const NamedValue (&table)[N], const char* name)
{
	return LookUp(table, N, name);
}

// Reads schedule text one token at a time through the engine's token reader.
class CScheduleTokens
{
public:
	// The text is not copied and must outlive the reader.
	explicit CScheduleTokens(const char* text) : m_data(text) {}
	// Returns the reader's own buffer, which the next call overwrites, so callers copy a token
	// they need for longer. Once the text ends, m_data stays null and each further call gives an
	// empty token.
	const char* Next()
	{
		m_data = m_data ? engine->ParseFile(m_data, m_token, sizeof(m_token)) : nullptr;
		if (!m_data)
			m_token[0] = '\0';
		return m_token;
	}
	const char* Current() const { return m_token; }
	bool Is(const char* word) const { return Q_strcasecmp(m_token, word) == 0; }
	bool AtEnd() const { return m_token[0] == '\0'; }

private:
	const char* m_data;
	char m_token[1024] = {};
};

// Passes -1 through, so callers have one value to test for an unknown name. Without an id space
// the base is simply taken off: 1000000004 becomes 4.
int MakeLocal(int globalId, const CAI_LocalIdSpace* space)
{
	if (globalId == -1)
		return -1;
	return space ? space->GlobalToLocal(globalId) : globalId - AI_GLOBAL_BASE;
}
} // namespace

CAI_Schedule::CAI_Schedule(const char* name, int globalId) : m_iScheduleID(globalId)
{
	const size_t length = std::strlen(name);
	// The record keeps its own copy, terminator included, because the caller's string may be
	// short-lived.
	m_pName = new char[length + 1];
	std::memcpy(m_pName, name, length + 1);
}

CAI_Schedule::~CAI_Schedule()
{
	delete[] m_pTaskList;
	delete[] m_pName;
}

// Takes a global condition id: 1000000033 asks for bit 33 of the mask.
bool CAI_Schedule::HasInterrupt(int condition) const
{
	return m_InterruptMask.IsBitSet(condition - AI_GLOBAL_BASE);
}

CAI_SchedulesManager::~CAI_SchedulesManager()
{
	// The records go without the load-count step: nothing compiles after this.
	while (CAI_Schedule* schedule = m_pAllSchedules)
	{
		// The head moves on before the delete, since the link to the next record lies inside the
		// one being freed.
		m_pAllSchedules = schedule->m_pNextSchedule;
		delete schedule;
	}
}

int CAI_SchedulesManager::GetStateID(const char* name) { return static_cast<int>(LookUp(kStates, name)); }
int CAI_SchedulesManager::GetPathID(const char* name) { return static_cast<int>(LookUp(kPaths, name)); }
int CAI_SchedulesManager::GetGoalID(const char* name) { return static_cast<int>(LookUp(kGoals, name)); }

int CAI_SchedulesManager::GetMemoryID(const char* name)
{
	// The top bit is kept as the int with the same 32 bits.
	const int64_t bits = LookUp(kMemoryBits, name);
	// CUSTOM1, 0x80000000, comes out as -2147483648, so it cannot be mistaken for the -1 of an
	// unknown name. Callers must therefore compare with -1 and not test for a negative number.
	return bits == -1 ? -1 : static_cast<int>(static_cast<uint32_t>(bits));
}

// Puts the new record at the head of the list, which owns it from then on. Duplicates are not
// looked for here; the loader checks the name beforehand.
CAI_Schedule* CAI_SchedulesManager::CreateSchedule(const char* name, int globalId)
{
	CAI_Schedule* schedule = new CAI_Schedule(name, globalId);
	schedule->m_pNextSchedule = m_pAllSchedules;
	m_pAllSchedules = schedule;
	return schedule;
}

CAI_Schedule* CAI_SchedulesManager::GetScheduleByGlobalId(int globalId)
{
	for (CAI_Schedule* schedule = m_pAllSchedules; schedule; schedule = schedule->m_pNextSchedule)
		if (schedule->GetId() == globalId)
			return schedule;
	const char* name = CAI_BaseNPC::GetSchedulingSymbols()->ScheduleIdToSymbol(globalId);
	// The symbol table gives null for an id that was not handed out, and null must not reach the
	// %s.
	Msg("Couldn't find schedule (%s)\n", name ? name : "(null)");
	return nullptr;
}

// A miss prints nothing, unlike the search by id, because the loader expects one for each new
// schedule.
CAI_Schedule* CAI_SchedulesManager::GetScheduleByName(const char* name)
{
	for (CAI_Schedule* schedule = m_pAllSchedules; schedule; schedule = schedule->m_pNextSchedule)
		if (Q_strcasecmp(schedule->GetName(), name) == 0)
			return schedule;
	return nullptr;
}

int CAI_SchedulesManager::NumSchedules() const
{
	int count = 0;
	for (const CAI_Schedule* schedule = m_pAllSchedules; schedule; schedule = schedule->m_pNextSchedule)
		++count;
	return count;
}

void CAI_SchedulesManager::DeleteAllSchedules()
{
	// Wraps to 0, as adding to INT_MAX would overflow. Pointers to schedules obtained before this
	// call are dead after it.
	m_loadCount = m_loadCount == INT_MAX ? 0 : m_loadCount + 1;
	while (CAI_Schedule* schedule = m_pAllSchedules)
	{
		m_pAllSchedules = schedule->m_pNextSchedule;
		delete schedule;
	}
}

// Empties the name tables, so it belongs before InitDefaultSchedules, which fills them.
void CAI_SchedulesManager::CreateStringRegistries()
{
	CAI_BaseNPC::GetSchedulingSymbols()->Clear();
	CAI_BaseNPC::GetSquadSlotNamespace().Clear();
	CAI_BaseNPC::CreateActivityNameTable();
}

void CAI_SchedulesManager::DestroyStringRegistries()
{
	CAI_BaseNPC::DeleteActivityNameTable();
	CAI_BaseNPC::GetSchedulingSymbols()->Clear();
	CAI_BaseNPC::GetSquadSlotNamespace().Clear();
}

void CAI_SchedulesManager::InitDefaultSchedules()
{
	CAI_ClassScheduleIdSpace& root = CAI_BaseNPC::AccessClassScheduleIdSpaceDirect();
	root.SetClassName("CAI_BaseNPC");
	CAI_GlobalScheduleNamespace* symbols = CAI_BaseNPC::GetSchedulingSymbols();
	// Ties the root's three id spaces to their global tables. The registrations below add to these
	// spaces, so if one cannot be set up nothing is registered, squad slots included.
	if (!root.m_ScheduleIds.Init(&symbols->m_ScheduleNamespace) || !root.m_TaskIds.Init(&symbols->m_TaskNamespace) ||
		!root.m_ConditionIds.Init(&symbols->m_ConditionNamespace))
		return;
	CAI_BaseNPC::RegisterDefaultSchedules();
	CAI_BaseNPC::RegisterDefaultConditions();
	CAI_BaseNPC::RegisterDefaultTasks();
	CAI_BaseNPC::InitDefaultActivityNames();

	CAI_GlobalNamespace& slots = CAI_BaseNPC::GetSquadSlotNamespace();
	// Slots have no local id space here: they go straight into their global table under
	// consecutive ids.
	slots.AddSymbol("SQUAD_SLOT_ATTACK1", AI_GLOBAL_BASE);
	slots.AddSymbol("SQUAD_SLOT_ATTACK2", AI_GLOBAL_BASE + 1);
	slots.AddSymbol("SQUAD_SLOT_INVESTIGATE_SOUND", AI_GLOBAL_BASE + 2);
}

bool CAI_SchedulesManager::LoadAllSchedules()
{
	// Any record in the list means the defaults were loaded, so a repeated call does nothing until
	// DeleteAllSchedules has emptied it.
	if (m_pAllSchedules)
		return true;
	InitDefaultSchedules();
	if (!CAI_BaseNPC::LoadDefaultSchedules())
	{
		// Broken default text is not reported through the return value: the AI is switched off by
		// this bit and the caller still gets true.
		CAI_BaseNPC::m_nDebugBits |= bits_debugDisableAI;
		DevMsg("ERROR:  Mistake in default schedule definitions, AI Disabled.\n");
	}
	return true;
}

int LookupGlobalTaskId(const char* name) { return CAI_BaseNPC::GetSchedulingSymbols()->TaskSymbolToId(name); }

// Reads blocks of the form "Schedule name Tasks task argument ... Interrupts condition ...". For
// "Schedule SCHED_X Tasks TASK_Y 2 Interrupts COND_IN_PVS", with all names registered, the record
// gets one task with argument 2.0 and the mask bit of COND_IN_PVS. False means a malformed or
// repeated definition. True also covers text that does not begin with "Schedule" and a schedule
// name that nobody registered. Schedules completed before a stop stay in the list.
bool CAI_SchedulesManager::LoadSchedulesFromBuffer(const char* className, const char* text,
												   CAI_ClassScheduleIdSpace* idSpace)
{
	CAI_GlobalScheduleNamespace* symbols = CAI_BaseNPC::GetSchedulingSymbols();
	CAI_LocalIdSpace* taskSpace = idSpace ? &idSpace->m_TaskIds : nullptr;
	CAI_LocalIdSpace* scheduleSpace = idSpace ? &idSpace->m_ScheduleIds : nullptr;
	CScheduleTokens tokens(text);

	tokens.Next();
	if (!tokens.Is("Schedule"))
		return true;

	while (tokens.Is("Schedule"))
	{
		// Copied, because the next read overwrites the token buffer.
		const std::string name = tokens.Next();
		const char* schedName = name.c_str();
		if (GetScheduleByName(schedName))
		{
			DevMsg("ERROR: file contains a schedule (%s) that has already been defined!\n", schedName);
			DevMsg("       Aborting schedule load.\n");
			return false;
		}
		const int scheduleId = symbols->ScheduleSymbolToId(schedName);
		if (scheduleId == -1)
		{
			// A name no class registered ends this text, and the caller goes on with its next one.
			DevMsg("ERROR: LoadSchd (%s): Unknown schedule type (%s)\n", className, schedName);
			return true;
		}
		// Linked in before its body is read, so a second block with the same name further down the
		// text is caught by the check above.
		CAI_Schedule* schedule = CreateSchedule(schedName, scheduleId);

		tokens.Next();
		if (!tokens.Is("Tasks"))
		{
			DevMsg("ERROR: LoadSchd (%s): (%s) Malformed AI Schedule.  Expecting 'Tasks' keyword.\n", className,
				   schedName);
			return false;
		}

		std::vector<ScheduleTask> tasks;
		tokens.Next();
		while (!tokens.AtEnd() && !tokens.Is("Interrupts"))
		{
			// Tested before a task is added, so exactly MAX_TASKS_PER_SCHEDULE tasks are still
			// accepted.
			if (static_cast<int>(tasks.size()) == MAX_TASKS_PER_SCHEDULE)
			{
				DevMsg("ERROR: LoadSchd (%s): (%s) More than %d tasks!\n", className, schedName,
					   MAX_TASKS_PER_SCHEDULE);
				return false;
			}
			const std::string taskName = tokens.Current();
			ScheduleTask task{MakeLocal(LookupGlobalTaskId(taskName.c_str()), taskSpace), 0.0f};
			if (task.iTask == -1)
			{
				DevMsg("ERROR: LoadSchd (%s): (%s) Unknown task %s!\n", className, schedName, taskName.c_str());
				return false;
			}

			tokens.Next();
			// A kind keyword needs ':' before its value.
			auto expectColon = [&](const char* kindText) {
				// On success the current token is the value after the colon: for "Activity :
				// ACT_X" that is ACT_X. The branches below rely on this when they look the value
				// up.
				tokens.Next();
				if (tokens.Is(":"))
				{
					tokens.Next();
					return true;
				}
				DevMsg("ERROR: LoadSchd (%s): (%s) Malformed AI Schedule.  Expecting ':' after type '%s\n",
					   className, schedName, kindText);
				return false;
			};
			if (tokens.Is("Activity"))
			{
				if (!expectColon("ACTIVITY."))
					return false;
				const int activity = CAI_BaseNPC::GetActivityID(tokens.Current());
				if (activity == -1)
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Unknown activity %s!\n", className, schedName,
						   tokens.Current());
					return false;
				}
				task.flTaskData = static_cast<float>(activity);
			}
			else if (tokens.Is("Task"))
			{
				if (!expectColon("ACTIVITY."))
					return false;
				const int id = MakeLocal(LookupGlobalTaskId(tokens.Current()), taskSpace);
				if (id == -1)
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Unknown task %s!\n", className, schedName, tokens.Current());
					return false;
				}
				// The local id is what makes this fit: a float has 24 bits of precision, so a
				// global id such as 1000000003 would be rounded to 1000000000.
				task.flTaskData = static_cast<float>(id);
			}
			else if (tokens.Is("Schedule"))
			{
				if (!expectColon("ACTIVITY."))
					return false;
				// The named schedule only has to be registered, not loaded, so a task may refer to
				// one defined later in the text.
				const int id = MakeLocal(symbols->ScheduleSymbolToId(tokens.Current()), scheduleSpace);
				if (id == -1)
				{
					DevMsg("ERROR: LoadSchd %d (%s): (%s) Unknown shedule %s!\n", 327, className, schedName,
						   tokens.Current());
					return false;
				}
				task.flTaskData = static_cast<float>(id);
			}
			else if (tokens.Is("State") || tokens.Is("Memory"))
			{
				// Noted now, because expectColon moves on and the keyword is no longer the current
				// token afterwards.
				const bool isState = tokens.Is("State");
				if (!expectColon("STATE."))
					return false;
				const int value =
					isState ? GetStateID(tokens.Current()) : GetMemoryID(tokens.Current());
				if (value == -1)
				{
					DevMsg("ERROR: LoadSchd %d (%s): (%s) Unknown shedule %s!\n", isState ? 348 : 370, className,
						   schedName, tokens.Current());
					return false;
				}
				task.flTaskData = static_cast<float>(value);
			}
			else if (tokens.Is("Path"))
			{
				if (!expectColon("PATH."))
					return false;
				const int value = GetPathID(tokens.Current());
				if (value == -1)
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Unknown path type %s!\n", className, schedName,
						   tokens.Current());
					return false;
				}
				task.flTaskData = static_cast<float>(value);
			}
			else if (tokens.Is("Goal"))
			{
				if (!expectColon("GOAL."))
					return false;
				const int value = GetGoalID(tokens.Current());
				if (value == -1)
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Unknown goal type  %s!\n", className, schedName,
						   tokens.Current());
					return false;
				}
				task.flTaskData = static_cast<float>(value);
			}
			else if (tokens.Is("HintFlags"))
			{
				tokens.Next();
				if (!tokens.Is(":"))
				{
					DevMsg("ERROR: LoadSchd (%s): (%s) Malformed AI Schedule.  Expecting ':' after type 'HINTFLAG'\n",
						   className, schedName);
					return false;
				}
				tokens.Next();
				task.flTaskData = static_cast<float>(CAI_HintManager::GetFlags(tokens.Current()));
			}
			else if (tokens.Is("Interrupts") || Q_strnicmp(tokens.Current(), "TASK_", 5) == 0)
			{
				// Each task takes exactly one argument. Finding a task name or "Interrupts" in its
				// place means the argument was left out; without this check the word would be read
				// as the number 0 and the next task would be lost.
				Warning("ERROR: LoadSchd (%s): (%s) Bad syntax at task #%d (wasn't expecting %s)\n", className,
						schedName, static_cast<int>(tasks.size()), tokens.Current());
				return false;
			}
			else
			{
				task.flTaskData = static_cast<float>(std::atof(tokens.Current()));
			}

			// Kept for the message below, since the next read replaces it.
			const std::string argument = tokens.Current();
			tokens.Next();
			// A colon at this point follows something that is not a known keyword. In "Speed : 5",
			// Speed is read as the number 0 and the colon then gives the mistake away.
			if (tokens.Is(":"))
			{
				DevMsg("ERROR: LoadSchd (%s): Schedule (%s),\n        Task (%s), has a malformed AI Task Argument = "
					   "(%s)\n",
					   className, schedName, taskName.c_str(), argument.c_str());
				return false;
			}
			tasks.push_back(task);
		}

		schedule->m_iNumTasks = static_cast<int>(tasks.size());
		if (!tasks.empty())
		{
			// The array belongs to the schedule and is freed in its destructor.
			schedule->m_pTaskList = new ScheduleTask[tasks.size()];
			std::memcpy(schedule->m_pTaskList, tasks.data(), tasks.size() * sizeof(ScheduleTask));
		}

		// Steps over "Interrupts". If the text ended instead, the token stays empty and the loop
		// below does not run.
		tokens.Next();
		while (!tokens.AtEnd() && !tokens.Is("Schedule"))
		{
			// Conditions stay global less the base, not local to the class, to match HasInterrupt:
			// COND_IN_PVS at 1000000001 is bit 1 for all classes.
			const int condition = symbols->ConditionSymbolToId(tokens.Current());
			// Unlike an unknown task, an unknown condition does not end the load: it is reported
			// and the schedule goes without that interrupt.
			if (condition == -1)
				DevMsg("ERROR: LoadSchd (%s): Schedule (%s), Unknown condition %s!\n", className, schedName,
					   tokens.Current());
			else
				schedule->m_InterruptMask.Set(condition - AI_GLOBAL_BASE);
			tokens.Next();
		}
	}
	return true;
}
