#pragma once
// The attack helicopter ("npc_helicopter"): a flying enemy on the helicopter
// base that hunts along path-track chains, chases a driving player (leading,
// trailing or bombing him), fires its gun in bursts after an audible charge,
// drops bouncing bombs, flies bullrush passes with a spotlight and mega-bomb
// carpets, and is hurt only by missiles and the airboat's gun. Dying it breaks
// into three burning chunks held by constraints until one lands.
//
// The class is split by concern: npc_attackhelicopter.cpp (spawn, inputs, the
// hunt, lights and spotlight), _flight.cpp (lead distance, weave, thrust, body
// angles and the bullrush state machine), _gun.cpp, _bombs.cpp (with the bomb,
// the drop sensor and the suppressor) and _damage.cpp (with the chunks).
#include "server/ai_behaviors/ai_spotlight.h"
#include "server/npc_machines/basehelicopter.h"

class CSoundPatch;

class CNPC_AttackHelicopter : public CBaseHelicopter
{
public:
	QV_CLASS(CNPC_AttackHelicopter, CBaseHelicopter);
	DATA_DECLARE();

	enum
	{
		SF_HELICOPTER_LOUD_ROTOR_SOUND = 0x10000,
		SF_HELICOPTER_ELECTRICAL_DRONE = 0x20000,
		SF_HELICOPTER_LIGHTS = 0x40000,
		SF_HELICOPTER_IGNORE_AVOID_FORCES = 0x80000,
		SF_HELICOPTER_AGGRESSIVE = 0x100000,
	};
	enum
	{
		ATTACK_MODE_DEFAULT = 0,
		ATTACK_MODE_BOMB_VEHICLE,
		ATTACK_MODE_TRAIL_VEHICLE,
		ATTACK_MODE_ALWAYS_LEAD_VEHICLE,
		ATTACK_MODE_BULLRUSH_VEHICLE,
	};
	enum
	{
		BULLRUSH_MODE_WAIT_FOR_ENEMY = 0,
		BULLRUSH_MODE_GET_DISTANCE,
		BULLRUSH_MODE_DROP_BOMBS_FIXED_SPEED,
		BULLRUSH_MODE_SHOOT_GUN = 4,
		BULLRUSH_MODE_MEGA_BOMB,
		BULLRUSH_MODE_SHOOT_IDLE_PLAYER,
	};
	enum
	{
		GUN_STATE_IDLE = 0,
		GUN_STATE_CHARGING,
		GUN_STATE_FIRING,
	};
	enum
	{
		SHOOT_MODE_DEFAULT = 0,
		SHOOT_MODE_LONG_CYCLE,
		SHOOT_MODE_CONTINUOUS,
	};
	static constexpr int kMaxSmokeTrails = 5;
	static constexpr int kMaxLights = 3;

	CNPC_AttackHelicopter();
	~CNPC_AttackHelicopter() override;

	// --- entity ---
	void Spawn() override;
	void Precache() override;
	void Activate() override;
	void UpdateOnRemove() override;
	void StopLoopingSounds() override;
	int Classify() override { return 10; }
	int BloodColor() override { return -1; }
	const char* GetTracerType() override { return "HelicopterTracer"; }
	const char* GetSchedulingClassName() override { return "CNPC_AttackHelicopter"; }
	bool AreClassSchedulesLoaded() override;
	CAI_ClassScheduleIdSpace* GetClassScheduleIdSpace() override;
	// No squad slots of its own: the names come through the class's space from its parent's.
	const char* SquadSlotName(int slot) const override { return BaseClass::SquadSlotName(slot); }
	void SetTransmit(TransmitCheck* info, bool always) override;
	void DoImpactEffect(TraceResult& trace, int damageType) override;
	bool FVisible(CBaseEntity* entity, int traceMask = 0x4081, CBaseEntity** blocker = nullptr) override;
	void FireBullets(const BulletFireInfo_t& info) override;
	void TraceAttack(const CTakeDamageInfo& info, const Vector& direction, TraceResult* trace) override;
	int OnTakeDamage(const CTakeDamageInfo& info) override;
	int OnTakeDamage_Alive(const CTakeDamageInfo& info) override;
	void OnKilled(const CTakeDamageInfo& info) override;
	Vector GetAttackSpread(CBaseCombatWeapon* weapon, CBaseEntity* target) override;
	void DoMuzzleFlash() override;
	bool CreateComponents() override;
	void PrescheduleThink() override;
	bool CreateVPhysics() override { return false; }
	CBaseEntity* FindTrackBlocker(const Vector& start, const Vector& end) override;
	// Its own patrol form, one track at a time, comes before the pather's loop rule, so it needs no loop answer.
	bool ShouldPatrolCornerByCorner() override { return true; }

	// --- helicopter hooks ---
	void Startup() override;
	void Flight() override;
	void Hunt() override;
	bool IsFiringGun() override { return FireGun(); }
	void InitializeRotorSound() override;
	float GetMaxSpeed() const override;
	float GetMaxSpeedFiring() const override { return GetMaxSpeed(); }
	float LookDistance() const override { return 6000.0f; }

	// --- the hunt and its pieces ---
	CBaseEntity* GetEnemyVehicle();
	bool IsInSecondaryMode(int mode) const { return m_nSecondaryMode == mode; }
	void SetSecondaryMode(int mode, bool retainTime = false);
	float SecondaryModeTime() const;
	int GetAttackMode() const { return m_nAttackMode; }
	int GetSecondaryMode() const { return m_nSecondaryMode; }

	// --- flight (npc_attackhelicopter_flight.cpp) ---
	void UpdateLeadDistance();
	float RateLimitedLeadDistance(float value, float inLow, float inHigh, float outLow, float outHigh);
	float ComputeBombingLeadDistance(float speed, float speedAlong, bool isVehicle);
	float UpdatePathOffset(float maxOffset);
	// How far the weave over a bombing run swings to each side for that speed along the track.
	static float WeaveAmplitude(float speedAlong);
	bool ShouldDropBombs();
	bool IsHoveringNearEnemy();
	void UpdateFacingDirection(const Vector& desired);
	void ComputeVelocity(const Vector& desired, float additionalHeight, float minDistance, float maxDistance,
						 Vector* acceleration);
	void ComputeAngularVelocity(const Vector& acceleration, const Vector& facing);
	// --- bullrush ---
	void UpdateBullrushState();
	float ComputeBullrushLeadDistance();
	bool IsBullrushTargetSlow();
	void DropBullrushBombs();
	void TurnOnSpotlight();
	void SpotlightThink();

	// --- the gun (npc_attackhelicopter_gun.cpp) ---
	bool FireGun();
	bool PoseGunTowardTargetDirection(const Vector& direction);
	bool DoGunIdle(const Vector& barrel, const Vector& aim);
	bool DoGunCharging();
	bool DoGunFiring(const Vector& muzzle, const Vector& barrel, const Vector& target);
	void ShutdownGun();
	void ShutdownGunDuringBullrush();
	void ShootAtFacingDirection(const Vector& muzzle, const Vector& barrel, bool sureHit);
	void ShootAtPlayer(const Vector& muzzle, const Vector& barrel);
	void ShootAtVehicle(const Vector& muzzle, const Vector& target);
	void FireGunShot(const Vector& muzzle, const Vector& target);
	Vector ComputeCircleOfDeathDirection(const Vector& muzzle, const Vector& target);
	Vector ComputeNearMissDirection(CBaseEntity* target, float minMiss, float maxMiss, const Vector& muzzle);
	int BuildMissTargetList(int maxCount, CBaseEntity** out);
	bool IsDeadlyShooting();
	int GetShootingMode();
	float GetMaxFiringDistance();
	void UpdateAvoidMetric();
	Vector ComputeVehicleTarget();
	bool DoZapAttack();
	bool IsValidZapTarget(CBaseEntity* entity);
	void CreateZapEffect(const Vector& end);
	// The struck entity's hitboxes flicker with the arc.
	void CreateZapHitboxesEffect(CBaseEntity* entity);
	// The first budget rule: how many of the cycle's hits this burst may aim at the player.
	static int HitsAllowedThisBurst(int maxHits, int hits, int remainingBursts);
	// The swerve measure 0..1 of a driver at that speed and yaw-rate sum.
	static float VehicleAvoidance(float speed, float avoidMetric);

	// --- bombs (npc_attackhelicopter_bombs.cpp) ---
	CBaseEntity* CreateBomb(bool checkFairness, const Vector* velocity, bool mega);
	bool IsBombDropFair(const Vector& dropPoint, const Vector& bombVelocity);
	void DropBombs();
	void DropBombAtTargetByName(InputData& data, bool checkFairness);
	// The fairness rule itself: bomb and player both falling for the drop's fall time.
	static bool IsDropFairFor(const Vector& dropPoint, const Vector& bombVelocity, const Vector& playerTarget,
							  const Vector& playerVelocity, float gravity);
	void InputDropBomb(InputData& data);
	void InputDropBombStraightDown(InputData& data);
	void InputDropBombAtTarget(InputData& data) { DropBombAtTargetByName(data, true); }
	void InputDropBombAtTargetAlways(InputData& data) { DropBombAtTargetByName(data, false); }
	void InputDropBombDelay(InputData& data);

	// --- damage and death (npc_attackhelicopter_damage.cpp) ---
	void AddSmokeTrail(const Vector& position);
	void DestroySmokeTrails();
	void DropCorpse(int damage);
	void CreateDamageExplosion(const Vector& position);
	void CreateHelicopterGib(const Vector& position, const QAngle& angles, const char* model, bool fireOnly);
	void BecomeChunks();
	static bool IsHurtBy(const CTakeDamageInfo& info);

	// --- inputs ---
	void InputResetIdleTime(InputData& data);
	void InputStartAlwaysLeadingVehicle(InputData& data);
	void InputStartBombingVehicle(InputData& data);
	void InputStartTrailingVehicle(InputData& data);
	void InputStartDefaultBehavior(InputData& data);
	void InputStartBullrushBehavior(InputData& data);
	void InputBecomeIndestructible(InputData& data) { m_bIndestructible = true; }
	void InputEnableDeadlyShooting(InputData& data) { m_bDeadlyShooting = true; }
	void InputDisableDeadlyShooting(InputData& data) { m_bDeadlyShooting = false; }
	void InputStartNormalShooting(InputData& data) { m_nShootingMode = SHOOT_MODE_DEFAULT; }
	void InputStartLongCycleShooting(InputData& data) { m_nShootingMode = SHOOT_MODE_LONG_CYCLE; }
	void InputStartContinuousShooting(InputData& data) { m_nShootingMode = SHOOT_MODE_CONTINUOUS; }
	void InputGunOff(InputData& data);
	void InputSetHealthFraction(InputData& data);
	void InputDisablePathVisibilityTests(InputData& data);
	void InputEnablePathVisibilityTests(InputData& data);
	void BlinkLightsThink();

	// --- state the tests read ---
	int GetGunState() const { return m_nGunState; }
	float GetChargeTime() const { return m_flChargeTime; }
	int GetRemainingBursts() const { return m_nRemainingBursts; }
	int GetBurstHits() const { return m_nBurstHits; }
	int GetMaxBurstHits() const { return m_nMaxBurstHits; }
	int GetNearShots() const { return m_nNearShots; }
	int GetMaxNearShots() const { return m_nMaxNearShots; }
	float GetIdleTimeDelay() const { return m_flIdleTimeDelay; }
	float GetCircleOfDeathRadius() const { return m_flCircleOfDeathRadius; }
	float GetCurrPathOffset() const { return m_flCurrPathOffset; }
	float GetBullrushHeight() const { return m_flBullrushAdditionalHeight; }
	float GetNextMegaBombHealth() const { return m_flNextMegaBombHealth; }
	bool IsRushingForward() const { return m_bRushForward; }
	int GetSmokeTrailCount() const { return m_nSmokeTrailCount; }
	CBaseEntity* GetSmokeTrail(int i) const { return m_hSmokeTrail[i].Get(); }
	CBaseEntity* GetLight(int i) const { return m_hLights[i].Get(); }
	CBaseEntity* GetSensor() const { return m_hSensor.Get(); }
	CAI_Spotlight& Spotlight() { return m_Spotlight; }
	bool IsIndestructible() const { return m_bIndestructible; }
	bool IsBombingSuppressed() const { return m_bBombingSuppressed; }
	void SetBombingSuppressed(bool suppressed) { m_bBombingSuppressed = suppressed; }
	float GetInputDropBombTime() const { return m_flInputDropBombTime; }
	int GetGrenadeCount() const { return m_nGrenadeCount; }
	const QAngle& GetAngularAcceleration() const { return m_vecAngAcceleration; }

protected:
	int GunAttachmentOrOrigin(int attachment, Vector* position);

	CAI_Spotlight m_Spotlight;
	QAngle m_angGun;
	QAngle m_vecAngAcceleration;
	int m_iAmmoType = -1;
	float m_flLastCorpseFall = 0.0f;
	int m_nGunState = GUN_STATE_IDLE;
	float m_flChargeTime = 0.0f;
	float m_flIdleTimeDelay = 0.0f;
	int m_nRemainingBursts = 0;
	int m_nGrenadeCount = 0;
	float m_flPathOffset = 0.0f;
	float m_flAcrossTime = 0.0f;
	float m_flCurrPathOffset = 0.0f;
	int m_nBurstHits = 0;
	int m_nMaxBurstHits = 0;
	float m_flCircleOfDeathRadius = 0.0f;
	int m_nAttackMode = ATTACK_MODE_DEFAULT;
	float m_flInputDropBombTime = 0.0f;
	EHANDLE m_hSensor;
	float m_flAvoidMetric = 0.0f;
	QAngle m_vecLastAngVelocity;
	EHANDLE m_hSmokeTrail[kMaxSmokeTrails];
	int m_nSmokeTrailCount = 0;
	int m_nNearShots = 0;
	int m_nMaxNearShots = 0;
	float m_flLastFastTime = 0.0f;
	int m_nSecondaryMode = BULLRUSH_MODE_WAIT_FOR_ENEMY;
	float m_flSecondaryModeStartTime = 0.0f;
	bool m_bRushForward = false;
	float m_flBullrushAdditionalHeight = 0.0f;
	int m_nBullrushBombMode = 0;
	float m_flNextBullrushBombTime = 0.0f;
	float m_flNextMegaBombHealth = 0.0f;
	int m_nShootingMode = SHOOT_MODE_DEFAULT;
	bool m_bDeadlyShooting = false;
	bool m_bBombingSuppressed = false;
	CSoundPatch* m_pGunFiringSound = nullptr;
	EHANDLE m_hLights[kMaxLights];
	bool m_bIgnorePathVisibilityTests = false;
	bool m_bShortBlink = false;
	bool m_bIndestructible = false;
	float m_flGracePeriod = 2.0f;
	COutputInt m_OnHealthChanged;

	// Looked up on activation, not saved.
	int m_nGunAttachment = 0;
	int m_nMuzzleAttachment = 0;
	int m_nBombAttachment = 0;
	int m_nSpotlightAttachment = 0;
};

// The bomb-drop sensor: rides the helicopter's "bomb" attachment and hands its
// inputs to the helicopter that owns it.
class CBombDropSensor : public CBaseEntity
{
public:
	QV_CLASS(CBombDropSensor, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override;
	void InputDropBomb(InputData& data);
	void InputDropBombStraightDown(InputData& data);
	void InputDropBombAtTarget(InputData& data);
	void InputDropBombAtTargetAlways(InputData& data);
	void InputDropBombDelay(InputData& data);

private:
	CNPC_AttackHelicopter* Owner();
};

// A brush volume inside which helicopters create no bombs of their own accord.
class CBombSuppressor : public CBaseEntity
{
public:
	QV_CLASS(CBombSuppressor, CBaseEntity);
	DATA_DECLARE();

	void Spawn() override;
	void Activate() override;
	void UpdateOnRemove() override;
	static bool CanBomb(const Vector& point);
};
