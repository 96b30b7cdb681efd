// The base tasks an NPC can start and run without moving: waiting, activities,
// states, memories and schedule changes. Tasks that need a route, an enemy or
// a script report that the base has no entry and complete on their first run,
// so a schedule never stalls on them.
#include "platform/brodel0/dbg.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"

void CAI_BaseNPC::StartTask(const Task_t* task)
{
	const int argument = static_cast<int>(task->flTaskData);
	switch (task->iTask)
	{
	case TASK_RESET_ACTIVITY:
		m_Activity = 0;
		TaskComplete();
		break;
	case TASK_WAIT:
		SetWait(task->flTaskData);
		break;
	case TASK_WAIT_RANDOM:
		SetWait(0.0f, task->flTaskData);
		break;
	case TASK_WAIT_PVS:
	case TASK_WAIT_INDEFINITE:
		break;
	case TASK_STOP_MOVING:
		// Nothing moves yet: there is no route to stop.
		TaskComplete();
		break;
	case TASK_SET_ACTIVITY:
		if (argument != 0)
			SetIdealActivity(argument);
		else
			m_Activity = 0;
		break;
	case TASK_SUGGEST_STATE:
		m_IdealNPCState = static_cast<NPC_STATE>(argument);
		TaskComplete();
		break;
	case TASK_SET_FAIL_SCHEDULE:
		m_failSchedule = argument;
		TaskComplete();
		break;
	case TASK_SET_SCHEDULE:
		if (!SetSchedule(argument))
			TaskFail(FAIL_SCHEDULE_NOT_FOUND);
		break;
	case TASK_REMEMBER:
		Remember(argument);
		TaskComplete();
		break;
	case TASK_FORGET:
		Forget(argument);
		TaskComplete();
		break;
	default:
		DevMsg("No StartTask entry for %s\n", TaskName(task->iTask));
		break;
	}
}

void CAI_BaseNPC::RunTask(const Task_t* task)
{
	switch (task->iTask)
	{
	case TASK_WAIT:
	case TASK_WAIT_RANDOM:
		if (IsWaitFinished())
			TaskComplete();
		break;
	case TASK_WAIT_PVS:
		if (HasCondition(COND_IN_PVS))
			TaskComplete();
		break;
	case TASK_WAIT_INDEFINITE:
		break;
	case TASK_SET_ACTIVITY:
		if (m_Activity == m_IdealActivity)
			TaskComplete();
		break;
	default:
		DevMsg("No RunTask entry for %s\n", TaskName(task->iTask));
		TaskComplete();
		break;
	}
}
