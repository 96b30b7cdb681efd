#pragma once
// The gunship ("npc_combinegunship"): a flying synthetic on the helicopter base
// with its own banking flight model. It walks chin-cannon bursts onto its
// target, shoots rockets aimed at it, blasts the ground below with a charged
// belly gun, counts heavy hits rather than damage and, dying, crashes onto a
// designer's crash target ("info_target_gunshipcrash") or bursts in the air.
//
// npc_combinegunship.cpp holds the class, its enemy rules, flight and sounds;
// npc_combinegunship_weapons.cpp the cannon, the belly gun, damage and dying.
#include "platform/engine/physics_engine.h"
#include "server/entity/pointentity.h"
#include "server/npc_machines/basehelicopter.h"

class CSoundPatch;

// The crash ragdoll's push: up and spinning, in world axes.
class CGunshipRagdollMotion : public IMotionEvent
{
public:
	DATA_DECLARE_PLAIN();
	simresult_e Simulate(IPhysicsMotionController* controller, IPhysicsObject* object, float deltaTime,
						 Vector& linear, Vector& angular) override;
};

class CNPC_CombineGunship : public CBaseHelicopter
{
public:
	QV_CLASS(CNPC_CombineGunship, CBaseHelicopter);
	DATA_DECLARE();
	QV_SERVER_CLASS();
	QV_SEND_TABLE_ACCESS(DT_CombineGunship);

	// Ground attacks off until "EnableGroundAttack".
	static constexpr int SF_GUNSHIP_NO_GROUND_ATTACK = 0x1000;
	static int ACT_GUNSHIP_PATROL;
	static int ACT_GUNSHIP_HOVER;
	static int ACT_GUNSHIP_CRASH;

	CNPC_CombineGunship();
	~CNPC_CombineGunship() override;

	// --- entity ---
	void Spawn() override;
	void Precache() override;
	void OnRestore() override;
	int Classify() override { return 10; }
	int BloodColor() override { return -1; }
	void StopLoopingSounds() override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	void MakeTracer(const Vector& source, const TraceResult& trace, int tracerType) override;
	void DoImpactEffect(TraceResult& trace, int damageType) override;
	bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	void DoMuzzleFlash() override;
	void PrescheduleThink() override;
	bool IsValidEnemy(CBaseEntity* entity) override;
	void GatherEnemyConditions(CBaseEntity* enemy) override;
	bool CreateVPhysics() override { return false; }
	const char* GetSchedulingClassName() override { return "CNPC_CombineGunship"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }

	// --- helicopter hooks ---
	bool ChooseEnemy() override;
	void PostHunt() override { UpdateWeapons(); }
	void UpdateWeapons();
	void Flight() override;
	void ApplySidewaysDrag(const Vector& right) override;
	void ApplyGeneralDrag() override;
	bool IsFiringGun() override { return FireGun(); }
	bool FireGun();
	void InitializeRotorSound() override;
	void UpdateRotorSoundPitch(int pitch) override;
	void ApplyRotorWash(float altitude, const Vector& rotorOrigin) override;
	void AfterTrackNavigation() override { UpdateDesiredPosition(); }
	void UpdateDesiredPosition();
	void UpdateDesiredFacing() override;

	// --- combat (npc_combinegunship_weapons.cpp) ---
	void PlayPingSound();
	void DoCombat();
	void StartCannonBurst(int rounds);
	void UpdateCannonTarget();
	void FireCannonRound();
	void StopCannonBurst();
	Vector GetCannonTarget();
	// The enemy's origin; its own without one.
	Vector GetEnemyOrigin();
	bool IsTargettingMissile();
	void UpdateCannonPose();
	bool CheckGroundAttack();
	void StartGroundAttack();
	void StopGroundAttack(bool fire);
	void DoGroundAttackExplosion();
	Vector GetGroundAttackHitPosition();
	// The pause after a burst at this share of health with this share of its rounds left.
	static float BurstPause(float burstDelay, float healthFraction, float roundsLeftFraction);
	// The pull back toward a track the gunship is that far from.
	static float PathPull(float distance);
	// The share of a belly blast's 150 a victim takes at that distance.
	static float GroundBlastDamage(bool isPlayer, float distance);

	// --- damage and dying ---
	void FireDamageOutputs(int count);
	void CreateSmokeTrail();
	void BeginDestruct();
	bool FindNearestGunshipCrash();
	void BecomeCrashRagdoll();
	void Explode();
	void DyingStep();
	// Counted hits that kill at that skill level for that setting (easy halves up, hard x1.5 down).
	static int HitsToKill(int increments, int skill);

	// --- inputs ---
	void InputOmniscientOn(InputData&) { m_fOmniscient = true; }
	void InputOmniscientOff(InputData&) { m_fOmniscient = false; }
	void InputSetPenetrationDepth(InputData& data);
	void InputBlindfireOn(InputData&) { m_fBlindfire = true; }
	void InputBlindfireOff(InputData&) { m_fBlindfire = false; }
	void InputSelfDestruct(InputData&) { BeginDestruct(); }
	void InputSetDockingBBox(InputData& data);
	void InputSetNormalBBox(InputData& data);
	void InputEnableGroundAttack(InputData&) { m_bCanGroundAttack = true; }
	void InputDisableGroundAttack(InputData&) { m_bCanGroundAttack = false; }
	void InputDoGroundAttack(InputData& data);

	// --- state the tests read ---
	bool IsFiring() const { return m_bIsFiring; }
	bool IsGroundAttacking() const { return m_bIsGroundAttacking; }
	bool CanGroundAttack() const { return m_bCanGroundAttack; }
	bool IsOmniscient() const { return m_fOmniscient; }
	int GetBurstSize() const { return m_iBurstSize; }
	float GetTimeNextAttack() const { return m_flTimeNextAttack; }
	float GetTimeNextPing() const { return m_flTimeNextPing; }
	float GetEndDestructTime() const { return m_flEndDestructTime; }
	CBaseEntity* GetCrashTarget() const { return m_hCrashTarget.Get(); }
	CBaseEntity* GetRagdoll() const { return m_hRagdoll.Get(); }
	const Vector& GetHitPos() const { return m_vecHitPos; }
	const Vector& GetAttackPosition() const { return m_vecAttackPosition; }
	const Vector& GetAttackVelocity() const { return m_vecAttackVelocity; }
	bool DamageOutputFired(int i) const { return m_bDamageOutputsFired[i]; }
	CSoundPatch* GetBlastSound() const { return m_pAirBlastSound; }

protected:
	// A point of the named attachment (the origin when there is none), and its forward direction.
	Vector AttachmentPoint(const char* name, Vector* forward = nullptr);

	float m_flNextGroundAttack = 0.0f;
	bool m_bIsGroundAttacking = false;
	bool m_bCanGroundAttack = true;
	float m_flGroundAttackTime = 0.0f;
	CBaseEntity* m_pRotorWashModel = nullptr;
	EHANDLE m_pSmokeTrail;
	EHANDLE m_hGroundAttackTarget;
	CSoundPatch* m_pAirExhaustSound = nullptr;
	CSoundPatch* m_pAirBlastSound = nullptr;
	CSoundPatch* m_pCannonSound = nullptr;
	QAngle m_vecAngAcceleration;
	float m_flDeltaT = 0.0f;
	float m_flTimeNextAttack = 0.0f;
	float m_flNextSeeEnemySound = 0.0f;
	float m_flEndDestructTime = 0.0f;
	float m_flNextRocket = 0.0f;
	int m_iDoSmokePuff = 0;
	int m_iAmmoType = -1;
	int m_iBurstSize = 0;
	float m_flBurstDelay = 2.0f;
	bool m_fBlindfire = false;
	bool m_fOmniscient = false;
	bool m_bIsFiring = false;
	int m_iBurstHits = 0;
	float m_flTimeNextPing = 0.0f;
	float m_flPenetrationDepth = 0.0f;
	Vector m_vecAttackPosition;
	Vector m_vecAttackVelocity;
	IPhysicsMotionController* m_pCrashingController = nullptr;
	CGunshipRagdollMotion m_crashCallback;
	EHANDLE m_hRagdoll;
	EHANDLE m_hCrashTarget;
	Vector m_vecHitPos;
	bool m_fPatrolLoopPlaying = false;
	bool m_bPreFire = false;
	bool m_bInvulnerable = false;
	float m_flNextGunshipCrashFind = 0.0f;
	bool m_bDamageOutputsFired[4] = {false, false, false, false};
	COutputEvent m_OnFireCannon;
	COutputEvent m_OnFirstDamage;
	COutputEvent m_OnSecondDamage;
	COutputEvent m_OnThirdDamage;
	COutputEvent m_OnFourthDamage;
	// Not saved: when the previous think ran, for m_flDeltaT.
	float m_flPreviousThinkTime = -1.0f;

};

// A place a dying gunship may crash onto; found by class name, unless disabled.
class CTargetGunshipCrash : public CPointEntity
{
public:
	QV_CLASS(CTargetGunshipCrash, CPointEntity);
	DATA_DECLARE();

	void InputEnable(InputData&) { m_bDisabled = false; }
	void InputDisable(InputData&) { m_bDisabled = true; }
	bool IsDisabled() const { return m_bDisabled; }

private:
	bool m_bDisabled = false;
};
