/*
 * Declares the bird that thinks in conditions and schedules, plus two kinds that change its setup
 * and voice. GatherEnemyConditions stores the enemy's distance and raises a closeness condition;
 * SelectSchedule weighs that with sounds heard, the last scare and any order to leave, and picks
 * walking, running or flying off. Distance, morale and scare time are kept between these calls, so
 * a choice can rest on an earlier look.
 */
#pragma once
// Ambient birds: crows, and the seagulls and pigeons made from them. They walk
// and hop about, scatter when something comes too close, hurts them or makes a
// dangerous noise, fly to perches (hint nodes) or off in a random direction,
// and land again. Walking is the navigator's; flying is the bird's own steering.
#include "server/ai/ai_basenpc.h"

constexpr int SF_CROW_FLYING = 16;

class CNPC_Crow : public CAI_BaseNPC
{
public:
	QV_CLASS(CNPC_Crow, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		// These ids start where the shared ones end, so a shared task and a bird's task can't have
		// the same number; the conditions and schedules below do likewise.
		TASK_CROW_FIND_FLYTO_NODE = LAST_SHARED_TASK,
		TASK_CROW_TAKEOFF,
		TASK_CROW_FLY,
		TASK_CROW_UNUSED,
		TASK_CROW_PICK_RANDOM_GOAL,
		TASK_CROW_PICK_EVADE_GOAL,
		TASK_CROW_HOP,
		TASK_CROW_FALL_TO_GROUND,
		TASK_CROW_PREPARE_TO_FLY_RANDOM,
		TASK_CROW_WAIT_FOR_BARNACLE_KILL,
	};
	enum
	{
		COND_CROW_ENEMY_TOO_CLOSE = LAST_SHARED_CONDITION,
		COND_CROW_ENEMY_WAY_TOO_CLOSE,
		COND_CROW_FORCED_FLY,
		COND_CROW_BARNACLED,
	};
	enum
	{
		SCHED_CROW_IDLE_WALK = LAST_SHARED_SCHEDULE,
		SCHED_CROW_IDLE_FLY,
		SCHED_CROW_WALK_AWAY,
		SCHED_CROW_RUN_AWAY,
		SCHED_CROW_HOP_AWAY,
		SCHED_CROW_FLY_AWAY,
		SCHED_CROW_FLY,
		SCHED_CROW_FLY_FAIL,
		SCHED_CROW_BARNACLED,
	};
	enum
	{
		FLYSTATE_GROUND = 0,
		FLYSTATE_FLYING = 1,
		FLYSTATE_FALLING = 2,
	};
	enum
	{
		BIRDTYPE_CROW = 1,
		BIRDTYPE_PIGEON = 2,
		BIRDTYPE_SEAGULL = 3,
	};

	// These are variables shared by all three kinds of bird, not constants, so they can't serve as
	// case labels in a switch.
	static int ACT_CROW_TAKEOFF, ACT_CROW_SOAR, ACT_CROW_LAND;
	static int AE_CROW_HOP, AE_CROW_FLY, AE_CROW_TAKEOFF;

	CNPC_Crow();

	void Spawn() override;
	void Precache() override;
	int Classify() override { return 23; }
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	void StopLoopingSounds() override;
	Vector BodyTarget(const Vector& shooterPosition, bool noisy = true) override;
	bool BecomeRagdollOnClient(const Vector& force) override;
	void HandleAnimEvent(animevent_t* event) override;
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	int NPC_TranslateActivity(int activity) override;
	bool CorpseGib(const CTakeDamageInfo& info) override;
	int SelectSchedule() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CNPC_Crow"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	void UpdateEfficiency(bool inPVS) override;
	void OnChangeActivity(int newActivity) override;
	int GetSoundInterests() override { return 15; }
	void GatherEnemyConditions(CBaseEntity* enemy) override;
	void CreateRouteToEntity(CBaseEntity* target) override;
	void DeathSound(const CTakeDamageInfo* info) override;
	void AlertSound() override;
	void IdleSound() override;
	void PainSound(const CTakeDamageInfo* info) override;
	float MaxYawSpeed() override { return 120.0f; }
	bool OverrideMove(float interval) override;
	bool IsValidHintType(CAI_Hint* hint) override;
	int GetHintActivity(int hintType, int activity) override;
	int DrawDebugTextOverlays() override;

	void SetFlyingState(int state);
	void Takeoff(const Vector& target);
	void FlyStep(float interval);
	bool ProbeFlyObstacle(const Vector& heading, float distance, Vector* deflected);
	void PlayFlapSound();
	// A named target must be in sight, or the order is ignored and the goal stays as it was. An
	// order without a name drops the old goal and still raises COND_CROW_FORCED_FLY, which
	// SelectSchedule uses up.
	void InputFlyAway(InputData& data);
	// The hop toward the save position: its velocity under the gravity given, at most 650 fast.
	static Vector HopVelocity(const Vector& from, const Vector& to, float gravity);
	void Hop();
	// Reads the entity's FL_FLY flag rather than a state kept by the bird, so whatever changes
	// that flag changes the answer.
	bool IsFlying() const { return (GetFlags() & FL_FLY) != 0; }

	float m_flGroundIdleMoveTime = 0.0f;
	bool m_bOnJeep = false;
	// Distance in the world between the two origins, in the units of the map; it keeps its last
	// value until enemy conditions are gathered again.
	float m_flEnemyDist = 0.0f;
	// Flying off from an enemy way too close sets this to 0, while running off takes one away, as
	// from 5 to 4.
	int m_nMorale = 0;
	bool m_bReachedMoveGoal = false;
	float m_flHopStartZ = 0.0f;
	Vector m_vDesiredTarget;
	Vector m_vCurrentTarget;
	float m_flSoarTime = 0.0f;
	bool m_bSoar = false;
	bool m_bPlayedLoopingSound = false;
	int m_iBirdType = BIRDTYPE_CROW;
	Vector m_vLastStoredOrigin;
	float m_flLastStuckCheck = 0.0f;
	// The time before which a new dangerous noise is ignored. A scare moves it ten seconds ahead.
	float m_flDangerSoundTime = 0.0f;

protected:
	static bool EnsureClassRegistered();
	const char* m_pModelName = nullptr;
};

// Pain, death and idle sounds are its own, but the alert comes from the crow's method, which plays
// nothing for this kind.
class CNPC_Seagull : public CNPC_Crow
{
public:
	QV_CLASS(CNPC_Seagull, CNPC_Crow);
	void Spawn() override;
	void Precache() override;
	void PainSound(const CTakeDamageInfo* info) override;
	void DeathSound(const CTakeDamageInfo* info) override;
	void IdleSound() override;
};

// Replaces just the idle sound; pain and death go through the crow's methods.
class CNPC_Pigeon : public CNPC_Crow
{
public:
	QV_CLASS(CNPC_Pigeon, CNPC_Crow);
	void Spawn() override;
	void Precache() override;
	void IdleSound() override;
};
