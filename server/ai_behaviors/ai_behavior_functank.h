#pragma once
// Manning a mounted gun: the NPC runs to the gun's man point, turns to the
// gun, takes it, fires it at its enemies, scans left and right with it while
// it has none, and gets off again when told, when the gun is gone or empty, or
// when a player the gun cannot reach shoots it. The gun picks its crew and
// hands itself over with SetFuncTank.
#include "server/ai_behaviors/ai_behavior.h"
#include "server/entity/ehandle.h"

class CAI_BaseNPC;
class CFuncTank;

class CAI_FuncTankBehavior : public CAI_Behavior<>
{
public:
	QV_CLASS(CAI_FuncTankBehavior, CAI_Behavior<>);
	DATA_DECLARE();

	enum
	{
		SCHED_MOVE_TO_FUNCTANK = BaseClass::NEXT_SCHEDULE,
		SCHED_FIRE_FUNCTANK,
		SCHED_SCAN_WITH_FUNCTANK,
		SCHED_FAIL_MOVE_TO_FUNCTANK,

		TASK_GET_PATH_TO_FUNCTANK = BaseClass::NEXT_TASK,
		TASK_FACE_FUNCTANK,
		TASK_FIRE_FUNCTANK,
		TASK_SCAN_LEFT_FUNCTANK,
		TASK_SCAN_RIGHT_FUNCTANK,
		TASK_FORGET_ABOUT_FUNCTANK,
		TASK_FUNCTANK_ANNOUNCE_SCAN,

		COND_FUNCTANK_DISMOUNT = BaseClass::NEXT_CONDITION,
	};
	// The sentence codes the NPC maps to sentences of its own.
	enum
	{
		FUNCTANK_SENTENCE_MOVE_TO_MOUNT = 1000,
		FUNCTANK_SENTENCE_JUST_MOUNTED = 1001,
		FUNCTANK_SENTENCE_SCAN_FOR_ENEMIES = 1002,
		FUNCTANK_SENTENCE_DISMOUNTING = 1003,
	};

	CAI_FuncTankBehavior();
	virtual bool AreClassSchedulesLoaded();
	// The class's schedule loader, run by the constructor once per schedule-manager generation.
	static bool LoadClassSchedules();

	const char* GetName() override { return "FuncTank"; }
	const char* GetSchedulingClassName() override { return "CAI_FuncTankBehavior"; }
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;

	bool CanSelectSchedule() override;
	void EndScheduleSelection() override;
	void GatherConditions() override;
	void PrescheduleThink() override;
	void UpdateOnRemove() override;
	void OnKilled(const CTakeDamageInfo& info) override;
	int SelectSchedule() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void SetAim() override;
	int NPC_TranslateActivity(int activity) override;
	CBaseEntity* BestEnemy() override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;

	// The gun to man (none clears it); leaving a gun that still exists makes the NPC busy.
	void SetFuncTank(CFuncTank* tank);
	void Dismount();
	CFuncTank* GetFuncTank() const;
	bool HasFuncTank() const { return GetFuncTank() != nullptr; }
	bool IsBusy() const;
	bool IsMounted() const { return m_bMounted; }

	EHANDLE m_hFuncTank;
	bool m_bMounted = false;
	float m_flBusyTime = 0.0f;
	bool m_bSpottedPlayerOutOfCover = false;
};

// The gunner's behaviour an NPC carries, or null.
CAI_FuncTankBehavior* FindFuncTankBehavior(CAI_BaseNPC* npc);
