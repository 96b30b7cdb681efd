#pragma once
// The base of every non-player character: it chooses schedules by its state,
// runs their tasks and thinks on a tick. Class-wide: the symbol namespaces and
// the root id spaces, the base schedules, the NPC activity name table and the
// AI debug bits.
#include "server/ai/ai_default_ids.h"
#include "server/ai/ai_namespaces.h"
#include "server/ai/ai_think.h"
#include "server/animation/basecombatcharacter.h"

class CAI_Schedule;
struct Task_t;

enum NPC_STATE
{
	NPC_STATE_NONE = 0,
	NPC_STATE_IDLE,
	NPC_STATE_ALERT,
	NPC_STATE_COMBAT,
	NPC_STATE_SCRIPT,
	NPC_STATE_PLAYDEAD,
	NPC_STATE_PRONE,
	NPC_STATE_DEAD,
};

enum TaskStatus_e
{
	TASKSTATUS_NEW = 0,
	TASKSTATUS_RUN_MOVE_AND_TASK = 1,
	TASKSTATUS_RUN_MOVE = 2,
	TASKSTATUS_RUN_TASK = 3,
	TASKSTATUS_COMPLETE = 4,
};

// Task failure codes; a failure given as text is kept beside its code.
enum AI_TaskFailureCode_t
{
	NO_TASK_FAILURE = 0,
	FAIL_SCHEDULE_NOT_FOUND = 5,
	FAIL_NO_ROUTE = 11,
	FAIL_BAD_ACTIVITY = 19,
	NUM_FAIL_CODES = 28,
	FAIL_CUSTOM_TEXT = NUM_FAIL_CODES,
};
const char* TaskFailureText(int code);

struct AIScheduleState_t
{
	int iCurTask = 0;
	int fTaskStatus = TASKSTATUS_NEW;
	float timeStarted = 0.0f;
	float timeCurTaskStarted = 0.0f;
	int32_t taskFailureCode = NO_TASK_FAILURE;
	const char* taskFailureText = nullptr; // a failure given as text; not saved
	int iTaskInterrupt = 0;
	bool bTaskRanAutomovement = false;
	bool bTaskUpdatedYaw = false;
};

// Memory bits (m_afMemory).
enum
{
	bits_MEMORY_PROVOKED = 0x1,
	bits_MEMORY_INCOVER = 0x2,
	bits_MEMORY_SUSPICIOUS = 0x4,
	bits_MEMORY_PATH_FAILED = 0x20,
	bits_MEMORY_FLINCHED = 0x40,
	bits_MEMORY_TURNING = 0x2000,
	bits_MEMORY_TASK_EXPENSIVE = 0x40000,
};

// The entity debug overlay bit that prints schedule and task changes.
constexpr int OVERLAY_TASK_TEXT_BIT = 0x8000000;

// Bits of CAI_BaseNPC::m_nDebugBits.
enum
{
	bits_debugDisableAI = 0x1,
	bits_debugStepAI = 0x2,
};

class CAI_BaseNPC : public CBaseCombatCharacter
{
public:
	DECLARE_CLASS(CAI_BaseNPC, CBaseCombatCharacter);
	DECLARE_DATADESC();

	CAI_BaseNPC();
	~CAI_BaseNPC() override;
	bool IsNPC() const override { return true; }
	// The navigation hull (Hull_t): the human hull until the NPC chooses another.
	int GetHullType() const { return m_eHull; }
	void SetHullType(int hull) { m_eHull = hull; }
	// Refuses (and removes) an NPC whose class's schedules failed to load.
	void Precache() override;
	// Each class with schedules of its own answers whether they loaded this level.
	virtual bool AreClassSchedulesLoaded() { return true; }

	// --- bring-up and thinking --------------------------------------------------------------------
	virtual void NPCInit();
	void NPCInitThink();
	void CallNPCThink();
	virtual void NPCThink();
	virtual void RunAI();
	// False while the AI is switched off, or stepping and this NPC's step is done.
	bool CanRunAI();
	// How often the NPC runs its AI: falls with distance from the player, being out of view and idleness.
	virtual void UpdateEfficiency(bool inPVS);
	int GetEfficiency() const { return m_Efficiency; }
	int GetMoveEfficiency() const { return m_MoveEfficiency; }
	float GetNextDecisionTime() const { return m_flNextDecisionTime; }
	// Every NPC alive, in creation order.
	static const std::vector<CAI_BaseNPC*>& AllNPCs();
	virtual void GatherConditions();

	// --- conditions (local or global ids) ----------------------------------------------------------
	void SetCondition(int condition);
	void ClearCondition(int condition);
	bool HasCondition(int condition) const;
	bool HasInterruptCondition(int condition) const;
	const CAI_ScheduleBits& AccessConditionBits() const { return m_Conditions; }

	// --- schedules and tasks -----------------------------------------------------------------------
	virtual CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() { return &gm_ClassScheduleIdSpace; }
	virtual const char* GetSchedulingClassName() { return "CAI_BaseNPC"; }
	void MaintainSchedule();
	bool SetSchedule(int localScheduleId);
	void SetSchedule(CAI_Schedule* schedule);
	void ClearSchedule();
	CAI_Schedule* GetCurSchedule() const { return m_pSchedule; }
	const Task_t* GetTask() const;
	bool IsCurSchedule(int scheduleId, bool compareSelected = true) const;
	CAI_Schedule* GetScheduleOfType(int scheduleType);
	virtual CAI_Schedule* GetSchedule(int scheduleId);
	int GetGlobalScheduleId(int localScheduleId);
	int GetLocalScheduleId(int globalScheduleId);
	virtual int SelectSchedule();
	virtual int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode);
	virtual int TranslateSchedule(int scheduleType);
	virtual void OnScheduleChange() {}
	virtual void OnStartSchedule(int scheduleType) {}
	virtual void StartTask(const Task_t* task);
	virtual void RunTask(const Task_t* task);
	void TaskComplete(bool ignoreFailure = false);
	void TaskFail(int code);
	void TaskFail(const char* text);
	bool TaskIsRunning() const;
	bool TaskIsComplete() const { return m_ScheduleState.fTaskStatus == TASKSTATUS_COMPLETE; }
	const char* TaskName(int taskId);
	const char* ConditionName(int conditionId);
	const AIScheduleState_t& ScheduleState() const { return m_ScheduleState; }
	int GetFailSchedule() const { return m_failSchedule; }

	void SetWait(float minWait, float maxWait = 0.0f);
	bool IsWaitFinished() const;
	float GetWaitFinished() const { return m_flWaitFinished; }

	NPC_STATE GetState() const { return m_NPCState; }
	void SetState(NPC_STATE state);
	NPC_STATE m_IdealNPCState = NPC_STATE_IDLE;

	// --- activities --------------------------------------------------------------------------------
	void SetActivity(int activity);
	void SetIdealActivity(int activity) { m_IdealActivity = activity; }
	int GetActivity() const { return m_Activity; }
	int GetIdealActivity() const { return m_IdealActivity; }
	void MaintainActivity();

	void Remember(int memory) { m_afMemory |= memory; }
	void Forget(int memory) { m_afMemory &= ~memory; }
	bool HasMemory(int memory) const { return (m_afMemory & memory) != 0; }

	static CAI_GlobalScheduleNamespace* GetSchedulingSymbols() { return &gm_SchedulingSymbols; }
	static CAI_ClassScheduleIdSpace& AccessClassScheduleIdSpaceDirect() { return gm_ClassScheduleIdSpace; }
	static CAI_GlobalNamespace& GetSquadSlotNamespace() { return gm_SquadSlotNamespace; }
	static CAI_LocalIdSpace& AccessSquadSlotIdSpaceDirect() { return gm_SquadSlotIdSpace; }

	// The base symbols with their fixed local ids, and the base schedule texts.
	static void RegisterDefaultSchedules();
	static void RegisterDefaultConditions();
	static void RegisterDefaultTasks();
	static bool LoadDefaultSchedules();
	static int NumDefaultScheduleTexts();
	static const char* DefaultScheduleText(int index);

	// The NPC activity name table: created and deleted with the level.
	static void CreateActivityNameTable();
	static void DeleteActivityNameTable();
	static void InitDefaultActivityNames();
	static void AddActivityToNameTable(const char* name, int id);
	static const char* GetActivityName(int id);
	static int GetActivityID(const char* name);
	static int NumActivityNames();

	static int m_nDebugBits;
	// The global step count of "ai_step"; each NPC compares its own with it.
	static int m_nDebugPauseIndex;

protected:
	// Prints a schedule or task line while this NPC's task text is switched on.
	void TaskText(const char* format, const char* text) const;

	NPC_STATE m_NPCState = NPC_STATE_NONE;
	CAI_Schedule* m_pSchedule = nullptr;
	int m_IdealSchedule = 0;
	AIScheduleState_t m_ScheduleState;
	int m_failSchedule = 0;
	CAI_ScheduleBits m_Conditions;
	CAI_ScheduleBits m_InverseIgnoreConditions;
	bool m_bConditionsGathered = false;
	int m_afMemory = 0;
	float m_flWaitFinished = 0.0f;
	int m_Activity = 0;
	int m_IdealActivity = 0;
	int m_nDebugCurIndex = 0;
	int m_Efficiency = AIE_NORMAL;
	int m_MoveEfficiency = AIME_NORMAL;
	float m_flNextDecisionTime = 0.0f;
	bool m_bUsingStandardThinkTime = false;
	float m_flLastRealThinkTime = 0.0f;
	int m_iFrameBlocked = -1;
	int m_eHull = 0;

private:
	static void RebalanceThinks();
	static CAI_GlobalScheduleNamespace gm_SchedulingSymbols;
	static CAI_ClassScheduleIdSpace gm_ClassScheduleIdSpace;
	static CAI_GlobalNamespace gm_SquadSlotNamespace;
	static CAI_LocalIdSpace gm_SquadSlotIdSpace;
};
