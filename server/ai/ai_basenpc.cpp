// The NPC base: bring-up, the think tick, conditions and the schedule loop.
#include "server/ai/ai_basenpc.h"

#include <algorithm>
#include <cmath>

#include "brodel1/convar/convar.h"
#include "platform/brodel0/dbg.h"
#include "platform/engine/globalvars.h"
#include "platform/engine/random.h"
#include "server/ai/activities.h"
#include "server/ai/ai_schedule.h"
#include "server/entry/engine_interfaces.h"
#include "server/entry/util.h"

int CAI_BaseNPC::m_nDebugPauseIndex = 0;

namespace
{
float Now() { return gpGlobals ? gpGlobals->curtime : 0.0f; }

// The think interval of an NPC in its normal state.
constexpr float kThinkInterval = 0.1f;
constexpr int kMaxPasses = 10;
constexpr int kMaxTaskRuns = 8;

const char* const kFailureTexts[NUM_FAIL_CODES] = {
	"No failure",
	"No Target",
	"Weapon owned by someone else",
	"Weapon/Item doesn't exist",
	"No hint node",
	"Schedule not found",
	"Don't have an enemy",
	"Found no backaway node",
	"Couldn't find cover",
	"Couldn't find flank",
	"Couldn't find shoot position",
	"Don't have a route",
	"Don't have a route: no goal",
	"Don't have a route: blocked",
	"Don't have a route: illegal move",
	"Couldn't walk to target",
	"Node already locked",
	"No sound present",
	"No scent present",
	"Bad activity",
	"No goal entity",
	"No player",
	"Can't reach any nodes",
	"No AI Network to Use",
	"Bad position to Target",
	"Route Destination No Longer Valid",
	"Stuck on top of something",
	"Item has been taken",
};
} // namespace

const char* TaskFailureText(int code)
{
	return code >= 0 && code < NUM_FAIL_CODES ? kFailureTexts[code] : "Custom failure";
}

BEGIN_DATADESC(CAI_BaseNPC)
DEFINE_FIELD(m_IdealSchedule, FIELD_INTEGER)
DEFINE_FIELD(m_failSchedule, FIELD_INTEGER)
DEFINE_FIELD(m_afMemory, FIELD_INTEGER)
DEFINE_FIELD(m_flWaitFinished, FIELD_TIME)
DEFINE_THINKFUNC(CallNPCThink)
END_DATADESC()

CAI_BaseNPC::CAI_BaseNPC()
{
	// A new NPC starts every "ai_step" count afresh.
	m_nDebugPauseIndex = 0;
}

void CAI_BaseNPC::Precache()
{
	if (!AreClassSchedulesLoaded())
	{
		DevMsg("ERROR: Rejecting spawn of %s as error in NPC's schedules.\n", GetDebugName());
		UTIL_Remove(this);
		return;
	}
	BaseClass::Precache();
}

void CAI_BaseNPC::NPCInit()
{
	m_InverseIgnoreConditions.SetAll();
	if (m_NPCState == NPC_STATE_NONE)
		m_NPCState = NPC_STATE_IDLE;
	m_IdealNPCState = m_NPCState;
	SetActivity(ACT_IDLE);
	SetThink(&CAI_BaseNPC::CallNPCThink);
	SetNextThink(Now() + kThinkInterval);
}

void CAI_BaseNPC::CallNPCThink() { NPCThink(); }

void CAI_BaseNPC::NPCThink()
{
	SetNextThink(Now() + kThinkInterval);
	if (CanRunAI())
		RunAI();
	StudioFrameAdvance();
}

bool CAI_BaseNPC::CanRunAI()
{
	if (m_nDebugBits & bits_debugDisableAI)
	{
		SetActivity(ACT_IDLE);
		return false;
	}
	if (m_nDebugBits & bits_debugStepAI)
	{
		if (m_nDebugCurIndex < m_nDebugPauseIndex)
		{
			SetPlaybackRate(1.0f);
			return true;
		}
		SetPlaybackRate(0.0f);
		return false;
	}
	return true;
}

void CAI_BaseNPC::RunAI()
{
	GatherConditions();
	MaintainSchedule();
}

void CAI_BaseNPC::GatherConditions()
{
	// Sight, hearing and enemies come with the senses; the NPC only keeps track
	// of whether a client could see it.
	if (UTIL_FindClientInPVS(edict()))
		SetCondition(COND_IN_PVS);
	else
		ClearCondition(COND_IN_PVS);
	m_bConditionsGathered = true;
}

// --- conditions ---------------------------------------------------------------------------------

namespace
{
int ConditionBit(CAI_BaseNPC* npc, int condition)
{
	if (AI_IdIsLocal(condition))
		condition = npc->GetClassScheduleIdSpace()->ConditionLocalToGlobal(condition);
	if (condition == -1 || condition == AI_ERROR_ID)
		return -1;
	return condition - AI_GLOBAL_BASE;
}
} // namespace

void CAI_BaseNPC::SetCondition(int condition) { m_Conditions.Set(ConditionBit(this, condition)); }
void CAI_BaseNPC::ClearCondition(int condition) { m_Conditions.Clear(ConditionBit(this, condition)); }

bool CAI_BaseNPC::HasCondition(int condition) const
{
	return m_Conditions.IsBitSet(ConditionBit(const_cast<CAI_BaseNPC*>(this), condition));
}

bool CAI_BaseNPC::HasInterruptCondition(int condition) const
{
	if (!m_pSchedule)
		return false;
	const int bit = ConditionBit(const_cast<CAI_BaseNPC*>(this), condition);
	return m_Conditions.IsBitSet(bit) && m_pSchedule->InterruptMask().IsBitSet(bit);
}

const char* CAI_BaseNPC::TaskName(int taskId)
{
	if (AI_IdIsLocal(taskId))
		taskId = GetClassScheduleIdSpace()->TaskLocalToGlobal(taskId);
	return gm_SchedulingSymbols.TaskIdToSymbol(taskId);
}

const char* CAI_BaseNPC::ConditionName(int conditionId)
{
	if (AI_IdIsLocal(conditionId))
		conditionId = GetClassScheduleIdSpace()->ConditionLocalToGlobal(conditionId);
	return gm_SchedulingSymbols.ConditionIdToSymbol(conditionId);
}

void CAI_BaseNPC::TaskText(const char* format, const char* text) const
{
	if (m_debugOverlays & OVERLAY_TASK_TEXT_BIT)
		Msg(format, text ? text : "(null)");
}

// --- schedules ----------------------------------------------------------------------------------

int CAI_BaseNPC::GetGlobalScheduleId(int localScheduleId)
{
	return AI_IdIsLocal(localScheduleId) ? GetClassScheduleIdSpace()->ScheduleLocalToGlobal(localScheduleId)
										 : localScheduleId;
}

int CAI_BaseNPC::GetLocalScheduleId(int globalScheduleId)
{
	return AI_IdIsGlobal(globalScheduleId) ? GetClassScheduleIdSpace()->ScheduleGlobalToLocal(globalScheduleId)
										   : globalScheduleId;
}

CAI_Schedule* CAI_BaseNPC::GetSchedule(int scheduleId)
{
	if (GetClassScheduleIdSpace()->m_ScheduleIds.GlobalBase() == -1)
	{
		Warning("ERROR: %s missing schedule!\n", GetSchedulingClassName());
		return g_AI_SchedulesManager.GetScheduleByGlobalId(1);
	}
	return g_AI_SchedulesManager.GetScheduleByGlobalId(GetGlobalScheduleId(scheduleId));
}

CAI_Schedule* CAI_BaseNPC::GetScheduleOfType(int scheduleType)
{
	scheduleType = TranslateSchedule(scheduleType);
	if (CAI_Schedule* schedule = GetSchedule(scheduleType))
		return schedule;
	DevMsg("GetScheduleOfType(): No CASE for Schedule Type %d!\n", scheduleType);
	return GetSchedule(SCHED_IDLE_STAND);
}

bool CAI_BaseNPC::SetSchedule(int localScheduleId)
{
	CAI_Schedule* schedule = GetScheduleOfType(localScheduleId);
	if (!schedule)
		return false;
	m_IdealSchedule = GetGlobalScheduleId(localScheduleId);
	SetSchedule(schedule);
	return true;
}

void CAI_BaseNPC::SetSchedule(CAI_Schedule* schedule)
{
	m_ScheduleState.timeStarted = Now();
	m_ScheduleState.timeCurTaskStarted = Now();
	m_pSchedule = schedule;
	m_ScheduleState.iCurTask = 0;
	m_ScheduleState.iTaskInterrupt = 0;
	m_ScheduleState.fTaskStatus = TASKSTATUS_NEW;
	m_ScheduleState.bTaskRanAutomovement = false;
	m_ScheduleState.bTaskUpdatedYaw = false;
	m_failSchedule = 0;
	const bool inPVS = HasCondition(COND_IN_PVS);
	m_Conditions.ClearAll();
	if (inPVS)
		SetCondition(COND_IN_PVS);
	m_bConditionsGathered = false;
	m_InverseIgnoreConditions.SetAll();
	Forget(bits_MEMORY_TURNING);
	if (schedule)
		TaskText("Schedule: %s\n", schedule->GetName());
}

void CAI_BaseNPC::ClearSchedule()
{
	m_ScheduleState.timeStarted = 0.0f;
	m_ScheduleState.timeCurTaskStarted = 0.0f;
	m_ScheduleState.fTaskStatus = TASKSTATUS_NEW;
	m_IdealSchedule = 0;
	m_ScheduleState.iCurTask = 0;
	m_ScheduleState.iTaskInterrupt = 0;
	m_pSchedule = nullptr;
	m_ScheduleState.bTaskRanAutomovement = false;
	m_ScheduleState.bTaskUpdatedYaw = false;
	m_InverseIgnoreConditions.SetAll();
}

const Task_t* CAI_BaseNPC::GetTask() const
{
	if (!m_pSchedule || m_ScheduleState.iCurTask < 0 || m_ScheduleState.iCurTask >= m_pSchedule->NumTasks())
		return nullptr;
	return &m_pSchedule->GetTaskList()[m_ScheduleState.iCurTask];
}

bool CAI_BaseNPC::IsCurSchedule(int scheduleId, bool compareSelected) const
{
	auto* self = const_cast<CAI_BaseNPC*>(this);
	if (!m_pSchedule)
		return scheduleId == SCHED_NONE || scheduleId == AI_GLOBAL_BASE;
	const int globalId = self->GetGlobalScheduleId(scheduleId);
	return compareSelected ? globalId == m_IdealSchedule : globalId == m_pSchedule->GetId();
}

int CAI_BaseNPC::SelectSchedule()
{
	switch (m_NPCState)
	{
	case NPC_STATE_NONE:
		DevWarning(2, "NPC_STATE IS NONE!\n");
		return SCHED_FAIL;
	case NPC_STATE_IDLE:
		if (HasCondition(COND_HEAR_DANGER) || HasCondition(COND_HEAR_COMBAT) || HasCondition(COND_HEAR_WORLD) ||
			HasCondition(COND_HEAR_BULLET_IMPACT) || HasCondition(COND_HEAR_PLAYER))
			return SCHED_ALERT_FACE_BESTSOUND;
		if (HasCondition(COND_GIVE_WAY))
			return SCHED_GIVE_WAY;
		return SCHED_IDLE_STAND;
	case NPC_STATE_ALERT:
		if (HasCondition(COND_HEAR_DANGER) || HasCondition(COND_HEAR_COMBAT) || HasCondition(COND_HEAR_WORLD) ||
			HasCondition(COND_HEAR_BULLET_IMPACT) || HasCondition(COND_HEAR_PLAYER))
			return SCHED_ALERT_FACE_BESTSOUND;
		return SCHED_ALERT_STAND;
	case NPC_STATE_COMBAT:
		// Enemies come with the senses: without one, combat has nothing to aim at.
		return SCHED_COMBAT_FACE;
	case NPC_STATE_PRONE:
		return SCHED_IDLE_STAND;
	case NPC_STATE_DEAD:
		return SCHED_DIE;
	default:
		DevWarning(2, "Invalid State for SelectSchedule!\n");
		return SCHED_FAIL;
	}
}

int CAI_BaseNPC::SelectFailSchedule(int, int, int) { return m_failSchedule != 0 ? m_failSchedule : SCHED_FAIL; }

int CAI_BaseNPC::TranslateSchedule(int scheduleType)
{
	if (scheduleType == SCHED_IDLE_WALK)
	{
		if (m_NPCState == NPC_STATE_ALERT)
			return SCHED_ALERT_WALK;
		if (m_NPCState == NPC_STATE_COMBAT)
			return SCHED_COMBAT_WALK;
	}
	return scheduleType;
}

void CAI_BaseNPC::SetState(NPC_STATE state) { m_NPCState = state; }

bool CAI_BaseNPC::TaskIsRunning() const
{
	return m_ScheduleState.fTaskStatus != TASKSTATUS_RUN_MOVE && m_ScheduleState.fTaskStatus != TASKSTATUS_COMPLETE;
}

void CAI_BaseNPC::TaskComplete(bool ignoreFailure)
{
	if (!ignoreFailure && HasCondition(COND_TASK_FAILED))
		return;
	m_ScheduleState.fTaskStatus = TASKSTATUS_COMPLETE;
}

void CAI_BaseNPC::TaskFail(int code)
{
	TaskText("      TaskFail -> %s\n", TaskFailureText(code));
	m_ScheduleState.taskFailureCode = code;
	m_ScheduleState.taskFailureText = nullptr;
	SetCondition(COND_TASK_FAILED);
	Forget(bits_MEMORY_TURNING);
}

void CAI_BaseNPC::TaskFail(const char* text)
{
	TaskText("      TaskFail -> %s\n", text);
	m_ScheduleState.taskFailureCode = FAIL_CUSTOM_TEXT;
	m_ScheduleState.taskFailureText = text;
	SetCondition(COND_TASK_FAILED);
	Forget(bits_MEMORY_TURNING);
}

namespace
{
bool IsScheduleValid(CAI_BaseNPC* npc, CAI_Schedule* schedule, const CAI_ScheduleBits& conditions)
{
	if (!schedule || schedule->NumTasks() == 0)
		return false;
	CAI_ScheduleBits interrupts = schedule->InterruptMask();
	interrupts.Set(npc->GetClassScheduleIdSpace()->ConditionLocalToGlobal(COND_NPC_FREEZE) - AI_GLOBAL_BASE);
	CAI_ScheduleBits hits;
	interrupts.And(conditions, &hits);
	if (hits.IsAllClear())
		return !npc->HasCondition(COND_SCHEDULE_DONE) && !npc->HasCondition(COND_TASK_FAILED);
	return false;
}
} // namespace

void CAI_BaseNPC::MaintainSchedule()
{
	bool stop = false;
	for (int pass = 0; pass < kMaxPasses && !stop; ++pass)
	{
		if (m_pSchedule && m_ScheduleState.fTaskStatus == TASKSTATUS_COMPLETE)
		{
			m_ScheduleState.fTaskStatus = TASKSTATUS_NEW;
			m_ScheduleState.iTaskInterrupt = 0;
			++m_ScheduleState.iCurTask;
			if (m_ScheduleState.iCurTask >= m_pSchedule->NumTasks())
				SetCondition(COND_SCHEDULE_DONE);
			if (m_nDebugBits & bits_debugStepAI)
			{
				++m_nDebugCurIndex;
				return;
			}
		}

		if (!IsScheduleValid(this, m_pSchedule, m_Conditions) || m_NPCState != m_IdealNPCState)
		{
			OnScheduleChange();
			if (!HasCondition(COND_NPC_FREEZE) && !m_bConditionsGathered)
				GatherConditions();
			CAI_Schedule* next = nullptr;
			if (HasCondition(COND_TASK_FAILED) && m_NPCState == m_IdealNPCState)
			{
				TaskText("%s", "      (failed)\n");
				const Task_t* task = GetTask();
				const char* failedName = m_pSchedule ? m_pSchedule->GetName() : "GetCurSchedule() == NULL";
				const int failedTask = m_ScheduleState.iCurTask;
				const int type = SelectFailSchedule(m_pSchedule ? GetLocalScheduleId(m_pSchedule->GetId()) : 0,
													task ? task->iTask : 0, m_ScheduleState.taskFailureCode);
				next = GetScheduleOfType(type);
				if (next)
					m_IdealSchedule = next->GetId();
				DevWarning(2, "Schedule (%s) Failed at %d!\n", failedName, failedTask);
			}
			else
			{
				SetState(m_IdealNPCState);
				const int type = HasCondition(COND_NPC_FREEZE) ? SCHED_NPC_FREEZE : SelectSchedule();
				m_IdealSchedule = GetGlobalScheduleId(type);
				next = GetScheduleOfType(type);
			}
			SetSchedule(next);
		}

		if (!m_pSchedule)
		{
			const int type = SelectSchedule();
			m_IdealSchedule = GetGlobalScheduleId(type);
			if (CAI_Schedule* schedule = GetScheduleOfType(type))
				SetSchedule(schedule);
		}
		if (!m_pSchedule || m_pSchedule->NumTasks() == 0)
		{
			DevMsg("ERROR: Missing or invalid schedule!\n");
			SetActivity(ACT_IDLE);
			return;
		}

		if (m_ScheduleState.fTaskStatus == TASKSTATUS_NEW)
		{
			if (m_ScheduleState.iCurTask == 0)
			{
				const int local = GetLocalScheduleId(m_pSchedule->GetId());
				OnStartSchedule(local == -1 ? m_pSchedule->GetId() : local);
			}
			const Task_t* task = GetTask();
			TaskText("  Task: %s\n", TaskName(task->iTask));
			m_ScheduleState.fTaskStatus = TASKSTATUS_RUN_MOVE_AND_TASK;
			m_ScheduleState.taskFailureCode = NO_TASK_FAILURE;
			m_ScheduleState.taskFailureText = nullptr;
			m_ScheduleState.timeCurTaskStarted = Now();
			StartTask(task);
		}

		MaintainActivity();
		if (m_ScheduleState.fTaskStatus == TASKSTATUS_COMPLETE || m_ScheduleState.fTaskStatus == TASKSTATUS_NEW)
			continue;
		if (!TaskIsRunning() || HasCondition(COND_TASK_FAILED))
		{
			stop = true;
			continue;
		}
		for (int run = 0; run < kMaxTaskRuns; ++run)
		{
			if (const Task_t* task = GetTask())
				RunTask(task);
			if (m_ScheduleState.iTaskInterrupt == 0 || TaskIsComplete() || HasCondition(COND_TASK_FAILED))
				break;
		}
		if (!TaskIsComplete())
			stop = true;
	}

	MaintainActivity();
	if ((m_nDebugBits & bits_debugStepAI) && m_nDebugCurIndex >= m_nDebugPauseIndex && GetPlaybackRate() != 0.0f)
		SetPlaybackRate(0.0f);
}

// --- activities ---------------------------------------------------------------------------------

void CAI_BaseNPC::SetActivity(int activity)
{
	const int sequence = SelectWeightedSequence(NPC_TranslateActivity(activity));
	if (sequence >= 0 && (sequence != GetSequence() || activity != m_Activity))
	{
		ResetSequence(sequence);
		SetCycle(0.0f);
	}
	m_Activity = activity;
	m_IdealActivity = activity;
}

void CAI_BaseNPC::MaintainActivity()
{
	if (m_IdealActivity != m_Activity)
		SetActivity(m_IdealActivity);
}

void CAI_BaseNPC::SetWait(float minWait, float maxWait)
{
	// Waits are whole tenths of a second, rounded up.
	const auto tenths = [](float seconds) { return std::ceil(seconds * 10.0f - 0.0001f); };
	if (maxWait <= 0.0f)
	{
		m_flWaitFinished = Now() + tenths(minWait) / 10.0f;
		return;
	}
	const int low = static_cast<int>(std::max(1.0f, tenths(minWait)));
	const int high = static_cast<int>(std::max(static_cast<float>(low), tenths(maxWait)));
	const int pick = enginerandom ? enginerandom->RandomInt(low, high) : low;
	m_flWaitFinished = Now() + pick / 10.0f;
}

bool CAI_BaseNPC::IsWaitFinished() const { return Now() >= m_flWaitFinished; }
