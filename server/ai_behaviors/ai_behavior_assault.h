#pragma once
// Staged assaults: NPCs gather at a rally point, hold there for a cue, then advance
// along a chain of assault points that they hold until cleared.
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_goalentity.h"
#include "server/entity/entityoutput.h"
#include "server/entity/pointentity.h"

class CRallyPoint : public CPointEntity
{
public:
	QV_CLASS(CRallyPoint, CPointEntity);
	DATA_DECLARE();

	bool Lock(CBaseEntity* locker);
	bool Unlock(CBaseEntity* locker);
	bool IsLocked() const { return m_hLockedBy.Get() != nullptr; }

	string_t m_AssaultPointName = STRING_NONE;
	string_t m_RallySequenceName = STRING_NONE;
	float m_flAssaultDelay = 0.0f;
	int m_iPriority = 0;
	COutputEvent m_OnArrival;
	EHANDLE m_hLockedBy;
};

class CAssaultPoint : public CPointEntity
{
public:
	QV_CLASS(CAssaultPoint, CPointEntity);
	DATA_DECLARE();

	enum
	{
		SF_CLEAR_ON_ARRIVAL = 0x1,
	};

	void InputSetClearOnContact(InputData& data);
	void InputSetAllowDiversion(InputData& data);

	string_t m_AssaultHintGroup = STRING_NONE;
	string_t m_NextAssaultPointName = STRING_NONE;
	COutputEvent m_OnAssaultClear;
	float m_flAssaultTimeout = 0.0f;
	bool m_bClearOnContact = false;
	bool m_bAllowDiversion = false;
	bool m_bNeverTimeout = false;
	COutputEvent m_OnArrival;
};

enum AssaultCue_t
{
	CUE_NO_ASSAULT = 0,
	CUE_ENTITY_INPUT = 1,
	CUE_PLAYER_GUNFIRE = 2,
	CUE_DONT_WAIT = 3,
	CUE_COMMANDER = 4,
};

class CAI_AssaultBehavior : public CAI_Behavior<>
{
public:
	QV_CLASS(CAI_AssaultBehavior, CAI_Behavior<>);
	DATA_DECLARE();

	enum
	{
		SCHED_MOVE_TO_RALLY_POINT = BaseClass::NEXT_SCHEDULE,
		SCHED_ASSAULT_FAILED_TO_MOVE,
		SCHED_FAIL_MOVE_TO_RALLY_POINT,
		SCHED_MOVE_TO_ASSAULT_POINT,
		SCHED_HOLD_RALLY_POINT,
		SCHED_HOLD_ASSAULT_POINT,
		SCHED_WAIT_AND_CLEAR,
		SCHED_ASSAULT_MOVE_AWAY,
		SCHED_CLEAR_ASSAULT_POINT,

		TASK_GET_PATH_TO_RALLY_POINT = BaseClass::NEXT_TASK,
		TASK_FACE_RALLY_POINT,
		TASK_GET_PATH_TO_ASSAULT_POINT,
		TASK_FACE_ASSAULT_POINT,
		TASK_HIT_ASSAULT_POINT,
		TASK_HIT_RALLY_POINT,
		TASK_AWAIT_CUE,
		TASK_AWAIT_ASSAULT_TIMEOUT,
		TASK_ANNOUNCE_CLEAR,
		TASK_WAIT_ASSAULT_DELAY,
		TASK_ASSAULT_DEFER_SCHEDULE_SELECTION = BaseClass::NEXT_TASK + 11,
	};

	// The sentences the NPC says on the way.
	enum
	{
		ASSAULT_SENTENCE_HIT_RALLY_POINT = 1000,
		ASSAULT_SENTENCE_HIT_ASSAULT_POINT,
		ASSAULT_SENTENCE_SQUAD_ADVANCE_TO_RALLY,
		ASSAULT_SENTENCE_SQUAD_ADVANCE_TO_ASSAULT,
		ASSAULT_SENTENCE_COVER_NO_AMMO,
		ASSAULT_SENTENCE_UNDER_ATTACK,
	};

	CAI_AssaultBehavior();
	virtual bool AreClassSchedulesLoaded();
	// The class's schedule loader, run by the constructor once per schedule-manager generation.
	static bool LoadClassSchedules();

	const char* GetName() override { return "Assault"; }
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* GetSchedulingClassName() override { return "CAI_AssaultBehavior"; }

	void SetParameters(const char* rallyPointName, int cue);
	void ReceiveAssaultCue(int cue);
	bool PollAssaultCue();
	void ClearAssaultPoint();
	// Every NPC drops its schedule, except one named scene character while it runs a script.
	void ClearScheduleUnlessScripted();

	bool CanSelectSchedule() override;
	void BeginScheduleSelection() override {}
	void EndScheduleSelection() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void AddCustomInterruptConditions() override;
	void OnStartSchedule(int scheduleType) override;
	void UpdateOnRemove() override;
	bool IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint) override;

	CRallyPoint* GetRallyPoint() const;
	CAssaultPoint* GetAssaultPoint() const;

	EHANDLE m_hAssaultPoint;
	EHANDLE m_hRallyPoint;
	int m_AssaultCue = CUE_NO_ASSAULT;
	int m_ReceivedAssaultCue = CUE_NO_ASSAULT;
	bool m_bHitRallyPoint = false;
	bool m_bHitAssaultPoint = false;
	bool m_bDiverting = false;
	float m_flLastSawAnEnemyAt = 0.0f;
	float m_flTimeDeferScheduleSelection = 0.0f;

private:
	void StartAssault(const char* rallyPointName);
	// Sets the navigator's goal at the point; false when the navigator has left the task to finish.
	void GetPathToPoint(CBaseEntity* point);
	void FacePoint(CBaseEntity* point);
};

class CAI_AssaultGoal : public CAI_GoalEntity
{
public:
	QV_CLASS(CAI_AssaultGoal, CAI_GoalEntity);
	DATA_DECLARE();

	void EnableGoal(CAI_BaseNPC* npc) override;
	void DisableGoal(CAI_BaseNPC* npc) override;
	void InputBeginAssault(InputData& data);

	string_t m_RallyPoint = STRING_NONE;
	int m_AssaultCue = CUE_NO_ASSAULT;
};

// The NPC's assault behavior: the first of its behaviors that is one; null without.
CAI_AssaultBehavior* FindAssaultBehavior(CAI_BaseNPC* npc);
