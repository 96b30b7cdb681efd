#pragma once
// Headcrabs: small creatures that leap at their enemy's face and bite on
// contact. The base holds the aimed leap, the bite, hopping off whatever they
// must not stand on, drowning, hiding until their space is clear, burrowing at
// burrow hints and climbing out of a landed canister; the three kinds give
// model, sounds, health and their own decisions.
#include "server/ai/ai_basenpc.h"

struct TraceResult;
class CAI_Hint;

// The velocity of a headcrab's aimed leap from one point to another under the
// gravity given (taken as at least 1). A thrown crab may rise higher and fly
// faster than one that jumps on its own.
Vector HeadcrabLeapVelocity(const Vector& from, const Vector& target, float gravity, bool thrown);

enum
{
	SF_HEADCRAB_START_HIDDEN = 0x10000,
};

class CBaseHeadcrab : public CAI_BaseNPC
{
public:
	QV_CLASS(CBaseHeadcrab, CAI_BaseNPC);
	DATA_DECLARE();

	enum
	{
		SCHED_HEADCRAB_RANGE_ATTACK1 = LAST_SHARED_SCHEDULE,
		SCHED_HEADCRAB_WAKE_ANGRY,
		SCHED_HEADCRAB_WAKE_ANGRY_NO_DISPLAY,
		SCHED_HEADCRAB_DROWN,
		SCHED_HEADCRAB_FAIL_DROWN,
		SCHED_HEADCRAB_AMBUSH,
		SCHED_HEADCRAB_HOP_RANDOMLY,
		SCHED_HEADCRAB_BARNACLED,
		SCHED_HEADCRAB_UNHIDE,
		SCHED_HEADCRAB_HARASS_ENEMY,
		SCHED_HEADCRAB_FALL_TO_GROUND,
		SCHED_HEADCRAB_RUN_TO_BURROW_IN,
		SCHED_HEADCRAB_RUN_TO_SPECIFIC_BURROW,
		SCHED_HEADCRAB_BURROW_IN,
		SCHED_HEADCRAB_BURROW_WAIT,
		SCHED_HEADCRAB_BURROW_OUT,
		SCHED_HEADCRAB_WAIT_FOR_CLEAR_UNBURROW,
		SCHED_HEADCRAB_CRAWL_FROM_CANISTER,
		SCHED_FAST_HEADCRAB_RANGE_ATTACK1,
		LAST_HEADCRAB_SCHEDULE,
	};
	enum
	{
		TASK_HEADCRAB_HOP_ASIDE = LAST_SHARED_TASK,
		TASK_HEADCRAB_HOP_OFF_NPC,
		TASK_HEADCRAB_DROWN,
		TASK_HEADCRAB_WAIT_FOR_BARNACLE_KILL,
		TASK_HEADCRAB_UNHIDE,
		TASK_HEADCRAB_HARASS_HOP,
		TASK_HEADCRAB_FIND_BURROW_IN_POINT,
		TASK_HEADCRAB_BURROW,
		TASK_HEADCRAB_UNBURROW,
		TASK_HEADCRAB_BURROW_WAIT,
		TASK_HEADCRAB_CHECK_FOR_UNBURROW,
		TASK_HEADCRAB_JUMP_FROM_CANISTER,
		TASK_HEADCRAB_CLIMB_FROM_CANISTER,
		LAST_HEADCRAB_TASK,
	};
	enum
	{
		COND_HEADCRAB_IN_WATER = LAST_SHARED_CONDITION,
		COND_HEADCRAB_ILLEGAL_GROUNDENT,
		COND_HEADCRAB_BARNACLED,
		COND_HEADCRAB_UNHIDE,
		LAST_HEADCRAB_CONDITION,
	};

	// The headcrab's own activities and animation events, by name (ids from the registries).
	static int ACT_HEADCRAB_THREAT_DISPLAY, ACT_HEADCRAB_HOP_LEFT, ACT_HEADCRAB_HOP_RIGHT, ACT_HEADCRAB_DROWN,
		ACT_HEADCRAB_BURROW_IN, ACT_HEADCRAB_BURROW_OUT, ACT_HEADCRAB_BURROW_IDLE,
		ACT_HEADCRAB_CRAWL_FROM_CANISTER_LEFT, ACT_HEADCRAB_CRAWL_FROM_CANISTER_CENTER,
		ACT_HEADCRAB_CRAWL_FROM_CANISTER_RIGHT;
	static int AE_HEADCRAB_JUMPATTACK, AE_HEADCRAB_JUMP_TELEGRAPH, AE_HEADCRAB_BURROW_IN,
		AE_HEADCRAB_BURROW_IN_FINISH, AE_HEADCRAB_BURROW_OUT;

	// --- body, leap and damage (npc_headcrab.cpp) -----------------------------------------------------
	void Spawn() override;
	int Classify() override;
	Vector BodyTarget(const Vector& shooterPosition, bool noisy = true) override;
	bool CorpseGib(const CTakeDamageInfo& info) override;
	bool IsSpecialCreature() override { return true; }
	const char* GetSchedulingClassName() override { return "CBaseHeadcrab"; }
	bool IsValidHintType(CAI_Hint*) override { return true; }
	void OnChangeActivity(int newActivity) override;
	void Touch(CBaseEntity* other) override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void Ignite(float lifetime, bool npcOnly = true, float size = 0.0f, bool calledByLevelDesigner = false) override;
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	void HandleAnimEvent(animevent_t* event) override;
	// Light bodies: a ragdoll is never thrown harder than 6000.
	void ModifyRagdollForce(const Vector& force, Vector& out) override;

	virtual void JumpAttack(bool randomJump, const Vector& position = Vector(0, 0, 0), bool thrown = false);
	virtual void TouchDamage(CBaseEntity* victim);
	virtual void BiteSound() = 0;
	virtual void AttackSound() {}
	virtual void ImpactSound() {}
	virtual void TelegraphSound() {}

	void ThrowAt(const Vector& position) { JumpAttack(false, position, true); }
	// The canister it rides in lets it out: the next schedule is the climb.
	void CrawlFromCanister();
	void Leap(const Vector& velocity);
	CTakeDamageInfo GetBiteDamage(CBaseEntity* victim = nullptr);
	void SetBurrowed(bool burrowed);
	void Unburrow();
	bool FindBurrow(const Vector& origin, float distance, bool excludeNear);
	bool ValidBurrowPoint(const Vector& point);
	void BurrowEffects(bool withImpactEffect);
	bool HasGroundBelow();
	bool CanMoveUp();
	void NudgeUp();
	void Hop(const Vector* direction);
	void JumpFromCanister();
	void JumpToBurrowHint(CAI_Hint* hint);
	void ClimbFromCanister();

	void LeapTouch(CBaseEntity* other);
	void ThrowThink();
	void EliminateRollAndPitch();

	void InputBurrow(InputData& data);
	void InputBurrowImmediate(InputData& data);
	void InputUnburrow(InputData& data);

	// --- decisions (npc_headcrab_schedules.cpp) -------------------------------------------------------
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	const char* SquadSlotName(int slot) const override;
	static bool EnsureClassRegistered();
	void GatherConditions() override;
	void PrescheduleThink() override;
	void AddCustomInterruptConditions() override;
	int SelectSchedule() override;
	int SelectFailSchedule(int failedSchedule, int failedTask, int taskFailCode) override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	int RangeAttack1Conditions(float dot, float distance) override;

	bool IsHidden() const { return m_bHidden; }
	bool IsBurrowed() const { return m_bBurrowed; }
	bool IsMidJump() const { return m_bMidJump; }

	// Fields, in the order they are saved.
	bool m_bHidden = false;
	float m_flTimeDrown = 0.0f;
	bool m_bCommittedToJump = false;
	Vector m_vecCommittedJumpPos;
	float m_flNextNPCThink = 0.0f;
	float m_flIgnoreWorldCollisionTime = 0.0f;
	bool m_bStartBurrowed = false;
	bool m_bBurrowed = false;
	float m_flBurrowTime = 0.0f;
	int m_nContext = 0;
	bool m_bCrawlFromCanister = false;
	bool m_bMidJump = false;
	int m_nJumpFromCanisterDir = 0;

protected:
	// The kinds' spawn: precache, model, the base spawn, health from the setting, then their own start.
	void SpawnKind(const char* model, float health);
	// The end of every kind's spawn: bring-up, then underground when the map asks.
	void FinishKindSpawn();
	// Ten times in eleven a burning crab keeps its pain to itself.
	bool PainIsSilent();
	void StartNPCThinkAgain();
};

class CHeadcrab : public CBaseHeadcrab
{
public:
	QV_CLASS(CHeadcrab, CBaseHeadcrab);
	void Precache() override;
	void Spawn() override;
	float MaxYawSpeed() override;
	int NPC_TranslateActivity(int activity) override;
	void IdleSound() override;
	void AlertSound() override;
	void PainSound(const CTakeDamageInfo*) override;
	void DeathSound(const CTakeDamageInfo*) override;
	void BiteSound() override;
	void AttackSound() override;
	void TelegraphSound() override;
};

class CFastHeadcrab : public CBaseHeadcrab
{
public:
	QV_CLASS(CFastHeadcrab, CBaseHeadcrab);
	DATA_DECLARE();
	// Its squad slots, after the base's.
	enum
	{
		SQUAD_SLOT_ENGAGE1 = 3,
		SQUAD_SLOT_ENGAGE2,
		SQUAD_SLOT_ENGAGE3,
		SQUAD_SLOT_ENGAGE4,
	};

	void Precache() override;
	void Spawn() override;
	float MaxYawSpeed() override;
	void IdleSound() override;
	void AlertSound() override;
	void PainSound(const CTakeDamageInfo*) override;
	void DeathSound(const CTakeDamageInfo*) override;
	void BiteSound() override;
	void AttackSound() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	bool QuerySeeEntity(CBaseEntity* entity) override;
	void PrescheduleThink() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CFastHeadcrab"; }

	int m_iRunMode = 2;
	float m_flRealGroundSpeed = 0.0f;
	float m_flSlowRunTime = 0.0f;
	float m_flPauseTime = 0.0f;
	Vector m_vecJumpVel;

	// One step of the burst running; public so a test can walk the modes.
	void StepRunMode();
};

class CBlackHeadcrab : public CBaseHeadcrab
{
public:
	QV_CLASS(CBlackHeadcrab, CBaseHeadcrab);
	DATA_DECLARE();
	static int ACT_BLACKHEADCRAB_RUN_PANIC;
	static int AE_POISONHEADCRAB_FLINCH_HOP, AE_POISONHEADCRAB_FOOTSTEP, AE_POISONHEADCRAB_THREAT_SOUND;

	void Precache() override;
	void Spawn() override;
	float MaxYawSpeed() override;
	int NPC_TranslateActivity(int activity) override;
	void IdleSound() override;
	void AlertSound() override;
	void PainSound(const CTakeDamageInfo*) override;
	void DeathSound(const CTakeDamageInfo*) override;
	void BiteSound() override;
	void AttackSound() override;
	void TelegraphSound() override;
	void ImpactSound() override;
	void TouchDamage(CBaseEntity* victim) override;
	bool IsHeavyDamage(const CTakeDamageInfo& info) override;
	void AddCustomInterruptConditions() override;
	int GetSoundInterests() override { return BaseClass::GetSoundInterests() | 0x8 | 0x10; }
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void HandleAnimEvent(animevent_t* event) override;
	const char* GetSchedulingClassName() override { return "CBlackHeadcrab"; }

	void Panic(float duration);
	// Thrown off a poison zombie's back: it falls, panics on landing and goes for the attacker.
	void Eject(const QAngle& angles, float velocityScale, CBaseEntity* enemy);
	void EjectTouch(CBaseEntity* other);

	bool m_bPanicState = false;
	float m_flPanicStopTime = 0.0f;
};
