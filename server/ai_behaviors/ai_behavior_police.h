#pragma once
// Policing: an officer posted at an "ai_goal_police" stays at its post facing
// along it, warns a target that comes near with escalating speech and
// gestures, and turns on it after the last warning or when it comes too close,
// going back to its post once things calm down.
#include "server/ai_behaviors/ai_behavior.h"
#include "server/entity/ehandle.h"

class CAI_PoliceGoal;
class CAI_SentenceBase;

class CAI_PolicingBehavior : public CAI_Behavior<>
{
public:
	QV_CLASS(CAI_PolicingBehavior, CAI_Behavior<>);
	DATA_DECLARE();

	enum
	{
		SCHED_POLICE_RETURN_FROM_HARASS = BaseClass::NEXT_SCHEDULE,
		SCHED_POLICE_WARN_TARGET,
		SCHED_POLICE_HARASS_TARGET,
		SCHED_POLICE_SUPPRESS_TARGET,
		SCHED_POLICE_FACE_ALONG_GOAL,
		SCHED_POLICE_TRACK_TARGET,

		TASK_POLICE_GET_PATH_TO_HARASS_GOAL = BaseClass::NEXT_TASK,
		TASK_POLICE_GET_PATH_TO_POLICE_GOAL,
		TASK_POLICE_FACE_ALONG_GOAL,
		TASK_POLICE_ANNOUNCE_HARASS,

		COND_POLICE_TARGET_TOO_CLOSE_HARASS = BaseClass::NEXT_CONDITION,
		COND_POLICE_TARGET_TOO_CLOSE_SUPPRESS,
	};

	CAI_PolicingBehavior();
	virtual bool AreClassSchedulesLoaded();
	// The class's schedule loader, run by the constructor once per schedule-manager generation.
	static bool LoadClassSchedules();

	void Enable(CAI_PoliceGoal* goal);
	bool IsEnabled() const { return m_bEnabled; }
	bool TargetIsHostile();
	// The entity the goal guards against; null without a goal or target.
	CBaseEntity* GetGoalTarget();
	bool ShouldKnockOutTarget(CBaseEntity* target);
	void KnockOutTarget(CBaseEntity* target);
	// The sentence group spoken at this many warnings; null outside 1 to 4.
	static const char* WarningSentence(int warnings);
	// The officer's own sentence component, through which the warnings are spoken.
	void SetSentences(CAI_SentenceBase* sentences) { m_pSentences = sentences; }

	const char* GetName() override { return "Policing"; }
	bool CanSelectSchedule() override;
	void GatherConditions() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	int SelectSchedule() override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	int TranslateSchedule(int scheduleType) override;
	const char* GetSchedulingClassName() override { return "CAI_PolicingBehavior"; }
	void AddCustomInterruptConditions() override;
	int NPC_TranslateActivity(int activity) override;

	bool m_bEnabled = false;
	bool m_bStartPolicing = false;
	float m_flNextHarassTime = 0.0f;
	float m_flAggressiveTime = 0.0f;
	int m_nNumWarnings = 0;
	bool m_bTargetIsHostile = false;
	float m_flTargetHostileTime = 0.0f;
	CHandle<CAI_PoliceGoal> m_hPoliceGoal;

private:
	bool IsAwayFromPoliceGoal();
	int SelectHarassSchedule();
	int SelectSuppressSchedule();
	void SetBatonState(bool on);
	void TurnOnTarget(CBaseEntity* target);

	CAI_SentenceBase* m_pSentences = nullptr;
};
