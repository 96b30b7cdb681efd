#pragma once
// Rappelling: an NPC slides down a cable from a height, firing down as it
// goes, and drops the cable as a loose rope once it lands.
#include "server/ai_behaviors/ai_behavior.h"
#include "server/entity/pointentity.h"

class CAI_RappelBehavior : public CAI_Behavior<>
{
public:
	QV_CLASS(CAI_RappelBehavior, CAI_Behavior<>);
	DATA_DECLARE();

	enum
	{
		SCHED_RAPPEL_WAIT = BaseClass::NEXT_SCHEDULE,
		SCHED_RAPPEL,
		SCHED_CLEAR_RAPPEL_POINT,

		TASK_RAPPEL = BaseClass::NEXT_TASK,
		TASK_HIT_GROUND,

		COND_BEGIN_RAPPEL = BaseClass::NEXT_CONDITION,
	};

	CAI_RappelBehavior();
	virtual bool AreClassSchedulesLoaded();
	// The class's schedule loader, run by the constructor once per schedule-manager generation.
	static bool LoadClassSchedules();

	const char* GetName() override { return "Rappel"; }
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* GetSchedulingClassName() override { return "CAI_RappelBehavior"; }
	bool KeyValue(const char* key, const char* value) override;
	void Precache() override;

	void BeginRappel();
	bool CanSelectSchedule() override;
	int SelectSchedule() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void GatherConditions() override;
	void CleanupOnDeath(CBaseEntity* culprit, bool fireDeathOutput) override;

	// The speed the NPC slides down at, this high above the ground.
	static float DescentSpeed(float height);

	bool m_bWaitingToRappel = false;
	bool m_bOnGround = true;
	EHANDLE m_hLine;
	Vector m_vecRopeAnchor;

private:
	void CreateZipline();
	void CutZipline();
	void SetDescentSpeed();
};

class CRopeAnchor : public CPointEntity
{
public:
	QV_CLASS(CRopeAnchor, CPointEntity);
	DATA_DECLARE();

	void Spawn() override;
	void FallThink();
	void RemoveThink();

	EHANDLE m_hRope;
};
