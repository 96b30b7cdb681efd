#pragma once
// The dropship ("npc_combinedropship"): a transport on the helicopter base that
// carries one piece of cargo under its belly (a troop crate, a strider, an APC
// or a jeep), lands on a mark to let its troops out, sets its cargo down or
// picks new cargo up. The dropship itself cannot be hurt; its cargo can.
//
// The troop crate ("prop_dropship_container") is a physics prop hurt only by
// blasts and the airboat's gun; it smokes, sheds burning debris and, destroyed,
// breaks apart and tells its dropship.
//
// npc_combinedropship.cpp: the dropship's data, spawn, cargo and inputs;
// npc_combinedropship_crate.cpp: the crate.
#include "server/entity/entityoutput.h"
#include "server/npc_machines/basehelicopter.h"
#include "server/physics/props.h"

class CSoundPatch;
class CAI_ClassScheduleIdSpace;

class CNPC_CombineDropship : public CBaseHelicopter
{
public:
	QV_CLASS(CNPC_CombineDropship, CBaseHelicopter);
	DATA_DECLARE();

	static constexpr int kMaxTroops = 6;
	// Stay on the ground after touchdown until "StopWaitingForDropoff".
	static constexpr int SF_DROPSHIP_WAIT_FOR_DROPOFF_INPUT = 0x8000;
	// Damage type of the airboat's gun: the only bullets that reach a strider or APC cargo.
	static constexpr int kAirboatGunDamage = 0x2000000;

	enum CargoType
	{
		CRATE_JEEP = -3,
		CRATE_APC = -2,
		CRATE_STRIDER = -1,
		CRATE_NONE = 0,
		CRATE_SOLDIER = 1,
	};
	enum LandState
	{
		LANDING_NO = 0,
		LANDING_LEVEL_OUT,
		LANDING_DESCEND,
		LANDING_TOUCHDOWN,
		LANDING_UNLOADING,
		LANDING_UNLOADED,
		LANDING_LIFTOFF,
		LANDING_SWOOPING,
	};

	static int ACT_DROPSHIP_FLY_IDLE;
	static int ACT_DROPSHIP_FLY_IDLE_EXAGG;
	static int ACT_DROPSHIP_DESCEND_IDLE;
	static int ACT_DROPSHIP_DEPLOY_IDLE;
	static int ACT_DROPSHIP_LIFTOFF;
	static int ACT_DROPSHIP_FLY_IDLE_CARGO;

	CNPC_CombineDropship();
	~CNPC_CombineDropship() override;

	// --- entity ---
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	void UpdateOnRemove() override;
	int Classify() override { return 9; }
	void StopLoopingSounds() override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	bool CreateVPhysics() override { return false; }
	// The landing state machine (npc_combinedropship_landing.cpp).
	void PrescheduleThink() override;
	// The crate gun's tracers are the gunship's; its hits warn those nearby.
	void MakeTracer(const Vector& source, const TraceResult& trace, int tracerType) override;
	void DoImpactEffect(TraceResult& trace, int damageType) override;
	void GatherEnemyConditions(CBaseEntity* enemy) override;
	const char* GetSchedulingClassName() override { return "CNPC_CombineDropship"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }

	// --- helicopter hooks ---
	void Hunt() override;
	void InitializeRotorSound() override;
	void Flight() override;
	void UpdateRotorSoundPitch(int pitch) override;
	void UpdateRotorSoundVolume() override;

	// --- flight, sounds, gun and mines (npc_combinedropship_flight.cpp) ---
	// States 0, 1, 2, 6 and 7; on the ground (3 to 5) no force is applied.
	static bool IsFlyingLandState(int state);
	// The extra pull toward a track that far away: none within 200, full 200 from 400.
	static float PathPull(float distance);
	// The share of the rotor volume in the near-rotor loop at that distance from player 1.
	static float NearRotorShare(float distance);
	void ChangeSoundVolume(CSoundPatch* patch, float volume, float rate);
	void StartFiringSound();
	void StopFiringSound();
	void UpdateGunAim(Vector* muzzle, Vector* aim, Vector* muzzleForward, float* distance);
	// True while a burst is under way.
	bool FireCrateGun();
	void DropMine();
	void UpdateMinesAndGun();
	bool IsFiring() const { return m_bIsFiring; }
	int GetBurstRounds() const { return m_iBurstRounds; }
	void UpdateDesiredFacing() override;
	float GetMaxSpeed() const override { return m_flMaxSpeed; }

	// --- cargo ---
	CBaseEntity* GetContainer() const { return m_hContainer.Get(); }
	bool HasCargo() const { return m_hContainer.Get() != nullptr; }
	int GetCrateType() const { return m_iCrateType; }
	// The crate tells its dropship that it broke; the cargo falls, a troop in the
	// exit dies, and the map hears whether the troops had left.
	void NotifyContainerDestroyed();
	// Sets the dropship's landing state; the descending warning falls silent in the flying states.
	void SetLandState(int state);
	void UpdatePickupNavigation();
	void UpdateLandTargetNavigation();
	void LandCommon();

	// --- landing and troops (npc_combinedropship_landing.cpp) ---
	// Distance to the ground below: the dropship's box swept down at most 4096.
	float GetAltitude();
	void UpdateGroundRotorSound(float altitude);
	void DoRotorWash();
	// Lets the next troop out of the crate, or sets the take-off time when none is left.
	void SpawnTroop();
	// The point put down onto what is below it (within 32), unless it starts in solid.
	Vector FindDropPosition(const Vector& point, CAI_BaseNPC* npc, const Vector& mins, const Vector& maxs);
	void InputNPCFinishDustoff(InputData& data);

	// --- inputs ---
	void InputLandLeave(InputData& data);
	void InputLandTake(InputData& data);
	void InputSetLandTarget(InputData& data);
	void InputDropMines(InputData& data);
	void InputDropStrider(InputData& data);
	void InputDropAPC(InputData& data);
	void InputPickup(InputData& data);
	void InputSetGunRange(InputData& data);
	void InputStopWaitingForDropoff(InputData&) { m_bWaitForDropoffInput = false; }

	// --- state the tests read ---
	int GetLandState() const { return m_iLandState; }
	int GetSoldiersToDrop() const { return m_soldiersToDrop; }
	bool LeavesCrate() const { return m_leaveCrate; }
	bool WaitsForDropoffInput() const { return m_bWaitForDropoffInput; }
	bool HasDroppedOff() const { return m_bHasDroppedOff; }
	float GetGunRange() const { return m_flGunRange; }
	int GetTotalMinesToDrop() const { return m_totalMinesToDrop; }
	bool IsDroppingMines() const { return m_bDropMines; }
	CBaseEntity* GetLandTarget() const { return m_hLandTarget.Get(); }
	CBaseEntity* GetPickupTarget() const { return m_hPickupTarget.Get(); }
	const char* GetTemplateData(int troop) const;
	int GetCurrentTroopExiting() const { return m_iCurrentTroopExiting; }

protected:
	void EaseCargo();
	// Turns the wanted acceleration into the angular acceleration of pitch, yaw and roll.
	void SteerAttitude(const Vector& a, const Vector& forward, const Vector& right);
	void Descend(float altitude, float dt);
	void Unload();
	void PickupStep();
	void SetWarningVolume(bool on);
	// Makes the entity the held cargo: parented, owned, pushed along, its physics a shadow of the dropship.
	void HoldCargo(CBaseEntity* cargo, const Vector& targetOrigin, const QAngle& targetAngles);
	// Unparents the cargo and sends it off with that velocity; the dropship takes its empty bounds.
	void ReleaseCargo(const Vector& velocity, int moveType);
	void SetEmptyBounds();
	// The dropship's velocity with an upward part replaced by 0.
	Vector DownwardVelocity() const;

	float m_flTimeTakeOff = 0.0f;
	float m_flNextTroopSpawnAttempt = 0.0f;
	float m_flDropDelay = 0.0f;
	float m_flTimeNextAttack = 0.0f;
	float m_flLastTime = 0.0f;
	int m_iMineCount = 0;
	int m_totalMinesToDrop = 0;
	int m_soldiersToDrop = 0;
	int m_iDropState = 0;
	int m_iLandState = LANDING_NO;
	float m_engineThrust = 0.0f;
	float m_existPitch = 0.0f;
	float m_existRoll = 0.0f;
	bool m_bDropMines = false;
	bool m_bIsFiring = false;
	int m_iBurstRounds = 0;
	bool m_leaveCrate = false;
	bool m_bHasDroppedOff = false;
	int m_iCrateType = CRATE_NONE;
	float m_flLandingSpeed = 0.0f;
	float m_flGunRange = 0.0f;
	bool m_bInvulnerable = false;
	QAngle m_vecAngAcceleration;
	EHANDLE m_hContainer;
	EHANDLE m_hPickupTarget;
	int m_iContainerMoveType = 0;
	bool m_bWaitForDropoffInput = false;
	EHANDLE m_hLandTarget;
	string_t m_iszLandTarget = STRING_NONE;
	string_t m_iszAPCVehicleName = STRING_NONE;
	string_t m_sNPCTemplateData[kMaxTroops];
	string_t m_sNPCTemplate[kMaxTroops];
	string_t m_sDustoffPoints[kMaxTroops];
	int m_iCurrentTroopExiting = 0;
	EHANDLE m_hLastTroopToLeave;
	int m_iMuzzleAttachment = -1;
	int m_iMachineGunBaseAttachment = -1;
	int m_iMachineGunRefAttachment = -1;
	int m_iAttachmentTroopDeploy = -1;
	int m_iAttachmentDeployStart = -1;
	CSoundPatch* m_pCannonSound = nullptr;
	CSoundPatch* m_pRotorOnGroundSound = nullptr;
	CSoundPatch* m_pDescendingWarningSound = nullptr;
	CSoundPatch* m_pNearRotorSound = nullptr;
	COutputEvent m_OnFinishedDropoff;
	COutputEvent m_OnFinishedPickup;
	COutputFloat m_OnContainerShotDownBeforeDropoff;
	COutputEvent m_OnContainerShotDownAfterDropoff;
};

class CCombineDropshipContainer : public CPhysicsProp
{
public:
	QV_CLASS(CCombineDropshipContainer, CPhysicsProp);
	DATA_DECLARE();

	static constexpr int kMaxSmokeTrails = 4;

	void Spawn() override;
	void Precache() override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	// Whatever prop data its model has, the crate is kept.
	bool OverridesPropData() override { return true; }

	// True when steps x old / max and steps x health / max have different whole parts.
	bool CrossedHealthStep(int oldHealth, int steps);
	void DamageExplosion(const Vector& position);
	void ThrowFlamingGib();
	void BreakApart();

	int GetSmokeTrailCount() const { return m_nSmokeTrailCount; }

private:
	int m_nSmokeTrailCount = 0;
	EHANDLE m_hLastInflictor;
	float m_flLastHitTime = 0.0f;
};
