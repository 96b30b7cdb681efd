/*
 * Spreads the NPCs that follow one entity over a shared formation. Giving a CAI_FollowBehavior a
 * target, directly or through an ai_goal_follow entity, registers it with the static registry,
 * which puts it in the group of that target and assigns it a slot. The registry turns group and
 * slot into a position, range and tolerances, and the behavior steers by its copy in
 * m_FollowNavGoal. Group and behavior refer to each other through the follower entry, so
 * registering must come before any use of the entry, and a full formation leaves the behavior
 * without target or entry.
 */
#pragma once
// Following: an NPC keeps near another entity (as a rule the player), in a
// formation shared with the other followers of that entity, waits at
// designer-placed wait points near it and gives up when it cannot reach it.
#include <vector>

#include "server/ai_behaviors/ai_behavior.h"
#include "server/ai_behaviors/ai_goalentity.h"
#include "server/ai_navigation/ai_utils.h"
#include "server/entity/ehandle.h"
#include "server/world/simtimer.h"

// The formation an NPC follows in, as an index into the formation table.
struct AI_FollowParams_t
{
	DATA_DECLARE_PLAIN();
	// Out-of-range values are accepted and end at the nearest table entry: -3 gives the first
	// formation and 9 the last one, index 5.
	int32_t formation = 0;
};

// Where a follower wants to be and how precisely, with the distances of its formation.
struct AI_FollowNavInfo_t
{
	DATA_DECLARE_PLAIN();
	Vector position;
	// Drawn per follower between the slot's rangeMin and rangeMax, so two followers in equal slots
	// may stand at different distances. It is 0 in the tight formation.
	float range = 0.0f;
	float tolerance = 0.0f;
	float followPointTolerance = 0.0f;
	float targetMoveTolerance = 0.0f;
	float repathOnRouteTolerance = 0.0f;
	float walkTolerance = 0.0f;
	// Largest distance from position at which IsNodeValidForHintGroup accepts a spot, bound
	// included: with 200, a spot at 200.0 passes and one at 200.2 does not.
	float coverTolerance = 0.0f;
	// The same kind of inclusive limit for IsHintGroupMatch, which judges places to shoot from.
	float enemyLOSTolerance = 0.0f;
	float chaseEnemyTolerance = 0.0f;
};

struct AI_FormationSlot_t
{
	int priority;
	Vector offset; // in the followed entity's yaw frame
	float rangeMin;
	// A rangeMax of 0 means there is no span to draw from: the follower's range is then exactly
	// rangeMin.
	float rangeMax;
	float tolerance;
};

constexpr int AI_MAX_FORMATION_SLOTS = 16;

struct AI_FormationDef_t
{
	const char* name;
	// Number of slots in use, and so the most followers a group in this formation can hold; it
	// must not exceed AI_MAX_FORMATION_SLOTS.
	int nSlots;
	float followPointTolerance;
	float targetMoveTolerance;
	float repathOnRouteTolerance;
	float walkTolerance;
	float coverTolerance;
	float enemyLOSTolerance;
	float chaseEnemyTolerance;
	AI_FormationSlot_t slots[AI_MAX_FORMATION_SLOTS];
};

struct AI_FollowerGroup_t;
class CAI_FollowGoal;

// One follower's membership in a group. The behavior and the group's list point at the same entry,
// so it must leave through UnregisterFollower rather than be dropped on one side.
struct AI_FollowerEntry_t
{
	EHANDLE hFollower;
	// Index into the slots of pGroup's formation; -1 until a slot is assigned, so check it before
	// indexing.
	int slot = -1;
	AI_FollowNavInfo_t navInfo;
	AI_FollowerGroup_t* pGroup = nullptr;
};

struct AI_FollowerGroup_t
{
	// Shared by the whole group: switching it for one follower switches it for the rest, and their
	// slots are dealt out again.
	const AI_FormationDef_t* pFormation = nullptr;
	EHANDLE hFollowedEnt;
	std::vector<AI_FollowerEntry_t*> followers;
	std::vector<bool> slotUsage;
};

// One registry for the server: one group per followed entity. It holds no saved state; followers register
// again after a restore.
class CAI_FollowerRegistry
{
public:
	// Returns null when every slot is taken. The formation only counts for the follower that
	// creates the group; a later one joins with whatever formation the group already has. The
	// follower itself may be null.
	static AI_FollowerEntry_t* RegisterFollower(CBaseEntity* followed, CAI_BaseNPC* follower, int formation);
	// Can move other followers: when the holder of a higher-priority slot leaves, the nearest
	// remaining follower may take it over. The last follower to leave destroys the group, so group
	// pointers are stale after that.
	static void UnregisterFollower(AI_FollowerEntry_t* entry);
	static bool ComputeFollowGoal(const AI_FollowerEntry_t* entry, AI_FollowNavInfo_t* out);
	static void SwitchFormation(AI_FollowerEntry_t* entry, int formation);
	static AI_FollowerGroup_t* LookupGroup(CBaseEntity* followed);
	static AI_FollowerGroup_t* LookupOrCreateGroup(CBaseEntity* followed, int formation);
	static AI_FollowerGroup_t* GroupOfNPC(CAI_BaseNPC* npc);
	static int GroupSizeOfNPC(CAI_BaseNPC* npc);
	static int BestFreeSlot(const AI_FollowerGroup_t* group);
	static bool ReassignSlots(AI_FollowerGroup_t* group);
	static void DestroyGroup(AI_FollowerGroup_t* group);
	static void DestroyAllGroups();
	static int NumGroups();

	static const AI_FormationDef_t* Formation(int index);

private:
	static void SetSlot(AI_FollowerEntry_t* entry, int slot);
	static std::vector<AI_FollowerGroup_t*> s_groups;
};

class CAI_FollowBehavior : public CAI_Behavior<>
{
public:
	QV_CLASS(CAI_FollowBehavior, CAI_Behavior<>);
	DATA_DECLARE();

	// These ids are local to the class and continue where the base class stops. Conditions must go
	// through ConditionLocalToGlobal of the class's id space before they are tested on the NPC.
	enum
	{
		SCHED_FOLLOWER_MOVE_AWAY_FAIL = BaseClass::NEXT_SCHEDULE,
		SCHED_FOLLOWER_MOVE_AWAY_END,
		SCHED_FOLLOW,
		SCHED_FOLLOWER_IDLE_STAND,
		SCHED_MOVE_TO_FACE_FOLLOW_TARGET,
		SCHED_FACE_FOLLOW_TARGET,
		SCHED_FOLLOWER_GO_TO_WAIT_POINT,
		SCHED_FOLLOWER_GO_TO_WAIT_POINT_FAIL,
		SCHED_FOLLOWER_STAND_AT_WAIT_POINT,

		TASK_CANT_FOLLOW = BaseClass::NEXT_TASK,
		TASK_FACE_FOLLOW_TARGET,
		TASK_MOVE_TO_FOLLOW_POSITION,
		TASK_GET_PATH_TO_FOLLOW_POSITION,
		TASK_SET_FOLLOW_TARGET_MARK,
		TASK_FOLLOWER_FACE_TACTICAL,
		TASK_SET_FOLLOW_DELAY,
		TASK_GET_PATH_TO_FOLLOW_POINT,
		TASK_ARRIVE_AT_FOLLOW_POINT,
		TASK_SET_FOLLOW_POINT_STAND_SCHEDULE,
		TASK_BEGIN_STAND_AT_WAIT_POINT,

		COND_TARGET_MOVED_FROM_MARK = BaseClass::NEXT_CONDITION,
		COND_FOUND_WAIT_POINT,
		COND_FOLLOW_DELAY_EXPIRED,
		COND_FOLLOW_TARGET_VISIBLE,
		COND_FOLLOW_TARGET_NOT_VISIBLE,
		COND_FOLLOW_WAIT_POINT_INVALID,
	};

	explicit CAI_FollowBehavior(const AI_FollowParams_t& params = AI_FollowParams_t());
	// The class's schedule loader, run by the constructor once per schedule-manager generation.
	static bool LoadClassSchedules();
	~CAI_FollowBehavior() override;

	const char* GetName() override { return "Follow"; }
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* GetSchedulingClassName() override { return "CAI_FollowBehavior"; }

	// The target stays null when the registry refuses the follower, so callers should check
	// GetFollowedEntity afterwards.
	void SetFollowTarget(CBaseEntity* leader, bool finishCurSchedule = false);
	CBaseEntity* GetFollowedEntity() const { return m_hFollowTarget.Get(); }
	bool AcceptFollowGoal(CAI_FollowGoal* goal);
	void ReleaseFollowGoal(CAI_GoalEntity* goal);
	void StoreFollowGoal(CAI_GoalEntity* goal);
	// While following, this changes the formation of the whole group, and the other members report
	// the new index too.
	void SetFollowParams(const AI_FollowParams_t& params);
	const AI_FollowParams_t& GetFollowParams() const { return m_params; }
	bool IsHeadingToFollowGoal();
	AI_FollowerEntry_t* FollowerEntry() const { return m_pFollowerEntry; }
	// The registry dropped the record (its level ended).
	void ForgetFollowerEntry() { m_pFollowerEntry = nullptr; }

	virtual bool IsFarFromFollowed();
	virtual bool IsFollowedUnreachable() { return m_bTargetUnreachable; }
	virtual bool CanFollowEntity();
	virtual bool IsEnemyInChaseRange();
	virtual bool AreClassSchedulesLoaded();

	// --- framework ---------------------------------------------------------------------------------------------
	bool CanSelectSchedule() override;
	void BeginScheduleSelection() override;
	void Precache() override;
	void CleanupOnDeath(CBaseEntity* culprit, bool fireDeathOutput) override;
	void UpdateOnRemove() override;
	void GatherConditions() override;
	int SelectSchedule() override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	void AddCustomInterruptConditions() override;
	void OnStartSchedule(int scheduleType) override;
	void TaskComplete(bool ignoreFailure = false) override;
	bool IsCurTaskInterruptible() override;
	int NPC_TranslateActivity(int activity) override;
	bool IsValidHintType(CAI_Hint* hint) override;
	bool IsValidEnemy(CBaseEntity* entity) override;
	bool IsNodeValidForHintGroup(const Vector& position, CAI_Hint* hint) override;
	bool IsHintGroupMatch(const Vector& position, CAI_Node* node, CAI_Hint* hint) override;
	bool ShouldAlwaysSense() override;
	void OnMovementComplete() override;
	void OnMovementFailed() override;

	// --- shared steps ----------------------------------------------------------------------------------------
	bool IsNearFollowGoal(float range, float zTolerance = -1.0f);
	bool IsFollowedEntityNear();
	bool RefreshFollowGoal();
	bool WantsToCloseIn();
	bool IsWaitPointNearFollowed();
	// Returns null while m_TimeBlockUseWaitPoint is running. Successive calls go on through the
	// hints instead of starting over, so calling it twice can give two different points.
	CAI_Hint* SearchWaitPoint();
	void TakeWaitPoint(CAI_Hint* hint);
	void DropWaitPoint();
	void NoteSuccessfulFollow();
	void NoteFailedFollow();

	EHANDLE m_hFollowTarget;
	AI_FollowNavInfo_t m_FollowNavGoal;
	float m_flTimeUpdatedFollowPosition = 0.0f;
	bool m_bFirstFacing = false;
	float m_flTimeFollowTargetVisible = 0.0f;
	CAI_MoveMonitor m_TargetMonitor;
	bool m_bTargetUnreachable = false;
	bool m_bMovingToCover = false;
	// Delay in seconds, drawn between 1 and 3; a failed follow starts it afresh.
	CRandStopwatch m_FollowDelay{1.0f, 3.0f};
	int m_CurrentFollowActivity = -1;
	CRandSimTimer m_TimeBlockUseWaitPoint{0.5f, 1.5f};
	CSimTimer m_TimeCheckForWaitPoint{1.0f};
	CAI_Hint* m_pInterruptWaitPoint = nullptr;
	CRandSimTimer m_TimeBeforeSpreadFacing{2.0f, 4.0f};
	CRandSimTimer m_TimeNextSpreadFacing{3.0f, 12.0f};
	AI_FollowParams_t m_params;
	EHANDLE m_hFollowGoalEnt;
	int32_t m_nFailedFollowAttempts = 0;
	// Holds FLT_MAX once a follow has succeeded, meaning that no series of failures is open;
	// otherwise the time the series began.
	float m_flTimeFailFollowStarted = 0.0f;
	Vector m_vFollowMoveAnchor;

private:
	bool HoldsWaitPoint();
	bool ShouldIgnoreFollowPointFacing();
	int SelectWaitPointSchedule();
	int SelectCloseInSchedule();
	bool FollowScheduleRunning();
	void StartFacingTask();
	Vector GetFollowedViewPoint();
	bool CheckFacingPoint(Vector* point);
	void RunMoveToFollowPosition(const ScheduleTask* task);
	void RunGetPathToFollowPosition();
	void Debug(const char* text);

	// Null while nothing is followed. After a restore it comes from registering again, not from
	// the saved game.
	AI_FollowerEntry_t* m_pFollowerEntry = nullptr;
};

// "ai_goal_follow": hands its actors a follow target (the player when it names none) in its formation.
class CAI_FollowGoal : public CAI_GoalEntity
{
public:
	QV_CLASS(CAI_FollowGoal, CAI_GoalEntity);
	DATA_DECLARE();

	void EnableGoal(CAI_BaseNPC* npc) override;
	void DisableGoal(CAI_BaseNPC* npc) override;

	int32_t m_iFormation = 0;
};

// The NPC's follow behavior: the first of its behaviors that is one; null without.
CAI_FollowBehavior* FindFollowBehavior(CAI_BaseNPC* npc);
