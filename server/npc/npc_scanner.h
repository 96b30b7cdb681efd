#pragma once
// "npc_cscanner": the hovering surveillance drone. This holds its body: the two
// looks, the spotlight keys it repairs, the inputs that aim its inspections, the
// mine it can carry and drop, and the player's physics tool catching, punting and
// throwing it.
#include "server/ai/ai_basephysicsflyingbot.h"
#include "server/animation/player_pickup_vphysics.h"
#include "server/effects/beam.h"
#include "server/effects/particle_trails.h"
#include "shared/gameplay/takedamageinfo.h"
#include "server/effects/sprite.h"
#include "server/entity/entityoutput.h"
#include "server/player/kr2_classes.h"

class CAI_Hint;
class CSoundPatch;

enum
{
	SCANNER_FLY_PHOTO = 0,
	SCANNER_FLY_PATROL = 1,
	SCANNER_FLY_FAST = 2,
	SCANNER_FLY_CHASE = 3,
	SCANNER_FLY_SPOT = 4,
	SCANNER_FLY_ATTACK = 5,
	SCANNER_FLY_DIVE = 6,
	SCANNER_FLY_FOLLOW = 7,
};

constexpr int SF_CSCANNER_NO_DYNAMIC_LIGHT = 0x2000;
constexpr int SF_CSCANNER_STRIDER_SCOUT = 0x20000;

class CNPC_CScanner : public CAI_BasePhysicsFlyingBot, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CNPC_CScanner, CAI_BasePhysicsFlyingBot);
	DATA_DECLARE();

	enum
	{
		SCHED_SCANNER_PATROL = LAST_SHARED_SCHEDULE,
		SCHED_SCANNER_SPOTLIGHT_HOVER,
		SCHED_SCANNER_SPOTLIGHT_INSPECT_POS,
		SCHED_SCANNER_SPOTLIGHT_INSPECT_CIT,
		SCHED_SCANNER_PHOTOGRAPH_HOVER,
		SCHED_SCANNER_PHOTOGRAPH,
		SCHED_SCANNER_ATTACK_HOVER,
		SCHED_SCANNER_ATTACK_FLASH,
		SCHED_SCANNER_ATTACK_DIVEBOMB,
		SCHED_SCANNER_CHASE_ENEMY,
		SCHED_SCANNER_CHASE_TARGET,
		SCHED_SCANNER_MOVE_TO_INSPECT,
		SCHED_SCANNER_FOLLOW_HOVER,
		SCHED_SCANNER_HELD_BY_PHYSCANNON,
	};
	enum
	{
		TASK_SCANNER_SET_FLY_PHOTO = LAST_SHARED_TASK,
		TASK_SCANNER_SET_FLY_PATROL,
		TASK_SCANNER_SET_FLY_CHASE,
		TASK_SCANNER_SET_FLY_SPOT,
		TASK_SCANNER_SET_FLY_ATTACK,
		TASK_SCANNER_SET_FLY_DIVE,
		TASK_SCANNER_PHOTOGRAPH,
		TASK_SCANNER_ATTACK_PRE_FLASH,
		TASK_SCANNER_ATTACK_FLASH,
		TASK_SCANNER_SPOT_INSPECT_ON,
		TASK_SCANNER_SPOT_INSPECT_WAIT,
		TASK_SCANNER_SPOT_INSPECT_OFF,
		TASK_SCANNER_CLEAR_INSPECT_TARGET,
		TASK_SCANNER_GET_PATH_TO_INSPECT_TARGET,
	};
	enum
	{
		COND_SCANNER_FLY_CLEAR = LAST_SHARED_CONDITION,
		COND_SCANNER_FLY_BLOCKED,
		COND_SCANNER_HAVE_INSPECT_TARGET,
		COND_SCANNER_INSPECT_DONE,
		COND_SCANNER_CAN_PHOTOGRAPH,
		COND_SCANNER_SPOT_ON_TARGET,
		COND_SCANNER_GRABBED_BY_PHYSCANNON,
		COND_SCANNER_RELEASED_FROM_PHYSCANNON,
	};

	CNPC_CScanner();

	void Spawn() override;
	void Precache() override;
	void Activate() override;
	int Classify() override { return CLASS_SCANNER; }
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	void UpdateOnRemove() override;
	// Its fly loop dies with it.
	void StopLoopingSounds() override;
	int DrawDebugTextOverlays() override;
	// The claw scanner's claw shuts once the mine is let go.
	void HandleAnimEvent(animevent_t* event) override;
	int NPC_TranslateActivity(int activity) override;
	// Before the player is wanted he is only watched.
	int GetRelationshipDisposition(CBaseEntity* target) override;
	bool IsValidHintType(CAI_Hint* hint) override;
	void PrescheduleThink() override;
	// Its flight stops itself; there is no walking to halt.
	void ForceStopMoving() override {}
	void SpeakSentence(int sentenceType) override;
	static int AE_SCANNER_CLOSED;
	void VPhysicsCollision(int index, gamevcollisionevent_t* event) override;
	CBasePlayer* HasPhysicsAttacker(float window) override;
	// The player's physics tool holds the scanner's body now.
	bool IsHeldByPlayer();
	void OnStateChange(NPC_STATE oldState, NPC_STATE newState) override;
	int GetSoundInterests() override { return 15; }
	bool ShouldPlayIdleSound() override;
	void DeathSound(const CTakeDamageInfo*) override { EmitScannerSound("Die"); }
	void AlertSound() override { EmitScannerSound("Alert"); }
	void IdleSound() override { EmitScannerSound(GetState() == NPC_STATE_COMBAT ? "Combat" : "Idle"); }
	void PainSound(const CTakeDamageInfo*) override { EmitScannerSound("Pain"); }
	const char* GetSchedulingClassName() override { return "CNPC_CScanner"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	// Registers the class's schedules, activities and interaction ids (again after a schedule reload).
	static bool LoadClassSchedules();

	// Decisions (npc_scanner_ai.cpp): what it gathers each think, the schedule it picks, its tasks.
	void NPCThink() override;
	void GatherConditions() override;
	int SelectSchedule() override;
	int TranslateSchedule(int scheduleType) override;
	void OnScheduleChange() override;
	int MeleeAttack1Conditions(float dot, float distance) override;
	void StartTask(const ScheduleTask* task) override;
	void RunTask(const ScheduleTask* task) override;

	// Flight (npc_scanner_flight.cpp): hovering off what it inspects, path following, the death dive.
	bool OverrideMove(float interval) override { return OverrideNavigatorMove(interval); }
	bool OverrideNavigatorMove(float interval);
	void MoveToTarget(float interval, const Vector& position) override { FlyAlive(interval, position); }
	void FlyAlive(float interval, const Vector& target);
	float GetGroundClearance() override { return 72.0f; }
	float GetHeadTurnRate() override;
	void ClampSteeringForces(Vector& linear, Vector& angular) override { ClampMotorForces(linear, angular); }
	void ClampMotorForces(Vector& linear, Vector& angular);
	void UpdateFlight(float interval);
	void MoveToInspect(float interval);
	void MoveToSpotlight(float interval);
	void MoveToAttack(float interval);
	Vector GetStandoffPosition(const Vector& target, const Vector& from, float distance, float height);
	float GetGoalDistance();
	bool ProgressNavPath(CBaseEntity* target, float interval);
	void BlendPhysicsInfluence();
	void UpdateHead();
	void PlayFlySound();
	bool IsEnemyPlayerInSuit();
	// The reference speed the flight scales by: slower for a strider's scout.
	float ReferenceSpeed() const { return (m_spawnflags & SF_CSCANNER_STRIDER_SCOUT) ? 150.0f : 250.0f; }
	void DiveBombFlight(float interval);
	void DiveBombCollision(float interval);
	void DiveBombSoundThink();

	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;

	void InputDisableSpotlight(InputData& data);
	void InputInspectTargetPhoto(InputData& data);
	void InputInspectTargetSpotlight(InputData& data);
	void InputShouldInspect(InputData& data);
	void InputSetFollowTarget(InputData& data);
	void InputClearFollowTarget(InputData& data);
	void InputSetDistanceOverride(InputData& data);
	void InputSetFlightSpeed(InputData& data);
	void InputDeployMine(InputData& data);
	void InputEquipMine(InputData& data);

	void EmitScannerSound(const char* shortName);
	void TakeThrownImpactDamage(CBasePlayer* attacker);
	void TakePhysicsImpactDamage(int index, gamevcollisionevent_t* event);
	void ReleaseMine();
	CBaseEntity* CarriedMine() const;
	// Aims an inspection at the named entity ("!activator" and the like by the input's activator) in the fly mode.
	void InspectTarget(const char* name, int flyMode, CBaseEntity* activator = nullptr);
	void ClearInspectTarget();
	void SetInspectTargetToEnt(CBaseEntity* target, float duration);
	void SetInspectTargetToPos(const Vector& position, float duration);
	void SetInspectTargetToHint(CAI_Hint* hint, float duration);
	bool HaveInspectTarget();
	Vector InspectTargetPosition();
	// The nearest visible player or passive citizen to inspect, or none.
	CBaseEntity* BestInspectTarget();
	bool IsValidInspectTarget(CBaseEntity* entity);
	void ShareInspectTargetWithSquad();
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	void TakePhoto();
	void AttackPreFlash();
	void AttackFlash();
	void FinishAttackFlash();
	// A player looking at the scanner is dazzled, the more the straighter it looks.
	void BlindFlashTarget(CBaseEntity* target);

	// The searchlight: a beam to a marker where the light falls, swung toward what is to be lit.
	void SpotlightUpdate();
	void SpotlightCreate();
	void SpotlightDestroy();
	Vector SpotlightTargetPosition();
	Vector SpotlightCurrentPosition();
	CBeam* SpotlightBeam() const { return m_hSpotlight.Get(); }
	CSpotlightEnd* SpotlightEnd() const { return m_hSpotlightTarget.Get(); }

	// Damage and death: a badly hurt scanner smokes; a killed one bursts at once or, high above its
	// enemy and well away from it, first dives.
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	int OnTakeDamage_Dying(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void StartDeathDive();
	void StartSmokeTrail();
	void Gib();

	static int g_interactionScannerInspectQuery;
	static int g_interactionScannerInspectBegin;
	static int g_interactionScannerInspectEnd;
	static int g_interactionScannerInspectWait;
	static int g_interactionScannerInspectWaitAlt;
	static int g_interactionScannerShareEntity;
	static int g_interactionScannerSharePosition;
	bool IsClawScanner() const { return m_bIsClawScanner; }
	const char* SoundPrefix() const { return m_bIsClawScanner ? "NPC_SScanner" : "NPC_CScanner"; }

	float m_flGoalOverrideDistance = 0.0f;
	bool m_bPhotoTaken = false;
	Vector m_vInspectPos;
	float m_fInspectEndTime = 0.0f;
	float m_fCheckCitizenTime = 0.0f;
	float m_fCheckHintTime = 0.0f;
	bool m_bShouldInspect = true;
	bool m_bOnlyInspectPlayers = false;
	bool m_bNeverInspectPlayers = false;
	float m_fNextPhotographTime = 0.0f;
	Vector m_vSpotlightTargetPos;
	Vector m_vSpotlightCurrentPos;
	Vector m_vSpotlightDir;
	Vector m_vSpotlightAngVelocity;
	float m_flSpotlightCurLength = 0.0f;
	float m_fNextSpotlightTime = 0.0f;
	int m_nHaloSprite = 0;
	float m_fNextFlySoundTime = 0.0f;
	int m_nFlyMode = SCANNER_FLY_PATROL;
	int m_nPoseTail = -1, m_nPoseDynamo = -1, m_nPoseFlare = -1, m_nPoseFaceVert = -1, m_nPoseFaceHoriz = -1;
	bool m_bIsClawScanner = false;
	bool m_bIsOpen = false;
	float m_flFlyNoiseBase = 0.0f;
	float m_flEngineStallTime = 0.0f;
	Vector m_vecDiveBombDirection;
	float m_flDiveBombRollForce = 0.0f;
	float m_flSpotlightMaxLength = 0.0f;
	float m_flSpotlightGoalWidth = 0.0f;
	CHandle<CBasePlayer> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
	bool m_bNoLight = false;
	COutputEvent m_OnPhotographPlayer, m_OnPhotographNPC;
	CHandle<CSprite> m_hFlashSprite;
	CHandle<CBeam> m_hSpotlight;
	CHandle<SmokeTrail> m_hSmokeTrail;
	CTakeDamageInfo m_KilledInfo;
	CHandle<CSpotlightEnd> m_hSpotlightTarget;
	bool m_bHasSpoken = false;
	CSoundPatch* m_pEngineSound = nullptr;
};
