#pragma once
// "npc_rollermine": a ball mine that moves only by spinning its physics body.
// It waits (perhaps buried), wakes when it sees an enemy, rolls at it, opens its
// spikes and shocks what it touches, latches onto enemy vehicles and jolts them,
// and explodes when burned or blasted. The player can pick it up and throw it.
//
// npc_rollermine.cpp: the entity, its AI, damage, explosion, sounds and chirps;
// npc_rollermine_roll.cpp: the roll controller, movement and charge, spikes and
// shocks, vehicles, and the player's pickup.
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/player_pickup_vphysics.h"
#include "server/entity/entityoutput.h"
#include "server/entity/sendprop.h"

class CSoundPatch;
class CAI_ClassScheduleIdSpace;

// The roll: an angular acceleration in the ball's own frame, handed to the
// physics engine every step unless stopped.
class CRollerController : public IMotionEvent
{
public:
	DATA_DECLARE_PLAIN();

	simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime,
						 Vector& linear, Vector& angular) override;
	void Off() { m_fIsStopped = true; }
	void On() { m_fIsStopped = false; }
	bool IsOn() const { return !m_fIsStopped; }

	Vector m_vecAngular;
	Vector m_vecLinear;
	bool m_fIsStopped = false;
};

class CNPC_RollerMine : public CAI_BaseNPC, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CNPC_RollerMine, CAI_BaseNPC);
	DATA_DECLARE();
	QV_SERVER_CLASS();

	// Friendly: never opens, hurts neither the player nor those who do not hate him.
	static constexpr int SF_ROLLERMINE_FRIENDLY = 0x10000;

	enum
	{
		SCHED_ROLLERMINE_RANGE_ATTACK1 = LAST_SHARED_SCHEDULE,
		SCHED_ROLLERMINE_CHASE_ENEMY,
		SCHED_ROLLERMINE_BURIED_WAIT,
		SCHED_ROLLERMINE_BURIED_UNBURROW,
		SCHED_ROLLERMINE_FLEE,
	};
	enum
	{
		TASK_ROLLERMINE_CHARGE_ENEMY = LAST_SHARED_TASK,
		TASK_ROLLERMINE_BURIED_WAIT,
		TASK_ROLLERMINE_UNBURROW,
		TASK_ROLLERMINE_GET_PATH_TO_FLEE,
	};
	enum RollingSoundState
	{
		ROLL_SOUND_OFF = 0,
		ROLL_SOUND_SILENT,
		ROLL_SOUND_CLOSED,
		ROLL_SOUND_OPEN,
	};
	// Set once the taunt has played on this approach.
	static constexpr int kSoundEventTaunted = 0x2;

	CNPC_RollerMine();
	~CNPC_RollerMine() override;

	// --- the entity (npc_rollermine.cpp) -------------------------------------------------------------------
	void Spawn() override;
	void Precache() override;
	void UpdateOnRemove() override;
	void OnRestore() override;
	void DrawDebugGeometryOverlays() override;
	bool ShouldSavePhysics() override { return true; }
	int Classify() override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void StopLoopingSounds() override;
	Vector EyePosition() override;
	float GetAttackDamageScale(CBaseEntity* victim) override;
	bool CreateVPhysics() override;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;

	// --- AI -------------------------------------------------------------------------------------------------
	void PrescheduleThink() override;
	int SelectSchedule() override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;
	const char* GetSchedulingClassName() override { return "CNPC_RollerMine"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	NPC_STATE SelectIdealState() override;
	bool ShouldGoToIdleState() override;
	void OnStateChange(NPC_STATE oldState, NPC_STATE newState) override;
	bool QuerySeeEntity(CBaseEntity* entity) override;
	bool IsValidEnemy(CBaseEntity* entity) override;
	// Only the roll controller moves the ball; the navigator never moves it itself.
	bool OverrideMove(float) override { return true; }
	int RangeAttack1Conditions(float dot, float distance) override;
	static bool EnsureClassRegistered();

	// The cosine between a driven vehicle's velocity and its direction to the
	// mine; 0.1 for a vehicle slower than 10 units a second.
	float VehicleHeadingToward(CBasePlayer* driver);
	void WakeNeighbours();
	bool WakeIdleRollermine(CBaseEntity* other);
	// Sinks it into the ground below; the ground trace is handed back when asked for.
	void BuryIntoGround(TraceResult* ground = nullptr);
	void UpdateRollingSound();
	void UpdatePingSound();

	void InputConstraintBroken(InputData& data);
	void InputRespondToChirp(InputData& data);
	void InputRespondToExplodeChirp(InputData& data);
	void InputJoltVehicle(InputData& data);

	void PreDetonate();
	void Explode();

	// --- roll, spikes, vehicles and pickup (npc_rollermine_roll.cpp) ---------------------------------------
	bool BecomePhysical();
	void Hop(float height);
	// 0..1: how fast the ball spins.
	float RollingSpeed();
	void Open();
	void Close();
	void SpikeTouch(CBaseEntity*) {}
	void ShockTouch(CBaseEntity* other);
	void CloseTouch(CBaseEntity* other);
	void EmbedTouch(CBaseEntity* other);
	void ShockEffect(CBaseEntity* victim);
	bool IsEnemyVehicle(CBaseEntity* entity);
	bool ShouldIntercept();
	void StickToVehicle(CBaseEntity* vehicle);
	void UnstickFromVehicle();
	// Itself first, then the mines near it on the same vehicle (or, like it, on none).
	int GatherVehicleGroup(CNPC_RollerMine** out, int size);
	void ChirpToGroup();
	void RunMovement(const ScheduleTask* task);
	void RunCharge(const ScheduleTask* task);
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;

	// --- state other code and the tests read ---------------------------------------------------------------
	bool IsOpen() const { return m_bIsOpen; }
	bool IsBuried() const { return m_bBuried; }
	bool IsHeld() const { return m_bHeld; }
	bool IsPrimed() const { return m_bIsPrimed; }
	bool IsActive() const;
	CBaseEntity* GetVehicleStuckTo();
	bool IsStuckToLiveVehicle();
	IPhysicsConstraint* GetConstraint() const { return m_pConstraint; }
	IPhysicsMotionController* GetMotionController() const { return m_pMotionController; }
	CRollerController& Controller() { return m_RollerController; }
	float GetActiveTime() const { return m_flActiveTime; }
	float GetForwardSpeed() const { return m_flForwardSpeed; }
	float GetSeeVehiclesOnlyBeyond() const { return m_flSeeVehiclesOnlyBeyond; }
	int GetRollingSoundState() const { return m_rollingSoundState; }
	bool WantsWakeUp() const { return m_wakeUp; }
	bool EmbedsOnGroundImpact() const { return m_bEmbedOnGroundImpact; }
	void SetEmbedOnGroundImpact(bool embed) { m_bEmbedOnGroundImpact = embed; }

	// Networked: the client draws arcs while open and active.
	float m_flActiveTime = 0.0f;
	bool m_bIsOpen = false;

protected:
	void SetStunned(float seconds);
	void ZeroRoll() { m_RollerController.m_vecAngular.Init(); }
	// Sets or adds a world-space torque, turned into the ball's own frame.
	void SetTorque(const Vector& world);
	void AddTorque(const Vector& world);
	void QueueJolt();

	CSoundPatch* m_pRollSound = nullptr;
	CSoundPatch* m_pPingSound = nullptr;
	CRollerController m_RollerController;
	IPhysicsMotionController* m_pMotionController = nullptr;
	float m_flSeeVehiclesOnlyBeyond = 300.0f;
	float m_flChargeTime = 0.0f;
	float m_flGoIdleTime = 0.0f;
	float m_flShockTime = 0.0f;
	float m_flForwardSpeed = -1200.0f;
	bool m_bHeld = false;
	EHANDLE m_hVehicleStuckTo;
	float m_flPreventUnstickUntil = 0.0f;
	float m_flNextHop = 0.0f;
	// Would make the explosion strong and keep the spikes out; nothing sets it.
	bool m_bIsPrimed = false;
	int m_iSoundEventFlags = 0;
	int m_rollingSoundState = ROLL_SOUND_SILENT;
	bool m_bStartBuried = false;
	bool m_bBuried = false;
	bool m_wakeUp = false;
	bool m_bEmbedOnGroundImpact = false;
	IPhysicsConstraint* m_pConstraint = nullptr;
	COutputEvent m_OnPhysGunDrop;
	COutputEvent m_OnPhysGunPickup;
};

// True exactly for a rollermine; false for none.
bool IsRollerMine(CBaseEntity* entity);
// A new rollermine at that place, owned by that entity, that buries itself where
// it first hits the world; null (with a warning) when it cannot be made.
CBaseEntity* SpawnDroppedRollermine(const Vector& origin, CBaseEntity* owner);
