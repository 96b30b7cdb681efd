#pragma once
// The smallest complete NPC class: a starting point for new ones. It registers
// one of each thing a class can (a task, a schedule, a condition, a private
// activity and a saved field) and uses none of them.
#include "server/ai/ai_basenpc.h"

class CNewNPC : public CAI_BaseNPC
{
public:
	QV_CLASS(CNewNPC, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		SCHED_MYCUSTOMSCHEDULE = LAST_SHARED_SCHEDULE,
		TASK_MYCUSTOMTASK = LAST_SHARED_TASK,
		COND_MYCUSTOMCONDITION = LAST_SHARED_CONDITION,
	};

	CNewNPC();

	void Precache() override;
	void Spawn() override;
	int Classify() override { return 0; }
	const char* GetSchedulingClassName() override { return "CNewNPC"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }

	// Registers the class's identifiers once per schedule-manager generation; true when they are in place.
	static bool RegisterClassSchedules();
	// The number the activity list gave ACT_MYCUSTOMACTIVITY, -1 before registration.
	static int ACT_MYCUSTOMACTIVITY;

	int m_iDeleteThisField = 0;
};
