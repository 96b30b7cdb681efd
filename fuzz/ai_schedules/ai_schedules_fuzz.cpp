// Schedule text as an NPC class hands it to the schedule compiler, in a level
// whose base schedules compiled: the text is compiled for a class of the
// target's own (names SCHED_FUZZ_0..3, task TASK_FUZZ), and every record it
// leaves holds at most 50 tasks whose ids the class can name.
#include <string>

#include "fuzz/fuzz_host.h"
#include "fuzz/fuzz_support.h"
#include "platform/host/qvhost.h"
#include "server/ai/ai_basenpc.h"
#include "server/ai/ai_schedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
	qvfuzz::Begin();
	qvfuzz::StandingLevel("office1");
	const std::string text = qvfuzz::Text(data, size);

	CAI_ClassScheduleIdSpace space;
	QV_FUZZ_CHECK(space.Init("CFuzzNPC", CAI_BaseNPC::GetSchedulingSymbols(),
							 &CAI_BaseNPC::AccessClassScheduleIdSpaceDirect()));
	for (int i = 0; i < 4; ++i)
		QV_FUZZ_CHECK(space.AddSchedule(("SCHED_FUZZ_" + std::to_string(i)).c_str(), 1000 + i, "CFuzzNPC"));
	QV_FUZZ_CHECK(space.AddTask("TASK_FUZZ", 1000, "CFuzzNPC"));

	const int before = g_AI_SchedulesManager.NumSchedules();
	g_AI_SchedulesManager.LoadSchedulesFromBuffer("CFuzzNPC", text.c_str(), &space);
	QV_FUZZ_CHECK(g_AI_SchedulesManager.NumSchedules() <= before + 4);
	for (int i = 0; i < 4; ++i)
	{
		const CAI_Schedule* schedule =
			g_AI_SchedulesManager.GetScheduleByName(("SCHED_FUZZ_" + std::to_string(i)).c_str());
		if (!schedule)
			continue;
		QV_FUZZ_CHECK(schedule->NumTasks() >= 0 && schedule->NumTasks() <= MAX_TASKS_PER_SCHEDULE);
		for (int t = 0; t < schedule->NumTasks(); ++t)
			QV_FUZZ_CHECK(space.TaskLocalToGlobal(schedule->GetTaskList()[t].iTask) != -1);
	}
	// As a level's end and the next start do (the level has no NPC to hold a schedule): the
	// schedules and the names they made go, and the game's own come back.
	g_AI_SchedulesManager.DeleteAllSchedules();
	g_AI_SchedulesManager.DestroyStringRegistries();
	g_AI_SchedulesManager.CreateStringRegistries();
	g_AI_SchedulesManager.LoadAllSchedules();
	qvfuzz::ResetStandingLevel(false);
	return 0;
}
