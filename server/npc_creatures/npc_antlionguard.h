/*
 * Declares the guard's NPC class and the two trace filters its charge relies on. The AI base
 * drives it through the schedule and task overrides, and the charge, shove, throw and summon code
 * does its work in the helpers declared further down. These helpers talk to each other through
 * members: handles for the thing to shove, charge or throw, server times before which an action
 * may not repeat, and a count of summoned antlions. The filters keep a plain pointer to the guard
 * and call back into it while a trace is running, so a trace made with them can deal damage.
 */
#pragma once
// "npc_antlionguard": the antlions' heavy. It can wait buried until a map input
// raises it, charges head-down across open ground, swats with its head, hurls
// props lying between itself and an enemy it cannot reach, and calls antlions
// out of soft ground; it breathes and growls through looping sound patches.
#include <cstdint>

#include "server/ai/ai_basenpc.h"
#include "server/ai_behaviors/ai_blendednpc.h"
#include "server/ai_navigation/ai_movesink.h"
#include "server/entity/entityoutput.h"
#include "server/entry/util_trace.h"

class CSoundPatch;
struct physdamagetable_t;

enum
{
	SF_ANTLIONGUARD_GAG = 0x2,
	SF_ANTLIONGUARD_SERVERSIDE_RAGDOLL = 0x10000,
	SF_ANTLIONGUARD_INSIDE_FOOTSTEPS = 0x20000,
};

class CNPC_AntlionGuard : public CAI_BlendedNPC
{
public:
	QV_CLASS(CNPC_AntlionGuard, CAI_BlendedNPC);
	DATA_DECLARE();

	enum
	{
		// Numbering starts where the shared conditions end, so a value inserted in the middle
		// shifts those after it. UpdatePhysicsTarget sets the first two as opposites: setting one
		// clears the other.
		COND_ANTLIONGUARD_PHYSICS_TARGET = LAST_SHARED_CONDITION,
		COND_ANTLIONGUARD_PHYSICS_TARGET_INVALID,
		COND_ANTLIONGUARD_HAS_CHARGE_TARGET,
		COND_ANTLIONGUARD_CAN_SUMMON,
	};
	enum
	{
		TASK_ANTLIONGUARD_CHARGE = LAST_SHARED_TASK,
		TASK_ANTLIONGUARD_GET_PATH_TO_PHYSOBJECT,
		TASK_ANTLIONGUARD_SHOVE_PHYSOBJECT,
		TASK_ANTLIONGUARD_SUMMON,
		TASK_ANTLIONGUARD_SET_FLINCH_ACTIVITY,
		TASK_ANTLIONGUARD_GET_PATH_TO_CHARGE_POSITION,
		TASK_ANTLIONGUARD_GET_PATH_TO_NEAREST_NODE,
		TASK_ANTLIONGUARD_GET_CHASE_PATH_ENEMY_TOLERANCE,
		TASK_ANTLIONGUARD_OPPORTUNITY_THROW,
		TASK_ANTLIONGUARD_FIND_PHYSOBJECT,
	};
	enum
	{
		SCHED_ANTLIONGUARD_CHARGE = LAST_SHARED_SCHEDULE,
		SCHED_ANTLIONGUARD_CHARGE_CRASH,
		SCHED_ANTLIONGUARD_CHARGE_CANCEL,
		SCHED_ANTLIONGUARD_PHYSICS_ATTACK,
		SCHED_ANTLIONGUARD_PHYSICS_DAMAGE_HEAVY,
		SCHED_ANTLIONGUARD_UNBURROW,
		SCHED_ANTLIONGUARD_CHARGE_TARGET,
		SCHED_ANTLIONGUARD_FIND_CHARGE_POSITION,
		// Takes up a number in the sequence, so removing it would renumber the schedules below.
		SCHED_ANTLIONGUARD_UNUSED_88,
		SCHED_ANTLIONGUARD_SUMMON,
		SCHED_ANTLIONGUARD_PATROL_RUN,
		SCHED_ANTLIONGUARD_ROAR,
		SCHED_ANTLIONGUARD_CHASE_ENEMY_TOLERANCE,
		SCHED_FORCE_ANTLIONGUARD_PHYSICS_ATTACK,
		SCHED_ANTLIONGUARD_CANT_ATTACK,
	};

	// These are variables, not constants, so they cannot be case labels; the charge code compares
	// them in if chains instead.
	static int ACT_ANTLIONGUARD_SEARCH, ACT_ANTLIONGUARD_PEEK_FLINCH, ACT_ANTLIONGUARD_PEEK_ENTER,
		ACT_ANTLIONGUARD_PEEK_EXIT, ACT_ANTLIONGUARD_PEEK1, ACT_ANTLIONGUARD_BARK, ACT_ANTLIONGUARD_PEEK_SIGHTED,
		ACT_ANTLIONGUARD_CHARGE_START, ACT_ANTLIONGUARD_CHARGE_CANCEL, ACT_ANTLIONGUARD_CHARGE_RUN,
		ACT_ANTLIONGUARD_CHARGE_CRASH, ACT_ANTLIONGUARD_CHARGE_STOP, ACT_ANTLIONGUARD_CHARGE_HIT,
		ACT_ANTLIONGUARD_CHARGE_ANTICIPATION, ACT_ANTLIONGUARD_SHOVE_PHYSOBJECT, ACT_ANTLIONGUARD_FLINCH_LIGHT,
		ACT_ANTLIONGUARD_UNBURROW, ACT_ANTLIONGUARD_ROAR, ACT_ANTLIONGUARD_RUN_HURT, ACT_ANTLIONGUARD_PHYSHIT_FR,
		ACT_ANTLIONGUARD_PHYSHIT_FL, ACT_ANTLIONGUARD_PHYSHIT_RR, ACT_ANTLIONGUARD_PHYSHIT_RL;
	static int AE_ANTLIONGUARD_CHARGE_HIT, AE_ANTLIONGUARD_SHOVE_PHYSOBJECT, AE_ANTLIONGUARD_SHOVE,
		AE_ANTLIONGUARD_FOOTSTEP_LIGHT, AE_ANTLIONGUARD_FOOTSTEP_HEAVY, AE_ANTLIONGUARD_CHARGE_EARLYOUT,
		AE_ANTLIONGUARD_VOICE_GROWL, AE_ANTLIONGUARD_VOICE_BARK, AE_ANTLIONGUARD_VOICE_PAIN,
		AE_ANTLIONGUARD_VOICE_SQUEEZE, AE_ANTLIONGUARD_VOICE_SCRATCH, AE_ANTLIONGUARD_VOICE_GRUNT,
		AE_ANTLIONGUARD_BURROW_OUT, AE_ANTLIONGUARD_VOICE_ROAR;

	CNPC_AntlionGuard();
	~CNPC_AntlionGuard() override;

	// --- body, map interface, voice, damage and death (npc_antlionguard.cpp) ----------------------------------
	static bool EnsureClassRegistered();
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	// The same number as kClassAntlion in the attack code, where the charge filter and the charge
	// task use it to pick out what is run down.
	int Classify() override { return 4; }
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void StopLoopingSounds() override;
	bool BecomeRagdollOnClient(const Vector& force) override;
	bool CanBecomeRagdoll() override;
	void HandleAnimEvent(animevent_t* event) override;
	const physdamagetable_t& GetPhysicsImpactDamageTable() override;
	int NPC_TranslateActivity(int activity) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void GatherConditions() override;
	void PrescheduleThink() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CNPC_AntlionGuard"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	void AddCustomInterruptConditions() override;
	void UpdateEfficiency(bool inPVS) override;
	int GetSoundInterests() override { return 15; }
	void DeathSound(const CTakeDamageInfo* info) override;
	float MaxYawSpeed() override;
	bool OverrideMove(float interval) override;
	bool OverrideMovementYaw(const AILocalMoveGoal_t& goal, float interval) override;
	int MeleeAttack1Conditions(float dot, float distance) override;
	// No hit counts as light, whatever its damage.
	bool IsLightDamage(const CTakeDamageInfo&) override { return false; }
	bool IsHeavyDamage(const CTakeDamageInfo& info) override;

	void InputSetShoveTarget(InputData& data);
	void InputSetChargeTarget(InputData& data);
	void InputClearChargeTarget(InputData& data);
	void InputUnburrow(InputData& data);
	void InputRagdoll(InputData& data);
	void InputEnableBark(InputData& data);
	void InputDisableBark(InputData& data);
	void InputSummonedAntlionDied(InputData& data);

	int SelectCombatSchedule();
	int SelectUnreachableSchedule();
	void SetHeavyDamageAnim(const Vector& damagePosition);
	void StartLoopingSounds();
	void UpdateHead();
	void UpdateBreathing();
	void UpdateNavIgnoredProps();
	void SetEnemyKeepingTimers(CBaseEntity* enemy);
	// The hull box of the guard with its floor raised twice the step height, for the charge probes.
	void RaisedHullBox(Vector* mins, Vector* maxs) const;
	// The charge measures obstacles against half of this mass: lighter movable props do not stop
	// it.
	float OwnMass() const;

	// --- charge, shove, physics attack and summoning (npc_antlionguard_attacks.cpp) ---------------------------
	bool ShouldCharge(const Vector& start, const Vector& end, bool useTime, bool skipDistanceTest);
	void RunChargeTask();
	// Returns a yaw offset in degrees, to be added to the bearing the guard wants, not a heading.
	float ChargeSteer();
	void ChargeLookAhead();
	// True means the charge has crashed. False covers both an obstacle that does not stop it and a
	// blow that landed, in which case the activity has already been changed.
	bool HandleChargeImpact(const Vector& position, CBaseEntity* hit);
	bool IsEnemyInChargeReach(CBaseEntity** enemy);
	void ChargeDamage(CBaseEntity* target);
	void ApplyChargeDamage(CBaseEntity* target, float damage);
	void ChargeHitEvent();
	void Shove();
	void ShoveObject();
	void ImpactShock(const Vector& origin, float radius, float magnitude, CBaseEntity* ignored = nullptr);
	// The limit counts in distance mode alone; otherwise candidates are held to the enemy's own
	// distance.
	void UpdatePhysicsTarget(bool distanceMode, float limit = 4096.0f);
	CBaseEntity* FindPhysicsObjectTarget(CBaseEntity* enemy, float limit, float minDot, bool distanceMode);
	Vector GetPhysicsHitPosition(CBaseEntity* prop, CBaseEntity* enemy, Vector* direction, float* distance);
	void SummonAntlions();

	int32_t m_nFlinchActivity = -1;
	bool m_bStopped = false;
	bool m_bIsBurrowed = false;
	bool m_bBarkEnabled = false;
	float m_flNextSummonTime = 0.0f;
	// Raised for each antlion summoned, with a ceiling of three. Each one's OnDeath output calls
	// SummonedAntlionDied on the guard.
	int32_t m_iNumLiveAntlions = 0;
	float m_flSearchNoiseTime = 0.0f;
	float m_flAngerNoiseTime = 0.0f;
	float m_flBreathTime = 0.0f;
	// Earliest server time for a timed ShouldCharge test; a clear lane moves it four seconds on.
	float m_flChargeTime = 0.0f;
	// Takes precedence over the enemy in Shove. A swing that hits nothing leaves it set for the
	// next one.
	EHANDLE m_hShoveTarget;
	EHANDLE m_hChargeTarget;
	EHANDLE m_hChargeTargetPosition;
	EHANDLE m_hOldTarget;
	// Passed over by the prop search until another prop has been found, which clears it.
	EHANDLE m_hLastFailedPhysicsTarget;
	EHANDLE m_hPhysicsTarget;
	// Where the chosen prop stood when it was picked; drifting more than 256 units from here makes
	// it invalid.
	Vector m_vecPhysicsTargetStartPos;
	// Where the guard should stand to throw the prop, behind it as seen from the enemy. Meaningful
	// only together with m_hPhysicsTarget.
	Vector m_vecPhysicsHitPosition;
	float m_flPhysicsCheckTime = 0.0f;
	float m_flNextHeavyFlinchTime = 0.0f;
	float m_flNextRoarTime = 0.0f;
	// Goes up when a charge ends on the world or is broken off after overshooting, and returns to
	// zero when a blow lands.
	int32_t m_iChargeMisses = 0;
	// Set once the guard has rolled whether to break off after passing its enemy, so the roll is
	// not repeated each think; cleared when the enemy is ahead again.
	bool m_bDecidedNotToStop = false;
	COutputEvent m_OnSummon;
	CSoundPatch* m_pGrowlHighSound = nullptr;
	CSoundPatch* m_pGrowlLowSound = nullptr;
	CSoundPatch* m_pGrowlIdleSound = nullptr;
	CSoundPatch* m_pBreathSound = nullptr;
	CSoundPatch* m_pConfusedSound = nullptr;
	bool m_bIdleBreathing = false; // not saved
};

// What a charge's hit event damages: characters the guard hates (the trace stops
// there) and anything else that takes damage (passed over).
class CTraceFilterCharge : public CTraceFilterEntitiesOnly
{
public:
	CTraceFilterCharge(CNPC_AntlionGuard* guard, int collisionGroup) : m_pGuard(guard), m_collisionGroup(collisionGroup)
	{
	}
	// Deals the damage while answering, so a trace with this filter is an attack and must not be
	// used as a mere probe.
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;

private:
	// Not owned; the filter is built on the stack for the length of a trace.
	CNPC_AntlionGuard* m_pGuard;
	int m_collisionGroup;
};

// The charge's probes: light movable props are passed over, antlions are run
// down (and passed over), the rest stops the probe.
class CTraceFilterSkipPhysics : public CTraceFilter
{
public:
	CTraceFilterSkipPhysics(CNPC_AntlionGuard* guard, int collisionGroup, float massLimit)
		: m_pGuard(guard), m_collisionGroup(collisionGroup), m_flMassLimit(massLimit)
	{
	}
	// Also has a side effect: an antlion met by the probe is damaged for its whole health.
	bool ShouldHitEntity(IHandleEntity* handle, int contentsMask) override;

private:
	CNPC_AntlionGuard* m_pGuard;
	int m_collisionGroup;
	float m_flMassLimit;
};
