#pragma once
// "npc_manhack": the small blade drone. It hovers under its physics motor,
// darts at its enemy in short charges, cuts what its blades touch, bounces off
// the rest, swarms around its squad, and can be packed into an officer's hand,
// caught, punted and thrown by the player.
#include "server/ai/ai_basephysicsflyingbot.h"
#include "server/animation/player_pickup_vphysics.h"
#include "server/effects/particle_trails.h"
#include "server/effects/sprite.h"
#include "server/entity/sendprop.h"
#include "server/player/kr2_classes.h"

struct TraceResult;

enum
{
	SF_MANHACK_PACKED_UP = 0x10000,
	SF_MANHACK_NO_DAMAGE_EFFECTS = 0x20000,
	SF_MANHACK_USE_AIR_NODES = 0x40000,
	SF_MANHACK_CARRIED = 0x80000,
	SF_MANHACK_NO_DANGER_SOUNDS = 0x100000,
};

class CNPC_Manhack : public CAI_BasePhysicsFlyingBot, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CNPC_Manhack, CAI_BasePhysicsFlyingBot);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	enum
	{
		SCHED_MANHACK_ATTACK_HOVER = LAST_SHARED_SCHEDULE,
		SCHED_MANHACK_DEPLOY,
		SCHED_MANHACK_REGROUP,
		SCHED_MANHACK_SWARM_IDLE,
		SCHED_MANHACK_SWARM,
		SCHED_MANHACK_SWARM_FAILURE,
	};
	enum
	{
		TASK_MANHACK_HOVER = LAST_SHARED_TASK,
		TASK_MANHACK_UNPACK,
		TASK_MANHACK_FIND_SQUAD_CENTER,
		TASK_MANHACK_FIND_SQUAD_MEMBER,
		TASK_MANHACK_MOVEAT_SAVEPOSITION,
	};
	enum
	{
		COND_MANHACK_START_ATTACK = LAST_SHARED_CONDITION,
	};
	// Unpack animation events.
	enum
	{
		MANHACK_AE_START_ENGINE = 50,
		MANHACK_AE_DONE_UNPACKING = 51,
		MANHACK_AE_OPEN_BLADE = 52,
	};
	enum
	{
		MANHACK_EYE_STATE_IDLE = 0,
		MANHACK_EYE_STATE_CHASE = 1,
		MANHACK_EYE_STATE_CHARGE = 2,
		MANHACK_EYE_STATE_STUNNED = 3,
	};

	CNPC_Manhack();
	~CNPC_Manhack() override;

	// --- the body (npc_manhack.cpp) -----------------------------------------------------------------------
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	int Classify() override { return CLASS_MANHACK; }
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void UpdateOnRemove() override;
	void StopLoopingSounds() override;
	Vector BodyTarget(const Vector&, bool = true) override { return WorldSpaceCenter(); }
	bool CreateVPhysics() override;
	void VPhysicsShadowCollision(int index, gamevcollisionevent_t* event) override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	CBasePlayer* HasPhysicsAttacker(float window) override;
	void HandleAnimEvent(animevent_t* event) override;
	int NPC_TranslateActivity(int activity) override;
	void Ignite(float, bool = true, float = 0.0f, bool = false) override {}
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	int OnTakeDamage_Dying(const CTakeDamageInfo& info) override;
	bool CorpseGib(const CTakeDamageInfo& info) override;
	bool ShouldGib(const CTakeDamageInfo&) override { return m_bGib; }
	void Event_Dying() override;
	void PostInitializeNPC() override;
	void PrescheduleThink() override;
	void OnStateChange(NPC_STATE oldState, NPC_STATE newState) override;
	void DeathSound(const CTakeDamageInfo* info) override;
	float GetReasonableDistance() const override { return 16.0f; }

	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;

	void InputDisableSwarm(InputData& data);
	void InputUnpack(InputData& data);
	// Saved with the table for a touch a falling manhack might be given; the class never sets it.
	void CrashTouch(CBaseEntity* other);

	void CreateEyeGlows();
	void SetEyeState(int state);
	void StartSmokeTrail();
	void RemoveSmokeTrail();
	void SetupFlightState();

	// The interaction another NPC's melee swing sends with a point: knocked toward it for 2 s.
	static int g_interactionKnockToPoint;

	// --- flight (npc_manhack_flight.cpp) ------------------------------------------------------------------
	bool OverrideMove(float interval) override { return OverrideNavigatorMove(interval); }
	bool OverrideNavigatorMove(float interval);
	void MoveToTarget(float interval, const Vector& position) override { FlyAlive(interval, position); }
	void FlyAlive(float interval, const Vector& target);
	void ClampSteeringForces(Vector& linear, Vector& angular) override { ClampMotorForces(linear, angular); }
	void ClampMotorForces(Vector& linear, Vector& angular);
	float GetHeadTurnRate() override { return 45.0f; }
	void SimulateFlight(float interval);
	void FlyDead(float interval);
	void PushAwayFromGround();
	bool IsInEnemyHeightRange(CBaseEntity* enemy);
	void StartBurst(const Vector& direction);
	void StopBurst(bool interruptSchedule);
	void ShowHostile(bool on);
	bool IsCharging() const;

	// --- blades and impacts (npc_manhack_flight.cpp) -----------------------------------------------------
	void CheckCollisions(float interval);
	void Slice(CBaseEntity* victim, float interval, TraceResult& trace);
	void Bump(CBaseEntity* hit, float interval, TraceResult& trace);
	void KnockBackFrom(CBaseEntity* victim, TraceResult& trace);
	void SpinPhysicsObject(CBaseEntity* other);
	void TakeThrownImpactDamage(CBasePlayer* attacker);
	void TakeVehicleImpactDamage(int index, gamevcollisionevent_t* event);
	// Struck by something the player threw, or by an energy ball: the physics' own impact damage.
	void TakePhysicsImpactDamage(int index, gamevcollisionevent_t* event);

	// --- schedules, engine sound and blades (npc_manhack_schedules.cpp) ----------------------------------
	int TranslateSchedule(int scheduleType) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CNPC_Manhack"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	void GatherEnemyConditions(CBaseEntity* enemy) override;
	int MeleeAttack1Conditions(float dot, float distance) override;
	void AdjustTowardEntity(CBaseEntity* entity, Vector* position) override;
	static bool EnsureClassRegistered();
	const Vector& GetSavePosition() const { return m_vSavePosition; }
	void SetSavePosition(const Vector& position) { m_vSavePosition = position; }

	void StartEngineSound();
	void UpdateEnginePitch();
	void SpinBlades(float interval);
	void UpdatePanels();

	// The charge and its timing.
	Vector m_vForceVelocity;
	Vector m_vTargetBanking;
	Vector m_vForceMoveTarget;
	float m_fForceMoveTime = 0.0f;
	Vector m_vSwarmMoveTarget;
	float m_fSwarmMoveTime = 0.0f;
	float m_fEnginePowerScale = 1.0f;
	float m_flNextEngineSoundTime = 0.0f;
	float m_flEngineStallTime = 0.0f;
	float m_flNextBurstTime = 0.0f;
	float m_flBurstDuration = 0.0f;
	Vector m_vecBurstDirection;
	float m_flWaterSuspendTime = 0.0f;
	int m_nLastSpinSound = -1;
	CHandle<CBasePlayer> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
	float m_fSparkTime = 0.0f;
	float m_fSmokeTime = 0.0f;
	bool m_bDirtyPitch = true;
	bool m_bShowingHostile = false;
	bool m_bBladesActive = false;
	float m_flBladeSpeed = 0.0f;
	CHandle<CSprite> m_hEyeGlow;
	CHandle<CSprite> m_hLightGlow;
	CHandle<SmokeTrail> m_hSmokeTrail;
	int m_iPanel1 = -1, m_iPanel2 = -1, m_iPanel3 = -1, m_iPanel4 = -1;
	int m_nLastWaterLevel = 0;
	bool m_bDoSwarmBehavior = true;
	bool m_bGib = false;
	int m_nEnginePitch1 = -1;
	int m_nEnginePitch2 = -1;
	float m_flEnginePitch1Time = 0.0f;
	float m_flEnginePitch2Time = 0.0f;

private:
	void SetEnginePitches(int pitch1, float time1, int pitch2, float time2);
	// The push off a surface the bump met, with the grinding when the blade disc meets it edge-on.
	void BounceOff(IPhysicsObject* body, float interval, TraceResult& trace);
	void WaterSplashEffect();
	void FadeGlows();
};
