#pragma once
// Holstering: an NPC with an enemy whose weapon is not out runs under this
// behavior; it chooses what the NPC would choose, and carries the two
// schedules that put the weapon away and draw it.
#include "server/ai_behaviors/ai_behavior.h"

class CAI_HolsterBehavior : public CAI_Behavior<>
{
public:
	QV_CLASS(CAI_HolsterBehavior, CAI_Behavior<>);
	DATA_DECLARE();

	enum
	{
		SCHED_HOLSTER_WEAPON = BaseClass::NEXT_SCHEDULE,
		SCHED_DRAW_WEAPON,

		TASK_HOLSTER_WEAPON = BaseClass::NEXT_TASK,
		TASK_DRAW_WEAPON,
	};

	CAI_HolsterBehavior();
	virtual bool AreClassSchedulesLoaded();
	// The class's schedule loader, run by the constructor once per schedule-manager generation.
	static bool LoadClassSchedules();

	const char* GetName() override { return "Holster"; }
	const char* GetSchedulingClassName() override { return "CAI_HolsterBehavior"; }
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;

	bool CanSelectSchedule() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;

	bool m_bWeaponOut = false;

private:
	// The gesture layer of the holster or draw under way; -1 when none plays.
	int m_iGestureLayer = -1;
};
