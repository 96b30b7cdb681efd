/*
 * Declares an antlion NPC whose conditions, tasks and schedules extend the shared AI sets. Senses,
 * damage and map inputs raise conditions, change the schedule or store state, and the schedule's
 * tasks and animation events then carry out the attacks, leaps and burrowing. Following and
 * fighting orders share m_MoveState and two target handles. Registration has to come first, as the
 * activity and event ids are filled in at run time.
 */
#pragma once
// "npc_antlion": the burrowing insect. It claws and pounces, leaps long
// distances at its enemy, hides underground and comes up elsewhere, runs to
// bug bait, flees thumpers and physics danger, is flipped by blasts and
// vehicles, drowns in deep water and bursts into pieces when it dies hard.
#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_behavior_follow.h"
#include "server/ai_behaviors/ai_behaviorhost.h"
#include "server/ai_behaviors/ai_blendednpc.h"
#include "server/ai_behaviors/ai_blendinghost.h"
#include "server/entity/entityoutput.h"
#include "server/entry/util_trace.h"

class CNPC_Antlion;

// Bits of m_spawnflags. The gag bit isn't only a map setting, since Spawn adds it to antlions that
// start burrowed.
enum
{
	SF_ANTLION_GAG = 0x2,
	SF_ANTLION_BURROW_ON_ELUDED = 0x10000,
	SF_ANTLION_USE_GROUNDCHECKS = 0x20000,
};

// m_MoveState is saved as a plain integer, so renumbering these would change the meaning of
// existing saves.
enum
{
	ANTLION_MOVE_FREE = 0,
	ANTLION_MOVE_FOLLOW = 1,
	ANTLION_MOVE_FIGHT_TO_GOAL = 2,
};

constexpr int HINT_ANTLION_BURROW_POINT = 400;
constexpr int HINT_ANTLION_THUMPER_FLEE_POINT = 401;

// The follow behaviour with the antlion's shorter leash: it is "far" beyond
// 350 units, and it follows only while it has no enemy.
class CAI_AntlionFollowBehavior : public CAI_FollowBehavior
{
public:
	QV_CLASS(CAI_AntlionFollowBehavior, CAI_FollowBehavior);
	CAI_AntlionFollowBehavior();
	bool IsFarFromFollowed() override;
	bool CanFollowEntity() override;
};

// The hosts are layered as templates over the blended NPC, so BaseClass calls pass through
// behaviours and blending before they reach it. QV_CLASS has to name the same base as the
// declaration.
class CNPC_Antlion : public CAI_BlendingHost<CAI_BehaviorHost<CAI_BlendedNPC>>
{
public:
	QV_CLASS(CNPC_Antlion, CAI_BlendingHost<CAI_BehaviorHost<CAI_BlendedNPC>>);
	DATA_DECLARE();

	// Starts where the shared conditions end, so that the numbers never collide with inherited
	// ones. The task and schedule lists below follow the same rule, and new entries must stay
	// within that scheme.
	enum
	{
		COND_ANTLION_FLIPPED = LAST_SHARED_CONDITION,
		COND_ANTLION_ON_NPC,
		COND_ANTLION_CAN_JUMP,
		COND_ANTLION_FOLLOW_TARGET_TOO_FAR,
		COND_ANTLION_RECEIVED_ORDERS,
		COND_ANTLION_IN_WATER,
	};
	enum
	{
		TASK_ANTLION_SET_CHARGE_GOAL = LAST_SHARED_TASK,
		TASK_ANTLION_FIND_BURROW_IN_POINT,
		TASK_ANTLION_FIND_BURROW_OUT_POINT,
		TASK_ANTLION_BURROW,
		TASK_ANTLION_UNBURROW,
		TASK_ANTLION_VANISH,
		TASK_ANTLION_BURROW_WAIT,
		TASK_ANTLION_CHECK_FOR_UNBORROW,
		TASK_ANTLION_JUMP,
		TASK_ANTLION_WAIT_FOR_TRIGGER,
		TASK_ANTLION_GET_THUMPER_ESCAPE_PATH,
		TASK_ANTLION_GET_PATH_TO_BUGBAIT,
		TASK_ANTLION_FACE_BUGBAIT,
		TASK_ANTLION_DISMOUNT_NPC,
		TASK_ANTLION_REACH_FIGHT_GOAL,
		TASK_ANTLION_GET_PHYSICS_DANGER_ESCAPE_PATH,
		TASK_ANTLION_FACE_JUMP,
		TASK_ANTLION_DROWN,
	};
	enum
	{
		SCHED_ANTLION_JUMP = LAST_SHARED_SCHEDULE,
		SCHED_ANTLION_RUN_TO_BURROW_IN,
		SCHED_ANTLION_BURROW_IN,
		SCHED_ANTLION_BURROW_WAIT,
		SCHED_ANTLION_BURROW_OUT,
		SCHED_ANTLION_WAIT_FOR_UNBORROW_TRIGGER,
		SCHED_ANTLION_WAIT_FOR_CLEAR_UNBORROW,
		SCHED_ANTLION_WAIT_UNBORROW,
		SCHED_ANTLION_FLEE_THUMPER,
		SCHED_ANTLION_CHASE_BUGBAIT,
		SCHED_ANTLION_FLIP,
		SCHED_ANTLION_DISMOUNT_NPC,
		SCHED_ANTLION_RUN_TO_FIGHT_GOAL,
		SCHED_ANTLION_RUN_TO_FOLLOW_GOAL,
		SCHED_ANTLION_BUGBAIT_IDLE_STAND,
		SCHED_ANTLION_BURROW_AWAY,
		SCHED_ANTLION_FLEE_PHYSICS_DANGER,
		SCHED_ANTLION_POUNCE,
		SCHED_ANTLION_POUNCE_MOVING,
		SCHED_ANTLION_DROWN,
	};

	// The class's private activities and animation events, looked up at registration.
	static int ACT_ANTLION_DISTRACT, ACT_ANTLION_DISTRACT_ARRIVED, ACT_ANTLION_JUMP_START, ACT_ANTLION_BURROW_IN,
		ACT_ANTLION_BURROW_OUT, ACT_ANTLION_BURROW_IDLE, ACT_ANTLION_RUN_AGITATED, ACT_ANTLION_FLIP,
		ACT_ANTLION_POUNCE, ACT_ANTLION_POUNCE_MOVING, ACT_ANTLION_DROWN, ACT_ANTLION_LAND;
	// Not constants: they can't be used in a switch or as array sizes, and a comparison makes
	// sense only after registration has filled them.
	static int AE_ANTLION_WALK_FOOTSTEP, AE_ANTLION_MELEE_HIT1, AE_ANTLION_MELEE_HIT2, AE_ANTLION_MELEE_POUNCE,
		AE_ANTLION_FOOTSTEP_SOFT, AE_ANTLION_FOOTSTEP_HEAVY, AE_ANTLION_START_JUMP, AE_ANTLION_BURROW_IN,
		AE_ANTLION_BURROW_OUT, AE_ANTLION_VANISH, AE_ANTLION_OPEN_WINGS, AE_ANTLION_CLOSE_WINGS,
		AE_ANTLION_MELEE1_SOUND, AE_ANTLION_MELEE2_SOUND;
	static int SQUAD_SLOT_ANTLION_JUMP;
	// The interaction that wakes a burrowed antlion.
	static int g_interactionAntlionUnburrow;

	// Registers the class on construction, so the ids are ready before Spawn.
	CNPC_Antlion();
	~CNPC_Antlion() override;

	// --- body, senses, damage and events (npc_antlion.cpp) --------------------------------------------------
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	// Other entities' relationships go by this number, and it stays the same when antlions are
	// allied; that case is handled through IsAllied instead.
	int Classify() override { return 4; }
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void StopLoopingSounds() override;
	void HandleAnimEvent(animevent_t* event) override;
	bool FInViewCone(const Vector& point) override;
	bool FInViewConeEntity(CBaseEntity* entity) override;
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	bool CorpseGib(const CTakeDamageInfo& info) override;
	bool ShouldGib(const CTakeDamageInfo& info) override;
	// Changes state for bug bait, so asking twice about one sound can give two different answers.
	bool QueryHearSound(CSound* sound) override;
	bool QuerySeeEntity(CBaseEntity* entity) override;
	int GetSoundInterests() override;
	bool IsValidEnemy(CBaseEntity* entity) override;
	void GatherEnemyConditions(CBaseEntity* enemy) override;
	void IdleSound() override;
	void PainSound(const CTakeDamageInfo* info) override;
	bool ShouldPlayIdleSound() override;
	float MaxYawSpeed() override;
	float GetMoveConstantB() const override { return 1024.0f; }
	// Quick off the mark: it reaches its gait's speed in half a second.
	float GetIdealAccel() const override { return GetIdealSpeed() * 2.0f; }
	bool OverrideMovementYaw(const AILocalMoveGoal_t& goal, float interval) override;
	int MeleeAttack1Conditions(float dot, float distance) override;
	int MeleeAttack2Conditions(float dot, float distance) override;
	bool IsLightDamage(const CTakeDamageInfo& info) override;
	void Touch(CBaseEntity* other) override;

	void InputUnburrow(InputData& data);
	void InputBurrow(InputData& data);
	void InputBurrowAway(InputData& data);
	void InputFightToPosition(InputData& data);
	void InputStopFightToPosition(InputData& data);
	void InputEnableJump(InputData& data);
	void InputDisableJump(InputData& data);
	void InputIgnoreBugbait(InputData& data);
	void InputHearBugbait(InputData& data);

	// The view punch and shove affect only a player that is hit; shove is relative to the line
	// from the antlion to the player.
	void MeleeAttack(float distance, float damage, const QAngle& viewPunch, const Vector& shove);
	void SetWings(bool open);
	bool CanBePushed();
	bool IsAllied();
	// The nearest remembered sound of the type, without the base's warning when there is none.
	CSound* RememberedSound(int soundType);

	// --- decisions (npc_antlion_schedules.cpp) ---------------------------------------------------------------
	static bool EnsureClassRegistered();
	const char* GetSchedulingClassName() override { return "CNPC_Antlion"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* SquadSlotName(int slot) const override;
	bool CreateBehaviors() override;
	void GatherConditions() override;
	void PrescheduleThink() override;
	int SelectSchedule() override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	int TranslateSchedule(int scheduleType) override;
	void AddCustomInterruptConditions() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;

	// --- jumping and burrowing (npc_antlion_jump.cpp) --------------------------------------------------------
	bool ShouldJump();
	void StartJump();
	bool CheckLanding();
	bool IsJumpLegal(const Vector& start, const Vector& apex, const Vector& end) const override;
	bool OnObstructionPreSteer(AILocalMoveGoal_t* moveGoal, float distClear, AIMoveOutcome* result) override;
	bool IsStuckUnsupported();
	int ForcedEscapeJump();
	void ReserveJumpStartNode();
	bool IsNodeOutsideHintGroup(int node, CAI_Hint* hint) const override;
	bool FindBurrowPoint(const Vector& origin, float radius, bool burrowOut, bool excludeNear);
	bool IsValidHintType(CAI_Hint* hint) override;
	bool CheckUnburrowClearance(const Vector& position);
	void ClearBurrowPoint(const Vector& position);
	void Emerge();
	void Vanish(bool remove);
	void PrepareBurrow();
	void CreateDust(bool impactEffect);
	// The signature fits a use function, as Spawn installs it with SetUse; it's also in the data
	// table so that a save can restore the pointer.
	void BurrowUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);
	void StartDismount(bool testOverlap);

	// --- orders, following and flight (antlion_orders.cpp) ---------------------------------------------------
	void SetFollowTarget(CBaseEntity* target);
	void SetFightTarget(CBaseEntity* target);
	void SetMoveState(int state);
	bool ShouldResumeFollow();
	void TellSpawnerFollowing();
	int ChooseMoveSchedule();
	bool FollowTargetTooFar();
	bool FindFightGoalPoint(const Vector& goal, Vector* point);
	bool GetPathToBugbait();
	bool GetFleePathFromSound(int soundType);
	// Hands out the member itself, which lives and dies with the antlion, so callers must not keep
	// it longer.
	CAI_AntlionFollowBehavior& FollowBehavior() { return m_FollowBehavior; }
	// Returns a reference to shared scratch space, so copy the value if it has to outlast the next
	// task that writes there.
	const Vector& SavePosition() const { return m_vSavePosition; }

	// Has an effect only when set before Spawn, which is the one place shown that reads it.
	bool m_bStartBurrowed = false;
	float m_flNextJumpPushTime = 0.0f;
	float m_flIdleDelay = 0.0f;
	float m_flBurrowTime = 0.0f;
	float m_flJumpTime = 0.0f;
	// Default for maps that leave out the "radius" key.
	float m_flAlertRadius = 256.0f;
	float m_flPounceTime = 0.0f;
	int32_t m_iContext = 0;
	CAI_AntlionFollowBehavior m_FollowBehavior;
	int32_t m_MoveState = ANTLION_MOVE_FREE;
	COutputEvent m_OnReachFightGoal;
	Vector m_vecSavedJump;
	Vector m_vecLastJumpAttempt;
	// Expiry time of the longest-lasting bait accepted so far; bait that ends no later is ignored.
	float m_flIgnoreSoundTime = 0.0f;
	float m_flNextAcknowledgeTime = 0.0f;
	float m_flSuppressFollowTime = 0.0f;
	float m_flObeyFollowTime = 0.0f;
	// Holds a real position only while m_bHasHeardSound is true, as the zero vector is also a
	// valid place.
	Vector m_vecHeardSound;
	bool m_bHasHeardSound = false;
	bool m_bAgitatedSound = false;
	bool m_bWingsOpen = false;
	bool m_bIgnoreBugbait = false;
	string_t m_strParentSpawner;
	// Handles instead of pointers, so a target that is removed reads as null rather than as a
	// dangling address.
	EHANDLE m_hFollowTarget;
	EHANDLE m_hFightGoalTarget;
	// Used only with the burrow-on-eluded spawnflag. Left at 0, distance hardly matters, and the
	// enemy's speed and direction decide.
	float m_flEludeDistance = 0.0f;
	bool m_bLeapAttack = false;
	bool m_bDisableJump = false;
	float m_flTimeDrown = 0.0f;
	bool m_bWingsSoundPlaying = false; // not saved
	bool m_bForcedStuckJump = false;

private:
	void ChaseBugbaitPick();
	bool TryUnburrowHere();
	void UpdateHead();
	void SubmergeThink();
};

// Entities only; of the NPCs only other antlions stop it.
class CTraceFilterAntlion : public CTraceFilter
{
public:
	// Keeps a borrowed pointer, so the skipped entity must outlive the trace.
	explicit CTraceFilterAntlion(const CBaseEntity* skip) : m_pSkip(skip) {}
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;
	// World brushes are left out, so an unobstructed result says nothing about walls.
	int GetTraceType() const override { return TRACE_ENTITIES_ONLY; }

private:
	const CBaseEntity* m_pSkip;
};

// Uses a dynamic cast, so null gives false and classes derived from the antlion count as well.
bool IsAntlion(CBaseEntity* entity);
// The game-material character of the surface a trace hit; 0 when unknown.
char SurfaceGameMaterial(const TraceResult& trace);
