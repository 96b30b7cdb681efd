/*
 * Declares the lead behavior, the interface through which it reports, and the map entities that
 * use both. A caller fills an AI_LeadArgs_t and hands it to LeadPlayer with a
 * CAI_LeadBehaviorHandler; the behavior then calls that handler with events and asks it for speech
 * modifiers. CAI_LeadGoal plays both parts, being the entity that starts the lead and the handler
 * that hears of it. The behavior keeps the handler twice, as a plain pointer for use and as an
 * entity handle that survives a save.
 */
#pragma once
// Leading: an NPC takes the player to a goal, waiting for him at a wait point,
// pausing and nagging when he lags, fetching him when he is lost, and reporting
// arrival and success to whoever asked for the lead.
#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_goalentity.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/entity/entityoutput.h"
#include "server/world/simtimer.h"

// The names are read only while LeadPlayer runs, so the caller's strings need not outlive the
// call. A lead distance of 0 selects the default, and a wait distance of 0 means waiting until the
// player is seen.
struct AI_LeadArgs_t
{
	DATA_DECLARE_PLAIN();
	const char* pszGoal = nullptr;
	const char* pszWaitPoint = nullptr;
	int32_t flags = 0;
	float flWaitDistance = 0.0f;
	float flLeadDistance = 0.0f;
	bool bRun = false;
};

// Bits of a goal entity's spawnflags, which InputActivate passes on unchanged.
enum LeadFlags
{
	AILF_NO_DEF_SUCCESS = 0x1,
	AILF_USE_GOAL_FACING = 0x4,
};

enum LeadEvent
{
	LBE_ARRIVAL = 0,
	LBE_ARRIVAL_DONE = 1,
	LBE_SUCCESS = 2,
	LBE_FAILURE = 3,
	LBE_DONE = 4,
};

// Whoever asked for a lead: receives its events and refines its speech.
class CAI_LeadBehaviorHandler
{
public:
	virtual void HandleLeadEvent(int event) {}
	virtual const char* ModifiersForConcept(const char* concept) { return nullptr; }

protected:
	// Protected and not virtual, so a handler cannot be deleted through this interface; the
	// behavior never owns it.
	~CAI_LeadBehaviorHandler() = default;
};

// State lives in the members and not in the schedules, so a lead that is broken off by damage or a
// fight can pick up where it stood.
class CAI_LeadBehavior : public CAI_Behavior<>
{
public:
	QV_CLASS(CAI_LeadBehavior, CAI_Behavior<>);
	DATA_DECLARE();

	enum
	{
		// The ids continue from the base class's last ones in each of the three groups, so they do
		// not clash with inherited ids.
		SCHED_LEAD_PLAYER = BaseClass::NEXT_SCHEDULE,
		SCHED_LEAD_PAUSE,
		SCHED_LEAD_RETRIEVE,
		SCHED_LEAD_RETRIEVE_WAIT,
		SCHED_LEAD_SUCCEED,
		SCHED_LEAD_AWAIT_SUCCESS,
		SCHED_LEAD_WAITFORPLAYER,
		SCHED_LEAD_PLAYERNEEDSWEAPON,
		SCHED_LEAD_SPEAK_START,

		TASK_GET_PATH_TO_LEAD_GOAL = BaseClass::NEXT_TASK,
		TASK_STOP_LEADING,
		TASK_LEAD_FACE_GOAL,
		TASK_LEAD_ARRIVE,
		TASK_LEAD_SUCCEED,
		TASK_LEAD_GET_PATH_TO_WAITPOINT,
		TASK_LEAD_WAVE_TO_PLAYER,
		TASK_LEAD_PLAYER_NEEDS_WEAPON,
		TASK_LEAD_SPEAK_START,
		TASK_LEAD_MOVE_TO_RANGE,
		TASK_LEAD_RETRIEVE_WAIT,

		COND_LEAD_FOLLOWER_LOST = BaseClass::NEXT_CONDITION,
		COND_LEAD_FOLLOWER_LAGGING,
		COND_LEAD_FOLLOWER_NOT_LAGGING,
		COND_LEAD_FOLLOWER_VERY_CLOSE,
		COND_LEAD_SUCCESS,
		COND_LEAD_HAVE_FOLLOWER_LOS,
		COND_LEAD_FOLLOWER_MOVED_FROM_MARK,
	};

	CAI_LeadBehavior();
	virtual bool AreClassSchedulesLoaded();
	// The class's schedule loader, run by the constructor once per schedule-manager generation.
	static bool LoadClassSchedules();

	const char* GetName() override { return "Lead"; }
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* GetSchedulingClassName() override { return "CAI_LeadBehavior"; }

	void LeadPlayer(const AI_LeadArgs_t& args, CAI_LeadBehaviorHandler* handler = nullptr);
	void StopLeading() { EndLead(); }
	// The zero vector stands for no goal, so no separate flag has to be kept in step.
	bool HasGoal() const { return m_goal.x != 0.0f || m_goal.y != 0.0f || m_goal.z != 0.0f; }
	void AttachHandler(CAI_LeadBehaviorHandler* handler);
	// Clears the handle along with the pointer; a handle left behind would reconnect the handler
	// in OnRestore.
	void DetachHandler()
	{
		m_pSink = nullptr;
		m_hSinkImplementor = nullptr;
	}
	CAI_LeadBehaviorHandler* GetHandler() const { return m_pSink; }
	void EndLead();
	bool SpeakLeadConcept(const char* concept);
	bool IsLeaderSpeaking();
	void SetWeaponRequirement(const char* weaponName, float safetyTimeOut);

	// --- framework ---------------------------------------------------------------------------------------------
	bool CanSelectSchedule() override;
	void BeginScheduleSelection() override;
	void OnRestore() override;
	void GatherConditions() override;
	int SelectSchedule() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	int NPC_TranslateActivity(int activity) override;
	bool IsCurTaskInterruptible() override;

	AI_LeadArgs_t m_args;
	EHANDLE m_hSinkImplementor;
	Vector m_goal;
	// Stays -1 when the goal's facing is not to be used.
	float m_goalyaw = -1.0f;
	// Zero when there is no wait point or the wait is over.
	Vector m_waitpoint;
	float m_waitdistance = 0.0f;
	float m_leaddistance = 0.0f;
	string_t m_weaponname = STRING_NONE;
	bool m_run = false;
	// Gates the nag lines, the grace time before a player counts as lost, and the range at which a
	// retrieve stops.
	bool m_hasspokenstart = false;
	bool m_hasspokenarrival = false;
	float m_flSpeakNextNagTime = 0.0f;
	// A time on the server clock, not a duration; 0 means no limit.
	float m_flWeaponSafetyTimeOut = 0.0f;
	CAI_MoveMonitor m_MoveMonitor;
	// Runs while the player lags; when it ends he counts as lost.
	CRandStopwatch m_LostTimer{3.0f, 4.0f};
	// Runs while the player is out of sight; when it ends he counts as lagging, however near he
	// is.
	CRandStopwatch m_LostLOSTimer{2.0f, 3.0f};

private:
	bool ApplyLeadArgs(const AI_LeadArgs_t& args);
	void ForgetLeadGoal();
	void SetNavGoal(const Vector& goal);
	void Debug(const char* text);
	void SendEvent(int event);
	float MoveToRangeDistance() const;

	// Not saved; OnRestore finds it again through m_hSinkImplementor.
	CAI_LeadBehaviorHandler* m_pSink = nullptr;
};

// "ai_goal_lead": starts a lead for its actor and turns the lead's events into outputs.
class CAI_LeadGoal : public CAI_GoalEntity, public CAI_LeadBehaviorHandler
{
public:
	QV_CLASS(CAI_LeadGoal, CAI_GoalEntity);
	DATA_DECLARE();

	void InputActivate(InputData& data) override;
	void InputDeactivate(InputData& data) override;
	void InputSetSuccess(InputData& data);
	void InputSetFailure(InputData& data);

	void HandleLeadEvent(int event) override;
	const char* ModifiersForConcept(const char* concept) override;

	bool m_fArrived = false;
	float m_flWaitDistance = 0.0f;
	string_t m_iszWaitPointName = STRING_NONE;
	float m_flLeadDistance = 0.0f;
	bool m_bRun = false;
	string_t m_iszStartConceptModifier = STRING_NONE;
	string_t m_iszAttractPlayerConceptModifier = STRING_NONE;
	string_t m_iszWaitOverConceptModifier = STRING_NONE;
	string_t m_iszArrivalConceptModifier = STRING_NONE;
	// Used after arrival for concepts that have no modifier of their own.
	string_t m_iszPostArrivalConceptModifier = STRING_NONE;
	string_t m_iszSuccessConceptModifier = STRING_NONE;
	string_t m_iszFailureConceptModifier = STRING_NONE;
	COutputEvent m_OnSuccess;
	COutputEvent m_OnArrival;
	COutputEvent m_OnArrivalDone;
	COutputEvent m_OnFailure;
	COutputEvent m_OnDone;

protected:
	// Looks the behavior up at each call and returns null when the actor has none, so callers must
	// check.
	class CAI_LeadBehavior* GetLeadBehavior();
};

// "ai_goal_lead_weapon": a lead that insists the player carries a weapon first.
class CAI_LeadGoal_Weapon : public CAI_LeadGoal
{
public:
	QV_CLASS(CAI_LeadGoal_Weapon, CAI_LeadGoal);
	DATA_DECLARE();

	void InputActivate(InputData& data) override;
	const char* ModifiersForConcept(const char* concept) override;

	string_t m_iszWeaponName = STRING_NONE;
	string_t m_iszMissingWeaponConceptModifier = STRING_NONE;
};

// The NPC's lead behavior: the first of its behaviors that is one; null without.
CAI_LeadBehavior* FindLeadBehavior(CAI_BaseNPC* npc);
