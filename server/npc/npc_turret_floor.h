#pragma once
// "npc_turret_floor": a free-standing gun on a tripod, a physics object. It waits
// closed, opens on an enemy, sweeps and pings while it searches, fires while its
// aim holds, keeps firing a while at where it last saw the enemy, and closes after
// a search timeout. Damage never destroys it: it is put out of action only by
// knocking it over, and a hidden tip controller pushes it back upright when it only
// leans. The player can carry it; soldiers kick it and are told when it stays up.
#include "platform/engine/physics_engine.h"
#include "server/ai/ai_basenpc.h"
#include "server/animation/player_pickup_vphysics.h"
#include "server/entity/ehandle.h"
#include "server/entity/pointentity.h"

class CSprite;
class CTurretTipController;

// Taken when the floor turret's class registers; sent to a soldier whose kick left the turret standing.
extern int g_interactionTurretStillStanding;

constexpr int SF_FLOOR_TURRET_AUTOACTIVATE = 0x20;
constexpr int SF_FLOOR_TURRET_STARTINACTIVE = 0x40;
constexpr int SF_FLOOR_TURRET_FASTRETIRE = 0x80;

enum FloorTurretEyeState
{
	TURRET_EYE_ENGAGED = 0,
	TURRET_EYE_PING_BLINK = 1,
	TURRET_EYE_SEARCHING = 2,
	TURRET_EYE_DEAD = 3,
	TURRET_EYE_DORMANT = 4,
};

class CNPC_FloorTurret : public CAI_BaseNPC, public CDefaultPlayerPickupVPhysics
{
public:
	QV_CLASS(CNPC_FloorTurret, CAI_BaseNPC);
	DATA_DECLARE();

	CNPC_FloorTurret();

	const char* GetTracerType() override { return "AR2Tracer"; }
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	int ObjectCaps() override;
	int DrawDebugTextOverlays() override;
	bool ShouldSavePhysics() override { return true; }
	int Classify() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	int BloodColor() override { return -1; }
	void Use(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value) override;
	void UpdateOnRemove() override;
	Vector EyePosition() override;
	float GetAttackDamageScale(CBaseEntity* victim) override;
	bool CreateVPhysics() override;
	int VPhysicsTakeDamage(const CTakeDamageInfo& info) override;
	CBasePlayer* HasPhysicsAttacker(float window) override;
	bool HandleInteraction(int interactionType, void* data, CBaseCombatCharacter* sourceEntity) override;
	Vector GetAttackSpread(CBaseCombatWeapon* weapon, CBaseEntity* target) override;
	const char* GetSchedulingClassName() override { return "CNPC_FloorTurret"; }
	bool AreClassSchedulesLoaded() override;
	bool IsValidEnemy(CBaseEntity* entity) override;
	bool CanBeAnEnemyOf(CBaseEntity* npc) override;
	float MaxYawSpeed() override { return 360.0f; }
	Vector GetShootOffset(int) override { return Vector(0, 0, 58); }
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }

	// The turret's answers to the player's pickup: whether the user may take it, whether it is carried
	// at fixed angles, and those angles.
	bool AllowPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunPickup(CBasePlayer* player, int reason) override;
	void OnPhysGunDrop(CBasePlayer* player, int reason) override;
	bool WantsCarryAngles(CBasePlayer* player) override;
	QAngle CarryAngles() override { return QAngle(0, 0, 0); }

	void InputEnable(InputData& data);
	void InputDisable(InputData& data);
	void InputToggle(InputData& data);
	void ToggleUse(CBaseEntity* activator, CBaseEntity* caller, UseMode useType, float value);

	// The upright life.
	void Retire();
	void Deploy();
	void ActiveThink();
	void SearchThink();
	void AutoSearchThink();
	void SuppressThink();
	// Knocked over, closed, or switched off.
	void TippedThink();
	void InactiveThink();
	void DisabledThink();

	// The head of the upright thinks; true when the calling think must stop.
	bool PreThink(int state);
	bool TurnTowardGoal();
	void FireShot(const Vector& muzzle, const Vector& direction, bool strict);
	void FindEnemy();
	void EmitSearchPing();
	void SetGlowState(int state);
	bool IsOnSide();
	void TurnOn();
	void TurnOff();
	void ToggleOnOff();
	void ReturnToLife();
	static CTurretTipController* CreateTipController(CNPC_FloorTurret* turret);

	CSprite* EyeGlow() const;
	CTurretTipController* TipController() const;
	bool IsActive() const { return m_bActive; }
	bool IsEnabled() const { return m_bEnabled; }
	bool IsCarriedByPlayer() const { return m_bCarriedByPlayer; }
	float PlayerDropTime() const { return m_flPlayerDropTime; }
	float LastSight() const { return m_flLastSight; }
	float ThrashTime() const { return m_flThrashTime; }
	const Vector& EnemyLKP() const { return m_vecEnemyLKP; }
	int EyeState() const { return m_iEyeState; }
	CBaseEntity* LastNPCToKickMe() const { return m_hLastNPCToKickMe.Get(); }

	int m_iAmmoType = -1;

private:
	// Clears a dead enemy (life state not alive).
	void ClearDeadEnemy();
	float ShortOrLongSearch() const;
	void GetMuzzle(Vector& position, Vector& direction);

	bool m_bAutoStart = false;
	bool m_bActive = false;
	bool m_bBlinkState = false;
	bool m_bEnabled = false;
	float m_flShotTime = 0.0f;
	float m_flLastSight = 0.0f;
	float m_flThrashTime = 0.0f;
	float m_flPingTime = 0.0f;
	float m_flNextActivateSoundTime = 0.0f;
	bool m_bCarriedByPlayer = false;
	bool m_bUseCarryAngles = false;
	float m_flPlayerDropTime = 0.0f;
	EHANDLE m_hLastNPCToKickMe;
	float m_flKnockOverFailedTime = 0.0f;
	QAngle m_vecGoalAngles;
	int m_iEyeAttachment = 2;
	int m_iMuzzleAttachment = 0;
	int m_iEyeState = TURRET_EYE_SEARCHING;
	EHANDLE m_hEyeGlow;
	EHANDLE m_pMotionController;
	Vector m_vecEnemyLKP;
	CHandle<CBasePlayer> m_hPhysicsAttacker;
	float m_flLastPhysicsInfluenceTime = 0.0f;
	COutputEvent m_OnDeploy, m_OnRetire, m_OnTipped, m_OnPhysGunPickup, m_OnPhysGunDrop;
};

// "floorturret_tipcontroller": pulls its turret's up axis back toward the world's up.
class CTurretTipController : public CPointEntity, public IMotionEvent
{
public:
	QV_CLASS(CTurretTipController, CPointEntity);
	DATA_DECLARE();

	~CTurretTipController() override;
	void Spawn() override;
	void Activate() override;
	simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime,
						 Vector& linear, Vector& angular) override;

	void Enable(bool enable = true) { m_bEnabled = enable; }
	void Suspend(float seconds);
	bool IsActive() const;
	float SuspendTime() const { return m_flSuspendTime; }
	IPhysicsMotionController* Controller() const { return m_pController; }

	bool m_bEnabled = false;
	float m_flSuspendTime = 0.0f;
	Vector m_worldGoalAxis;
	Vector m_localTestAxis;
	IPhysicsMotionController* m_pController = nullptr;
	float m_angularLimit = 0.0f;
	CHandle<CNPC_FloorTurret> m_pParentTurret;
};

// The angular velocity that turns the test axis onto the goal axis: a spring on the angle
// between them, damped by the velocity about their common axis, no longer than maximum.
Vector ComputeAngularVelocityToAlignAxes(const Vector& test, const Vector& goal, const Vector& angularVelocity,
										 float damping, float spring, float maximum);
